// The reorderable tab control: fitting its texts, dragging its tabs and telling its parent of
// drags and double clicks.
#include <nkt/reorder_tab_ctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CNKTReorderTabCtrl, CTabCtrl)

int CNKTReorderTabCtrl::GetTabText(int, WCHAR*, int) { return 0; }

int CNKTReorderTabCtrl::GetTabRowCount() {
  const int n = GetItemCount();
  if (n == 0) return 0;
  // Rows are told apart by the tops of their tabs.
  std::vector<LONG> tops;
  for (int i = 0; i < n; ++i) {
    RECT r{};
    if (!GetItemRect(i, &r)) continue;
    if (std::find(tops.begin(), tops.end(), r.top) == tops.end()) tops.push_back(r.top);
  }
  return int(tops.size());
}

void CNKTReorderTabCtrl::TruncateTabTexts(int maximum) {
  const int n = GetItemCount();
  for (int i = 0; i < n; ++i) {
    WCHAR buffer[260] = {};
    if (!GetTabText(i, buffer, 260)) buffer[0] = 0;
    std::u16string text(buffer);
    if (maximum >= 0 && int(text.size()) > maximum) text = text.substr(0, size_t(maximum)) + u"...";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SetItem(i, &item);
  }
}

void CNKTReorderTabCtrl::FitTabTexts() {
  if (!m_bAbbreviate || GetItemCount() == 0) return;
  int best = 20, fewest = -1;
  for (int length = 20; length >= 0; --length) {
    TruncateTabTexts(length);
    const int rows = GetTabRowCount();
    // Strictly fewer: on a tie the larger length, tried first, stays.
    if (fewest < 0 || rows < fewest) {
      fewest = rows;
      best = length;
    }
  }
  TruncateTabTexts(best);
}

int CNKTReorderTabCtrl::HitTab(POINT client) const {
  const int n = GetItemCount();
  for (int i = 0; i < n; ++i) {
    RECT r{};
    if (GetItemRect(i, &r) && client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom) return i;
  }
  return -1;
}

LRESULT CNKTReorderTabCtrl::OnLButtonDblClk(WPARAM wParam, LPARAM lParam) {
  if (!m_bReordering) return DefWindowProc(WM_LBUTTONDBLCLK, wParam, lParam);
  const POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
  if (HWND parent = ::GetParent(m_hWnd))
    ::SendMessageW(parent, NKT_TAB_DOUBLECLICKED, reinterpret_cast<WPARAM>(this), LPARAM(HitTab(at)));
  return 0;
}

namespace {
// A tab's text, image and item data.
struct TabCopy {
  WCHAR text[260] = {};
  TCITEMW item{};
};
bool copy_tab(CTabCtrl& tabs, int tab, TabCopy& out) {
  out.item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
  out.item.pszText = out.text;
  out.item.cchTextMax = 260;
  return tabs.GetItem(tab, &out.item) != FALSE;
}
LRESULT tell_parent(CWnd& control, UINT message, LPARAM lParam) {
  HWND parent = ::GetParent(control.m_hWnd);
  return parent ? ::SendMessageW(parent, message, reinterpret_cast<WPARAM>(&control), lParam) : 0;
}
}  // namespace

BOOL CNKTReorderTabCtrl::MoveTab(int from, int to) {
  const int n = GetItemCount();
  if (from < 0 || from >= n || to < 0 || to >= n) return FALSE;
  if (from == to) return TRUE;
  TabCopy tab;
  if (!copy_tab(*this, from, tab)) return FALSE;
  DeleteItem(from);
  if (InsertItem(to, &tab.item) < 0) return FALSE;
  SetCurSel(to);
  return TRUE;
}

LRESULT CNKTReorderTabCtrl::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
  if (!m_bReordering || !m_hWnd) return result;
  const POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
  m_nDragTab = HitTab(at);
  m_bDragging = false;
  if (m_nDragTab < 0) return result;
  m_dragStart = at;
  ::SetCapture(m_hWnd);
  return result;
}

LRESULT CNKTReorderTabCtrl::OnMouseMove(WPARAM wParam, LPARAM lParam) {
  if (m_nDragTab >= 0 && !m_bDragging) {
    const POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
    m_bDragging = std::abs(at.x - m_dragStart.x) > GetSystemMetrics(SM_CXDRAG) ||
                  std::abs(at.y - m_dragStart.y) > GetSystemMetrics(SM_CYDRAG);
  }
  return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CNKTReorderTabCtrl::OnCaptureChanged(WPARAM wParam, LPARAM lParam) {
  m_nDragTab = -1;
  m_bDragging = false;
  return DefWindowProc(WM_CAPTURECHANGED, wParam, lParam);
}

LRESULT CNKTReorderTabCtrl::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
  const int tab = m_nDragTab;
  const bool dragged = m_bDragging;
  if (tab >= 0 && ::GetCapture() == m_hWnd) ::ReleaseCapture();  // which ends the drag state
  m_nDragTab = -1;
  m_bDragging = false;
  if (tab < 0 || !dragged || tab >= GetItemCount()) return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
  const POINT client{short(LOWORD(lParam)), short(HIWORD(lParam))};
  POINT screen = client;
  ClientToScreen(&screen);
  // The reorderable control under the release, found from the window there up its parents.
  CNKTReorderTabCtrl* target = nullptr;
  for (HWND h = ::WindowFromPoint(screen); h && !target; h = ::GetParent(h))
    target = dynamic_cast<CNKTReorderTabCtrl*>(CWnd::FromHandlePermanent(h));
  if (target == this) {
    const int over = HitTab(client);
    if (over >= 0 && over != tab && MoveTab(tab, over)) tell_parent(*this, NKT_TAB_ORDER_CHANGED, over);
    return 0;
  }
  if (target && target->IsReorderingEnabled()) {
    TabCopy moved;
    if (!copy_tab(*this, tab, moved)) return 0;
    // The parent may take the tab away itself (1); otherwise the control deletes it and says so.
    if (tell_parent(*this, NKT_TAB_WILL_BE_REMOVED, tab) != 1) {
      DeleteItem(tab);
      tell_parent(*this, NKT_TAB_WAS_REMOVED, moved.item.lParam);
    }
    POINT there = screen;
    target->ScreenToClient(&there);
    target->AcceptDroppedTab(moved.item, there);
    return 0;
  }
  RECT own{};
  GetWindowRect(&own);
  const bool inside = screen.x >= own.left && screen.x < own.right && screen.y >= own.top && screen.y < own.bottom;
  if (!inside) tell_parent(*this, NKT_TAB_DRAGGED_OFF, tab);
  return 0;
}

void CNKTReorderTabCtrl::AcceptDroppedTab(const TCITEMW& item, POINT client) {
  int at = HitTab(client);
  if (at < 0) at = GetItemCount();
  TCITEMW copy = item;
  at = InsertItem(at, &copy);
  if (at >= 0) tell_parent(*this, NKT_TAB_ADDED, at);
}

BEGIN_MESSAGE_MAP(CNKTReorderTabCtrl, CTabCtrl)
  ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
  ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
  ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
  ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
  ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
END_MESSAGE_MAP()
