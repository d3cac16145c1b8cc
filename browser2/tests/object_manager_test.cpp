// The object managers' common panel over a drawing of the CAD stand-in, driven by a kind of its
// own: lines grouped into zones kept as xrecords of the kind's dictionary, membership in the
// lines' extended data. The tree, its buttons and menu, dragging onto zones, the selection
// travelling to the host's pickfirst set and back, the zone dictionary check, and the records the
// docker manager carries over when it rebuilds a manager.
#include <acdocman.h>
#include <aced.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4LibraryObjectManager.h>
#include <browser2/OV4FilterExpressionDLG.h>
#include <browser2/OV4ObjectZoneEditDlg.h>
#include <browser2/OV4ObjectZones.h>
#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/registry.h>
#include <rxmfcapi.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/user_script.h>

#include "acdbads.h"
#include "ov4_fixture.h"
#include "tree_list_person.h"
#include "ov_test_env.h"
#include "ov_test_programs.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

const WCHAR kDict[] = u"OV4TESTZONESTORAGEDICT";
const WCHAR kApp[] = u"OV4_TESTZONE";

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"},
    {25, u"On"},
    {26, u"Off"},
    {330, u"Bad zone name length"},
    {331, u"Zone name taken"},
    {332, u"New zone"},
    {334, u"Zone holds objects"},
    {337, u"Main zone stays"},
    {345, u"Main"},
    {900, u"Test objects"},
    {901, u"Delete this zone?"},
    {902, u"Delete zone"},
    {903, u"Delete this object?"},
    {904, u"Delete object"},
    {905, u"Brightness"},
};

class TestKindManager;
TestKindManager* g_current = nullptr;

std::u16string Text(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

void Copy(WCHAR* out, const std::u16string& text) {
  const size_t n = std::min(text.size(), size_t(OV4_TREE_TEXT_CHARS - 1));
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
}

AcDbObjectId DictionaryId(AcDbDatabase* db, bool create) {
  AcDbDictionary* named = nullptr;
  if (db->getNamedObjectsDictionary(named, create ? AcDb::kForWrite : AcDb::kForRead) != Acad::eOk) return {};
  AcDbObjectId id;
  if (named->getAt(kDict, id) != Acad::eOk && create) {
    auto* dict = new AcDbDictionary;
    named->setAt(kDict, dict, id);
    dict->close();
  }
  named->close();
  return id;
}

// A zone: an xrecord {1 name, 70 on} under an anonymous key.
AcDbObjectId AddZoneRecord(AcDbDatabase* db, const WCHAR* name, int on = 1) {
  AcDbDictionary* dict = nullptr;
  if (acdbOpenObject(dict, DictionaryId(db, true), AcDb::kForWrite) != Acad::eOk) return {};
  auto* record = new AcDbXrecord;
  resbuf* chain = acutBuildList(1, name, 70, on, 0);
  record->setFromRbChain(*chain);
  acutRelRb(chain);
  AcDbObjectId id;
  dict->setAt(u"*", record, id);
  record->close();
  dict->close();
  return id;
}

// The record's name and on flag; false when it is not a zone record.
bool ReadZoneRecord(AcDbObjectId id, std::u16string* name, int* on) {
  AcDbXrecord* record = nullptr;
  if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk) return false;
  resbuf* chain = nullptr;
  record->rbChain(&chain);
  record->close();
  const bool valid = chain && chain->restype == 1 && chain->rbnext && chain->rbnext->restype == 70;
  if (valid && name) *name = chain->resval.rstring;
  if (valid && on) *on = chain->rbnext->resval.rint;
  acutRelRb(chain);
  return valid;
}

class TestZones : public COV4ObjectZones {
 public:
  const WCHAR* GetXDataAppName() override { return kApp; }
  BOOL GetCurrentZone(WCHAR* out) override;
};

class TestKindManager : public COV4LibraryObjectManager {
 public:
  explicit TestKindManager(AcApDocument* doc) : COV4LibraryObjectManager(doc) {}
  ~TestKindManager() override {
    if (g_current == this) g_current = nullptr;
  }

  std::vector<std::string> calls;
  std::set<AcDbObjectId> off;

  AcDbDatabase* Db() { return GetAcadDocument()->database(); }
  COV4ObjectTreeData* Data(CTreeListItem* item) { return ItemData(item); }

  AcDbObjectId GetZoneIdFromName(const WCHAR* zone) override {
    for (AcDbObjectId id : m_zones) {
      std::u16string name;
      if (ReadZoneRecord(id, &name, nullptr) && CString(name.c_str()).CompareNoCase(zone) == 0) return id;
    }
    return {};
  }
  BOOL IsObjectThisType(const AcDbObject* object) override { return object && AcDbLine::cast(object) != nullptr; }
  int OnClickItemColumn(CTreeListItem*, int column) override {
    calls.push_back("click " + std::to_string(column));
    return 0;
  }
  BOOL GetNextZone(WCHAR* name, WCHAR* extra, int* image, COV4ObjectTreeData** data) override {
    *image = 1;
    *data = nullptr;
    while (m_zonePosition < int(m_zones.size())) {
      const AcDbObjectId id = m_zones[size_t(m_zonePosition++)];
      std::u16string zone;
      if (!ReadZoneRecord(id, &zone, nullptr)) continue;
      Copy(name, zone);
      extra[0] = 0;
      *data = new COV4ObjectTreeData(id, name, OV4_TREE_ZONE);
      return TRUE;
    }
    return FALSE;
  }
  BOOL GetNextObject(WCHAR* name, WCHAR* zone, int* image, COV4ObjectTreeData** data) override {
    *image = 2;
    *data = nullptr;
    if (m_objectPosition >= int(m_objects.size())) return FALSE;
    const AcDbObjectId id = m_objects[size_t(m_objectPosition++)];
    AcDbObject* object = nullptr;
    if (acdbOpenObject(object, id, AcDb::kForRead) != Acad::eOk) return TRUE;  // erased: no data
    ACHAR handle[17] = {};
    object->objectId().handle().getIntoAsciiBuffer(handle);
    object->close();
    Copy(name, u"Line " + Text(handle));
    TestZones().GetZone(id, zone);
    *data = new COV4ObjectTreeData(id, zone, OV4_TREE_OBJECT);
    return TRUE;
  }
  int GetObjectString(int index) override { return index < 5 ? 900 + index : dimmerLabel; }
  int dimmerLabel = 0;
  BOOL Initialize() override {
    FillZoneArray();
    return TRUE;
  }
  BOOL GetColumnInfo(int column, WCHAR* title, int* width) override {
    if (column > 1) return FALSE;
    Copy(title, column ? u"On" : u"Name");
    *width = column ? 40 : 150;
    return TRUE;
  }
  BOOL GetObjectSubItem(COV4ObjectTreeData* data, int column, WCHAR* text) override {
    if (column > 1 || !data) return FALSE;
    if (column == 1) Copy(text, off.count(data->m_id) ? u"Off" : u"On");
    else Copy(text, u"Line");
    return TRUE;
  }
  BOOL SetZone(CTreeListItem* item, const WCHAR* zone) override {
    COV4ObjectTreeData* data = ItemData(item);
    return data && TestZones().SetZone(data->m_id, zone && *zone ? zone : nullptr);
  }
  BOOL GetZoneSubItem(COV4ObjectTreeData* data, int index, WCHAR* text) override {
    int on = 0;
    if (index > 0 || !data || !ReadZoneRecord(data->m_id, nullptr, &on)) return FALSE;
    Copy(text, on ? u"On" : u"Off");
    return TRUE;
  }
  BOOL UpdateObjectsZoneName(const WCHAR*, const WCHAR*) override { return FALSE; }
  void FillZoneArray() override {
    m_zones.clear();
    ValidateZoneDictionary(kDict);
    AcDbDictionary* dict = nullptr;
    if (acdbOpenObject(dict, DictionaryId(Db(), false), AcDb::kForRead) == Acad::eOk) {
      for (const auto& entry : dict->entries()) AddZoneRecord(entry.second);
      dict->close();
    }
  }
  BOOL IsItemOn(CTreeListItem* item) override {
    COV4ObjectTreeData* data = ItemData(item);
    return data && !off.count(data->m_id);
  }
  BOOL SetItemOn(CTreeListItem* item, BOOL on) override {
    COV4ObjectTreeData* data = ItemData(item);
    if (!data) return FALSE;
    if (on) off.erase(data->m_id);
    else off.insert(data->m_id);
    return TRUE;
  }
  BOOL IsZoneRecordValid(AcDbObjectId* id) override { return id && ReadZoneRecord(*id, nullptr, nullptr); }
  BOOL CreateImageList() override { return FALSE; }
  void UpdateTreeItem(CTreeListItem*) override {}
  void DestroyTreeItem(CTreeListItem* item) override {
    delete ItemData(item);
    item->SetData(0);
  }
  int VetoLabelEdit(CTreeListItem*) override { return 0; }
  CString GetButtonCaption(int id, int* icon, BOOL forButton) override {
    *icon = 103;
    CString text;
    text.Format(u"Command %d", id);
    return forButton ? CString(u"#1|") + text : text;
  }
  CString GetItemIdentityString(CTreeListItem*) override { return CString(); }
  int OnDoubleClickTree(CTreeListItem*) override { return 0; }
  int OnRightClickTree(CTreeListItem*) override { return 0; }
  int RenameItem(CTreeListItem*) override { return 0; }
  int OnSelectionChangedTree(CTreeListItem*) override { return 0; }
  void OnRefresh() override { calls.push_back("refresh"); }
  BOOL NewZone(const WCHAR* name) override {
    calls.push_back("new zone " + CString(name).GetNarrow());
    const AcDbObjectId id = ::AddZoneRecord(Db(), name);
    if (id.isNull()) return FALSE;
    COV4LibraryObjectManager::AddZoneRecord(id);
    return TRUE;
  }
  BOOL NewObject(CTreeListItem*) override {
    calls.push_back("new object");
    return TRUE;
  }
  BOOL ShowProperties(CTreeListItem*) override {
    calls.push_back("properties");
    return TRUE;
  }
  void OnPickfirstModified() override { MirrorPickfirst(6); }
};

// The host's pickfirst changes handed to the manager, as the plug-in's editor reactor hands them on.
struct PickfirstRelay : AcEditorReactor {
  explicit PickfirstRelay(TestKindManager* m) : manager(m) { acedEditor->addReactor(this); }
  ~PickfirstRelay() override { acedEditor->removeReactor(this); }
  void pickfirstModified() override { manager->OnPickfirstModified(); }
  TestKindManager* manager;
};

BOOL TestZones::GetCurrentZone(WCHAR* out) { return g_current ? g_current->GetCurrentZone(out) : FALSE; }

AcDbObjectId AddLine(AcDbDatabase* db, double x) {
  AcDbBlockTable* table = nullptr;
  db->getBlockTable(table, AcDb::kForRead);
  AcDbSymbolTableRecord* record = nullptr;
  table->getAt(AcDbBlockTableRecord::kModelSpace, record, AcDb::kForWrite);
  table->close();
  auto* line = new AcDbLine;
  line->setStartPoint(AcGePoint3d(x, 0, 0));
  line->setEndPoint(AcGePoint3d(x, 1, 0));
  AcDbObjectId id;
  AcDbBlockTableRecord::cast(record)->appendAcDbEntity(id, line);
  line->close();
  record->close();
  return id;
}

std::u16string ZoneOf(AcDbObjectId id) {
  WCHAR zone[OV4_ZONE_NAME_CHARS] = {};
  TestZones().GetZone(id, zone);
  return zone;
}

class ObjectManagerPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    doc = curDoc();
    app = std::make_unique<ov4test::AppObject>(kStrings);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 500), nullptr, 0));
    main = AddZoneRecord(db(), u"Main");
    a = AddZoneRecord(db(), u"A");
    b = AddZoneRecord(db(), u"B");
    one = AddLine(db(), 0);
    two = AddLine(db(), 1);
    ovw::msgbox_clear();
  }
  void TearDown() override {
    manager.reset();
    parent.DestroyWindow();
    app.reset();
    ovw::script_clear();
    ovw::msgbox_clear();
    acedSSSetFirst(nullptr, nullptr);
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  AcDbDatabase* db() { return doc->database(); }
  TestKindManager& Make(int width = 300, bool visible = true) {
    manager = std::make_unique<TestKindManager>(doc);
    g_current = manager.get();
    manager->AddObjectRecord(one);
    manager->AddObjectRecord(two);
    COV4ResourceOverride localized(true);
    EXPECT_TRUE(manager->Create(IDD_OV4_OBJECT_MANAGER, &parent));
    manager->SetWindowPos(nullptr, 0, 0, width, 400, SWP_NOZORDER | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    return *manager;
  }
  CTreeListItem* Item(const std::u16string& text) {
    CTreeListItem* found = nullptr;
    CObjectTreeList& tree = manager->Tree();
    for (int row = 0; row < tree.GetItemCount() && !found; ++row)
      if (Text(tree.GetItemText(tree.GetTreeListItem(row), 0)) == text) found = tree.GetTreeListItem(row);
    return found;
  }
  // Every item, those inside collapsed zones too.
  CTreeListItem* ItemOf(AcDbObjectId id) {
    struct Search {
      TestKindManager* m;
      AcDbObjectId id;
      CTreeListItem* found = nullptr;
    } search{manager.get(), id};
    manager->Tree().ScanTree(
        [](CTreeListItem* item, void* s) -> BOOL {
          auto* search = static_cast<Search*>(s);
          COV4ObjectTreeData* data = search->m->Data(item);
          if (!data || data->m_id != search->id) return TRUE;
          search->found = item;
          return FALSE;
        },
        &search);
    return search.found;
  }
  std::u16string ParentText(CTreeListItem* item) {
    CTreeListItem* parentItem = manager->Tree().GetParentItem(item);
    return parentItem ? Text(manager->Tree().GetItemText(parentItem, 0)) : u"";
  }
  LRESULT Notify(UINT code, CTreeListItem* item = nullptr) {
    NMTREELISTDROP n{{manager->Tree().m_hWnd, IDC_OBJECT_TREE, code}, &manager->Tree(), item};
    return manager->SendMessage(WM_NOTIFY, IDC_OBJECT_TREE, LPARAM(&n));
  }
  void Select(std::initializer_list<CTreeListItem*> items) {
    manager->Tree().ClearSelection();
    for (CTreeListItem* item : items) manager->Tree().SelectItem(item, 0, FALSE);
  }
  std::vector<std::u16string> Messages() {
    std::vector<std::u16string> texts;
    for (const auto& m : ovw::msgbox_log()) texts.push_back(m.text);
    return texts;
  }
  std::vector<AcDbObjectId> Pickfirst() {
    COV4ObjectCollection c;
    c.FromPickfirst(FALSE);
    std::vector<AcDbObjectId> ids;
    for (int n = 0; n < c.Count(); ++n) ids.push_back(c.GetAt(n));
    return ids;
  }

  AcApDocument* doc = nullptr;
  std::unique_ptr<ov4test::AppObject> app;
  CWnd parent;
  std::unique_ptr<TestKindManager> manager;
  AcDbObjectId main, a, b, one, two;
};

}  // namespace

// The tree lists the zones under the root and each line under its zone (main without data); a
// drag of two lines onto B writes B into both, shown there after the next lazy tick; the
// drawing keeps it through a save and through its DXF.
TEST_F(ObjectManagerPanel, DraggingObjectsOntoAZoneMovesThem) {
  TestKindManager& m = Make();
  CTreeListItem* root = m.Tree().GetRootItem();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Text(m.Tree().GetItemText(root, 0)), u"Test objects");
  ASSERT_NE(ItemOf(one), nullptr);
  EXPECT_EQ(ParentText(ItemOf(one)), u"Main");
  EXPECT_EQ(ParentText(Item(u"B")), u"Test objects");

  // Refused with a zone among the dragged items; a drop on an object or the root does nothing.
  Select({ItemOf(one), Item(u"A")});
  EXPECT_EQ(Notify(TVN_BEGINDRAG), -1);
  Select({ItemOf(one), ItemOf(two)});
  EXPECT_EQ(Notify(TVN_BEGINDRAG), 0);
  EXPECT_EQ(Notify(TLN_DRAGOVER, ItemOf(two)), -1);
  Notify(TLN_DROP, ItemOf(two));
  EXPECT_EQ(Notify(TLN_DRAGOVER, root), -1);
  Notify(TLN_DROP, root);
  EXPECT_FALSE(m.DirtyFlag());
  EXPECT_EQ(ZoneOf(one), u"Main");

  EXPECT_EQ(Notify(TLN_DRAGOVER, Item(u"B")), 0);
  Notify(TLN_DROP, Item(u"B"));
  EXPECT_TRUE(m.DirtyFlag());
  EXPECT_EQ(ZoneOf(one), u"B");
  EXPECT_EQ(ZoneOf(two), u"B");
  m.OnLazyTimer();
  EXPECT_FALSE(m.DirtyFlag());
  EXPECT_EQ(ParentText(ItemOf(one)), u"B");
  EXPECT_EQ(ParentText(ItemOf(two)), u"B");

  const std::string dwg = std::string(ov_test_sandbox()) + "/zones.dwg";
  const std::string dxf = std::string(ov_test_sandbox()) + "/zones.dxf";
  ASSERT_EQ(db()->saveAs(ovw_windows_path(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(db()->dxfOut(ovw_windows_path(dxf).c_str()), Acad::eOk);
  {
    AcDbDatabase again(false, true);
    ASSERT_EQ(again.readDwgFile(ovw_windows_path(dwg).c_str()), Acad::eOk);
    AcDbObjectId copy;
    ASSERT_EQ(again.getAcDbObjectId(copy, false, one.handle()), Acad::eOk);
    AcDbObject* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, copy, AcDb::kForRead), Acad::eOk);
    resbuf* data = line->xData(kApp);
    line->close();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->restype, 1001);
    ASSERT_NE(data->rbnext, nullptr);
    EXPECT_EQ(data->rbnext->restype, 1000);
    EXPECT_EQ(Text(data->rbnext->resval.rstring), u"B");
    acutRelRb(data);
  }
  int status = -1;
  const std::string seen = ov_test_run(
      "/usr/bin/python3 -c \"import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\n"
      "print(sorted(str(e.get_xdata('OV4_TESTZONE')) for e in d.modelspace().query('LINE')))\" " + dxf, &status);
  EXPECT_EQ(status, 0) << seen;
  EXPECT_EQ(seen, "[\"[DXFTag(1000, 'B')]\", \"[DXFTag(1000, 'B')]\"]\n");
}

// Without the application's data a line is in the main zone and GetZone says so; SetZone with no
// zone writes the selected item's zone, and with nothing selected the main zone.
TEST_F(ObjectManagerPanel, ZoneOfAnEntityWithoutDataAndTheCurrentZone) {
  TestKindManager& m = Make();
  WCHAR zone[OV4_ZONE_NAME_CHARS] = u"unchanged";
  EXPECT_FALSE(TestZones().GetZone(one, zone));
  EXPECT_EQ(Text(zone), u"Main");
  Select({Item(u"A")});
  EXPECT_TRUE(TestZones().SetZone(one, nullptr));
  EXPECT_EQ(ZoneOf(one), u"A");
  Select({ItemOf(two)});  // an object's zone is its own zone
  EXPECT_TRUE(TestZones().SetZone(two, nullptr));
  EXPECT_EQ(ZoneOf(two), u"Main");
  m.Tree().ClearSelection();
  EXPECT_TRUE(TestZones().SetZone(one, nullptr));
  EXPECT_EQ(ZoneOf(one), u"Main");
}

// New zones take the first free name; names of 1 to 50 characters not taken in any case pass.
TEST_F(ObjectManagerPanel, ZoneNamesNewAndRefused) {
  TestKindManager& m = Make();
  AddZoneRecord(db(), u"new zone");
  AddZoneRecord(db(), u"New zone (1)");
  m.FillZoneArray();
  m.SendMessage(WM_COMMAND, IDC_OBJECTZONE_NEW, 0);
  EXPECT_EQ(m.calls.back(), "new zone New zone (2)");
  EXPECT_TRUE(m.DirtyFlag());
  m.UpdateObjectTree();
  EXPECT_NE(Item(u"New zone (2)"), nullptr);

  EXPECT_FALSE(m.VetoZoneName(std::u16string(50, u'x').c_str(), FALSE));
  EXPECT_TRUE(m.VetoZoneName(std::u16string(51, u'x').c_str(), FALSE));
  EXPECT_TRUE(m.VetoZoneName(u"", FALSE));
  EXPECT_TRUE(m.VetoZoneName(u"b", FALSE));
  EXPECT_TRUE(m.VetoZoneName(u"b", TRUE));
  EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Bad zone name length", u"Bad zone name length", u"Zone name taken"}));
}

// The buttons and menu items follow the selection; each button shows from its width on.
TEST_F(ObjectManagerPanel, ButtonsAndMenuFollowTheSelectionAndTheWidth) {
  TestKindManager& m = Make();
  struct Case {
    const char* name;
    std::vector<CTreeListItem*> items;
    bool deleteObject, properties, deleteZone;
  };
  const Case cases[] = {{"nothing", {}, false, false, false},
                        {"root", {m.Tree().GetRootItem()}, false, false, false},
                        {"one zone", {Item(u"A")}, false, true, true},
                        {"one object", {ItemOf(one)}, true, true, false},
                        {"two objects", {ItemOf(one), ItemOf(two)}, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.Tree().ClearSelection();
    for (CTreeListItem* item : c.items) m.Tree().SelectItem(item, 0, FALSE);
    m.UpdateButtonDisplay();
    const std::pair<int, bool> expected[] = {{IDC_OBJECT_NEW, true},
                                             {IDC_OBJECTZONE_NEW, true},
                                             {IDC_OBJECT_DELETE, c.deleteObject},
                                             {IDC_OBJECT_PROPS, c.properties},
                                             {IDC_OBJECTZONE_DELETE, c.deleteZone}};
    for (const auto& [id, on] : expected) {
      EXPECT_EQ(m.GetDlgItem(id)->IsWindowEnabled() != FALSE, on) << id;
      EXPECT_EQ((GetMenuState(m.ContextMenu(), UINT(id), MF_BYCOMMAND) & MF_GRAYED) == 0, on) << id;
    }
  }
  struct Width {
    int cx;
    std::vector<int> shown;
  };
  const Width widths[] = {{19, {}},
                          {20, {IDC_OBJECT_NEW}},
                          {134, {IDC_OBJECT_NEW, IDC_OBJECT_DELETE, IDC_OBJECTZONE_NEW, IDC_OBJECTZONE_DELETE}},
                          {135, {IDC_OBJECT_NEW, IDC_OBJECT_DELETE, IDC_OBJECTZONE_NEW, IDC_OBJECTZONE_DELETE, IDC_OBJECT_PROPS}}};
  for (const Width& w : widths) {
    SCOPED_TRACE(w.cx);
    m.SetWindowPos(nullptr, 0, 0, w.cx, 300, SWP_NOZORDER | SWP_NOMOVE);
    for (int id : {IDC_OBJECT_NEW, IDC_OBJECT_DELETE, IDC_OBJECTZONE_NEW, IDC_OBJECTZONE_DELETE, IDC_OBJECT_PROPS}) {
      const bool shown = std::count(w.shown.begin(), w.shown.end(), id) != 0;
      EXPECT_EQ((m.GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0, shown) << id;
    }
    CRect props, tree;
    m.GetDlgItem(IDC_OBJECT_PROPS)->GetWindowRect(&props);
    m.ScreenToClient(&props);
    EXPECT_EQ(props.left, w.cx - 25);
    EXPECT_EQ(props.top, 8);
    EXPECT_EQ(props.Width(), 25);
    m.Tree().GetWindowRect(&tree);
    m.ScreenToClient(&tree);
    EXPECT_EQ(tree.top, 40);
    EXPECT_EQ(tree.Width(), w.cx);
  }
}

// The tree's selection becomes the pickfirst set; an outside change selects the items without a
// write back; a rebuild restores the selection by id only while the panel shows.
TEST_F(ObjectManagerPanel, SelectionTravelsBetweenTreeAndPickfirstWithoutEcho) {
  TestKindManager& m = Make();
  PickfirstRelay relay(&m);
  Select({ItemOf(one), ItemOf(two)});
  EXPECT_EQ(Pickfirst(), (std::vector<AcDbObjectId>{one, two}));

  m.Tree().ClearSelection();
  ads_name set, entity;
  acdbGetAdsName(entity, two);
  ASSERT_EQ(acedSSAdd(entity, nullptr, set), RTNORM);
  const int writes = ovacad_pickfirst_writes();
  ASSERT_EQ(acedSSSetFirst(set, nullptr), RTNORM);
  acedSSFree(set);
  EXPECT_EQ(ovacad_pickfirst_writes(), writes + 1);
  ASSERT_EQ(m.Tree().GetSelectedCount(), 1);
  EXPECT_EQ(m.FirstSelectedItem(), ItemOf(two));

  // Visible: the rebuild selects the item again by its id.
  m.SetDirtyFlag(1, 1, 0);
  m.UpdateObjectTree();
  EXPECT_EQ(m.FirstSelectedItem(), ItemOf(two));
  // Hidden: no selection comes back and the set is not touched.
  m.ShowWindow(SW_HIDE);
  const int before = ovacad_pickfirst_writes();
  m.SetDirtyFlag(1, 1, 0);
  m.UpdateObjectTree();
  EXPECT_EQ(m.Tree().GetSelectedCount(), 0);
  EXPECT_EQ(ovacad_pickfirst_writes(), before);
  EXPECT_EQ(Pickfirst(), (std::vector<AcDbObjectId>{two}));

  // The setting is made with 1 when missing; at 0 the tree does not follow the host.
  m.ShowWindow(SW_SHOW);
  CNKTRegistry().DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"HighlightTreeItems");
  EXPECT_TRUE(COV4ObjectManager::IsHighlightTreeItemsOn());
  DWORD stored = 0;
  EXPECT_TRUE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"HighlightTreeItems", stored));
  EXPECT_EQ(stored, 1u);
  SetUserDWORDValue(u"HighlightTreeItems", 0);
  m.Tree().ClearSelection();
  acdbGetAdsName(entity, one);
  ASSERT_EQ(acedSSAdd(entity, nullptr, set), RTNORM);
  ASSERT_EQ(acedSSSetFirst(set, nullptr), RTNORM);
  acedSSFree(set);
  EXPECT_EQ(m.Tree().GetSelectedCount(), 0);
  SetUserDWORDValue(u"HighlightTreeItems", 1);
}

// Deleting: the main zone and a zone holding an object stay with their messages; an empty zone
// goes after the question; an object goes and the drawing is redrawn.
TEST_F(ObjectManagerPanel, DeletingZonesAndObjects) {
  TestKindManager& m = Make();
  ASSERT_TRUE(TestZones().SetZone(one, u"a"));
  m.SetDirtyFlag(1, 1, 0);
  m.UpdateObjectTree();
  Select({Item(u"Main")});
  m.SendMessage(WM_COMMAND, IDC_OBJECTZONE_DELETE, 0);
  Select({Item(u"A")});
  m.SendMessage(WM_COMMAND, IDC_OBJECTZONE_DELETE, 0);
  EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Main zone stays", u"Zone holds objects"}));
  EXPECT_FALSE(m.DirtyFlag());

  ovw::msgbox_clear();
  ovw::msgbox_push_answer(IDYES);
  Select({Item(u"B")});
  m.SendMessage(WM_COMMAND, IDC_OBJECTZONE_DELETE, 0);
  EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Delete this zone?"}));
  EXPECT_EQ(m.GetZoneIdFromName(u"B"), AcDbObjectId());
  AcDbObject* gone = nullptr;
  EXPECT_NE(acdbOpenObject(gone, b, AcDb::kForRead), Acad::eOk);

  ovw::msgbox_push_answer(IDYES);
  Select({ItemOf(two)});
  m.SendMessage(WM_COMMAND, IDC_OBJECT_DELETE, 0);
  EXPECT_EQ(m.GetObjectCount(), 1);
  EXPECT_NE(acdbOpenObject(gone, two, AcDb::kForRead), Acad::eOk);
}

// Only foreign entries leave the dictionary: the zones keep their flags. An object of a zone the
// drawing lacks makes that zone, shown after the next rebuild.
TEST_F(ObjectManagerPanel, ZoneDictionaryCheckAndMissingZones) {
  AddZoneRecord(db(), u"Off zone", 0);
  AcDbDictionary* dict = nullptr;
  ASSERT_EQ(acdbOpenObject(dict, DictionaryId(db(), false), AcDb::kForWrite), Acad::eOk);
  auto* foreign = new AcDbXrecord;
  resbuf* chain = acutBuildList(40, 2.5, 0);
  foreign->setFromRbChain(*chain);
  acutRelRb(chain);
  AcDbObjectId foreignId;
  dict->setAt(u"*", foreign, foreignId);
  foreign->close();
  dict->close();

  TestKindManager& m = Make();
  EXPECT_TRUE(m.ValidateZoneDictionary(kDict));  // the window's initialisation checked it already
  EXPECT_EQ(m.GetZoneCount(), 4);
  int on = -1;
  ASSERT_TRUE(ReadZoneRecord(m.GetZoneIdFromName(u"Off zone"), nullptr, &on));
  EXPECT_EQ(on, 0);
  AcDbObject* gone = nullptr;
  EXPECT_NE(acdbOpenObject(gone, foreignId, AcDb::kForRead), Acad::eOk);

  ASSERT_TRUE(TestZones().SetZone(two, u"Lost"));
  m.SetDirtyFlag(1, 1, 0);
  m.UpdateObjectTree();
  EXPECT_FALSE(m.GetZoneIdFromName(u"Lost").isNull());
  EXPECT_EQ(ItemOf(two), nullptr);
  m.SetDirtyFlag(1, 1, 0);
  m.UpdateObjectTree();
  EXPECT_EQ(ParentText(ItemOf(two)), u"Lost");
}

// Column 1 switches every selected item to the opposite of the clicked one; other columns go to
// the kind; F5 re-reads and rebuilds only a dirty tree.
TEST_F(ObjectManagerPanel, ClicksInTheOnColumnAndF5) {
  TestKindManager& m = Make();
  m.off.insert(two);
  Select({ItemOf(one), ItemOf(two)});
  CRect cell;
  ASSERT_TRUE(m.Tree().GetItemRect(ItemOf(one), 1, &cell, FALSE));
  CPoint point((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  m.Tree().ClientToScreen(&point);
  SetCursorPos(point.x, point.y);
  Notify(NM_LDOWN);
  EXPECT_EQ(m.off, (std::set<AcDbObjectId>{one, two}));
  ASSERT_TRUE(m.Tree().GetItemRect(ItemOf(one), 0, &cell, FALSE));
  point = CPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  m.Tree().ClientToScreen(&point);
  SetCursorPos(point.x, point.y);
  Notify(NM_LDOWN);
  EXPECT_EQ(m.calls.back(), "click 0");

  // F5 pressed in the tree reaches the panel as the tree's key-down notice.
  m.calls.clear();
  m.Tree().SetFocus();
  m.Tree().PostMessage(WM_KEYDOWN, VK_F5, 0);
  tree_list_pump();
  EXPECT_EQ(m.calls, (std::vector<std::string>{"refresh"}));
  EXPECT_FALSE(m.DirtyFlag());
}

// The docker manager keeps the kind's managers per drawing; a rebuilt manager starts with the old
// one's records, in order and each once; a closed drawing takes its manager (and its tree data)
// along.
TEST_F(ObjectManagerPanel, DockerManagerListsRebuildsAndClosesManagers) {
  COV4DockerManager::RegisterManagerKind(3, [](AcApDocument* d) -> COV4Docker* { return new TestKindManager(d); });
  {
    COV4DockerManager docker;
    COV4ObjectManagerList* list = docker.GetObjectManagerList(3);
    ASSERT_NE(list, nullptr);
    auto* first = dynamic_cast<TestKindManager*>(docker.GetDockerForDocument(3, doc, true));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list->GetRecordForDocument(doc), first);
    first->FillZoneArray();
    first->AddObjectRecord(one);
    first->AddObjectRecord(two);
    first->AddObjectRecord(one);
    EXPECT_TRUE(docker.ReconstructDocker(3, doc));
    auto* second = dynamic_cast<TestKindManager*>(list->FindRecordForDocument(doc));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(list->GetCount(), 1);
    second->RestoreZoneAndObjectDataFromStore();  // a second restore adds nothing twice
    EXPECT_EQ(second->GetZoneCount(), 3);
    EXPECT_EQ(second->GetZoneId(0), main);
    EXPECT_EQ(second->GetZoneId(2), b);
    EXPECT_EQ(second->GetObjectCount(), 2);
    EXPECT_EQ(second->GetObjectId(0), one);
    EXPECT_EQ(second->GetObjectId(1), two);
    EXPECT_TRUE(second->GetObjectId(2).isNull());

    {
      COV4ResourceOverride localized(true);
      ASSERT_TRUE(second->Create(IDD_OV4_OBJECT_MANAGER, &parent));
    }
    ASSERT_GT(second->Tree().GetItemCount(), 3);
    docker.HideDocker(3);
    EXPECT_FALSE(second->IsWindowVisible());
    docker.OnDocumentWillBeDestroyed(doc);
    EXPECT_EQ(list->GetCount(), 0);
  }
  COV4DockerManager::RegisterManagerKind(3, nullptr);
}

// A panel destroyed in the middle of a drag leaves nothing behind.
TEST_F(ObjectManagerPanel, PanelDestroyedDuringADrag) {
  TestKindManager& m = Make();
  Select({ItemOf(one)});
  EXPECT_EQ(Notify(TVN_BEGINDRAG), 0);
  EXPECT_EQ(Notify(TLN_DRAGOVER, Item(u"A")), 0);
  m.DestroyWindow();
  manager.reset();
}

namespace {
struct LockRecorder : AcApDocManagerReactor {
  LockRecorder() { acDocManagerPtr()->addReactor(this); }
  ~LockRecorder() override { acDocManagerPtr()->removeReactor(this); }
  void documentLockModeChanged(AcApDocument* d, int, int, int, const ACHAR*) override { locked.push_back(d); }
  std::vector<AcApDocument*> locked;
};

void SetXData(AcDbObjectId id, resbuf* chain) {
  AcDbObject* object = nullptr;
  ASSERT_EQ(acdbOpenObject(object, id, AcDb::kForWrite), Acad::eOk);
  acdbRegApp(kApp);
  object->setXData(chain);
  object->close();
  acutRelRb(chain);
}
}  // namespace

// The entity's own drawing is locked for the write, whichever drawing is current.
TEST_F(ObjectManagerPanel, SetZoneLocksTheEntitysDrawing) {
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcApDocument* other = curDoc();
  ASSERT_NE(other, doc);
  LockRecorder recorder;
  EXPECT_TRUE(TestZones().SetZone(one, u"B"));
  EXPECT_EQ(ZoneOf(one), u"B");
  ASSERT_FALSE(recorder.locked.empty());
  EXPECT_EQ(std::count(recorder.locked.begin(), recorder.locked.end(), other), 0);
  EXPECT_GT(std::count(recorder.locked.begin(), recorder.locked.end(), doc), 0);
  // An empty name is written as it is; a refused lock keeps the old zone.
  EXPECT_TRUE(TestZones().SetZone(two, u""));
  WCHAR zone[OV4_ZONE_NAME_CHARS] = u"x";
  EXPECT_TRUE(TestZones().GetZone(two, zone));
  EXPECT_EQ(Text(zone), u"");
  ovacad_refuse_document_locks(true);
  EXPECT_FALSE(TestZones().SetZone(one, u"A"));
  ovacad_refuse_document_locks(false);
  EXPECT_EQ(ZoneOf(one), u"B");
}

// What a drawing may hold: a zone name longer than the buffers is cut, data of the application
// without a zone name reads as the main zone, and an object that no longer opens leaves the
// output as it was.
TEST_F(ObjectManagerPanel, ZoneDataFromTheDrawingIsReadSafely) {
  // The drawing's own writer refuses names over 255 characters; a file may still hold one.
  const std::u16string longName(300, u'z');
  resbuf* chain = acutBuildList(1001, kApp, 1000, longName.c_str(), 0);
  WCHAR zone[OV4_ZONE_NAME_CHARS + 8];
  std::fill(std::begin(zone), std::end(zone), u'#');
  EXPECT_TRUE(OV4ReadZoneName(chain, kApp, zone));
  acutRelRb(chain);
  EXPECT_EQ(Text(zone), longName.substr(0, OV4_ZONE_NAME_CHARS - 1));
  EXPECT_EQ(zone[OV4_ZONE_NAME_CHARS], u'#');
  // Another application's zone name is not this kind's.
  chain = acutBuildList(1001, u"OTHER", 1000, u"X", 1001, kApp, 1070, 1, 0);
  EXPECT_FALSE(OV4ReadZoneName(chain, kApp, zone));
  acutRelRb(chain);

  SetXData(two, acutBuildList(1001, kApp, 1070, 3, 0));
  EXPECT_FALSE(TestZones().GetZone(two, zone));
  EXPECT_EQ(Text(zone), u"Main");

  AcDbObject* object = nullptr;
  ASSERT_EQ(acdbOpenObject(object, two, AcDb::kForWrite), Acad::eOk);
  object->erase();
  object->close();
  std::copy_n(u"kept", 5, zone);
  EXPECT_FALSE(TestZones().GetZone(two, zone));
  EXPECT_EQ(Text(zone), u"kept");
  EXPECT_FALSE(TestZones().SetZone(two, u"A"));
}

namespace {
std::u16string WindowText(HWND dialog, int id) {
  WCHAR text[300] = {};
  GetDlgItemTextW(dialog, id, text, 300);
  return text;
}
}  // namespace

// The zone dialog: the dimmer rounded to two decimals, OK takes a typed dimmer, Cancel nothing; a
// name of 51 characters or one taken in other case is refused and the old one put back, the
// zone's own name in other case passes silently.
TEST_F(ObjectManagerPanel, ZoneEditDialogNamesAndDimmers) {
  TestKindManager& m = Make();
  m.dimmerLabel = 905;
  COV4ResourceOverride localized(true);
  {
    COV4ObjectZoneEditDlg dialog(&m, u"Hall", 0.456, 1, &m);
    EXPECT_DOUBLE_EQ(dialog.m_dDimmer, 0.46);
    std::u16string shown, label;
    ovw::script_look([&](HWND d) {
      shown = WindowText(d, IDC_ZONE_DIMMER);
      label = WindowText(d, IDC_ZONE_DIMMER_LABEL);
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_ZONE_NAME)));
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_ZONE_DIMMER)));
    });
    ovw::script_type(IDC_ZONE_DIMMER, u"7.5");
    ovw::script_key(VK_TAB);  // the typed value is taken as the edit loses the focus
    ovw::script_click(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, u"0.460");
    EXPECT_EQ(label, u"Brightness");
    EXPECT_DOUBLE_EQ(dialog.m_dDimmer, 7.5);
    EXPECT_EQ(Text(dialog.m_strName), u"Hall");
    EXPECT_EQ(dialog.m_bOn, 1);
  }
  {
    COV4ObjectZoneEditDlg dialog(&m, u"Hall", 2.0, 1, &m);
    ovw::script_type(IDC_ZONE_DIMMER, u"9");
    ovw::script_type(IDC_ZONE_NAME, u"Other");
    ovw::script_click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_DOUBLE_EQ(dialog.m_dDimmer, 2.0);
  }
  struct Rename {
    std::u16string typed, kept;
    std::vector<std::u16string> messages;
  };
  const Rename renames[] = {{std::u16string(50, u'n'), std::u16string(50, u'n'), {}},
                            {std::u16string(51, u'n'), u"Hall", {u"Bad zone name length"}},
                            {u"b", u"Hall", {u"Zone name taken"}},
                            {u"HALL", u"HALL", {}}};
  for (const Rename& r : renames) {
    SCOPED_TRACE(CString(r.typed.c_str()).GetNarrow());
    ovw::msgbox_clear();
    COV4ObjectZoneEditDlg dialog(&m, u"Hall", 1.0, 1, &m);
    ovw::script_type(IDC_ZONE_NAME, r.typed);
    ovw::script_type(IDC_ZONE_DIMMER, u"3");  // the name edit loses the focus
    ovw::script_click(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Text(dialog.m_strName), r.kept);
    EXPECT_EQ(Messages(), r.messages);
  }
}

// The main zone keeps its name; a kind without dimmer never enables it; the check box follows the
// allow flag.
TEST_F(ObjectManagerPanel, ZoneEditDialogControlsByKindAndZone) {
  TestKindManager& m = Make();
  COV4ResourceOverride localized(true);
  struct Case {
    const char* name;
    const WCHAR* zone;
    int dimmerLabel;
    BOOL allow;
    bool nameEnabled, dimmerEnabled, checkEnabled;
  };
  const Case cases[] = {{"main zone", u"MAIN", 905, TRUE, false, true, true},
                        {"no dimmer", u"Hall", 0, TRUE, true, false, true},
                        {"switching not allowed", u"Hall", 905, FALSE, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.dimmerLabel = c.dimmerLabel;
    COV4ObjectZoneEditDlg dialog(&m, c.zone, 1.0, 1, &m);
    dialog.SetAllowEnable(c.allow);
    ovw::script_look([&](HWND d) {
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, IDC_ZONE_NAME)) != FALSE, c.nameEnabled);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, IDC_ZONE_DIMMER)) != FALSE, c.dimmerEnabled);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, IDC_ZONE_ENABLED)) != FALSE, c.checkEnabled);
      if (!c.dimmerLabel) EXPECT_EQ(WindowText(d, IDC_ZONE_DIMMER_LABEL), u"");
    });
    if (c.allow) ovw::script_click(IDC_ZONE_ENABLED);  // switched off
    ovw::script_look([&](HWND d) { EXPECT_FALSE(c.allow && IsWindowEnabled(GetDlgItem(d, IDC_ZONE_DIMMER))); });
    ovw::script_click(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_bOn, c.allow ? 0 : 1);
  }
}

// The layer filter: OK takes the typed expression and flag, Clear puts back every layer without
// frozen ones, Cancel changes nothing; the expression matches as the layer list uses it.
TEST_F(ObjectManagerPanel, LayerFilterDialogResults) {
  COV4ResourceOverride localized(true);
  struct Case {
    int button;
    int result;
    std::u16string expression;
    int frozen;
  };
  const Case cases[] = {{IDOK, IDOK, u"Wall?", 1}, {IDC_FILTER_CLEAR, 4, u"*", 0}, {IDCANCEL, IDCANCEL, u"old", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    COV4FilterExpressionDLG dialog(&parent);
    dialog.m_strExpression = u"old";
    dialog.m_bShowFrozen = 0;
    std::u16string shown;
    ovw::script_look([&](HWND d) { shown = WindowText(d, IDC_FILTER_EXPRESSION); });
    ovw::script_type(IDC_FILTER_EXPRESSION, u"Wall?");
    ovw::script_click(IDC_FILTER_SHOW_FROZEN);
    ovw::script_click(c.button);
    const int result = int(dialog.DoModal());
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(shown, u"old");
    CString expression = u"old";
    int frozen = 1;
    EXPECT_EQ(OV4ApplyLayerFilterResult(result, dialog, expression, frozen) != FALSE, c.button != IDCANCEL);
    EXPECT_EQ(Text(expression), c.expression);
    EXPECT_EQ(frozen, c.frozen);
  }
  EXPECT_TRUE(OV4LayerPassesFilter(u"wallS", FALSE, u"Wall?", FALSE));
  EXPECT_FALSE(OV4LayerPassesFilter(u"Wall.", FALSE, u"Wall?", FALSE));
  EXPECT_FALSE(OV4LayerPassesFilter(u"Walls", TRUE, u"Wall?", FALSE));
  EXPECT_TRUE(OV4LayerPassesFilter(u"Walls", TRUE, u"*", TRUE));
  EXPECT_TRUE(OV4LayerPassesFilter(u"", FALSE, u"*", FALSE));
}

// The records grow by the host's notices, each object once and never an erased one; an item is
// found for an id also inside a collapsed zone; the panel gives the focus back to the drawing.
TEST_F(ObjectManagerPanel, RecordsFromNotificationsAndSelectionById) {
  TestKindManager& m = Make();
  const AcDbObjectId three = AddLine(db(), 2);
  AcDbObject* object = nullptr;
  ASSERT_EQ(acdbOpenObject(object, three, AcDb::kForRead), Acad::eOk);
  m.UpdateObjectTree();
  EXPECT_FALSE(m.DirtyFlag());
  m.OnObjectAppended(db(), object);
  m.OnObjectAppended(db(), object);
  m.OnDatabaseChanged(db(), object);
  object->close();
  EXPECT_TRUE(m.DirtyFlag());
  EXPECT_EQ(m.GetObjectCount(), 3);
  EXPECT_EQ(m.GetObjectId(2), three);
  EXPECT_TRUE(m.GetObjectId(3).isNull());

  const AcDbObjectId four = AddLine(db(), 3);
  ASSERT_EQ(acdbOpenObject(object, four, AcDb::kForWrite), Acad::eOk);
  object->erase();
  m.OnDatabaseChanged(db(), object);
  object->close();
  EXPECT_EQ(m.GetObjectCount(), 3);

  m.UpdateObjectTree();
  m.Tree().Expand(Item(u"Main"), TLE_COLLAPSE);
  m.Tree().ClearSelection();
  EXPECT_TRUE(m.SelectTreeItemForId(&three));
  EXPECT_EQ(m.FirstSelectedItem(), ItemOf(three));
  EXPECT_FALSE(m.SelectTreeItemForId(&four));
  EXPECT_FALSE(m.SelectTreeItemForId(nullptr));
  EXPECT_TRUE(Pickfirst().empty());  // selected without going to the host

  m.UpdateButtonDisplay();
  ASSERT_NE(acedGetAcadDwgView(), nullptr);
  EXPECT_EQ(GetFocus(), acedGetAcadDwgView()->m_hWnd);
}

// A right click on an item outside the selection makes it the only selected item and opens the
// menu there, whose commands reach the panel; Enter and Escape never reach the panel's dialog
// handling.
TEST_F(ObjectManagerPanel, RightClickMenuAndKeysThePanelSwallows) {
  TestKindManager& m = Make();
  Select({ItemOf(one), ItemOf(two)});
  CRect cell;
  ASSERT_TRUE(m.Tree().GetItemRect(Item(u"A"), 0, &cell, FALSE));
  CPoint point((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  m.Tree().ClientToScreen(&point);
  SetCursorPos(point.x, point.y);
  ovw::popup_menus_shown_clear();
  ovw::script_menu_pick(IDC_OBJECT_PROPS);
  Notify(NM_RCLICK);
  tree_list_pump();  // the chosen command comes through the queue
  ASSERT_EQ(m.Tree().GetSelectedCount(), 1);
  EXPECT_EQ(m.FirstSelectedItem(), Item(u"A"));
  const auto shown = ovw::popup_menus_shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].menu, m.ContextMenu());
  EXPECT_EQ(shown[0].at.x, point.x);
  EXPECT_EQ(shown[0].owner, m.m_hWnd);
  ASSERT_FALSE(m.calls.empty());
  EXPECT_EQ(m.calls.back(), "properties");

  for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE)}) {
    MSG msg{m.m_hWnd, WM_KEYDOWN, key, 0};
    EXPECT_TRUE(m.PreTranslateMessage(&msg));
  }
  EXPECT_TRUE(m.IsWindowVisible());
}
