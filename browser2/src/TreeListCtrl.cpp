// The tree list's structure: creation and its children, insertion and deletion with counted subtrees,
// expanding, navigation by rows, the selection list, check and lock propagation, styles, columns and
// the notices to the parent.
#include <browser2/OV4.h>
#include <browser2/TLCDragWnd.h>
#include <browser2/TreeListCtrl.h>

#include "TreeListCtrlInternal.h"

#include <algorithm>

// Keeps the items of the tree as linked nodes under one hidden root, and turns changes to them
// into row counts, layout, repainting and notices to the parent window. An item counts itself and
// its descendants in m_nChild, and itself and the rows showing beneath it in m_nVisibleChild;
// insertion, deletion and expansion adjust these counts up the ancestor chain, and the conversions
// between rows and items rely on them. Deletion takes two steps: DeleteItemX unlinks a subtree and
// subtracts its counts, then DeleteItemFast frees it. The selection is a list whose front item is
// the anchor, and column indices in the display and sort orders are renumbered when a column goes.
IMPLEMENT_DYNAMIC(CTreeListCtrl, CWnd)

void TreeListRegisterClass(LPCWSTR name, UINT style, HCURSOR cursor, HBRUSH background) {
  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSW known{};
  // Each control constructed comes through here, and registering a name twice fails, so a class
  // the module already has is left as it is.
  if (GetClassInfoW(instance, name, &known)) return;
  WNDCLASSW wc{};
  wc.style = style;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  if (!RegisterClassW(&wc)) AfxThrowResourceException();
}

namespace {

// The lookup goes through AfxFindResourceHandle because the cursor may live in a module other than
// the main program, such as an extension DLL.
HCURSOR load_cursor(UINT id) {
  LPCWSTR name = MAKEINTRESOURCEW(id);
  return LoadCursorW(AfxFindResourceHandle(name, RT_CURSOR), name);
}

bool expanded(const CTreeListItem* item) { return item->GetState(TLIS_EXPANDED) != 0; }

}  // namespace

// ---- Construction and creation ----------------------------------------------------------------

CTreeListCtrl::CTreeListCtrl() {
  OV4_TRACE();
  // The class has to exist before Create names it, and registering it in the constructor settles
  // that for any later call.
  TreeListRegisterClass(u"Velmar.TreeListCtrl", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW),
                        reinterpret_cast<HBRUSH>(5));
  // Stock objects stand in until a real font and palette are set, so both members hold a valid
  // handle from the start. The destructor tells them apart from objects of the control's own.
  m_Font.Attach(GetStockObject(SYSTEM_FIXED_FONT));
  m_Palette.Attach(GetStockObject(DEFAULT_PALETTE));
  m_hButton = load_cursor(IDC_TREELIST_BUTTON);
  m_hCheck = load_cursor(IDC_TREELIST_CHECK);
  m_hLock = load_cursor(IDC_TREELIST_LOCK);
  m_hDrop = load_cursor(IDC_TREELIST_DROP);
  m_hStop = load_cursor(IDC_TREELIST_NODROP);
  m_hArrow = LoadCursorW(nullptr, IDC_ARROW);
  // The hidden root is never shown as a row. It gives top-level items a parent like the others, so
  // linking and counting need no special case for the top level.
  m_pRootItem = new CTreeListItem(1);
  // The root must be expanded before anything is inserted: StatChildAdd passes rows on through
  // expanded ancestors, and under a collapsed root the visible count would stay at the root's own
  // 1.
  m_pRootItem->Expand();
}

// Takes the control down in order: the window with its items first, then helper windows, drawing
// objects and columns, and last the items still left and the root. The root has to outlive the
// window because OnDestroy deletes the items through it.
CTreeListCtrl::~CTreeListCtrl() {
  OV4_TRACE();
  // The window goes first, while the items it deletes on its way out are still here.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  delete m_pDragWnd;
  delete m_pDropWnd;
  if (m_wndHeader.m_hWnd && ::IsWindow(m_wndHeader.m_hWnd)) m_wndHeader.DestroyWindow();
  if (m_wndTip.m_hWnd && ::IsWindow(m_wndTip.m_hWnd)) m_wndTip.DestroyWindow();
  // A stock object belongs to the system, so its handle is detached rather than deleted. The
  // DeleteObject that follows then finds nothing to do, while a font that replaced the stock one
  // is freed by it.
  if (m_Font.GetSafeHandle() == GetStockObject(SYSTEM_FIXED_FONT)) m_Font.Detach();
  m_Font.DeleteObject();
  if (m_Palette.GetSafeHandle() == GetStockObject(DEFAULT_PALETTE)) m_Palette.Detach();
  m_Palette.DeleteObject();
  for (HCURSOR cursor : {m_hButton, m_hCheck, m_hLock, m_hDrop, m_hStop})
    if (cursor) DestroyCursor(cursor);
  // The control owns its column records, which InsertColumn allocates. OnDestroy clears the
  // display and sort orders but leaves the records for this loop.
  while (!m_arColumns.empty()) {
    delete m_arColumns.back();
    m_arColumns.pop_back();
  }
  m_bmpBkBitmap.DeleteObject();
  m_bmpBkDisable.DeleteObject();
  m_imgCheck.DeleteImageList();
  m_imgLock.DeleteImageList();
  m_imgTree.DeleteImageList();
  // Comes before the remaining items are freed, since an open modification refers to one of them.
  DropModify();
  // Items the window never deleted (a control that never had one) go with the root.
  while (m_pRootItem->m_pChild) {
    CTreeListItem* item = m_pRootItem->m_pChild;
    DeleteItemX(item);
    DeleteItemFast(item);
  }
  delete m_pRootItem;
}

BOOL CTreeListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  OV4_TRACE();
  // Must be set before CreateEx, which calls PreSubclassWindow while the window is being made. The
  // flag tells that method to leave the children to Create, so they are built once and a failure
  // comes back as FALSE.
  SetState(TLS_CREATE);
  DWORD exStyle = 0;
  // A plain border is exchanged for the sunken client edge; leaving WS_BORDER in the style as well
  // would draw two frames.
  if (style & WS_BORDER) {
    exStyle = WS_EX_CLIENTEDGE;
    style &= ~DWORD(WS_BORDER);
  }
  if (!CWnd::CreateEx(exStyle, u"Velmar.TreeListCtrl", nullptr, style | WS_CHILD, rect, parent, id)) return FALSE;
  return CreateChildren();
}

// Serves a control attached to an existing window, such as one from a dialog template, where
// Create never runs. There is no return value to report failure through, so a failed child raises
// an exception.
void CTreeListCtrl::PreSubclassWindow() {
  OV4_TRACE();
  CWnd::PreSubclassWindow();
  if (!GetState(TLS_CREATE) && !CreateChildren()) AfxThrowMemoryException();
}

// Builds the header, tip and in-place controls with an empty rectangle, loads the images, then
// hands out the font and lets Layout place things. The first failure ends it with FALSE, and
// children already made stay with the window until it is destroyed.
BOOL CTreeListCtrl::CreateChildren() {
  OV4_TRACE();
  const CRect empty(0, 0, 0, 0);
  if (!m_wndHeader.Create(m_wndHeader.GetStyle(), empty, this, 0)) return FALSE;
  if (!m_wndTip.Create(this)) return FALSE;
  if (!m_wndStatic.Create(u"123", WS_CHILD | WS_BORDER | SS_NOTIFY | SS_CENTERIMAGE, empty, this, 0)) return FALSE;
  if (!m_wndEdit.Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_CENTER, empty, this, 0)) return FALSE;
  if (!m_wndCombo.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT, empty, this, 0))
    return FALSE;
  if (!m_bmpBkBitmap.LoadBitmap(IDB_TREELIST_BKGND)) return FALSE;
  if (!m_bmpBkDisable.LoadBitmap(IDB_TREELIST_BKGND_DISABLED)) return FALSE;
  if (!m_imgCheck.Create(IDB_TREELIST_CHECK, 16, 3, RGB(255, 0, 255))) return FALSE;
  if (!m_imgLock.Create(IDB_TREELIST_LOCK, 8, 3, RGB(255, 0, 255))) return FALSE;
  if (!m_imgTree.Create(IDB_TREELIST_TREE, 16, 3, RGB(255, 255, 255))) return FALSE;
  // Points at the control's own list until SetImageList puts another in its place. The destructor
  // frees m_imgTree itself and not whatever this pointer refers to.
  m_pImageList = &m_imgTree;
  SetFont();
  SetItemHeight(-1);
  m_wndHeader.SetHeaderFont();
  m_wndHeader.SetHeaderHeight(-1);
  m_wndTip.SetFont();
  // Read after SetFont, so the in-place controls receive the font now in m_Font and not the stock
  // one from the constructor.
  const WPARAM font = reinterpret_cast<WPARAM>(m_Font.GetSafeHandle());
  m_wndStatic.SendMessage(WM_SETFONT, font);
  m_wndEdit.SendMessage(WM_SETFONT, font);
  m_wndCombo.SendMessage(WM_SETFONT, font);
  Layout();
  return TRUE;
}

// Runs while the window handle still exists, so deleting the items here still sends a notice for
// each of them to the parent. The drag and any open modification are ended first because both can
// refer to items about to be freed.
void CTreeListCtrl::OnDestroy() {
  OV4_TRACE();
  Default();
  EndDragOnDestroy();
  // The parent may be going too: an open modification ends without a word to it.
  DropModify();
  m_arShows.clear();
  m_arSorts.clear();
  DeleteItem(TLI_ROOT);
}

// Does nothing without a live window, which lets methods that change items call it before creation
// and during teardown.
void CTreeListCtrl::Repaint() {
  if (m_hWnd && ::IsWindow(m_hWnd)) Invalidate();
}

// ---- Insertion -----------------------------------------------------------------------------------

CTreeListItem* CTreeListCtrl::InsertItem(LPCWSTR text, CTreeListItem* parent, CTreeListItem* after) {
  OV4_TRACE();
  // TLI_ROOT is a marker and not an item, so it is swapped for the hidden root before anything
  // reads through the pointer. A null parent yields nullptr and inserts nothing.
  if (parent == TLI_ROOT) parent = m_pRootItem;
  if (!parent) return nullptr;
  CTreeListItem* item;
  if (!parent->m_pChild) {
    item = InsertItemNew(text, parent);
  } else if (after == TLI_FIRST) {
    item = InsertItemFirst(text, parent);
  } else if (after == TLI_SORT) {
    item = InsertItemNext(text, parent, GetSortChildItem(parent));
  } else if (after == TLI_LAST) {
    item = InsertItemNext(text, parent, GetLastChildItem(parent));
  } else if (CTreeListItem* sibling = GetValidChildItem(parent, after)) {
    // A real sibling counts only if GetValidChildItem finds it among this parent's children. Null,
    // or an item from elsewhere in the tree, falls to the last branch and the new item goes first.
    item = InsertItemNext(text, parent, sibling);
  } else {
    item = InsertItemFirst(text, parent);
  }
  // Counting waits until the item is linked, and is shared by all the branches above.
  // InsertItemNew, InsertItemFirst and InsertItemNext only link, so a caller using them directly
  // would leave the counts short.
  InsertItemX(item);
  return item;
}

// Makes an item with one text slot for each present column and sets its parent and level, but does
// not link it. The caller must put it into the sibling chain.
CTreeListItem* CTreeListCtrl::NewItem(LPCWSTR text, CTreeListItem* parent) {
  auto* item = new CTreeListItem(GetColumns());
  item->SetText(text, 0);
  item->m_pParent = parent;
  item->m_nLevel = parent->m_nLevel + 1;
  // A fully checked or locked parent passes its box on; a partly checked one passes nothing.
  if (parent->GetCheck() == 1) item->SetCheck(TRUE);
  if (parent->GetLock() == 1) item->SetLock(TRUE);
  return item;
}

// For a parent without children: it overwrites m_pChild without linking the old value, so an
// existing chain would be lost.
CTreeListItem* CTreeListCtrl::InsertItemNew(LPCWSTR text, CTreeListItem* parent) {
  OV4_TRACE();
  CTreeListItem* item = NewItem(text, parent);
  parent->m_pChild = item;
  return item;
}

CTreeListItem* CTreeListCtrl::InsertItemFirst(LPCWSTR text, CTreeListItem* parent) {
  OV4_TRACE();
  CTreeListItem* item = NewItem(text, parent);
  item->m_pNext = parent->m_pChild;
  if (parent->m_pChild) parent->m_pChild->m_pPrev = item;
  parent->m_pChild = item;
  return item;
}

CTreeListItem* CTreeListCtrl::InsertItemNext(LPCWSTR text, CTreeListItem* parent, CTreeListItem* after) {
  OV4_TRACE();
  CTreeListItem* item = NewItem(text, parent);
  // The new item takes its links from its neighbours before they are changed; once after->m_pNext
  // points to the new item, the way to the old successor is gone.
  item->m_pPrev = after;
  item->m_pNext = after->m_pNext;
  if (after->m_pNext) after->m_pNext->m_pPrev = item;
  after->m_pNext = item;
  return item;
}

void CTreeListCtrl::InsertItemX(CTreeListItem* item) {
  OV4_TRACE();
  // A new item has no children, so it adds exactly one item and at most one row to its ancestors.
  StatChildAdd(item, 1, 1);
  item->SetImage(0, 1, 2, 3);
  Layout();
  Repaint();
}

// Inserts at the top level whatever the row, and returns the row where the item ended up. That can
// differ from the one asked for: with three childless top-level items, row 1 places the new item
// after the second and returns 2.
int CTreeListCtrl::InsertItem(int row, LPCWSTR text) {
  OV4_TRACE();
  CTreeListItem* first = m_pRootItem->m_pChild;
  if (!first) {
    InsertItem(text, TLI_ROOT, TLI_LAST);
    return 0;
  }
  if (row == 0) {
    InsertItem(text, TLI_ROOT, TLI_FIRST);
    return 0;
  }
  if (row < GetCount()) {
    // GetCount includes items hidden under collapsed parents while rows do not, so a row below the
    // count may still name no item. That case, a negative row and a row holding a nested item all
    // put the new item first.
    CTreeListItem* at = GetTreeListItem(row);
    CTreeListItem* item = (at && at->m_pParent == m_pRootItem) ? InsertItem(text, TLI_ROOT, at)
                                                                : InsertItem(text, TLI_ROOT, TLI_FIRST);
    return GetTreeListItem(item);
  }
  return GetTreeListItem(InsertItem(text, TLI_ROOT, TLI_LAST));
}

// ---- Counters ------------------------------------------------------------------------------------

void CTreeListCtrl::StatChildAdd(CTreeListItem* item, int n, int v) {
  // With B expanded inside a collapsed A, an item inserted under B adds one item and one row to B,
  // but one item and no row to A and the root. Once v has become 0 it stays 0 for the rest of the
  // climb.
  for (CTreeListItem* p = item->m_pParent; p; p = p->m_pParent) {
    // Rows pass on only through expanded ancestors.
    if (!expanded(p)) v = 0;
    p->m_nChild += n;
    p->m_nVisibleChild += v;
  }
}

// Negated counts take the same path as an insertion, so rows stop at the same collapsed ancestor
// and the subtraction matches what the ancestors hold.
void CTreeListCtrl::StatChildDel(CTreeListItem* item, int n, int v) { StatChildAdd(item, -n, -v); }

// Adds the rows the children bring. A collapsed item counts 1, itself; with two plain children and
// a third that shows two rows of its own, s is 1 + 1 + 3 = 5 and the item goes to 6. The climb
// ends at the first collapsed ancestor, whose count does not include these rows.
void CTreeListCtrl::StatExpand(CTreeListItem* item) {
  if (!item->m_pChild) return;
  int s = 0;
  for (CTreeListItem* c = item->m_pChild; c; c = c->m_pNext) s += c->m_nVisibleChild;
  item->m_nVisibleChild += s;
  for (CTreeListItem* p = item->m_pParent; p && expanded(p); p = p->m_pParent) p->m_nVisibleChild += s;
}

// The reverse of StatExpand. The children keep their own m_nVisibleChild, so a later expansion
// finds the same sum and brings nested expanded branches back as they were.
void CTreeListCtrl::StatCollapse(CTreeListItem* item) {
  if (!item->m_pChild) return;
  int s = 0;
  for (CTreeListItem* c = item->m_pChild; c; c = c->m_pNext) s += c->m_nVisibleChild;
  item->m_nVisibleChild -= s;
  for (CTreeListItem* p = item->m_pParent; p && expanded(p); p = p->m_pParent) p->m_nVisibleChild -= s;
}

// ---- Deletion ------------------------------------------------------------------------------------

BOOL CTreeListCtrl::DeleteItem(CTreeListItem* item) {
  OV4_TRACE();
  if (!item) return FALSE;
  // A row under modification is cancelled before it goes, so its backup and control go with it.
  if (GetState(TLS_MODIFY) && m_pModifyItem) {
    bool inside = item == TLI_ROOT || item == m_pRootItem;
    // Climbs from the modified item to see whether the item being deleted is that item or one of
    // its ancestors, since either way the modified row would go.
    for (CTreeListItem* p = m_pModifyItem; p && !inside; p = p->m_pParent) inside = p == item;
    if (inside) CancelModify();
  }
  if (item == TLI_ROOT || item == m_pRootItem) {
    // The first child is taken again on each round because DeleteItemX moves the root's m_pChild
    // on to the next sibling. The hidden root itself stays.
    while (CTreeListItem* top = m_pRootItem->m_pChild) {
      DeleteItemX(top);
      DeleteItemFast(top);
    }
  } else {
    DeleteItemX(item);
    DeleteItemFast(item);
  }
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    Layout();
    Repaint();
  }
  return TRUE;
}

BOOL CTreeListCtrl::DeleteItem(int row) {
  OV4_TRACE();
  CTreeListItem* item = GetTreeListItem(row);
  return item ? DeleteItem(item) : FALSE;
}

BOOL CTreeListCtrl::DeleteAllItems() {
  OV4_TRACE();
  // Redraw is switched only for a visible window, because turning it back on would mark a hidden
  // window as visible.
  const bool visible = m_hWnd && IsWindowVisible();
  if (visible) SetRedraw(FALSE);
  DeleteItem(TLI_ROOT);
  if (visible) SetRedraw(TRUE);
  Repaint();
  return TRUE;
}

// Takes the whole subtree out of its sibling chain and its counts out of the ancestors, but frees
// nothing. The item keeps its own m_pParent, which StatChildDel needs for the climb.
// DeleteItemFast must follow, and relies on this step for the top item.
void CTreeListCtrl::DeleteItemX(CTreeListItem* item) {
  OV4_TRACE();
  CTreeListItem* parent = item->m_pParent;
  if (item->m_pPrev) item->m_pPrev->m_pNext = item->m_pNext;
  else if (parent) parent->m_pChild = item->m_pNext;
  if (item->m_pNext) item->m_pNext->m_pPrev = item->m_pPrev;
  StatChildDel(item, item->m_nChild, item->m_nVisibleChild);
}

void CTreeListCtrl::DeleteItemFast(CTreeListItem* item) {
  OV4_TRACE();
  // Depth first without recursion: a child is destroyed before its parent, each subtree whole.
  CTreeListItem* cur = item;
  // For an item A with children B and C, the first round goes down to B, frees it and makes C the
  // first child; the second frees C; the third finds A without children, frees it and returns.
  for (;;) {
    while (cur->m_pChild) cur = cur->m_pChild;
    // Read before the delete, since cur can no longer be used to climb afterwards.
    CTreeListItem* parent = cur->m_pParent;
    const bool last = cur == item;
    if (!last) {
      // The first child goes; its next sibling becomes the first.
      parent->m_pChild = cur->m_pNext;
      if (cur->m_pNext) cur->m_pNext->m_pPrev = nullptr;
    }
    // References to the item are dropped before the notice, so a handler asking for the selection
    // or focus does not get the item that is going. The item is still allocated during the notice,
    // and the answer is not looked at.
    ForgetItem(cur);
    Notify(TVN_SELCHANGING, cur, 0);
    delete cur;
    if (last) return;
    cur = parent;
  }
}

// Removes each pointer the control keeps to an item about to be freed. A new member that stores an
// item pointer needs a line here as well.
void CTreeListCtrl::ForgetItem(CTreeListItem* item) {
  auto it = std::find(m_arSelects.begin(), m_arSelects.end(), item);
  if (it != m_arSelects.end()) m_arSelects.erase(it);
  if (m_pFocusItem == item) m_pFocusItem = nullptr;
  // The drag marks and an open modification must not outlive their item.
  if (m_pTargetItem == item) m_pTargetItem = nullptr;
  if (m_pHoverItem == item) {
    m_pHoverItem = nullptr;
    m_nHoverItem = -1;
  }
  if (m_pModifyItem == item) DropModify();
}

// ---- Expanding -------------------------------------------------------------------------------------

BOOL CTreeListCtrl::Expand(CTreeListItem* item, int code) {
  OV4_TRACE();
  // The selected column serves only as the column reported in the two notices.
  return Expand(item, code, m_nSelectColumn);
}

BOOL CTreeListCtrl::Expand(CTreeListItem* item, int code, int column) {
  OV4_TRACE();
  if (!item) return FALSE;
  // An item that has been expanded once and has no children reports success without a notice. One
  // never expanded goes on, so the parent gets the chance to supply children.
  if (item->GetState(TLIS_EXPANDEDONCE) && !item->m_pChild) return TRUE;
  // The toggle is settled first, so the checks below see a plain expand or collapse. Asking for
  // the state the item already has succeeds without a notice.
  if (code == TLE_TOGGLE) code = expanded(item) ? TLE_COLLAPSE : TLE_EXPAND;
  if (code == TLE_EXPAND && expanded(item)) return TRUE;
  if ((code == TLE_COLLAPSE || code == TLE_COLLAPSERESET) && !expanded(item)) return TRUE;
  if (code != TLE_EXPAND && code != TLE_COLLAPSE && code != TLE_COLLAPSERESET) return FALSE;
  // A parent that answers -1 refuses, and nothing has changed yet. Children inserted by the
  // handler while the item is still collapsed add no rows to it; StatExpand then counts them
  // together with the older ones.
  if (Notify(TVN_ITEMEXPANDING, item, column) == -1) return FALSE;
  const bool visible = m_hWnd && IsWindowVisible();
  if (visible) SetRedraw(FALSE);
  if (code == TLE_EXPAND) {
    item->Expand();
    StatExpand(item);
  } else {
    // Must come before a reset deletes the children, as their counts are what it subtracts.
    StatCollapse(item);
    item->Collapse();
    if (code == TLE_COLLAPSERESET) {
      // Collapsed, its children's deletion changes no rows above it.
      while (CTreeListItem* child = item->m_pChild) {
        DeleteItemX(child);
        DeleteItemFast(child);
      }
    }
  }
  if (visible) SetRedraw(TRUE);
  Layout();
  Repaint();
  Notify(TVN_ITEMEXPANDED, item, column);
  return TRUE;
}

// ---- Navigation ------------------------------------------------------------------------------------

CTreeListItem* CTreeListCtrl::GetNextItem(CTreeListItem* item, UINT code) {
  OV4_TRACE();
  switch (code) {
    case TLGN_ROOT:
    case TLGN_FIRSTVISIBLE: return GetRootItem();
    case TLGN_NEXT: return GetNextSiblingItem(item);
    case TLGN_PREVIOUS: return GetPrevSiblingItem(item);
    case TLGN_PARENT: return GetParentItem(item);
    case TLGN_CHILD: return GetChildItem(item);
    case TLGN_NEXTVISIBLE: return GetNextVisibleItem(item);
    case TLGN_PREVIOUSVISIBLE: return GetPrevVisibleItem(item);
    // The caret is the front of the selection list, whatever item is passed in.
    case TLGN_CARET: return GetSelectedItem();
    case TLGN_NEXTSELECTED: return GetNextSelectedItem(item);
    default: return nullptr;
  }
}

// Gives the first top-level item, not the hidden root, which callers address as TLI_ROOT.
CTreeListItem* CTreeListCtrl::GetRootItem() { return m_pRootItem->m_pChild; }

CTreeListItem* CTreeListCtrl::GetChildItem(CTreeListItem* item) {
  if (item == TLI_ROOT) item = m_pRootItem;
  return item ? item->m_pChild : nullptr;
}

BOOL CTreeListCtrl::ItemHasChildren(CTreeListItem* item) { return GetChildItem(item) != nullptr; }

CTreeListItem* CTreeListCtrl::GetNextSiblingItem(CTreeListItem* item) { return item ? item->m_pNext : nullptr; }

CTreeListItem* CTreeListCtrl::GetPrevSiblingItem(CTreeListItem* item) { return item ? item->m_pPrev : nullptr; }

CTreeListItem* CTreeListCtrl::GetParentItem(CTreeListItem* item) {
  // A top-level item answers null, so callers climbing the tree stop before the hidden root.
  if (!item || item->m_pParent == m_pRootItem) return nullptr;
  return item->m_pParent;
}

CTreeListItem* CTreeListCtrl::GetFirstVisibleItem() { return m_pRootItem->m_pChild; }

CTreeListItem* CTreeListCtrl::GetNextVisibleItem(CTreeListItem* item) { return GetNextShowItem(item, TRUE); }

// With child set, the walk enters an expanded item; without it, the item's subtree is skipped and
// the result is the next row after it.
CTreeListItem* CTreeListCtrl::GetNextShowItem(CTreeListItem* item, BOOL child) {
  if (!item) return nullptr;
  if (child && expanded(item) && item->m_pChild) return item->m_pChild;
  // Climbing: the next row after a subtree is the next sibling of the nearest ancestor that has one.
  for (CTreeListItem* p = item; p && p != m_pRootItem; p = p->m_pParent)
    if (p->m_pNext) return p->m_pNext;
  return nullptr;
}

// The row above an item is the deepest last row of its previous sibling if that one is expanded,
// the sibling itself if not, and the parent when there is no previous sibling.
CTreeListItem* CTreeListCtrl::GetPrevVisibleItem(CTreeListItem* item) {
  if (!item) return nullptr;
  if (CTreeListItem* prev = item->m_pPrev)
    return expanded(prev) && prev->m_pChild ? GetLastVisibleItem(prev) : prev;
  return GetParentItem(item);
}

// The first step down does not ask whether the item itself is expanded; GetPrevVisibleItem checks
// that before calling. Below that, only expanded items are entered.
CTreeListItem* CTreeListCtrl::GetLastVisibleItem(CTreeListItem* item) {
  if (!item) return nullptr;
  CTreeListItem* p = item->m_pChild ? GetLastChildItem(item) : item;
  while (expanded(p) && p->m_pChild) p = GetLastChildItem(p);
  return p;
}

CTreeListItem* CTreeListCtrl::GetFirstShowItem(int row) {
  // The root's visible count includes the root, so the valid rows run from 0 to that count less 2.
  if (row < 0 || row >= m_pRootItem->m_nVisibleChild - 1) return nullptr;
  CTreeListItem* cur = m_pRootItem->m_pChild;
  int n = row;
  // Skips whole branches by their counts. With A expanded over a1 and a2 and then B, row 2 is
  // below A's count of 3, so it enters a1 with n = 1; a1 counts 1, so n becomes 0 at a2. Row 3
  // passes over A at once and lands on B.
  while (cur && n != 0) {
    if (n < cur->m_nVisibleChild) {
      cur = cur->m_pChild;
      n -= 1;
    } else {
      n -= cur->m_nVisibleChild;
      cur = cur->m_pNext;
    }
  }
  return cur;
}

CTreeListItem* CTreeListCtrl::GetVisibleItem(int row) { return GetFirstShowItem(row); }

CTreeListItem* CTreeListCtrl::GetTreeListItem(int row) { return GetFirstShowItem(row); }

// The inverse of GetFirstShowItem: each level adds one for the item or ancestor itself and the
// rows of its earlier siblings. For a2 after a1 under a first item A, that is -1 + 1 + 1 for a2's
// level and 1 for A, giving 2. Expansion is not checked, so the result is a true row only if all
// ancestors are expanded.
int CTreeListCtrl::GetTreeListItem(CTreeListItem* item) {
  if (!item || item == TLI_ROOT || item == m_pRootItem || !m_pRootItem->m_pChild) return -1;
  int row = -1;
  for (CTreeListItem* p = item; p && p != m_pRootItem; p = p->m_pParent) {
    row += 1;
    for (CTreeListItem* s = p->m_pPrev; s; s = s->m_pPrev) row += s->m_nVisibleChild;
  }
  return row;
}

// Walks the sibling chain, as no tail pointer is kept, so each insertion at the end costs time in
// proportion to the number of siblings.
CTreeListItem* CTreeListCtrl::GetLastChildItem(CTreeListItem* parent) {
  if (parent == TLI_ROOT) parent = m_pRootItem;
  CTreeListItem* c = parent ? parent->m_pChild : nullptr;
  while (c && c->m_pNext) c = c->m_pNext;
  return c;
}

CTreeListItem* CTreeListCtrl::GetSortChildItem(CTreeListItem* parent) {
  // No ordering is kept: a sorted insertion goes after the last child.
  return GetLastChildItem(parent);
}

CTreeListItem* CTreeListCtrl::GetValidChildItem(CTreeListItem* parent, CTreeListItem* child) {
  if (parent == TLI_ROOT) parent = m_pRootItem;
  // The markers are turned away first; any other pointer is only compared by address and not read
  // through.
  if (!child || child == TLI_ROOT || child == TLI_FIRST || child == TLI_LAST || child == TLI_SORT) return nullptr;
  for (CTreeListItem* c = parent ? parent->m_pChild : nullptr; c; c = c->m_pNext)
    if (c == child) return child;
  return nullptr;
}

// ---- Counts --------------------------------------------------------------------------------------------

int CTreeListCtrl::GetCount() { return m_pRootItem->m_nChild - 1; }

// Counts rows, leaving out items under collapsed parents, where GetCount takes in every item. Both
// subtract one for the hidden root.
int CTreeListCtrl::GetVisibleCount() { return m_pRootItem->m_nVisibleChild - 1; }

// For an ordinary item the result includes its own row, so a collapsed item or a leaf gives 1.
// Null gives 0.
int CTreeListCtrl::GetVisibleCount(CTreeListItem* item) {
  if (item == TLI_ROOT || item == m_pRootItem) return GetVisibleCount();
  return item ? item->m_nVisibleChild : 0;
}

// ---- Item data -----------------------------------------------------------------------------------------

DWORD CTreeListCtrl::GetItemState(CTreeListItem* item, DWORD mask) { return item->GetState(mask); }

// Changes the item's bits alone. Expansion should go through Expand instead, which also moves the
// row counts that depend on TLIS_EXPANDED.
void CTreeListCtrl::SetItemState(CTreeListItem* item, DWORD add, DWORD remove) {
  OV4_TRACE();
  item->SetState(add, remove);
  Repaint();
}

void CTreeListCtrl::GetItemImage(CTreeListItem* item, int& image, int& expandedImage, int& selected,
                                 int& expandedSelected) {
  item->GetImage(image, expandedImage, selected, expandedSelected);
}

void CTreeListCtrl::SetItemImage(CTreeListItem* item, int image, int expandedImage, int selected,
                                 int expandedSelected) {
  OV4_TRACE();
  item->SetImage(image, expandedImage, selected, expandedSelected);
  item->ShowTreeImage(TRUE);
  Repaint();
}

LPCWSTR CTreeListCtrl::GetItemText(CTreeListItem* item, int column) { return item->GetText(column); }

BOOL CTreeListCtrl::SetItemText(CTreeListItem* item, LPCWSTR text, int column) {
  OV4_TRACE();
  const BOOL done = item->SetText(text, column);
  Repaint();
  return done;
}

DWORD_PTR CTreeListCtrl::GetItemData(CTreeListItem* item) { return item->GetData(); }

void CTreeListCtrl::SetItemData(CTreeListItem* item, DWORD_PTR data) { item->SetData(data); }

// The row versions look the item up and pass on to the item versions, which need a valid item. A
// row without an item gives 0, FALSE or nullptr and changes nothing.
DWORD CTreeListCtrl::GetItemState(int row, DWORD mask) {
  CTreeListItem* item = GetTreeListItem(row);
  return item ? GetItemState(item, mask) : 0;
}

BOOL CTreeListCtrl::SetItemState(int row, DWORD add, DWORD remove) {
  CTreeListItem* item = GetTreeListItem(row);
  if (!item) return FALSE;
  SetItemState(item, add, remove);
  return TRUE;
}

BOOL CTreeListCtrl::GetItemImage(int row, int& image, int& expandedImage, int& selected, int& expandedSelected) {
  CTreeListItem* item = GetTreeListItem(row);
  if (!item) return FALSE;
  GetItemImage(item, image, expandedImage, selected, expandedSelected);
  return TRUE;
}

BOOL CTreeListCtrl::SetItemImage(int row, int image, int expandedImage, int selected, int expandedSelected) {
  CTreeListItem* item = GetTreeListItem(row);
  if (!item) return FALSE;
  SetItemImage(item, image, expandedImage, selected, expandedSelected);
  return TRUE;
}

LPCWSTR CTreeListCtrl::GetItemText(int row, int column) {
  CTreeListItem* item = GetTreeListItem(row);
  return item ? GetItemText(item, column) : nullptr;
}

BOOL CTreeListCtrl::SetItemText(int row, LPCWSTR text, int column) {
  CTreeListItem* item = GetTreeListItem(row);
  return item ? SetItemText(item, text, column) : FALSE;
}

// A row without an item gives 0, which cannot be told from an item whose data is 0.
DWORD_PTR CTreeListCtrl::GetItemData(int row) {
  CTreeListItem* item = GetTreeListItem(row);
  return item ? GetItemData(item) : 0;
}

BOOL CTreeListCtrl::SetItemData(int row, DWORD_PTR data) {
  CTreeListItem* item = GetTreeListItem(row);
  if (!item) return FALSE;
  SetItemData(item, data);
  return TRUE;
}

// ---- Check and lock -------------------------------------------------------------------------------------

int CTreeListCtrl::GetCheck(CTreeListItem* item) { return item->GetCheck(); }

int CTreeListCtrl::GetLock(CTreeListItem* item) { return item->GetLock(); }

void CTreeListCtrl::SetAllChildStatus(CTreeListItem* item, DWORD add, DWORD remove) {
  // Every descendant, depth first without recursion.
  CTreeListItem* cur = item->m_pChild;
  while (cur) {
    // The item passed in keeps its own state; the walk starts at its first child.
    cur->SetState(add, remove);
    if (cur->m_pChild) {
      cur = cur->m_pChild;
      continue;
    }
    while (cur && cur != item && !cur->m_pNext) cur = cur->m_pParent;
    // The climb stops at the starting item, so the walk ends there and does not run on into that
    // item's siblings.
    cur = (cur && cur != item) ? cur->m_pNext : nullptr;
  }
}

void CTreeListCtrl::SetItemChildStatus(CTreeListItem* item, DWORD add, DWORD remove) {
  OV4_TRACE();
  SetAllChildStatus(item, add, remove);
}

void CTreeListCtrl::SetItemParentStatus(CTreeListItem* item, DWORD mask) {
  OV4_TRACE();
  // The mask chooses which box is gathered: the check mask looks at children showing a check box,
  // and any other mask is taken as the lock.
  const DWORD shows = mask == TLIS_CHECKMASK ? TLIS_SHOWCHECKBOX : TLIS_SHOWLOCKBOX;
  for (CTreeListItem* p = item->m_pParent; p; p = p->m_pParent) {
    // A parent receives the union of its children's bits: one checked and one unchecked child
    // leave both bits set, which is the partly checked state. Children without the box are passed
    // over, and if none shows it both bits are cleared.
    DWORD counted = 0;
    for (CTreeListItem* c = p->m_pChild; c; c = c->m_pNext)
      if (c->m_dwState & shows) counted |= c->m_dwState;
    // Working from the nearest ancestor upwards lets each level read children that are already up
    // to date. The climb includes the hidden root, whose state NewItem consults for new top-level
    // items.
    p->m_dwState = (p->m_dwState & ~mask) | (counted & mask);
  }
}

// The direct way to set a check: it sends no notice and spreads the state whatever TLC_NOAUTOCHECK
// says. The item's state is read back after setting, and that result is what the descendants
// receive.
void CTreeListCtrl::SetCheck(CTreeListItem* item, BOOL check) {
  OV4_TRACE();
  item->SetCheck(check);
  item->GetCheck() ? SetAllChildStatus(item, TLIS_CHECKED, TLIS_UNCHECKED)
                   : SetAllChildStatus(item, TLIS_UNCHECKED, TLIS_CHECKED);
  SetItemParentStatus(item, TLIS_CHECKMASK);
  Repaint();
}

// Unlike SetCheck, this asks the parent first, and an answer of -1 leaves everything as it was.
// TLC_NOAUTOCHECK limits the change to the item itself.
void CTreeListCtrl::SetItemCheck(CTreeListItem* item, BOOL toggle) {
  OV4_TRACE();
  if (Notify(TLN_ITEMCHECK, item, 0) == -1) return;
  // A GetCheck of 0 becomes checked and any other value unchecked. Without toggle the item keeps
  // its state, which is then spread to its descendants and ancestors.
  if (toggle) item->SetCheck(item->GetCheck() == 0);
  if (!(m_dwStyle & TLC_NOAUTOCHECK)) {
    item->GetCheck() ? SetAllChildStatus(item, TLIS_CHECKED, TLIS_UNCHECKED)
                     : SetAllChildStatus(item, TLIS_UNCHECKED, TLIS_CHECKED);
    SetItemParentStatus(item, TLIS_CHECKMASK);
  }
  Repaint();
}

// Works as SetCheck does, on the lock bits: no notice, and TLC_NOAUTOLOCK is not consulted.
void CTreeListCtrl::SetLock(CTreeListItem* item, BOOL lock) {
  OV4_TRACE();
  item->SetLock(lock);
  item->GetLock() ? SetAllChildStatus(item, TLIS_LOCKED, TLIS_UNLOCKED)
                  : SetAllChildStatus(item, TLIS_UNLOCKED, TLIS_LOCKED);
  SetItemParentStatus(item, TLIS_LOCKMASK);
  Repaint();
}

// The lock counterpart of SetItemCheck, with the same refusal by -1 and with TLC_NOAUTOLOCK
// keeping the change to the one item.
void CTreeListCtrl::SetItemLock(CTreeListItem* item, BOOL toggle) {
  OV4_TRACE();
  if (Notify(TLN_ITEMLOCK, item, 0) == -1) return;
  if (toggle) item->SetLock(item->GetLock() == 0);
  if (!(m_dwStyle & TLC_NOAUTOLOCK)) {
    item->GetLock() ? SetAllChildStatus(item, TLIS_LOCKED, TLIS_UNLOCKED)
                    : SetAllChildStatus(item, TLIS_UNLOCKED, TLIS_LOCKED);
    SetItemParentStatus(item, TLIS_LOCKMASK);
  }
  Repaint();
}

// ---- Selection ------------------------------------------------------------------------------------------

BOOL CTreeListCtrl::SelectItem(CTreeListItem* item, int column, BOOL exclusive) {
  OV4_TRACE();
  // Choosing the anchor again in the same column only scrolls to it: no notices are sent, and with
  // multiple selection it is not toggled off.
  if (!m_arSelects.empty() && item == m_arSelects.front() && column == m_nSelectColumn) {
    EnsureVisible(item, column);
    Repaint();
    return TRUE;
  }
  if (Notify(TVN_SELCHANGING, item, column) == -1) return FALSE;
  // Selecting nothing empties the list but leaves the focus item and the selected column as they
  // were.
  if (!item) {
    ClearSelection();
    Notify(TVN_SELCHANGED, nullptr, column);
    Repaint();
    return TRUE;
  }
  if (!(m_dwStyle & TLC_MULTIPLESELECT)) {
    if (m_arSelects.size() == 1) {
      m_arSelects.front()->SetSelected(FALSE);
      m_arSelects.clear();
    }
    item->SetSelected(TRUE);
    // With single selection the list holds the new item alone, since the previous one was removed
    // just above.
    m_arSelects.push_back(item);
  } else if (!exclusive) {
    auto it = std::find(m_arSelects.begin(), m_arSelects.end(), item);
    if (it != m_arSelects.end()) {
      item->SetSelected(FALSE);
      m_arSelects.erase(it);
    } else {
      item->SetSelected(TRUE);
      // A newly added item goes to the front and so becomes the anchor that GetSelectedItem,
      // GetSelectionMark and SelectRange use.
      m_arSelects.insert(m_arSelects.begin(), item);
    }
  } else {
    ClearSelection();
    item->SetSelected(TRUE);
    m_arSelects.push_back(item);
  }
  m_nSelectColumn = column;
  // The focus follows the item even when the call has just toggled it out of the selection.
  m_pFocusItem = item;
  Notify(TVN_SELCHANGED, item, column);
  EnsureVisible(item, column);
  Repaint();
  return TRUE;
}

BOOL CTreeListCtrl::Select(CTreeListItem* item) {
  OV4_TRACE();
  // Not exclusive, so with TLC_MULTIPLESELECT this adds the item or takes it out again, and
  // without it the item replaces the selection.
  SelectItem(item, 0, FALSE);
  return TRUE;
}

CTreeListItem* CTreeListCtrl::GetSelectedItem() { return m_arSelects.empty() ? nullptr : m_arSelects.front(); }

// The position is the item pointer itself, and null means the end, which is also what an empty
// selection gives.
POSITION CTreeListCtrl::GetFirstSelectedItemPosition() { return reinterpret_cast<POSITION>(GetSelectedItem()); }

CTreeListItem* CTreeListCtrl::GetNextSelectedItem(POSITION& pos) {
  auto* item = reinterpret_cast<CTreeListItem*>(pos);
  // The position moves on before the item is returned, so a caller may deselect that item and
  // still continue with the next.
  pos = reinterpret_cast<POSITION>(GetNextSelectedItem(item));
  return item;
}

CTreeListItem* CTreeListCtrl::GetNextSelectedItem(CTreeListItem* item) {
  if (!item) return nullptr;
  // The root stands for the place before the first item, so a loop can begin with TLI_ROOT and go
  // on with each result until null.
  if (item == TLI_ROOT || item == m_pRootItem) return GetSelectedItem();
  auto it = std::find(m_arSelects.begin(), m_arSelects.end(), item);
  if (it == m_arSelects.end() || it + 1 == m_arSelects.end()) return nullptr;
  return *(it + 1);
}

int CTreeListCtrl::GetSelectionMark() { return m_arSelects.empty() ? -1 : GetTreeListItem(m_arSelects.front()); }

// Returns the row of the anchor before the change, or -1 if there was none. A row without an item
// leaves the selection alone.
int CTreeListCtrl::SetSelectionMark(int row) {
  OV4_TRACE();
  const int old = GetSelectionMark();
  if (CTreeListItem* item = GetTreeListItem(row)) SelectItem(item, 0, FALSE);
  return old;
}

// Moves the anchor without changing which items are selected and without sending a notice. With
// single selection only the column changes.
void CTreeListCtrl::ActiveItem(CTreeListItem* item, int column) {
  OV4_TRACE();
  if (m_dwStyle & TLC_MULTIPLESELECT) {
    auto it = std::find(m_arSelects.begin(), m_arSelects.end(), item);
    if (it == m_arSelects.end()) return;  // only a selected item can become the anchor
    m_arSelects.erase(it);
    m_arSelects.insert(m_arSelects.begin(), item);
    m_pFocusItem = item;
  }
  m_nSelectColumn = column;
  EnsureVisible(item, column);
}

// Clears the items' marks along with the list, as the two must agree. It neither notifies nor
// repaints; callers do that where it is needed.
BOOL CTreeListCtrl::ClearSelection() {
  OV4_TRACE();
  for (CTreeListItem* item : m_arSelects) item->SetSelected(FALSE);
  m_arSelects.clear();
  return TRUE;
}

BOOL CTreeListCtrl::SelectRange(CTreeListItem* item) {
  OV4_TRACE();
  if (!item) return FALSE;
  // With nothing selected the range starts from the first row.
  CTreeListItem* anchor = m_arSelects.empty() ? GetFirstShowItem(0) : m_arSelects.front();
  const int a = GetTreeListItem(anchor), i = GetTreeListItem(item);
  if (a < 0 || i < 0) return FALSE;
  // The old selection goes first because SelectItem toggles with multiple selection, and rows
  // already selected would be switched off.
  ClearSelection();
  // From the item towards the anchor, so the anchor is selected last and ends first in the list.
  const int step = i <= a ? 1 : -1;
  for (int r = i;; r += step) {
    SelectItem(GetTreeListItem(r), 0, FALSE);
    if (r == a) break;
  }
  // The loop leaves the focus on the anchor, so it is put back on the item the range was extended
  // to.
  m_pFocusItem = item;
  return TRUE;
}

void CTreeListCtrl::AddMultiSelectColumn(int column) {
  OV4_TRACE();
  if (!IsMultiSelectColumn(column)) m_arMultiSelectColumns.push_back(column);
}

BOOL CTreeListCtrl::IsMultiSelectColumn(int column) {
  return std::find(m_arMultiSelectColumns.begin(), m_arMultiSelectColumns.end(), column) !=
         m_arMultiSelectColumns.end();
}

// ---- Drag marks ------------------------------------------------------------------------------------------

void CTreeListCtrl::SetTargetItem(CTreeListItem* item) {
  OV4_TRACE();
  m_pTargetItem = item;
  Repaint();
}

void CTreeListCtrl::SetHoverItem(CTreeListItem* item) {
  OV4_TRACE();
  m_pHoverItem = item;
  // The row is kept beside the pointer and becomes -1 when the item is null. It is not recomputed
  // when rows shift later.
  m_nHoverItem = GetTreeListItem(item);
  Repaint();
}

// ---- Styles, state, images -----------------------------------------------------------------------------

DWORD CTreeListCtrl::SetStyle(DWORD style) {
  OV4_TRACE();
  const DWORD old = m_dwStyle;
  // Each of these tests drops the flags that mean nothing without their base flag, so the stored
  // style may hold less than was asked for.
  if (!(style & TLC_TREELIST)) style &= ~DWORD(TLC_TREELINE | TLC_ROOTLINE | TLC_BUTTON);
  if (!(style & TLC_HGRID)) style &= ~DWORD(TLC_TGRID | TLC_HGRID_EXT | TLC_HGRID_FULL);
  if (!(style & TLC_VGRID)) style &= ~DWORD(TLC_VGRID_EXT);
  // With both grids on, the extension flags must be set for both or for neither: horizontal and
  // vertical grids with only TLC_HGRID_EXT end up with neither extension.
  if ((style & TLC_HGRID) && (style & TLC_VGRID) && !(style & TLC_HGRID_EXT) != !(style & TLC_VGRID_EXT))
    style &= ~DWORD(TLC_HGRID_EXT | TLC_VGRID_EXT);
  if (!(style & TLC_HEADER)) style &= ~DWORD(TLC_HEADDRAGDROP | TLC_HEADFULLDRAG);
  m_dwStyle = style;
  // The four flags set here are cleared first, so they follow the new list style in both
  // directions while the header's other style bits stay. They are taken from the trimmed style, so
  // dragging is not switched on for a header that is not shown.
  DWORD header = m_wndHeader.GetStyle() & ~DWORD(TLHS_SHOW | TLHS_DRAGDROP | TLHS_FULLDRAG | TLHS_FLAG);
  if (style & TLC_HEADER) header |= TLHS_SHOW;
  if (style & TLC_HEADDRAGDROP) header |= TLHS_DRAGDROP;
  if (style & TLC_HEADFULLDRAG) header |= TLHS_FULLDRAG;
  if (style & TLC_HEADERFLAG) header |= TLHS_FLAG;
  m_wndHeader.SetStyle(header);
  Repaint();
  return old;
}

DWORD CTreeListCtrl::SetState(DWORD add, DWORD remove) {
  const DWORD old = m_dwState;
  m_dwState |= add;
  // Removal comes after adding, so a bit passed in both ends up cleared.
  m_dwState &= ~remove;
  return old;
}

CImageList* CTreeListCtrl::SetImageList(CImageList* list) {
  OV4_TRACE();
  // The list is held by pointer and not owned. The first call returns the control's own m_imgTree,
  // which the caller must not delete.
  CImageList* old = m_pImageList;
  m_pImageList = list;
  Repaint();
  return old;
}

// ---- Columns -------------------------------------------------------------------------------------------------

CTreeListColumnInfo* CTreeListCtrl::GetColumnInfo(int column) {
  // A bad index throws here, and so the column getters and setters below throw too, whereas
  // DeleteColumn answers FALSE.
  if (column < 0 || column >= GetColumns()) AfxThrowInvalidArgException();
  return m_arColumns[size_t(column)];
}

BOOL CTreeListCtrl::InsertColumn(LPCWSTR caption, DWORD format, int width, int image, int min, int max) {
  OV4_TRACE();
  auto* info = new CTreeListColumnInfo;
  info->m_strCaption = caption ? caption : u"";
  info->m_dwFormat = format;
  info->m_nWidth = width;
  info->m_nImage = image;
  info->m_nMinWidth = min;
  info->m_nMaxWidth = max;
  // New columns go at the end of m_arColumns, so existing indices stay valid. m_arShows and
  // m_arSorts hold indices into it and not pointers.
  const int index = GetColumns();
  m_arColumns.push_back(info);
  if (!(format & TLF_HIDDEN)) m_arShows.push_back(index);
  // A column joins the sort order only if it is sortable and already has a direction.
  if ((format & TLF_SORTABLE) && (format & (TLF_SORT_UP | TLF_SORT_DOWN))) m_arSorts.push_back(index);
  Layout();
  Repaint();
  return TRUE;
}

BOOL CTreeListCtrl::DeleteColumn(int column) {
  OV4_TRACE();
  if (column < 0 || column >= GetColumns()) return FALSE;
  delete m_arColumns[size_t(column)];
  m_arColumns.erase(m_arColumns.begin() + column);
  for (std::vector<int>* order : {&m_arShows, &m_arSorts}) {
    // The deleted index is removed before the higher ones are lowered. Deleting column 1 from a
    // display order of 2, 0, 1 leaves 2, 0 and then 1, 0; lowering first would turn the old 2 into
    // a 1 and lose it as well.
    order->erase(std::remove(order->begin(), order->end(), column), order->end());
    for (int& index : *order)
      if (index > column) --index;
  }
  // The items' texts move with their columns.
  CTreeListItem* cur = m_pRootItem;
  while (cur) {
    // An item can have fewer slots than there are columns, since inserting a column does not
    // extend the items already there.
    if (column < cur->SlotCount()) cur->m_arSubItems.erase(cur->m_arSubItems.begin() + column);
    if (cur->m_pChild) {
      cur = cur->m_pChild;
      continue;
    }
    while (cur && !cur->m_pNext) cur = cur->m_pParent;
    cur = cur ? cur->m_pNext : nullptr;
  }
  Layout();
  Repaint();
  return TRUE;
}

DWORD CTreeListCtrl::SetColumnFormat(int column, DWORD add, DWORD remove) {
  OV4_TRACE();
  const DWORD old = GetColumnInfo(column)->SetFormat(add, remove);
  Repaint();
  return old;
}

DWORD CTreeListCtrl::GetColumnFormat(int column, DWORD mask) { return GetColumnInfo(column)->GetFormat(mask); }

int CTreeListCtrl::SetColumnModify(int column, int modify) { return GetColumnInfo(column)->SetModify(modify); }

int CTreeListCtrl::GetColumnModify(int column) { return GetColumnInfo(column)->GetModify(); }

int CTreeListCtrl::GetColumnWidth(int column) { return GetColumnInfo(column)->GetWidth(); }

int CTreeListCtrl::SetColumnImage(int column, int image) {
  OV4_TRACE();
  const int old = GetColumnInfo(column)->SetImage(image);
  Repaint();
  return old;
}

int CTreeListCtrl::GetColumnImage(int column) { return GetColumnInfo(column)->GetImage(); }

BOOL CTreeListCtrl::SetColumnText(int column, LPCWSTR text) {
  OV4_TRACE();
  GetColumnInfo(column)->SetText(text);
  Repaint();
  return TRUE;
}

LPCWSTR CTreeListCtrl::GetColumnText(int column) { return GetColumnInfo(column)->GetText(); }

BOOL CTreeListCtrl::SetColumnDefaultText(int column, LPCWSTR text) {
  return GetColumnInfo(column)->SetDefaultText(text);
}

LPCWSTR CTreeListCtrl::GetColumnDefaultText(int column) { return GetColumnInfo(column)->GetDefaultText(); }

// Replaces the whole display order. Columns missing from the array are no longer in it, and a
// count of 0 leaves it empty.
BOOL CTreeListCtrl::SetColumnOrderArray(int count, const int* order) {
  OV4_TRACE();
  // Every entry is checked before the display order changes.
  if (count < 0 || (count > 0 && !order)) AfxThrowInvalidArgException();
  for (int i = 0; i < count; ++i)
    if (order[i] < 0 || order[i] >= GetColumns()) AfxThrowInvalidArgException();
  m_arShows.assign(order, order + count);
  Repaint();
  return TRUE;
}

BOOL CTreeListCtrl::GetColumnOrderArray(int* order, int count) {
  OV4_TRACE();
  const int shown = int(m_arShows.size());
  // With three columns shown and room for two, two indices are copied and the result is FALSE,
  // telling the caller that the order was cut short. A negative count is treated as 0.
  const int n = std::min(std::max(count, 0), shown);
  if (n > 0 && !order) return FALSE;
  std::copy(m_arShows.begin(), m_arShows.begin() + n, order);
  return shown <= count;
}

// ---- Notices ----------------------------------------------------------------------------------------------------

LRESULT CTreeListCtrl::Notify(UINT code, CTreeListItem* item, int column) {
  NMTREELIST nm{};
  nm.hdr.hwndFrom = m_hWnd;
  nm.hdr.idFrom = m_hWnd ? UINT_PTR(GetDlgCtrlID()) : 0;
  nm.hdr.code = code;
  nm.pItem = item;
  // The end of a modification carries its outcome in the column field, where -1 (refused and
  // restored) must stay apart from 0 (changed); every other notice sends no column as 0.
  nm.iCol = (column == -1 && code != TLN_ITEMFINISHED) ? 0 : column;
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  // Without a window or parent the answer is 0, which callers read as consent, since only -1
  // refuses. This lets items be changed before creation and freed after the window has gone.
  if (!parent) return 0;
  // The message is sent and not posted, because the structure lives on this stack frame and
  // callers need the answer at once. A handler must not keep the pointer.
  return ::SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// The sender is this control, while pSource names the list the drag came from. As in Notify, a
// missing window or parent gives 0.
LRESULT CTreeListCtrl::NotifyDrop(UINT code, CTreeListCtrl* source, CTreeListItem* item) {
  NMTREELISTDROP nm{};
  nm.hdr.hwndFrom = m_hWnd;
  nm.hdr.idFrom = m_hWnd ? UINT_PTR(GetDlgCtrlID()) : 0;
  nm.hdr.code = code;
  nm.pSource = source;
  nm.pItem = item;
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  if (!parent) return 0;
  return ::SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}
