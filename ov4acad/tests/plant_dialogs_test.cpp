// The plant dialogs as a person uses them: a new plant's size from its definition, height and
// diameter tied and kept in the definition's range, a groundcover refused for a tree, the name's
// length, the group dialog for groundcovers, the manager switching and deleting the drawing's
// plants, the instance edit of a plant no library holds, and the dialogs' texts unclipped.
#include "light_drawing.h"

#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"
#include "dialogs/resource_ids.h"
#include "host_parts.h"
#include "ov3/host_callbacks.h"
#include "ov3/plant.h"
#include "ov3/plant_editor.h"
#include "ov4acad/plant_dialogs.h"
#include "ov4acad/plants.h"
#include "ov4acad/scene_hooks.h"
#include "ov3/sys_calls.h"
#include "ov4acad/units.h"

#include <win32/commctrl.h>
#include <win32/messagebox.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

std::u16string text_of(HWND dialog, int id) {
  WCHAR t[1024] = {};
  GetDlgItemTextW(dialog, id, t, 1024);
  return t;
}

bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// The rows of the manager's list, each its four cells.
std::vector<std::vector<std::u16string>> rows(HWND dialog) {
  HWND list = GetDlgItem(dialog, 1434);
  std::vector<std::vector<std::u16string>> out;
  const int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::vector<std::u16string> row;
    for (int c = 0; c < 4; ++c) {
      WCHAR t[1024] = {};
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.iSubItem = c;
      item.pszText = t;
      item.cchTextMax = 1024;
      SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      row.push_back(t);
    }
    out.push_back(row);
  }
  return out;
}

// The person selects these rows of the manager's list (Control-clicks).
void select_rows(std::vector<int> which) {
  ovw::script_look([which](HWND d) {
    HWND list = GetDlgItem(d, 1434);
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&none));
    for (int i : which) {
      LVITEMW on{};
      on.stateMask = LVIS_SELECTED;
      on.state = LVIS_SELECTED;
      SendMessageW(list, LVM_SETITEMSTATE, WPARAM(i), reinterpret_cast<LPARAM>(&on));
    }
  });
}

class PlantDialogs : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    use_core_resources();  // the plant library browser is the core's
    // Lengths are shown and read in the drawing's units by the render host.
    ov_host.host_format_io = host_format_io;
    ASSERT_EQ(acdbRegApp(u"OV3_PLANT"), RTNORM);
    CreateDirectoryW(u"C:\\PlantDialogs", nullptr);
    u16cpy(ov_support_dir, u"C:\\PlantDialogs\\");
    u16cpy(ov_home_dir, u"C:\\PlantDialogs\\");
    HANDLE file = ov_plantfile_open(u"C:\\PlantDialogs\\Yard.plib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    add(file, u"Wide", pl_standard_tree_template(), 0.1, 0.5);
    add(file, u"Small", pl_standard_tree_template(), 0.05, 0.1);
    add(file, u"Moss", pl_standard_groundcover_template(), 0.5, 2.0);
    CloseHandle(file);
    ov4::reset_host_parts();
    ovw::script_clear();
    ovw::msgbox_clear();
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    ov_term_plant_ui();
    ac_plant_insert_ui(1);
    ov_support_dir[0] = ov_home_dir[0] = 0;
    ov_host.host_format_io = nullptr;
    ov4::set_resource_module(nullptr);
    if (resources) FreeLibrary(resources);
    LightDrawing::TearDown();
  }
  static void add(HANDLE file, const char16_t* key, _OV3_PLANT* p, double low, double high) {
    p->min_radius = low;
    p->max_radius = high;
    ASSERT_NE(0u, ov_plantfile_add_record(file, key, p));
    ov_free_plant(p);
  }
  static ac_plant_instance record(const char16_t* name, const char16_t* instance = u"") {
    ac_plant_instance p{};
    std::u16string(name).copy(p.plant_name, 511);
    std::u16string(u"Yard").copy(p.library, 259);
    std::u16string(instance).copy(p.instance_name, 255);
    p.diameter = 1.0;
    p.seed = 3;
    p.season = 3;
    p.foliage_density = p.scale_value = 1.0f;
    p.x_axis[0] = p.y_axis[1] = p.z_axis[2] = 1;
    return p;
  }
  // A plant placed in the drawing at (x, 0, 0).
  static void place(const char16_t* name, const char16_t* instance, double x) {
    ac_plant_insert_ui(0);
    ac_plant_instance p = record(name, instance);
    p.points[0][0] = x;
    ASSERT_EQ(ac_insert_plant(&p), 1);
  }
  // The height-to-radius ratio the library keeps for a definition.
  static double ratio_of(const char16_t* name) {
    double radii[2], ratio = 0;
    int flags = 0;
    EXPECT_EQ(ov_get_plant_info(name, u"Yard", radii, &ratio, &flags), 1);
    return ratio;
  }
  HMODULE resources = nullptr;
};

// A new plant starts at the smaller of 0.3 and 0.8 x the sum of its definition's radii, its height
// diameter / 2 x the ratio; a diameter typed below twice the smallest radius becomes that, and the
// height follows.
TEST_F(PlantDialogs, NewPlantSizeComesFromTheDefinitionAndStaysInItsRange) {
  struct Case {
    const char16_t* plant;
    double start;
    const char16_t* typed;
    double kept;
  };
  for (const Case& c : {Case{u"Wide", 0.3, u"0.05", 0.2}, Case{u"Small", 0.12, u"5", 0.2}}) {
    SCOPED_TRACE(std::string(c.plant, c.plant + 4));
    const double ratio = ratio_of(c.plant);
    ASSERT_GT(ratio, 0.0);
    *ac_plant_working_copy() = record(c.plant);
    std::u16string shown[2];
    ovw::script_look([&](HWND d) {
      shown[0] = text_of(d, 1466);
      shown[1] = text_of(d, 1230);
      EXPECT_FALSE(enabled(d, 1264)) << "a new plant keeps its definition";
    });
    ovw::script_type(1466, c.typed);
    ovw::script_type(1018, u"Tree");
    ovw::script_look([&](HWND d) {
      EXPECT_NEAR(u16tod(text_of(d, 1466).c_str(), nullptr), c.kept, 1e-4);
      EXPECT_NEAR(u16tod(text_of(d, 1230).c_str(), nullptr), c.kept * 0.5 * ratio, 1e-4);
    });
    ovw::script_click(IDOK);
    ASSERT_EQ(ac_plant_dialog(nullptr, 1), 1);
    EXPECT_NEAR(u16tod(shown[0].c_str(), nullptr), c.start, 1e-4);
    EXPECT_NEAR(u16tod(shown[1].c_str(), nullptr), c.start * 0.5 * ratio, 1e-4);
    const ac_plant_instance& w = *ac_plant_working_copy();
    EXPECT_NEAR(w.diameter, c.kept, 1e-6);  // the library keeps radii as floats
    EXPECT_EQ(w.regenerate, 1);
  }
}

// Choosing a groundcover for a tree is refused with its message, and the tree keeps its definition;
// the name takes no more characters than its field holds with its end.
TEST_F(PlantDialogs, GroundcoverForATreeIsRefusedAndTheNameKeepsToItsField) {
  *ac_plant_working_copy() = record(u"Wide", u"Oak by the gate");
  const std::u16string long_name(300, u'x');
  ovw::script_type(1018, long_name);
  ovw::script_type(1465, u"0.5");
  ovw::script_look([](HWND d) { EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(d, 1018)), 255); });
  ovw::script_click(1264);
  ovw::script_look([](HWND browser) {
    ASSERT_GE(ov_listview_seek(GetDlgItem(browser, IDC_OV_MATLIB_LIST), u"Moss"), 0);
  });
  ovw::script_click(IDOK);  // the browser's
  ovw::script_look([](HWND d) { EXPECT_EQ(text_of(d, 1441), u"Yard\\\\Wide"); });
  ovw::script_click(IDOK);
  ASSERT_EQ(ac_plant_dialog(nullptr, 0), 1);
  const std::vector<ovw::MsgBoxRecord> boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, ac_text(3045));
  EXPECT_EQ(boxes[0].caption, ac_text(3046));
  const ac_plant_instance& w = *ac_plant_working_copy();
  EXPECT_EQ(std::u16string(w.plant_name), u"Wide");
  EXPECT_EQ(std::u16string(w.instance_name), long_name.substr(0, 255));
  EXPECT_FLOAT_EQ(w.foliage_density, 0.5f);
}

// With only groundcovers the group dialog offers no prune and no scale; with a tree among them it
// does.
TEST_F(PlantDialogs, GroupOfGroundcoversOffersNoPruneAndNoScale) {
  for (bool with_tree : {false, true}) {
    ac_plant_instance plants[2] = {record(u"Moss"), record(with_tree ? u"Wide" : u"Moss")};
    plants[0].flags = AC_PLANT_GROUNDCOVER;
    plants[1].flags = with_tree ? 0 : AC_PLANT_GROUNDCOVER;
    plants[0].next = &plants[1];
    std::vector<bool> on;
    ovw::script_look([&](HWND d) {
      for (int id : {1467, 1473, 1466, 1443, 1462}) on.push_back(enabled(d, id));
      EXPECT_EQ(IsDlgButtonChecked(d, 1192), BST_CHECKED);
    });
    if (with_tree) {
      ovw::script_click(1467);
      ovw::script_type(1443, u"5");
      ovw::script_type(1460, u"0.4");
    }
    ovw::script_click(IDOK);
    ASSERT_EQ(ac_plant_group_dialog(nullptr, plants), 1);
    EXPECT_EQ(on, std::vector<bool>(5, with_tree));
    const ac_plant_group_edit& g = *ac_plant_group_record();
    EXPECT_EQ(g.list, plants);
    EXPECT_EQ(g.kinds, with_tree ? 1 : 0);
    EXPECT_EQ(g.flags, with_tree ? 0x2 : 0);
    EXPECT_FLOAT_EQ(g.size_factor, with_tree ? 2.0f : 1.0f);
    EXPECT_FLOAT_EQ(g.prune, with_tree ? 0.4f : 0.0f);
  }
}

// The manager lists the drawing's plants; switching one off shows it off; deleting asks with the
// one-plant or the several-plants question, No keeps them, Yes erases them.
TEST_F(PlantDialogs, ManagerSwitchesAndDeletesTheDrawingsPlants) {
  ASSERT_NO_FATAL_FAILURE(place(u"Wide", u"Gate", 0));
  ASSERT_NO_FATAL_FAILURE(place(u"Small", u"", 5));
  std::vector<std::vector<std::u16string>> before, switched, kept, after;
  ovw::script_look([&](HWND d) {
    before = rows(d);
    EXPECT_FALSE(enabled(d, 1147));
  });
  select_rows({0});
  ovw::script_look([&](HWND d) { EXPECT_TRUE(enabled(d, 1149)); });
  ovw::script_click(1151);
  ovw::script_look([&](HWND d) { switched = rows(d); });
  select_rows({0, 1});
  ovw::script_click(1149);
  ovw::script_look([&](HWND d) { kept = rows(d); });
  select_rows({1});
  ovw::script_click(1149);
  ovw::script_look([&](HWND d) { after = rows(d); });
  ovw::script_click(IDOK);
  ovw::msgbox_push_answer(IDNO);
  ovw::msgbox_push_answer(IDYES);
  EXPECT_EQ(ac_plants_dialog(nullptr), IDOK);

  ASSERT_EQ(before.size(), 2u);
  const std::u16string on = ac_text(3086), off = ac_text(3085), medium = ac_text(3088);
  std::vector<std::u16string> gate = {u"Gate", u"Yard\\\\Wide", on, medium};
  std::vector<std::u16string> unnamed = {ac_text(3084), u"Yard\\\\Small", on, medium};
  std::vector<std::vector<std::u16string>> both = {gate, unnamed};
  if (before[0][0] != u"Gate") std::swap(both[0], both[1]);
  EXPECT_EQ(before, both);
  ASSERT_EQ(switched.size(), 2u);
  EXPECT_EQ(switched[0][0], before[0][0]);
  EXPECT_EQ(switched[0][2], off);
  EXPECT_EQ(switched[1][2], on);
  EXPECT_EQ(kept, switched);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], switched[0]);
  const std::vector<ovw::MsgBoxRecord> boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, ac_text(3120));
  EXPECT_EQ(boxes[1].text, ac_text(3121));
  EXPECT_EQ(boxes[1].caption, ac_text(3122));
}

// A plant no library holds: the dialog never opens, the answer is 0 and the record comes back as it
// was given.
TEST_F(PlantDialogs, InstanceEditOfAPlantNoLibraryHoldsAnswersZeroAndKeepsTheRecord) {
  ac_plant_instance p = record(u"Nowhere", u"Lost");
  p.diameter = 7.5;
  const ac_plant_instance given = p;
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_edit_plant_instance(nullptr, &p, doc), 0);
  EXPECT_EQ(std::memcmp(&p, &given, sizeof p), 0);
  EXPECT_EQ(ovw::script_pending(), 1u) << "no dialog opened";
}

// Dialog 7 of the dialog loop is the manager; other numbers go on.
TEST_F(PlantDialogs, LoopDialogSevenIsTheManager) {
  bool looked = false;
  ovw::script_look([&](HWND d) { looked = GetDlgItem(d, 1434) != nullptr; });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ov4::host_parts().loop_dialog(7, nullptr), IDCANCEL);
  EXPECT_TRUE(looked);
}

TEST_F(PlantDialogs, AllThreeDialogsShowTheirTextsUnclipped) {
  int looked[3] = {};
  *ac_plant_working_copy() = record(u"Wide");
  ovw::script_look([&](HWND d) { looked[0] = check_dialog_look(d, temp_path("plant_instance.png")); });
  ovw::script_click(IDCANCEL);
  ac_plant_dialog(nullptr, 0);
  ovw::script_look([&](HWND d) { looked[1] = check_dialog_look(d, temp_path("plant_manager.png")); });
  ovw::script_click(IDCANCEL);
  ac_plants_dialog(nullptr);
  ac_plant_instance tree = record(u"Wide");
  ovw::script_look([&](HWND d) { looked[2] = check_dialog_look(d, temp_path("plant_group.png")); });
  ovw::script_click(IDCANCEL);
  ac_plant_group_dialog(nullptr, &tree);
  EXPECT_GT(looked[0], 12);
  EXPECT_GT(looked[1], 12);
  EXPECT_GT(looked[2], 10);
}

}  // namespace
