// The folder tree over the shell namespace of the test's drives: filling a branch when it is first
// expanded, expansion and selection under a resting drag, and drops handed to the folder under the
// pointer.
#include "ShellTree.h"
#include "ov_test_file_drop.h"

#include <nkt/data_object.h>
#include <win32/com_object.h>
#include <win32/files.h>
#include <win32/heap.h>
#include <win32/ole2.h>
#include <win32/paths.h>
#include <win32/text.h>
#include <win32/tree_sort.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

void make_folder(const std::u16string& path) { ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)); }
void make_file(const std::u16string& path, const char* text) { std::ofstream(ovw_host_path(path)) << text; }
bool exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The desktop's absolute list of a file-system path.
LPITEMIDLIST list_of(const std::u16string& path) {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
  std::u16string name = path;
  LPITEMIDLIST list = nullptr;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &list, nullptr))) list = nullptr;
  desktop->Release();
  return list;
}

std::u16string text_of(CWnd& tree, HTREEITEM item) {
  WCHAR buffer[MAX_PATH] = {};
  TVITEMW query{};
  query.mask = TVIF_HANDLE | TVIF_TEXT;
  query.hItem = item;
  query.pszText = buffer;
  query.cchTextMax = MAX_PATH;
  tree.SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
  return buffer;
}

TVITEMW item_of(CWnd& tree, HTREEITEM item) {
  TVITEMW query{};
  query.mask = TVIF_HANDLE | TVIF_CHILDREN | TVIF_STATE;
  query.stateMask = ~0u;
  query.hItem = item;
  tree.SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
  return query;
}

HTREEITEM next(CWnd& tree, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(tree.SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

std::vector<std::u16string> children_of(CWnd& tree, HTREEITEM item) {
  std::vector<std::u16string> names;
  for (HTREEITEM child = next(tree, item, TVGN_CHILD); child; child = next(tree, child, TVGN_NEXT))
    names.push_back(text_of(tree, child));
  return names;
}

// A client point of the item's line where the hit test answers the part asked (TVHT_*).
POINT point_on(CWnd& tree, HTREEITEM item, UINT part) {
  RECT line{};
  std::memcpy(&line, &item, sizeof item);
  tree.SendMessage(TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&line));
  for (int x = line.left; x < line.right; ++x) {
    TVHITTESTINFO hit{};
    hit.pt = POINT{x, (line.top + line.bottom) / 2};
    if (tree.SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) == reinterpret_cast<LRESULT>(item) &&
        (hit.flags & part))
      return hit.pt;
  }
  ADD_FAILURE() << "no such part of the item's line";
  return POINT{-1, -1};
}

// Counts the branches it fills and the wait animations around them.
class CountingShellTree : public CShellTreeCtrl {
 public:
  int fills = 0, waits = 0, waitsEnded = 0;
  BOOL FillChildren(HTREEITEM item) override {
    ++fills;
    EXPECT_EQ(waits, waitsEnded + 1);  // the wait thread runs while the branch fills
    return CShellTreeCtrl::FillChildren(item);
  }
  void BeginWaitAnimation(HTREEITEM) override { ++waits; }
  void EndWaitAnimation() override { ++waitsEnded; }
};

template <class Tree>
class TreeWindow {
 public:
  TreeWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ShellTreeTestParent";
    RegisterClassW(&wc);
    EXPECT_TRUE(parent.CreateEx(0, u"ShellTreeTestParent", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 600), nullptr, 0));
    EXPECT_TRUE(tree.CreateEx(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES,
                              CRect(0, 0, 380, 580), &parent, 2001));
  }
  ~TreeWindow() {
    ovw::script_clear();
    tree.DestroyWindow();
    parent.DestroyWindow();
  }
  CWnd parent;
  Tree tree;
};

}  // namespace

// A branch fills when first expanded, folders before files and each kind by name; a folder found
// empty loses its button; expanding it again, as a person does, does not read the folder again,
// and the tree hands out the selected folder's list.
TEST(ShellTree, BranchesFillOnceAndEmptyFoldersLoseTheirButton) {
  make_folder(u"C:\\Tree");
  make_folder(u"C:\\Tree\\Full");
  make_folder(u"C:\\Tree\\Full\\zeta");
  make_file(u"C:\\Tree\\Full\\b.txt", "b");
  make_file(u"C:\\Tree\\Full\\a.txt", "a");
  make_folder(u"C:\\Tree\\Empty");
  TreeWindow<CountingShellTree> w;
  CountingShellTree& tree = w.tree;
  tree.FillRoot(SHELLTREE_NONFOLDERS);

  CShellPidl empty(list_of(u"C:\\Tree\\Empty"));
  ASSERT_FALSE(empty.IsNull());
  ASSERT_TRUE(tree.SelectPidl(empty));
  HTREEITEM emptyItem = tree.GetSelectedItem();
  EXPECT_EQ(text_of(tree, emptyItem), u"Empty");
  EXPECT_EQ(item_of(tree, emptyItem).cChildren, 0);
  EXPECT_EQ(next(tree, emptyItem, TVGN_CHILD), nullptr);
  HTREEITEM treeItem = next(tree, emptyItem, TVGN_PARENT);
  EXPECT_EQ(children_of(tree, treeItem), (std::vector<std::u16string>{u"Empty", u"Full"}));
  const int fills = tree.fills;
  EXPECT_EQ(fills, 4);  // the desktop, C:, Tree, Empty
  EXPECT_EQ(tree.waits, 4);
  EXPECT_EQ(tree.waitsEnded, 4);

  CShellPidl selected = tree.GetSelectedPidl();
  EXPECT_EQ(ILGetSize(selected), ILGetSize(empty));
  EXPECT_EQ(std::memcmp(selected.Get(), empty.Get(), ILGetSize(empty)), 0);

  // Full: filled and sorted by the folder's own order.
  HTREEITEM full = next(tree, emptyItem, TVGN_NEXT);
  EXPECT_EQ(item_of(tree, full).cChildren, 1);
  tree.SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(full));
  EXPECT_EQ(children_of(tree, full), (std::vector<std::u16string>{u"zeta", u"a.txt", u"b.txt"}));
  EXPECT_EQ(tree.fills, fills + 1);

  // Closed and opened again by clicks on its button: the folder is not read again.
  make_folder(u"C:\\Tree\\Full\\added");
  for (int click = 0; click < 2; ++click) {
    const POINT button = point_on(tree, full, TVHT_ONITEMBUTTON);
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.x, button.y));
    tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(button.x, button.y));
  }
  EXPECT_TRUE(item_of(tree, full).state & TVIS_EXPANDED);
  EXPECT_EQ(tree.fills, fills + 1);
  EXPECT_EQ(children_of(tree, full), (std::vector<std::u16string>{u"zeta", u"a.txt", u"b.txt"}));

  // A level that is not there selects nothing.
  CShellPidl gone(list_of(u"C:\\Tree\\Full\\added"));
  RemoveDirectoryW(u"C:\\Tree\\Full\\added");
  EXPECT_FALSE(tree.SelectPidl(gone));
}

// A display name record read in each of its forms; an offset form never reads past its item.
TEST(ShellTree, DisplayNameRecordsInEveryForm) {
  CShellString wide;
  STRRET* record = wide.GetStrRet();
  record->uType = STRRET_WSTR;
  record->pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof(u"Ωmega")));
  std::memcpy(record->pOleStr, u"Ωmega", sizeof(u"Ωmega"));
  EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(wide.GetString())), u"Ωmega");

  // A first item of 2 + 6 bytes with "abcd" at offset 4 and no end of its own, then a second item.
  BYTE item[16] = {8, 0, 'x', 'y', 'a', 'b', 'c', 'd', 6, 0, 'e', 'f', 'g', 'h', 0, 0};
  struct Case {
    UINT offset;
    const char16_t* text;
  } offsets[] = {{4, u"abcd"}, {7, u"d"}, {8, u""}, {200, u""}};
  for (const Case& c : offsets) {
    CShellString inside;
    auto* copy = static_cast<LPITEMIDLIST>(CoTaskMemAlloc(sizeof item));
    std::memcpy(copy, item, sizeof item);
    inside.Pidl().Attach(copy);
    record = inside.GetStrRet();
    record->uType = STRRET_OFFSET;
    record->uOffset = c.offset;
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(inside.GetString())), c.text) << c.offset;
  }

  CShellString plain;
  record = plain.GetStrRet();
  record->uType = STRRET_CSTR;
  std::strcpy(record->cStr, "Plants");
  EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(plain.GetString())), u"Plants");
}

// A drag that rests nine ticks on the same part of an item: on its button the item expands, on its
// label it is selected; a tick with the pointer on another part, or off the items, stops counting.
TEST(ShellTree, RestingDragExpandsOnTheButtonAndSelectsOnTheLabel) {
  struct Case {
    const char* name;
    UINT startPart;      // where the drag rests
    UINT movedTo;        // where the pointer is after the fifth tick (0: stays)
    bool expanded;
    bool selected;
  } cases[] = {
      {"button", TVHT_ONITEMBUTTON, 0, true, false},
      {"label", TVHT_ONITEMLABEL, 0, false, true},
      {"button then label", TVHT_ONITEMBUTTON, TVHT_ONITEMLABEL, false, false},
      {"label then button", TVHT_ONITEMLABEL, TVHT_ONITEMBUTTON, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeWindow<CNKTTreeCtrl> w;
    CNKTTreeCtrl& tree = w.tree;
    HTREEITEM folder = tree.InsertItem(u"Folder");
    tree.InsertItem(u"Inside", folder);
    tree.InsertItem(u"Other");
    tree.SelectItem(nullptr);

    auto rest_on = [&](UINT part) {
      POINT client = point_on(tree, folder, part);
      POINT screen = client;
      tree.ClientToScreen(&screen);
      SetCursorPos(screen.x, screen.y);
      return client;
    };
    NKTDropTargetInfo drag{0, rest_on(c.startPart)};
    tree.SendMessage(WM_NKT_DROPTARGET_DRAGOVER, reinterpret_cast<WPARAM>(&drag), 0);
    for (int tick = 1; tick <= NKT_HOVER_TICKS; ++tick) {
      if (tick == 6 && c.movedTo) rest_on(c.movedTo);
      EXPECT_FALSE(item_of(tree, folder).state & TVIS_EXPANDED);
      tree.SendMessage(WM_TIMER, NKT_HOVER_TIMER, 0);
    }
    EXPECT_EQ((item_of(tree, folder).state & TVIS_EXPANDED) != 0, c.expanded);
    EXPECT_EQ(tree.GetSelectedItem() == folder, c.selected);
  }
}

namespace {

class ButtonSource final : public ovw::ComObject<IDropSource> {
 public:
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IDropSource ? static_cast<IDropSource*>(this) : nullptr; }
};

struct DragResult {
  HRESULT hr = E_FAIL;
  DWORD effect = 0xFF;
} g_drag;

// The window of the file "C:\Drops\plan.txt": a press on it drags the file.
LRESULT CALLBACK file_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_LBUTTONDOWN) return DefWindowProcW(h, msg, wp, lp);
  auto* data = new ov_test::FileDropData(ov_test::FileDropData::wide_block({u"C:\\Drops\\plan.txt"}));
  auto* source = new ButtonSource;
  g_drag.hr = DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &g_drag.effect);
  source->Release();
  data->Release();
  return 0;
}

}  // namespace

// A file dragged onto a folder of the tree and let go there: without Control it moves into the
// folder, with Control it is copied; a drop beside the items does nothing.
TEST(ShellTree, DropsMoveOrCopyIntoTheFolderUnderThePointer) {
  struct Case {
    const char* name;
    unsigned keys;
    bool onItem;
    DWORD effect;
    bool sourceKept, arrived;
  } cases[] = {
      {"move", 0, true, DROPEFFECT_MOVE, false, true},
      {"copy", ovw::PointerControl, true, DROPEFFECT_COPY, true, true},
      {"beside the items", 0, false, DROPEFFECT_NONE, true, false},
  };
  make_folder(u"C:\\Drops");
  make_folder(u"C:\\Drops\\Target");
  WNDCLASSW wc{};
  wc.lpfnWndProc = file_proc;
  wc.lpszClassName = u"ShellTreeTestFile";
  RegisterClassW(&wc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_file(u"C:\\Drops\\plan.txt", "plan");
    TreeWindow<CShellTreeCtrl> w;
    w.tree.FillRoot(0);
    CShellPidl target(list_of(u"C:\\Drops\\Target"));
    ASSERT_TRUE(w.tree.SelectPidl(target));
    HTREEITEM item = w.tree.GetSelectedItem();
    ASSERT_EQ(text_of(w.tree, item), u"Target");
    POINT over = c.onItem ? point_on(w.tree, item, TVHT_ONITEMLABEL) : POINT{300, 560};
    w.tree.ClientToScreen(&over);
    // The person presses on the file's window, drags it over and lets go.
    HWND file = CreateWindowExW(0, u"ShellTreeTestFile", u"", WS_CHILD | WS_VISIBLE, 382, 0, 16, 16, w.parent.m_hWnd,
                                nullptr, nullptr, nullptr);
    POINT start{4, 4};
    ClientToScreen(file, &start);
    ovw::script_pointer_press(ovw::at_screen(start.x, start.y));
    ovw::script_pointer_move(ovw::at_screen(over.x, over.y), c.keys);
    ovw::script_pointer_move(ovw::at_screen(over.x + 1, over.y), c.keys);
    ovw::script_pointer_release(ovw::at_screen(over.x + 1, over.y), ovw::PointerButton::Left, c.keys);
    g_drag = DragResult{};
    ovw::script_modal_enter(w.parent.m_hWnd);
    while (ovw::script_modal_idle(w.parent.m_hWnd)) {
    }
    ovw::script_modal_leave(w.parent.m_hWnd);
    const HRESULT hr = g_drag.hr;
    const DWORD effect = g_drag.effect;
    EXPECT_EQ(hr, c.effect ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(exists(u"C:\\Drops\\plan.txt"), c.sourceKept);
    EXPECT_EQ(exists(u"C:\\Drops\\Target\\plan.txt"), c.arrived);
    EXPECT_EQ(next(w.tree, nullptr, TVGN_DROPHILITE), nullptr);
    DeleteFileW(u"C:\\Drops\\Target\\plan.txt");
    DeleteFileW(u"C:\\Drops\\plan.txt");
  }
}

// A person drags a file over the plain tree and rests: the tree's own drop target hears the drag,
// and after nine ticks of its hover timer (100 ms each) the folder under the pointer expands when
// the pointer rests on its button, or becomes selected when it rests on its label; not before.
TEST(ShellTree, APersonsRestingDragExpandsOrSelectsAfterNineTicks) {
  struct Case {
    const char* name;
    UINT part;
    bool expanded, selected;
  } cases[] = {{"on the button", TVHT_ONITEMBUTTON, true, false}, {"on the label", TVHT_ONITEMLABEL, false, true}};
  WNDCLASSW wc{};
  wc.lpfnWndProc = file_proc;
  wc.lpszClassName = u"ShellTreeTestRestingFile";
  RegisterClassW(&wc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeWindow<CNKTTreeCtrl> w;
    CNKTTreeCtrl& tree = w.tree;
    HTREEITEM folder = tree.InsertItem(u"Folder");
    tree.InsertItem(u"Inside", folder);
    tree.InsertItem(u"Other");
    tree.SelectItem(nullptr);
    POINT over = point_on(tree, folder, c.part);
    tree.ClientToScreen(&over);
    HWND file = CreateWindowExW(0, u"ShellTreeTestRestingFile", u"", WS_CHILD | WS_VISIBLE, 382, 0, 16, 16,
                                w.parent.m_hWnd, nullptr, nullptr, nullptr);
    POINT start{4, 4};
    ClientToScreen(file, &start);
    auto state = [&] {
      return std::pair{(item_of(tree, folder).state & TVIS_EXPANDED) != 0, tree.GetSelectedItem() == folder};
    };
    ovw::script_pointer_press(ovw::at_screen(start.x, start.y));
    ovw::script_pointer_move(ovw::at_screen(over.x, over.y));
    // The first rest reports the drag over the item, which starts the timer; each rest after it is
    // one tick.
    for (int rest = 0; rest < NKT_HOVER_TICKS; ++rest) ovw::script_wait(100);
    ovw::script_look([&](HWND) { EXPECT_EQ(state(), std::pair(false, false)) << "after eight ticks"; });
    ovw::script_wait(100);
    ovw::script_look([&](HWND) { EXPECT_EQ(state(), std::pair(c.expanded, c.selected)) << "after nine ticks"; });
    ovw::script_key(VK_ESCAPE);
    g_drag = DragResult{};
    ovw::script_modal_enter(w.parent.m_hWnd);
    while (ovw::script_modal_idle(w.parent.m_hWnd)) {
    }
    ovw::script_modal_leave(w.parent.m_hWnd);
    EXPECT_EQ(g_drag.hr, DRAGDROP_S_CANCEL);
    EXPECT_EQ(state(), std::pair(c.expanded, c.selected));
  }
}
