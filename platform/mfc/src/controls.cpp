// The thin control wrappers and the control bar base.
#include <afxwin.h>

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL) {
  if (!bar || !bar->m_hWnd) return;
  // SW_SHOWNA shows the bar without activating it, so the keyboard focus stays where it was.
  bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
}

// The point is in screen coordinates and is converted to the frame's client area, in which the bar
// is placed. The bar keeps its present size.
void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint point, DWORD) {
  if (!bar || !bar->m_hWnd || !m_hWnd) return;
  RECT r{};
  bar->GetWindowRect(&r);
  POINT at = point;
  ::ScreenToClient(m_hWnd, &at);
  bar->SetFloating(TRUE);
  // A floating bar lies above what the frame holds (the drawings among it).
  bar->SetWindowPos(nullptr /* the top */, at.x, at.y, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
}

// Puts the bar along one edge of the client area, stretched to the full length of that edge and
// keeping its thickness. Other bars already on that side are not taken into account.
BOOL CFrameWnd::DockControlBar(CControlBar* bar, UINT side) {
  if (!bar || !bar->m_hWnd || !m_hWnd) return FALSE;
  const DWORD needed = side == AFX_IDW_DOCKBAR_LEFT ? CBRS_ALIGN_LEFT : side == AFX_IDW_DOCKBAR_RIGHT ? CBRS_ALIGN_RIGHT
                       : side == AFX_IDW_DOCKBAR_TOP ? CBRS_ALIGN_TOP : side == AFX_IDW_DOCKBAR_BOTTOM ? CBRS_ALIGN_BOTTOM : 0;
  // An unknown side gives 0 and is refused, as is a side the bar's dock style does not allow.
  if (!needed || !(bar->m_dwDockStyle & needed)) return FALSE;
  RECT client{}, r{};
  GetClientRect(&client);
  bar->GetWindowRect(&r);
  // A client rectangle starts at 0, 0, so its right and bottom are its width and height. In a
  // client area of 800 by 600, a bar of 200 by 30 docked at the bottom gets x 0, y 570, width 800
  // and height 30.
  const int w = r.right - r.left, h = r.bottom - r.top;
  int x = 0, y = 0, cx = w, cy = h;
  switch (side) {
    case AFX_IDW_DOCKBAR_LEFT: cy = client.bottom; break;
    case AFX_IDW_DOCKBAR_RIGHT: x = client.right - w; cy = client.bottom; break;
    case AFX_IDW_DOCKBAR_TOP: cx = client.right; break;
    default: y = client.bottom - h; cx = client.right; break;
  }
  // The docking state is set before the move, because SetWindowPos sends its messages to the bar
  // while the call is still running.
  bar->SetFloating(FALSE);
  bar->m_nDockSide = side;
  bar->SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

namespace {
// Shared by list boxes and combo boxes, which differ only in the messages. A bad index makes the
// length negative and gives an empty string.
CString item_text(HWND control, UINT lengthMsg, UINT textMsg, int index) {
  LRESULT n = ::SendMessageW(control, lengthMsg, WPARAM(index), 0);
  if (n < 0) return CString();
  // The length leaves out the terminator, which the control writes as well: "abc" reports 3, needs
  // 4 and is cut back to 3 below.
  std::u16string buf(size_t(n) + 1, u'\0');
  LRESULT got = ::SendMessageW(control, textMsg, WPARAM(index), reinterpret_cast<LPARAM>(buf.data()));
  buf.resize(size_t(got > 0 ? got : 0));
  return CString(buf);
}
}  // namespace

void CListBox::GetText(int index, CString& out) const { out = item_text(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, index); }
void CComboBox::GetLBText(int index, CString& out) const { out = item_text(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, index); }

int CTabCtrl::InsertItem(int index, LPCWSTR text) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  // The structure serves for reading too and so wants a writable pointer; inserting only reads the
  // text.
  item.pszText = const_cast<LPWSTR>(text);
  return int(SendMessage(TCM_INSERTITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item)));
}

int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width) {
  LVCOLUMNW c{};
  // A negative width leaves LVCF_WIDTH out of the mask, so the control ignores cx and uses its own
  // default.
  c.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0);
  c.fmt = format;
  c.cx = width;
  c.pszText = const_cast<LPWSTR>(heading);
  return int(SendMessage(LVM_INSERTCOLUMNW, WPARAM(column), reinterpret_cast<LPARAM>(&c)));
}

// Returns the position the item really got, or -1. In a sorted list it can differ from index, so
// use the result for later calls.
int CListCtrl::InsertItem(int index, LPCWSTR text) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<LPWSTR>(text);
  return int(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// This message needs no mask; the item comes from wParam and the column from iSubItem, where 0 is
// the item's own label.
BOOL CListCtrl::SetItemText(int index, int subItem, LPCWSTR text) {
  LVITEMW item{};
  item.iItem = index;
  item.iSubItem = subItem;
  item.pszText = const_cast<LPWSTR>(text);
  return BOOL(SendMessage(LVM_SETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int index, int subItem) const {
  // Text beyond 1023 characters is cut off.
  WCHAR buf[1024] = {};
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.iSubItem = subItem;
  item.pszText = buf;
  item.cchTextMax = 1024;
  SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  // The control may point pszText at its own text instead of filling the buffer, so the pointer is
  // read back after the call.
  return CString(item.pszText ? item.pszText : buf);
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int area, CRect& rect) const {
  rect = CRect(area, subItem, 0, 0);  // the message reads the part and column from the rectangle
  return BOOL(SendMessage(LVM_GETSUBITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(static_cast<RECT*>(&rect))));
}

// Only the bits in mask change: LVIS_SELECTED as state, with LVIS_SELECTED | LVIS_FOCUSED as mask,
// selects the item and takes the focus from it. An item of -1 applies the change to all items.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEMW it{};
  it.state = state;
  it.stateMask = mask;
  return BOOL(SendMessage(LVM_SETITEMSTATE, WPARAM(item), reinterpret_cast<LPARAM>(&it)));
}

// The returned handle is the only way to name the item later; it is null on failure.
HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = const_cast<LPWSTR>(text);
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

CString CTreeCtrl::GetItemText(HTREEITEM handle) const {
  WCHAR buf[1024] = {};
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = handle;
  item.pszText = buf;
  item.cchTextMax = 1024;
  SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return CString(buf);
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  // The rectangle is empty because a tooltip sizes and places itself when it shows.
  return CreateEx(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CRect(0, 0, 0, 0), parent, 0);
}

// The window and id together identify the tool, so UpdateTipText has to be given the same pair.
// Without a rectangle the tool covers the client area as it is now; a later resize does not change
// it.
BOOL CToolTipCtrl::AddTool(CWnd* window, LPCWSTR text, LPCRECT rect, UINT_PTR id) {
  if (!window) return FALSE;
  TOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = window->m_hWnd;
  info.uId = id;
  if (rect) info.rect = *rect;
  else ::GetClientRect(window->m_hWnd, &info.rect);
  info.lpszText = const_cast<LPWSTR>(text);
  return AddTool(info);
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* window, UINT_PTR id) {
  if (!window) return;
  TOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = window->m_hWnd;
  info.uId = id;
  info.lpszText = const_cast<LPWSTR>(text);
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

// WM_DRAWITEM goes to the owner of the button, which passes it back here, so an owner-drawn button
// draws itself in DrawItem. Other messages go on to CWnd.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (result) *result = TRUE;
  return TRUE;
}

// ---- Control bars ---------------------------------------------------------------------------------

BOOL CControlBar::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  ::FillRect(dc->m_hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
  // TRUE tells the system that the background is done.
  return TRUE;
}

void CControlBar::OnPaint() {
  // Constructing and destroying the DC begins and ends the painting, which validates the window;
  // without it WM_PAINT would keep coming. BeginPaint also has the background erased, which is all
  // that the plain bar shows.
  CPaintDC dc(this);
}

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()
