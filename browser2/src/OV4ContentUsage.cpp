// A drawing's content-usage record: its scan of layers, colour indexes, entities and stored
// environments, the records it counts, and the factory-library test.
#include <browser2/OV4ContentUsage.h>

#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV3API.h>
#include <browser2/OV4.h>
#include <browser2/OV4API.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4MissingContentDlg.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/Utility.h>

#include <nkt/registry.h>
#include <nkt/delimited_string.h>
#include <ov3objects/plant.h>
#include <ov3objects/scene.h>

#include <acdocman.h>
#include <ov4_OvCamera.h>

#include <atomic>

// ---- Records ---------------------------------------------------------------------------------------

BOOL COV4LibraryContentUsageRecord::Init(const WCHAR* library, const WCHAR* path, int flags) {
  // The copy stops at kTextChars - 1 characters and still ends in a null; a null argument is
  // stored as empty text.
  lstrcpynW(m_szLibrary, library ? library : u"", kTextChars);
  lstrcpynW(m_szPath, path ? path : u"", kTextChars);
  m_iUsage = flags;
  // Making the record counts as the first use: an item met three times goes through Init once and
  // AddRef twice, and ends at 3.
  m_iRefCount = 1;
  return TRUE;
}

BOOL COV4LibraryContentUsageRecord::AddRef() {
  ++m_iRefCount;
  return TRUE;
}

// TRUE marks the release that brings the count to zero. Nothing is freed here, because the list
// holds the record in a unique_ptr.
BOOL COV4LibraryContentUsageRecord::Release() { return --m_iRefCount == 0 ? TRUE : FALSE; }

// Null once the count has fallen to zero, so callers must be ready for a null name.
const WCHAR* COV4LibraryContentUsageRecord::GetLibName() const { return m_iRefCount ? m_szLibrary : nullptr; }

const WCHAR* COV4LibraryContentUsageRecord::GetLibPath() const { return m_iRefCount ? m_szPath : nullptr; }

bool COV4LibraryContentUsageRecord::IsSameContent(const WCHAR* library, const WCHAR* path) const {
  // Compared as they would be stored: cut to the field's width.
  WCHAR lib[kTextChars], item[kTextChars];
  // Without the same cut, an overlong name would not match its own stored record and would be
  // added again at each use. Case is ignored, so Wood and WOOD share one record.
  lstrcpynW(lib, library ? library : u"", kTextChars);
  lstrcpynW(item, path ? path : u"", kTextChars);
  return lstrcmpiW(m_szLibrary, lib) == 0 && lstrcmpiW(m_szPath, item) == 0;
}

// ---- The record of one drawing ---------------------------------------------------------------------

namespace {

// The order must match the enum below, whose values index this table and the has array in
// CheckEntityForOV3Data.
constexpr const WCHAR* kApps[] = {u"Orvista3", u"OV3_PLANT", u"OV3_LIGHT", u"OV3_VIEW_DEPENDENT_PLANE", u"OV3_CLIP",
                                   u"OV4_DOMESOURCE"};
// kAppCount has to stay last: it gives the number of applications to ask for.
enum { kMaterial, kPlant, kLight, kViewPlane, kClip, kDomeSource, kAppCount };

// Looks for the item and, when it is there, raises its count and passes on the new flags. On a
// miss it only sets added and leaves the appending to the caller, which lets AddPlantRecord do
// other work first.
template <class Record>
BOOL count_use(COV4ContentUsage::RecordList<Record>& list, const WCHAR* library, const WCHAR* path, int flags,
               bool& added) {
  added = false;
  for (auto& record : list)
    if (record->IsSameContent(library, path)) {
      record->AddRef();
      record->AddUsage(flags);
      return TRUE;
    }
  added = true;
  return TRUE;
}

// Does not look for duplicates, so it is to be called after count_use has reported a miss.
template <class Record>
void append(COV4ContentUsage::RecordList<Record>& list, const WCHAR* library, const WCHAR* path, int flags) {
  auto record = std::make_unique<Record>();
  record->Init(library, path, flags);
  list.push_back(std::move(record));
}

COV4LibraryObjectManager* manager(OV4ManagerKind kind, AcApDocument* doc) { return OV4ObjectManagerFor(kind, doc); }

// Records the object with the drawing's manager of that kind and marks the manager dirty; without
// a manager nothing happens.
void list_in_manager(OV4ManagerKind kind, AcApDocument* doc, AcDbObjectId id) {
  if (COV4LibraryObjectManager* m = manager(kind, doc)) {
    m->AddObjectRecord(id);
    m->SetDirtyFlag(1, TRUE, FALSE);
  }
}

// One flag for the whole process, so the warning appears once and not once for each drawing.
std::atomic<bool> g_factoryWarningShown{false};

}  // namespace

COV4ContentUsage::COV4ContentUsage(AcApDocument* document) : m_pDocument(document) {}

COV4ContentUsage::~COV4ContentUsage() { ClearContentArrays(); }

// The lists own their records, so a raw pointer taken from one of them is dead after this.
void COV4ContentUsage::ClearContentArrays() {
  m_materials.clear();
  m_plants.clear();
  m_lights.clear();
}

// FALSE means that the lists were already up to date, not that the scan failed. The progress bar
// is shared out by stage: layers to 5, colour indexes to 10, entities to 90 and ground planes to
// 100.
BOOL COV4ContentUsage::UpdateFromDocument() {
  OV4_TRACE();
  if (!m_bDirty) return FALSE;
  m_bDirty = FALSE;
  ClearContentArrays();
  // Everything the render host answers is about the current drawing: the record's drawing is made
  // current for the scan, so a drawing scanned in the background counts its own content.
  CAcadDocSwitch use(m_pDocument);
  const CNKTString label = g_pOV4 ? g_pOV4->GetOV4String(951, false) : CNKTString();
  COV4Progress progress(label.Wide(), 100);
  AddLayerAssignments();
  progress.SetPos(5);
  AddACIAssignments();
  progress.SetPos(10);
  ScanBlockTable(progress);
  progress.SetPos(90);
  AddGroundPlaneMaterials();
  progress.SetPos(100);
  return TRUE;
}

BOOL COV4ContentUsage::AddLayerAssignments() {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  COV4Doc* doc = host ? host->SpecificAcadDoc(m_pDocument) : nullptr;
  AcDbDatabase* db = m_pDocument ? m_pDocument->database() : nullptr;
  AcDbLayerTable* table = nullptr;
  if (!doc || !db || db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return FALSE;
  const AcDbObjectIdArray layers = table->recordIds();
  table->close();
  // The names are copied out first, so no layer is still open when the document is asked for its
  // assignments.
  std::vector<CNKTString> names;
  for (const AcDbObjectId& id : layers) {
    AcDbObject* layer = nullptr;
    if (acdbOpenAcDbObject(layer, id, AcDb::kForRead) != Acad::eOk) continue;
    if (auto* record = AcDbSymbolTableRecord::cast(layer); record && record->getName()) names.emplace_back(record->getName());
    layer->close();
  }
  for (const CNKTString& name : names) {
    CNKTString library, material;
    if (doc->GetLayerMaterialAssignment(name, library, material))
      AddMaterialRecord(library.Wide(), material.Wide(), OV4_USAGE_LAYER);
  }
  return TRUE;
}

BOOL COV4ContentUsage::AddACIAssignments() {
  COV3API api(m_pDocument);
  // Indexes 1 to 255 are AutoCAD's real colours; 0 and 256 stand for ByBlock and ByLayer and have
  // no colour of their own.
  for (int colour = 1; colour <= 255; ++colour) {
    CNKTString library, material;
    if (api.GetACIMaterialAssignment(colour, library, material))
      AddMaterialRecord(library.Wide(), material.Wide(), OV4_USAGE_ACI);
  }
  return TRUE;
}

BOOL COV4ContentUsage::ScanBlockTable(COV4Progress& progress) {
  AcDbDatabase* db = m_pDocument ? m_pDocument->database() : nullptr;
  if (!db) return FALSE;
  const DWORD count = DocumentObjectCount(m_pDocument);
  if (count == 0) return TRUE;
  // The entities fill the stretch from 10 to 90. With 400 objects the step is 0.2; the position is
  // kept as a double because whole-number steps would be lost to rounding.
  const double step = 80.0 / double(count);
  double position = 10.0;
  // The managers' lists are refilled by this walk.
  for (OV4ManagerKind kind : {OV4ManagerKind::Lighting, OV4ManagerKind::Planting, OV4ManagerKind::RPC,
                              OV4ManagerKind::Camera, OV4ManagerKind::ClippingPlane})
    if (COV4LibraryObjectManager* m = manager(kind, m_pDocument)) m->ClearObjectStorage();

  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return FALSE;
  const AcDbObjectIdArray records = table->recordIds();
  table->close();
  for (const AcDbObjectId& recordId : records) {
    AcDbObject* object = nullptr;
    if (acdbOpenAcDbObject(object, recordId, AcDb::kForRead) != Acad::eOk) continue;
    auto* rec = AcDbBlockTableRecord::cast(object);
    // An attached or overlaid reference's entities belong to the other drawing.
    const bool skip = !rec || rec->isFromExternalReference();
    // The ids are copied and the block record closed before the walk, as CheckEntityForOV3Data may
    // delete a light that belongs to this very block.
    const AcDbObjectIdArray entities = skip ? AcDbObjectIdArray() : rec->entityIds();
    object->close();
    for (const AcDbObjectId& id : entities) {
      AcDbEntity* entity = nullptr;
      // CheckEntityForOV3Data takes over the open entity and closes it, so there is no close here.
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) == Acad::eOk) CheckEntityForOV3Data(entity);
      position += step;
      progress.SetPos(int(position));
    }
  }
  return TRUE;
}

// Expects an entity open for reading and closes it before anything else is asked, since the later
// calls find it again by id. First it notes which applications left extended data on the entity,
// then it adds usage records and manager entries to match. An entity that is no camera and has no
// such data is left at once.
void COV4ContentUsage::CheckEntityForOV3Data(AcDbEntity* entity) {
  const AcDbObjectId id = entity->objectId();
  const bool camera = ov4_OvCamera::desc() && entity->isA() == ov4_OvCamera::desc();
  bool has[kAppCount] = {};
  bool any = false;
  for (int i = 0; i < kAppCount; ++i) {
    resbuf* data = entity->xData(kApps[i]);
    has[i] = data != nullptr;
    any = any || has[i];
    // xData hands over a newly allocated chain that the caller must release; its presence is all
    // that is needed here.
    acutRelRb(data);
  }
  entity->close();
  if (!camera && !any) return;

  COV4API api;
  WCHAR library[OV4API_PAIR_CHARS] = {}, item[OV4API_PAIR_CHARS] = {};
  if (has[kMaterial] && api.GetByObjectMaterialAssignment(m_pDocument, id, library, item) && library[0] && item[0])
    AddMaterialRecord(library, item, OV4_USAGE_OBJECT);
  if (has[kPlant]) {
    if (api.GetPlantData(m_pDocument, id, library, item) && library[0] && item[0])
      AddPlantRecord(library, item, OV4_USAGE_PLANT);
    // Listed even when the plant's names could not be read, so the manager knows the object
    // although no usage record was added.
    list_in_manager(OV4ManagerKind::Planting, m_pDocument, id);
  }
  if (has[kViewPlane]) list_in_manager(OV4ManagerKind::RPC, m_pDocument, id);
  if (has[kLight] && api.GetLightingData(m_pDocument, id, library, item) && library[0] && item[0])
    AddLightingRecord(library, item, OV4_USAGE_LIGHT);
  // Exactly one of the two marks puts the object in the lighting list. A light that also carries
  // the dome mark belongs to a dome, so it is not listed by itself but checked on the next line.
  if (has[kLight] != has[kDomeSource]) list_in_manager(OV4ManagerKind::Lighting, m_pDocument, id);
  if (has[kLight] && has[kDomeSource]) CheckAndCleanDomeLightSource(id);
  if (has[kClip]) list_in_manager(OV4ManagerKind::ClippingPlane, m_pDocument, id);
  if (camera) list_in_manager(OV4ManagerKind::Camera, m_pDocument, id);
}

// Deletes a light whose dome is gone. TRUE means the dome is still in the drawing; FALSE covers
// the rest, including a light that has just been deleted. The entity is opened afresh because the
// caller has already closed it.
BOOL COV4ContentUsage::CheckAndCleanDomeLightSource(AcDbObjectId light) {
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, light, AcDb::kForRead) != Acad::eOk) return FALSE;
  resbuf* data = entity->xData(u"OV4_DOMESOURCE");
  entity->close();
  if (!data) return FALSE;
  bool domeThere = false;
  // The first link of the chain is the application name; the dome's handle follows it as group
  // 1005. A chain without a handle in that place counts as a missing dome.
  const resbuf* handle = data->rbnext;
  if (handle && handle->restype == 1005 && handle->resval.rstring && m_pDocument && m_pDocument->database()) {
    AcDbObjectId dome;
    // The false argument keeps an unknown handle from creating an id. An erased dome can still be
    // found by its handle, so isErased is asked as well.
    domeThere = m_pDocument->database()->getAcDbObjectId(dome, false, AcDbHandle(handle->resval.rstring)) ==
                    Acad::eOk &&
                !dome.isNull() && !dome.isErased();
  }
  acutRelRb(data);
  if (domeThere) return TRUE;
  // The record's drawing is the current one for the scan.
  CAcadDocLock lock(m_pDocument);
  // If the drawing cannot be locked, the light stays as it is.
  if (lock.IsLocked()) DeleteEntity(light);
  return FALSE;
}

BOOL COV4ContentUsage::AddGroundPlaneMaterials() {
  // Read only: a drawing without stored environments has no ground plane to list, and the scan
  // runs while the drawing is being saved, where making the dictionary would change it.
  AcDbDictionary* dict = CAcadDictionaryMgr(m_pDocument, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  if (!dict) return FALSE;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; it && !it->done(); it->next()) {
    AcDbObject* object = nullptr;
    if (it->getObject(object, AcDb::kForRead) != Acad::eOk) continue;
    if (auto* stored = COV4EnvironmentStorage::cast(object)) {
      // Each stored environment is unpacked into a scratch document, which leaves the drawing's
      // own environment untouched.
      COV4Doc scratch;
      COV4EnvironmentExtensions hdr;
      if (stored->WriteToDocument(&scratch, &hdr) && scratch.Environment() && scratch.Environment()->GroundPlaneOn()) {
        WCHAR name[512] = {}, library[512] = {};
        // The material name comes first here and the library second, the reverse of
        // AddMaterialRecord's order.
        scratch.Environment()->GroundPlaneMaterial(name, library);
        if (name[0] && library[0]) AddMaterialRecord(library, name, OV4_USAGE_GROUNDPLANE);
      }
    }
    object->close();
  }
  // newIterator passes ownership to the caller, so the iterator is deleted here, while its
  // dictionary is still open.
  delete it;
  dict->close();
  return TRUE;
}

// Adds the materials that a plant definition refers to, so they are counted although no entity
// carries them directly. Load takes the item before the library. FALSE means the definition did
// not load.
BOOL COV4ContentUsage::AddPlantMaterials(const WCHAR* library, const WCHAR* plant) {
  COv3PlantDef def(0);
  if (def.Load(plant, library) < 1) return FALSE;
  _OV3_PLANT_MATERIAL* list = def.PlantMaterialList();
  for (_OV3_PLANT_MATERIAL* m = list; m; m = m->next) {
    // "library\item\path": the library before the first backslash.
    WCHAR lib[512] = {}, rest[512] = {};
    // For example, Trees\Bark\Oak gives the library Trees and the item path Bark\Oak. A name
    // without both parts is passed over.
    if (SplitContentPath(m->name, lib, rest) && lib[0] && rest[0]) AddMaterialRecord(lib, rest, OV4_USAGE_PLANT_MATERIAL);
  }
  def.ReleasePlantMaterialList(list);
  return TRUE;
}

BOOL COV4ContentUsage::AddMaterialRecord(const WCHAR* library, const WCHAR* path, int flags) {
  bool added = false;
  count_use(m_materials, library, path, flags, added);
  if (added) append(m_materials, library, path, flags);
  return TRUE;
}

BOOL COV4ContentUsage::AddPlantRecord(const WCHAR* library, const WCHAR* path, int flags) {
  bool added = false;
  count_use(m_plants, library, path, flags, added);
  if (!added) return TRUE;
  // Done on the plant's first use alone: ten copies of one tree give the plant a count of 10 but
  // add its materials once, and the definition is loaded once.
  AddPlantMaterials(library, path);
  append(m_plants, library, path, flags);
  return TRUE;
}

BOOL COV4ContentUsage::AddLightingRecord(const WCHAR* library, const WCHAR* path, int flags) {
  bool added = false;
  count_use(m_lights, library, path, flags, added);
  if (added) append(m_lights, library, path, flags);
  return TRUE;
}

// Compares the library's file name with a semicolon-separated list in the registry, ignoring case.
// The library Wood of type LT_MATERIALS becomes Wood.mlib and matches an entry wood.mlib. A null
// library or a type without an extension here is not a factory library.
BOOL COV4ContentUsage::IsFactoryLibrary(const WCHAR* library, tagMYLIBRARYTYPE type) {
  const WCHAR* extension = type == LT_MATERIALS ? u".mlib" : type == LT_PLANTS ? u".plib" : type == LT_LIGHTS ? u".llib" : nullptr;
  if (!extension || !library) return FALSE;
  const CNKTString file = CNKTString(library) + extension;
  CNKTString value;
  if (!CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, OV4_SETTINGS_KEY, u"FactoryLibs", value)) {
    // Without the list no library counts as shipped, so the drawing keeps what it uses; said once.
    if (!g_factoryWarningShown.exchange(true) && g_pOV4) g_pOV4->ErrorBox(u"FactoryLibs registry value not found.");
    return FALSE;
  }
  CNKTSemicolonDelimitedString fields(value.Wide());
  CNKTString field;
  // Empty fields, such as a doubled semicolon may leave, are passed over.
  for (int i = 0; fields.GetField(i, field); ++i)
    if (!field.IsEmpty() && lstrcmpiW(field.Wide(), file.Wide()) == 0) return TRUE;
  return FALSE;
}

// ---- Content objects ---------------------------------------------------------------------------------

namespace {
bool usable(AcDbObjectId id) { return !id.isNull() && id.isValid(); }
}  // namespace

// Starts a walk over the content objects that the last scan listed, so UpdateFromDocument should
// have run before. The position is kept in the record itself: a second walk begun inside the first
// would move it. When the answer is false, out is left unchanged.
bool COV4ContentUsage::GetFirstRPC(AcDbObjectId& out) {
  m_iRPCCursor = 0;
  COV4LibraryObjectManager* m = manager(OV4ManagerKind::RPC, m_pDocument);
  if (!m || m->GetObjectCount() == 0) return false;
  const AcDbObjectId id = m->GetObjectId(0);
  if (!usable(id)) return false;
  out = id;
  return true;
}

// Moves the shared cursor on before it looks, so it must follow a GetFirstRPC, which sets the
// cursor to 0.
bool COV4ContentUsage::GetNextRPC(AcDbObjectId& out) {
  ++m_iRPCCursor;
  COV4LibraryObjectManager* m = manager(OV4ManagerKind::RPC, m_pDocument);
  if (!m || m_iRPCCursor >= m->GetObjectCount()) return false;
  const AcDbObjectId id = m->GetObjectId(m_iRPCCursor);
  if (!usable(id)) return false;
  out = id;
  return true;
}
