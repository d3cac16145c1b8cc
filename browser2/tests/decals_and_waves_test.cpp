// Decals and waves on a line of a drawing open in the CAD stand-in, with the render host's documents
// and AutoLISP functions and the plug-in started: the decal record list read and written through
// the render host, placement with scripted picks and the frame it draws, and the sheet's decal and
// wave tabs as a person uses them.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Decal.h>
#include <browser2/OV4DecalDLG.h>
#include <browser2/OV4ObjectPropertiesDlg.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4Waves.h>

#include "dialog_test_support.h"
#include "ov4acad/commands.h"
#include "ov3/sys_calls.h"
#include "ov4acad/units.h"
#include "plugin_scene_fixture.h"

#include <ov4acobjects/object_properties.h>
#include <win32/user_script.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"},           {28, u"Unnamed"},
    {1000, u"Object Properties"}, {12001, u"Decals"},        {13001, u"Waves"},
    {12020, u"Image"},          {12021, u"Path"},           {12030, u"New origin: "},
    {12031, u"Radius: "},       {12032, u"Bottom edge: "},  {12033, u"Top edge: "},
    {12034, u"Left edge: "},    {12035, u"Right edge: "},   {12036, u"Origin: "},
    {12037, u"Height point: "}, {12038, u"Width point: "},  {12039, u"Centre: "},
    {12040, u"Top point: "},    {12080, u"Planar"},         {12081, u"Cylindrical"},
    {12082, u"Spherical"},      {12083, u"The decals could not be stored."},
    {13020, u"Wave"},           {13030, u"Centre of the wave: "},
    {13040, u"Main"},           {13041, u"Mapping"},        {13042, u"Self-Luminance"},
    {13043, u"Meshing"},        {50700, u"Radius: "},
};

constexpr int kDecalTab = 3, kWaveTab = 4;

// A 2 x 2 picture of 24 bits a pixel.
void write_bitmap(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::vector<unsigned char> b(54 + 16, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = (unsigned char)(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, uint32_t(b.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, 2, 4), put(22, 2, 4), put(26, 1, 2);
  put(28, 24, 2), put(34, 16, 4);
  for (size_t i = 54; i < b.size(); ++i) b[i] = 0x80;
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}
constexpr int kSegments = OV4_DECAL_CURVE_SAMPLES - 1;  // a curve's temporary vectors

class DecalsAndWaves : public PlugInScene {
 protected:
  DecalsAndWaves() : PlugInScene(kStrings) {}
  void SetUp() override {
    PlugInScene::SetUp();
    if (HasFatalFailure()) return;
    acdbRegApp(u"Orvista3");
    ac_register_ads_functions();  // the render host's functions, as it defines them when loaded
    // The toolkit's decal and wave editors show the core's and the render host's dialogs.
    use_core_resources();
    ov4::set_resource_module(ov_LoadLibrary(acadtest::wpath(OV3ACRES_MODULE).c_str()));
    ASSERT_NE(g_pOV4->GetToolkitObject()->CurrentAcadDoc(nullptr), nullptr);
    ovacad_clear_drawn_vectors();
  }
  static AcDbObjectId line() {
    const double from[3] = {0, 0, 0}, to[3] = {10, 0, 0};
    resbuf* rb = acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, from, 11, to, RTNONE);
    EXPECT_EQ(acdbEntMake(rb), RTNORM);
    acutRelRb(rb);
    return acadtest::last_entity_id();
  }
  static COV4Decal planar(const WCHAR* file, double width = 3, double height = 2) {
    COV4Decal d;
    d.SetFileName(file);
    d.SetProjection(1);
    d.SetWidth(width);
    d.SetHeight(height);
    return d;
  }
  // The entity's decals' image files, in stored order.
  static std::vector<std::u16string> files(AcDbObjectId id) {
    std::vector<std::u16string> out;
    COV4Decal d;
    for (int i = 0; d.Load(id, i); ++i) out.push_back(std::u16string(LPCWSTR(d.GetImageFullPath())));
    return out;
  }
  static void store(AcDbObjectId id, std::initializer_list<const WCHAR*> names) {
    std::vector<COV4Decal> decals;
    for (const WCHAR* n : names) decals.push_back(planar(n));
    ASSERT_TRUE(COV4Decal::StoreDecals(id, decals));
  }
  static void point(double x, double y, double z) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Point;
    a.v[0] = x, a.v[1] = y, a.v[2] = z;
    ovw::script_cad_answer(a);
  }
  static void cancel() { ovw::script_cad_answer(ovw::CadAnswer{}); }
  static int run(AcDbObjectId id, int page) {
    COV4ResourceOverride localized(true);
    return OV4RunObjectPropertiesSheet({id}, page, nullptr);
  }
  static HWND page_of(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  static bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
  static std::u16string command_line() { return curDoc()->transcript(); }
  // The item nodes (between the brackets) of each record the render host gives for the entity.
  struct Item {
    resbuf node;  // its string and link cleared
    std::u16string text;
  };
  static std::vector<std::vector<Item>> records(AcDbObjectId id) {
    std::vector<std::vector<Item>> out;
    resbuf* chain = COV4Decal::GetDecalList(id);
    for (resbuf* r = chain; r; r = r->rbnext) {
      if (r->restype == RTLB) {
        out.emplace_back();
      } else if (r->restype != RTLE) {
        Item item{*r, r->restype == RTSTR && r->resval.rstring ? r->resval.rstring : u""};
        item.node.rbnext = nullptr;
        if (r->restype == RTSTR) item.node.resval.rstring = nullptr;
        out.back().push_back(item);
      }
    }
    acutRelRb(chain);
    return out;
  }
};

// ---- The record list ----

// Items 6 to 9 follow the projection, item 14 carries the square root of 1 - kDr, and reading back
// gives each projection its own fields: a planar decal's angles are cleared, a cylinder keeps the
// width it had (the record carries none), a sphere's width and height are cleared.
TEST_F(DecalsAndWaves, RecordItemsFollowTheProjection) {
  struct Case {
    int projection;
    double items[4];  // 6, 7, 8, 9
  };
  const Case cases[] = {{1, {0, 0, 3, 2}}, {2, {0.5, 0, 2.5, 2}}, {3, {0.5, -0.25, 2.5, 0.75}}};
  for (const Case& c : cases) {
    const AcDbObjectId id = line();
    COV4Decal d = planar(u"C:\\pics\\sign.bmp");
    d.SetProjection(c.projection);
    d.SetAzimuthStart(0.5f), d.SetAzimuthStop(2.5f), d.SetAltitudeStart(-0.25f), d.SetAltitudeStop(0.75f);
    d.SetkDr(0.75f);
    ASSERT_EQ(d.Save(id, 0, FALSE), TRUE);
    const auto r = records(id);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].size(), size_t(OV4_DECAL_RECORD_ITEMS));
    EXPECT_EQ(r[0][1].node.resval.rint, c.projection - 1);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[0][5 + i].node.resval.rreal, c.items[i], 1e-6) << c.projection << " " << i + 6;
    EXPECT_NEAR(r[0][13].node.resval.rreal, 0.5, 1e-6);

    COV4Decal back;
    back.SetWidth(7);
    back.SetHeight(9);
    ASSERT_EQ(back.Load(id, 0), 1);
    EXPECT_EQ(back.Projection(), c.projection);
    EXPECT_FLOAT_EQ(back.kDr(), 0.75f);
    EXPECT_EQ(std::u16string(LPCWSTR(back.GetImageName())), u"sign.bmp");
    EXPECT_EQ(std::u16string(LPCWSTR(back.GetImagePathOnly())), u"C:\\pics\\");
    const double width[] = {3, 7, 0}, height[] = {2, 2, 0};
    EXPECT_DOUBLE_EQ(back.Width(), width[c.projection - 1]) << c.projection;
    EXPECT_DOUBLE_EQ(back.Height(), height[c.projection - 1]) << c.projection;
    EXPECT_FLOAT_EQ(back.AzimuthStop(), c.projection == 1 ? 0.0f : 2.5f);
    EXPECT_FLOAT_EQ(back.AltitudeStart(), c.projection == 3 ? -0.25f : 0.0f);
  }
}

// Saving at an index replaces that record; at or past the end, or with append, it adds one; the
// first save on an entity without decals makes its list; loading past the end changes nothing.
TEST_F(DecalsAndWaves, SaveReplacesAtAnIndexAndAppendsAtOrPastTheEnd) {
  const AcDbObjectId id = line();
  EXPECT_EQ(COV4Decal::GetDecalList(id), nullptr);
  ASSERT_TRUE(planar(u"a.bmp").Save(id, 0, FALSE));
  ASSERT_TRUE(planar(u"b.bmp").Save(id, 1, FALSE));
  ASSERT_TRUE(planar(u"c.bmp").Save(id, 7, FALSE));
  ASSERT_TRUE(planar(u"d.bmp").Save(id, 0, TRUE));
  ASSERT_TRUE(planar(u"B.bmp").Save(id, 1, FALSE));
  EXPECT_EQ(files(id), (std::vector<std::u16string>{u"a.bmp", u"B.bmp", u"c.bmp", u"d.bmp"}));
  COV4Decal untouched = planar(u"keep.bmp", 5, 6);
  EXPECT_EQ(untouched.Load(id, 4), 0);
  EXPECT_EQ(std::u16string(LPCWSTR(untouched.GetImageFullPath())), u"keep.bmp");
  EXPECT_EQ(untouched.Width(), 5);
  EXPECT_TRUE(COV4Decal::ClearDecals(id));
  EXPECT_TRUE(files(id).empty());
}

// The mask colour goes out and comes back unchanged through the render host, however often.
TEST_F(DecalsAndWaves, TheMaskColourSurvivesLoadAndSave) {
  const AcDbObjectId id = line();
  COV4Decal d = planar(u"mask.bmp");
  const float colour[3] = {0.5f, 0.25f, 0.75f};
  d.SetMaskColor(colour);
  ASSERT_TRUE(d.Save(id, 0, FALSE));
  for (int round = 0; round < 3; ++round) {
    COV4Decal back;
    ASSERT_EQ(back.Load(id, 0), 1);
    float got[3];
    back.MaskColor(got);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], colour[i], 1e-6) << round;
    ASSERT_TRUE(back.Save(id, 0, FALSE));
  }
}

// A record whose items are not the record's codes, or that ends early, is refused and reads as
// nothing; records are found by their list brackets.
TEST_F(DecalsAndWaves, ARecordOfAnotherShapeIsRefused) {
  resbuf* chain = COV4Decal::CreateNewDecalResbuf(nullptr);
  COV4Decal::CreateNewDecalResbuf(chain);
  resbuf* second = COV4Decal::GetDecalInfoAtIndex(chain, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(COV4Decal::GetDecalInfoAtIndex(chain, 2), nullptr);
  COV4Decal d = planar(u"keep.bmp");
  EXPECT_TRUE(d.ReadRecord(second));  // a new record is whole, its values zero
  EXPECT_EQ(d.Projection(), 1);
  d = planar(u"keep.bmp");
  second->rbnext->rbnext->rbnext->restype = RTSHORT;  // the origin as a number
  EXPECT_FALSE(d.ReadRecord(second));
  EXPECT_EQ(std::u16string(LPCWSTR(d.GetImageFullPath())), u"keep.bmp");
  resbuf* first = COV4Decal::GetDecalInfoAtIndex(chain, 0);
  resbuf* last = first;
  for (int i = 0; i < 20; ++i) last = last->rbnext;
  last->restype = RTLE;  // a short record
  EXPECT_FALSE(d.ReadRecord(first));
  acutRelRb(chain);
}

// ---- Placement ----

// A planar pick: origin, height and width points; a cylinder's top and bottom edges; a
// sphere's angles; a planar decal's left edge.
TEST_F(DecalsAndWaves, PicksAndEdges) {
  COV4Decal flat = planar(u"f.bmp", 1, 1);
  point(1, 1, 0), point(1, 3, 0), point(4, 1, 0);
  ASSERT_EQ(flat.PickLocation(), 1);
  double o[3], u[3], a[3];
  flat.Origin(o), flat.UpVector(u), flat.AcrossVector(a);
  EXPECT_EQ(AcGePoint3d(o[0], o[1], o[2]), AcGePoint3d(1, 1, 0));
  EXPECT_EQ(AcGeVector3d(u[0], u[1], u[2]).isEqualTo(AcGeVector3d(0, 1, 0)), true);
  EXPECT_EQ(AcGeVector3d(a[0], a[1], a[2]).isEqualTo(AcGeVector3d(1, 0, 0)), true);
  EXPECT_DOUBLE_EQ(flat.Height(), 2);
  EXPECT_DOUBLE_EQ(flat.Width(), 3);
  flat.SetLeft(AcGePoint3d(0, 5, 0));
  flat.Origin(o);
  EXPECT_DOUBLE_EQ(flat.Width(), 4);
  EXPECT_NEAR(o[0], 0, 1e-12);
  flat.SetRight(AcGePoint3d(2, 0, 0));
  EXPECT_DOUBLE_EQ(flat.Width(), 2);

  COV4Decal cylinder;
  cylinder.SetProjection(2);
  point(0, 0, 0), point(2, 0, 0), point(0, 0, -3);  // centre, radius, a height point below
  ASSERT_EQ(cylinder.PickLocation(), 1);
  EXPECT_DOUBLE_EQ(cylinder.Radius(), 2);
  EXPECT_DOUBLE_EQ(cylinder.Height(), 3);
  cylinder.SetTop(AcGePoint3d(5, 0, 2));
  EXPECT_DOUBLE_EQ(cylinder.Height(), 2);
  cylinder.SetBottom(AcGePoint3d(0, 5, 1));
  cylinder.Origin(o);
  EXPECT_DOUBLE_EQ(cylinder.Height(), 1);
  EXPECT_EQ(AcGePoint3d(o[0], o[1], o[2]), AcGePoint3d(0, 0, 1));
  cylinder.SetTop(AcGePoint3d(0, 0, 0));  // below the base: kept negative
  EXPECT_DOUBLE_EQ(cylinder.Height(), -1);
  EXPECT_FLOAT_EQ(cylinder.AzimuthOf(AcGePoint3d(-1, 0, 1)), -3.1415927f);
  EXPECT_FLOAT_EQ(cylinder.AzimuthOf(AcGePoint3d(1, 0, 1)), 0.0f);
  cylinder.SetRight(AcGePoint3d(0, 1, 1));
  EXPECT_FLOAT_EQ(cylinder.AzimuthStop(), 1.5707964f);

  COV4Decal sphere;
  sphere.SetProjection(3);
  point(1, 1, 1), point(3, 1, 1);
  ASSERT_EQ(sphere.PickLocation(), 1);
  EXPECT_FLOAT_EQ(sphere.AzimuthStart(), -0.7853982f);
  sphere.SetTop(AcGePoint3d(1, 2, 2));
  EXPECT_NEAR(sphere.AltitudeStop(), std::asin(1 / std::sqrt(2.0)), 1e-6);
  COV4Decal before(sphere);
  sphere.Invert();
  EXPECT_FLOAT_EQ(sphere.AzimuthStart(), 0.7853982f);
  EXPECT_FLOAT_EQ(sphere.AltitudeStop(), -0.7853982f);
  sphere.Invert();
  for (auto get : {&COv3Decal::AzimuthStart, &COv3Decal::AzimuthStop, &COv3Decal::AltitudeStart, &COv3Decal::AltitudeStop})
    EXPECT_EQ((sphere.*get)(), (before.*get)());
  flat.Invert();
  EXPECT_FLOAT_EQ(flat.AzimuthStop(), 6.2831855f);
}

// The frame after a pick: 6 arcs and 6 lines for the cylinder (0 to 180 degrees), 7 rings and 7
// meridians for the sphere, 4 lines for a planar decal, every one in colour 2, each curve of 32
// points.
TEST_F(DecalsAndWaves, FramesAreDrawnAsTemporaryVectors) {
  struct Case {
    int projection;
    size_t vectors;
  };
  for (const Case c : {Case{1, 4}, Case{2, 6 * kSegments + 6}, Case{3, 14 * kSegments}}) {
    COV4Decal d;
    d.SetProjection(c.projection);
    if (c.projection == 1) point(0, 0, 0), point(0, 2, 0), point(3, 0, 0);
    else point(0, 0, 0), point(2, 0, 0);
    if (c.projection == 2) point(0, 0, 4);
    ASSERT_EQ(d.PickLocation(), 1);
    ovacad_clear_drawn_vectors();
    d.DrawLocation(FALSE);
    const auto& drawn = ovacad_drawn_vectors();
    EXPECT_EQ(drawn.size(), c.vectors) << c.projection;
    for (const OvGrVector& v : drawn) EXPECT_EQ(v.color, 2);
    if (c.projection == 2) {
      // The top ring lies at the full height, the lines rise from the base to it.
      EXPECT_NEAR(drawn[5 * kSegments].from[2], 4, 1e-9);
      EXPECT_NEAR(drawn.back().to[2] - drawn.back().from[2], 4, 1e-9);
    }
  }
  // An inverted sphere still draws every ring and meridian, the boundary ones the short way back.
  COV4Decal sphere;
  sphere.SetProjection(3);
  point(0, 0, 0), point(2, 0, 0);
  ASSERT_EQ(sphere.PickLocation(), 1);
  sphere.Invert();
  ovacad_clear_drawn_vectors();
  sphere.DrawLocation(TRUE);
  EXPECT_EQ(ovacad_drawn_vectors().size(), size_t(14 * kSegments));
}

// A cancelled radius drag ends the placement as a cancelled pick does: nothing is placed, and a
// dropped image adds no decal.
TEST_F(DecalsAndWaves, ACancelledRadiusDragPlacesNothing) {
  COV4Decal d;
  d.SetProjection(2);
  point(0, 0, 0), cancel();
  EXPECT_EQ(d.PickLocation(), 0);
  EXPECT_DOUBLE_EQ(d.Radius(), 0.5);
  const AcDbObjectId id = line();
  point(0, 0, 0), cancel();
  EXPECT_EQ(OV4AttachDecal(id, u"C:\\pics\\drop.bmp", 3, nullptr), 0);
  EXPECT_TRUE(files(id).empty());
  // Placed and confirmed in the decal editor, the dropped image is appended.
  point(0, 0, 0), point(1, 0, 0);
  ovw::script_click(IDOK);
  EXPECT_EQ(OV4AttachDecal(id, u"C:\\pics\\drop.bmp", 3, nullptr), TRUE);
  EXPECT_EQ(files(id), std::vector<std::u16string>{u"C:\\pics\\drop.bmp"});
}

// ---- The decal tab ----

// The buttons follow the selection: none, first, middle, last, and a single decal.
TEST_F(DecalsAndWaves, ButtonsFollowTheSelection) {
  struct Seen {
    bool remove, edit, properties, up, down;
    bool operator==(const Seen&) const = default;
  };
  const AcDbObjectId three = line(), one = line();
  store(three, {u"a.bmp", u"b.bmp", u"c.bmp"});
  store(one, {u"a.bmp"});
  std::vector<Seen> seen;
  auto look = [&] {
    ovw::script_look([&](HWND sheet) {
      HWND p = page_of(sheet);
      using B = COV4DecalWaveBaseDLG;
      seen.push_back({enabled(p, B::kRemove), enabled(p, B::kEditLocation), enabled(p, B::kProperties),
                      enabled(p, B::kMoveUp), enabled(p, B::kMoveDown)});
      EXPECT_TRUE(enabled(p, B::kAdd));
    });
  };
  look();
  for (int row : {0, 1, 2}) ovw::script_choose_index(COV4DecalWaveBaseDLG::kList, row), look();
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(three, kDecalTab), IDCANCEL);
  look();
  ovw::script_choose_index(COV4DecalWaveBaseDLG::kList, 0), look();
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(one, kDecalTab), IDCANCEL);
  // The selected decal is drawn highlighted and the others not: 4 lines each for planar decals.
  std::vector<int> highlights;
  ovw::script_choose_index(COV4DecalWaveBaseDLG::kList, 1);
  ovw::script_look([&](HWND) {
    for (const OvGrVector& v : ovacad_drawn_vectors()) highlights.push_back(v.highlight);
  });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(three, kDecalTab), IDCANCEL);
  EXPECT_EQ(highlights, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_TRUE(ovacad_drawn_vectors().empty());  // the page's vectors go with its window
  const std::vector<Seen> expected = {{false, false, false, false, false}, {true, true, true, false, true},
                                      {true, true, true, true, true},      {true, true, true, true, false},
                                      {false, false, false, false, false}, {true, true, true, false, false}};
  EXPECT_EQ(seen, expected);
}

// Adding a planar decal to three: the projection menu, the image, three picks and the editor give
// a fourth row, and OK stores four decals in list order.
TEST_F(DecalsAndWaves, AddingADecalAppendsARow) {
  const AcDbObjectId id = line();
  store(id, {u"a.bmp", u"b.bmp", u"c.bmp"});
  const std::u16string image = u"C:\\pics\\new.bmp";
  write_bitmap(ov4test::host(image));
  int rows = 0;
  std::u16string shown;
  ovw::script_click(COV4DecalWaveBaseDLG::kAdd);
  ovw::script_menu_pick(1);
  ovw::script_file_answer(image);
  point(0, 0, 0), point(0, 2, 0), point(3, 0, 0);
  ovw::script_click(IDOK);  // the decal editor
  ovw::script_look([&](HWND sheet) {
    HWND list = GetDlgItem(page_of(sheet), COV4DecalWaveBaseDLG::kList);
    rows = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    WCHAR text[64] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(list, LVM_GETITEMTEXTW, 3, reinterpret_cast<LPARAM>(&item));
    shown = text;
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(run(id, kDecalTab), IDOK);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(shown, u"new.bmp");
  const auto stored = files(id);
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[3].size() > 0 && std::filesystem::path(ov4test::host(stored[3])).filename() == "new.bmp", true);
}

// Row 2 moved up and OK stores it as record 0; removing every decal and OK leaves none; Cancel
// after changes leaves every record as it was.
TEST_F(DecalsAndWaves, ReorderRemoveAndCancel) {
  const AcDbObjectId id = line();
  store(id, {u"a.bmp", u"b.bmp", u"c.bmp"});
  ovw::script_choose_index(COV4DecalWaveBaseDLG::kList, 1);
  ovw::script_click(COV4DecalWaveBaseDLG::kMoveUp);
  int selected = -1;
  ovw::script_look([&](HWND sheet) {
    HWND list = GetDlgItem(page_of(sheet), COV4DecalWaveBaseDLG::kList);
    selected = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    EXPECT_EQ(GetFocus(), list);
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(run(id, kDecalTab), IDOK);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(files(id), (std::vector<std::u16string>{u"b.bmp", u"a.bmp", u"c.bmp"}));

  const auto before = records(id);
  ovw::script_choose_index(COV4DecalWaveBaseDLG::kList, 0);
  ovw::script_click(COV4DecalWaveBaseDLG::kRemove);
  ovw::script_choose_index(COV4DecalWaveBaseDLG::kList, 1);
  ovw::script_click(COV4DecalWaveBaseDLG::kMoveDown);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(id, kDecalTab), IDCANCEL);
  const auto after = records(id);
  ASSERT_EQ(after.size(), before.size());
  for (size_t r = 0; r < after.size(); ++r)
    for (size_t i = 0; i < after[r].size(); ++i) {
      ASSERT_EQ(after[r][i].node.restype, before[r][i].node.restype);
      EXPECT_EQ(after[r][i].text, before[r][i].text);
      EXPECT_EQ(std::memcmp(&after[r][i].node.resval, &before[r][i].node.resval, sizeof(resbuf::resval)), 0) << r << " " << i;
    }

  for (int i = 0; i < 3; ++i) {
    ovw::script_choose_index(COV4DecalWaveBaseDLG::kList, 0);
    ovw::script_click(COV4DecalWaveBaseDLG::kRemove);
  }
  ovw::script_click(IDOK);
  EXPECT_EQ(run(id, kDecalTab), IDOK);
  EXPECT_TRUE(files(id).empty());
}

// A list the render host refuses (an image name longer than it keeps) leaves the entity's decals
// and says so on the command line.
TEST_F(DecalsAndWaves, ARefusedStoreKeepsTheDecals) {
  const AcDbObjectId id = line();
  store(id, {u"a.bmp"});
  COV4ResourceOverride localized(true);
  COV4ObjectPropertiesDlg sheet(u"Object Properties", nullptr, kDecalTab);
  sheet.AddObjectId(id);
  ASSERT_TRUE(sheet.AddPages());
  ovw::script_look([&](HWND) { sheet.DecalPage()->Decals()[0].SetFileName(std::u16string(258, u'x').c_str()); });
  ovw::script_click(IDOK);
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(files(id), std::vector<std::u16string>{u"a.bmp"});
  EXPECT_NE(command_line().find(u"The decals could not be stored."), std::u16string::npos);
}

// The adjust dialog: Pick3 for a planar decal, Radius and Invert for the others; a moved origin
// stays after Cancel; the right edge asks with its own prompt.
TEST_F(DecalsAndWaves, TheAdjustDialog) {
  const AcDbObjectId id = line();
  COV4Decal cylinder = planar(u"c.bmp");
  cylinder.SetProjection(2);
  ASSERT_TRUE(COV4Decal::StoreDecals(id, {planar(u"p.bmp"), cylinder}));
  struct Seen {
    bool pick3, radius, invert;
  };
  std::vector<Seen> seen;
  auto adjust = [&](int row) {
    ovw::script_choose_index(COV4DecalWaveBaseDLG::kList, row);
    ovw::script_click(COV4DecalWaveBaseDLG::kEditLocation);
    ovw::script_look([&](HWND d) {
      seen.push_back({enabled(d, COV4AdjustDecalDlg::kPick3), enabled(d, COV4AdjustDecalDlg::kRadius),
                      enabled(d, COV4AdjustDecalDlg::kInvert)});
    });
  };
  adjust(0);
  ovw::script_click(COV4AdjustDecalDlg::kMove);
  point(5, 6, 0);
  ovw::script_click(COV4AdjustDecalDlg::kRight);
  point(9, 6, 0);
  ovw::script_click(IDCANCEL);
  adjust(1);
  ovw::script_click(IDCANCEL);
  ovw::script_click(IDOK);
  EXPECT_EQ(run(id, kDecalTab), IDOK);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].pick3 && !seen[0].radius && !seen[0].invert);
  EXPECT_TRUE(!seen[1].pick3 && seen[1].radius && seen[1].invert);
  COV4Decal moved;
  ASSERT_EQ(moved.Load(id, 0), 1);
  double o[3];
  moved.Origin(o);
  EXPECT_EQ(AcGePoint3d(o[0], o[1], o[2]), AcGePoint3d(5, 6, 0));
  EXPECT_DOUBLE_EQ(moved.Width(), 4);
  EXPECT_NE(command_line().find(u"Right edge: "), std::u16string::npos);
}

// ---- Waves ----

// A wave of wavelength 2 picked in a turned user coordinate system lies at the picked point's world
// position and is drawn as rings of radius 0, 2, 4, 6 and 8 about it in colour 5.
TEST_F(DecalsAndWaves, WaveRingsAboutThePickedCentre) {
  resbuf* ucs = acutBuildList(RTSTR, u"_.UCS", RTSTR, u"_ZA", RTSTR, u"0,0,0", RTSTR, u"1,0,0", RTNONE);
  ASSERT_EQ(acedCmd(ucs), RTNORM);
  acutRelRb(ucs);
  COV4Wave wave;
  wave.SetWavelength(2);
  point(3, 1, 0);
  ASSERT_EQ(wave.PickLocation(), 1);
  double at[3];
  wave.Location(at);
  ads_point picked = {3, 1, 0}, world;
  acdbUcs2Wcs(picked, world, false);
  const AcGePoint3d centre(world[0], world[1], world[2]);
  EXPECT_TRUE(AcGePoint3d(at[0], at[1], at[2]).isEqualTo(centre, 1e-9));
  EXPECT_FALSE(centre.isEqualTo(AcGePoint3d(3, 1, 0), 1e-3));
  ovacad_clear_drawn_vectors();
  wave.DrawLocation(FALSE);
  const auto& drawn = ovacad_drawn_vectors();
  ASSERT_EQ(drawn.size(), size_t(5 * kSegments));
  for (int ring = 0; ring < 5; ++ring)
    for (int s = 0; s < kSegments; ++s) {
      const OvGrVector& v = drawn[size_t(ring * kSegments + s)];
      ads_point w;
      acdbUcs2Wcs(v.from, w, false);
      EXPECT_NEAR(AcGePoint3d(w[0], w[1], w[2]).distanceTo(centre), 2.0 * ring, 1e-9);
      EXPECT_NEAR(w[2], centre.z, 1e-9);
      EXPECT_EQ(v.color, 5);
    }
}

// On the wave tab: a new wave without a name is listed as "Unnamed"; three waves reordered come
// back in that order; in a millimetre drawing a wavelength of 2 is kept as 0.002 and shown as 2;
// removing every wave and OK leaves none.
TEST_F(DecalsAndWaves, TheWaveTab) {
  COV4Doc* scene = OV4CurrentScene();
  ASSERT_NE(scene, nullptr);
  scene->SetScaleType(1);
  scene->UpdateScale();
  AcDbObjectId id = line();
  {
    COv4AcObjectProperties record;
    ASSERT_GE(record.Load(&id), 1);
    COV4Wave a, b;
    a.SetName(u"first"), b.SetName(u"second");
    a.SetWavelength(2), b.SetWavelength(3);
    a.SetNext(&b);
    ASSERT_EQ(record.SetWaveList(&a, scene), 1);
    ASSERT_EQ(record.Store(&id), 1);
  }
  std::vector<std::u16string> rows;
  bool secondColumn = true;
  auto look = [&] {
    ovw::script_look([&](HWND sheet) {
      HWND list = GetDlgItem(page_of(sheet), COV4DecalWaveBaseDLG::kList);
      LVCOLUMNW column{};
      column.mask = LVCF_WIDTH;
      secondColumn = SendMessageW(list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)) != 0;
      rows.clear();
      for (int i = 0; i < int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); ++i) {
        WCHAR text[64] = {};
        LVITEMW item{};
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        rows.push_back(text);
      }
    });
  };
  ovw::script_click(COV4DecalWaveBaseDLG::kAdd);
  point(1, 2, 0);
  ovw::script_click(IDOK);  // the wave editor
  look();
  ovw::script_choose_index(COV4DecalWaveBaseDLG::kList, 2);
  ovw::script_click(COV4DecalWaveBaseDLG::kMoveUp);
  ovw::script_choose_index(COV4DecalWaveBaseDLG::kList, 1);
  ovw::script_click(COV4DecalWaveBaseDLG::kMoveUp);
  ovw::script_click(IDOK);
  EXPECT_EQ(run(id, kWaveTab), IDOK);
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"first", u"second", u"Unnamed"}));
  EXPECT_FALSE(secondColumn);  // the wave list has one column

  COv4AcObjectProperties record;
  ASSERT_GE(record.Load(&id), 1);
  COv3Wave* stored = record.WaveList(nullptr);  // core units
  std::vector<std::u16string> names;
  for (COv3Wave* w = stored; w; w = w->Next()) {
    WCHAR n[256];
    w->Name(n);
    names.push_back(n);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Unnamed", u"first", u"second"}));
  ASSERT_NE(stored->Next(), nullptr);
  EXPECT_NEAR(stored->Next()->Wavelength(), 0.002, 1e-9);
  record.FreeWaveList(stored);

  COV4WavesDLG page;
  page.SetId(id);
  ASSERT_EQ(page.LoadFromObject(), 1);
  ASSERT_EQ(page.GetArraySize(), 3);
  EXPECT_NEAR(page.Waves()[1].Wavelength(), 2, 1e-6);

  for (int i = 0; i < 3; ++i) {
    ovw::script_choose_index(COV4DecalWaveBaseDLG::kList, 0);
    ovw::script_click(COV4DecalWaveBaseDLG::kRemove);
  }
  ovw::script_click(IDOK);
  EXPECT_EQ(run(id, kWaveTab), IDOK);
  COv4AcObjectProperties emptied;
  ASSERT_GE(emptied.Load(&id), 1);
  EXPECT_EQ(emptied.WaveList(nullptr), nullptr);
}

}  // namespace
