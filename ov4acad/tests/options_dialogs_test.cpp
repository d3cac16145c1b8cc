// The control window's search paths sheet and statistics sheet, and the spherical panorama settings an
// outside program asks for, each used as a person would: folders added, refused, moved and removed,
// the radiosity warning switched off; the statistics of an empty and a filled document; the
// panorama's sizes chosen and the record left alone on Cancel.
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "control_window_support.h"
#include "dialog_test_support.h"
#include "host_parts.h"
#include "light_drawing.h"
#include "radiosity_run.h"
#include "render_windows.h"
#include "rt_run.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/search_paths.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/lights_dialog.h"
#include "ov4acad/outside_api.h"
#include "ov4acad/search_paths_dialog.h"
#include "ov4acad/spherical_settings.h"
#include "ov4acad/statistics_sheet.h"

#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/prsht.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

// Both warning helpers and the fixture's SetUp use this path under HKEY_LOCAL_MACHINE, so the
// value the tests set, read and delete is one and the same.
const WCHAR kMiscKey[] = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous";

// The page a sheet shows, or the dialog itself.
HWND shown_page(HWND dialog) {
  // A window that is not a property sheet leaves this message unanswered and gives 0, so the
  // dialog itself is used. That lets the helpers below serve both the sheets and the plain
  // panorama dialog. A control of the sheet's frame, such as its buttons, must be fetched from the
  // sheet handle directly.
  HWND page = reinterpret_cast<HWND>(SendMessageW(dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
  return page ? page : dialog;
}
std::u16string text_of(HWND dialog, int id) {
  WCHAR text[600] = u"";
  GetDlgItemTextW(shown_page(dialog), id, text, 600);
  return text;
}
bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(shown_page(dialog), id)) != FALSE; }
bool ticked_box(HWND dialog, int id) { return IsDlgButtonChecked(shown_page(dialog), id) == BST_CHECKED; }

// Gives an empty string when OV_REGISTRY is not set, because building a std::string from a null
// pointer is not allowed.
std::string registry_file() {
  const char* env = std::getenv("OV_REGISTRY");
  return env ? env : "";
}

// The directories of a list kind as the core keeps them in the registry.
std::vector<std::u16string> stored_list(int kind) {
  _OV3_SEARCH_PATH* list = nullptr;
  // The general search list has a reader of its own, while the other kinds go through the call
  // that takes the kind.
  if (kind == OV_SEARCH_PATH_SEARCH) ov_get_search_path(&list);
  else ov_get_search_path_ex(&list, kind);
  std::vector<std::u16string> out;
  // The texts are copied before the list is freed. A node without a directory comes out as an
  // empty string, so it still counts in the comparison.
  for (_OV3_SEARCH_PATH* n = list; n; n = n->next) out.push_back(n->directory ? n->directory : u"");
  ov_free_search_path(list);
  return out;
}

// Saves the folders in the order given. With no folders the head stays null, which is how SetUp
// empties a list.
void store_list(int kind, std::vector<std::u16string> dirs) {
  _OV3_SEARCH_PATH* head = nullptr;
  // Points at the link to fill next, first the head and then the last node's next, so appending
  // needs no special case for the first folder.
  _OV3_SEARCH_PATH** tail = &head;
  for (const std::u16string& d : dirs) {
    // Node and text both come from the core's allocators, since the finished list is given to
    // ov_free_search_path. The zeroed memory also ends the list, as the last node's next is
    // already null.
    auto* n = static_cast<_OV3_SEARCH_PATH*>(ov_calloc(1, sizeof(_OV3_SEARCH_PATH)));
    n->directory = ov_dupestring(d.c_str());
    *tail = n;
    tail = &n->next;
  }
  ov_save_search_path_ex(head, kind);
  ov_free_search_path(head);
}

std::vector<std::u16string> listed(HWND d) { return item_texts(GetDlgItem(shown_page(d), 1290)); }

std::u16string warning_value() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMiscKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<none>";
  BYTE data[64] = {};
  // Two bytes fewer than the buffer are offered, so the last character stays zero and the text is
  // terminated even if the stored value has no terminator.
  DWORD size = sizeof data - 2, type = 0;
  const LONG r = RegQueryValueExW(key, u"WARNING_RADIOSITY", nullptr, &type, data, &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? std::u16string(reinterpret_cast<const char16_t*>(data)) : u"<none>";
}

// The ASSERT needs a function returning void and leaves this helper only; the calling test goes on
// after it.
void set_warning_value(const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMiscKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // REG_SZ data is counted in bytes with its terminator: "abc" is (3 + 1) * 2 = 8 bytes.
  RegSetValueExW(key, u"WARNING_RADIOSITY", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * 2));
  RegCloseKey(key);
}

// Fixture for the sheets. A test starts with the three folder lists empty, no stored warning
// value, and a drive P: holding three folders to browse to. Dialogs are driven by a script queued
// beforehand, which is played while the modal call runs.
class OptionsDialogs : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the set-up would go on with a half-built drawing.
    if (HasFatalFailure()) return;
    use_core_resources();
    resources = LoadLibraryW(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ovw::script_clear();
    ovw::msgbox_clear();
    // The lists are kept in the registry and would otherwise carry over from one test to the next.
    for (int kind = 1; kind <= 3; ++kind) store_list(kind, {});
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMiscKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      // With the value gone the warning box starts from its default, which the Cancel and OK test
      // relies on.
      RegDeleteValueW(key, u"WARNING_RADIOSITY");
      RegCloseKey(key);
    }
    // Folders the browser can choose, on a drive of their own.
    namespace fs = std::filesystem;
    drive = ovw_drives_root() + "/P";
    // Clears what an interrupted earlier run may have left on the drive before the folders are
    // made again.
    fs::remove_all(drive);
    for (const char* d : {"renders", "textures", "libraries"}) fs::create_directories(drive + "/" + d);
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    // The module is taken out of use before it is freed, so the program does not keep a handle to
    // an unloaded library.
    ov4::set_resource_module(nullptr);
    if (resources) FreeLibrary(resources);
    std::filesystem::remove_all(drive);
    LightDrawing::TearDown();
  }

  // Opens the sheet on the Paths page of the kind, runs `steps` there and presses the button.
  static int sheet(const std::u16string& kind, const std::function<void()>& steps, int button = IDOK) {
    // An empty kind queues no choice, so the sheet opens on whichever kind it shows by itself. The
    // tests use this to see the remembered kind and to go straight to the other page.
    if (!kind.empty()) ovw::script_choose(1179, kind);
    // The steps merely queue actions. Looks placed among them run later, inside
    // ac_search_paths_dialog, so what they capture by reference must outlive that call.
    steps();
    ovw::script_click(button);
    const int r = ac_search_paths_dialog(nullptr);
    // Nothing may be left in the queue: a leftover step means the dialog closed early or a control
    // was never reached. The clear that follows keeps such a step out of the next dialog.
    EXPECT_EQ(ovw::script_pending(), 0u);
    ovw::script_clear();
    return r;
  }
  // The click opens the folder browser and the queued answer is what it returns, so the two must
  // stay together and in this order.
  static void browse_to(const std::u16string& folder) {
    ovw::script_click(1291);
    ovw::script_file_answer(folder);
  }

  HMODULE resources = nullptr;
  std::string drive;
};

TEST_F(OptionsDialogs, FoldersAreAddedWithoutTrailingBackslashAndNetworkPathsRefused) {
  EXPECT_GT(sheet(u"General Search", [] {
              browse_to(u"P:\\renders\\");
              browse_to(u"P:\\");
              browse_to(u"\\\\server\\share");
              ovw::script_click(1291);
              ovw::script_file_cancel();
            }),
            0);
  // Four attempts leave two entries: the backslash goes even from the drive's root, so "P:\" is
  // kept as "P:", while the network share and the cancelled browse add nothing.
  EXPECT_EQ(stored_list(OV_SEARCH_PATH_SEARCH), (std::vector<std::u16string>{u"P:\\renders", u"P:"}));
  // The output list holds one folder at most: with one there, adding is refused.
  bool add_enabled[2] = {true, false};
  sheet(u"Output", [&] {
    ovw::script_look([&](HWND d) { add_enabled[0] = enabled(d, 1291); });
    browse_to(u"P:\\renders");
    ovw::script_look([&](HWND d) { add_enabled[1] = enabled(d, 1291); });
  });
  EXPECT_TRUE(add_enabled[0]);
  EXPECT_FALSE(add_enabled[1]);
  EXPECT_EQ(stored_list(OV_SEARCH_PATH_OUTPUT), (std::vector<std::u16string>{u"P:\\renders"}));
  // The kind chosen last is shown at the next opening.
  EXPECT_EQ(ac_search_path_kind(), OV_SEARCH_PATH_OUTPUT);
  std::u16string kind_shown;
  sheet(u"", [&] { ovw::script_look([&](HWND d) { kind_shown = text_of(d, 1179); }); }, IDCANCEL);
  EXPECT_EQ(kind_shown, u"Output");
}

TEST_F(OptionsDialogs, FoldersMoveEditAndRemove) {
  // The order then runs textures, libraries, renders; after the move down libraries, textures,
  // renders; after the removal libraries, textures; and after the edit of the first row renders,
  // textures.
  store_list(OV_SEARCH_PATH_LIBRARY, {u"P:\\textures", u"P:\\libraries", u"P:\\renders"});
  struct Look {
    std::vector<std::u16string> items;
    bool up, down, edit;
  } looks[3];
  auto look_at = [&](int i) {
    // The index is captured by value because the look runs when the sheet is open, long after this
    // call of look_at has returned.
    ovw::script_look([&, i](HWND d) { looks[i] = {listed(d), enabled(d, 1149), enabled(d, 1150), enabled(d, 1147)}; });
  };
  sheet(u"Library Search", [&] {
    look_at(0);
    ovw::script_choose_index(1290, 0);
    look_at(1);
    ovw::script_click(1150);  // down: the first changes places with the second
    ovw::script_choose_index(1290, 2);
    look_at(2);
    ovw::script_click(1115);  // the last removed
    ovw::script_choose_index(1290, 0);
    ovw::script_click(1147);  // edited in the path-edit dialog; the trailing backslash goes
    ovw::script_type(1438, u"P:\\renders\\");
    ovw::script_click(IDOK);
  });
  EXPECT_EQ(looks[0].items, (std::vector<std::u16string>{u"P:\\textures", u"P:\\libraries", u"P:\\renders"}));
  // Before a row is selected the move and edit buttons are all off. After that the first row
  // cannot go up and the last cannot go down.
  EXPECT_FALSE(looks[0].up || looks[0].down || looks[0].edit);
  EXPECT_FALSE(looks[1].up);
  EXPECT_TRUE(looks[1].down && looks[1].edit);
  EXPECT_EQ(looks[2].items, (std::vector<std::u16string>{u"P:\\libraries", u"P:\\textures", u"P:\\renders"}));
  EXPECT_TRUE(looks[2].up);
  EXPECT_FALSE(looks[2].down);
  EXPECT_EQ(stored_list(OV_SEARCH_PATH_LIBRARY), (std::vector<std::u16string>{u"P:\\renders", u"P:\\textures"}));
}

TEST_F(OptionsDialogs, CancelLeavesTheRegistryAndOkWritesTheWarningSwitch) {
  store_list(OV_SEARCH_PATH_SEARCH, {u"P:\\textures"});
  const std::string before = read_file(registry_file());
  // Two empty texts would compare equal and prove nothing, so the file must have content before
  // the cancelled sheet is opened.
  ASSERT_FALSE(before.empty());
  // Something is changed on both pages before Cancel, and the whole registry file is compared, so
  // a write from either page would show.
  sheet(u"General Search", [] {
    browse_to(u"P:\\renders");
    ovw::script_choose_index(IDC_PROPSHEET_TAB, 1);
    ovw::script_click(1180);
  }, IDCANCEL);
  EXPECT_EQ(read_file(registry_file()), before);
  // Without a value the box is ticked; unticked and confirmed it writes "0", and the lights dialog's
  // warning is not shown any more.
  bool ticked = false;
  sheet(u"", [&] {
    ovw::script_choose_index(IDC_PROPSHEET_TAB, 1);
    ovw::script_look([&](HWND d) { ticked = ticked_box(d, 1180); });
    ovw::script_click(1180);
  });
  EXPECT_TRUE(ticked);
  EXPECT_EQ(warning_value(), u"0");
  // No answer is queued for a dialog here; the call must return 1 by itself.
  EXPECT_EQ(ac_radiosity_warning(nullptr), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  // A value that is no number shows the box ticked.
  set_warning_value(u"abc");
  sheet(u"", [&] {
    ovw::script_choose_index(IDC_PROPSHEET_TAB, 1);
    ovw::script_look([&](HWND d) { ticked = ticked_box(d, 1180); });
  });
  EXPECT_TRUE(ticked);
  // The box was not touched, yet OK replaced the unreadable "abc" with "1": confirming writes the
  // state of the box, not just a change to it.
  EXPECT_EQ(warning_value(), u"1");
}

TEST_F(OptionsDialogs, AFailedWarningWriteIsReported) {
  // A folder where the registry's replacement file would go makes every write fail.
  const std::string blocker = registry_file() + "." + std::to_string(getpid()) + ".tmp";
  sheet(u"General Search", [&] {
    browse_to(u"P:\\renders");
    // The folder is created from inside the open sheet, after SetUp and the opening have done
    // their own registry work, so it is the writes made on OK that fail.
    ovw::script_look([&](HWND) { std::filesystem::create_directories(blocker); });
  });
  // Removed before anything is checked, so that later registry writes work again even if an ASSERT
  // below ends the test.
  std::filesystem::remove_all(blocker);
  const std::vector<ovw::MsgBoxRecord> boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::u16string(ac_text(4507)));
}

// ---- Statistics -----------------------------------------------------------------------------------

class StatisticsSheet : public OptionsDialogs {
 protected:
  // The texts of each page's controls, read while the sheet is open.
  std::vector<std::vector<std::u16string>> look(const std::vector<std::vector<int>>& ids,
                                                const std::function<void(HWND)>& between = nullptr) {
    std::vector<std::vector<std::u16string>> out(ids.size());
    // Entry p of the ids belongs to page p. An empty entry still visits its page but reads
    // nothing, which keeps the results in step with the page numbers.
    for (size_t p = 0; p < ids.size(); ++p) {
      ovw::script_choose_index(IDC_PROPSHEET_TAB, int(p));
      // p is captured by value because the looks run after the loop has ended; the rest may be
      // references, as the sheet opens and closes before this function returns.
      ovw::script_look([&, p](HWND d) {
        if (between) between(d);
        for (int id : ids[p]) out[p].push_back(text_of(d, id));
      });
    }
    ovw::script_click(IDCANCEL);
    ac_show_statistics_sheet(nullptr);
    EXPECT_EQ(ovw::script_pending(), 0u);
    ovw::script_clear();
    return out;
  }
  const std::vector<int> model_ids{1523, 1524, 1525, 1450, 1196, 1197, 1198, 1200, 1201};
  const std::vector<int> ratio_ids{1244, 1243};
};

TEST_F(StatisticsSheet, AnEmptyDocumentShowsZerosAndTheSheetHasOneCloseButton) {
  // A daylight setting other than 0 adds one to the light count, as the next test shows, so it is
  // switched off to get a zero there.
  doc->daylight = 0;
  bool ok_shown = true;
  std::u16string close;
  auto pages = look({model_ids, {}, ratio_ids, {}, ratio_ids}, [&](HWND d) {
    HWND sheet = d;
    // The buttons belong to the sheet's frame and not to the page, so they are looked up from the
    // handle the look receives.
    ok_shown = IsWindowVisible(GetDlgItem(sheet, IDOK));
    close = window_text(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_EQ(pages[0], std::vector<std::u16string>(9, u"0"));
  EXPECT_EQ(pages[2], (std::vector<std::u16string>{u"0.00", u"0.00"}));
  EXPECT_EQ(pages[4], (std::vector<std::u16string>{u"0.00", u"0.00"}));
  EXPECT_FALSE(ok_shown);
  EXPECT_EQ(close, std::u16string(ac_text(1006)));
}

TEST_F(StatisticsSheet, CountsAreSummedForShowingOnlyAndTheMeshCountsNeedAMesh) {
  // The two groups add up to 110 + 101 * i, a different sum for each index, so a figure taken from
  // the wrong counter is noticed. The 7000s in the document's own totals must neither be shown nor
  // overwritten.
  for (int i = 0; i < 15; ++i) {
    doc->group_a.counters[i] = 10 + i;
    doc->group_b.counters[i] = 100 * (i + 1);
    doc->element_counters[i] = 7000 + i;
  }
  int totals_before[15];
  std::memcpy(totals_before, doc->element_counters, sizeof totals_before);
  doc->light_count = 2;
  // Index 1 gives 11 + 200 = 211, index 8 gives 918 and index 9 gives 1019. The fourth figure is
  // the 2 lights, plus one for daylight. With flag 0x10 the next four are indices 11 to 14, and
  // the last is 1423 + 1524 = 2947.
  struct Case {
    int flags, daylight;
    std::vector<std::u16string> shown;
  } cases[] = {
      {0, 0, {u"211", u"918", u"1019", u"2", u"0", u"0", u"0", u"0", u"0"}},
      {0x10, 4, {u"211", u"918", u"1019", u"3", u"1221", u"1322", u"1423", u"1524", u"2947"}},
      {0x10, 1, {u"211", u"918", u"1019", u"3", u"1221", u"1322", u"1423", u"1524", u"2947"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags + c.daylight);
    ov_document_store_flags(doc, c.flags);
    doc->daylight = c.daylight;
    EXPECT_EQ(look({model_ids})[0], c.shown);
    EXPECT_EQ(std::memcmp(doc->element_counters, totals_before, sizeof totals_before), 0);
  }
}

TEST_F(StatisticsSheet, MemoryTotalIsTheSumAndRefreshShowsANewRendering) {
  // View 1 is cleared first so that the figures read before the refresh are known zeros.
  for (int i = 0; i < 7; ++i) doc->views[1].ray_stats[i] = 0;
  std::vector<std::u16string> before, after;
  std::vector<std::u16string> memory;
  // Seven parts followed by their total; the sum below depends on the total being last.
  const std::vector<int> memory_ids{1202, 1203, 1207, 1205, 1206, 1208, 1209, 1210};
  ovw::script_choose_index(IDC_PROPSHEET_TAB, 1);
  ovw::script_look([&](HWND d) {
    for (int id : memory_ids) memory.push_back(text_of(d, id));
  });
  ovw::script_choose_index(IDC_PROPSHEET_TAB, 2);
  ovw::script_look([&](HWND d) {
    for (int id : {1242, 1237, 1244, 1243}) before.push_back(text_of(d, id));
    // A rendering ends meanwhile: 1000 pixels, 1500 eye rays, 300 + 200 + 500 further rays.
    const int counters[7] = {1000, 1500, 300, 200, 40, 50, 500};
    std::memcpy(doc->views[1].ray_stats, counters, sizeof counters);
  });
  // The sheet was filled before the counters changed, so this button has to make it read them
  // again.
  ovw::script_click(1211);
  ovw::script_look([&](HWND d) {
    for (int id : {1242, 1237, 1244, 1243, 1240, 1241}) after.push_back(text_of(d, id));
  });
  ovw::script_click(IDCANCEL);
  ac_show_statistics_sheet(nullptr);
  EXPECT_EQ(ovw::script_pending(), 0u);
  ASSERT_EQ(memory.size(), 8u);
  int sum = 0;
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(memory[i].back(), u'K') << i;
    // std::stoi stops at the K, so "3072K" adds 3072.
    sum += std::stoi(utf16_to_utf8(memory[i]));
  }
  EXPECT_EQ(memory[6], u"3072K");
  EXPECT_EQ(memory[7], utf8_to_utf16(std::to_string(sum) + "K"));
  EXPECT_EQ(before, (std::vector<std::u16string>{u"0", u"0", u"0.00", u"0.00"}));
  // The ratios are per pixel: (1500 + 300 + 200 + 500) / 1000 = 2.50 for all rays and 1500 / 1000
  // = 1.50 for eye rays. The 40 and 50 are not part of the first sum.
  EXPECT_EQ(after, (std::vector<std::u16string>{u"1000", u"1500", u"2.50", u"1.50", u"500", u"40"}));
}

// ---- Spherical panorama settings -----------------------------------------------------------------

// The outside program's call runs the control loop on this thread; the dialog shows on the render
// windows' thread.
class SphericalSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load());
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ov4::reset_host_parts();
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    enter_ov();
    leave_ov();
    ASSERT_TRUE(surroundings.begin());
    ovw::script_clear();
    // Filled with a pattern other than zero, so that a byte nobody wrote can be told from one set
    // to zero.
    record.assign(AC_PANORAMA_SETTINGS_BYTES, 0xAB);
    ASSERT_EQ(ovacad_api_dispatch(0, "get_spherical_panorama_defaults", record.data()), 1);
  }
  void TearDown() override {
    ovw::script_clear();
    surroundings.end();
    strings.release();
  }
  // Blocks until the dialog closes, so the script must be queued first. Gives 1 after OK and 0
  // after Cancel.
  int settings() { return ovacad_api_dispatch(0, "get_spherical_panorama_settings", record.data()); }
  // A view onto the raw bytes, so changes made through it are what the next settings() call passes
  // on.
  ac_spherical_panorama_record& r() { return *reinterpret_cast<ac_spherical_panorama_record*>(record.data()); }

  ov4test::HostStrings strings;
  ov4test::SessionSurroundings surroundings;
  _OV3_DOCUMENT* doc = nullptr;
  std::vector<uint8_t> record;
};

TEST_F(SphericalSettings, SizesSelectTheirRowsAndCustomGivesTheSmallestSize) {
  std::u16string shown[3];
  ovw::script_look([&](HWND d) { shown[0] = text_of(d, 231); });
  ovw::script_type(234, u"700");
  ovw::script_type(235, u"350");
  // Tab moves the focus off the edited field before the size row is read.
  ovw::script_key(VK_TAB);
  ovw::script_look([&](HWND d) { shown[1] = text_of(d, 231); });
  // The height is still 350, and 701 by 350 matches no listed size.
  ovw::script_type(234, u"701");
  ovw::script_key(VK_TAB);
  ovw::script_look([&](HWND d) { shown[2] = text_of(d, 231); });
  ovw::script_choose_index(231, 0);
  ovw::script_click(IDOK);
  EXPECT_EQ(settings(), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(shown[0], u"Medium Res (1400x700)");
  EXPECT_EQ(shown[1], u"Low Res (700x350)");
  EXPECT_EQ(shown[2], u"Custom");
  EXPECT_EQ(r().width, 32);
  EXPECT_EQ(r().height, 32);
  EXPECT_EQ(r().quality, 2);
  EXPECT_EQ(r().projection, 5);
  // What lies outside the named fields is the caller's and is kept.
  EXPECT_EQ(r().caller_head[0], 0);
}

TEST_F(SphericalSettings, CancelLeavesTheRecordAndTheRadiosityMethodDisablesTheRadios) {
  // The whole record is kept as bytes, so the comparison after Cancel also covers what lies
  // outside the named fields.
  const std::vector<uint8_t> before = record;
  doc->render_method = 1;
  bool radios[3] = {true, true, true};
  ovw::script_type(234, u"2000");
  ovw::script_click(1247);
  ovw::script_look([&](HWND d) { radios[0] = enabled(d, 1246), radios[1] = enabled(d, 1247), radios[2] = enabled(d, 1514); });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(settings(), 0);
  EXPECT_EQ(record, before);
  EXPECT_FALSE(radios[0] || radios[1] || radios[2]);
  // Under ray tracing the radios set and clear option bit 1, and display bit 0 hides the size.
  doc->render_method = 0;
  // The cancelled run left the record as it was, so the defaults still apply here apart from this
  // bit.
  r().display_bits = 1;
  bool size_shown = true;
  // Both the size list and the width field must be hidden, as one visible control is enough to
  // make this true.
  ovw::script_look([&](HWND d) { size_shown = IsWindowVisible(GetDlgItem(d, 231)) || IsWindowVisible(GetDlgItem(d, 234)); });
  ovw::script_click(1247);
  ovw::script_click(IDOK);
  EXPECT_EQ(settings(), 1);
  EXPECT_FALSE(size_shown);
  EXPECT_EQ(r().option_bits, 0);
}

}  // namespace
