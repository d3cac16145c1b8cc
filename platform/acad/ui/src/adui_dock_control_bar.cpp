// The host's docking bar: its right-click menu, its commands and its face.
#include <adui.h>
#include <rxmfcapi.h>
#include <win32/registry.h>

#include <mutex>
#include <set>
#include <cstring>
#include <cstdio>
#include <string>

// Runs a docking bar from creation to destruction and remembers its place in the registry between
// runs. Create takes a number for the bar, RestoreControlBar looks up the place stored under it,
// and OnDestroy saves the place and frees the number. Commands picked from the right-click menu go
// through OnCommand, which passes to the parent window what the bar does not handle. Derived bars
// hook in by overriding CreateControlBar, AddCustomMenuItems, PaintControlBar, SizeChanged and
// OnClosing.
IMPLEMENT_DYNCREATE(CAdUiDockControlBar, CControlBar)
IMPLEMENT_DYNCREATE(CAcUiDockControlBar, CAdUiDockControlBar)

namespace {
// The bars alive now, each under the lowest number free when it was made: a bar's place is kept
// under its number, so the bars a program makes in the same order each run find their places.
std::mutex g_barsLock;
std::set<int> g_barsAlive;
// With bars 0 and 2 alive the next one gets 1, so numbers are reused as bars go.
int TakeBarNumber() {
  std::lock_guard<std::mutex> hold(g_barsLock);
  int n = 0;
  while (g_barsAlive.count(n)) ++n;
  g_barsAlive.insert(n);
  return n;
}
void ReleaseBarNumber(int n) {
  std::lock_guard<std::mutex> hold(g_barsLock);
  g_barsAlive.erase(n);
}
const WCHAR kPlacesKey[] = u"Software\\OvCad\\Profile\\ControlBars";

// Number 3 gives "Bar3"; the characters are plain ASCII, so widening them one by one is enough.
std::u16string PlaceValue(int ordinal) {
  char name[32];
  snprintf(name, sizeof name, "Bar%d", ordinal);
  return std::u16string(name, name + strlen(name));
}

// A place: floating flag, dock side, and the rectangle in the frame's client coordinates.
struct BarPlace {
  // The struct is stored as raw bytes, so a change in the order or meaning of its fields misreads
  // places saved earlier. Only a change in size is noticed on reading.
  DWORD floating, side;
  LONG left, top, right, bottom;
};
}  // namespace

void CAdUiDockControlBar::SaveControlBarPlace() {
  // Needs both a live window and a number, so it must run before OnDestroy gives the number up.
  if (!m_hWnd || m_nOrdinal < 0) return;
  RECT r{};
  GetWindowRect(&r);
  // Screen coordinates become the parent's client coordinates, which is what SetWindowPos expects
  // for a child window when the place is restored.
  if (HWND parent = ::GetParent(m_hWnd)) {
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ::ScreenToClient(parent, &tl);
    ::ScreenToClient(parent, &br);
    r = {tl.x, tl.y, br.x, br.y};
  }
  const BarPlace place{DWORD(IsFloating() ? 1 : 0), DWORD(m_nDockSide), r.left, r.top, r.right, r.bottom};
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kPlacesKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
  const std::u16string name = PlaceValue(m_nOrdinal);
  RegSetValueExW(key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(&place), sizeof place);
  RegCloseKey(key);
}

// Tries three sources in order: the stored place, then the caller's rectangle as a floating bar,
// then docking at dockBarId.
void CAdUiDockControlBar::RestoreControlBar(UINT dockBarId, const RECT* rect) {
  if (!m_hWnd) return;
  auto* frame = dynamic_cast<CFrameWnd*>(acedGetAcadFrame());
  if (!frame) return;
  BarPlace place{};
  bool known = false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPlacesKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0, size = sizeof place;
    const std::u16string name = PlaceValue(m_nOrdinal);
    // A stored value counts only if its type and size match and its rectangle has a positive width
    // and height. One with left and right both 10 is ignored, and the later choices apply.
    known = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&place), &size) == ERROR_SUCCESS &&
            type == REG_BINARY && size == sizeof place && place.right > place.left && place.bottom > place.top;
    RegCloseKey(key);
  }
  if (known) {
    SetWindowPos(nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // A bar stored as floating is not offered for docking, and one the frame will not dock at its
    // old side floats instead.
    if (place.floating || !frame->DockControlBar(this, place.side)) SetFloating(TRUE);
    return;
  }
  if (rect) {
    SetWindowPos(nullptr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetFloating(TRUE);
    return;
  }
  frame->DockControlBar(this, dockBarId);
}

void CAdUiDockControlBar::OnDestroy() {
  // The host keeps the place of every bar that goes, for the next run.
  SaveControlBarPlace();
  // The number goes back only after the save, which names its registry value by it. Setting -1
  // then lets a later Create take a fresh number.
  ReleaseBarNumber(m_nOrdinal);
  m_nOrdinal = -1;
  Default();
}

BOOL CAdUiDockControlBar::Create(CWnd* frame, LPCWSTR title, UINT id, DWORD style) {
  if (!frame || !frame->m_hWnd) return FALSE;
  m_dwStyle = style;
  // A bar that already holds a number keeps it, so a repeated Create does not use up another.
  if (m_nOrdinal < 0) m_nOrdinal = TakeBarNumber();
  return CreateEx(0, nullptr, title, style | WS_CHILD, CRect(0, 0, 200, 300), frame, id);
}

int CAdUiDockControlBar::OnCreate(LPCREATESTRUCTW cs) {
  if (CControlBar::OnCreate(cs) == -1) return -1;
  // Returning -1 from WM_CREATE makes window creation fail, so an override of CreateControlBar can
  // stop the bar by returning FALSE.
  return CreateControlBar(cs) ? 0 : -1;
}

BOOL CAdUiDockControlBar::CreateControlBar(LPCREATESTRUCTW) { return TRUE; }

BOOL CAdUiDockControlBar::CanFrameworkTakeFocus() { return TRUE; }

void CAdUiDockControlBar::PaintControlBar(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  ::FillRect(dc->m_hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
}

BOOL CAdUiDockControlBar::OnEraseBkgnd(CDC* dc) {
  PaintControlBar(dc);
  // TRUE tells Windows the background is done, so it does not erase it again.
  return TRUE;
}

BOOL CAdUiDockControlBar::AddCustomMenuItems(LPARAM) { return TRUE; }

void CAdUiDockControlBar::OnContextMenu(CWnd*, CPoint point) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING | (m_bAllowDocking ? MF_CHECKED : 0), ID_ADUI_ALLOWDOCK, u"Allow Docking");
  AppendMenuW(menu, MF_STRING, ID_ADUI_HIDEBAR, u"Hide");
  // A menu handle is pointer-sized here and travels whole in the LPARAM.
  AddCustomMenuItems(reinterpret_cast<LPARAM>(menu));
  // TPM_RETURNCMD makes the call return the chosen id instead of sending a command; the result is
  // 0 when the menu is dismissed.
  const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  // The choice goes out as an ordinary WM_COMMAND after the menu is destroyed, so host items and
  // added items take the same path through OnCommand.
  if (command) SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

BOOL CAdUiDockControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_ADUI_ALLOWDOCK:
      // Only the flag changes here; the next right-click menu shows it as the check mark.
      m_bAllowDocking = !m_bAllowDocking;
      return TRUE;
    case ID_ADUI_HIDEBAR:
      ShowWindow(SW_HIDE);
      return TRUE;
  }
  // The base class has the first chance. An added item it does not handle, say id 777, is then
  // sent on to the parent window.
  if (CControlBar::OnCommand(wParam, lParam)) return TRUE;
  // What the bar does not handle is its frame's command.
  HWND frame = ::GetParent(m_hWnd);
  if (!frame) return FALSE;
  ::SendMessageW(frame, WM_COMMAND, wParam, lParam);
  return TRUE;
}

void CAdUiDockControlBar::OnClose() {
  // Closing a bar hides it; the frame keeps it for the next show.
  if (OnClosing()) ShowWindow(SW_HIDE);
}

// An override that returns false keeps the bar visible when it is asked to close.
bool CAdUiDockControlBar::OnClosing() { return true; }

void CAdUiDockControlBar::SizeChanged(CRect*, BOOL, int) {}

void CAdUiDockControlBar::GetFloatingMinSize(long* width, long* height) {
  // Either pointer may be null when the caller wants just one of the sizes.
  if (width) *width = 100;
  if (height) *height = 100;
}

void CAdUiDockControlBar::OnSize(UINT type, int cx, int cy) {
  CControlBar::OnSize(type, cx, cy);
  CRect client(0, 0, cx, cy);
  // The base handles the new size first; the hook then gets the client area as a rectangle from
  // 0,0 and whether the bar floats.
  SizeChanged(&client, IsFloating(), 0);
}

void CAdUiDockControlBar::OnShowWindow(BOOL show, UINT status) {
  CControlBar::OnShowWindow(show, status);
  // Showing or hiding the bar covers or uncovers part of the parent, so the parent is repainted.
  if (HWND frame = ::GetParent(m_hWnd)) ::InvalidateRect(frame, nullptr, TRUE);
}

void CAdUiDockControlBar::OnNcLButtonUp(UINT hit, CPoint point) { CControlBar::OnNcLButtonUp(hit, point); }

LRESULT CAdUiDockControlBar::OnFloatStatus(WPARAM, LPARAM) { return IsFloating() ? 1 : 0; }

BEGIN_MESSAGE_MAP(CAdUiDockControlBar, CControlBar)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_CONTEXTMENU()
  ON_WM_CLOSE()
  ON_WM_SHOWWINDOW()
  ON_WM_NCLBUTTONUP()
  ON_MESSAGE(WM_FLOATSTATUS, OnFloatStatus)
END_MESSAGE_MAP()
