// Image lists, and what the tree and list views do under a person's hand: children buttons that
// ask the owner before opening, drags begun by pressing and moving, drag images, hit tests,
// scrolling items into view and editing a list label in place.
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/text.h"
#include "win32/user.h"
#include "ov_test_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Sends window messages straight to tree and list views and checks both what the views report back
// and the state they are left in. The views are children of one owner window, whose procedure
// turns each notification it cares about into a Heard record and answers from the g_ variables
// below. A test sets those answers, sends presses, moves and releases, then compares the recorded
// codes in order. SetUp resets the record and the answers, and tests clear the record between
// steps so that earlier notifications do not count. The list tests build their rows first and
// measure the line height, since their click points are multiples of it.
struct Heard {
  UINT code;
  LPARAM param;  // tree: the item's param; list: the row
  UINT action;
  POINT pt;
  std::u16string text;
  // Tells a null text from an empty one, since both are stored as an empty string in text.
  bool nullText;
};
std::vector<Heard> g_heard;
// The owner returns these three values as they stand, and their senses differ: nonzero refuses an
// expansion or the start of an edit, but nonzero accepts the text when an edit ends.
LRESULT g_refuse_expand = 0;
LRESULT g_refuse_begin_edit = 0;
LRESULT g_accept_end_edit = 1;
HTREEITEM g_fill_on_expand = nullptr;  // the owner inserts a child under this item as it opens

// Appends an item under parent and returns its handle. A children value of -2 means "do not set
// it", because -1 is already taken by Win32 for asking the owner through a callback; 0 and 1 are
// passed on and decide whether a button shows without any real child. The image is param % 3,
// which stays within the fixture's three images: 1 gives image 1, 99 gives image 0.
HTREEITEM add(HWND tv, HTREEITEM parent, LPCWSTR text, LPARAM param, int children = -2) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  ins.item.pszText = const_cast<LPWSTR>(text);
  ins.item.lParam = param;
  ins.item.iImage = ins.item.iSelectedImage = int(param % 3);
  if (children != -2) {
    // Without this mask bit the control ignores cChildren, so the flag and the value are set
    // together.
    ins.item.mask |= TVIF_CHILDREN;
    ins.item.cChildren = children;
  }
  return reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Records a notification before deciding the answer, so a refused request still shows up in
// g_heard.
LRESULT CALLBACK owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    switch (hdr->code) {
      case TVN_ITEMEXPANDINGW:
      case TVN_ITEMEXPANDEDW:
      case TVN_BEGINDRAGW:
      case TVN_BEGINRDRAGW: {
        auto* nm = reinterpret_cast<NMTREEVIEWW*>(lp);
        g_heard.push_back({hdr->code, nm->itemNew.lParam, nm->action, nm->ptDrag, {}, false});
        if (hdr->code == TVN_ITEMEXPANDINGW) {
          // Returns before the insertion below, so a refused opening adds no child.
          if (g_refuse_expand) return g_refuse_expand;
          // Sends an insert back into the tree while it is still waiting for this answer, so the
          // child is in place before the item opens. A null g_fill_on_expand matches no item and
          // turns this off.
          if (nm->itemNew.hItem == g_fill_on_expand) add(hdr->hwndFrom, g_fill_on_expand, u"read late", 99);
        }
        return 0;
      }
      case LVN_BEGINDRAG:
      case NM_DBLCLK: {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
        g_heard.push_back({hdr->code, nm->iItem, 0, nm->ptAction, {}, false});
        return 0;
      }
      case LVN_COLUMNCLICK: {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
        // The column goes into param and the row into action. The row is -1 for a title click,
        // which the unsigned field holds and a cast back to int restores.
        g_heard.push_back({hdr->code, nm->iSubItem, UINT(nm->iItem), {}, {}, false});
        return 0;
      }
      case LVN_BEGINLABELEDITW:
      case LVN_ENDLABELEDITW: {
        auto* di = reinterpret_cast<NMLVDISPINFOW*>(lp);
        // A std::u16string cannot be built from a null pointer, so null becomes empty text plus
        // the nullText flag. The text is copied, so the record can be read after the edit window
        // is gone.
        g_heard.push_back({hdr->code, di->item.iItem, 0, {}, di->item.pszText ? di->item.pszText : u"", !di->item.pszText});
        return hdr->code == LVN_BEGINLABELEDITW ? g_refuse_begin_edit : g_accept_end_edit;
      }
      // Other codes, selection changes among them, go unrecorded. The tests compare whole code
      // lists, so recording a further code here would break those comparisons.
      default: return 0;
    }
  }
  if (m == WM_CONTEXTMENU) {
    // The casts to short keep the sign of screen coordinates, which are negative left of or above
    // the primary monitor: a low word of 0xFFFF becomes -1, not 65535.
    g_heard.push_back({WM_CONTEXTMENU, 0, 0, {short(LOWORD(lp)), short(HIWORD(lp))}, {}, false});
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

// A bitmap of n 16 x 16 images, image i filled with colours[i].
HBITMAP strip(const std::vector<COLORREF>& colours, int height = 16) {
  HDC screen = GetDC(nullptr);
  // Made compatible with the screen and not with the memory DC, because a fresh memory DC holds a
  // monochrome bitmap and would yield one without colours.
  HBITMAP bm = CreateCompatibleBitmap(screen, 16 * int(colours.size()), height);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bm);
  for (size_t i = 0; i < colours.size(); ++i) {
    HBRUSH b = CreateSolidBrush(colours[i]);
    // FillRect leaves out the right and bottom edges, so neighbours meet without overlapping:
    // image 2 covers x 32 to 47 from a rectangle of 32 to 48.
    RECT r{int(i) * 16, 0, int(i) * 16 + 16, height};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // The bitmap must leave the DC before it is handed out, since a bitmap can be selected into one
  // DC at a time and ImageList_Add needs it free. The caller then owns it and deletes it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bm;
}

// Gives each test a visible owner window and a list of three 16 x 16 images: 0 red, 1 green, 2
// blue. The pixel checks depend on that order.
struct DragViews : ::testing::Test {
  HWND owner = nullptr;
  HIMAGELIST images = nullptr;
  void SetUp() override {
    owner = ov_test_owner_window(u"OvDragViewOwner", owner_proc, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300);
    // Cleared after the owner is created, so nothing it heard while being set up counts in a test.
    g_heard.clear();
    g_refuse_expand = 0;
    g_refuse_begin_edit = 0;
    g_accept_end_edit = 1;
    g_fill_on_expand = nullptr;
    images = ImageList_Create(16, 16, ILC_COLOR24, 3, 0);
    HBITMAP bm = strip({RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)});
    ImageList_Add(images, bm, nullptr);
    // ImageList_Add copies the pixels, so the strip can go at once.
    DeleteObject(bm);
  }
  void TearDown() override {
    // The owner goes first and takes its child views with it, so no view is left holding the image
    // list when that is destroyed.
    DestroyWindow(owner);
    ImageList_Destroy(images);
  }
  // Places the view at the owner's client origin, 300 wide, so x 290 in the tests is still inside
  // it. For a child window the menu argument carries the control id, here 7.
  HWND make(LPCWSTR cls, DWORD style, int height = 200) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, height, owner,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(7)), nullptr, nullptr);
  }
  // Reduces the record to its codes, so that one comparison catches a missing, an extra or a
  // misplaced notification.
  std::vector<UINT> codes() const {
    std::vector<UINT> out;
    for (auto& h : g_heard) out.push_back(h.code);
    return out;
  }
};

TEST_F(DragViews, ImageListsCutBitmapsAndDrawTheirImages) {
  EXPECT_EQ(ImageList_GetImageCount(images), 3);
  HBITMAP low = strip({RGB(1, 2, 3)}, 8);
  EXPECT_EQ(ImageList_Add(images, low, nullptr), -1);  // a lower bitmap cannot fill an image of this list
  DeleteObject(low);

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 40, 20);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 40, 20};
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  // Drawn at (2, 2), a 16-pixel image covers 2 to 17 both ways: pixel 17 is the last green one and
  // 18 is background again.
  ASSERT_TRUE(ImageList_Draw(images, 1, dc, 2, 2, ILD_NORMAL));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 17, 17), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 18, 18), GetSysColor(COLOR_WINDOW));
  // Index 3 is one past the last of three images.
  EXPECT_FALSE(ImageList_Draw(images, 3, dc, 0, 0, ILD_NORMAL));

  // With a mask colour the masked pixels leave what lies beneath.
  HIMAGELIST masked = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 0);
  // The whole image is in the mask colour, so nothing of it may appear. The pixel tested, (25, 5),
  // lies inside its area of x 20 to 35 and y 2 to 17, clear of the green image drawn before.
  HBITMAP magenta = strip({RGB(255, 0, 255)});
  EXPECT_EQ(ImageList_AddMasked(masked, magenta, RGB(255, 0, 255)), 0);
  ImageList_Draw(masked, 0, dc, 20, 2, ILD_TRANSPARENT);
  EXPECT_EQ(GetPixel(dc, 25, 5), GetSysColor(COLOR_WINDOW));
  DeleteObject(magenta);
  ImageList_Destroy(masked);
  // The canvas has to be out of the DC before DeleteObject, which fails on a bitmap still
  // selected.
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST_F(DragViews, ImageListDragFollowsTheMovesAndOutlivesItsList) {
  HIMAGELIST own = ImageList_Create(16, 16, ILC_COLOR24, 1, 0);
  HBITMAP bm = strip({RGB(9, 9, 9)});
  ImageList_Add(own, bm, nullptr);
  DeleteObject(bm);
  ASSERT_TRUE(ImageList_BeginDrag(own, 0, 4, 5));
  EXPECT_FALSE(ImageList_BeginDrag(images, 0, 0, 0));  // one drag at a time
  ImageList_Destroy(own);                               // the drag keeps its own copy
  EXPECT_TRUE(ImageList_DragEnter(owner, 10, 10));
  EXPECT_TRUE(ImageList_DragMove(30, 40));
  POINT at{}, hot{};
  // The returned list belongs to the running drag, so the test does not destroy it. The position
  // is the one from the last move, and the hot spot is the one given when the drag began.
  HIMAGELIST dragged = ImageList_GetDragImage(&at, &hot);
  ASSERT_NE(dragged, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(dragged), 1);
  EXPECT_EQ(at.x, 30);
  EXPECT_EQ(at.y, 40);
  EXPECT_EQ(hot.x, 4);
  // Leaving the window does not finish the drag; ImageList_EndDrag does, after which there is no
  // image to get and nothing to move.
  EXPECT_TRUE(ImageList_DragLeave(owner));
  ImageList_EndDrag();
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  EXPECT_FALSE(ImageList_DragMove(1, 1));
}

TEST_F(DragViews, ChildrenButtonsAskTheOwnerBeforeOpening) {
  HWND tv = make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT);
  SendMessageW(tv, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(tv, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), images);
  HTREEITEM unread = add(tv, TVI_ROOT, u"unread", 1, 1);  // a button before any child is there
  HTREEITEM leaf = add(tv, TVI_ROOT, u"leaf", 2, 0);
  g_fill_on_expand = unread;

  RECT r{};
  // TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle it fills. Copying
  // the bytes avoids writing a handle through a RECT pointer; the answer then overwrites them.
  std::memcpy(&r, &unread, sizeof unread);
  // TRUE asks for the label's rectangle alone. The hit points below rely on it: the 16-pixel image
  // ends where the label starts, so r.left - 8 falls in its middle.
  ASSERT_TRUE(SendMessageW(tv, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  // Used to aim at lines: with a height of 20, line / 2 is y 10 in the first line and line + line
  // / 2 is y 30 in the second.
  const int line = r.bottom - r.top;
  // Where the parts of the first line lie: button, image, label, and past the label.
  struct Hit {
    int x;
    UINT flags;
  } hits[] = {{11, TVHT_ONITEMBUTTON}, {r.left - 8, TVHT_ONITEMICON},
              {r.left + 2, TVHT_ONITEMLABEL}, {290, TVHT_ONITEMRIGHT}};
  for (const Hit& hit : hits) {
    TVHITTESTINFO info{{hit.x, line / 2}, 0, nullptr};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))), unread) << hit.x;
    EXPECT_EQ(info.flags, hit.flags) << hit.x;
  }
  TVHITTESTINFO leafButton{{11, line + line / 2}, 0, nullptr};
  SendMessageW(tv, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&leafButton));
  EXPECT_EQ(leafButton.hItem, leaf);
  EXPECT_EQ(leafButton.flags, UINT(TVHT_ONITEMINDENT));  // children 0: no button
  // Two closed items fill two lines, so five lines down is empty space.
  TVHITTESTINFO below{{20, line * 5}, 0, nullptr};
  EXPECT_EQ(SendMessageW(tv, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&below)), 0);
  EXPECT_EQ(below.flags, UINT(TVHT_NOWHERE));

  // The owner refuses: the item stays closed.
  g_refuse_expand = TRUE;
  SendMessageW(tv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(11, line / 2));
  SendMessageW(tv, WM_LBUTTONUP, 0, MAKELPARAM(11, line / 2));
  TVITEMW it{TVIF_STATE | TVIF_CHILDREN, unread, 0, TVIS_EXPANDED};
  SendMessageW(tv, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(it.state & TVIS_EXPANDED, 0u);
  // A refusal must leave the button too, so that the user can try again.
  EXPECT_EQ(it.cChildren, 1);
  EXPECT_EQ(codes(), std::vector<UINT>{TVN_ITEMEXPANDINGW});

  // The owner reads the children as the item opens; a click on the button opens it.
  g_refuse_expand = 0;
  g_heard.clear();
  // No release is sent before the check, so the button has to act on the press itself.
  SendMessageW(tv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(11, line / 2));
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  // A click on a button toggles, yet the owner is told the direction it resolved to.
  EXPECT_EQ(g_heard[0].action, UINT(TVE_EXPAND));
  HTREEITEM child = reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(unread)));
  ASSERT_NE(child, nullptr);
  // The new child takes the second line, where "leaf" was before the item opened.
  TVHITTESTINFO second{{60, line + line / 2}, 0, nullptr};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&second))), child);

  // A message closes and reopens the item without asking once it has been open.
  g_heard.clear();
  EXPECT_TRUE(SendMessageW(tv, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(unread)));
  EXPECT_TRUE(SendMessageW(tv, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(unread)));
  EXPECT_TRUE(g_heard.empty());
  // A reset forgets the children and the opening: the next opening asks again.
  SendMessageW(tv, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(unread));
  EXPECT_EQ(SendMessageW(tv, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(unread)), 0);
  // With nothing to insert, the item opens without children, and both notifications are still
  // expected. The record was last cleared before the reset, so this also shows that the reset
  // itself sent none.
  g_fill_on_expand = nullptr;
  SendMessageW(tv, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(unread));
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
}

TEST_F(DragViews, TreeDragsBeginPastTheDragDistanceAndMakeDragImages) {
  HWND tv = make(WC_TREEVIEWW, TVS_HASBUTTONS);
  SendMessageW(tv, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
  HTREEITEM a = add(tv, TVI_ROOT, u"Metals", 1);
  add(tv, TVI_ROOT, u"Woods", 2);
  RECT r{};
  std::memcpy(&r, &a, sizeof a);
  SendMessageW(tv, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  const int y = (r.top + r.bottom) / 2;

  // A small move is no drag; a longer one is, from the pressed point.
  SendMessageW(tv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, y));
  // One pixel from the press is within the drag distance; the next move, 17 across and 20 down
  // from the press, is past it.
  SendMessageW(tv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.left + 4, y));
  EXPECT_TRUE(g_heard.empty());
  SendMessageW(tv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.left + 20, y + 20));
  ASSERT_EQ(codes(), std::vector<UINT>{TVN_BEGINDRAGW});
  EXPECT_EQ(g_heard[0].param, 1);
  // The point reported is where the button went down, not r.left + 20 where the drag was noticed,
  // so an owner can find the item that was grabbed.
  EXPECT_EQ(g_heard[0].pt.x, r.left + 3);
  SendMessageW(tv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.left + 40, y + 40));
  SendMessageW(tv, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 40, y + 40));
  EXPECT_EQ(g_heard.size(), 1u);  // one drag per press
  // The press also made the item the caret item, and the drag did not undo that.
  EXPECT_EQ(SendMessageW(tv, TVM_GETNEXTITEM, TVGN_CARET, 0), reinterpret_cast<LRESULT>(a));

  // The right button begins its own drag; a right click without a move asks for the context menu.
  g_heard.clear();
  SendMessageW(tv, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(r.left + 3, y));
  SendMessageW(tv, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(r.left + 30, y));
  // This release ends a drag and must not ask for a menu; the unmoved press and release after it
  // must. Hence exactly one of each code below.
  SendMessageW(tv, WM_RBUTTONUP, 0, MAKELPARAM(r.left + 30, y));
  SendMessageW(tv, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(r.left + 3, y));
  SendMessageW(tv, WM_RBUTTONUP, 0, MAKELPARAM(r.left + 3, y));
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_BEGINRDRAGW, WM_CONTEXTMENU}));

  // The drag image: the item's image and text in one image as tall as a line.
  HIMAGELIST drag = reinterpret_cast<HIMAGELIST>(SendMessageW(tv, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(a)));
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(drag), 1);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(drag, &cx, &cy);
  // Wider than the 16-pixel image by more than 20 pixels, which leaves room for the text without
  // fixing a font's exact width.
  EXPECT_GT(cx, 16 + 20);
  EXPECT_EQ(cy, r.bottom - r.top);
  // The drag image is a new list that belongs to the caller.
  ImageList_Destroy(drag);
}

TEST_F(DragViews, EnsureVisibleOpensAncestorsAndScrolls) {
  // Only 60 pixels high, so twenty root items cannot fit and item 15 starts out of view.
  HWND tv = make(WC_TREEVIEWW, TVS_HASBUTTONS, 60);
  HTREEITEM parent = nullptr;
  for (int i = 0; i < 20; ++i) {
    HTREEITEM r = add(tv, TVI_ROOT, u"root", i);
    if (i == 15) parent = r;
  }
  HTREEITEM deep = add(tv, parent, u"deep", 100);
  EXPECT_TRUE(SendMessageW(tv, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(deep)));
  // Opening a closed parent on the way to the item notifies the owner just as a click on its
  // button does.
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  RECT r{};
  std::memcpy(&r, &deep, sizeof deep);
  ASSERT_TRUE(SendMessageW(tv, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&r)));
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, 60);
  // The first visible item is no longer the first root, which proves that the tree scrolled.
  EXPECT_NE(SendMessageW(tv, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0), SendMessageW(tv, TVM_GETNEXTITEM, TVGN_ROOT, 0));
}

// Adds a report list to the fixture. Rows, style and height differ between tests, so each test
// calls fill itself, and must do so before using lv or the helpers.
struct ListFixture : DragViews {
  HWND lv = nullptr;
  // Makes one column 200 wide, leaving 100 pixels empty to its right, and rows "row A", "row B"
  // and so on, each with its index as param. The row text is a local of the loop, so the list has
  // to keep its own copy.
  void fill(int rows, DWORD style = LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS, int height = 200) {
    lv = make(WC_LISTVIEWW, style, height);
    LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 200, const_cast<LPWSTR>(u"Name")};
    SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    for (int i = 0; i < rows; ++i) {
      std::u16string t = u"row " + std::u16string(1, char16_t(u'A' + i));
      LVITEMW it{LVIF_TEXT | LVIF_PARAM, i, 0, 0, 0, t.data(), 0, 0, i};
      SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
  }
  // Finds the height of a line by probing downwards for the first y that hits row 1. The header
  // and row 0 lie above it and are equally high, so a first hit at y 36 means 18. It needs two
  // rows and an unscrolled list, and returns 0 if row 1 is not found above y 100, which is why
  // tests assert a positive height.
  int line() {
    LVHITTESTINFO info{};
    for (int y = 1; y < 100; ++y) {
      info.pt = POINT{5, y};
      if (SendMessageW(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)) == 1) return y / 2;  // header + row 0
    }
    return 0;
  }
  // The middle of a row in an unscrolled list; the + 1 skips the header. With h 18, row 1 is at 18
  // * 2 + 9 = 45.
  LPARAM at_row(int row, int h) { return MAKELPARAM(20, h * (row + 1) + h / 2); }
  std::u16string text(int row) {
    // Zeroed, so a read that fills nothing comes back as an empty string.
    WCHAR buf[64] = {};
    LVITEMW it{LVIF_TEXT, row, 0, 0, 0, buf, 64};
    SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    return buf;
  }
};

TEST_F(ListFixture, PressingOnASelectionAndMovingDragsEveryRowOfIt) {
  fill(4);
  int h = line();
  ASSERT_GT(h, 0);
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, at_row(1, h));
  SendMessageW(lv, WM_LBUTTONUP, 0, at_row(1, h));
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at_row(3, h));
  SendMessageW(lv, WM_LBUTTONUP, MK_CONTROL, at_row(3, h));
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 2);
  g_heard.clear();
  // A plain press on a selected row cannot narrow the selection yet, because it may be the start
  // of a drag of both rows. The release decides.
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, at_row(1, h));
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 2);  // the press keeps the selection
  // 60 pixels right of and 30 below the press at row 1, well past the drag distance. The single
  // notification names the row pressed, not each row dragged.
  SendMessageW(lv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(80, h * 2 + h / 2 + 30));
  ASSERT_EQ(codes(), std::vector<UINT>{LVN_BEGINDRAG});
  EXPECT_EQ(g_heard[0].param, 1);
  SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(80, 90));
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 2);
  // A click without a move settles on the row clicked.
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, at_row(3, h));
  SendMessageW(lv, WM_LBUTTONUP, 0, at_row(3, h));
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 3);
  // A press below the rows clears the selection.
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 190));
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

TEST_F(ListFixture, LabelsAreEditedInPlaceAndTheOwnerDecides) {
  fill(3);
  int h = line();
  // A click on the one selected row edits its label.
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, at_row(2, h));
  SendMessageW(lv, WM_LBUTTONUP, 0, at_row(2, h));
  // The first click selected the row, so its release must not open an edit; only a click on a row
  // that was already selected does.
  EXPECT_EQ(SendMessageW(lv, LVM_GETEDITCONTROL, 0, 0), 0);
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, at_row(2, h));
  SendMessageW(lv, WM_LBUTTONUP, 0, at_row(2, h));
  HWND edit = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(codes(), std::vector<UINT>{LVN_BEGINLABELEDITW});
  EXPECT_EQ(g_heard[0].text, u"row C");
  EXPECT_EQ(GetFocus(), edit);
  SendMessageW(edit, EM_LIMITTEXT, 6, 0);  // the owner limits the edit as it begins
  SetWindowTextW(edit, u"Brass");
  // Sent to the edit itself, so the list has to catch Return there. The edit is destroyed as a
  // result, and the handle must be fetched anew for each later edit.
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETEDITCONTROL, 0, 0), 0);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(g_heard.back().code, UINT(LVN_ENDLABELEDITW));
  EXPECT_EQ(g_heard.back().text, u"Brass");
  EXPECT_EQ(text(2), u"Brass");

  // The owner refuses the new text: the old one stays. Escape ends with no text at all.
  g_accept_end_edit = 0;
  edit = reinterpret_cast<HWND>(SendMessageW(lv, LVM_EDITLABELW, 0, 0));
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, u"Copper");
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(text(0), u"row A");
  // Accepting again before the Escape matters: the old text now survives because of the key, not
  // because the owner refused.
  g_accept_end_edit = 1;
  edit = reinterpret_cast<HWND>(SendMessageW(lv, LVM_EDITLABELW, 0, 0));
  SetWindowTextW(edit, u"Copper");
  SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(g_heard.back().nullText);
  EXPECT_EQ(text(0), u"row A");
  // Leaving the edit keeps the text.
  edit = reinterpret_cast<HWND>(SendMessageW(lv, LVM_EDITLABELW, 1, 0));
  SetWindowTextW(edit, u"Zinc");
  // Losing the focus ends the edit as Return does, with the owner accepting.
  SetFocus(lv);
  EXPECT_EQ(text(1), u"Zinc");
  // The owner refusing the beginning leaves no edit.
  g_refuse_begin_edit = TRUE;
  EXPECT_EQ(SendMessageW(lv, LVM_EDITLABELW, 1, 0), 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETEDITCONTROL, 0, 0), 0);
}

TEST_F(ListFixture, RowsShowTheirImageOfTheSmallListBeforeTheirText) {
  fill(2);
  EXPECT_EQ(SendMessageW(lv, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)), 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETIMAGELIST, LVSIL_SMALL, 0), reinterpret_cast<LRESULT>(images));
  // Only row 1 gets an image of its own; row 0 was inserted without one and is expected to show
  // image 0.
  LVITEMW it{LVIF_IMAGE, 1};
  it.iImage = 2;
  SendMessageW(lv, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  const int h = line();
  ASSERT_GT(h, 0);
  // Paints now what is still waiting to be painted; otherwise GetPixel could read the window as it
  // was before the images were set.
  UpdateWindow(lv);
  HDC dc = GetDC(lv);
  EXPECT_EQ(GetPixel(dc, 0, h / 2), GetSysColor(COLOR_BTNFACE)) << "no image on the header line";
  EXPECT_EQ(GetPixel(dc, 6, h + h / 2), RGB(255, 0, 0));  // row 0: image 0
  EXPECT_EQ(GetPixel(dc, 6, 2 * h + h / 2), RGB(0, 0, 255));  // row 1: image 2
  ReleaseDC(lv, dc);
  // On Win32 a list view without LVS_SHAREIMAGELISTS destroys its image lists along with itself.
  // Taking the list back leaves TearDown as the one that destroys it.
  EXPECT_EQ(SendMessageW(lv, LVM_SETIMAGELIST, LVSIL_SMALL, 0), reinterpret_cast<LRESULT>(images));
}

TEST_F(ListFixture, EnsureVisibleScrollsTheRowsShown) {
  fill(20, LVS_REPORT, 80);
  int per = int(SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(per, 0);
  // If all twenty rows fitted, there would be nothing to scroll and the checks below would mean
  // nothing.
  ASSERT_LT(per, 20);
  EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 0);
  EXPECT_TRUE(SendMessageW(lv, LVM_ENSUREVISIBLE, 15, FALSE));
  // A row below the view moves up just far enough to be the last one shown: with 3 rows per page
  // the top is 13, showing 13, 14 and 15. A row above the view becomes the top row, as with row 2
  // below.
  EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 15 - per + 1);
  EXPECT_TRUE(SendMessageW(lv, LVM_ENSUREVISIBLE, 2, FALSE));
  EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 2);
  EXPECT_FALSE(SendMessageW(lv, LVM_ENSUREVISIBLE, 20, FALSE));
}

// The owner's comparison for the sorts below: the parameters' order, times the direction passed.
int CALLBACK by_param(LPARAM a, LPARAM b, LPARAM direction) { return int(a < b ? -1 : a > b ? 1 : 0) * int(direction); }
// Contradicts itself, since it calls a greater than b and b greater than a. No valid order
// satisfies it, and a sort that trusts its comparison, as std::sort does, may run out of bounds on
// it.
int CALLBACK always_greater(LPARAM, LPARAM, LPARAM) { return 1; }

TEST_F(ListFixture, TitleClicksAndDoubleClicksTellTheOwner) {
  fill(4);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<LPWSTR>(u"Material")};
  // The second column covers x 200 to 279, after the first one's 200 pixels. So x 20 and 230 are
  // in different titles and 290 is past the last column.
  SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
  int h = line();
  ASSERT_GT(h, 0);
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, at_row(1, h));
  SendMessageW(lv, WM_LBUTTONUP, 0, at_row(1, h));
  g_heard.clear();
  // A click on the second title: the owner hears of column 1; the selection stays.
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(230, h / 2));
  SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(230, h / 2));
  ASSERT_EQ(codes(), std::vector<UINT>{LVN_COLUMNCLICK});
  EXPECT_EQ(g_heard[0].param, 1);
  EXPECT_EQ(int(g_heard[0].action), -1);  // no row
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 1);
  // Pressed on one title and released on another, or past the last column: no click.
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, h / 2));
  SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(230, h / 2));
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(290, h / 2));
  SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(290, h / 2));
  EXPECT_EQ(g_heard.size(), 1u);

  // A double click on a row selects it alone and tells the owner which row; no label edit begins.
  g_heard.clear();
  // The order in which Windows reports a double click: the second press arrives as
  // WM_LBUTTONDBLCLK. Its release falls on a row that is selected by then, which must not pass for
  // the click that edits a label.
  for (UINT m : {UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP), UINT(WM_LBUTTONDBLCLK), UINT(WM_LBUTTONUP)})
    SendMessageW(lv, m, m == WM_LBUTTONUP ? 0 : MK_LBUTTON, at_row(3, h));
  ASSERT_EQ(codes(), std::vector<UINT>{NM_DBLCLK});
  EXPECT_EQ(g_heard[0].param, 3);
  EXPECT_EQ(SendMessageW(lv, LVM_GETEDITCONTROL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 3, LVIS_SELECTED), LVIS_SELECTED);
  // Control held toggles rows in and out of the selection.
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at_row(0, h));
  SendMessageW(lv, WM_LBUTTONUP, MK_CONTROL, at_row(0, h));
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at_row(3, h));
  SendMessageW(lv, WM_LBUTTONUP, MK_CONTROL, at_row(3, h));
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 0);
}

TEST_F(ListFixture, RowsSortByTheOwnersComparisonWithTheirStates) {
  fill(0);
  // Two rows share the param 1, so a sort that does not keep equal rows in place can show up as
  // "a2" before "a1".
  const LPARAM params[] = {3, 1, 2, 1};
  const char16_t* names[] = {u"c", u"a1", u"b", u"a2"};
  for (int i = 0; i < 4; ++i) {
    LVITEMW it{LVIF_TEXT | LVIF_PARAM, i, 0, 0, 0, const_cast<LPWSTR>(names[i]), 0, 0, params[i]};
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
  }
  LVITEMW sel{};
  sel.state = sel.stateMask = LVIS_SELECTED;
  // The selection must travel with its row: "b" starts at row 2, stays there in the ascending
  // order and moves to row 1 in the descending one.
  SendMessageW(lv, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&sel));  // "b"
  auto order = [&] {
    std::u16string s;
    for (int i = 0; i < 4; ++i) s += text(i) + u",";
    return s;
  };
  struct Case {
    PFNLVCOMPARE compare;
    LPARAM direction;
    std::u16string order;
    int selected;
  };
  // Each case sorts the list as the one before left it. In the descending case a1 still precedes
  // a2, so the order is not simply the ascending one reversed.
  const Case cases[] = {
      {by_param, 1, u"a1,a2,b,c,", 2},   // equal rows keep their order
      {by_param, -1, u"c,b,a1,a2,", 1},
      {always_greater, 0, u"a1,a2,b,c,", -1},  // a comparison that makes no sense still keeps every row
  };
  for (const Case& c : cases) {
    // The direction travels as wParam and reaches the comparison as its third argument; the
    // function pointer is the lParam.
    EXPECT_TRUE(SendMessageW(lv, LVM_SORTITEMS, WPARAM(c.direction), reinterpret_cast<LPARAM>(c.compare)));
    // The resulting order cannot be foretold here, so both strings have their characters sorted
    // and are compared as sets of letters. That still catches a lost or doubled row, and one row
    // must still be selected.
    if (c.selected < 0) {
      std::u16string s = order();
      std::sort(s.begin(), s.end());
      std::u16string want = c.order;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(s, want);
      EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    } else {
      EXPECT_EQ(order(), c.order);
      EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, -1, LVNI_SELECTED), c.selected);
    }
  }
  EXPECT_FALSE(SendMessageW(lv, LVM_SORTITEMS, 0, 0));
}

TEST_F(ListFixture, RectanglesScrollingAndColumnsInPixels) {
  fill(20, LVS_REPORT, 80);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 150, const_cast<LPWSTR>(u"Material")};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
  LVITEMW sub{};
  sub.iSubItem = 1;
  sub.pszText = const_cast<LPWSTR>(u"Glass");
  SendMessageW(lv, LVM_SETITEMTEXTW, 4, reinterpret_cast<LPARAM>(&sub));
  // Measured before any scrolling, because line() looks for row 1 in its first position.
  const int h = line();
  ASSERT_GT(h, 0);
  const int per = int(SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0));
  auto rect = [&](int row, int part) {
    // LVM_GETITEMRECT reads the wanted part from the left member before overwriting it. A failed
    // call returns -1 on all sides, so a bad row or part shows as a top of -1.
    RECT r{part, 0, 0, 0};
    if (!SendMessageW(lv, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r))) return RECT{-1, -1, -1, -1};
    return r;
  };
  RECT r = rect(1, LVIR_BOUNDS);
  EXPECT_EQ(r.top, 2 * h);  // below the header line and row 0
  EXPECT_EQ(r.bottom - r.top, h);
  EXPECT_EQ(r.left, 0);
  // The bounds span both columns, 200 + 150, though the view is 300 wide; the label and the select
  // bounds stop at the first column.
  EXPECT_EQ(r.right, 350);
  EXPECT_EQ(rect(1, LVIR_LABEL).right, 200);
  EXPECT_EQ(rect(1, LVIR_SELECTBOUNDS).right, 200);
  EXPECT_EQ(rect(20, LVIR_BOUNDS).top, -1);
  EXPECT_EQ(rect(1, 7).top, -1);

  // Scrolling: whole lines (the nearest), kept within the rows; columns by pixels within their width.
  struct Scroll {
    int dx, dy, top, left;
  };
  // The steps add up, each starting where the last one ended. With h 18, 42 pixels is 2.3 lines
  // and scrolls 2, then 10 pixels is over half a line and scrolls 1 more, to row 3. Sideways, the
  // 350 pixels of columns in a 300-pixel view leave 50 to scroll, so 500 stops at -50.
  const Scroll scrolls[] = {
      {0, 2 * h + h / 3, 2, 0},   {0, h / 2 + 1, 3, 0},  {0, -h, 2, 0},
      {0, 100 * h, 20 - per, 0},  {0, -100 * h, 0, 0},   {30, 0, 0, -30},
      {500, 0, 0, -50},           {-500, 0, 0, 0},
  };
  for (const Scroll& s : scrolls) {
    EXPECT_TRUE(SendMessageW(lv, LVM_SCROLL, WPARAM(s.dx), LPARAM(s.dy)));
    EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), s.top) << s.dx << "," << s.dy;
    EXPECT_EQ(rect(0, LVIR_BOUNDS).left, s.left) << s.dx << "," << s.dy;
  }
  // The loop ended with row 0 on top, so row 3 is now the top row. Row 1 lies two lines above the
  // first row's place at h, which gives -h.
  SendMessageW(lv, LVM_SCROLL, 0, 3 * h);
  EXPECT_EQ(rect(1, LVIR_BOUNDS).top, h - 2 * h);  // above the client area

  EXPECT_EQ(SendMessageW(lv, LVM_GETCOLUMNWIDTH, 1, 0), 150);
  EXPECT_TRUE(SendMessageW(lv, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(90, 0)));
  EXPECT_EQ(SendMessageW(lv, LVM_GETCOLUMNWIDTH, 1, 0), 90);
  // Column 2 does not exist: reading its width gives 0 and setting it fails.
  EXPECT_EQ(SendMessageW(lv, LVM_GETCOLUMNWIDTH, 2, 0), 0);
  EXPECT_FALSE(SendMessageW(lv, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(90, 0)));

  WCHAR buf[4];
  LVITEMW get{};
  get.iSubItem = 1;
  get.pszText = buf;
  // The size counts the terminator, so "Glass" is cut to three characters, and 3 is returned.
  get.cchTextMax = 4;
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMTEXTW, 4, reinterpret_cast<LPARAM>(&get)), 3);  // cut to the buffer
  EXPECT_EQ(std::u16string(buf), u"Gla");
  // Deleting the first column moves the others' texts along.
  EXPECT_TRUE(SendMessageW(lv, LVM_DELETECOLUMN, 0, 0));
  // One column is left after the first deletion, so index 1 no longer exists.
  EXPECT_FALSE(SendMessageW(lv, LVM_DELETECOLUMN, 1, 0));
  EXPECT_EQ(SendMessageW(lv, LVM_GETCOLUMNWIDTH, 0, 0), 90);
  // What was the second column is now the first, with its width of 90. Row 4 shows the text set
  // there, and row 5, which had none, is empty.
  EXPECT_EQ(text(4), u"Glass");
  EXPECT_EQ(text(5), u"");
}

}  // namespace
