// The lighting manager: the drawing's lights under their zones, and the daylight question of the
// rendering side.
#include <browser2/OV4LightingManager.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/Utility.h>

#include <iterator>

namespace {

// xData hands the caller a chain to release, so it is released here at once. Afterwards only the
// pointer is compared with null; the chain itself is not read again.
bool HasXData(const AcDbObject* object, const WCHAR* app) {
  resbuf* data = object->xData(app);
  acutRelRb(data);
  return data != nullptr;
}

// A sky dome's marker: dome data without light data (the dome's own lights carry both).
bool IsObjectDomeLight(const AcDbObject* object) {
  return object && HasXData(object, u"OV4_DOMESOURCE") && !HasXData(object, u"OV3_LIGHT");
}

// The results are places in the list that CreateImageList passes on, counted from 0: type 7 gives
// 8, type 999 gives 11. Reordering that list means changing these numbers too.
int ImageOfType(int type) {
  if (type == OV4_LIGHT_KIND_SKYDOME) return 9;
  if (type == 999) return 11;
  return type + 1;
}

// Gives the string number that GetObjectSubItem hands to Text for its last column. Type 7 gives
// 1516; 999 has to be tested first, as the sum would make it 2508.
int TypeText(int type) {
  if (type == OV4_LIGHT_KIND_SKYDOME) return 1518;
  if (type == 999) return 1519;
  return 1509 + type;
}

COV4Docker* MakeManager(AcApDocument* doc) { return new COV4LightingManager(doc); }

}  // namespace

COV4LightingManager::COV4LightingManager(AcApDocument* doc) : COV4ZoneRecordManager(doc, kOV4LightingZoneRow) {}

COV4LightingManager::~COV4LightingManager() = default;

// Kind 3 is also the number OV4LightingManagerFor asks the docker manager for, so the two must
// stay equal.
void COV4LightingManager::RegisterManagerKind() { COV4DockerManager::RegisterManagerKind(3, &MakeManager); }

void COV4LightingManager::ShowHelp() { ShowHelpTopic(u"Managers/idh_manager_lights"); }

// ---- Records ------------------------------------------------------------------------------------

void COV4LightingManager::AddObjectRecord(AcDbObjectId id) {
  // Read from the entity itself: one that is open for a change answers from its notification.
  AcDbObject* object = nullptr;
  if (acdbOpenAcDbObject(object, id, AcDb::kForRead) == Acad::eOk) {
    // The answer is kept in a local so that the object is closed again before the base class
    // handles the id. When the open fails, the id goes to the base class untested.
    const BOOL hdr = OV4IsHDRIDomeMarker(object);
    object->close();
    if (hdr) return;
  }
  COV4ZoneRecordManager::AddObjectRecord(id);
}

// The same marker test as in AddObjectRecord, applied to the notification's own object. Without it
// an HDRI dome marker kept out of the records could still reach the base class through a change or
// an append.
void COV4LightingManager::OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) {
  if (!OV4IsHDRIDomeMarker(object)) COV4ZoneRecordManager::OnDatabaseChanged(db, object);
}

void COV4LightingManager::OnObjectAppended(const AcDbDatabase* db, const AcDbObject* object) {
  if (!OV4IsHDRIDomeMarker(object)) COV4ZoneRecordManager::OnObjectAppended(db, object);
}

BOOL COV4LightingManager::ResetObjectCounter() {
  // IsDaylightInDocument lists the lights even when the panel has no window. In that case the
  // content usage is marked dirty and updated here, before the base class resets the counter for
  // the new listing.
  if (!m_hWnd)
    if (COV4ContentUsage* usage = OV4ContentUsageFor(GetAcadDocument())) {
      usage->SetDirtyFlag(TRUE);
      usage->UpdateFromDocument();
    }
  return COV4ZoneRecordManager::ResetObjectCounter();
}

BOOL COV4LightingManager::IsObjectThisType(const AcDbObject* object) {
  // Exactly one of the two kinds of data must be present. A plain light has only the first and a
  // dome marker only the second, so both are listed; a dome's own light has both and is left out,
  // as is an object with neither.
  return object && HasXData(object, u"OV3_LIGHT") != HasXData(object, u"OV4_DOMESOURCE");
}

// ---- Listing ------------------------------------------------------------------------------------

BOOL COV4LightingManager::GetNextObject(WCHAR* name, WCHAR* zone, int* image, COV4ObjectTreeData** data) {
  if (data) *data = nullptr;
  COV4Doc* doc = Document();
  // m_objectPosition is the cursor of the listing and lives in the manager between calls. It moves
  // on before the light is loaded, so a record that fails to load is passed over once and the loop
  // goes on to the next.
  while (m_objectPosition >= 0 && m_objectPosition < int(m_objects.size())) {
    const AcDbObjectId id = m_objects[size_t(m_objectPosition++)];
    if (!doc) continue;
    COV4Light light(doc);
    // Load takes the address of an id, so it gets a copy; the listed id stays constant for the
    // zone lookup and the tree data below.
    AcDbObjectId loaded = id;
    if (light.Load(&loaded) < 1) continue;  // left out of the tree
    WCHAR text[OV4_TREE_TEXT_CHARS] = {};
    light.Name(text);
    // The last place is set to zero so that the text ends inside the buffer however much of it
    // Name filled.
    text[OV4_TREE_TEXT_CHARS - 1] = 0;
    OV4CopyTreeText(name, text);
    WCHAR zoneName[OV4_ZONE_NAME_CHARS] = {};
    m_row.makeZones()->GetZone(id, zoneName);
    OV4CopyTreeText(zone, zoneName);
    if (image) *image = ImageOfType(light.Type());
    // Allocated for the caller, who has to delete it, as IsDaylightInDocument does. A caller that
    // passes null for data gets the texts without an allocation.
    if (data) *data = new COV4ObjectTreeData(id, zoneName, OV4_TREE_OBJECT);
    return TRUE;
  }
  return FALSE;
}

BOOL COV4LightingManager::GetObjectSubItem(COV4ObjectTreeData* data, int column, WCHAR* text) {
  COV4Doc* doc = Document();
  // Columns run from 0 to 4, in the order of the entries in GetColumnInfo. On every FALSE return
  // the caller's text is left as it was.
  if (!data || !doc || column < 0 || column > 4) return FALSE;
  COV4Light light(doc);
  AcDbObjectId id = data->m_id;
  if (light.Load(&id) < 1) return FALSE;
  const int type = light.Type();
  CString value;
  switch (column) {
    case 0: {
      WCHAR name[OV4_TREE_TEXT_CHARS] = {};
      light.Name(name);
      name[OV4_TREE_TEXT_CHARS - 1] = 0;
      value = name;
      break;
    }
    case 1: value = Text(light.On() ? 25 : 26); break;
    case 2:
      // Type 7, the one IsDaylightInDocument looks for, shows no dimmer here and no output in the
      // next column; its value stays empty.
      if (type != 7) value.Format(u"%.2f", double(light.Dimmer()));
      break;
    case 3:
      if (type == 7) break;
      // The brightness type picks both the quantity and its unit. With type 2 an output of 800
      // reads 800.00Lm; a type outside 1 to 3 leaves the cell empty.
      switch (light.BrightnessType()) {
        case 1: value.Format(u"%.2fW", double(light.OutputInWatts(light.LampType()))); break;
        case 2: value.Format(u"%.2fLm", double(light.OutputInLumens())); break;
        case 3: value.Format(u"%.2fCd", double(light.OutputInMaxCandelas())); break;
        default: break;
      }
      break;
    // The range check above leaves only column 4 for this branch.
    default: value = Text(TypeText(type)); break;
  }
  OV4CopyTreeText(text, value);
  return TRUE;
}

int COV4LightingManager::GetObjectString(int index) {
  constexpr int kStrings[] = {350, 380, 381, 382, 383, 384};
  return index >= 0 && index < int(std::size(kStrings)) ? kStrings[index] : 0;
}

BOOL COV4LightingManager::GetColumnInfo(int column, WCHAR* title, int* width) {
  return ColumnInfo({{370, 140}, {372, 33}, {371, 45}, {373, 65}, {374, 100}}, column, title, width);
}

BOOL COV4LightingManager::CreateImageList() {
  return MakeImageList({103, 180, 112, 114, 113, 110, 111, 109, 108, 115, 249, 107});
}

CString COV4LightingManager::GetButtonCaption(int commandId, int* iconId, BOOL forButton) {
  return ButtonCaption({{IDC_OBJECT_NEW, u"NEWLIGHT", 153, 360},
                        {IDC_OBJECT_DELETE, u"REMOVELIGHT", 165, 361},
                        {IDC_OBJECT_PROPS, u"LIGHTPROPS", 234, 362},
                        {IDC_OBJECTZONE_DELETE, u"REMOVEZONE", 177, 364},
                        {IDC_OBJECTZONE_NEW, u"NEWZONE", 156, 363}},
                       commandId, iconId, forButton);
}


// A zone answers with the name held in its tree data, while a light is loaded again so that its
// present name is used. No data, another item type, no document or a failed load all give an empty
// string.
CString COV4LightingManager::GetItemIdentityString(CTreeListItem* item) {
  COV4ObjectTreeData* data = ItemData(item);
  if (!data) return CString();
  if (data->m_type == OV4_TREE_ZONE) return data->m_name;
  COV4Doc* doc = Document();
  if (data->m_type != OV4_TREE_OBJECT || !doc) return CString();
  COV4Light light(doc);
  AcDbObjectId id = data->m_id;
  if (light.Load(&id) < 1) return CString();
  WCHAR name[OV4_TREE_TEXT_CHARS] = {};
  light.Name(name);
  name[OV4_TREE_TEXT_CHARS - 1] = 0;
  return CString(name);
}

// ---- Panel --------------------------------------------------------------------------------------

BOOL COV4LightingManager::Initialize() {
  FillZoneArray();
  CreateExtraButtons({{&m_btnTag, IDC_LIGHT_TAG, u"TAG", 365, 225},
                            {&m_btnUntag, IDC_LIGHT_UNTAG, u"UNTAG", 366, 226},
                            {&m_btnLoad, IDC_MANAGER_LOAD, u"LOAD", 367, 0},
                            {&m_btnSave, IDC_MANAGER_SAVE, u"SAVE", 368, 0}});
  COV4ContentUsage* usage = OV4ContentUsageFor(GetAcadDocument());
  // The zones and the extra buttons are already set up at this point; only the usage update is
  // still to come, and FALSE tells that there was no usage object for it.
  if (!usage) return FALSE;
  usage->UpdateFromDocument();
  return TRUE;
}

void COV4LightingManager::OnResizeWindow(int cx, int) {
  PlaceExtras({{IDC_LIGHT_TAG, 120, 170}, {IDC_LIGHT_UNTAG, 145, 195}, {IDC_MANAGER_LOAD, 175, 225},
               {IDC_MANAGER_SAVE, 200, 250}},
              cx);
}

BOOL COV4LightingManager::NewObject(CTreeListItem*) {
  // The trailing space acts as Enter at the AutoCAD command line, so the command starts without
  // another key. The tag, load and save commands below rely on the same.
  SendCommandToAcad(u"_.ov4_light ");
  return 1;
}

void COV4LightingManager::OnLightTag() { SendCommandToAcad(u"_.ov4_taglight "); }
void COV4LightingManager::OnLightUntag() { SendCommandToAcad(u"_.ov4_untaglight "); }
void COV4LightingManager::OnLoadLighting() { SendCommandToAcad(u"_.ov4_LoadLighting "); }
void COV4LightingManager::OnSaveLighting() { SendCommandToAcad(u"_.ov4_SaveLighting "); }

// ---- On and off, properties ---------------------------------------------------------------------

BOOL COV4LightingManager::IsObjectOn(COV4ObjectTreeData* data) {
  COV4Doc* doc = Document();
  if (!doc) return FALSE;
  COV4Light light(doc);
  AcDbObjectId id = data->m_id;
  // On is asked only after a successful load, so a light that cannot be loaded counts as off.
  return light.Load(&id) >= 1 && light.On();
}

BOOL COV4LightingManager::SetObjectOn(COV4ObjectTreeData* data, BOOL on) {
  COV4Doc* doc = Document();
  if (!doc) return FALSE;
  COV4Light light(doc);
  AcDbObjectId id = data->m_id;
  // The change is made on the loaded copy and reaches the drawing with Store, so the order is
  // load, set, store. A failed load or SetOn returns before anything is stored.
  if (light.Load(&id) < 1 || !light.SetOn(on ? 1 : 0)) return FALSE;
  return light.Store(&id) >= 1;
}

void COV4LightingManager::ShowLightProperties(COV4ObjectTreeData* data) {
  if (data) RunCommandOnObjects(90081, {data->m_id});
}

void COV4LightingManager::ShowMultipileLightProperties() { RunCommandOnObjects(90081, SelectedIds()); }

void COV4LightingManager::ShowObjectProperties(COV4ObjectTreeData* data) { ShowLightProperties(data); }
void COV4LightingManager::ShowMultipleObjectProperties() { ShowMultipileLightProperties(); }

// ---- Notifications ------------------------------------------------------------------------------

void COV4LightingManager::OnObjectDeleted(const AcDbDatabase* db, const AcDbObject* object, int erased) {
  if (!object) return;
  // The marker is open for its erase while it is announced: its listed lights are taken from the
  // object itself, a dome that lists them elsewhere as soon as the marker can be read.
  if (IsObjectDomeLight(object) && !EraseDomeLightSources(object->objectId(), erased) &&
      !EraseListedDomeLights(object, erased))
    m_pendingDomes.emplace_back(object->objectId(), erased);
  // The HDRI test decides only whether the base class hears of the object; the dome's lights have
  // been dealt with above in either case.
  if (!OV4IsHDRIDomeMarker(object)) COV4ZoneRecordManager::OnObjectDeleted(db, object, erased);
}

BOOL COV4LightingManager::EraseDomeLightSources(AcDbObjectId marker, int erased) {
  COV4Doc* doc = Document();
  if (!doc) return FALSE;
  COV4Light dome(doc);
  AcDbObjectId id = marker;
  return dome.Load(&id) >= 1 && dome.EraseDomeLightSources(erased);
}

// Works from the handles in the marker's own data, for the time when the marker cannot be loaded.
// TRUE means that at least one light was opened; FALSE makes OnObjectDeleted queue the marker for
// OnLazyTimer.
BOOL COV4LightingManager::EraseListedDomeLights(const AcDbObject* marker, int erased) {
  AcDbDatabase* db = marker->database();
  resbuf* data = marker->xData(u"OV4_DOMESOURCE");
  if (!db || !data) {
    acutRelRb(data);
    return FALSE;
  }
  CAcadDocLock lock(GetAcadDocument());
  BOOL any = FALSE;
  for (const resbuf* rb = data; rb && !lock.Failed(); rb = rb->rbnext) {
    // Group code 1005 holds a handle in xdata. The chain's other items, such as the application
    // name, are skipped.
    if (rb->restype != 1005 || !rb->resval.rstring) continue;
    AcDbObjectId light;
    AcDbEntity* entity = nullptr;
    // Erased objects are opened too, because an undone erase (erased is 0) must reach lights that
    // are still erased. A handle that cannot be resolved or opened is passed over and the rest are
    // still handled.
    if (db->getAcDbObjectId(light, false, AcDbHandle(rb->resval.rstring)) != Acad::eOk ||
        acdbOpenAcDbEntity(entity, light, AcDb::kForWrite, true) != Acad::eOk)
      continue;
    // A light already in the wanted state is not touched again, but it still counts as found.
    if (entity->isErased() != (erased != 0)) entity->erase(erased != 0);
    entity->close();
    any = TRUE;
  }
  acutRelRb(data);
  return any;
}

void COV4LightingManager::OnLazyTimer() {
  std::vector<std::pair<AcDbObjectId, int>> pending;
  // The queue is emptied before the work starts. Erasing lights can raise OnObjectDeleted, which
  // may add to m_pendingDomes; adding to the vector being walked would invalidate the loop, so new
  // entries wait for the next timer.
  pending.swap(m_pendingDomes);
  for (const auto& [marker, erased] : pending) EraseDomeLightSources(marker, erased);
  COV4ZoneRecordManager::OnLazyTimer();
}

void COV4LightingManager::OnPickfirstModified() { MirrorPickfirst(2, 3); }

// ---- What the rendering side asks ---------------------------------------------------------------

BOOL COV4LightingManager::IsDaylightInDocument() {
  // The manager's own drawing, whichever is current.
  COV4Doc* doc = Document();
  if (!doc) return FALSE;
  WCHAR name[OV4_TREE_TEXT_CHARS], zone[OV4_TREE_TEXT_CHARS];
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  // Starts the manager's one listing cursor anew, so a listing that was under way loses its place.
  ResetObjectCounter();
  for (;;) {
    data = nullptr;
    if (!GetNextObject(name, zone, &image, &data)) return FALSE;
    if (!data) continue;
    COV4Light light(doc);
    // The id is copied out first because data is deleted on the next line. The answer is TRUE at
    // the first light of type 7 that is on.
    AcDbObjectId id = data->m_id;
    delete data;
    if (light.Load(&id) >= 1 && light.Type() == 7 && light.On()) return TRUE;
  }
}

void COV4LightingManager::ReplaceObjectId(AcDbObjectId oldId, AcDbObjectId newId) {
  // The ids are swapped in the tree's rows, so without a tree window there is nothing to do. Only
  // the first row holding the old id is changed.
  if (oldId.isNull() || newId.isNull() || !m_tree.m_hWnd) return;
  for (int row = 0; row < m_tree.GetItemCount(); ++row)
    if (COV4ObjectTreeData* data = ItemData(m_tree.GetTreeListItem(row)); data && data->m_id == oldId) {
      data->m_id = newId;
      return;
    }
}

COV4LightingManager* OV4LightingManagerFor(AcApDocument* drawing) {
  COV4DockerManager* docker = drawing ? OV4GetDockerManager() : nullptr;
  // The cast gives null when the docker found is not a lighting manager, so callers have a single
  // null test for every failure.
  return docker ? dynamic_cast<COV4LightingManager*>(docker->GetDockerForDocument(3, drawing, true)) : nullptr;
}

BEGIN_MESSAGE_MAP(COV4LightingManager, COV4ZoneRecordManager)
  ON_COMMAND(IDC_LIGHT_TAG, OnLightTag)
  ON_COMMAND(IDC_LIGHT_UNTAG, OnLightUntag)
  ON_COMMAND(IDC_MANAGER_LOAD, OnLoadLighting)
  ON_COMMAND(IDC_MANAGER_SAVE, OnSaveLighting)
END_MESSAGE_MAP()
