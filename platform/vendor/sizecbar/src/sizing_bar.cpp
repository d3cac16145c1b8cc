// The sizing docking bar.
#include "sizecbar.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CSizingControlBar, CControlBar)

BOOL CSizingControlBar::Create(LPCWSTR title, CWnd* parent, CSize defaultSize, BOOL hasGripper, UINT id, DWORD style) {
  if (!parent || !parent->m_hWnd) return FALSE;
  m_title = title ? title : u"";
  m_bGripper = hasGripper;
  // All three sizes start equal. They also serve as the defaults LoadState falls back on when the
  // profile has no entry.
  m_szHorz = m_szVert = m_szFloat = defaultSize;
  m_dwStyle = style;
  // A window class takes a system colour as its index plus one in place of a brush handle.
  LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW),
                                    reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1)));
  // Only the visibility and clip-children bits of the caller's style reach the window; the docking
  // bits remain in m_dwStyle.
  const DWORD windowStyle = (style & (WS_VISIBLE | WS_CLIPCHILDREN)) | WS_CHILD | WS_CLIPSIBLINGS;
  if (!CreateEx(0, cls, m_title, windowStyle, CRect(0, 0, defaultSize.cx, defaultSize.cy), parent, id)) return FALSE;
  return TRUE;
}

void CSizingControlBar::GetInsideRect(CRect& rect) const {
  GetClientRect(&rect);
  // The clamp keeps the rectangle from turning inside out: a client area 10 high gives top = 10,
  // an empty rectangle, instead of top = 16 below its bottom.
  if (m_bGripper) rect.top = std::min(rect.bottom, rect.top + kGripperHeight);
}

// Paints the whole client area itself, background included, because OnEraseBkgnd reports the
// erasing as done without drawing.
void CSizingControlBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  if (!m_bGripper) return;
  // The 2-pixel margin leaves a strip 12 high, from 2 to 14, inside the 16 reserved for the
  // gripper.
  CRect strip(client.left + 2, client.top + 2, client.right - 2, client.top + kGripperHeight - 2);
  dc.Draw3dRect(&strip, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = dc.SelectStockObject(DEFAULT_GUI_FONT);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  strip.DeflateRect(4, 0);
  // DT_NOPREFIX shows an ampersand in the title as it is instead of underlining the next letter.
  dc.DrawText(m_title, m_title.GetLength(), &strip, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc.m_hDC, old);
}

namespace {
// Section "BarStates" and id 123 give "BarStates-SCBar-123". Bars saved under one section
// therefore need different ids, or they overwrite each other's state.
CString bar_section(LPCWSTR section, UINT id) {
  CString name;
  name.Format(u"%s-SCBar-%u", section ? section : u"", id);
  return name;
}
}  // namespace

void CSizingControlBar::SaveState(LPCWSTR section) {
  CWinApp* app = AfxGetApp();
  if (!app || !m_hWnd) return;
  const CString name = bar_section(section, UINT(GetDlgCtrlID()));
  app->WriteProfileInt(name, u"sizeHorzCX", m_szHorz.cx);
  app->WriteProfileInt(name, u"sizeHorzCY", m_szHorz.cy);
  app->WriteProfileInt(name, u"sizeVertCX", m_szVert.cx);
  app->WriteProfileInt(name, u"sizeVertCY", m_szVert.cy);
  app->WriteProfileInt(name, u"sizeFloatCX", m_szFloat.cx);
  app->WriteProfileInt(name, u"sizeFloatCY", m_szFloat.cy);
  app->WriteProfileInt(name, u"DockSide", int(GetDockSide()));
  app->WriteProfileInt(name, u"Visible", IsVisible() ? 1 : 0);
}

// Restores in a fixed order: sizes, window size, docking, visibility. The window must exist
// already, since its control id selects the profile section.
void CSizingControlBar::LoadState(LPCWSTR section) {
  CWinApp* app = AfxGetApp();
  if (!app || !m_hWnd) return;
  const CString name = bar_section(section, UINT(GetDlgCtrlID()));
  // The current value is the default, so a missing entry leaves that member unchanged.
  auto read = [&](LPCWSTR entry, LONG& value) { value = LONG(app->GetProfileInt(name, entry, int(value))); };
  read(u"sizeHorzCX", m_szHorz.cx);
  read(u"sizeHorzCY", m_szHorz.cy);
  read(u"sizeVertCX", m_szVert.cx);
  read(u"sizeVertCY", m_szVert.cy);
  read(u"sizeFloatCX", m_szFloat.cx);
  read(u"sizeFloatCY", m_szFloat.cy);
  // 0 stands for no saved side; the bar's present side then decides which size applies.
  const UINT side = app->GetProfileInt(name, u"DockSide", 0);
  CRect r;
  GetWindowRect(&r);
  // The size of the side it is docked to.
  const bool vertical = side == AFX_IDW_DOCKBAR_LEFT || side == AFX_IDW_DOCKBAR_RIGHT ||
                        (side == 0 && (m_nDockSide == AFX_IDW_DOCKBAR_LEFT || m_nDockSide == AFX_IDW_DOCKBAR_RIGHT));
  const CSize size = vertical ? m_szVert : m_szHorz;
  // Sizing comes before docking so that the bar docks with its restored thickness, such as a saved
  // width of 120 on the right.
  SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  auto* frame = dynamic_cast<CFrameWnd*>(GetParent());
  // The range test relies on the four dock bar ids being consecutive from top to bottom; any other
  // saved value leaves the docking alone.
  if (frame && side >= AFX_IDW_DOCKBAR_TOP && side <= AFX_IDW_DOCKBAR_BOTTOM) frame->DockControlBar(this, side);
  const UINT visible = app->GetProfileInt(name, u"Visible", IsVisible() ? 1 : 0);
  if (frame) frame->ShowControlBar(this, visible != 0, FALSE);
}

void CSizingControlBar::GlobalSaveState(CFrameWnd* frame, LPCWSTR section) {
  if (!frame || !frame->m_hWnd) return;
  // Visits only direct children of the frame. FromHandlePermanent gives null for a window with no
  // lasting CWnd object, and the cast then skips it along with other kinds of window.
  for (HWND w = ::GetWindow(frame->m_hWnd, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
    if (auto* bar = dynamic_cast<CSizingControlBar*>(CWnd::FromHandlePermanent(w))) bar->SaveState(section);
}

void CSizingControlBar::GlobalLoadState(CFrameWnd* frame, LPCWSTR section) {
  if (!frame || !frame->m_hWnd) return;
  for (HWND w = ::GetWindow(frame->m_hWnd, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
    if (auto* bar = dynamic_cast<CSizingControlBar*>(CWnd::FromHandlePermanent(w))) bar->LoadState(section);
}

BEGIN_MESSAGE_MAP(CSizingControlBar, CControlBar)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()
