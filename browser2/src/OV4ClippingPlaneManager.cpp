// The clipping-plane manager: the drawing's clipping planes under their zones, and the render
// view's planes kept to the ones that are on.
#include <browser2/OV4ClippingPlaneManager.h>

#include <browser2/OV4.h>
#include <browser2/OV4ClippingPlane.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <algorithm>
#include <iterator>

namespace {

// A plane's name as the listing reads it.
constexpr int kPlaneNameChars = 256;

// The factory the docker manager calls to make a manager for a drawing.
COV4Docker* MakeManager(AcApDocument* doc) { return new COV4ClippingPlaneManager(doc); }

}  // namespace

OV4CLIPINFO::OV4CLIPINFO(AcDbObjectId objectId, std::unique_ptr<COV4ClippingPlane> loaded)
    : id(objectId), plane(std::move(loaded)) {}
OV4CLIPINFO::~OV4CLIPINFO() = default;

COV4ClippingPlaneManager::COV4ClippingPlaneManager(AcApDocument* doc) : COV4SingleEditZoneManager(doc, kOV4ClippingPlaneZoneRow) {}

COV4ClippingPlaneManager::~COV4ClippingPlaneManager() = default;

// OV4ClippingPlaneManagerFor asks for the same kind, 7; the two numbers have to stay equal.
void COV4ClippingPlaneManager::RegisterManagerKind() { COV4DockerManager::RegisterManagerKind(7, &MakeManager); }

void COV4ClippingPlaneManager::ShowHelp() { ShowHelpTopic(u"Managers/idh_manager_clippingplanes"); }

// The extended data decides, not the class: a plane is an ordinary block reference, and one
// without OV3_CLIP data is not listed here. Null gives FALSE.
BOOL COV4ClippingPlaneManager::IsObjectThisType(const AcDbObject* object) {
  return object && OV4HasXData(object, u"OV3_CLIP");
}

// ---- The clip-info records ----------------------------------------------------------------------

void COV4ClippingPlaneManager::AddObjectRecord(AcDbObjectId id) {
  // An id that already has a record gets no second one, which would put the same plane into the
  // view twice.
  const bool known = std::any_of(m_clipInfo.begin(), m_clipInfo.end(), [&](const auto& r) { return r->id == id; });
  COV4Doc* doc = Document();
  if (!known && doc) {
    auto plane = std::make_unique<COV4ClippingPlane>(doc);
    AcDbObjectId loaded = id;
    plane->Load(&loaded);  // a plane that does not load is kept all the same, off
    m_clipInfo.push_back(std::make_unique<OV4CLIPINFO>(id, std::move(plane)));
  }
  // The base is told in every case, also when the id was known or there is no document, because it
  // keeps its own list of objects.
  COV4SingleEditZoneManager::AddObjectRecord(id);
}

// Erasing the record also frees its loaded plane. The base is told even if no record was found.
void COV4ClippingPlaneManager::RemoveObjectRecord(AcDbObjectId id) {
  const auto found = std::find_if(m_clipInfo.begin(), m_clipInfo.end(), [&](const auto& r) { return r->id == id; });
  if (found != m_clipInfo.end()) m_clipInfo.erase(found);
  COV4SingleEditZoneManager::RemoveObjectRecord(id);
}

// Both stores go together: the loaded planes here and the base's records. Clearing only one would
// leave the view and the tree with different planes.
void COV4ClippingPlaneManager::ClearObjectStorage() {
  m_clipInfo.clear();
  COV4SingleEditZoneManager::ClearObjectStorage();
}

// Makes the view's planes anew from the records. Each one is reloaded first, so a change stored by
// SetObjectOn, which does not touch the records, shows up here.
void COV4ClippingPlaneManager::UpdateCurrentView() {
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  COV4Doc* doc = Document();
  COV4View* view = documents && doc ? documents->GetViewForDocument(GetAcadDocument()) : nullptr;
  if (!view) return;
  // Without this each further call would add every plane that is on once more.
  view->RemoveAllClippingPlanes();
  for (const auto& record : m_clipInfo) {
    // Load takes a pointer to the id, so it gets a local copy and the record keeps its own.
    AcDbObjectId id = record->id;
    // A plane whose reload fails keeps what it last held.
    record->plane->Load(&id);
    if (!record->plane->On()) continue;
    // The view gets an object of its own because it takes ownership; the record's plane stays with
    // m_clipInfo.
    auto* copy = new COV4ClippingPlane(doc);
    *copy = *record->plane;
    view->AddClippingPlane(copy);  // the view owns it
  }
}

// ---- Listing ------------------------------------------------------------------------------------

BOOL COV4ClippingPlaneManager::GetNextZone(WCHAR* name, WCHAR* extra, int* image, COV4ObjectTreeData** data) {
  // The refresh follows each call that lists a zone. Repeating it is harmless to the result, as
  // UpdateCurrentView empties the view before it fills it.
  const BOOL listed = COV4SingleEditZoneManager::GetNextZone(name, extra, image, data);
  // Every rebuild of the tree also makes the render view's planes again.
  if (listed) UpdateCurrentView();
  return listed;
}

// Hands out one object per call, going on from m_objectPosition; FALSE means that the list is used
// up.
BOOL COV4ClippingPlaneManager::GetNextObject(WCHAR* name, WCHAR* zone, int* image, COV4ObjectTreeData** data) {
  // Cleared first so that the caller finds null, not an old pointer, when nothing more is listed.
  if (data) *data = nullptr;
  COV4Doc* doc = Document();
  while (m_objectPosition >= 0 && m_objectPosition < int(m_objects.size())) {
    // The position moves on before any of the skips below, so a plane that does not load cannot
    // hold the loop in place.
    const AcDbObjectId id = m_objects[size_t(m_objectPosition++)];
    if (!doc) continue;
    COv4AcClipPlane plane(doc);
    AcDbObjectId loaded = id;
    if (plane.Load(&loaded) < 1) continue;  // left out; the next record follows
    WCHAR text[kPlaneNameChars] = {};
    plane.Name(text, kPlaneNameChars);
    OV4CopyTreeText(name, text);
    WCHAR zoneName[OV4_ZONE_NAME_CHARS] = {};
    m_row.makeZones()->GetZone(id, zoneName);
    OV4CopyTreeText(zone, zoneName);
    if (image) *image = 2;
    // A new object for every listed plane, passed to the caller through the pointer; it is not
    // kept here.
    if (data) *data = new COV4ObjectTreeData(id, zoneName, OV4_TREE_OBJECT);
    return TRUE;
  }
  return FALSE;
}

// Loads the plane afresh for each cell, so the tree shows what the drawing holds now and not what
// m_clipInfo last read. Column 0 is the name, column 1 the on or off text.
BOOL COV4ClippingPlaneManager::GetObjectSubItem(COV4ObjectTreeData* data, int column, WCHAR* text) {
  COV4Doc* doc = Document();
  if (!data || !doc || column < 0 || column > 1) return FALSE;
  COv4AcClipPlane plane(doc);
  AcDbObjectId id = data->m_id;
  if (plane.Load(&id) < 1) return FALSE;
  if (column == 0) {
    WCHAR name[kPlaneNameChars] = {};
    plane.Name(name, kPlaneNameChars);
    OV4CopyTreeText(text, name);
  } else {
    OV4CopyTreeText(text, Text(plane.On() ? 25 : 26));
  }
  return TRUE;
}

// Index 0 gives 10850 and index 4 gives 10883; an index outside the table gives 0.
int COV4ClippingPlaneManager::GetObjectString(int index) {
  constexpr int kStrings[] = {10850, 380, 381, 10882, 10883};
  return index >= 0 && index < int(std::size(kStrings)) ? kStrings[index] : 0;
}

// There is one entry for each column that GetObjectSubItem answers, so a new column has to be
// added in both places.
BOOL COV4ClippingPlaneManager::GetColumnInfo(int column, WCHAR* title, int* width) {
  return ColumnInfo({{370, 140}, {372, 45}}, column, title, width);
}

// The order counts: GetNextObject names its image by position, 2.
BOOL COV4ClippingPlaneManager::CreateImageList() { return MakeImageList({103, 180, 116, 249}); }

CString COV4ClippingPlaneManager::GetButtonCaption(int commandId, int* iconId, BOOL forButton) {
  return ButtonCaption({{IDC_OBJECT_NEW, u"NEWCLIPPINGPLANE", 151, 10860},
                        {IDC_OBJECT_DELETE, u"REMOVECLIPPINGPLANE", 164, 10861},
                        {IDC_OBJECT_PROPS, u"CLIPPINGPLANEPROPS", 232, 10862},
                        {IDC_OBJECTZONE_DELETE, u"REMOVEZONE", 177, 10864},
                        {IDC_OBJECTZONE_NEW, u"NEWZONE", 156, 10863}},
                       commandId, iconId, forButton);
}

// A zone is identified by its own name, while all planes share one fixed text. An item without
// data gives an empty string.
CString COV4ClippingPlaneManager::GetItemIdentityString(CTreeListItem* item) {
  COV4ObjectTreeData* data = ItemData(item);
  if (!data) return CString();
  if (data->m_type == OV4_TREE_ZONE) return data->m_name;
  return data->m_type == OV4_TREE_OBJECT ? CString(u"Clipping Plane") : CString();
}

// ---- Panel --------------------------------------------------------------------------------------

BOOL COV4ClippingPlaneManager::NewObject(CTreeListItem*) {
  // The plane is made by the command, not here. The closing space acts as Enter and starts it.
  SendCommandToAcad(u"_.ov4_clippingplane ");
  return 1;
}

void COV4ClippingPlaneManager::ShowObjectProperties(COV4ObjectTreeData* data) { ShowClippingPlaneProperties(data); }

void COV4ClippingPlaneManager::ShowClippingPlaneProperties(COV4ObjectTreeData* data) {
  if (data) RunCommandOnObjects(90080, {data->m_id});
}

// ---- On and off ---------------------------------------------------------------------------------

BOOL COV4ClippingPlaneManager::IsObjectOn(COV4ObjectTreeData* data) {
  COV4Doc* doc = Document();
  if (!doc) return FALSE;
  COv4AcClipPlane plane(doc);
  AcDbObjectId id = data->m_id;
  // The state comes from the drawing through a temporary plane; one that does not load counts as
  // off.
  return plane.Load(&id) >= 1 && plane.On();
}

// Loads, changes and stores a temporary plane, so its other values are written back as they were
// read. The render view is not refreshed here.
BOOL COV4ClippingPlaneManager::SetObjectOn(COV4ObjectTreeData* data, BOOL on) {
  COV4Doc* doc = Document();
  if (!doc) return FALSE;
  COv4AcClipPlane plane(doc);
  AcDbObjectId id = data->m_id;
  // Leaving before Store keeps the values of an unloaded plane out of the drawing.
  if (plane.Load(&id) < 1) return FALSE;
  plane.SetOn(on ? 1 : 0);
  plane.Store(&id);
  return TRUE;
}

void COV4ClippingPlaneManager::OnPickfirstModified() { MirrorPickfirst(1); }

// Null when there is no drawing or docker manager, or when the docker registered under 7 is of
// another class, so the caller has to check.
COV4ClippingPlaneManager* OV4ClippingPlaneManagerFor(AcApDocument* drawing) {
  COV4DockerManager* docker = drawing ? OV4GetDockerManager() : nullptr;
  return docker ? dynamic_cast<COV4ClippingPlaneManager*>(docker->GetDockerForDocument(7, drawing, true)) : nullptr;
}
