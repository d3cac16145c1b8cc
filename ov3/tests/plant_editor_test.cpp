// The plant editor and its component sheets driven as a person drives them, with the plant
// previewer drawing on its own thread: groundcovers, the size bounds, Cancel, the sheets' Cancel,
// the leaf shapes, the season moved from the settings page, and the statistics the previewer sends
// while the dialog waits for it.
#include "control_dialog_support.h"
#include "dialog_pictures.h"

#include <string>
#include <vector>

#include "dialogs/resource_ids.h"
#include "image/gamma.h"
#include "ov3/plant.h"
#include "ov3/plant_editor.h"
#include "ov3/plant_previewer.h"
#include "ov_test_files.h"
#include "win32/prsht.h"

namespace {

using ov_test::sandbox;

// The host shows lengths with four decimals.
int format_io(int direction, double* value, WCHAR* text, int) {
  if (direction == 0) return u16snprintf(text, 64, u"%.4f", *value) > 0;
  *value = u16tod(text, nullptr);
  return 1;
}

struct PlantEditor : ::testing::Test {
  void SetUp() override {
    ov_host.host_format_io = format_io;
    use_core_resources();
    ov_build_gamma_tables();
    ov_set_plantlib_interactive_save(0);
    // A tree four metres across grows beyond any preview: the limit a host sets ends it early.
    ov_set_max_plant_allocation(16 << 20);
    ovw::script_clear();
    init_plant_previewer(nullptr);
    ov_plant_previewer_set_season(3);
  }
  void TearDown() override {
    term_plant_previewer();
    ov_set_max_plant_allocation(0);
    ov_set_plantlib_interactive_save(1);
    ov_host.host_format_io = nullptr;
    ovw::script_clear();
  }
  // Runs the editor on *p once every action is queued; its result.
  int run(_OV3_PLANT** p) {
    const int r = ov_edit_plant(nullptr, p, nullptr, nullptr, nullptr);
    EXPECT_EQ(0u, ovw::script_pending()) << "the editor closed before the person did all";
    ovw::script_clear();
    return r;
  }
};


// The editor's tree as texts in display order.
std::vector<std::u16string> tree_items(HWND dialog) {
  std::vector<std::u16string> out;
  HWND tree = GetDlgItem(dialog, IDC_OV_PLANT_TREE);
  auto walk = [&](auto&& self, HTREEITEM item) -> void {
    for (; item; item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      WCHAR text[128] = {};
      ov_get_tree_text_and_data(tree, item, text, sizeof text, nullptr);
      out.push_back(text);
      self(self, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))));
    }
  };
  walk(walk, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
  return out;
}

// The person selects the tree item with this text.
void select_item(const std::u16string& text) { select_tree_item(IDC_OV_PLANT_TREE, text); }

// The definition's record as a plant library stores it.
std::vector<unsigned char> record_bytes(_OV3_PLANT* p, const char* name) {
  const std::u16string path = ov_test::win(name);
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, f);
  ov_plantfile_write_plant(f, p, 0);
  CloseHandle(f);
  return ov_test::load(ov_test::host(name));
}

// A control of the dialog, or of the open page when the dialog is a sheet.
HWND control(HWND d, int id) {
  if (HWND c = GetDlgItem(d, id)) return c;
  return GetDlgItem(reinterpret_cast<HWND>(SendMessageW(d, PSM_GETCURRENTPAGEHWND, 0, 0)), id);
}
std::u16string shown(HWND dialog, int id) { return window_text(control(dialog, id)); }
bool visible(HWND d, int id) { return IsWindowVisible(control(d, id)) != FALSE; }
bool enabled(HWND d, int id) { return IsWindowEnabled(control(d, id)) != FALSE; }

TEST_F(PlantEditor, AGroundcoverHidesItsSizesHasNoSegmentsAndLosesADeletedLeaf) {
  _OV3_PLANT* p = pl_standard_groundcover_template();
  ovw::script_look([](HWND d) {
    for (int id : {1032, 1033, 1231, 1034, 1497, 1498, 1499, 1500}) EXPECT_FALSE(visible(d, id)) << id;
    EXPECT_EQ(u"Width:", shown(d, 1494));
    EXPECT_EQ((std::vector<std::u16string>{u"Groundcover", u"Leaf 0:0"}), tree_items(d));
    EXPECT_FALSE(enabled(d, IDC_OV_PLANT_ADD));
  });
  select_item(u"Groundcover");
  // The segment command is greyed: the pick finds nothing to choose.
  ovw::script_menu_pick(IDM_OV_PLANT_SEGMENT);
  ovw::script_click(IDC_OV_PLANT_ADD);
  ovw::script_look([](HWND d) { EXPECT_EQ(2u, tree_items(d).size()); });
  select_item(u"Leaf 0:0");
  ovw::script_look([](HWND d) { EXPECT_TRUE(enabled(d, IDC_OV_PLANT_DELETE)); });
  ovw::script_click(IDC_OV_PLANT_DELETE);
  ovw::script_look([](HWND d) { EXPECT_EQ(1u, tree_items(d).size()); });
  select_item(u"Groundcover");  // the deleted leaf goes once the selection has left it
  ok();
  ASSERT_EQ(1, run(&p));
  EXPECT_EQ(nullptr, p->root);
  free_plant(p);
}

TEST_F(PlantEditor, DiametersStayInTheirBoundsAndCancelGivesBackTheDefinitionUnchanged) {
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    _OV3_PLANT* p = pl_standard_tree_template();
    const std::vector<unsigned char> before = record_bytes(p, "before.rec");
    ovw::script_look([](HWND d) {
      EXPECT_FALSE(visible(d, 1034));
      EXPECT_EQ((std::vector<std::u16string>{u"Tree", u"Segment 0:0", u"Segment 1:0", u"Segment 2:0", u"Leaf 3:0"}),
                tree_items(d));
    });
    ovw::script_type(1033, u"9");  // above 4: 4
    ovw::script_type(1032, u"7");  // above the largest: the largest
    ovw::script_type(1426, u"Quercus robur");
    ovw::script_look([](HWND d) {
      EXPECT_EQ(u"4.0000", shown(d, 1033));
      EXPECT_EQ(u"4.0000", shown(d, 1032));
    });
    select_item(u"Segment 1:0");
    ovw::script_click(IDC_OV_PLANT_DELETE);
    confirm ? ok() : cancel();
    EXPECT_EQ(confirm ? 1 : 0, run(&p));
    if (confirm) {
      EXPECT_DOUBLE_EQ(2.0, p->max_radius);
      EXPECT_DOUBLE_EQ(2.0, p->min_radius);
      EXPECT_EQ(u"Quercus robur", std::u16string(p->botanical_name));
      EXPECT_EQ(nullptr, p->root->branch);
    } else {
      EXPECT_EQ(before, record_bytes(p, "after.rec"));
    }
    free_plant(p);
  }
}

TEST_F(PlantEditor, ASheetsCancelPutsBackTheDefinitionAndItsSelectedComponent) {
  _OV3_PLANT* p = pl_standard_tree_template();
  select_item(u"Segment 0:0");
  ovw::script_click(IDC_OV_PLANT_EDIT);
  ovw::script_type(1363, u"200");
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Branching");
  ovw::script_type(1024, u"0.5");
  ovw::script_click(IDCANCEL);
  ovw::script_look([](HWND) {
    _OV3_PLANT* edited = ov_plant_editor_plant();
    EXPECT_FLOAT_EQ(80.0f, edited->root->length_ratio);
    EXPECT_DOUBLE_EQ(0.25, edited->root->spacing);
    EXPECT_EQ(edited->root, ov_plant_editor_selected());
  });
  // The tree was built anew on the copy: the same item edits the copy's trunk.
  select_item(u"Segment 0:0");
  ovw::script_click(IDC_OV_PLANT_EDIT);
  ovw::script_type(1363, u"200");
  ok();
  ok();
  ASSERT_EQ(1, run(&p));
  EXPECT_FLOAT_EQ(200.0f, p->root->length_ratio);
  free_plant(p);
}

TEST_F(PlantEditor, LeafShapesShowTheirSizesAndTheSettingsSeasonMovesTheEditors) {
  _OV3_PLANT* p = pl_standard_tree_template();
  select_item(u"Leaf 3:0");
  ovw::script_click(IDC_OV_PLANT_EDIT);
  struct Case {
    const char16_t* shape;
    bool second_size;
    const char16_t* first_label;
  };
  for (const Case& c : {Case{u"Disk", false, u"Radius:"}, Case{u"Cone", true, u"Radius:"}, Case{u"Planar", true, u"Width:"}}) {
    ovw::script_choose(1397, c.shape);
    ovw::script_look([c](HWND d) {
      SCOPED_TRACE(utf16_to_utf8(c.shape));
      EXPECT_TRUE(visible(d, 1009));
      EXPECT_EQ(c.second_size, visible(d, 1206));
      EXPECT_EQ(c.first_label, shown(d, 1211));
    });
  }
  ovw::script_look([](HWND d) { EXPECT_GT(check_dialog_look(d, sandbox("plant_leaf_geometry.png")), 5); });
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Settings");
  ovw::script_choose(IDC_OV_PLANT_SEASON, u"Autumn");
  ovw::script_look([](HWND d) {
    EXPECT_EQ(5, ov_plant_previewer_season());
    EXPECT_EQ(5, ov_plant_editor_selected()->count);
    EXPECT_TRUE(visible(d, 1463));  // the leaf's kind
  });
  ok();
  ovw::script_look([](HWND d) {
    EXPECT_EQ(5, SendMessageW(GetDlgItem(d, IDC_OV_PLANT_SEASON), CB_GETCURSEL, 0, 0));
  });
  cancel();
  EXPECT_EQ(0, run(&p));
  free_plant(p);
}

TEST_F(PlantEditor, AGroundcoversBranchingLeavesOnlyItsFirstAnglesAndSpacing) {
  _OV3_PLANT* p = pl_standard_groundcover_template();
  select_item(u"Leaf 0:0");
  ovw::script_click(IDC_OV_PLANT_EDIT);
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Branching");
  ovw::script_look([](HWND d) {
    for (int id : {1341, 1345, 1353, 1355, 1024, 1357}) EXPECT_TRUE(enabled(d, id)) << id;
    for (int id : {1352, 1343, 1349, 1359, 1347, 1371, 1392, 1393, 1394, 1396}) EXPECT_FALSE(enabled(d, id)) << id;
  });
  ovw::script_click(IDCANCEL);
  cancel();
  EXPECT_EQ(0, run(&p));
  free_plant(p);
}

// What the views show: any pixel other than the background in the window.
int pixels_not(HWND window, COLORREF background) {
  HDC dc = GetDC(window);
  RECT rc;
  GetClientRect(window, &rc);
  int count = 0;
  for (int y = 3; y < rc.bottom - 3; y += 2)
    for (int x = 3; x < rc.right - 3; x += 2) count += GetPixel(dc, x, y) != background;
  ReleaseDC(window, dc);
  return count;
}

TEST_F(PlantEditor, StatisticsArriveWhileTheDialogWaitsAndBothViewsAreDrawn) {
  _OV3_PLANT* p = pl_standard_tree_template();
  ovw::script_look([](HWND d) {
    // The previewer reports to this thread while it waits for the pass.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(1, ov_SetTreePreviewEvent(1, OV3_PLANT_PREVIEW_OUTLINE | OV3_PLANT_PREVIEW_RAYTRACE));
    EXPECT_GT(std::stoi(utf16_to_utf8(shown(d, 1368))), 10);
    EXPECT_GT(std::stoi(utf16_to_utf8(shown(d, 1369))), 10);
    EXPECT_GT(std::stoi(utf16_to_utf8(shown(d, 1370))), 0);
    EXPECT_FALSE(visible(d, 1547));
    EXPECT_GT(pixels_not(GetDlgItem(d, IDC_OV_PLANT_OUTLINE), RGB(192, 192, 192)), 20);
    EXPECT_GT(pixels_not(GetDlgItem(d, IDC_OV_PLANT_RAYTRACE), RGB(54, 227, 252)), 20);
    UpdateWindow(d);
    EXPECT_GT(check_dialog_look(d, sandbox("plant_editor.png")), 10);
    // The picture shows the numbers the fields hold.
    const Picture picture = read_png(sandbox("plant_editor.png"));
    EXPECT_GT(text_pixels(picture, GetDlgItem(d, 1369)), 10) << "leaves";
    EXPECT_GT(text_pixels(picture, GetDlgItem(d, 1370)), 10) << "memory";
  });
  cancel();
  EXPECT_EQ(0, run(&p));
  free_plant(p);
}

}  // namespace
