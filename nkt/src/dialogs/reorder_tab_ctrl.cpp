// The reorderable tab control: fitting its texts, dragging its tabs within it and over to other
// controls of its kind, telling its parent of drags and double clicks, and selecting a tab an OLE
// drag rests on.
#include <nkt/diagnostics.h>
#include <nkt/reorder_tab_ctrl.h>
#include <win32/tab_hit_test.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#ifndef LR_LOADTRANSPARENT
#define LR_LOADTRANSPARENT 0x00000020
#endif

IMPLEMENT_DYNAMIC(CNKTReorderTabCtrl, CTabCtrl)

namespace {

// Every control of the kind alive in the process: an address from another control's message is
// believed only when it is one of these.
std::mutex g_liveLock;
// The set is built on first use, so it is there even for a control constructed before main.
// Callers must hold g_liveLock while they use the reference.
std::set<const void*>& live_controls() {
  static std::set<const void*> controls;
  return controls;
}

// A tab's text, image, reading order and item data.
struct TabCopy {
  // item.pszText points into this buffer, so a TabCopy is filled in place and must outlive the
  // call that inserts it; a copy by value would still point at the first one's text. There is room
  // for 259 characters and the terminator.
  WCHAR text[260] = {};
  TCITEMW item{};
};
bool copy_tab(HWND tabs, int tab, TabCopy& out) {
  out.item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_RTLREADING | TCIF_PARAM;
  out.item.pszText = out.text;
  out.item.cchTextMax = 260;
  return ::SendMessageW(tabs, TCM_GETITEMW, WPARAM(tab), reinterpret_cast<LPARAM>(&out.item)) != 0;
}
// The message is sent, not posted, so the parent has dealt with it before this returns. Without a
// parent the answer is 0, which OnTaken reads as leave to go on.
LRESULT tell_parent(CWnd& control, UINT message, LPARAM lParam) {
  HWND parent = ::GetParent(control.m_hWnd);
  return parent ? ::SendMessageW(parent, message, reinterpret_cast<WPARAM>(&control), lParam) : 0;
}
// 63 characters are enough to compare identities: the prefix with its colon takes 21 and a process
// ID at most 8 hex digits. Longer window texts are cut and cannot match.
std::u16string window_text(HWND h) {
  WCHAR text[64] = {};
  ::GetWindowTextW(h, text, 64);
  return text;
}
POINT cursor_in(HWND h) {
  POINT p{};
  ::GetCursorPos(&p);
  ::ScreenToClient(h, &p);
  return p;
}
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

CNKTReorderTabCtrl::CNKTReorderTabCtrl() {
  // Controls in one process share this text and those of another process differ, because drags
  // pass object addresses that mean nothing elsewhere. Process 4660 gives
  // "NKTReorderTabCtrl_v1:1234".
  m_identity.Format(u"%s:%X", u"NKTReorderTabCtrl_v1", unsigned(::GetCurrentProcessId()));
  std::lock_guard<std::mutex> hold(g_liveLock);
  live_controls().insert(this);
}

CNKTReorderTabCtrl::~CNKTReorderTabCtrl() {
  {
    // The address is struck off first, in a scope of its own, so that IsLiveControl denies it
    // while the rest is torn down and the lock is not held longer than needed.
    std::lock_guard<std::mutex> hold(g_liveLock);
    live_controls().erase(this);
  }
  if (m_hDragCursor) ::DestroyCursor(m_hDragCursor);
  if (m_hWnd && m_bHoverTimer) ::KillTimer(m_hWnd, NKT_TAB_HOVER_TIMER);
}

// The pointer is compared and not followed, so even the address of a destroyed control can be
// asked about. Null is refused.
bool CNKTReorderTabCtrl::IsLiveControl(const void* control) {
  std::lock_guard<std::mutex> hold(g_liveLock);
  return control && live_controls().count(control) != 0;
}

void CNKTReorderTabCtrl::SetIdentityText() {
  if (!m_hWnd) return;
  ::SetWindowTextW(m_hWnd, m_identity);
  // The drop target is registered once; a later call merely renews the window text.
  if (!m_dropTarget.HasWindow()) {
    m_dropTarget.SetWindow(this);
    m_dropTarget.Register(this);
  }
}

BOOL CNKTReorderTabCtrl::PreCreateWindow(CREATESTRUCTW& cs) {
  m_bCreating = true;
  return CTabCtrl::PreCreateWindow(cs);
}

void CNKTReorderTabCtrl::PreSubclassWindow() {
  CTabCtrl::PreSubclassWindow();
  // A control made by Create is subclassed before it exists; WM_CREATE names it then.
  if (!m_bCreating) SetIdentityText();
}

int CNKTReorderTabCtrl::OnCreate(LPCREATESTRUCTW) {
  const int r = int(Default());
  if (r != -1) SetIdentityText();
  return r;
}

// The base has no texts to give. A class that turns abbreviation on must override this, as
// TruncateTabTexts writes an empty text for every tab that gets 0 here.
int CNKTReorderTabCtrl::GetTabText(int, WCHAR*, int) { return 0; }

// Loaded at first need and kept until the destructor destroys it. If loading fails the member
// stays null and the next call tries again.
HCURSOR CNKTReorderTabCtrl::GetDragCursor() {
  if (!m_hDragCursor)
    m_hDragCursor = static_cast<HCURSOR>(::LoadImageW(NKTGetResourceLibrary(), MAKEINTRESOURCEW(IDC_NKT_TAB_DRAG), IMAGE_CURSOR,
                                                      32, 32, LR_LOADTRANSPARENT));
  return m_hDragCursor;
}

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

// Starts from GetTabText each time, not from what the tab shows, so a shortened text can grow
// again. A negative maximum leaves texts whole. The dots come on top of the maximum: "Settings" at
// 4 becomes "Sett...".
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

// Tries each length from 20 down to 0 on the real control and counts the rows. If 20 gives 3 rows,
// 12 is the first to give 2 and none gives 1, then 12 wins. The last call is needed because the
// loop leaves the texts cut to nothing.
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
  TCHITTESTINFO info{client, 0};
  return int(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

// The target counts positions after the removal: moving 0 to 2 in A B C D gives B C A D. The tab
// is copied before DeleteItem destroys it, and the parent is not told.
BOOL CNKTReorderTabCtrl::MoveTab(int from, int to) {
  const int n = GetItemCount();
  if (from < 0 || from >= n || to < 0 || to >= n) return FALSE;
  if (from == to) return TRUE;
  TabCopy tab;
  if (!copy_tab(m_hWnd, from, tab)) return FALSE;
  DeleteItem(from);
  if (InsertItem(to, &tab.item) < 0) return FALSE;
  SetCurSel(to);
  return TRUE;
}

LRESULT CNKTReorderTabCtrl::OnLButtonDblClk(WPARAM wParam, LPARAM lParam) {
  if (!m_bReordering) return DefWindowProc(WM_LBUTTONDBLCLK, wParam, lParam);
  const POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
  // A double click beside the tabs is reported as well, with -1 for the tab.
  tell_parent(*this, NKT_TAB_DOUBLECLICKED, LPARAM(HitTab(at)));
  return 0;
}

// The capture is taken even when no tab was hit. It brings moves and the button's release here
// while the pointer is outside the control. OnTake calls this too, to carry on a drag begun
// elsewhere.
void CNKTReorderTabCtrl::Press(POINT client) {
  ::SetCapture(m_hWnd);
  m_hSavedCursor = ::GetCursor();
  const int hit = HitTab(client);
  if (hit >= 0) {
    m_bDragging = true;
    m_nSourceTab = hit;
    GetItemRect(hit, &m_pressedRect);
  }
}

LRESULT CNKTReorderTabCtrl::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
  if (!m_bReordering) return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
  // Press comes before the default handling so that m_pressedRect holds the tab's place before the
  // rows can change.
  Press(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
  const LRESULT result = DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
  // The control may have rearranged its rows: the cursor follows the pressed tab.
  RECT now{};
  // The cursor moves by as much as the tab did: a tab gone from top 0 to top 20 takes it 20 pixels
  // down. Otherwise the next move could hit another tab and swap with it.
  if (m_bDragging && GetItemRect(m_nSourceTab, &now) && (now.left != m_pressedRect.left || now.top != m_pressedRect.top)) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::SetCursorPos(cursor.x + now.left - m_pressedRect.left, cursor.y + now.top - m_pressedRect.top);
  }
  return result;
}

// Tabs differ in width, so after a swap the pointer may rest on the neighbour, and the next move
// would swap them back.
void CNKTReorderTabCtrl::KeepCursorOnTab(int tab) {
  RECT r{};
  if (!GetItemRect(tab, &r)) return;
  ClientToScreen(&r);
  POINT cursor{};
  ::GetCursorPos(&cursor);
  if (inside(r, cursor)) return;
  // A tab from 100 to 160 confines x to 101 through 158. The inner max is for very narrow tabs,
  // since std::clamp needs its lower bound not above the upper.
  const LONG x = std::clamp(cursor.x, r.left + 1, std::max(r.left + 1, r.right - 2));
  const LONG y = std::clamp(cursor.y, r.top + 1, std::max(r.top + 1, r.bottom - 2));
  ::SetCursorPos(x, y);
}

// Exchanges two tabs instead of shifting those between, unlike MoveTab: dragging A straight onto C
// in A B C gives C B A. m_nSourceTab follows the dragged tab, so the next move starts from its new
// place.
bool CNKTReorderTabCtrl::MoveDraggedTab(int x, int y) {
  const int hit = HitTab(POINT{x, y});
  if (hit < 0 || hit == m_nSourceTab) return false;
  TabCopy dragged, under;
  if (!copy_tab(m_hWnd, m_nSourceTab, dragged) || !copy_tab(m_hWnd, hit, under)) return false;
  SetItem(m_nSourceTab, &under.item);
  SetItem(hit, &dragged.item);
  SetCurSel(hit);
  m_nSourceTab = hit;
  KeepCursorOnTab(hit);
  tell_parent(*this, NKT_TAB_ORDER_CHANGED, 0);
  return true;
}

LRESULT CNKTReorderTabCtrl::OnMouseMove(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
  if (!m_bDragging) return result;
  // The short casts keep the sign, which matters under capture: a pointer 10 pixels left of the
  // control arrives as 0xFFF6 and must read as -10.
  if (MoveDraggedTab(short(LOWORD(lParam)), short(HIWORD(lParam))) || !m_bDragOut) return result;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  // Equal window text means another control of this process, which is asked to take the tab. That
  // request is answered before SendMessageW returns, and by then this control's drag may be over.
  HWND under = ::WindowFromPoint(cursor);
  if (!under) return result;
  if (under == m_hWnd) {
    ::SetCursor(m_hSavedCursor);
  } else if (window_text(under) != m_identity.str()) {
    ::SetCursor(GetDragCursor());
    tell_parent(*this, NKT_TAB_DRAGGED_OVER, m_nSourceTab);
  } else {
    ::SetCursor(m_hSavedCursor);
    ::SendMessageW(under, NKT_TAB_TAKE, reinterpret_cast<WPARAM>(this), m_nSourceTab);
  }
  return result;
}

void CNKTReorderTabCtrl::Release() {
  // Letting the capture go ends the drag state (WM_CAPTURECHANGED): what was dragged is kept first.
  const bool dragging = m_bDragging;
  const int tab = m_nSourceTab;
  // When OnTaken calls Release, the pointer is normally over the taking control, whose text
  // matches, so no NKT_TAB_DRAGGED_OFF goes out for a tab that changes controls.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  POINT cursor{};
  ::GetCursorPos(&cursor);
  HWND under = ::WindowFromPoint(cursor);
  // Only a tab being dragged can be dragged off.
  if (dragging && under != m_hWnd && window_text(under) != m_identity.str()) tell_parent(*this, NKT_TAB_DRAGGED_OFF, tab);
  m_bDragging = false;
  m_nSourceTab = -1;
}

LRESULT CNKTReorderTabCtrl::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
  if (!m_bReordering) return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
  Release();
  return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
}

LRESULT CNKTReorderTabCtrl::OnCaptureChanged(WPARAM wParam, LPARAM lParam) {
  // Another window took the pointer: the drag ends where it is.
  if (reinterpret_cast<HWND>(lParam) != m_hWnd) {
    // ReleaseCapture also leads here, with no new owner. When this control itself is named as the
    // owner, the drag goes on.
    m_bDragging = false;
    m_nSourceTab = -1;
  }
  return DefWindowProc(WM_CAPTURECHANGED, wParam, lParam);
}

LRESULT CNKTReorderTabCtrl::OnSetCursorMessage(WPARAM wParam, LPARAM lParam) {
  if (m_bDragging) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // Default handling is skipped here because it could replace the drag cursor with another.
    if (::WindowFromPoint(cursor) != m_hWnd) {
      ::SetCursor(GetDragCursor());
      return 0;
    }
  }
  return DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

LRESULT CNKTReorderTabCtrl::OnTake(WPARAM wParam, LPARAM lParam) {
  auto* source = reinterpret_cast<CNKTReorderTabCtrl*>(wParam);
  // The order matters: source is followed for its window only after IsLiveControl has vouched for
  // the address.
  if (!IsLiveControl(source) || source == this || !::IsWindow(source->m_hWnd) || !m_bReordering) return 0;
  const int hit = HitTab(cursor_in(m_hWnd));
  if (hit < 0) return 0;
  TabCopy tab;
  // The tab is copied before the source is asked, because the source deletes it while answering.
  if (!copy_tab(source->m_hWnd, int(lParam), tab)) return 0;
  // The source answers whether the tab left it: only then is it taken here.
  if (::SendMessageW(source->m_hWnd, NKT_TAB_TAKEN, reinterpret_cast<WPARAM>(this), lParam) != 1) return 0;
  const int at = InsertItem(hit, &tab.item);
  if (at < 0) return 0;
  SetCurSel(at);
  KeepCursorOnTab(at);
  // The drag goes on here.
  Press(cursor_in(m_hWnd));
  tell_parent(*this, NKT_TAB_ADDED, at);
  return 0;
}

// Returns 1 only when the tab has left this control, which is what OnTake waits for. The index
// comes from the message, as Release resets m_nSourceTab.
LRESULT CNKTReorderTabCtrl::OnTaken(WPARAM wParam, LPARAM lParam) {
  if (!IsLiveControl(reinterpret_cast<const void*>(wParam)) || !m_bReordering) return 0;
  const int tab = int(lParam);
  Release();
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_bDragging = false;
  m_nSourceTab = -1;
  const int before = GetItemCount();
  const LRESULT keep = tell_parent(*this, NKT_TAB_WILL_BE_REMOVED, tab);
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  // The item data is read while the tab still exists: after the deletion its index means nothing,
  // so NKT_TAB_WAS_REMOVED carries the data instead.
  GetItem(tab, &item);
  // An answer of 1 keeps this control from deleting the tab, and the count tells whether the
  // parent did: 5 falling to 4 returns 1, a steady 5 returns 0 and the taker gives up.
  if (keep == 1) return GetItemCount() < before ? 1 : 0;  // the parent may have removed it itself
  if (!DeleteItem(tab)) return 0;
  tell_parent(*this, NKT_TAB_WAS_REMOVED, item.lParam);
  return 1;
}

LRESULT CNKTReorderTabCtrl::OnDragOver(WPARAM wParam, LPARAM) {
  const auto* info = reinterpret_cast<const NKTDropTargetInfo*>(wParam);
  if (!info) return 0;
  TCHITTESTINFO hit{info->point, 0};
  SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  // The flag lets one timer run at a time. Restarting at each drag message would put the ticks
  // back to 0 and the tab would not be selected.
  if ((hit.flags & (TCHT_ONITEMICON | TCHT_ONITEMLABEL)) && !m_bHoverTimer) {
    m_bHoverTimer = true;
    m_nHoverTicks = 0;
    SetTimer(NKT_TAB_HOVER_TIMER, 100, nullptr);
  }
  return 0;  // DROPEFFECT_NONE: nothing is dropped on the tabs
}

void CNKTReorderTabCtrl::OnTimer(UINT_PTR id) {
  if (id != NKT_TAB_HOVER_TIMER) {
    Default();
    return;
  }
  const int under = HitTab(cursor_in(m_hWnd));
  auto stop = [this] {
    m_bHoverTimer = false;
    KillTimer(NKT_TAB_HOVER_TIMER);
  };
  if (under < 0) {
    stop();
    return;
  }
  // At 100 ms a tick, five pass and the sixth selects, after about 600 ms. Ticks run on when the
  // pointer changes tabs, so the tab under it at the sixth is chosen; leaving the tabs stops the
  // timer.
  if (++m_nHoverTicks <= 5) return;
  HWND parent = ::GetParent(m_hWnd);
  // SetCurSel sends no notifications, so both are sent by hand around it and the parent can switch
  // its page as for a click.
  NMHDR hdr{m_hWnd, UINT_PTR(GetDlgCtrlID()), TCN_SELCHANGING};
  if (parent) ::SendMessageW(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  SetCurSel(under);
  hdr.code = TCN_SELCHANGE;
  if (parent) ::SendMessageW(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  stop();
}

BEGIN_MESSAGE_MAP(CNKTReorderTabCtrl, CTabCtrl)
  ON_WM_CREATE()
  ON_WM_TIMER()
  ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
  ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
  ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
  ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
  ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
  ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
  ON_MESSAGE(NKT_TAB_TAKE, OnTake)
  ON_MESSAGE(NKT_TAB_TAKEN, OnTaken)
  ON_MESSAGE(WM_NKT_DROPTARGET_DRAGOVER, OnDragOver)
END_MESSAGE_MAP()
