// The application object and the drawings the host opens: a drawing without any of the product's
// data gets the product's defaults, and every loaded drawing is brought up to date and handed to
// its layout control.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <nkt/registry.h>
#include <ov3objects/scene.h>
#include <ov4_OvCamera.h>

BOOL COV4::IsVirginDocument(AcApDocument* doc) {
  OV4_TRACE();
  if (!m_pToolkit) return FALSE;
  CAcadDocSwitch current(doc);
  CAcadDocLock lock(doc);
  if (lock.Failed()) return FALSE;
  // Asking for the current scene document is also what marks the drawing initialised.
  int flags = 0;
  try {
    m_pToolkit->CurrentAcadDoc(&flags);
  } catch (...) {
    return TRUE;
  }
  return flags == 1 ? TRUE : FALSE;
}

void COV4::SetOV4Defaults(AcApDocument* doc) {
  OV4_TRACE();
  COV4Doc* rdoc = m_pToolkit ? m_pToolkit->SpecificAcadDoc(doc) : nullptr;
  COV4View* view = rdoc && m_pDocumentManager ? m_pDocumentManager->GetViewForDocument(doc) : nullptr;
  COv3Environment* environment = rdoc ? rdoc->Environment() : nullptr;
  if (!view || !environment) return;
  environment->SetAlphaChannelOn(1);
  environment->SetBackgroundColorMode(0);
  environment->SetAutoSkyWithoutSunOn(1);
  environment->SetCloudsWithoutSunOn(1);
  view->GetCurrentRaytraceSettings();
  // A non-zero second argument clears the bits: a new drawing renders into its raytrace layout,
  // not into the drawing's viewport (decisions.md).
  view->SetRaytraceFlagBits(0x2000, 1);
  view->SetDistanceBuffer(1);
  view->SetMaterialIdBuffer(1);
  view->SaveCurrentRaytraceSettings();
  rdoc->Store();
}

void COV4::ProcessVirginDocument(AcApDocument* doc) {
  OV4_TRACE();
  if (!doc || !IsVirginDocument(doc)) return;
  SetOV4Defaults(doc);
  // Slot: the model-scale dialog (compulsory unless "ScaleDontAsk") for a drawing without scale.
  if (COV4DocumentStorage* storage = GetDocumentStorageObject(doc, TRUE)) storage->close();
}

void COV4::OnDocumentLoad(AcApDocument* doc) {
  OV4_TRACE();
  if (!doc) return;
  // Slot, in this order: the lighting zones and the batch jobs of the previous version converted.
  COV4View* view = m_pDocumentManager ? m_pDocumentManager->GetViewForDocument(doc) : nullptr;
  if (!view) return;
  view->GetCurrentRaytraceSettings();
  if (IsWalkAboutCameraInDocument()) {
    // The walkabout camera takes part in the drawing again.
    AcDbObjectId id;
    if (COV4DocumentStorage* storage = GetDocumentStorageObject(doc, TRUE)) {
      storage->GetWalkaboutCameraId(id);
      storage->close();
    }
    CAcadDocLock lock(doc);
    AcDbObject* object = nullptr;
    if (!id.isNull() && !lock.Failed() && acdbOpenAcDbObject(object, id, AcDb::kForWrite) == Acad::eOk) {
      if (ov4_OvCamera* camera = ov4_OvCamera::cast(object)) camera->setInternallyDisabled(0);
      object->close();
    }
    view->SetFromWalkaboutCamera();
  } else {
    CreateWalkaboutCamera();
  }
  // Slot, in this order: the camera manager's record and the main zones of the plants, content
  // objects, cameras and clipping planes; the content-usage scan.
  if (m_pEventSinkManager) m_pEventSinkManager->OnRaytraceSettingsChanged(doc);
  if (COV4EnvironmentManager* environments = GetEnvironmentManager(doc)) environments->AddOV3Environment();
  if (COV4LayoutControl* control = GetLayoutControlManager(doc)) control->OnDocumentLoad();
  // The content the drawing carries, compared with this machine's libraries.
  if (COV4ContentUsage* usage = m_pContentUsage ? m_pContentUsage->GetUsageRecordForDocument(doc) : nullptr)
    usage->OnDocumentLoad();
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, OV4_PATHS_KEY, u"LastLoadedDocument", doc->fileName());
  if (COV4Doc* rdoc = m_pToolkit ? m_pToolkit->SpecificAcadDoc(doc) : nullptr) {
    rdoc->InitializeAcadDocument();
    rdoc->UpdateDefaultProjection(doc);
  }
  // Slot: the model space's camera entities repaired.
  if (COV4DocumentStorage* storage = GetDocumentStorageObject(doc, TRUE)) {
    if (storage->upgradeOpen() == Acad::eOk) storage->RemoveDuplicatePlugInStates();
    storage->close();
  }
  // Slot: stray walkabout cameras removed.
}
