// Content dragged from the content browser onto a drawing window, in a drawing of the CAD stand-in
// with the plug-in started: what kind of item a drag carries, the highlight and tip over the
// entity under the cursor, materials dropped onto layers, entities (nested in blocks too) and
// colours, and images dropped as raster images or decals.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV3API.h>
#include <browser2/OV4API.h>
#include <browser2/OV4AssignMaterialToDlg.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4SSPidlMgr.h>
#include <browser2/droptarget.h>

#include "ov3/material_library.h"
#include "ov4_fixture.h"
#include "ov4acad/commands.h"
#include "scene_fixture.h"
#include "shell_namespace.h"

#include <aced_pick.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <ov3objects/material.h>
#include <win32/id_list_array.h>
#include <win32/user_script.h>

#include <cmath>
#include <string>

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"},
    {36, u"%s (the block on %s)"},
    {345, u"Main zone"},
    {1500, u"BYLAYER"},
    {1501, u"BYBLOCK"},
    {14000, u"Decal attached"},
    {14001, u"Material assigned"},
    {14002, u"to layer"},
    {14003, u"to colour"},
    {14030, u"Insert as raster image"},
    {14031, u"Planar decal"},
    {14032, u"Cylindrical decal"},
    {14033, u"Spherical decal"},
    {14034, u"Make a material of the image"},
    {14035, u"Cancel"},
    {14036, u"No colour of its own: nothing assigned."},
    {14050, u"Assign to layer"},
    {14051, u"Assign to object"},
    {14052, u"Assign to colour"},
    {14054, u"Layer: %s Type: %s Colour: %s"}};

struct Decal {
  AcDbObjectId entity;
  std::u16string image;
  int projection = 0;
};
std::vector<Decal> g_decals;

class DropTarget : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    app_ = std::make_unique<ov4test::AppObject>(kStrings, true);
    // Library items come from the namespace through the shell, loaded before the plug-in starts.
    ss_test::stage_namespace();
    COV4SSPidlMgr::Delete(COV4SSPidlMgr::GetFullyQualifiedPidl(0, u"", u""));
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    host = g_pOV4->GetToolkitObject();
    ASSERT_NE(host, nullptr);
    doc = dynamic_cast<COV4Doc*>(host->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    for (const WCHAR* app : {u"Orvista3", u"OV3_PLANT", u"OV3_LIGHT"}) acdbRegApp(app);
    ovw::script_clear();
    ac_register_ads_functions();  // the render host's functions of scripts, as a session has them
    // The material library among the user's libraries.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
      CNKTRegistry().WriteString(root, ss_test::kPathsKey, u"UserLibraries", u"C:\\libs\\user");
    CreateDirectoryW(u"C:\\libs", nullptr);
    CreateDirectoryW(u"C:\\libs\\user", nullptr);
    HANDLE file = ov_matfile_open(u"C:\\libs\\user\\Stone.mlib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    host->HoseCache();
    COv3Material granite;
    const FILETIME stored{0x20000000u, 0x01d00000u};
    ASSERT_GT(granite.Save(u"Granite", u"Stone", &stored), 0);
    // A view 20 units high around the origin.
    resbuf* zoom = acutBuildList(RTSTR, u"_.ZOOM", RTSTR, u"_C", RTSTR, u"0,0", RTSTR, u"20", 0);
    ASSERT_EQ(acedCmd(zoom), RTNORM);
    acutRelRb(zoom);
    view = adsw_acadDocWnd();
    ASSERT_TRUE(view);
    window = CWnd::FromHandle(view);
    // A colour-7 line, a line by layer, and a block whose line is on another layer than the
    // reference.
    const double a[3] = {1, 1, 0}, b[3] = {5, 1, 0}, c[3] = {1, -3, 0}, d[3] = {5, -3, 0}, o[3] = {0, 0, 0},
                 up[3] = {0, 4, 0}, at[3] = {-5, -2, 0};
    coloured = make(acutBuildList(RTDXF0, u"LINE", 8, u"Walls", 62, 7, 10, a, 11, b, 0));
    byLayer = make(acutBuildList(RTDXF0, u"LINE", 8, u"Walls", 10, c, 11, d, 0));
    make(acutBuildList(RTDXF0, u"BLOCK", 2, u"POST", 70, 0, 10, o, 0));
    make(acutBuildList(RTDXF0, u"LINE", 8, u"Steel", 62, 5, 10, o, 11, up, 0));
    make(acutBuildList(RTDXF0, u"ENDBLK", 0));
    post = make(acutBuildList(RTDXF0, u"INSERT", 8, u"Frames", 2, u"POST", 10, at, 0));
    OV4DropTargetServices decals{[](AcDbObjectId entity, const WCHAR* image, int projection, HWND) {
      g_decals.push_back({entity, image, projection});
      return 1;
    }};
    OV4SetDropTargetServices(&decals);
    g_decals.clear();
    target = std::make_unique<CMyDropTarget>();
  }
  void TearDown() override {
    target.reset();
    OV4SetDropTargetServices(nullptr);
    ovw::script_clear();
    app_.reset();
    SceneObjects::TearDown();
  }
  static AcDbObjectId make(resbuf* list) {
    EXPECT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
    ads_name e;
    acdbEntLast(e);
    AcDbObjectId id;
    acdbGetObjectId(id, e);
    return id;
  }
  // The window's pixel of a drawing point.
  CPoint pixel(double x, double y) const {
    RECT client{};
    GetClientRect(view, &client);
    const double scale = client.bottom / 20.0;
    return CPoint(int(std::lround(client.right / 2.0 + x * scale)), int(std::lround(client.bottom / 2.0 - y * scale)));
  }
  // The pointer over the drawing point, as the drag moves it.
  void pointer_at(double x, double y) const {
    POINT p = pixel(x, y);
    ClientToScreen(view, &p);
    SetCursorPos(p.x, p.y);
  }
  // A data object carrying the items, as the content browser drags them.
  static COleDataObject* data_of(std::vector<LPITEMIDLIST> items) {
    LPITEMIDLIST parent = CNKTPidlMgr().CopyParent(items[0]);
    std::vector<const ITEMIDLIST*> relative;
    for (LPITEMIDLIST item : items) relative.push_back(ILFindLastID(item));
    auto* data = new COleDataObject;
    data->Attach(ovw::id_list_array_data(ovw::id_list_array_block(parent, relative)));
    ILFree(parent);
    for (LPITEMIDLIST item : items) ILFree(item);
    return data;
  }
  static LPITEMIDLIST file_item(const WCHAR* path, const std::vector<BYTE>& bytes = {}) {
    std::u16string folder = path;
    folder.resize(folder.find_last_of(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
    return CNKTPidlMgr().PidlFromPath(path, nullptr);
  }
  // A picture file of 8 x 4 pixels of 24 bits.
  static std::vector<BYTE> bitmap() {
    std::vector<BYTE> file(54 + 8 * 3 * 4, 0);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) file[at + i] = BYTE(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 8);
    put32(22, 4);
    file[26] = 1, file[28] = 24;
    return file;
  }
  static LPITEMIDLIST picture() { return file_item(u"C:\\Pictures\\wall paper.bmp", bitmap()); }
  static LPITEMIDLIST granite() { return COV4SSPidlMgr::GetFullyQualifiedPidl(0, u"Stone", u"Granite"); }
  // A whole left-button drag: in, over the point, dropped there.
  BOOL drop_at(COleDataObject* data, double x, double y, DWORD keys = MK_LBUTTON) {
    target->OnDragEnter(window, data, keys, pixel(x, y));
    pointer_at(x, y);
    target->OnDragOver(window, data, keys, pixel(x, y));
    if (keys & MK_RBUTTON) return target->OnDropEx(window, data, DROPEFFECT_MOVE, DROPEFFECT_MOVE, pixel(x, y)) != 0;
    return target->OnDrop(window, data, DROPEFFECT_MOVE, pixel(x, y));
  }
  static std::u16string said_since(size_t from) { return curDoc()->transcript().substr(from); }
  static std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

  CMyOv3Toolkit* host = nullptr;
  COV4Doc* doc = nullptr;
  HWND view = nullptr;
  CWnd* window = nullptr;
  AcDbObjectId coloured, byLayer, post;
  std::unique_ptr<CMyDropTarget> target;

 private:
  std::unique_ptr<ov4test::AppObject> app_;
};

// Images and content objects by their extension before any library test; only single items count.
TEST_F(DropTarget, TheDraggedItemsKind) {
  struct Case {
    std::vector<LPITEMIDLIST> items;
    int kind;
  } cases[] = {
      {{file_item(u"C:\\Pictures\\wall paper.jpg")}, OV4_DROP_IMAGE},
      {{file_item(u"C:\\Pictures\\Tree.RPC")}, OV4_DROP_RPC},
      {{file_item(u"C:\\Pictures\\notes.txt")}, OV4_DROP_NOTHING},
      {{granite()}, OV4_DROP_MATERIAL},
      {{file_item(u"C:\\Pictures\\a.jpg"), file_item(u"C:\\Pictures\\b.jpg")}, OV4_DROP_NOTHING},
  };
  for (Case& c : cases) {
    std::unique_ptr<COleDataObject> data(data_of(c.items));
    CMyDropTarget fresh;
    EXPECT_EQ(fresh.GetLibraryTypeFromDO(data.get()), c.kind) << c.kind;
  }
}

// A material's drag shows no effect over empty space and a move over a line, which is highlighted
// and named in the tip; leaving takes both away.
TEST_F(DropTarget, AMaterialsDragHighlightsAndNamesTheEntityUnderTheCursor) {
  std::unique_ptr<COleDataObject> data(data_of({granite()}));
  EXPECT_EQ(target->OnDragEnter(window, data.get(), MK_LBUTTON, pixel(-5, -6)), DROPEFFECT_NONE);
  pointer_at(-5, -6);
  EXPECT_EQ(target->OnDragOver(window, data.get(), MK_LBUTTON, pixel(-5, -6)), DROPEFFECT_NONE);
  EXPECT_TRUE(ovacad_highlighted_entities().empty());
  EXPECT_FALSE(target->GetTooltip().IsActive());

  pointer_at(3, 1);
  EXPECT_EQ(target->OnDragOver(window, data.get(), MK_LBUTTON, pixel(3, 1)), DROPEFFECT_MOVE);
  EXPECT_EQ(ovacad_highlighted_entities(), std::vector<AcDbObjectId>{coloured});
  EXPECT_EQ(target->GetTooltip().GetText(), CNKTString(u"Layer: Walls Type: LINE Colour: 7"));
  EXPECT_TRUE(target->GetTooltip().IsActive());
  // On to the other line: it alone is highlighted.
  pointer_at(3, -3);
  target->OnDragOver(window, data.get(), MK_LBUTTON, pixel(3, -3));
  EXPECT_EQ(ovacad_highlighted_entities(), std::vector<AcDbObjectId>{byLayer});
  EXPECT_EQ(target->GetTooltip().GetText(), CNKTString(u"Layer: Walls Type: LINE Colour: BYLAYER"));
  // Over the block's line the tip names both layers.
  pointer_at(-5, 0);
  target->OnDragOver(window, data.get(), MK_LBUTTON, pixel(-5, 0));
  EXPECT_EQ(target->GetTooltip().GetText(), CNKTString(u"Layer: Steel (the block on Frames) Type: LINE Colour: 5"));
  target->OnDragLeave(window);
  EXPECT_TRUE(ovacad_highlighted_entities().empty());
  EXPECT_FALSE(target->GetTooltip().IsActive());
}

// Asked where to assign, the user picks the colour and ticks the box: the settings keep both, the
// colour-7 line's colour gets the material; a line by layer has no colour to give it.
TEST_F(DropTarget, ALeftMaterialDropAsksAndAssignsToTheColour) {
  CNKTRegistry registry;
  registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AssignMaterialToMessage");
  registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AssignMaterialToType");
  ovw::script_click(COV4AssignMaterialToDlg::kColour);
  ovw::script_click(COV4AssignMaterialToDlg::kDontAsk);
  ovw::script_click(IDOK);
  size_t from = curDoc()->transcript().size();
  std::unique_ptr<COleDataObject> data(data_of({granite()}));
  EXPECT_TRUE(drop_at(data.get(), 3, 1));
  EXPECT_EQ(ovw::script_pending(), 0u);
  DWORD ask = 9, type = 9;
  ASSERT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AssignMaterialToMessage", ask));
  ASSERT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AssignMaterialToType", type));
  EXPECT_EQ(ask, 0u);
  EXPECT_EQ(type, 2u);
  COV3API aci(curDoc());
  CNKTString library, material;
  ASSERT_TRUE(aci.GetACIMaterialAssignment(7, library, material)) << narrow(said_since(from));
  EXPECT_EQ(std::u16string(library.Wide()) + u"|" + material.Wide(), u"Stone|Granite");
  EXPECT_NE(said_since(from).find(u"<Material assigned: Stone\\Granite to colour 7>\n"), std::u16string::npos)
      << narrow(said_since(from));
  EXPECT_TRUE(ovacad_highlighted_entities().empty());

  // Without the question now: the by-layer line is told apart and nothing more is assigned.
  from = curDoc()->transcript().size();
  std::unique_ptr<COleDataObject> again(data_of({granite()}));
  EXPECT_TRUE(drop_at(again.get(), 3, -3));
  EXPECT_EQ(said_since(from).find(u"Material assigned"), std::u16string::npos);
  EXPECT_NE(said_since(from).find(u"No colour of its own: nothing assigned.\n"), std::u16string::npos);
  EXPECT_FALSE(aci.GetACIMaterialAssignment(256, library, material));
}

// By object, a drop on the block's line gives the material to that line itself; to a layer, the
// user chooses between the line's and the block's, and a dismissed choice assigns nothing.
TEST_F(DropTarget, NestedEntitiesTakeTheirOwnMaterialAndOfferBothLayers) {
  CNKTRegistry registry;
  registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AssignMaterialToMessage", 0);
  registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AssignMaterialToType", 1);
  std::unique_ptr<COleDataObject> data(data_of({granite()}));
  ASSERT_TRUE(drop_at(data.get(), -5, 0));
  ads_name nested;
  ads_point p = {-5, 0, 0};
  ASSERT_EQ(acedNEntSelP(nullptr, nested, p, 1, nullptr, nullptr), RTNORM);
  AcDbObjectId nestedId;
  acdbGetObjectId(nestedId, nested);
  ASSERT_NE(nestedId, post);
  COV4API api;
  WCHAR lib[OV4API_PAIR_CHARS] = {}, item[OV4API_PAIR_CHARS] = {};
  ASSERT_TRUE(api.GetByObjectMaterialAssignment(curDoc(), nestedId, lib, item));
  EXPECT_EQ(std::u16string(lib) + u"|" + item, u"Stone|Granite");
  EXPECT_FALSE(api.GetByObjectMaterialAssignment(curDoc(), post, lib, item));

  // The right button's menu: to the layer, the block's chosen.
  ovw::popup_menus_shown_clear();
  ovw::script_menu_pick(57343);
  ovw::script_menu_pick_text(u"Frames");
  std::unique_ptr<COleDataObject> layered(data_of({granite()}));
  EXPECT_TRUE(drop_at(layered.get(), -5, 0, MK_RBUTTON));
  EXPECT_EQ(ovw::popup_menus_shown().size(), 2u);
  CNKTString library, material;
  EXPECT_TRUE(doc->GetLayerMaterialAssignment(u"Frames", library, material));
  EXPECT_FALSE(doc->GetLayerMaterialAssignment(u"Steel", library, material));
  // Dismissed, the layer choice assigns nothing.
  ovw::script_menu_pick(57343);
  ovw::script_menu_cancel();
  std::unique_ptr<COleDataObject> dismissed(data_of({granite()}));
  drop_at(dismissed.get(), -5, 0, MK_RBUTTON);
  EXPECT_FALSE(doc->GetLayerMaterialAssignment(u"Steel", library, material));
  // A right-button drop of the left kind does nothing through OnDrop.
  std::unique_ptr<COleDataObject> left(data_of({granite()}));
  target->OnDragEnter(window, left.get(), MK_RBUTTON, pixel(3, 1));
  EXPECT_FALSE(target->OnDrop(window, left.get(), DROPEFFECT_MOVE, pixel(3, 1)));
}

// A polyline of vertices is picked at a vertex: the material goes to the polyline.
TEST_F(DropTarget, AVertexGivesItsPolyline) {
  const std::string dxf = std::string(ov_test_sandbox()) + "/polyline.dxf";
  int status = -1;
  const std::string made = ov_test_run("/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.new(); "
                                       "d.modelspace().add_polyline2d([(6,4),(9,4),(9,7)]); d.saveas(sys.argv[1])\" " + dxf,
                                       &status);
  ASSERT_EQ(status, 0) << made;
  open(dxf);
  for (const WCHAR* app : {u"Orvista3", u"OV3_PLANT", u"OV3_LIGHT"}) acdbRegApp(app);
  resbuf* zoom = acutBuildList(RTSTR, u"_.ZOOM", RTSTR, u"_C", RTSTR, u"0,0", RTSTR, u"20", 0);
  ASSERT_EQ(acedCmd(zoom), RTNORM);
  acutRelRb(zoom);
  view = adsw_acadDocWnd();
  window = CWnd::FromHandle(view);
  ads_name first;
  ASSERT_EQ(acdbEntNext(nullptr, first), RTNORM);
  AcDbObjectId polyline;
  acdbGetObjectId(polyline, first);
  CNKTRegistry registry;
  registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AssignMaterialToMessage", 0);
  registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AssignMaterialToType", 1);
  std::unique_ptr<COleDataObject> data(data_of({granite()}));
  ASSERT_TRUE(drop_at(data.get(), 7.5, 4));
  COV4API api;
  WCHAR lib[OV4API_PAIR_CHARS] = {}, item[OV4API_PAIR_CHARS] = {};
  ASSERT_TRUE(api.GetByObjectMaterialAssignment(curDoc(), polyline, lib, item));
  EXPECT_EQ(std::u16string(lib) + u"|" + item, u"Stone|Granite");
}

// An image dropped on empty space becomes a raster image through the command line with the file
// dialogs off, placed where the user answers; on a line, the right button's menu places the decal
// of the projection chosen.
TEST_F(DropTarget, ImagesBecomeRasterImagesOrDecals) {
  resbuf on{};
  on.restype = RTSHORT;
  on.resval.rint = 1;
  ASSERT_EQ(acedSetVar(u"FILEDIA", &on), RTNORM);
  const size_t from = curDoc()->transcript().size();
  ovw::CadAnswer point;
  point.kind = ovw::CadAnswer::Point;
  point.v[0] = -5, point.v[1] = -6;
  ovw::script_cad_answer(point);
  ovw::CadAnswer enter;
  enter.kind = ovw::CadAnswer::Text;
  ovw::script_cad_answer(enter);
  ovw::script_cad_answer(enter);
  std::unique_ptr<COleDataObject> data(data_of({picture()}));
  EXPECT_TRUE(drop_at(data.get(), -5, -6));
  EXPECT_EQ(ovw::script_pending(), 0u);
  resbuf dialogs{};
  ASSERT_EQ(acedGetVar(u"FILEDIA", &dialogs), RTNORM);
  EXPECT_EQ(dialogs.resval.rint, 1);
  ads_name last;
  ASSERT_EQ(acdbEntLast(last), RTNORM);
  resbuf* image = acdbEntGet(last);
  ASSERT_NE(image, nullptr);
  std::u16string type;
  double corner[3] = {};
  for (const resbuf* rb = image; rb; rb = rb->rbnext) {
    if (rb->restype == 0) type = rb->resval.rstring;
    if (rb->restype == 10) std::copy(rb->resval.rpoint, rb->resval.rpoint + 3, corner);
  }
  acutRelRb(image);
  EXPECT_EQ(type, u"IMAGE") << narrow(said_since(from));
  EXPECT_EQ(corner[0], -5);
  EXPECT_EQ(corner[1], -6);
  EXPECT_TRUE(g_decals.empty());

  // Left on the line: a planar decal.
  std::unique_ptr<COleDataObject> planar(data_of({picture()}));
  EXPECT_TRUE(drop_at(planar.get(), 3, 1));
  ASSERT_EQ(g_decals.size(), 1u);
  EXPECT_EQ(g_decals[0].entity, coloured);
  EXPECT_EQ(g_decals[0].image, u"C:\\Pictures\\wall paper.bmp");
  EXPECT_EQ(g_decals[0].projection, 1);
  // The right button: each decal entry its projection.
  for (int projection = 1; projection <= 3; ++projection) {
    ovw::script_menu_pick(UINT_PTR(projection + 1));
    std::unique_ptr<COleDataObject> right(data_of({picture()}));
    EXPECT_TRUE(drop_at(right.get(), 3, 1, MK_RBUTTON));
    ASSERT_EQ(g_decals.size(), size_t(projection + 1));
    EXPECT_EQ(g_decals.back().projection, projection);
  }
  EXPECT_NE(said_since(from).find(u"<Decal attached: C:\\Pictures\\wall paper.bmp>\n"), std::u16string::npos);
  // Cancel in the menu places nothing.
  ovw::script_menu_pick(10);
  std::unique_ptr<COleDataObject> none(data_of({picture()}));
  drop_at(none.get(), 3, 1, MK_RBUTTON);
  EXPECT_EQ(g_decals.size(), 4u);
}

}  // namespace
