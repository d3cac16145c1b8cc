// The library browser controls, driven as a person drives them over libraries the container wrote:
// the split view's selection of a key, lazy reading, refilling, renaming and dragging; the tree
// view's records and drag image; the overwrite questions; a library whose folders loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "dialog_test_support.h"
#include "library_views.h"
#include "ov3/library_browser.h"
#include "ov3/library_file.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov_test_files.h"
#include "win32/paths.h"
#include "win32/user_script.h"

namespace {

using ov_test::host;

// The header has to be written before the records. A key such as Metals\Old\Zinc needs no folders
// made beforehand: inserting it creates them. A failed ASSERT leaves just this function, so the
// calling test goes on.
void make_library(const std::u16string& path, const std::vector<std::u16string>& keys) {
  HANDLE file = ov_libfile_open(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_EQ(ov_file_write_header(file, u"MATERIAL"), 1);
  for (const auto& k : keys) ASSERT_NE(ov_file_insert_record(file, k.c_str(), nullptr, nullptr), 0u) << std::string(k.begin(), k.end());
  CloseHandle(file);
}

// Opens with OPEN_EXISTING, as CREATE_ALWAYS would empty the library first. It stands in for
// another program that changes a file while the browser shows it.
void add_key(const std::u16string& path, const std::u16string& key) {
  HANDLE file = ov_libfile_open(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_NE(ov_file_insert_record(file, key.c_str(), nullptr, nullptr), 0u);
  CloseHandle(file);
}

// Global because the dialog procedures and the browser's callbacks are plain functions that cannot
// capture; they share this state, the log and the prepared rename answer.
_OV3_LIB_BROWSER g_state;
std::vector<std::u16string> g_log;
int g_rename_answer = 1;

// The browser's handler sees each message first, and what it claims goes no further. Cancel closes
// the dialog, which is what lets run() return.
INT_PTR CALLBACK split_host(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_libsplit_message_handler(dialog, message, wparam, lparam, &g_state)) return TRUE;
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) EndDialog(dialog, 0);
  return FALSE;
}

// Like split_host, but the tree view's handler is also told the id of the tree control.
INT_PTR CALLBACK tree_host(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_libtree_message_handler(dialog, message, wparam, lparam, 1099, &g_state)) return TRUE;
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) EndDialog(dialog, 0);
  return FALSE;
}

// DialogBoxParamW does not return until the dialog closes, so a test queues its script before
// calling this. Steps still pending mean that some checks never ran, which is reported as a
// failure; they are then cleared so that they cannot leak into the next dialog.
void run(int template_id, DLGPROC proc) {
  static HMODULE module = LoadLibraryW(u"ov3testdialogs");
  ASSERT_NE(module, nullptr);
  DialogBoxParamW(module, MAKEINTRESOURCEW(template_id), nullptr, proc, 0);
  EXPECT_EQ(ovw::script_pending(), 0u) << "the dialog ended before the person did all";
  ovw::script_clear();
}

using libviews::child_named;
using libviews::label_point;
using libviews::next;
using libviews::node_name;
using libviews::rows;

// Answers the state bits covered by the mask 0xFF and, if asked, the children count that decides
// whether the node has a button.
UINT item_state(HWND tree, HTREEITEM item, int* children = nullptr) {
  TVITEMW it{TVIF_STATE | TVIF_CHILDREN, item, 0, 0xFF};
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  if (children) *children = it.cChildren;
  return it.state;
}

// The middle of a list row (below the header line), in the list's client coordinates.
POINT row_point(HWND list, int row) { return libviews::row_point(list, row, 10, 400); }

class LibraryBrowser : public ::testing::Test {
 protected:
  std::u16string user_lib, only_lib;
  void SetUp() override {
    use_core_resources();
    // Libraries from an earlier test, such as New.mlib, would otherwise turn up as extra roots.
    std::filesystem::remove_all(host("LibBrowse"));
    std::filesystem::create_directories(host("LibBrowse"));
    u16cpy(ov_support_dir, u"C:\\LibBrowse\\");
    user_lib = u"C:\\LibBrowse\\USER.mlib";
    only_lib = u"C:\\LibBrowse\\Only.mlib";
    // Inserted out of order: the container keeps each list sorted.
    make_library(user_lib, {u"Metals\\Old\\Zinc", u"Metals\\Old\\Brass", u"Metals\\Old\\Copper", u"Metals\\Steel",
                            u"Woods\\Lost\\Elm"});
    // Has records at its root and no folders, the case in which the split view and the tree view
    // differ over the children button.
    make_library(only_lib, {u"Glass", u"Acrylic"});
    // A fresh state also drops the callbacks that an earlier test installed, so it comes before
    // the ids are set.
    g_state = _OV3_LIB_BROWSER{};
    g_state.extension = u".mlib";
    g_state.tree_id = 1099;
    g_state.path_id = 1241;
    g_state.list_id = 1465;
    g_log.clear();
    g_rename_answer = 1;
    ovw::script_clear();
  }
  // The state outlives each test, so the libraries read by the dialog are freed here and the
  // pointer cleared.
  void TearDown() override {
    ov_libtree_free(g_state.libraries);
    g_state.libraries = nullptr;
    ov_support_dir[0] = 0;
  }
};

TEST_F(LibraryBrowser, AKeyTwoFoldersDeepIsShownOpenSelectedAndListedInFileOrder) {
  u16cpy(g_state.key, u"Metals\\Old\\Copper");
  // Lower case on purpose: the split view finds USER all the same, and composes the key back with
  // the library's own spelling.
  u16cpy(g_state.library_name, u"user");
  // Logs the record's name, then the count and the programmatic mark as one digit each, so "Copper
  // 11" means one record, selected by the program. The digits are added to u'0', so this holds for
  // values up to 9.
  g_state.on_list_select = [](HWND, HWND, _OV3_LIB_ITEM* item, int count, int programmatic) {
    g_log.push_back((item ? std::u16string(item->name) : u"-") + u" " + char16_t(u'0' + count) + char16_t(u'0' + programmatic));
    return 1;
  };
  // Only queued here; it runs while the dialog is up, inside run() below. Capturing by reference
  // works because the test's locals are still alive then.
  ovw::script_look([&](HWND d) {
    HWND tree = GetDlgItem(d, 1099);
    HTREEITEM user = child_named(tree, nullptr, u"USER");
    HTREEITEM metals = child_named(tree, user, u"Metals");
    HTREEITEM old = child_named(tree, metals, u"Old");
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(item_state(tree, user) & TVIS_EXPANDED);
    EXPECT_TRUE(item_state(tree, metals) & TVIS_EXPANDED);
    EXPECT_EQ(next(tree, TVGN_CARET), old);
    EXPECT_EQ(rows(GetDlgItem(d, 1465)), (std::vector<std::u16string>{u"Brass", u"Copper", u"Zinc"}));
    EXPECT_EQ(window_text(GetDlgItem(d, 1241)), u"USER\\Metals\\Old\\Copper");
    // An ASSERT, since the following lines read through the pointer.
    ASSERT_NE(g_state.current_item, nullptr);
    EXPECT_EQ(std::u16string(g_state.current_item->name), u"Copper");
    EXPECT_EQ(std::u16string(g_state.current_folder->name), u"Old");
    EXPECT_TRUE(static_cast<_OV3_LIB_FOLDER*>(g_state.current_folder->parent)->flags & OV3_LIB_FOLDER_EXPANDED)
        << "marks follow the opening";
    // A root holding only records has no children button here.
    int children = -1;
    item_state(tree, child_named(tree, nullptr, u"Only"), &children);
    EXPECT_EQ(children, 0);
    // The key of the current record, composed back.
    EXPECT_EQ(ov_libsplit_get_key(&g_state), 1);
    EXPECT_EQ(std::u16string(g_state.key), u"Metals\\Old\\Copper");
    EXPECT_EQ(std::u16string(g_state.library_name), u"USER");
  });
  run(9003, split_host);
  EXPECT_EQ(g_log, std::vector<std::u16string>{u"Copper 11"});  // selected by the program, alone
}

TEST_F(LibraryBrowser, FoldersAreReadWhenOpenedAndARefillKeepsWhatWasRead) {
  u16cpy(g_state.library_name, u"USER");
  ovw::script_look([&](HWND d) {
    HWND tree = GetDlgItem(d, 1099);
    HTREEITEM user = child_named(tree, nullptr, u"USER");
    ASSERT_NE(user, nullptr);
    // Another program adds a record to a folder nobody has opened yet.
    add_key(user_lib, u"Woods\\Pine");
    // Woods is already a node, because opening the library read its folder names, but its records
    // are not read yet. That is why Pine, added after the dialog opened, still appears on the
    // click below.
    HTREEITEM woods = child_named(tree, user, u"Woods");
    ASSERT_NE(woods, nullptr);
    EXPECT_EQ(item_state(tree, woods) & TVIS_EXPANDED, 0u);
    // The library must be open before Woods has a visible label to click.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(user));
    POINT p = label_point(tree, woods);
    ovw::script_pointer_click(ovw::at_control(1099, p.x, p.y));
    // The click is queued, not done, so its effect can be checked only in a step queued after it.
    ovw::script_look([this](HWND d2) {
      ASSERT_NE(g_state.current_folder, nullptr);
      EXPECT_EQ(std::u16string(g_state.current_folder->name), u"Woods");
      EXPECT_EQ(rows(GetDlgItem(d2, 1465)), std::vector<std::u16string>{u"Pine"});
      HWND tree2 = GetDlgItem(d2, 1099);
      HTREEITEM metals = child_named(tree2, child_named(tree2, nullptr, u"USER"), u"Metals");
      SendMessageW(tree2, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(metals));
      // A new library appears; the refill shows it and keeps the read folders and open marks.
      make_library(u"C:\\LibBrowse\\New.mlib", {u"Fresh"});
      // The closing backslash names a folder; without it the key would name a record.
      u16cpy(g_state.key, u"Woods\\");
      ov_libsplit_init(d2, &g_state);
      // Nodes are looked up again after the refill; handles taken before it are not reused.
      HTREEITEM user3 = child_named(tree2, nullptr, u"USER");
      EXPECT_NE(child_named(tree2, nullptr, u"New"), nullptr);
      HTREEITEM metals3 = child_named(tree2, user3, u"Metals");
      ASSERT_NE(metals3, nullptr);
      EXPECT_TRUE(item_state(tree2, metals3) & TVIS_EXPANDED);
      EXPECT_NE(child_named(tree2, metals3, u"Old"), nullptr) << "the read folder's children are shown again";
      EXPECT_EQ(node_name(tree2, next(tree2, TVGN_CARET)), u"Woods");
      EXPECT_EQ(rows(GetDlgItem(d2, 1465)), std::vector<std::u16string>{u"Pine"});
    });
  });
  run(9003, split_host);
}

TEST_F(LibraryBrowser, ARefusedRenameKeepsTheOldText) {
  u16cpy(g_state.key, u"Metals\\Old\\");
  u16cpy(g_state.library_name, u"USER");
  // Called with the record still under its old name and the text typed; the answer 0 refuses the
  // change.
  g_state.on_rename = [](HWND, _OV3_LIB_BROWSER*, _OV3_LIB_ITEM* item, const WCHAR* name) {
    g_log.push_back(std::u16string(item->name) + u">" + name);
    return g_rename_answer;
  };
  ovw::script_look([&](HWND d) {
    HWND list = GetDlgItem(d, 1465);
    auto edit_to = [&](int row, const std::u16string& text) {
      // The message starts editing the row's label and returns the edit control, which the next
      // lines fill and confirm with Return as a person would.
      HWND edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_EDITLABELW, WPARAM(row), 0));
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 512);
      SetWindowTextW(edit, text.c_str());
      SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    };
    g_rename_answer = 0;
    // Row 1 is Copper, and renaming it to Brass is refused, so the row must show Copper again. Row
    // 2, Zinc, is then accepted as Tin. The log proves that the callback was asked both times.
    edit_to(1, u"Brass");
    g_rename_answer = 1;
    edit_to(2, u"Tin");
    EXPECT_EQ(rows(list), (std::vector<std::u16string>{u"Brass", u"Copper", u"Tin"}));
  });
  run(9003, split_host);
  EXPECT_EQ(g_log, (std::vector<std::u16string>{u"Copper>Brass", u"Zinc>Tin"}));
}

TEST_F(LibraryBrowser, DraggingTwoRecordsShowsTheirCursorAndADropOutsideHasNoTarget) {
  u16cpy(g_state.key, u"Metals\\Old\\");
  u16cpy(g_state.library_name, u"USER");
  // Static so that the callback, which cannot capture, can reach them. They outlive a run, hence
  // the reset of dropped.
  static HTREEITEM target;
  static bool dropped;
  dropped = false;
  g_state.on_drop = [](HWND dialog, _OV3_LIB_BROWSER* state) {
    // The highlighted folder must be read inside the callback: by the time the last step looks,
    // the highlight has been removed.
    target = next(GetDlgItem(dialog, state->tree_id), TVGN_DROPHILITE);
    dropped = true;
    return state->selected;
  };
  ovw::script_look([&](HWND d) {
    HWND list = GetDlgItem(d, 1465);
    HWND tree = GetDlgItem(d, 1099);
    POINT a = row_point(list, 0), b = row_point(list, 2);
    ASSERT_GE(a.y, 0);
    HTREEITEM woods = child_named(tree, child_named(tree, nullptr, u"USER"), u"Woods");
    POINT w = label_point(tree, woods);
    ovw::script_pointer_click(ovw::at_control(1465, a.x, a.y));
    // Holding Control adds the third row to the first, so two records are selected and Copper
    // between them is not.
    ovw::script_pointer_click(ovw::at_control(1465, b.x, b.y), ovw::PointerButton::Left, ovw::PointerControl);
    // Pressing on a row that is already selected keeps both, and moving 30 pixels with the button
    // down turns the press into a drag.
    ovw::script_pointer_press(ovw::at_control(1465, a.x, a.y));
    ovw::script_pointer_move(ovw::at_control(1465, a.x + 30, a.y + 30));
    ovw::script_look([](HWND) {
      EXPECT_EQ(g_state.selected, 2);
      // Handles can be compared because LoadCursorW returns the same shared cursor for the same
      // resource. Two records give cursor 192, while the tree view's single record gives 189.
      EXPECT_EQ(GetCursor(), LoadCursorW(ov_resource_module, MAKEINTRESOURCEW(192)));
    });
    // Over a folder of the tree it is highlighted as the target; the release happens outside.
    ovw::script_pointer_move(ovw::at_control(1099, w.x, w.y));
    ovw::script_look([woods](HWND d2) { EXPECT_EQ(next(GetDlgItem(d2, 1099), TVGN_DROPHILITE), woods); });
    // This point lies on no folder, so the move must take the highlight off Woods before the
    // release.
    ovw::script_pointer_move(ovw::at_control(1099, 5, 280));
    ovw::script_pointer_release(ovw::at_control(1099, 5, 280));
    ovw::script_look([](HWND d3) {
      EXPECT_TRUE(dropped);
      EXPECT_EQ(target, nullptr);
      EXPECT_EQ(next(GetDlgItem(d3, 1099), TVGN_DROPHILITE), nullptr);
      EXPECT_EQ(GetCapture(), nullptr);
    });
  });
  run(9003, split_host);
}

TEST_F(LibraryBrowser, TheTreeViewShowsRecordsAndDragsAnImage) {
  // Written without the dot here and with it in SetUp; the libraries are found either way.
  g_state.extension = u"mlib";
  g_state.path_id = 1254;
  ovw::script_look([&](HWND d) {
    HWND tree = GetDlgItem(d, 1099);
    HTREEITEM only = child_named(tree, nullptr, u"Only");
    int children = 0;
    item_state(tree, only, &children);
    EXPECT_EQ(children, 1) << "records alone give a root its button here";
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(only));
    HTREEITEM glass = child_named(tree, only, u"Glass");
    ASSERT_NE(glass, nullptr);
    int image = -1;
    TVITEMW it{TVIF_IMAGE, glass};
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    image = it.iImage;
    EXPECT_EQ(image, 1);
    // Selecting a record by key: the record itself is the node found.
    void* node = ov_libtree_select_key(d, &g_state, u"Metals\\Old\\Zinc", u"USER");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(std::u16string(static_cast<_OV3_LIB_ITEM*>(node)->name), u"Zinc");
    // In the tree view current_folder can point at a record too, so code that reads it must know
    // which kind it holds.
    EXPECT_EQ(g_state.current_folder, node);
    EXPECT_EQ(window_text(GetDlgItem(d, 1254)), u"USER\\Metals\\Old\\Zinc");
    // Unlike the split view, which found USER from "user", this lookup is sensitive to case.
    EXPECT_EQ(ov_libtree_select_key(d, &g_state, u"Metals\\Old\\Zinc", u"user"), nullptr) << "the library's name exactly";
    EXPECT_EQ(ov_libtree_select_key(d, &g_state, u"Metals\\Gone\\", u"USER"), nullptr);
    POINT p = label_point(tree, glass);
    ovw::script_pointer_press(ovw::at_control(1099, p.x, p.y));
    ovw::script_pointer_move(ovw::at_control(1099, p.x + 20, p.y + 20));
    ovw::script_look([](HWND) {
      // The image list reports a drag image just while a drag is under way, so it is present here
      // and has to be gone after the release.
      EXPECT_NE(ImageList_GetDragImage(nullptr, nullptr), nullptr);
      EXPECT_EQ(GetCursor(), LoadCursorW(ov_resource_module, MAKEINTRESOURCEW(189)));
    });
    ovw::script_pointer_release(ovw::at_control(1099, p.x + 20, p.y + 20));
    ovw::script_look([](HWND) {
      EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
      EXPECT_EQ(GetCapture(), nullptr);
    });
  });
  run(9004, tree_host);
}

// Both questions are modal: the looks and the click are queued first, then the call blocks until
// the click answers it. The third button is visible when the note asks for it, and its answer is
// 2, next to 1 for OK and 0 for Cancel.
TEST_F(LibraryBrowser, OverwriteQuestionsOfferTheirButtons) {
  _OV3_OVERWRITE_NOTE note{};
  u16cpy(note.item, u"USER\\Metals\\Old\\Zinc");
  u16cpy(note.message1, u"The record");
  u16cpy(note.message2, u"exists already.");
  struct Case {
    int third;
    int click;
    int answer;
  } cases[] = {{0, IDOK, 1}, {0, IDCANCEL, 0}, {1, 3, 2}};
  for (const Case& c : cases) {
    note.third_button = c.third;
    ovw::script_look([&](HWND d) {
      EXPECT_EQ(IsWindowVisible(GetDlgItem(d, 3)) != FALSE, c.third != 0);
      EXPECT_EQ(window_text(GetDlgItem(d, 1018)), u"USER\\Metals\\Old\\Zinc");
      EXPECT_EQ(window_text(GetDlgItem(d, 1255)), u"exists already.");
    });
    ovw::script_click(c.click);
    EXPECT_EQ(ov_libfile_overwrite(nullptr, &note), c.answer);
  }
  // With several records to copy, button 1466 is shown and answers 2; with one it stays hidden,
  // and the script cancels for 0.
  for (int several : {0, 1}) {
    ovw::script_look([&](HWND d) {
      EXPECT_EQ(IsWindowVisible(GetDlgItem(d, 1466)) != FALSE, several != 0);
      EXPECT_EQ(window_text(GetDlgItem(d, 1018)), u"Brass");
      EXPECT_GT(check_dialog_look(d, std::string(ov_test_sandbox()) + "/copy_overwrite.png"), 2);
    });
    ovw::script_click(several ? 1466 : IDCANCEL);
    EXPECT_EQ(ov_libfile_copy_overwrite_warning(nullptr, u"Brass", several), several ? 2 : 0);
  }
}

TEST_F(LibraryBrowser, AFolderChainThatLoopsIsReadOnce) {
  // Woods\ is made to name itself as its next sibling: the walk stops at the second visit.
  HANDLE file = ov_libfile_open(user_lib.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD woods = ov_file_seek(file, u"Woods\\");
  ASSERT_NE(woods, 0u);
  // The folder's link to its next sibling is the dword at the offset that ov_file_seek returned.
  // Writing that same offset there makes Woods follow itself.
  SetFilePointer(file, LONG(woods), nullptr, FILE_BEGIN);
  ov_file_write_dword(file, woods);
  CloseHandle(file);
  file = ov_libfile_open(user_lib.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // The name is a literal and the root is on the stack, so the clean-up at the end frees the
  // children alone.
  _OV3_LIB_FOLDER root{OV3_LIB_FOLDER_ROOT, const_cast<WCHAR*>(u"USER")};
  // An empty key means the top level of the library. The loop does not make the read fail: it
  // still answers 1 and marks the root as read.
  EXPECT_EQ(ov_libsplit_expand(file, u"", &root), 1);
  CloseHandle(file);
  int count = 0;
  for (_OV3_LIB_FOLDER* f = root.children; f; f = f->next) ++count;
  EXPECT_EQ(count, 2);  // Metals, then Woods once
  EXPECT_TRUE(root.flags & OV3_LIB_FOLDER_READ);
  while (root.children) {
    _OV3_LIB_FOLDER* f = root.children;
    // Unlinks the folder before freeing it, since its next pointer is gone afterwards.
    root.children = f->next;
    ov_free(f->name);
    ov_free(f);
  }
}

TEST_F(LibraryBrowser, KeysThatWouldNotFitAreRefused) {
  _OV3_LIBRARY_ENTRY entry{};
  entry.name = const_cast<WCHAR*>(u"USER");
  // The chain is built by hand through the parent pointers: b lies in a, a in the root, and the
  // root's parent is the library entry. Composing a key climbs this chain.
  _OV3_LIB_FOLDER root{OV3_LIB_FOLDER_ROOT, entry.name, nullptr, &entry};
  std::u16string long_name(300, u'x');
  _OV3_LIB_FOLDER a{OV3_LIB_FOLDER_IN_LIBRARY, long_name.data(), nullptr, &root};
  _OV3_LIB_FOLDER b{OV3_LIB_FOLDER_IN_LIBRARY, long_name.data(), nullptr, &a};
  WCHAR key[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
  EXPECT_EQ(ov_lib_folder_key(&a, key, library, 0), 1);
  EXPECT_EQ(std::u16string(key), long_name + u"\\");
  // The last argument 1 leaves off the closing backslash, giving 300 characters instead of 301.
  EXPECT_EQ(ov_lib_folder_key(&a, key, library, 1), 1);
  EXPECT_EQ(std::u16string(key), long_name);
  EXPECT_EQ(ov_lib_folder_key(&b, key, library, 0), 0);  // 602 characters: refused, not cut
  EXPECT_EQ(key[0], 0);
  // The same function takes records: the key is the folder's 301 characters plus "Brass", 306 in
  // all, without a closing backslash.
  _OV3_LIB_ITEM item{0, const_cast<WCHAR*>(u"Brass"), nullptr, &a};
  EXPECT_EQ(ov_lib_folder_key(&item, key, library, 0), 1);
  EXPECT_EQ(std::u16string(key), long_name + u"\\Brass");
  EXPECT_EQ(std::u16string(library), u"USER");
  // The root's key is empty as well, but with the answer 1. A refused key is empty with 0, so
  // callers have to test the answer and not the text.
  EXPECT_EQ(ov_lib_folder_key(&root, key, library, 0), 1);
  EXPECT_EQ(key[0], 0);
}

}  // namespace
