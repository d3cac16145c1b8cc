// The functions sibling modules bind by name.
#include <browser2/OV4Exports.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>

#include <acdocman.h>

// Plain functions that forward to the g_pOV4 application object, so that a caller needs no null
// test of its own: without the object, a query made through it answers null or 0.
COV4API* GetOV4API() {
  if (!g_pOV4) return nullptr;
  OV4_TRACE();
  return g_pOV4->GetAPI();
}

AcApDocument* ExtGetCurrentlyRenderingDocument() { return g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr; }

const WCHAR* ExtGetOV4WideString(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false).Wide() : nullptr; }

const WCHAR* ExtGetOV4MBCSString(int id) { return ExtGetOV4WideString(id); }

COV4ContentUsage* GetDocumentContentUsage(AcApDocument* drawing) { return ContentUsageForDocument(drawing); }

// Either pointer may be null to skip that value. On 0 neither is written, so the caller's own
// defaults survive.
int GetCurrentScale(int* scaleType, double* scaleMultiplier) {
  AcApDocument* doc = acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr;
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  COV4Doc* rdoc = doc && toolkit ? toolkit->SpecificAcadDoc(doc) : nullptr;
  if (!rdoc) return 0;
  if (scaleType) *scaleType = rdoc->ScaleType();
  if (scaleMultiplier) *scaleMultiplier = rdoc->ScaleMultiplier();
  return 1;
}
