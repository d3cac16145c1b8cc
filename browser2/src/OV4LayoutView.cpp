// The layout views' window base.
#include <browser2/OV4.h>
#include <browser2/OV4LayoutView.h>

#include <aced.h>
#include <acdocman.h>
#include <nkt/diagnostics.h>
#include <rxmfcapi.h>
#include <win32/text.h>

// Keeps one child window laid over a drawing's view, as a sibling of that view in the drawing
// frame. EnsureCreated makes it once; a WM_SIZEPARENT message then makes a visible window fit
// itself again through UpdateOV4View. The fit is the frame's client area less the layout tab
// strip, whose height GetLayoutTabsHeight measures and caches. View and frame handles are looked
// up on each call, not stored.
IMPLEMENT_DYNAMIC(COV4LayoutView, CWnd)

namespace {
// The tab strip found by the last search; each search clears it first.
HWND g_hTabsWindow = nullptr;

BOOL CALLBACK FindTabsWindow(HWND window, LPARAM) {
  RECT client{};
  ::GetClientRect(window, &client);
  WCHAR cls[128] = {};
  ::GetClassNameW(window, cls, 128);
  // The class name is matched by part, so the height limit of 60 pixels is what passes over taller
  // windows with the same text in their class.
  if (client.bottom - client.top <= 60 && std::u16string_view(cls).find(u"AcadSoftelTab") != std::u16string_view::npos) {
    g_hTabsWindow = window;
    // FALSE ends the enumeration, so the first match wins.
    return FALSE;
  }
  return TRUE;
}
}  // namespace

COV4LayoutView::COV4LayoutView(AcApDocument* document) : m_pDocument(document) { OV4_TRACE(); }

COV4LayoutView::~COV4LayoutView() { OV4_TRACE(); }

HWND COV4LayoutView::DrawingView() const {
  // The view of this window's own drawing, whichever drawing is current.
  if (m_pDocument && m_pDocument->window() && ::IsWindow(m_pDocument->window())) return m_pDocument->window();
  CWnd* view = acedGetAcadDwgView();
  return view ? view->m_hWnd : nullptr;
}

HWND COV4LayoutView::DrawingFrame() const {
  HWND view = DrawingView();
  return view ? ::GetParent(view) : nullptr;
}

BOOL COV4LayoutView::IsEmpty() {
  OV4_TRACE();
  return TRUE;
}

// Tests the window's own style bit, so the answer stays TRUE while a parent is hidden, unlike
// ::IsWindowVisible.
BOOL COV4LayoutView::IsWindowVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE) != 0; }

BOOL COV4LayoutView::EnsureCreated() {
  OV4_TRACE();
  if (m_hWnd) return TRUE;
  HWND view = DrawingView();
  HWND frame = view ? ::GetParent(view) : nullptr;
  if (!frame) return FALSE;
  HBRUSH brush = GetBackgroundBrush();
  LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW), brush);
  RECT rect{};
  ::GetClientRect(view, &rect);
  const BOOL made = CreateEx(0, cls, u"Orvista4 View Window", 0x42010000, rect, CWnd::FromHandle(frame), 1);
  // Stock brushes survive this; a class brush of its own would not.
  ::DeleteObject(brush);
  return made;
}

HWND COV4LayoutView::GetTabsWindow() {
  OV4_TRACE();
  g_hTabsWindow = nullptr;
  if (HWND frame = DrawingFrame()) ::EnumChildWindows(frame, FindTabsWindow, 0);
  return g_hTabsWindow;
}

int COV4LayoutView::GetLayoutTabsHeight() {
  OV4_TRACE();
  AcApLayoutManager* layouts = COV4::LayoutManager();
  if (!layouts || !layouts->showTabs()) return 0;
  if (m_nLayoutTabsHeight >= 1 && m_nLayoutTabsHeight <= 49) return m_nLayoutTabsHeight;
  HWND tabs = GetTabsWindow();
  HWND frame = DrawingFrame();
  // The fallback of 16 is not cached, so the next call measures again.
  if (!tabs || !frame) return 16;
  RECT client{};
  ::GetClientRect(frame, &client);
  POINT bottom{0, client.bottom};
  ::ClientToScreen(frame, &bottom);
  RECT strip{};
  ::GetWindowRect(tabs, &strip);
  // With the frame's client bottom at screen y 900 and the strip's top at 878, the height is 22.
  const int height = bottom.y - strip.top;
  if (height < 0 || height > 49) return 16;
  m_nLayoutTabsHeight = height;
  return height;
}

void COV4LayoutView::UpdateOV4View(const RECT* rect) {
  OV4_TRACE();
  if (!m_hWnd) return;
  RECT target{};
  if (rect) {
    target = *rect;
  } else {
    HWND frame = DrawingFrame();
    if (!frame) return;
    ::GetClientRect(frame, &target);
    // A client bottom of 800 with a 22 pixel strip gives 778, which keeps the tabs uncovered.
    target.bottom -= GetLayoutTabsHeight();
  }
  // Compared in the parent's coordinates, so a window of the right size in the wrong place moves.
  RECT now{};
  GetWindowRect(&now);
  if (HWND parent = ::GetParent(m_hWnd)) {
    POINT tl{now.left, now.top}, br{now.right, now.bottom};
    ::ScreenToClient(parent, &tl);
    ::ScreenToClient(parent, &br);
    now = {tl.x, tl.y, br.x, br.y};
  }
  // An unchanged rectangle returns here, which spares a needless move and repaint.
  if (now.left == target.left && now.top == target.top && now.right == target.right && now.bottom == target.bottom) return;
  MoveWindow(&target, TRUE);
}

BOOL COV4LayoutView::PreTranslateMessage(MSG* msg) {
  // Wheel messages are passed on like every other message: the windows zoom on them themselves.
  return CWnd::PreTranslateMessage(msg);
}

BOOL COV4LayoutView::DestroyWindow() { return CWnd::DestroyWindow(); }

int COV4LayoutView::OnCreate(LPCREATESTRUCTW) {
  OV4_TRACE();
  // Answering -1 to WM_CREATE makes the window's creation fail.
  return Default() == -1 ? -1 : 0;
}

LRESULT COV4LayoutView::OnSizeParent(WPARAM, LPARAM) {
  OV4_TRACE();
  // A hidden window is not fitted, so whoever shows it must call UpdateOV4View.
  if (IsWindowVisible()) UpdateOV4View(nullptr);
  return 1;
}

BOOL COV4LayoutView::OnEraseBkgnd(CDC* dc) {
  if (!dc || !dc->m_hDC) return FALSE;
  // Children paint themselves: erasing under them would flicker.
  NKTExcludeChildWindows(m_hWnd, dc->m_hDC);
  // The default erase fills with the class brush, clipped to the area outside the children; the
  // clip is lifted afterwards because the DC is the caller's.
  const BOOL erased = BOOL(Default());
  ::SelectClipRgn(dc->m_hDC, nullptr);
  return erased;
}

BEGIN_MESSAGE_MAP(COV4LayoutView, CWnd)
  ON_WM_CREATE()
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_WM_SHOWWINDOW()
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
  ON_WM_VSCROLL()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()
