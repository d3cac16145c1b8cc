// Dragging the selected rows, within the control or onto another tree list of the process: the
// source drives the image and the arrow, the control under the pointer answers where a drop could
// go, and the parents of both decide what a drop does.
#include <browser2/OV4.h>
#include <browser2/TLCDragWnd.h>
#include <browser2/TreeListCtrl.h>

#include "TreeListCtrlInternal.h"

namespace {

// These timers run on the list under the pointer, not on the drag source. DragOver sets them and
// restarts them, and OnTimer hands any other id to Default.
constexpr UINT_PTR kOpenTimer = 1;
constexpr UINT_PTR kScrollTimer = 2;
// BeginDraging's offset of -160 is half of this, which puts the pointer at the centre of the
// image; change both together.
constexpr int kDragImageSize = 320;

// The control that is dragging rows now (one pointer, one drag), so that a target going away can
// end the drag it takes part in.
CTreeListCtrl* g_pDragSource = nullptr;

// FromHandlePermanent makes no temporary wrapper, so a window without a CWnd object of its own
// gives null, and IsKindOf makes the cast valid.
CTreeListCtrl* tree_list_at(POINT screen) {
  HWND under = ::WindowFromPoint(screen);
  CWnd* wnd = under ? CWnd::FromHandlePermanent(under) : nullptr;
  return wnd && wnd->IsKindOf(RUNTIME_CLASS(CTreeListCtrl)) ? static_cast<CTreeListCtrl*>(wnd) : nullptr;
}

}  // namespace

// State is touched only after the style and the parent have both agreed. No window is made here;
// DoDraging does that once the pointer has left the dead zone.
BOOL CTreeListCtrl::BeginDraging(int x, int y) {
  OV4_TRACE();
  if (!(m_dwStyle & TLC_DRAG)) return FALSE;
  if (NotifyDrop(TVN_BEGINDRAG, this, nullptr) < 0) return FALSE;
  SetState(TLS_DRAG);
  m_ptDragStart = CPoint(x, y);
  m_ptDragOffset = CPoint(-160, -160);
  g_pDragSource = this;
  return TRUE;
}

// Takes client coordinates of the source. Each move shifts the image, settles which list is the
// target, asks it through DragOver and turns the answer into a cursor and a drop mark.
BOOL CTreeListCtrl::DoDraging(int x, int y) {
  OV4_TRACE();
  const CPoint point(x, y);
  CPoint screen = point;
  ClientToScreen(&screen);
  if (!m_pDragWnd) {
    const int cx = ::GetSystemMetrics(SM_CXDRAG), cy = ::GetSystemMetrics(SM_CYDRAG);
    // PtInRect leaves out the right and bottom edges: with a start at x = 100 and SM_CXDRAG = 4, x
    // from 96 to 103 still counts as no drag.
    const CRect still(m_ptDragStart.x - cx, m_ptDragStart.y - cy, m_ptDragStart.x + cx, m_ptDragStart.y + cy);
    if (still.PtInRect(point)) return TRUE;
    m_pDragWnd = new CTLCDragWnd;
    const int half = kDragImageSize / 2;
    if (m_pDragWnd->Create(screen.x - half, screen.y - half, screen.x + half, screen.y + half, this)) {
      m_pDragWnd->Show();
    } else {
      delete m_pDragWnd;  // the drag goes on without its image
      m_pDragWnd = nullptr;
    }
    // Tested on its own because a failed image window brings later moves into this block again,
    // when the mark may already exist.
    if (!m_pDropWnd) {
      m_pDropWnd = new CTLCDropWnd;
      if (!m_pDropWnd->Create(this)) {
        delete m_pDropWnd;
        m_pDropWnd = nullptr;
      }
    }
  }
  if (m_pDragWnd) {
    CRect rect;
    m_pDragWnd->GetClientRect(&rect);
    // Without layering the image sits right of and below the pointer, so it does not cover the
    // pixel that tree_list_at looks up next.
    const CPoint offset = m_pDragWnd->m_bLayered ? m_ptDragOffset : CPoint(20, 4);
    rect.OffsetRect(point.x + offset.x, point.y + offset.y);
    ClientToScreen(&rect);
    m_pDragWnd->MoveWindow(&rect, FALSE);
  }
  auto hideMark = [&] {
    if (m_pDropWnd) m_pDropWnd->Hide();
  };
  CTreeListCtrl* under = tree_list_at(screen);
  if (!under) {
    if (m_pTargetWnd) m_pTargetWnd->DragLeave(this);
    m_pTargetWnd = nullptr;
    ::SetCursor(m_hStop);
    hideMark();
    return TRUE;
  }
  // The old target is left before the new one is entered, so its timers and highlighted rows are
  // gone by then.
  if (m_pTargetWnd && m_pTargetWnd != under) {
    m_pTargetWnd->DragLeave(this);
    m_pTargetWnd = nullptr;
  }
  // A list that refuses is not stored, so it is asked again on the next move and gets no DragLeave
  // from here.
  if (!m_pTargetWnd && under->DragEnter(this)) m_pTargetWnd = under;
  if (!m_pTargetWnd) {
    ::SetCursor(m_hStop);
    hideMark();
    return TRUE;
  }
  CTreeListItem* item = nullptr;
  const int result = m_pTargetWnd->DragOver(this, screen.x, screen.y, &item);
  if (result == 0) {
    ::SetCursor(m_hStop);
    hideMark();
  } else if (result == 1) {
    ::SetCursor(m_hArrow);
    hideMark();
  } else {
    ::SetCursor(m_hDrop);
    CPoint mark;
    if (result == 2) {
      CRect row;
      m_pTargetWnd->GetItemRect(item, &row);
      mark = CPoint(0, (row.top + row.bottom) / 2);
    } else {
      // Below the rows there is no row to point at: the top of the first empty row.
      CTreeListCtrl* t = m_pTargetWnd;
      const int top = ::GetScrollPos(t->m_hWnd, SB_VERT);
      // With the rows area at 24, 10 visible rows, 3 scrolled off and a height of 20, the mark
      // goes to 24 + 7 * 20 = 164.
      mark = CPoint(0, t->m_rcTreeList.top + (t->GetVisibleCount() - top) * t->GetItemHeight());
    }
    m_pTargetWnd->ClientToScreen(&mark);
    if (m_pDropWnd) m_pDropWnd->Show(mark.x, mark.y);
  }
  return TRUE;
}

// Without TLC_DROP the parent is not even asked; a negative answer from it is a refusal.
BOOL CTreeListCtrl::DragEnter(CTreeListCtrl* source) {
  OV4_TRACE();
  return (m_dwStyle & TLC_DROP) && NotifyDrop(TLN_DRAGENTER, source, nullptr) >= 0;
}

BOOL CTreeListCtrl::DragLeave(CTreeListCtrl* source) {
  OV4_TRACE();
  // A list left behind must not go on opening or scrolling by itself.
  if (m_hWnd) {
    KillTimer(kOpenTimer);
    KillTimer(kScrollTimer);
  }
  NotifyDrop(TLN_DRAGLEAVE, source, nullptr);
  SetTargetItem(nullptr);
  SetHoverItem(nullptr);
  return TRUE;
}

// Returns 0 for a refusal, 1 when the drag may go on but a drop here does nothing, 2 for a drop on
// the row in `out`, and 3 for a drop at the root, below the rows.
int CTreeListCtrl::DragOver(CTreeListCtrl* source, int screenX, int screenY, CTreeListItem** out) {
  OV4_TRACE();
  CPoint point(screenX, screenY);
  ScreenToClient(&point);
  CTreeListItem* hover = HitTest(point);
  if (out) *out = hover;
  int result;
  if (source != this) {
    if (!(m_dwStyle & TLC_DROP)) result = 0;
    else if (hover) result = NotifyDrop(TLN_DRAGOVER, source, hover) < 0 ? 0 : 2;
    else result = (m_dwStyle & TLC_DROPROOT) ? 3 : 0;
  } else {
    if (!(m_dwStyle & TLC_DROP) || !(m_dwStyle & TLC_DROPTHIS)) {
      result = 1;
    } else if (hover) {
      // A row under the pointer that is selected, or lies below a selected row, is no target: a
      // branch cannot be dropped into itself.
      if (IsInSelectsTree(hover)) result = 1;
      else result = NotifyDrop(TLN_DRAGOVER, source, hover) < 0 ? 0 : 2;
    } else if (!(m_dwStyle & TLC_DROPROOT)) {
      result = 1;
    } else {
      result = !m_arSelects.empty() && m_arSelects.front()->m_pParent == m_pRootItem ? 1 : 3;
    }
  }
  if (result == 0 || result == 2) {
    SetTargetItem(result == 2 ? hover : nullptr);
    SetHoverItem(hover);
    if (m_dwStyle & TLC_TREELIST) {
      // Setting a running timer starts its wait again, so it fires only after that long without
      // another DragOver.
      SetTimer(kScrollTimer, result == 2 ? 200 : 100, nullptr);
      SetTimer(kOpenTimer, result == 2 ? 1000 : 500, nullptr);
    }
  } else {
    SetTargetItem(nullptr);
    SetHoverItem(nullptr);
  }
  return result;
}

// Asks DragOver once more at the final point, then DragLeave stops the timers that call has just
// set and clears the highlights. The parent therefore hears TLN_DRAGLEAVE before TLN_DROP.
int CTreeListCtrl::Drop(CTreeListCtrl* source, int screenX, int screenY) {
  OV4_TRACE();
  CTreeListItem* item = nullptr;
  const int result = DragOver(source, screenX, screenY, &item);
  DragLeave(source);
  if (result == 2 || result == 3) NotifyDrop(TLN_DROP, source, result == 2 ? item : nullptr);
  return 0;
}

// Climbs from the item to the level of the first selected row and looks for that ancestor in the
// selection, so it relies on the selected rows sharing one level. With a selection on level 2, an
// item on level 4 climbs two parents.
BOOL CTreeListCtrl::IsInSelectsTree(CTreeListItem* item) {
  OV4_TRACE();
  if (m_arSelects.empty() || !item) return FALSE;
  const int level = m_arSelects.front()->m_nLevel;
  while (item && item->m_nLevel > level) item = item->m_pParent;
  if (!item) return FALSE;
  for (CTreeListItem* s : m_arSelects)
    if (s == item) return TRUE;
  return FALSE;
}

void CTreeListCtrl::OnTimer(UINT_PTR id) {
  OV4_TRACE();
  if (id != kOpenTimer && id != kScrollTimer) {
    Default();
    return;
  }
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  CTreeListItem* under = HitTest(point);
  if (id == kOpenTimer) {
    // Opens the row only if the pointer is still on the one DragOver marked. The timer is stopped
    // either way, so it fires once per wait.
    if (under && under == m_pHoverItem) Expand(under, TLE_EXPAND);
    KillTimer(kOpenTimer);
    return;
  }
  const int top = ::GetScrollPos(m_hWnd, SB_VERT);
  const int page = GetCountPerPage();
  const int i = under ? GetTreeListItem(under) : -1;
  // The message is sent, not posted, so HitTest already sees the moved rows. The scroll timer
  // keeps running and repeats the step.
  auto scroll = [&](UINT code) {
    KillTimer(kOpenTimer);
    SendMessage(WM_VSCROLL, code, 0);
    SetHoverItem(HitTest(point));
    if (m_pDropWnd) m_pDropWnd->Hide();
  };
  // With 210 pixels of 20-pixel rows and row 5 on top, page is 11: row 5 scrolls up, the
  // half-shown row 15 scrolls down, and rows 6 to 14 stop the timer.
  if (i == 0) KillTimer(kScrollTimer);
  else if (i >= 0 && i == top) scroll(SB_LINEUP);
  else if (i >= 0 && i >= top + page - 1) scroll(SB_LINEDOWN);
  else KillTimer(kScrollTimer);
}

// Covers both roles. If another list is dragging over this one, its EndDraging calls DragLeave
// here, so this must run while the object is still usable.
void CTreeListCtrl::EndDragOnDestroy() {
  if (GetState(TLS_DRAG)) EndDraging();
  if (g_pDragSource && g_pDragSource != this && g_pDragSource->m_pTargetWnd == this) g_pDragSource->EndDraging();
  if (g_pDragSource == this) g_pDragSource = nullptr;
  if (m_hWnd) {
    KillTimer(kOpenTimer);
    KillTimer(kScrollTimer);
  }
}

namespace {

// Takes the pointer by reference and nulls it, so ending a drag twice does no harm.
template <class W>
void free_window(W*& wnd) {
  if (!wnd) return;
  wnd->Hide();
  wnd->DestroyWindow();
  delete wnd;
  wnd = nullptr;
}

}  // namespace

BOOL CTreeListCtrl::EndDraging(int x, int y) {
  OV4_TRACE();
  // Both windows go first, so that the lookup below finds the list under the pointer and not the
  // image.
  free_window(m_pDragWnd);
  free_window(m_pDropWnd);
  CPoint screen(x, y);
  ClientToScreen(&screen);
  // Drop calls DragLeave itself, which is why the test below leaves out the list under the
  // pointer.
  if (CTreeListCtrl* under = tree_list_at(screen)) under->Drop(this, screen.x, screen.y);
  // A target left without a drop on it hears that the drag left it.
  if (m_pTargetWnd && m_pTargetWnd != tree_list_at(screen)) m_pTargetWnd->DragLeave(this);
  m_pTargetWnd = nullptr;
  SetState(0, TLS_DRAG);
  if (g_pDragSource == this) g_pDragSource = nullptr;
  return TRUE;
}

// Ends the drag without a drop; the target only hears that the drag has left it.
BOOL CTreeListCtrl::EndDraging() {
  OV4_TRACE();
  free_window(m_pDragWnd);
  free_window(m_pDropWnd);
  if (m_pTargetWnd) m_pTargetWnd->DragLeave(this);
  m_pTargetWnd = nullptr;
  SetState(0, TLS_DRAG);
  if (g_pDragSource == this) g_pDragSource = nullptr;
  return TRUE;
}

void CTreeListCtrl::OnCancelMode() {
  OV4_TRACE();
  if (GetState(TLS_DRAG)) EndDraging();
  if (GetState(TLS_CAPTURE)) {
    ::ReleaseCapture();
    SetState(0, TLS_CAPTURE);
  }
  Default();
}

// ---- Reordering siblings ----------------------------------------------------------------------------------

void CTreeListCtrl::ExchangeItem(CTreeListItem* a, CTreeListItem* b) {
  OV4_TRACE();
  // Only siblings can change places, so levels and parents stay as they are.
  if (!a || !b || a == b || a->m_pParent != b->m_pParent) return;
  CTreeListItem* parent = a->m_pParent;
  if (b->m_pNext == a) std::swap(a, b);  // a directly before b from here on, when adjacent
  if (a->m_pNext == b) {
    CTreeListItem* before = a->m_pPrev;
    CTreeListItem* after = b->m_pNext;
    b->m_pPrev = before;
    b->m_pNext = a;
    a->m_pPrev = b;
    a->m_pNext = after;
    if (before) before->m_pNext = b;
    if (after) after->m_pPrev = a;
  } else {
    // Works for a X b as well: the loop then points X back at both, giving b X a. Adjacent items
    // need the branch above, as the swap would make an item its own neighbour.
    std::swap(a->m_pPrev, b->m_pPrev);
    std::swap(a->m_pNext, b->m_pNext);
    for (CTreeListItem* x : {a, b}) {
      if (x->m_pPrev) x->m_pPrev->m_pNext = x;
      if (x->m_pNext) x->m_pNext->m_pPrev = x;
    }
  }
  if (parent) {
    // The else matters: a second plain test would see the new first child and put the old one
    // back.
    if (parent->m_pChild == a) parent->m_pChild = b;
    else if (parent->m_pChild == b) parent->m_pChild = a;
  }
  Repaint();
}

// A null `after` moves the item to the front of its siblings.
void CTreeListCtrl::MoveAfterItem(CTreeListItem* item, CTreeListItem* after) {
  OV4_TRACE();
  if (!item || after == item) return;
  CTreeListItem* parent = item->m_pParent;
  if (!after && parent && parent->m_pChild == item) return;
  if (after && after->m_pParent != parent) return;  // only among siblings
  // Out of the chain.
  if (item->m_pPrev) item->m_pPrev->m_pNext = item->m_pNext;
  if (item->m_pNext) item->m_pNext->m_pPrev = item->m_pPrev;
  if (parent && parent->m_pChild == item) parent->m_pChild = item->m_pNext;
  item->m_pPrev = item->m_pNext = nullptr;
  // Back in, behind `after` or at the front.
  if (after) {
    // `after->m_pNext` is read after the unlinking, so moving B behind A in A B C takes it out and
    // puts it back in the same place.
    item->m_pPrev = after;
    item->m_pNext = after->m_pNext;
    if (after->m_pNext) after->m_pNext->m_pPrev = item;
    after->m_pNext = item;
  } else if (parent) {
    item->m_pNext = parent->m_pChild;
    if (parent->m_pChild) parent->m_pChild->m_pPrev = item;
    parent->m_pChild = item;
  }
  Repaint();
}
