// The content-object manager: the drawing's content objects under their zones.
#include <browser2/OV4RPCManager.h>

#include <browser2/OV4.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4RPCInstance.h>
#include <browser2/Utility.h>

#include <iterator>

namespace {

// The content object of the entity with its file read: false when the entity holds none, its file
// is missing or cannot be read, or the file is older than the first version.
bool LoadContent(COV4RPCInstance& rpc, AcDbObjectId id) {
  // Load takes a pointer it may write through, so it gets a copy of the id. The three tests run in
  // this order because Init needs the loaded object and the version comes from the file Init
  // reads.
  AcDbObjectId loaded = id;
  return rpc.Load(&loaded) >= 1 && rpc.Init() >= 1 && rpc.FileVersion() >= 1;
}

COV4Docker* MakeManager(AcApDocument* doc) { return new COV4RPCManager(doc); }

}  // namespace

COV4RPCManager::COV4RPCManager(AcApDocument* doc) : COV4SingleEditZoneManager(doc, kOV4RPCZoneRow) {}

COV4RPCManager::~COV4RPCManager() = default;

// The same number 5 goes to MirrorPickfirst in OnPickfirstModified.
void COV4RPCManager::RegisterManagerKind() { COV4DockerManager::RegisterManagerKind(5, &MakeManager); }

void COV4RPCManager::ShowHelp() { ShowHelpTopic(u"Managers/idh_rpc_lights"); }

BOOL COV4RPCManager::IsObjectThisType(const AcDbObject* object) {
  // The extended data under this name decides, not the entity's class. A null object is simply not
  // of this type.
  return object && OV4HasXData(object, u"OV3_VIEW_DEPENDENT_PLANE");
}

// ---- Listing ------------------------------------------------------------------------------------

BOOL COV4RPCManager::GetNextObject(WCHAR* name, WCHAR* zone, int* image, COV4ObjectTreeData** data) {
  // Cleared first, so that every early return leaves the caller with no data. FALSE means the list
  // is at its end; an object that cannot be shown still returns TRUE, or the listing would stop at
  // it.
  if (data) *data = nullptr;
  if (m_objectPosition < 0 || m_objectPosition >= int(m_objects.size())) return FALSE;
  // The position moves on before the object is loaded, so a broken one is passed over and not
  // tried again.
  const AcDbObjectId id = m_objects[size_t(m_objectPosition++)];
  COV4Doc* doc = Document();
  if (!doc) return TRUE;
  COV4RPCInstance rpc(doc);
  if (!LoadContent(rpc, id)) {
    // Said at every rebuild; the record stays and the tree leaves it out (no data).
    acutPrintf(u"%s", Text(10484).GetString());
    OV4CopyTreeText(name, Text(346));
    OV4CopyTreeText(zone, Text(345));
    return TRUE;
  }
  OV4CopyTreeText(name, Text(10485));
  WCHAR zoneName[OV4_ZONE_NAME_CHARS] = {};
  m_row.makeZones()->GetZone(id, zoneName);
  OV4CopyTreeText(zone, zoneName);
  if (image) *image = 2;
  // Nothing here keeps the new record: it goes to the caller through the pointer.
  if (data) *data = new COV4ObjectTreeData(id, zoneName, OV4_TREE_OBJECT);
  return TRUE;
}

BOOL COV4RPCManager::GetObjectSubItem(COV4ObjectTreeData* data, int column, WCHAR* text) {
  COV4Doc* doc = Document();
  if (!data || !doc || column < 0 || column > 4) return FALSE;
  // The object is loaded afresh for each cell, so the values follow the drawing at the price of
  // reading the file again.
  COV4RPCInstance rpc(doc);
  if (!LoadContent(rpc, data->m_id)) return FALSE;
  CString value;
  switch (column) {
    case 0: value = Text(10485); break;
    case 1: break;  // no on/off
    case 2:
    case 3:
      // From file version 5 on, both size columns show a fixed text instead of the width and
      // height.
      if (rpc.FileVersion() >= 5) {
        value = Text(29);
      } else {
        WCHAR size[256] = {};  // as much as the conversion may write
        acdbRToS(column == 2 ? rpc.Width() : rpc.Height(), -1, -1, size);
        value = size;
      }
      break;
    // The range check above leaves only column 4, the file name, for this case.
    default: value = rpc.FileName() ? rpc.FileName() : u""; break;
  }
  OV4CopyTreeText(text, value);
  return TRUE;
}

int COV4RPCManager::GetObjectString(int index) {
  constexpr int kStrings[] = {10450, 380, 381, 10482, 10483};
  // An index outside the table gives 0, so callers can ask without knowing its length.
  return index >= 0 && index < int(std::size(kStrings)) ? kStrings[index] : 0;
}

BOOL COV4RPCManager::GetColumnInfo(int column, WCHAR* title, int* width) {
  // The column order must match the switch in GetObjectSubItem: entry 2 is filled with the width,
  // entry 3 with the height.
  return ColumnInfo({{10470, 140}, {472, 33}, {10471, 45}, {10472, 45}, {10473, 100}}, column, title, width);
}

// GetNextObject refers to these pictures by position, using 2 for an object, so the order of the
// ids matters.
BOOL COV4RPCManager::CreateImageList() { return MakeImageList({103, 180, 102, 249}); }

CString COV4RPCManager::GetButtonCaption(int commandId, int* iconId, BOOL forButton) {
  return ButtonCaption({{IDC_OBJECT_NEW, u"NEWRPC", 155, 10460},
                        {IDC_OBJECT_DELETE, u"REMOVERPC", 176, 10461},
                        {IDC_OBJECT_PROPS, u"RPCPROPS", 239, 10462},
                        {IDC_OBJECTZONE_DELETE, u"REMOVEZONE", 177, 364},
                        {IDC_OBJECTZONE_NEW, u"NEWZONE", 156, 363}},
                       commandId, iconId, forButton);
}

CString COV4RPCManager::GetItemIdentityString(CTreeListItem* item) {
  COV4ObjectTreeData* data = ItemData(item);
  if (!data) return CString();
  // A zone is identified by its name, an object by its content file.
  if (data->m_type == OV4_TREE_ZONE) return data->m_name;
  COV4Doc* doc = Document();
  if (data->m_type != OV4_TREE_OBJECT || !doc) return CString();
  COV4RPCInstance rpc(doc);
  AcDbObjectId id = data->m_id;
  // Only the entity is loaded, without Init as in LoadContent, so an object whose file is missing
  // can still be identified.
  if (rpc.Load(&id) < 1 || !rpc.FileName()) return CString();
  return CString(rpc.FileName());
}

// ---- Panel --------------------------------------------------------------------------------------

BOOL COV4RPCManager::NewObject(CTreeListItem*) {
  // The trailing space ends the command as Enter would. The result says that the command was sent,
  // not that an object was placed.
  SendCommandToAcad(u"_.ov4_rpc ");
  return 1;
}

void COV4RPCManager::ShowObjectProperties(COV4ObjectTreeData* data) { ShowRPCProperties(data); }

void COV4RPCManager::ShowRPCProperties(COV4ObjectTreeData* data) {
  if (data) RunCommandOnObjects(90083, {data->m_id});
}

void COV4RPCManager::OnPickfirstModified() { MirrorPickfirst(5); }
