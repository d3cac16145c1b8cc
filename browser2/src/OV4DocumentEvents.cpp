// The application object and the drawings the host opens: a drawing without any of the product's
// data gets the product's defaults, and every loaded drawing is brought up to date and handed to
// its layout control.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/OV4BatchStorage.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4ModelScaleDLG.h>
#include <browser2/OV4ObjectCommandServices.h>
#include <browser2/OV4ObjectManager.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OV4RaytraceManager.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/OV4SplashDlg.h>
#include <browser2/OV4ZoneStorage.h>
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
#include <browser2/browser2Commands.h>

#include <acdocman.h>
#include <nkt/registry.h>
#include <ov3objects/scene.h>
#include <ov4_OvCamera.h>
#include <ov4acobjects/lighting_zone.h>
#include <rxmfcapi.h>

namespace {

// The drawing's camera manager (made when asked to).
COV4ObjectManager* camera_manager(AcApDocument* doc, bool create) {
  COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr;
  COV4ObjectManagerList* list = dockers ? dockers->GetObjectManagerList(6) : nullptr;
  if (!list) return nullptr;
  return create ? list->GetRecordForDocument(doc) : list->FindRecordForDocument(doc);
}

// The previous version's zones of the drawing, by id, for the lights' tags.
struct Ov3Zones {
  std::vector<std::pair<int, std::u16string>> zones;
  std::u16string main;
};

// A light of the previous version without a lighting zone of this one gets the zone its id names
// (the main zone for none); the walk goes on whatever happens to the entity.
BOOL convert_light_zone(AcDbObjectId id, DWORD_PTR data) {
  const Ov3Zones& known = *reinterpret_cast<const Ov3Zones*>(data);
  COV4LightingZones lighting;
  AcDbObject* object = nullptr;
  if (acdbOpenAcDbObject(object, id, AcDb::kForRead) != Acad::eOk) return TRUE;
  resbuf* own = object->xData(lighting.GetXDataAppName());
  resbuf* old = own ? nullptr : object->xData(u"OV3_LIGHT");
  object->close();
  const bool convert = !own && old;
  acutRelRb(own);
  acutRelRb(old);
  if (!convert) return TRUE;
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  COV4Light light(toolkit ? toolkit->SpecificAcadDoc(acDocManagerPtr()->curDocument()) : nullptr);
  AcDbObjectId loaded = id;
  if (light.Load(&loaded) < 1) return TRUE;
  std::u16string zone = known.main;
  if (const int zoneId = light.ZoneID())
    for (const auto& [number, name] : known.zones)
      if (number == zoneId) zone = name;
  lighting.SetZone(id, zone.c_str());
  return TRUE;
}

}  // namespace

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
  SetUnitsType(doc);
  if (COV4DocumentStorage* storage = GetDocumentStorageObject(doc, TRUE)) storage->close();
}

void COV4::OnDocumentLoad(AcApDocument* doc) {
  OV4_TRACE();
  if (!doc) return;
  // The previous version's batch jobs, once: the drawing is the current one while it loads.
  COV4BatchStorage::ConvertLegacyBatchJobs();
  ConvertLightingZones();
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
    if (COV4ObjectManager* cameras = camera_manager(doc, false)) cameras->SetDirtyFlag(1, 1, 0);
  }
  camera_manager(doc, true);
  AddMainPlantZone();
  AddMainRPCZone();
  AddMainCameraZone();
  AddMainClippingPlaneZone();
  // The content the drawing carries, compared with this machine's libraries.
  if (COV4ContentUsage* usage = m_pContentUsage ? m_pContentUsage->GetUsageRecordForDocument(doc) : nullptr)
    usage->OnDocumentLoad();
  if (m_pEventSinkManager) m_pEventSinkManager->OnRaytraceSettingsChanged(doc);
  if (COV4EnvironmentManager* environments = GetEnvironmentManager(doc)) environments->AddOV3Environment();
  if (COV4LayoutControl* control = GetLayoutControlManager(doc)) control->OnDocumentLoad();
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, OV4_PATHS_KEY, u"LastLoadedDocument", doc->fileName());
  if (COV4Doc* rdoc = m_pToolkit ? m_pToolkit->SpecificAcadDoc(doc) : nullptr) {
    rdoc->InitializeAcadDocument();
    rdoc->UpdateDefaultProjection(doc);
  }
  RepairModelSpaceCameras();
  if (COV4DocumentStorage* storage = GetDocumentStorageObject(doc, TRUE)) {
    if (storage->upgradeOpen() == Acad::eOk) storage->RemoveDuplicatePlugInStates();
    storage->close();
  }
  ov4_removestraywalkaboutcameras();
}

void COV4::SetUnitsType(AcApDocument* doc) {
  OV4_TRACE();
  AcApDocument* current = acDocManagerPtr()->curDocument();
  COV4Doc* rdoc = m_pToolkit && current ? m_pToolkit->SpecificAcadDoc(current) : nullptr;
  if (LoadedWithoutUI() || !rdoc || rdoc->ScaleType() != -1) return;
  COV4ResourceOverride localized(true);
  const int units = int(GetUserDWORDValue(u"DefaultUnitsType", DWORD(GetLinearUnitsCode())));
  // The drawing takes the default units whether or not the user is asked.
  COV4ModelScaleDLG::SetUnitsType(units);
  if (GetUserDWORDValue(u"ScaleDontAsk", 0)) return;
  DestroySplash();
  OV4ObjectServices().modelScaleDialog(acedGetAcadFrame(), units, TRUE);
}

void COV4::ConvertLightingZones() {
  OV4_TRACE();
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  CAcadDictionaryMgr zones(doc, u"OV4LIGHTINGZONESTORAGEDICT");
  CAcadDocLock lock(doc);
  if (!doc || lock.Failed()) return;
  AcDbDictionary* dict = zones.GetDictionary(AcDb::kForWrite, true);
  if (!dict) return;
  if (dict->numEntries() > 0) {
    dict->close();
    return;
  }
  Ov3Zones known;
  known.main = OV4DefaultZoneName().Wide();
  COV4Doc* rdoc = m_pToolkit ? m_pToolkit->SpecificAcadDoc(doc) : nullptr;
  for (COv4AcLightingZone* zone = rdoc ? rdoc->LightingZones() : nullptr; zone; zone = zone->Next()) {
    const std::u16string name = zone->Name() ? zone->Name() : u"";
    known.zones.emplace_back(zone->ID(), name);
    auto* storage = new COV4LightingZoneStorage(name.c_str());
    storage->SetValue(zone->Dimmer());
    AcDbObjectId id;
    if (dict->setAt(u"*", storage, id) == Acad::eOk)
      storage->close();
    else
      delete storage;
  }
  dict->close();
  AcDbObjectId stoppedAt;
  ScanAcadDocument(doc, convert_light_zone, reinterpret_cast<DWORD_PTR>(&known), stoppedAt);
}

void COV4::OnBeginSave(AcDbDatabase* db, const WCHAR*) {
  OV4_TRACE();
  AcApDocument* doc = db ? acDocManagerPtr()->document(db) : nullptr;
  if (!doc) return;
  SetCurrentlySavingDocument(doc);
  COV4View* view = m_pDocumentManager ? m_pDocumentManager->GetViewForDocument(doc) : nullptr;
  if (view) view->GetCurrentRaytraceSettings();
  CAcadDocLock lock;
  if (lock.Failed() || !view) return;
  const int projection = view->Projection();
  // The scene document is not stored here (decisions.md): its settings reach the drawing where
  // they change.
  if (COV4DocumentStorage* storage = GetDocumentStorageObject(doc, TRUE)) {
    if (storage->upgradeOpen() == Acad::eOk) storage->SetProjection(int(int16_t(projection)));
    storage->close();
  }
}

void COV4::OnSaveComplete(AcDbDatabase* db, const WCHAR*) {
  OV4_TRACE();
  if (db && acDocManagerPtr()->document(db)) SetCurrentlySavingDocument(nullptr);
}

void COV4::OnPickfirstModified() {
  OV4_TRACE();
  COV4ObjectCollection picked;
  picked.FromPickfirst(TRUE);
  m_nPickFirstCount = picked.Count();
}

void COV4::QuitWillStart() {
  OV4_TRACE();
  m_bQuitting = TRUE;
  if (m_pRenderingServer) m_pRenderingServer->OnRtStop();
  if (m_pDockerManager)
    if (auto* panel = dynamic_cast<COV4RaytraceManager*>(m_pDockerManager->GetDockerForDocument(8, nullptr, false)))
      panel->OnExitOrvista();
}
