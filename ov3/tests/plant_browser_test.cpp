// The plant library browser driven as a person drives it over a library of a few plants: which
// slot a record picked goes to, seasons redrawing one slot, OK answering the record, a plant made
// from a template and edited, and records deleted.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "control_dialog_support.h"
#include "dialogs/resource_ids.h"
#include "image/gamma.h"
#include "library_views.h"
#include "ov3/library_file.h"
#include "ov3/plant.h"
#include "ov3/plant_editor.h"
#include "ov3/plant_previewer.h"
#include "ov3/strings.h"
#include "ov_test_files.h"
#include "win32/messagebox.h"
#include "win32/user_script.h"

namespace {

using ov_test::host;

// The file lies in the folder SetUp makes the support folder, and its stem is the library name
// browse passes by default.
const WCHAR kGarden[] = u"C:\\PlantBrowse\\Garden.plib";

// Compares the whole row text, case included, and gives -1 when no row has it, which the deletion
// test relies on.
int row_of(HWND list, const std::u16string& name) {
  auto all = libviews::rows(list);
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == name) return int(i);
  return -1;
}

// The person selects the record's row alone, as a click on it does.
void click_row(const std::u16string& name) {
  // The name is captured by value because the step is only queued here and runs later, inside
  // browse(), when the caller's string is gone.
  ovw::script_look([name](HWND d) {
    HWND list = GetDlgItem(d, IDC_OV_MATLIB_LIST);
    const int row = row_of(list, name);
    ASSERT_GE(row, 0) << utf16_to_utf8(name);
    ov_listview_select_single_item(list, row);
  });
}

// The person selects a folder of the tree, opening the items on the way.
void select_folder(const std::vector<std::u16string>& path) {
  ovw::script_look([path](HWND d) {
    HWND tree = GetDlgItem(d, IDC_OV_LIB_TREE);
    HTREEITEM item = nullptr;
    // The item starts null, so the first name is sought at the root. Each later pass expands the
    // item found before and then looks among its children.
    for (const auto& name : path) {
      if (item) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
      item = libviews::child_named(tree, item, name);
      ASSERT_NE(nullptr, item) << utf16_to_utf8(name);
    }
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  });
}

// A failed query is reported and the view stays zeroed, so callers then see clear flags and a null
// key.
_OV3_PLANT_SLOT_VIEW slot(int i) {
  _OV3_PLANT_SLOT_VIEW v{};
  EXPECT_EQ(1, ov_plant_library_slot(i, &v));
  return v;
}
std::u16string key_of(int i) {
  const _OV3_PLANT_SLOT_VIEW v = slot(i);
  return v.key ? v.key : u"";
}
// Bit 1 of the flags marks the current slot; -1 means that none of the nine indices has it.
int current_slot() {
  for (int i = 0; i < 9; ++i)
    if (slot(i).flags & 1) return i;
  return -1;
}

// GetMenuState gives -1 for an id the menu lacks, which has the bit set too, so a missing command
// also counts as grayed.
bool grayed(HWND dialog, UINT id) { return (GetMenuState(GetMenu(dialog), id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

class PlantBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    use_core_resources();
    ov_build_gamma_tables();
    std::filesystem::remove_all(host("PlantBrowse"));
    std::filesystem::create_directories(host("PlantBrowse/home"));
    u16cpy(ov_home_dir, u"C:\\PlantBrowse\\home\\");
    u16cpy(ov_support_dir, u"C:\\PlantBrowse\\");
    // Opened without sharing, so the handle has to be closed before the browser can open the
    // library.
    HANDLE f = ov_plantfile_open(kGarden, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    for (const char16_t* key : {u"Trees\\Ash", u"Trees\\Elm", u"Trees\\Oak"}) {
      _OV3_PLANT* p = pl_standard_tree_template();
      ASSERT_NE(0u, ov_plantfile_add_record(f, key, p));
      free_plant(p);
    }
    _OV3_PLANT* moss = pl_standard_groundcover_template();
    ASSERT_NE(0u, ov_plantfile_add_record(f, u"Cover\\Moss", moss));
    free_plant(moss);
    CloseHandle(f);
    // A setting that outlives the test: TearDown turns it on again.
    ov_set_plantlib_interactive_save(0);
    ovw::script_clear();
    ovw::msgbox_clear();
    ovw::user_set_screen_size(1280, 1024);
  }
  void TearDown() override {
    ov_term_plant_ui();
    ov_set_plantlib_interactive_save(1);
    ovw::user_set_screen_size(1280, 1024);
    ov_support_dir[0] = 0;
    ov_home_dir[0] = 0;
    ovw::script_clear();
  }
  // Runs the steps queued beforehand, so a test scripts everything first and calls this last. Both
  // buffers go in as the starting record and come back as the answer; the tests see 2 for OK and 0
  // for cancel.
  int browse(const std::u16string& key = u"Trees\\Oak", const std::u16string& lib = u"Garden") {
    u16cpy(name, key.c_str());
    u16cpy(library, lib.c_str());
    const int answer = ov_plant_library(name, library, nullptr);
    EXPECT_EQ(ovw::script_pending(), 0u) << "the browser ended before the person did all";
    // Steps left over would otherwise run in the next dialog.
    ovw::script_clear();
    return answer;
  }
  WCHAR name[512];
  WCHAR library[260];
};

TEST_F(PlantBrowser, RecordsFillTheSlotsInTurnAndOneShownAlreadyIsMadeCurrent) {
  ovw::script_look([](HWND d) {
    EXPECT_EQ(u"Plant Library", window_text(d));
    EXPECT_EQ(u"Trees\\Oak", key_of(0));  // the first selection fills slot 0
    EXPECT_EQ(0, current_slot());
    EXPECT_FALSE(grayed(d, IDM_OV_MAT_EDIT));
  });
  click_row(u"Elm");
  ovw::script_look([](HWND) {
    EXPECT_EQ(u"Trees\\Elm", key_of(1));
    EXPECT_EQ(1, current_slot());
  });
  click_row(u"Oak");
  ovw::script_look([](HWND d) {
    EXPECT_EQ(0, current_slot());
    // Bit 2 still clear in slot 2 shows that picking Oak again filled no third slot.
    EXPECT_EQ(0u, slot(2).flags & 2);
    EXPECT_GT(slot(0).passes, 0);
    EXPECT_GT(check_dialog_look(d, std::string(ov_test_sandbox()) + "/plant_browser.png"), 2);
  });
  // A season chosen for slot 1 draws slot 1 again and no other.
  int passes0 = 0, passes1 = 0;
  // The counts are read in a step of their own, just before the season changes, and kept in locals
  // that live until browse() returns.
  ovw::script_look([&](HWND) {
    passes0 = slot(0).passes;
    passes1 = slot(1).passes;
  });
  ovw::script_choose(1392, u"Winter");
  ovw::script_look([&](HWND d) {
    // Paints what is still pending now, so that the pass counts below include it.
    UpdateWindow(d);
    EXPECT_EQ(6, slot(1).season);
    EXPECT_EQ(passes1 + 1, slot(1).passes);
    EXPECT_EQ(passes0, slot(0).passes);
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(2, browse());
  // The answer is the record of current slot 0, although slot 1 was the last one changed.
  EXPECT_EQ(u"Trees\\Oak", std::u16string(name));
  EXPECT_EQ(u"Garden", std::u16string(library));
}

TEST_F(PlantBrowser, WithBothSlotsOfTheNarrowTemplateFullTheSlotAfterTheCurrentIsReplaced) {
  // Set before browse() opens the dialog, since the screen size decides the template.
  ovw::user_set_screen_size(640, 480);
  click_row(u"Elm");
  click_row(u"Ash");
  ovw::script_look([](HWND d) {
    EXPECT_EQ(nullptr, GetDlgItem(d, 1417));
    // Oak opens in slot 0 and Elm takes slot 1. With slot 1 current, the next one wraps round to
    // 0, so Ash replaces Oak.
    EXPECT_EQ(u"Trees\\Ash", key_of(0));
    EXPECT_EQ(u"Trees\\Elm", key_of(1));
    EXPECT_EQ(0, current_slot());
  });
  cancel();
  EXPECT_EQ(0, browse());
  EXPECT_EQ(0, name[0]);
}

TEST_F(PlantBrowser, ANewPlantFromATemplateIsEditedInTheCurrentSlotAndRecordsDeleted) {
  // Posted, not sent, so that this step returns before the command opens the editor and the next
  // step can run in it.
  ovw::script_look([](HWND d) { PostMessageW(d, WM_COMMAND, IDM_OV_PLANT_NEW_SEASONAL_TREE, 0); });
  // The editor, over the browser: its waits for the previewer return while it reports.
  ovw::script_look([](HWND d) {
    EXPECT_EQ(u"Plant Editor", window_text(d));
    ASSERT_EQ(1, ov_SetTreePreviewEvent(1, OV3_PLANT_PREVIEW_OUTLINE | OV3_PLANT_PREVIEW_RAYTRACE));
    EXPECT_NE(u"", window_text(GetDlgItem(d, 1368)));
  });
  ok();
  ovw::script_look([](HWND) {
    const _OV3_PLANT* p = slot(0).plant;
    ASSERT_NE(nullptr, p);
    const _OV3_PLANT_COMPONENT* leaf = p->root->branch->branch->part;
    ASSERT_NE(nullptr, leaf);
    EXPECT_FLOAT_EQ(0.3f, leaf->season_presence[0]);
    // Index 6 is the season slot 1 reports after Winter is chosen in the first test: the leaf is
    // absent then.
    EXPECT_FLOAT_EQ(0.0f, leaf->season_presence[6]);
  });
  // Without saving, the editor's OK leaves the view on no record: the person opens the folder.
  select_folder({u"Garden", u"Trees"});
  click_row(u"Elm");
  // The answer is queued ahead of the delete command, whose question takes it.
  ovw::msgbox_push_answer(IDYES);
  ovw::script_look([](HWND d) { PostMessageW(d, WM_COMMAND, IDM_OV_MAT_DELETE, 0); });
  ovw::script_look([](HWND d) {
    HWND list = GetDlgItem(d, IDC_OV_MATLIB_LIST);
    EXPECT_EQ(-1, row_of(list, u"Elm"));
    EXPECT_GE(row_of(list, u"Oak"), 0);
    // With Elm's row gone no record is selected, so there is nothing to edit.
    EXPECT_TRUE(grayed(d, IDM_OV_MAT_EDIT));
  });
  cancel();
  EXPECT_EQ(0, browse());
  // Read from the file itself: the deletion has to be there even though the browser was cancelled.
  HANDLE f = ov_plantfile_open(kGarden, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  EXPECT_EQ(nullptr, ov_plantfile_read_record(f, u"Trees\\Elm"));
  CloseHandle(f);
}

}  // namespace
