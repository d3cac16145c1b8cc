// The material library browser driven as a person drives it, over a library the developer builders
// wrote: the selection rendered large, several records selected, copies dropped on folders (flat
// and replacing), renames, new and deleted folders and libraries, packing, the kept slots (their
// reload after many pictures, OK on one whose record is gone, the narrow template's two), the
// installed browser, and saving materials into libraries.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "dialog_test_support.h"
#include "library_views.h"
#include "dialogs/resource_ids.h"
#include "image/gamma.h"
#include "ov3/bitmap.h"
#include "ov3/dev_builders.h"
#include "ov3/document.h"
#include "ov3/library_file.h"
#include "ov3/material.h"
#include "ov3/material_browser.h"
#include "ov3/material_library.h"
#include "ov3/preview_instance.h"
#include "ov3/strings.h"
#include "ov_test_files.h"
#include "win32/messagebox.h"
#include "win32/user_script.h"

namespace {

using ov_test::host;

// The same file that SetUp copies to host("MatBrowse/USER.mlib"). The library functions take this
// Windows path and std::filesystem takes the host one, so a change to either spelling must be made
// to both.
const WCHAR kUser[] = u"C:\\MatBrowse\\USER.mlib";

// ---- What a person sees and where they point ---------------------------------------------------

using libviews::label_point;
using libviews::next;
using libviews::rows;

// The item reached from the roots by the names given, opening each on the way.
HTREEITEM tree_item(HWND tree, const std::vector<std::u16string>& path) {
  // A null parent means the roots. For {USER, Old} the loop finds USER, expands it, then finds Old
  // and leaves Old itself closed. The expansion matters to callers that want a label to click, as
  // an item under a closed parent is not on screen. An empty path gives null, like a name that is
  // not found.
  HTREEITEM parent = nullptr;
  for (const auto& name : path) {
    if (parent) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    parent = libviews::child_named(tree, parent, name);
    if (!parent) return nullptr;
  }
  return parent;
}

// Rows are compared by their exact text and the first match wins. The result is -1 when the name
// is absent, which the rename test reads as "no such row"; callers that go on to click need a name
// that is in the list.
int row_of(HWND list, const std::u16string& name) {
  auto all = rows(list);
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == name) return int(i);
  return -1;
}

// The middle of a list row's text (below the header line), in the list's client coordinates.
POINT row_point(HWND list, int row) { return libviews::row_point(list, row, 40, 600); }

// Reads the dialog's menu bar, not a pop-up. GetMenuState answers with all bits set for an id the
// menu lacks, so a missing command counts as grayed, and an expectation of false also proves that
// the command is there.
bool grayed(HWND dialog, UINT id) { return (GetMenuState(GetMenu(dialog), id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// Whether the colour shows anywhere in the rectangle of the window's client area.
bool shows(HWND window, RECT area, COLORREF colour) {
  // Pending painting is done first, so that the pixels read are those of the current state and not
  // of the one before. The right and bottom edges are excluded, and a colour must match exactly to
  // count.
  UpdateWindow(window);
  HDC dc = GetDC(window);
  bool found = false;
  for (int y = area.top; y < area.bottom && !found; ++y)
    for (int x = area.left; x < area.right && !found; ++x) found = GetPixel(dc, x, y) == colour;
  ReleaseDC(window, dc);
  return found;
}

// The person clicks a tree item, a list row, or picks from a control's context menu.
void click_item(HWND tree, HTREEITEM item) {
  // The point is worked out now, but the click is only queued and is played later. Steps queued in
  // between must therefore not scroll the tree or move the item. The control is named by its id,
  // which is looked up when the step plays.
  POINT p = label_point(tree, item);
  ovw::script_pointer_click(ovw::at_control(GetDlgCtrlID(tree), p.x, p.y));
}
// Without keys the click selects the one row; PointerControl adds a row to the selection and
// PointerShift extends it from the row clicked before. As in click_item, the point is fixed when
// the step is queued.
void click_row(HWND list, int row, unsigned keys = 0) {
  POINT p = row_point(list, row);
  ovw::script_pointer_click(ovw::at_control(GetDlgCtrlID(list), p.x, p.y), ovw::PointerButton::Left, keys);
}
void pick_from_menu_of(int control, POINT at, UINT command) {
  // The pick is queued ahead of the right click that opens the menu. A pop-up menu runs its own
  // loop until something is chosen, so the choice has to be waiting when it appears.
  ovw::script_menu_pick(command);
  ovw::script_pointer_click(ovw::at_control(control, at.x, at.y), ovw::PointerButton::Right);
}
// The name dialog's answer.
void answer_name(const std::u16string& name) {
  ovw::script_type(IDC_OV_NAME_EDIT, name);
  ovw::script_click(IDOK);
}

// ---- Libraries -------------------------------------------------------------------------------------

struct KeyWalk {
  // Whole keys from the root, in the order the walk meets them. A folder's key keeps its closing
  // backslash, so has() must be asked for "Stone\" and not "Stone".
  std::vector<std::u16string> records, folders;
};
// The walk's user pointer is the KeyWalk being filled. Answering 1 lets the walk go on to the next
// key; take_folder does the same for folders.
int take_record(HANDLE, void* user, const WCHAR* key) {
  static_cast<KeyWalk*>(user)->records.push_back(key);
  return 1;
}
int take_folder(HANDLE, void* user, const WCHAR* key) {
  static_cast<KeyWalk*>(user)->folders.push_back(key);
  return 1;
}
// Opens the file afresh at each call, so a look can call it while the browser is up and see what
// has been written so far. A file that cannot be opened gives two empty lists, the same as an
// empty library, so a test for an absent key is best paired with one for a key that must be
// present.
KeyWalk walk(const WCHAR* path) {
  KeyWalk w;
  HANDLE f = ov_matfile_open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (f == INVALID_HANDLE_VALUE) return w;
  ov_libfile_in_order_read_ex(f, &w, OV_LIBFILE_ROOT_OFFSET, u"", take_record, take_folder);
  CloseHandle(f);
  return w;
}
bool has(const std::vector<std::u16string>& keys, const std::u16string& key) {
  for (const auto& k : keys)
    if (k == key) return true;
  return false;
}

// The caller owns the material returned and hands it to free_material. Null means that the file
// could not be opened or that no record was read.
_OV3_MATERIAL* read_record(const WCHAR* path, const WCHAR* key) {
  HANDLE f = ov_matfile_open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (f == INVALID_HANDLE_VALUE) return nullptr;
  _OV3_MATERIAL* m = ov_matfile_read_record(f, key);
  CloseHandle(f);
  return m;
}

// Tests tell records apart by their red value. A record that cannot be read gives -1, which no
// material made here has, so a comparison with a known red also proves that the record exists.
// Comparing two calls with each other does not prove that, since two missing records are equal.
float red_of(const WCHAR* path, const WCHAR* key) {
  _OV3_MATERIAL* m = read_record(path, key);
  float r = m ? m->Color[0] : -1.0f;
  free_material(m);
  return r;
}

// Writes materials into a library under the keys given (a key ending in "\" makes a folder).
void put(const WCHAR* path, const std::vector<std::pair<std::u16string, _OV3_MATERIAL*>>& records) {
  // Sharing is refused, so this needs a moment when no one else has the library open. The
  // materials stay the caller's and may be freed straight afterwards. A null material makes the
  // bare key, as for "Old\", and a key that exists already has its record replaced. A failed
  // ASSERT leaves this function but not the test that called it.
  HANDLE f = ov_matfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  for (const auto& [key, m] : records) {
    if (m) ASSERT_NE(ov_matfile_add_record(f, key.c_str(), m), 0u);
    else ASSERT_NE(ov_file_insert_record(f, key.c_str(), nullptr, nullptr), 0u);
  }
  CloseHandle(f);
}

// A default material that differs in its red value alone, which then marks the record wherever it
// is copied. The caller frees it.
_OV3_MATERIAL* coloured(float red) {
  _OV3_MATERIAL* m = ov_new_default_material();
  m->Color[0] = red;
  return m;
}

// Gives each test a library of its own on disk and an empty script. A test queues the person's
// steps first and then calls browse(), which plays them and returns once the dialog has closed;
// what was written is then read back from the file. Steps that depend on the dialog's state are
// queued from inside a look. Previews and kept slots outlive a single browse(), so TearDown has to
// shut them down.
class MaterialBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    use_core_resources();
    // What start-up makes for the previews' pixels.
    ov_build_gamma_tables();
    ov_build_gamma_tables_2048();
    // Whatever an earlier run left is removed first, since the tests count files and records. The
    // materials folder must exist before ov_dev_build_matlib writes its library there, and both
    // directory settings need their closing backslash. The tests change a copy named USER.mlib,
    // which is the library that browse() names by default.
    std::filesystem::remove_all(host("MatBrowse"));
    std::filesystem::create_directories(host("MatBrowse/home/development/materials"));
    u16cpy(ov_home_dir, u"C:\\MatBrowse\\home\\");
    u16cpy(ov_support_dir, u"C:\\MatBrowse\\");
    ASSERT_GT(ov_dev_build_matlib(), 0);
    std::filesystem::copy_file(host("MatBrowse/home/development/materials/_orvista.mlib"), host("MatBrowse/USER.mlib"));
    // Metals holds Copper (built) and two more; Old is an empty top-level folder.
    materials = {coloured(0.3f), coloured(0.5f)};
    // Reds 0.3 and 0.5 identify Brass and Zinc in the tests below. With the built Copper the
    // Metals folder lists Brass, Copper, Zinc, and tests that go by row number rely on that order.
    put(kUser, {{u"Metals\\Brass", materials[0]}, {u"Metals\\Zinc", materials[1]}, {u"Old\\", nullptr}});
    ovw::script_clear();
    ovw::msgbox_clear();
    ovw::user_set_screen_size(1280, 1024);
  }
  // Kept slots survive the closing of the browser, so the material UI is ended here or the next
  // test would start with this one's slots. The document hook is cleared because some tests point
  // it at a document they own, which is gone once their body ends. The screen size goes back to
  // the wide one for the sake of the narrow test.
  void TearDown() override {
    for (_OV3_MATERIAL* m : materials) free_material(m);
    ov_term_material_ui();
    ov_host.host_get_current_doc = nullptr;
    ovw::user_set_screen_size(1280, 1024);
    ov_support_dir[0] = 0;
    ov_home_dir[0] = 0;
    ovw::script_clear();
  }
  // Opens the browser on the key and library given; what it answered, with name and library after.
  int browse(const std::u16string& key = u"Metals\\Copper", const std::u16string& lib = u"USER") {
    // Both buffers go in as the starting place and come out as the answer, so tests read them
    // after this returns. The tests see 0 for Cancel, 1 for OK on a record that is gone, both with
    // empty strings, and 2 for a record that was found. The script must hold a step that closes
    // the dialog, and steps left over are reported and dropped so that they cannot run into a
    // second opening.
    u16cpy(name, key.c_str());
    u16cpy(library, lib.c_str());
    const int answer = ov_material_library(name, library, nullptr);
    EXPECT_EQ(ovw::script_pending(), 0u) << "the browser ended before the person did all";
    ovw::script_clear();
    return answer;
  }
  // Owned by the fixture and freed in TearDown; put() only writes them to the file.
  std::vector<_OV3_MATERIAL*> materials;
  WCHAR name[512];
  WCHAR library[260];
};

// Keeps the address of the rendered material from the first look and compares it in the second. An
// equal address and name show that selecting a second record left the preview alone instead of
// loading something else.
TEST_F(MaterialBrowser, TheSelectedRecordRendersLargeAndTwoSelectedDisableEditingAndKeepThePreview) {
  _OV3_MATERIAL* shown = nullptr;
  ovw::script_look([&](HWND d) {
    EXPECT_EQ(window_text(d), u"Material Library");
    _OV3_PREVIEW_INSTANCE* selection = ov_material_browser_preview(0);
    ASSERT_TRUE(selection->slots[0].flags & 1);
    EXPECT_EQ(std::u16string(selection->slots[0].material_name), u"Metals\\Copper");
    shown = selection->slots[0].root;
    ov_SetPreviewEvent(selection, 1);  // the pass that renders it
    HWND preview = GetDlgItem(d, IDC_OV_MATLIB_SELECTION);
    RECT inside{4, 4, selection->width - 4, selection->height - 4};
    // The rendered ball: Copper's own colour, and the scene around it.
    int colours = 0;
    // Starting from CLR_INVALID makes the first readable pixel the first colour. The next pixel
    // that differs from it brings the count to 2 and ends both loops, so seen[1] needs no
    // comparison of its own.
    COLORREF seen[2] = {CLR_INVALID, CLR_INVALID};
    HDC dc = GetDC(preview);
    for (int y = inside.top; y < inside.bottom && colours < 2; y += 3)
      for (int x = inside.left; x < inside.right && colours < 2; x += 3) {
        COLORREF c = GetPixel(dc, x, y);
        if (c != CLR_INVALID && c != seen[0]) seen[colours++] = c;
      }
    ReleaseDC(preview, dc);
    EXPECT_EQ(colours, 2) << "the preview is not blank";
    EXPECT_FALSE(grayed(d, IDM_OV_MAT_EDIT));
    // Folder, record and library pictures, and every text in its control.
    EXPECT_GT(check_dialog_look(d, std::string(ov_test_sandbox()) + "/material_browser.png"), 4);
    HWND tree = GetDlgItem(d, IDC_OV_LIB_TREE);
    HWND list = GetDlgItem(d, IDC_OV_MATLIB_LIST);
    const COLORREF folder = RGB(0xF0, 0xC8, 0x48), record = RGB(0xC0, 0x40, 0x30), book = RGB(0x30, 0x60, 0xC0);
    RECT user_row{0, 0, 80, 18}, tree_rows{0, 0, 120, 200}, list_rows{0, 14, 20, 60};
    EXPECT_TRUE(shows(tree, user_row, book));
    EXPECT_TRUE(shows(tree, tree_rows, folder));
    EXPECT_TRUE(shows(list, list_rows, record));
    // A second record with Control held.
    click_row(list, row_of(list, u"Zinc"), ovw::PointerControl);
    // A nested look plays after the steps queued before it, when the look that queued it has
    // already returned. It may use variables of the test body by reference, but not locals of the
    // enclosing look, and it fetches its controls again from the window it is given.
    ovw::script_look([&](HWND d2) {
      EXPECT_EQ(SendMessageW(GetDlgItem(d2, IDC_OV_MATLIB_LIST), LVM_GETSELECTEDCOUNT, 0, 0), 2);
      EXPECT_TRUE(grayed(d2, IDM_OV_MAT_EDIT));
      EXPECT_TRUE(grayed(d2, IDM_OV_MAT_NEW_FROM));
      EXPECT_FALSE(grayed(d2, IDM_OV_MAT_DELETE));
      EXPECT_EQ(ov_material_browser_preview(0)->slots[0].root, shown);
      EXPECT_EQ(std::u16string(ov_material_browser_preview(0)->slots[0].material_name), u"Metals\\Copper");
    });
    ovw::script_click(IDCANCEL);
  });
  EXPECT_EQ(browse(), 0);
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(library[0], 0);
}

// Drops are made twice on the same folder, first with flat copy on and then with it off. The menu
// command is a toggle, so the same pick serves for both changes, and the check mark is tested
// after each.
TEST_F(MaterialBrowser, DroppedRecordsAreCopiedFlatOrReplacingAfterOneQuestion) {
  // Old holds Brass and Copper of other colours: two of the three records dropped meet a record.
  _OV3_MATERIAL* stale = coloured(0.9f);
  put(kUser, {{u"Old\\Brass", stale}, {u"Old\\Copper", stale}});
  free_material(stale);
  auto drag_to_old = [](HWND d, int first, int last) {
    HWND list = GetDlgItem(d, IDC_OV_MATLIB_LIST);
    HWND tree = GetDlgItem(d, IDC_OV_LIB_TREE);
    click_row(list, first);
    if (last != first) click_row(list, last, ovw::PointerShift);
    POINT a = row_point(list, first);
    POINT o = label_point(tree, tree_item(tree, {u"USER", u"Old"}));
    ovw::script_pointer_press(ovw::at_control(IDC_OV_MATLIB_LIST, a.x, a.y));
    // A short move with the button down, still over the list, comes before the jump to the tree. A
    // press becomes a drag only once the pointer has gone beyond the system's drag distance.
    ovw::script_pointer_move(ovw::at_control(IDC_OV_MATLIB_LIST, a.x + 20, a.y + 20));
    ovw::script_pointer_move(ovw::at_control(IDC_OV_LIB_TREE, o.x, o.y));
    ovw::script_pointer_release(ovw::at_control(IDC_OV_LIB_TREE, o.x, o.y));
  };
  // Flat: Brass of Metals becomes the one record "Metals,Brass" of Old.
  ovw::script_look([&](HWND d) {
    HWND tree = GetDlgItem(d, IDC_OV_LIB_TREE);
    pick_from_menu_of(IDC_OV_LIB_TREE, label_point(tree, tree_item(tree, {u"USER"})), IDM_OV_FLAT_COPY);
    ovw::script_look([&](HWND d2) {
      EXPECT_EQ(GetMenuState(GetMenu(d2), IDM_OV_FLAT_COPY, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
      HWND list = GetDlgItem(d2, IDC_OV_MATLIB_LIST);
      drag_to_old(d2, row_of(list, u"Brass"), row_of(list, u"Brass"));
      // Back to copies by name: three records, two of them in Old already.
      ovw::script_look([&](HWND d3) {
        HWND tree3 = GetDlgItem(d3, IDC_OV_LIB_TREE);
        pick_from_menu_of(IDC_OV_LIB_TREE, label_point(tree3, tree_item(tree3, {u"USER"})), IDM_OV_FLAT_COPY);
        ovw::script_look([&](HWND d4) {
          EXPECT_EQ(GetMenuState(GetMenu(d4), IDM_OV_FLAT_COPY, MF_BYCOMMAND) & MF_CHECKED, 0u);
          EXPECT_EQ(rows(GetDlgItem(d4, IDC_OV_MATLIB_LIST)), (std::vector<std::u16string>{u"Brass", u"Copper", u"Zinc"}));
          drag_to_old(d4, 0, 2);
          // Brass is the first of the three to meet a record in Old, so the question names it. The
          // answer given here has to cover Copper as well, while Zinc meets nothing.
          ovw::script_look([](HWND q) {
            EXPECT_EQ(window_text(GetDlgItem(q, IDC_OV_LIB_ITEM_TEXT)), u"USER\\Old\\Brass");
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(q, IDC_OV_LIB_OVERWRITE_ALL)));
          });
          ovw::script_click(IDC_OV_LIB_OVERWRITE_ALL);
          // No second question: the next look is the browser's.
          ovw::script_look([](HWND b) { EXPECT_EQ(window_text(b), u"Material Library"); });
          ovw::script_click(IDCANCEL);
        });
      });
    });
  });
  browse();
  EXPECT_FLOAT_EQ(red_of(kUser, u"Old\\Metals,Brass"), 0.3f);
  EXPECT_FLOAT_EQ(red_of(kUser, u"Old\\Brass"), 0.3f);
  EXPECT_FLOAT_EQ(red_of(kUser, u"Old\\Zinc"), 0.5f);
  EXPECT_FLOAT_EQ(red_of(kUser, u"Old\\Copper"), red_of(kUser, u"Metals\\Copper"));
  EXPECT_NE(red_of(kUser, u"Old\\Copper"), 0.9f);
  KeyWalk w = walk(kUser);
  int olds = 0;
  // Old began with Brass and Copper. The flat drop adds "Metals,Brass" and the second drop adds
  // Zinc while replacing the other two: 2 + 1 + 1 = 4. A copy put beside an existing record would
  // give more, and a missing Copper would give 3.
  for (const auto& k : w.records) olds += k.rfind(u"Old\\", 0) == 0;
  EXPECT_EQ(olds, 4);  // replaced, not added beside
}

TEST_F(MaterialBrowser, ARenameToAnExistingKeyOrIntoALockedLibraryIsRefusedAndKeepsTheRecord) {
  // The order counts: Bronze comes last because it really renames Copper, and the two refused
  // cases need Copper still under its old name.
  struct Case {
    const char16_t* typed;
    bool read_only;
    bool renamed;
  } cases[] = {{u"Brass", false, false}, {u"Tin", true, false}, {u"Bronze", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed, c.typed + u16len(c.typed)));
    std::filesystem::permissions(host("MatBrowse/USER.mlib"),
                                 c.read_only ? std::filesystem::perms::owner_read : std::filesystem::perms::owner_all);
    const float copper = red_of(kUser, u"Metals\\Copper");
    ovw::script_look([&](HWND d) {
      HWND list = GetDlgItem(d, IDC_OV_MATLIB_LIST);
      // LVM_EDITLABELW returns the edit box that it opens over the row. Sent messages are handled
      // before they return, so Enter has settled the rename by the time the rows are read and no
      // further look is needed.
      HWND edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_EDITLABELW, WPARAM(row_of(list, u"Copper")), 0));
      ASSERT_NE(edit, nullptr);
      SetWindowTextW(edit, c.typed);
      SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
      EXPECT_EQ(row_of(list, c.renamed ? c.typed : u"Copper") >= 0, true);
      EXPECT_EQ(row_of(list, u"Copper") >= 0, !c.renamed);
      ovw::script_click(IDCANCEL);
    });
    browse();
    // Write access is given back before the next case, and before a later SetUp removes the
    // folder.
    std::filesystem::permissions(host("MatBrowse/USER.mlib"), std::filesystem::perms::owner_all);
    KeyWalk w = walk(kUser);
    EXPECT_EQ(has(w.records, u"Metals\\Copper"), !c.renamed);
    // Brass is expected whatever happens, as it was there before. For Tin the key must be absent,
    // since the file was locked, and for Bronze it must be present.
    EXPECT_EQ(has(w.records, std::u16string(u"Metals\\") + c.typed), c.renamed || std::u16string(c.typed) == u"Brass");
    if (c.renamed) {
      EXPECT_FLOAT_EQ(red_of(kUser, u"Metals\\Bronze"), copper);
    }
    EXPECT_FLOAT_EQ(red_of(kUser, u"Metals\\Brass"), 0.3f);
  }
}

// Each step needs what the one before it made, so the looks are nested: Mine is created, a second
// USER is refused, Stone is added and deleted, and then Mine is deleted. The pointers to tree
// items are looked up again in each look.
TEST_F(MaterialBrowser, FoldersAndLibrariesAreMadeAndDeleted) {
  ovw::script_look([&](HWND d) {
    HWND tree = GetDlgItem(d, IDC_OV_LIB_TREE);
    POINT user = label_point(tree, tree_item(tree, {u"USER"}));
    // A new library, and one over the file that exists.
    pick_from_menu_of(IDC_OV_LIB_TREE, user, IDM_OV_NEW_LIBRARY);
    answer_name(u"Mine");
    pick_from_menu_of(IDC_OV_LIB_TREE, user, IDM_OV_NEW_LIBRARY);
    answer_name(u"USER");
    // A folder in USER.
    ovw::script_look([](HWND d2) {
      HWND tree2 = GetDlgItem(d2, IDC_OV_LIB_TREE);
      EXPECT_NE(tree_item(tree2, {u"Mine"}), nullptr);
      click_item(tree2, tree_item(tree2, {u"USER"}));
      pick_from_menu_of(IDC_OV_LIB_TREE, label_point(tree2, tree_item(tree2, {u"USER"})), IDM_OV_NEW_FOLDER);
      answer_name(u"Stone");
      ovw::script_look([](HWND d3) {
        EXPECT_TRUE(has(walk(kUser).folders, u"Stone\\"));
        HWND tree3 = GetDlgItem(d3, IDC_OV_LIB_TREE);
        HTREEITEM stone = tree_item(tree3, {u"USER", u"Stone"});
        ASSERT_NE(stone, nullptr);
        EXPECT_EQ(next(tree3, TVGN_CARET), stone);
        EXPECT_FALSE(grayed(d3, IDM_OV_DELETE_FOLDER));
        // The answer to the question is queued before the menu pick that raises it, because the
        // message box asks while the command is still running.
        ovw::script_message_box(IDYES);
        pick_from_menu_of(IDC_OV_LIB_TREE, label_point(tree3, stone), IDM_OV_DELETE_FOLDER);
        ovw::script_look([](HWND d4) {
          EXPECT_FALSE(has(walk(kUser).folders, u"Stone\\"));
          HWND tree4 = GetDlgItem(d4, IDC_OV_LIB_TREE);
          click_item(tree4, tree_item(tree4, {u"Mine"}));
          ovw::script_look([](HWND d5) {
            EXPECT_FALSE(grayed(d5, IDM_OV_DELETE_LIBRARY));
            EXPECT_TRUE(grayed(d5, IDM_OV_DELETE_FOLDER));
            ovw::script_message_box(IDYES);
            HWND tree5 = GetDlgItem(d5, IDC_OV_LIB_TREE);
            pick_from_menu_of(IDC_OV_LIB_TREE, label_point(tree5, tree_item(tree5, {u"Mine"})), IDM_OV_DELETE_LIBRARY);
            ovw::script_click(IDCANCEL);
          });
        });
      });
    });
  });
  browse();
  auto boxes = ovw::msgbox_log();
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The material library could not be made: a file of that name may exist already.");
  EXPECT_EQ(boxes[0].caption, u"New Library");
  std::vector<std::string> files;
  // Looks at the top folder alone and skips directories, so the built library under home is not
  // counted. One file is expected, and the order of the listing does not matter.
  for (const auto& e : std::filesystem::directory_iterator(host("MatBrowse")))
    if (e.is_regular_file()) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"USER.mlib"}) << "Mine was made and deleted again";
  EXPECT_GT(walk(kUser).records.size(), 10u) << "USER was not replaced";
}

TEST_F(MaterialBrowser, DeletedRecordsGoAndAPackKeepsEveryLiveRecordInASmallerFile) {
  ovw::script_look([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_OV_MATLIB_LIST);
    click_row(list, row_of(list, u"Brass"));
    click_row(list, row_of(list, u"Zinc"), ovw::PointerControl);
    // Delete from the menu bar (the list's pop-up offers it for one record only).
    ovw::script_look([](HWND d1) {
      EXPECT_FALSE(grayed(d1, IDM_OV_MAT_DELETE));
      ovw::script_message_box(IDYES);
      SendMessageW(d1, WM_COMMAND, IDM_OV_MAT_DELETE, 0);
    });
    ovw::script_look([](HWND d2) {
      EXPECT_EQ(rows(GetDlgItem(d2, IDC_OV_MATLIB_LIST)), std::vector<std::u16string>{u"Copper"}) << "read anew";
      EXPECT_TRUE(grayed(d2, IDM_OV_MAT_EDIT));
      HWND tree = GetDlgItem(d2, IDC_OV_LIB_TREE);
      click_item(tree, tree_item(tree, {u"USER"}));
      ovw::script_message_box(IDYES);  // the pack's own question
      pick_from_menu_of(IDC_OV_LIB_TREE, label_point(tree, tree_item(tree, {u"USER"})), IDM_OV_PACK_LIBRARY);
      ovw::script_click(IDCANCEL);
    });
  });
  // Although it stands below the looks, this walk runs before them: they are only queued until
  // browse() is called. It therefore holds Brass and Zinc, and taking them out gives what must
  // survive.
  const KeyWalk before_delete = walk(kUser);
  ASSERT_TRUE(has(before_delete.records, u"Metals\\Brass"));
  // The walk the pack must keep: everything but the two deleted.
  std::vector<std::u16string> live;
  for (const auto& k : before_delete.records)
    if (k != u"Metals\\Brass" && k != u"Metals\\Zinc") live.push_back(k);
  // The size a pack would start from: the file once the two records are deleted.
  std::filesystem::copy_file(host("MatBrowse/USER.mlib"), host("MatBrowse/home/unpacked.mlib"));
  ASSERT_GT(ov_libfile_delete_record(u"C:\\MatBrowse\\home\\unpacked.mlib", u"Metals\\Brass"), 0);
  ASSERT_GT(ov_libfile_delete_record(u"C:\\MatBrowse\\home\\unpacked.mlib", u"Metals\\Zinc"), 0);
  const auto unpacked = std::filesystem::file_size(host("MatBrowse/home/unpacked.mlib"));
  browse();
  EXPECT_EQ(ovw::msgbox_log().size(), 2u);
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"Delete the selected materials?");
  // The vectors are compared whole, so the pack must keep the order of the walk as well as the
  // records.
  EXPECT_EQ(walk(kUser).records, live);
  EXPECT_LT(std::filesystem::file_size(host("MatBrowse/USER.mlib")), unpacked);
}

// The slots hold copies of materials already loaded, so deleting Copper behind the browser's back
// leaves its slot filled. The loss is noticed when the slot is chosen, and the answer is then 1
// with empty strings. The second opening uses the slot kept from the first, with no starting key,
// and gives 2.
TEST_F(MaterialBrowser, OkOnANarrowScreensKeptSlotWhoseRecordIsGoneAnswersOneWithEmptyStrings) {
  ovw::user_set_screen_size(800, 600);
  ovw::script_look([](HWND d) {
    EXPECT_NE(GetDlgItem(d, IDC_OV_MATLIB_SLOT_FIRST + 1), nullptr);
    EXPECT_EQ(GetDlgItem(d, IDC_OV_MATLIB_SLOT_FIRST + 2), nullptr);
    EXPECT_EQ(ov_material_browser_preview(1)->count, 2);
    EXPECT_GT(check_dialog_look(d, std::string(ov_test_sandbox()) + "/material_browser_narrow.png"), 4);
    // Copper into the first slot, Zinc into the second.
    ovw::script_pointer_click(ovw::at_control(IDC_OV_MATLIB_SLOT_FIRST, 5, 5));
    click_row(GetDlgItem(d, IDC_OV_MATLIB_LIST), row_of(GetDlgItem(d, IDC_OV_MATLIB_LIST), u"Zinc"));
    ovw::script_pointer_click(ovw::at_control(IDC_OV_MATLIB_SLOT_FIRST + 1, 5, 5));
    ovw::script_look([](HWND) {
      _OV3_PREVIEW_INSTANCE* kept = ov_material_browser_preview(1);
      EXPECT_EQ(std::u16string(kept->slots[0].material_name), u"Metals\\Copper");
      EXPECT_EQ(std::u16string(kept->slots[1].material_name), u"Metals\\Zinc");
      EXPECT_EQ(kept->current, 1);
      // Another program removes Copper; the person double-clicks its slot.
      ASSERT_GT(ov_libfile_delete_record(kUser, u"Metals\\Copper"), 0);
      ovw::script_pointer_double_click(ovw::at_control(IDC_OV_MATLIB_SLOT_FIRST, 5, 5));
    });
  });
  EXPECT_EQ(browse(), 1);
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(library[0], 0);
  // A kept slot whose record is there answers it.
  ovw::script_pointer_double_click(ovw::at_control(IDC_OV_MATLIB_SLOT_FIRST + 1, 5, 5));
  EXPECT_EQ(browse(u"", u""), 2);
  EXPECT_EQ(std::u16string(name), u"Metals\\Zinc");
  EXPECT_EQ(std::u16string(library), u"USER");
}

// ---- Pictures read while browsing --------------------------------------------------------------------

void write_bmp(const std::string& path, BYTE shade) {
  // A BMP row is padded to a multiple of four bytes: two pixels of 3 bytes make 6, stored as 8.
  // With 54 bytes of headers the file comes to 54 + 2 * 8 = 70 bytes. A change of w needs a new
  // row value too.
  const int w = 2, h = 2, row = 8;
  BYTE file[54 + row * h] = {};
  file[0] = 'B', file[1] = 'M';
  // Writes the low byte first, as the format wants: put32(2, 70) stores 70, 0, 0, 0. The two
  // 16-bit fields further down set just their low byte, the rest being zero already.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = BYTE(v >> (8 * i));
  };
  put32(2, sizeof file);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  file[26] = 1;
  file[28] = 24;
  for (int i = 54; i < int(sizeof file); ++i) file[i] = shade;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
}

TEST_F(MaterialBrowser, MoreThanTenPicturesReadWhileBrowsingReloadTheKeptSlotsAtTheNextStart) {
  auto document = std::make_unique<_OV3_DOCUMENT>();
  std::memset(document.get(), 0, sizeof *document);
  // The host callback is a plain function pointer, so its lambda can capture nothing and reaches
  // the document through a static. It is set anew on each run of the body.
  static _OV3_DOCUMENT* current;
  current = document.get();
  ov_host.host_get_current_doc = [] { return current; };
  // A material with eleven pictures of its own.
  std::filesystem::create_directories(host("MatBrowse/pics"));
  _OV3_MATERIAL* pictured = coloured(0.2f);
  // Points at the link to fill next, first the list head and then the last image's next, so the
  // pictures stay in order 0 to 10 without a special case for the first. The images then belong to
  // the material and go with it in free_material.
  _OV3_MAT_IMAGE** tail = &pictured->ImageList;
  for (int i = 0; i < 11; ++i) {
    write_bmp(host("MatBrowse/pics/p" + std::to_string(i) + ".bmp"), BYTE(20 * i));
    _OV3_MAT_IMAGE* image = ov_new_mat_image();
    std::u16string path = u"C:\\MatBrowse\\pics\\p";
    for (char ch : std::to_string(i)) path += char16_t(ch);
    path += u".bmp";
    u16cpy(image->file_name, path.c_str());
    *tail = image;
    tail = &image->next;
  }
  put(kUser, {{u"Pictured\\Eleven", pictured}});
  free_material(pictured);
  ovw::script_pointer_click(ovw::at_control(IDC_OV_MATLIB_SLOT_FIRST, 5, 5));
  ovw::script_look([](HWND) {
    _OV3_PREVIEW_SLOT& kept = ov_material_browser_preview(1)->slots[0];
    ASSERT_TRUE(kept.flags & 1);
    ASSERT_NE(kept.root->ImageList, nullptr);
    EXPECT_NE(kept.root->ImageList->bitmap, nullptr) << "the pictures were read";
  });
  ovw::script_click(IDCANCEL);
  browse(u"Pictured\\Eleven", u"USER");
  // The record changes in the library before the next opening: the kept slot shows the new one.
  _OV3_MATERIAL* plain = coloured(0.7f);
  put(kUser, {{u"Pictured\\Eleven", plain}});
  free_material(plain);
  // No slot is clicked in this opening, so the new red and the empty picture list can only come
  // from the slot being read again. Without the reload it would still show 0.2 and eleven
  // pictures.
  ovw::script_look([](HWND) {
    _OV3_PREVIEW_SLOT& kept = ov_material_browser_preview(1)->slots[0];
    ASSERT_TRUE(kept.flags & 1);
    EXPECT_FLOAT_EQ(kept.root->Color[0], 0.7f);
    EXPECT_EQ(kept.root->ImageList, nullptr);
  });
  ovw::script_click(IDCANCEL);
  browse(u"Metals\\Copper", u"USER");
  // The bitmaps read while browsing hang on the document, so they are freed while it still exists.
  ov_free_all_bitmaps(document.get());
}

// ---- The installed browser and the shut-down ---------------------------------------------------------

TEST_F(MaterialBrowser, AnInstalledBrowserIsAskedWithTheDocumentsHostObjectAndNullPutsTheCoresBack) {
  auto document = std::make_unique<_OV3_DOCUMENT>();
  std::memset(document.get(), 0, sizeof *document);
  static _OV3_DOCUMENT* current;
  static void* asked_with;
  current = document.get();
  int host_object = 0;
  document->host_document = &host_object;
  ov_host.host_get_current_doc = [] { return current; };
  ov_install_material_browser([](void* host_document, HWND, WCHAR* n, WCHAR* l) {
    asked_with = host_document;
    u16cpy(n, u"Metals\\Zinc");
    u16cpy(l, u"USER");
    return 1;
  });
  WCHAR n[512] = {}, l[260] = {};
  EXPECT_EQ(ov_browse_material(nullptr, n, l), 1);
  EXPECT_EQ(asked_with, &host_object);
  EXPECT_EQ(std::u16string(n), u"Metals\\Zinc");
  ov_install_material_browser(nullptr);
  bool core = false;
  ovw::script_look([&](HWND d) { core = window_text(d) == u"Material Library"; });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ov_browse_material(nullptr, n, l), 0);
  EXPECT_TRUE(core);
}

// Opens twice so that the second opening meets the state left by the first. The fourth slot is
// used, which the wide screen has. Both preview instances can still be inspected after the
// shut-down, and TearDown then ends the material UI a second time.
TEST_F(MaterialBrowser, TheShutDownLeavesNoSlotThreadOrLibraryBehindAfterTwoOpenings) {
  for (int i = 0; i < 2; ++i) {
    ovw::script_pointer_click(ovw::at_control(IDC_OV_MATLIB_SLOT_FIRST + 3, 5, 5));
    ovw::script_click(IDOK);
    EXPECT_EQ(browse(), 2);
  }
  _OV3_PREVIEW_INSTANCE* kept = ov_material_browser_preview(1);
  EXPECT_TRUE(kept->slots[3].flags & 1);
  EXPECT_EQ(ov_term_material_ui(), 1);
  for (_OV3_PREVIEW_INSTANCE* inst : {ov_material_browser_preview(0), kept}) {
    EXPECT_EQ(inst->thread, nullptr);
    EXPECT_EQ(inst->prepared, 0);
    for (int s = 0; s < inst->count; ++s) {
      EXPECT_EQ(inst->slots[s].root, nullptr);
      EXPECT_EQ(inst->slots[s].image, nullptr);
    }
  }
  EXPECT_EQ(ov_material_save_state()->libraries, nullptr);
}

// ---- Saving materials ---------------------------------------------------------------------------------

TEST_F(MaterialBrowser, MaterialsAreSavedUnderTheKeyAfterAQuestionOrThroughTheSaveDialog) {
  _OV3_LIB_BROWSER* state = ov_material_save_state();
  *state = _OV3_LIB_BROWSER{};
  u16cpy(state->library_name, u"USER");
  u16cpy(state->library_path, kUser);
  _OV3_MATERIAL* m = coloured(0.6f);
  // A key not in the library is written at once.
  u16cpy(state->key, u"Metals\\Tin");
  EXPECT_EQ(ov_ui_save_material(nullptr, state, m), 1);
  EXPECT_FLOAT_EQ(red_of(kUser, u"Metals\\Tin"), 0.6f);
  // An existing key: Cancel writes nothing, overwrite writes, the third button asks for a place.
  struct Case {
    // The button that answers the overwrite question, the result expected from the save, and the
    // key that must then hold the material, null when nothing may be written.
    int button;
    int answer;
    const char16_t* written;
  } cases[] = {{IDCANCEL, 0, nullptr}, {IDOK, 1, u"Metals\\Zinc"}, {3, 2, u"Old\\Pewter"}};
  for (const Case& c : cases) {
    // A new red for each round, 0.65, 0.70 and 0.75, so that a value found in the file shows which
    // round wrote it. The key is set again as well, because a save through the dialog changes it,
    // as the check after the loop shows.
    m->Color[0] += 0.05f;
    u16cpy(state->key, u"Metals\\Zinc");
    ovw::script_look([](HWND q) { EXPECT_EQ(window_text(GetDlgItem(q, IDC_OV_LIB_ITEM_TEXT)), u"USER\\Metals\\Zinc"); });
    ovw::script_click(c.button);
    if (c.button == 3) {
      ovw::script_look([](HWND d) {
        EXPECT_EQ(window_text(d), u"Save Material to Library");
        EXPECT_EQ(window_text(GetDlgItem(d, IDC_OV_SAVE_NAME)), u"Zinc") << "the record of the key is selected";
        HWND tree = GetDlgItem(d, IDC_OV_LIB_TREE);
        click_item(tree, tree_item(tree, {u"USER", u"Old"}));
        // Moving to a folder replaces the proposed name, so Pewter is typed after the click on
        // Old; typed earlier, it would be lost.
        ovw::script_look([](HWND d2) { EXPECT_EQ(window_text(GetDlgItem(d2, IDC_OV_SAVE_NAME)), u"New Material"); });
        ovw::script_type(IDC_OV_SAVE_NAME, u"Pewter");
        ovw::script_click(IDOK);
      });
    }
    const float before = red_of(kUser, u"Metals\\Zinc");
    EXPECT_EQ(ov_ui_save_material(nullptr, state, m), c.answer);
    EXPECT_EQ(ovw::script_pending(), 0u);
    if (c.written) {
      EXPECT_FLOAT_EQ(red_of(kUser, c.written), m->Color[0]);
    } else {
      EXPECT_FLOAT_EQ(red_of(kUser, u"Metals\\Zinc"), before);
    }
  }
  EXPECT_EQ(std::u16string(state->key), u"Old\\Pewter");
  // The direct save finds its library by name.
  EXPECT_EQ(ov_save_material(u"Glass\\Smoked", u"USER", m), 1);
  EXPECT_FLOAT_EQ(red_of(kUser, u"Glass\\Smoked"), m->Color[0]);
  EXPECT_EQ(ov_save_material(u"Glass\\Smoked", u"NOWHERE", m), 0);
  free_material(m);
}

// Edit on the selected record opens the material editor; its OK saves over the record once the
// person agrees, and the browser shows the record as written.
TEST_F(MaterialBrowser, EditThenOkSavesOverTheRecordAndTheSelectionShowsIt) {
  ovw::script_look([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_OV_MATLIB_LIST);
    click_row(list, row_of(list, u"Brass"));
    // The command goes in a look of its own, behind the click, so that Brass is already the
    // selected record. The steps queued after it are played in the editor that it opens.
    ovw::script_look([](HWND d1) { SendMessageW(d1, WM_COMMAND, IDM_OV_MAT_EDIT, 0); });
    // In the editor: a self-luminance on the Main page, then OK, which asks before overwriting.
    ovw::script_choose(IDC_OV_MAT_TAB, u"Main");
    // The field and the record use different scales: 0.5 typed here is expected as 1250 in the
    // material, both in the preview and in the file.
    ovw::script_type(1271, u"0.5");
    ovw::script_click(IDOK);
    ovw::script_look([](HWND q) { EXPECT_EQ(window_text(GetDlgItem(q, IDC_OV_LIB_ITEM_TEXT)), u"USER\\Metals\\Brass"); });
    // The first OK closes the editor and this one answers the overwrite question. Without it the
    // record would not be written.
    ovw::script_click(IDOK);
    ovw::script_look([](HWND d2) {
      EXPECT_EQ(window_text(d2), u"Material Library");
      _OV3_PREVIEW_INSTANCE* selection = ov_material_browser_preview(0);
      EXPECT_EQ(std::u16string(selection->slots[0].material_name), u"Metals\\Brass");
      ASSERT_NE(selection->slots[0].root, nullptr);
      EXPECT_FLOAT_EQ(selection->slots[0].root->SelfLuminance, 1250);
    });
    ovw::script_click(IDCANCEL);
  });
  browse();
  _OV3_MATERIAL* m = read_record(kUser, u"Metals\\Brass");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->Flags & OV3_MATERIAL_HAS_SELF_LUMINANCE);
  EXPECT_FLOAT_EQ(m->SelfLuminance, 1250);
  EXPECT_FLOAT_EQ(m->Color[0], 0.3f) << "the rest of the record as it was";
  free_material(m);
}

}  // namespace
