// The previous version's interface over the render host's AutoLISP functions.
#include <browser2/OV3API.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/Utility.h>

#include "acdbads.h"
#include "aced.h"

namespace {

// The chain a call returned, freed at the end of the scope.
struct Result {
  resbuf* chain = nullptr;
  ~Result() { acutRelRb(chain); }
};

// The two strings of a (material library) answer; false unless both are there and non-empty.
bool two_strings(const resbuf* r, CNKTString& first, CNKTString& second) {
  // A function's list answer comes wrapped in its list marks.
  if (r && r->restype == RTLB) r = r->rbnext;
  if (!r || r->restype != RTSTR || !r->rbnext || r->rbnext->restype != RTSTR) return false;
  const CNKTString a(r->resval.rstring ? r->resval.rstring : u""), b(r->rbnext->resval.rstring ? r->rbnext->resval.rstring : u"");
  if (a.IsEmpty() || b.IsEmpty()) return false;
  first = a;
  second = b;
  return true;
}

}  // namespace

bool COV3API::Usable() const { return m_pDocument && g_pOV4 && !g_pOV4->NoDocumentsAvailable(); }

BOOL COV3API::SafeInvoke(const resbuf* call, resbuf** result) {
  try {
    if (acedInvoke(call, result) < 0) return FALSE;
  } catch (...) {
    return FALSE;
  }
  return *result != nullptr;
}

int COV3API::GetACIMaterialAssignment(int colour, CNKTString& library, CNKTString& material) {
  if (!Usable() || colour < 0 || colour > 255) return 0;
  CAcadDocSwitch use(m_pDocument);
  resbuf* call = acutBuildList(RTSTR, u"ov3_getcolor", RTSHORT, colour, RTNONE);
  Result r;
  const BOOL ok = SafeInvoke(call, &r.chain);
  acutRelRb(call);
  // The answer is (material library).
  return ok && two_strings(r.chain, material, library) ? 1 : 0;
}

int COV3API::SetACIMaterialAssignment(int colour, const CNKTString& library, const CNKTString& material) {
  if (!Usable() || colour < 0 || colour > 255) return 0;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return 0;
  resbuf* call = acutBuildList(RTSTR, u"ov3_setcolor", RTSHORT, colour, RTSTR, material.Wide(), RTSTR, library.Wide(), RTNONE);
  Result r;
  const BOOL ok = SafeInvoke(call, &r.chain);
  acutRelRb(call);
  return ok ? 1 : 0;
}

int COV3API::UntagLight(AcDbObjectId id) {
  if (!Usable()) return 0;
  ads_name entity;
  if (acdbGetAdsName(entity, id) != Acad::eOk) return 0;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return 0;
  resbuf* call = acutBuildList(RTSTR, u"ov3_taglight", RTENAME, entity, RTSHORT, 0, RTNONE);
  Result r;
  const BOOL ok = SafeInvoke(call, &r.chain);
  acutRelRb(call);
  return ok ? 1 : 0;
}
