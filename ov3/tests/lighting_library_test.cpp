// The lighting library dialog driven as a person drives it, over libraries the core wrote: the
// preview slots and their rule, OK's record, renames, drops (onto their own folder, and replacing
// every later record after "overwrite all"), a new library over an existing file, packing, and the
// short screen's three slots.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "dialog_test_support.h"
#include "dialogs/resource_ids.h"
#include "library_views.h"
#include "ov3/library_file.h"
#include "ov3/light_library.h"
#include "ov3/light_sheets.h"
#include "ov3/lighting_library.h"
#include "ov3/document.h"
#include "ov3/strings.h"
#include "ov_test_files.h"
#include "win32/messagebox.h"
#include "win32/prsht.h"
#include "win32/user_script.h"

namespace {

using libviews::label_point;
using libviews::rows;
using ov_test::host;

// Core calls reach the library through this path, while the std::filesystem calls reach the same
// file as host("LightBrowse/USER.llib"). The two spellings must be changed together.
const WCHAR kUser[] = u"C:\\LightBrowse\\USER.llib";

// Walks down from the root, expanding each parent before looking for its child. The last item is
// not expanded itself. A name that is not found, or an empty path, gives null.
HTREEITEM tree_item(HWND tree, const std::vector<std::u16string>& path) {
  HTREEITEM parent = nullptr;
  for (const auto& name : path) {
    if (parent) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    parent = libviews::child_named(tree, parent, name);
    if (!parent) return nullptr;
  }
  return parent;
}

// The first row whose text equals the name exactly, or -1. The rename test uses the sign alone to
// tell whether a row exists.
int row_of(HWND list, const std::u16string& name) {
  auto all = rows(list);
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == name) return int(i);
  return -1;
}

// This only queues a click. Tests call it before the dialog opens, and the step is played while
// the dialog is up.
void ok() { ovw::script_pointer_click(ovw::at_control(IDOK, 3, 3)); }
void cancel() { ovw::script_pointer_click(ovw::at_control(IDCANCEL, 3, 3)); }

POINT row_point(HWND list, int row) { return libviews::row_point(list, row, 40, 600); }

// The label's position is worked out at the time of the call, but the click is played later. Call
// it from a look step, with the tree on screen and the item in view.
void click_item(HWND tree, HTREEITEM item) {
  POINT p = label_point(tree, item);
  ovw::script_pointer_click(ovw::at_control(GetDlgCtrlID(tree), p.x, p.y));
}
// With no keys the click selects the row alone; drag_to passes PointerControl to add rows to the
// selection.
void click_row(HWND list, int row, unsigned keys = 0) {
  POINT p = row_point(list, row);
  ovw::script_pointer_click(ovw::at_control(GetDlgCtrlID(list), p.x, p.y), ovw::PointerButton::Left, keys);
}

// The luminaire whose model file names it.
_OV3_LUMINAIRE luminaire(const char16_t* model) {
  _OV3_LUMINAIRE l{};
  // The record borrows the caller's string. The string must outlive the record, and such a record
  // must not go to ov_free_luminaire.
  l.model = const_cast<WCHAR*>(model);
  l.scale = 1.0f;
  return l;
}

// The function returns void because gtest's ASSERT macros require it. A failed ASSERT leaves only
// this helper, and the calling test goes on.
void put(const WCHAR* path, const std::vector<std::pair<std::u16string, std::u16string>>& records) {
  HANDLE f = ov_lightfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  for (const auto& [key, model] : records) {
    _OV3_LUMINAIRE l = luminaire(model.c_str());
    ASSERT_GE(ov_lightfile_add_record(f, key.c_str(), &l), 0);
  }
  CloseHandle(f);
}

// A library that cannot be opened gives "(no file)", and a record that is missing or has no model
// gives an empty string. Tests therefore compare with u"" to say that a key is gone.
std::u16string model_of(const WCHAR* path, const WCHAR* key) {
  HANDLE f = ov_lightfile_open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (f == INVALID_HANDLE_VALUE) return u"(no file)";
  _OV3_LUMINAIRE* l = ov_lightfile_read_record(f, key);
  CloseHandle(f);
  // The model is copied out before the record is freed on the next line.
  std::u16string m = l && l->model ? l->model : u"";
  ov_free_luminaire(l);
  return m;
}

struct KeyWalk {
  std::vector<std::u16string> records;
};
// The user pointer is the KeyWalk that walk passes in. The key is copied into a string, so nothing
// depends on the pointer after the callback returns.
int take_record(HANDLE, void* user, const WCHAR* key) {
  static_cast<KeyWalk*>(user)->records.push_back(key);
  return 1;
}
// Folders add nothing to the result; walk lists records only.
int take_folder(HANDLE, void*, const WCHAR*) { return 1; }
// Collects full keys such as "Lamps\E" in the library's own order, so comparing two walks also
// compares the order. A file that cannot be opened gives the same empty list as a library without
// records.
std::vector<std::u16string> walk(const WCHAR* path) {
  KeyWalk w;
  HANDLE f = ov_lightfile_open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (f == INVALID_HANDLE_VALUE) return {};
  ov_libfile_in_order_read_ex(f, &w, OV_LIBFILE_ROOT_OFFSET, u"", take_record, take_folder);
  CloseHandle(f);
  return w.records;
}

// Nine names for eight slots, so choosing all of them forces the ninth into a slot that is already
// taken.
const std::vector<std::u16string> kLamps = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I"};

// The host callback below takes no arguments, so the height it answers has to live outside the
// fixture.
int button_height = 0;
int host_button_height() { return button_height; }

// Each test starts with a newly written USER library of eleven records: nine in Lamps and two in
// Spare. The core's directories, the host callback and the screen size are global, so TearDown
// puts them back for the tests that follow.
class LightingLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    use_core_resources();
    // Slots keep their records from one run of the dialog to the next. Ending the library here
    // keeps an earlier test's slots out of this one.
    ov_term_lighting_library();
    std::filesystem::remove_all(host("LightBrowse"));
    std::filesystem::create_directories(host("LightBrowse/home"));
    u16cpy(ov_home_dir, u"C:\\LightBrowse\\home\\");
    u16cpy(ov_support_dir, u"C:\\LightBrowse\\");
    std::vector<std::pair<std::u16string, std::u16string>> records;
    for (const auto& n : kLamps) records.push_back({u"Lamps\\" + n, u"model" + n});
    // These two share their names with records in Lamps but have other models. Dropping A, B and C
    // here thus meets two existing records and one free name, and the model tells which record
    // won.
    records.push_back({u"Spare\\A", u"spareA"});
    records.push_back({u"Spare\\B", u"spareB"});
    put(kUser, records);
    ovw::script_clear();
    ovw::msgbox_clear();
    ovw::user_set_screen_size(1280, 1024);
    ov_host.host_get_button_height = host_button_height;
    button_height = 20;
  }
  void TearDown() override {
    ov_term_lighting_library();
    ov_host.host_get_button_height = nullptr;
    ovw::user_set_screen_size(1280, 1024);
    ov_support_dir[0] = 0;
    ov_home_dir[0] = 0;
    ovw::script_clear();
  }
  // Opens the dialog; what it answered.
  _OV3_LUMINAIRE* run() {
    _OV3_LUMINAIRE* chosen = ov_lighting_library(0, 0, nullptr);
    EXPECT_EQ(ovw::script_pending(), 0u) << "the dialog ended before the person did all";
    // Steps left over after a failure would otherwise be played into the next dialog the test
    // opens.
    ovw::script_clear();
    return chosen;
  }
  // The person opens USER's folder and then does `then` with the dialog.
  void in_folder(const std::u16string& folder, std::function<void(HWND)> then) {
    // The lambda copies folder and then, because in_folder returns before the step is played. The
    // inner look is queued after the folder click, so then sees the list that the click has
    // filled.
    ovw::script_look([=](HWND d) {
      HWND tree = GetDlgItem(d, IDC_OV_LIB_TREE);
      click_item(tree, tree_item(tree, {u"USER", folder}));
      ovw::script_look(then);
    });
  }
};

std::u16string key_of(const _OV3_LUMINAIRE* l) { return l && l->key ? l->key : u"(none)"; }

TEST_F(LightingLibrary, SlotsTakeRecordsByTheRuleAndOkReturnsTheCurrentOne) {
  // A..H fill slots 0..7 (the first into the current slot), I then goes to slot 0.
  in_folder(u"Lamps", [](HWND d) {
    HWND list = GetDlgItem(d, IDC_OV_LIGHTLIB_LIST);
    for (int r = 0; r < 9; ++r) click_row(list, r);
    ovw::script_click(IDC_OV_LIGHTLIB_SLOT_FIRST + 7);  // H, current again
    ovw::script_click(IDC_OV_LIGHTLIB_SLOT_FIRST + 0);
    ok();
  });
  _OV3_LUMINAIRE* chosen = run();
  ASSERT_NE(nullptr, chosen);
  EXPECT_EQ(u"Lamps\\I", key_of(chosen));
  EXPECT_EQ(u"USER", std::u16string(chosen->library));
  EXPECT_EQ(u"modelI", std::u16string(chosen->model));

  // C is chosen again: it stays in slot 2, which becomes current, so A (new) goes to slot 3.
  in_folder(u"Lamps", [](HWND d) {
    HWND list = GetDlgItem(d, IDC_OV_LIGHTLIB_LIST);
    click_row(list, row_of(list, u"C"));
    click_row(list, row_of(list, u"A"));
    ovw::script_click(IDC_OV_LIGHTLIB_SLOT_FIRST + 2);
    ok();
  });
  EXPECT_EQ(u"Lamps\\C", key_of(run()));
  // No record is chosen in this run. Slot 3 still holds the A put there by the run before.
  ovw::script_click(IDC_OV_LIGHTLIB_SLOT_FIRST + 3);
  ok();
  EXPECT_EQ(u"Lamps\\A", key_of(run()));

  // Cancel answers nothing; the luminaire page's call copies key and library out.
  cancel();
  EXPECT_EQ(nullptr, run());
  WCHAR key[OV3_LIB_KEY_CHARS] = {}, library[OV3_LIB_NAME_CHARS] = {};
  // Cancel changed neither the slots nor the current one, so a plain OK answers A from slot 3
  // again.
  ok();
  EXPECT_EQ(1, ov_luminaire_library(key, library, nullptr));
  EXPECT_EQ(u"Lamps\\A", std::u16string(key));
  EXPECT_EQ(u"USER", std::u16string(library));
}

TEST_F(LightingLibrary, RenameToASiblingsNameIsRefusedAndAFreeNameMovesTheRecord) {
  // The refused name goes first because it leaves the library untouched. After the rename to Z
  // there would be no A left to try B on.
  for (const char16_t* typed : {u"B", u"Z"}) {
    const bool renamed = std::u16string(typed) == u"Z";
    in_folder(u"Lamps", [=](HWND d) {
      HWND list = GetDlgItem(d, IDC_OV_LIGHTLIB_LIST);
      click_row(list, row_of(list, u"A"));
      ovw::script_look([=](HWND d2) {
        HWND list2 = GetDlgItem(d2, IDC_OV_LIGHTLIB_LIST);
        // LVM_EDITLABELW returns the edit control the list opens over the label. Return sent to
        // that control ends the edit before SendMessageW comes back, so the rows can be checked
        // straight away.
        HWND edit = reinterpret_cast<HWND>(SendMessageW(list2, LVM_EDITLABELW, WPARAM(row_of(list2, u"A")), 0));
        ASSERT_NE(edit, nullptr);
        SetWindowTextW(edit, typed);
        SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_EQ(row_of(list2, u"A") >= 0, !renamed);
        EXPECT_EQ(row_of(list2, u"Z") >= 0, renamed);
        cancel();
      });
    });
    run();
    // Together the three checks show that the record lies under exactly one of the keys A and Z,
    // and that B's own model was not replaced.
    EXPECT_EQ(renamed ? u"" : u"modelA", model_of(kUser, u"Lamps\\A"));
    EXPECT_EQ(u"modelB", model_of(kUser, u"Lamps\\B"));
    EXPECT_EQ(renamed ? u"modelA" : u"", model_of(kUser, u"Lamps\\Z"));
  }
}

// Queues a drag of the rows first to last, both included, onto a folder of USER. A plain click
// starts the selection and Ctrl clicks extend it.
void drag_to(HWND d, int first, int last, const std::u16string& folder) {
  HWND list = GetDlgItem(d, IDC_OV_LIGHTLIB_LIST);
  HWND tree = GetDlgItem(d, IDC_OV_LIB_TREE);
  click_row(list, first);
  for (int r = first + 1; r <= last; ++r) click_row(list, r, ovw::PointerControl);
  POINT a = row_point(list, first);
  POINT o = label_point(tree, tree_item(tree, {u"USER", folder}));
  ovw::script_pointer_press(ovw::at_control(IDC_OV_LIGHTLIB_LIST, a.x, a.y));
  // Windows starts a drag only once the pointer has moved a short distance with the button down,
  // so the pointer first moves 20 pixels within the list.
  ovw::script_pointer_move(ovw::at_control(IDC_OV_LIGHTLIB_LIST, a.x + 20, a.y + 20));
  ovw::script_pointer_move(ovw::at_control(IDC_OV_LIB_TREE, o.x, o.y));
  ovw::script_pointer_release(ovw::at_control(IDC_OV_LIB_TREE, o.x, o.y));
}

TEST_F(LightingLibrary, DropsCopyNothingOntoTheirFolderAndOverwriteAllReplacesEveryLaterRecord) {
  const std::vector<std::u16string> before = walk(kUser);
  in_folder(u"Lamps", [](HWND d) {
    drag_to(d, 0, 2, u"Lamps");
    // Nothing is expected to open after this drop, so the next look finds the dialog itself and
    // cancels it.
    ovw::script_look([](HWND) { cancel(); });
  });
  run();
  EXPECT_EQ(before, walk(kUser));
  EXPECT_TRUE(ovw::msgbox_log().empty());

  // Spare holds A and B: the first question is answered "overwrite all", and B is replaced too.
  in_folder(u"Lamps", [](HWND d) {
    drag_to(d, 0, 2, u"Spare");
    ovw::script_look([](HWND q) {
      EXPECT_EQ(window_text(GetDlgItem(q, IDC_OV_LIB_ITEM_TEXT)), u"USER\\Spare\\A");
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(q, IDC_OV_LIB_OVERWRITE_ALL)));
    });
    ovw::script_click(IDC_OV_LIB_OVERWRITE_ALL);
    // The next window must be the library dialog again. A second question, for B, would show
    // another title here.
    ovw::script_look([](HWND b) { EXPECT_EQ(window_text(b), u"Lighting Library"); });
    cancel();
  });
  run();
  EXPECT_EQ(u"modelA", model_of(kUser, u"Spare\\A"));
  EXPECT_EQ(u"modelB", model_of(kUser, u"Spare\\B"));
  EXPECT_EQ(u"modelC", model_of(kUser, u"Spare\\C"));
  // Three keys, not five: the copies of A and B took the place of the old records instead of
  // standing beside them.
  int spares = 0;
  for (const auto& k : walk(kUser)) spares += k.rfind(u"Spare\\", 0) == 0;
  EXPECT_EQ(3, spares);
}

TEST_F(LightingLibrary, ANewLibraryOverAnExistingFileSaysSoAndPackKeepsEveryLiveRecord) {
  // The command is posted, not sent, because it opens another modal dialog. A send would not
  // return until that dialog had closed, and this step would hold up the ones that answer it.
  ovw::script_look([](HWND d) { PostMessageW(d, WM_COMMAND, IDM_OV_NEW_LIBRARY, 0); });
  ovw::script_type(IDC_OV_NAME_EDIT, u"USER");
  ovw::script_click(IDOK);
  cancel();
  run();
  ASSERT_EQ(1u, ovw::msgbox_log().size());
  EXPECT_EQ(std::u16string(ov_get_message(nullptr, 7120)), ovw::msgbox_log()[0].text);

  // The size is measured after this deletion, so the drop in size checked at the end comes from
  // packing alone.
  ov_libfile_delete_record(kUser, u"Lamps\\E");
  const std::vector<std::u16string> live = walk(kUser);
  const auto bytes = std::filesystem::file_size(host("LightBrowse/USER.llib"));
  ovw::script_look([](HWND d) {
    HWND tree = GetDlgItem(d, IDC_OV_LIB_TREE);
    // The library item itself is selected, not one of its folders, so that the pack command has
    // USER to work on.
    click_item(tree, tree_item(tree, {u"USER"}));
    ovw::script_look([](HWND d2) { PostMessageW(d2, WM_COMMAND, IDM_OV_PACK_LIBRARY, 0); });
    ovw::script_look([](HWND) { cancel(); });
  });
  run();
  EXPECT_EQ(live, walk(kUser));
  EXPECT_LT(std::filesystem::file_size(host("LightBrowse/USER.llib")), bytes);
}

TEST_F(LightingLibrary, AShortScreenGetsThreeSlots) {
  // One height on each side of the limit worked out below: 1024 is above 423 and shows the fourth
  // slot, 400 is below it and does not.
  for (int height : {1024, 400}) {
    ovw::user_set_screen_size(1280, height);
    bool fourth = false, third = false;
    ovw::script_look([&](HWND d) {
      third = GetDlgItem(d, IDC_OV_LIGHTLIB_SLOT_FIRST + 2) != nullptr;
      fourth = GetDlgItem(d, IDC_OV_LIGHTLIB_SLOT_FIRST + 3) != nullptr;
      // The height is part of the file name, so the second pass does not overwrite the picture of
      // the first.
      check_dialog_look(d, std::string(ov_test_sandbox()) + "/lighting_library_" + std::to_string(height) + ".png");
      cancel();
    });
    run();
    EXPECT_TRUE(third) << height;
    EXPECT_EQ(height == 1024, fourth) << height;  // 20 x 550 / 26 = 423
  }
}

// A property sheet's controls are children of its page, not of the sheet window, so GetDlgItem has
// to start from the page.
HWND page_of(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// ---- The luminaire definition editor --------------------------------------------------------------------
_OV3_DOCUMENT g_document{};
_OV3_DOCUMENT* current_document() { return &g_document; }

// The caller owns the record and releases it with ov_free_luminaire. The result is null when the
// library cannot be opened.
_OV3_LUMINAIRE* read_lamp(const WCHAR* key) {
  HANDLE f = ov_lightfile_open(kUser, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  _OV3_LUMINAIRE* l = f == INVALID_HANDLE_VALUE ? nullptr : ov_lightfile_read_record(f, key);
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  return l;
}

// The files the person chooses in the editor's open dialogs.
void make_chosen_files() {
  for (const char* name : {"LightBrowse/Pictures/desk lamp.emf", "LightBrowse/Models/desk.dwg"}) {
    std::filesystem::create_directories(std::filesystem::path(host(name)).parent_path());
    // The content does not matter, since the tests compare only the names the editor takes from
    // these paths. The temporary stream closes the file at the end of the statement.
    std::ofstream(host(name)) << "x";
  }
}

// Adds what the definition editor needs: a current document, whose scale of 2 a new record takes
// over, and files to choose. Interactive save is off here, and the one test about it turns it on.
struct Editing : LightingLibrary {
  void SetUp() override {
    LightingLibrary::SetUp();
    g_document.scale = 2.0;
    ov_host.host_get_current_doc = current_document;
    ov_set_lightlib_interactive_save(0);
    // This must come after the base SetUp, which deletes the whole LightBrowse folder.
    make_chosen_files();
  }
  void TearDown() override {
    ov_set_lightlib_interactive_save(1);
    ov_host.host_get_current_doc = nullptr;
    LightingLibrary::TearDown();
  }
};

// What the person does in the editor: a size, upside down, a picture and a model chosen by file.
void edit_everything() {
  ovw::script_type(1156, u"0.5");
  ovw::script_click(1507);
  // The answer is queued before the click that opens the file dialog, so it is ready when the
  // dialog asks.
  ovw::script_file_answer(u"C:\\LightBrowse\\Pictures\\desk lamp.emf");
  ovw::script_click(1511);
  ovw::script_file_answer(u"C:\\LightBrowse\\Models\\desk.dwg");
  ovw::script_click(1508);
}

TEST_F(Editing, CancelGivesBackTheRecordAsItCameAndOkKeepsTheEdits) {
  for (bool accept : {false, true}) {
    _OV3_LUMINAIRE* record = read_lamp(u"Lamps\\A");
    ASSERT_NE(nullptr, record);
    // 0.25 is neither the stored scale of 1 nor the document's 2, so the text "0.25000" can come
    // only from this record.
    record->scale = 0.25f;  // a definition with a size keeps it
    // Cancel puts a different pointer into record. This one is kept for the comparison only and is
    // not read through after the call.
    _OV3_LUMINAIRE* given = record;
    WCHAR library[MAX_PATH] = u"USER", key[OV3_LIB_KEY_CHARS] = u"Lamps\\A";
    std::u16string size, picture;
    ovw::script_look([&](HWND d) { size = window_text(GetDlgItem(d, 1156)); });
    edit_everything();
    ovw::script_look([&](HWND d) { picture = window_text(GetDlgItem(d, 1510)); });
    accept ? ok() : cancel();
    EXPECT_EQ(accept ? 1 : 0, ov_edit_luminaire_def(nullptr, &record, library, key)) << accept;
    EXPECT_EQ(0u, ovw::script_pending());
    ovw::script_clear();
    EXPECT_EQ(u"0.25000", size);
    EXPECT_EQ(u"desk lamp", picture);
    EXPECT_EQ(accept, record == given) << "OK keeps the edited record, Cancel hands back the copy";
    EXPECT_FLOAT_EQ(accept ? 0.5f : 0.25f, record->scale);
    EXPECT_EQ(accept ? OV3_LUMINAIRE_UPSIDE_DOWN : 0, record->flags);
    EXPECT_EQ(accept ? u"desk" : u"modelA", std::u16string(record->model));
    EXPECT_EQ(accept ? u"desk lamp" : u"", std::u16string(record->image));
    EXPECT_EQ(u"Lamps\\A", std::u16string(key));
    // Whichever pointer the editor left in record is the one to release.
    ov_free_luminaire(record);
  }
}

TEST_F(Editing, InteractiveSaveWritesIntoTheLibraryTheSearchFindsAndANewRecordTakesTheDocumentsScale) {
  ov_set_lightlib_interactive_save(1);
  // The zeroed record has no size of its own, so the editor shows the document's 2.0. It comes
  // from the core's allocator because ov_free_luminaire releases it at the end.
  _OV3_LUMINAIRE* record = static_cast<_OV3_LUMINAIRE*>(ov_calloc(1, int(sizeof(_OV3_LUMINAIRE))));
  // SetUp writes no J, so finding it afterwards proves that the editor saved it.
  WCHAR library[MAX_PATH] = u"USER", key[OV3_LIB_KEY_CHARS] = u"Lamps\\J";
  std::u16string size;
  ovw::script_look([&](HWND d) { size = window_text(GetDlgItem(d, 1156)); });
  ovw::script_file_answer(u"C:\\LightBrowse\\Models\\desk.dwg");
  ovw::script_click(1508);
  ok();
  EXPECT_EQ(1, ov_edit_luminaire_def(nullptr, &record, library, key));
  EXPECT_EQ(u"2.00000", size);
  EXPECT_EQ(u"desk", model_of(kUser, u"Lamps\\J"));
  ov_free_luminaire(record);
}

TEST_F(Editing, NewAndEditCommandsRunTheEditorOnTheCurrentSlot) {
  // New: the record made goes into the current slot, and OK returns it.
  ovw::script_look([](HWND d) { PostMessageW(d, WM_COMMAND, IDM_OV_LIGHT_NEW, 0); });
  ovw::script_file_answer(u"C:\\LightBrowse\\Models\\desk.dwg");
  ovw::script_click(1508);
  // The first OK closes the editor, the second the library dialog.
  ok();
  ok();
  _OV3_LUMINAIRE* made = run();
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(u"desk", std::u16string(made->model));
  EXPECT_FLOAT_EQ(2.0f, made->scale);

  // Edit on a chosen record: Cancel leaves the slot's record as it was; OK keeps the edits.
  for (bool accept : {false, true}) {
    std::u16string shown;
    in_folder(u"Lamps", [&](HWND d) {
      HWND list = GetDlgItem(d, IDC_OV_LIGHTLIB_LIST);
      click_row(list, row_of(list, u"B"));
      ovw::script_look([](HWND d2) { PostMessageW(d2, WM_COMMAND, IDM_OV_LIGHT_EDIT, 0); });
      ovw::script_look([&](HWND e) { shown = window_text(GetDlgItem(e, 1509)); });
      edit_everything();
      accept ? ok() : cancel();
      // The library dialog ends with OK in both passes, so the slot's record can be read even when
      // the editor was cancelled.
      ok();
    });
    _OV3_LUMINAIRE* chosen = run();
    ASSERT_NE(nullptr, chosen);
    EXPECT_EQ(u"modelB", shown);
    EXPECT_EQ(u"Lamps\\B", key_of(chosen));
    EXPECT_EQ(accept ? u"desk" : u"modelB", std::u16string(chosen->model)) << accept;
    EXPECT_FLOAT_EQ(accept ? 0.5f : 1.0f, chosen->scale) << accept;
  }
}

// The luminaire page's library button: the chosen definition replaces the light's, the change is
// marked, and a name that follows the definition follows it.
TEST_F(LightingLibrary, LuminairePageTakesTheDefinitionChosenInTheLibrary) {
  _OV3_DOCUMENT document{};
  document.scale = document.inverse_scale = 1.0;
  _OV3_LUMINAIRE_LIGHT lum{};
  lum.light.Flags = OV3_LIGHT_ON;
  lstrcpynW(lum.LuminaireKey, u"Lamps\\A", 512);
  lstrcpynW(lum.LuminaireLibrary, u"USER", 260);
  std::u16string before, after, name;
  ovw::script_look([&](HWND sheet) { before = window_text(GetDlgItem(page_of(sheet), 1273)); });
  ovw::script_click(1104);
  in_folder(u"Lamps", [&](HWND d) {
    HWND list = GetDlgItem(d, IDC_OV_LIGHTLIB_LIST);
    click_row(list, row_of(list, u"C"));
    // This OK closes the library dialog and the one below closes the sheet. The look between them
    // reads the page while it is still open.
    ok();
    // Back in the sheet.
    ovw::script_look([&](HWND sheet) {
      after = window_text(GetDlgItem(page_of(sheet), 1273));
      name = window_text(GetDlgItem(page_of(sheet), 1018));
    });
    ok();
  });
  // Only the address of the embedded light is passed, yet the new key lands in the structure
  // around it. The light must therefore be part of a whole _OV3_LUMINAIRE_LIGHT.
  EXPECT_EQ(1, ov_luminaire(&document, nullptr, &lum.light));
  EXPECT_EQ(0u, ovw::script_pending());
  ovw::script_clear();
  EXPECT_EQ(u"USER\\Lamps\\A", before);
  EXPECT_EQ(u"USER\\Lamps\\C", after);
  EXPECT_EQ(u"Lamps\\C", name);
  EXPECT_EQ(u"Lamps\\C", std::u16string(lum.LuminaireKey));
  EXPECT_EQ(u"Lamps\\C", std::u16string(lum.light.Name));
  EXPECT_EQ(OV3_LUMINAIRE_REPLACED, lum.LuminaireChanged);
}

}  // namespace
