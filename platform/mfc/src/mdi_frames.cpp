// The multiple-document main frame with its MDI client, and the child frames inside it.
#include <afxmdi.h>

#include "mfc_internal.h"

#include <algorithm>
#include <cmath>

// Runs a main frame whose child frames are plain windows inside one client window, with activation
// done here rather than by the system. The main frame's m_children and m_pActive are the shared
// state: a child appends itself when created, MDIActivate moves it to the front, and its OnDestroy
// takes it out and hands activation on. The main frame must have made its client window before a
// child can load. Commands go from the active child's view to the child, then the main frame, then
// the application, and CCmdUI uses that same route to set the state of menu items.
IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

namespace {
// The client window: a plain child that paints the application workspace colour; the frames
// inside it are managed by the main frame.
LPCWSTR mdi_client_class() {
  static const WCHAR kClass[] = u"MDIClient";
  WNDCLASSW known;
  // Registers the class only when the lookup fails, so later calls just return the name.
  if (!GetClassInfoW(nullptr, kClass, &known)) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour used as a class brush is passed as its index plus one, so that index zero is
    // not taken for a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
  }
  return kClass;
}

// The first line of a string resource.
CString first_line_of_string(UINT id) {
  WCHAR text[1024] = {};
  // A missing string gives an empty result, and one longer than the buffer is cut to 1023
  // characters.
  if (LoadStringW(AfxGetResourceHandle(), id, text, 1024) <= 0) return CString();
  CString s = text;
  // For a resource "Editor\nDoc" Find returns 6 and the result is "Editor"; without a line break
  // the whole text is used.
  const int nl = s.Find(u'\n');
  return nl < 0 ? s : s.Left(nl);
}
}  // namespace

// ---- Main frame ------------------------------------------------------------------------------------------

BOOL CMDIFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext*) {
  // Loaded before CreateEx, which takes it as the window text; OnUpdateFrameTitle later uses it as
  // the fixed front part of the caption.
  m_strTitle = first_line_of_string(resourceId);
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(resourceId), RT_MENU);
  m_hMenuDefault = LoadMenuW(module, MAKEINTRESOURCEW(resourceId));
  LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW), nullptr,
                                    LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(resourceId)));
  const RECT r{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  // FWS_ADDTOTITLE is a flag of the class library and not a window style, so it is masked out here
  // and kept only in m_dwStyle.
  if (!CreateEx(0, cls, m_strTitle, style & ~DWORD(FWS_ADDTOTITLE), r, parent, 0)) return FALSE;
  ::SetMenu(m_hWnd, m_hMenuDefault);
  m_dwStyle = style;
  return TRUE;
}

int CMDIFrameWnd::OnCreate(LPCREATESTRUCTW) {
  RECT client{};
  GetClientRect(&client);
  // The starting size matters little, as RecalcLayout resizes the client to what the control bars
  // leave free.
  m_hWndMDIClient = CreateWindowExW(WS_EX_CLIENTEDGE, mdi_client_class(), u"",
                                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                                    client.right, client.bottom, m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
  // Returning -1 from the create handler makes the creation of the whole frame fail, so a frame
  // does not come up without its client.
  return m_hWndMDIClient ? 0 : -1;
}

// The arguments are not needed because RecalcLayout reads the client rectangle itself.
void CMDIFrameWnd::OnSize(UINT, int, int) { RecalcLayout(); }

void CMDIFrameWnd::OnClose() {
  // The program's documents close first; a document whose user cancels keeps the window open.
  CWinApp* app = AfxGetApp();
  // Only the application's main window speaks for the documents; another frame of this class goes
  // straight to the default close.
  if (app && app->m_pMainWnd == this && app->m_pDocManager) {
    // Returning before Default leaves the window alive, and no document has been closed by this
    // handler yet.
    if (!app->m_pDocManager->SaveAllModified()) return;
    app->m_pDocManager->CloseAllDocuments(FALSE);
  }
  Default();
}

void CMDIFrameWnd::OnDestroy() {
  // The program's main window gone ends its message loop.
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
    // Cleared so that the application does not keep a pointer to a main window that is gone.
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  // The menu bar is the frame's own or a template's: neither goes with the window.
  if (m_hMenuDefault) {
    ::SetMenu(m_hWnd, nullptr);
    // The system destroys a menu still attached to a window along with it. The bar is therefore
    // detached first, which spares a template's menu, and the frame's own menu is then destroyed
    // by hand.
    DestroyMenu(m_hMenuDefault);
    m_hMenuDefault = nullptr;
  }
  Default();
}

void CMDIFrameWnd::RecalcLayout() {
  // Without a client window there is nothing to lay out, as when a size message comes before
  // OnCreate has made it.
  if (!m_hWndMDIClient) return;
  RECT area{};
  GetClientRect(&area);
  // Each docked, visible bar lies along its side with its own thickness and takes that strip off
  // the area; the bars of the bottom first (the status bar below the others), then in window order.
  std::vector<CControlBar*> bars;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    // A child window with no permanent wrapper, or with one that is not a control bar, gives null
    // here and is passed over.
    auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(child));
    if (bar && bar->IsVisible() && !bar->IsFloating()) bars.push_back(bar);
  }
  // The comparison is true only when a is a bottom bar and b is not. The sort is stable, so bars
  // keep their window order within the two groups.
  std::stable_sort(bars.begin(), bars.end(), [](CControlBar* a, CControlBar* b) {
    return (a->GetDockSide() == AFX_IDW_DOCKBAR_BOTTOM) > (b->GetDockSide() == AFX_IDW_DOCKBAR_BOTTOM);
  });
  // With an area of 800 by 600, a bottom bar 20 high moves area.bottom to 580 and a top bar 28
  // high moves area.top to 28. A left bar placed next is 552 high, and the client gets what
  // remains.
  for (CControlBar* bar : bars) {
    RECT r{};
    // The rectangle is in screen coordinates, so only its width and height are used.
    bar->GetWindowRect(&r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Bars thicker than a small window can push the area's edges past each other; the clamp keeps
    // the sizes from going negative.
    const int width = std::max(0, int(area.right - area.left)), height = std::max(0, int(area.bottom - area.top));
    switch (bar->GetDockSide()) {
      case AFX_IDW_DOCKBAR_TOP:
        bar->MoveWindow(area.left, area.top, width, h);
        area.top += h;
        break;
      case AFX_IDW_DOCKBAR_BOTTOM:
        bar->MoveWindow(area.left, area.bottom - h, width, h);
        area.bottom -= h;
        break;
      case AFX_IDW_DOCKBAR_LEFT:
        bar->MoveWindow(area.left, area.top, w, height);
        area.left += w;
        break;
      case AFX_IDW_DOCKBAR_RIGHT:
        bar->MoveWindow(area.right - w, area.top, w, height);
        area.right -= w;
        break;
      default: break;
    }
  }
  ::MoveWindow(m_hWndMDIClient, area.left, area.top, std::max(0, int(area.right - area.left)),
               std::max(0, int(area.bottom - area.top)), TRUE);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
  CMDIChildWnd* active = m_pActive;
  // With no active child the flag is set to FALSE, so the caller can read it in either case.
  if (maximized) *maximized = active && ::IsZoomed(active->m_hWnd);
  return active;
}

void CMDIFrameWnd::MDIActivate(CWnd* wnd) {
  auto* child = dynamic_cast<CMDIChildWnd*>(wnd);
  // A null pointer, a window of another type or a child of another frame is not in the list, and
  // the call then does nothing.
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it == m_children.end()) return;
  CMDIChildWnd* previous = m_pActive;
  if (previous == child) return;
  // Set before the handlers run, so code they call already sees the new child through
  // MDIGetActive.
  m_pActive = child;
  // The front of the list is the child activated last: activating C in A, B, C gives C, A, B.
  // OnDestroy relies on this order to pick a successor.
  m_children.erase(it);
  m_children.insert(m_children.begin(), child);
  ::SetWindowPos(child->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // The old child hears of the change before the new one, and both get the same pair of windows.
  if (previous) previous->OnMDIActivate(FALSE, child, previous);
  child->OnMDIActivate(TRUE, child, previous);
  OnUpdateFrameMenu();
  OnUpdateFrameTitle();
}

// Steps through the children in a ring. From A, B, C with A active, MDIActivate(B) gives B, A, C,
// and moving A to the end gives B, C, A, so repeated calls reach each child in turn.
void CMDIFrameWnd::MDINext() {
  if (m_children.size() < 2) return;
  CMDIChildWnd* front = m_children.front();
  MDIActivate(m_children[1]);
  // The one that was active goes behind all others.
  m_children.erase(std::find(m_children.begin(), m_children.end(), front));
  m_children.push_back(front);
  ::SetWindowPos(front->m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CMDIFrameWnd::MDICascade() {
  RECT client{};
  ::GetClientRect(m_hWndMDIClient, &client);
  const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  const int w = client.right * 3 / 4, h = client.bottom * 3 / 4;
  // The active child ends on top, at the furthest offset.
  int i = 0;
  // Goes from the back of the list to the front. With A, B, C and a step of 30, C lands at 0, B at
  // 30 and A at 60. Each frame is restored first so that a maximized or minimized one takes the
  // new size as a normal window.
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it, ++i) {
    ::ShowWindow((*it)->m_hWnd, SW_RESTORE);
    (*it)->MoveWindow(i * step, i * step, w, h);
  }
}

void CMDIFrameWnd::MDITile(int how) {
  const int n = int(m_children.size());
  // Zero children would make major zero and the division below would fail.
  if (n == 0) return;
  RECT client{};
  ::GetClientRect(m_hWndMDIClient, &client);
  // As square a grid as the count allows: horizontal tiling stacks rows, vertical sets columns.
  const int major = int(std::ceil(std::sqrt(double(n))));
  // Rounds up: five children give major 3 and lines (5 + 2) / 3 = 2, so the first line holds three
  // frames and the second two.
  const int lines = (n + major - 1) / major;
  for (int i = 0; i < n; ++i) {
    const int line = i / major, pos = i % major;
    // The last line may be short, and its frames then share the full length between them.
    const int inLine = line == lines - 1 ? n - line * major : major;
    ::ShowWindow(m_children[size_t(i)]->m_hWnd, SW_RESTORE);
    // For five children in a client of 900 by 600, horizontal tiling makes two rows 300 high, with
    // frames 300 wide in the first and 450 wide in the second. Without this flag the lines become
    // columns 450 wide, with frames 200 and then 300 high. Integer division can leave a few pixels
    // uncovered at the right and bottom.
    if (how & MDITILE_HORIZONTAL) {
      const int hh = client.bottom / lines, ww = client.right / inLine;
      m_children[size_t(i)]->MoveWindow(pos * ww, line * hh, ww, hh);
    } else {
      const int ww = client.right / lines, hh = client.bottom / inLine;
      m_children[size_t(i)]->MoveWindow(line * ww, pos * hh, ww, hh);
    }
  }
}

CView* CMDIFrameWnd::GetActiveView() const {
  CMDIChildWnd* child = MDIGetActive();
  return child ? child->GetActiveView() : nullptr;
}

CDocument* CMDIFrameWnd::GetActiveDocument() const {
  CMDIChildWnd* child = MDIGetActive();
  return child ? child->GetActiveDocument() : nullptr;
}

void CMDIFrameWnd::OnUpdateFrameMenu() {
  CMDIChildWnd* child = MDIGetActive();
  // The active child's shared menu wins; a child without one, or no child at all, brings back the
  // frame's default menu.
  HMENU menu = child && child->m_hMenuShared ? child->m_hMenuShared : m_hMenuDefault;
  // Skips the redraw when the right bar is already up, so switching between children with the same
  // menu does not flicker.
  if (::GetMenu(m_hWnd) != menu) {
    ::SetMenu(m_hWnd, menu);
    ::DrawMenuBar(m_hWnd);
  }
}

// Rebuilds the caption from its fixed part each time, giving for example "Editor - Report", or
// just "Editor" when no document is active.
void CMDIFrameWnd::OnUpdateFrameTitle() {
  if (!(m_dwStyle & FWS_ADDTOTITLE)) return;
  CString text = m_strTitle;
  if (CDocument* doc = GetActiveDocument()) {
    text += u" - ";
    text += doc->GetTitle();
  }
  SetWindowText(text);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, UINT message, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The child asks its own active view first, so the view has the earliest chance at a command.
  if (CMDIChildWnd* child = MDIGetActive())
    if (child->OnCmdMsg(id, message, code, wParam, lParam, result)) return TRUE;
  if (CFrameWnd::OnCmdMsg(id, message, code, wParam, lParam, result)) return TRUE;
  // Last the application's map (file open, about, exit, recent files).
  CWinApp* app = AfxGetApp();
  // The application is asked only for WM_COMMAND. The state queries of CCmdUI::DoUpdate are sent
  // under that message too, so they also get here.
  return app && message == WM_COMMAND && app->OnCmdMsg(id, message, code, wParam, lParam, result);
}

// Opens another frame on the active document through the template that document came from; without
// a document or a template it does nothing.
void CMDIFrameWnd::OnWindowNew() {
  CMDIChildWnd* active = MDIGetActive();
  CDocument* doc = active ? active->GetActiveDocument() : nullptr;
  CDocTemplate* docTemplate = doc ? doc->GetDocTemplate() : nullptr;
  if (!docTemplate) return;
  if (CMDIChildWnd* frame = docTemplate->CreateNewFrame(doc, active)) docTemplate->InitialUpdateFrame(frame, doc);
}

void CMDIFrameWnd::OnInitMenuPopup(HMENU menu, UINT, BOOL system) {
  // Only a frame of the class library's own (with its client) routes its menus' items; a frame
  // attached to another program's window leaves them as that program set them.
  if (system || !menu || !m_hWndMDIClient) {
    Default();
    return;
  }
  // The count is read once, before the items are updated.
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    const UINT id = GetMenuItemID(menu, i);
    if (id == 0 || id == UINT(-1)) continue;  // separators and submenus
    // A new object for each item keeps the state set for one from reaching the next.
    CCmdUI ui;
    ui.m_nID = id;
    // CCmdUI changes menu items by position, so this index has to match the item's place in the
    // menu.
    ui.m_nIndex = UINT(i);
    ui.m_hMenu = menu;
    ui.DoUpdate(this, TRUE);
  }
}

// ---- Command state ---------------------------------------------------------------------------------

void CCmdUI::Enable(BOOL on) {
  // Recorded for enabling and disabling alike: it tells DoUpdate that a handler has decided the
  // state itself.
  m_bEnableChanged = TRUE;
  m_bEnabled = on;
  if (m_hMenu) EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  else if (m_pOther && m_pOther->m_hWnd) m_pOther->EnableWindow(on);
}

void CCmdUI::SetCheck(int check) {
  // The value is kept in the object in every case, but only a menu item is changed here; a control
  // in m_pOther is left alone.
  m_nCheck = check;
  if (m_hMenu) CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetText(LPCWSTR text) {
  // The command id is passed again because ModifyMenuW replaces it together with the text.
  if (m_hMenu) ModifyMenuW(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING, m_nID, text);
  else if (m_pOther && m_pOther->m_hWnd) m_pOther->SetWindowText(text);
}

// Works in two passes: update handlers run first with this object as their argument, and if none
// of them called Enable, a probe finds out whether the command has a taker. The result tells only
// whether an update handler ran, even when the probe enabled the item.
BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  m_bEnableChanged = FALSE;
  const BOOL updated =
      target->OnCmdMsg(m_nID, WM_COMMAND, CN_UPDATE_COMMAND_UI, 0, reinterpret_cast<LPARAM>(this), nullptr);
  // A handler that set only the check mark or the text falls through, so the item still gets its
  // enabled state from the probe.
  if (updated && m_bEnableChanged) return TRUE;
  if (disableIfNoHandler) {
    // Someone who takes the command enables the item; nobody greys it.
    ovmfc::command_probe() = true;
    const BOOL handled = target->OnCmdMsg(m_nID, WM_COMMAND, 0, 0, 0, nullptr);
    // Must be reset before anything else is routed, or real commands would be answered without
    // their handlers running.
    ovmfc::command_probe() = false;
    Enable(handled);
  }
  return updated;
}

// The entry for WM_INITMENUPOPUP unpacks the position from the low word of the long parameter and
// the system menu flag from the high word.
BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
  OV_MSG_ENTRY(WM_INITMENUPOPUP, 0, 0, 0, OV_VOID(self_->OnInitMenuPopup(reinterpret_cast<HMENU>(w_), LOWORD(l_), BOOL(HIWORD(l_)))))
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
  ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
  ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTileHorz)
  ON_COMMAND(ID_WINDOW_TILE_VERT, OnWindowTileVert)
END_MESSAGE_MAP()

// ---- Child frames ----------------------------------------------------------------------------------------

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  (void)resourceId;
  // A null parent or one of another type gives null and starts the search below.
  auto* main = dynamic_cast<CMDIFrameWnd*>(parent);
  if (!main) {
    // The program's main frame: the multiple-document frame among the top windows.
    for (HWND w = ::GetTopWindow(nullptr); w && !main; w = ::GetWindow(w, GW_HWNDNEXT))
      main = dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(w));
  }
  if (!main || !main->m_hWndMDIClient) return FALSE;
  // Has to be set before CreateEx, because OnCreate runs inside that call and uses it to join the
  // main frame's list.
  m_pMDIFrame = main;
  RECT client{};
  ::GetClientRect(main->m_hWndMDIClient, &client);
  // New frames cascade from the top-left corner of the client area.
  const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  // The offset starts over after eight frames: with a step of 30 the eighth frame opens at 210 and
  // the ninth back at 0.
  const int offset = int(main->m_children.size() % 8) * step;
  LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW));
  const RECT r{offset, offset, offset + client.right * 3 / 4, offset + client.bottom * 3 / 4};
  // WS_POPUP cannot go together with WS_CHILD, and without WS_VISIBLE the frame stays hidden until
  // ActivateFrame shows it, by which time its views have had their first update.
  const DWORD own = (style & ~DWORD(WS_POPUP | WS_VISIBLE | FWS_ADDTOTITLE)) | WS_CHILD | WS_CLIPSIBLINGS;
  return CreateEx(WS_EX_MDICHILD, cls, u"", own, r, CWnd::FromHandle(main->m_hWndMDIClient), 0, context);
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCTW cs) {
  // Joins at the back and does not become active; that is left to MDIActivate.
  if (m_pMDIFrame) m_pMDIFrame->m_children.push_back(this);
  // The context that LoadFrame gave to CreateEx arrives here as the creation parameter.
  auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
  return OnCreateClient(cs, context) ? 0 : -1;
}

BOOL CMDIChildWnd::OnCreateClient(LPCREATESTRUCTW, CCreateContext* context) {
  // A frame without a view class is allowed and simply stays empty, which counts as success.
  if (!context || !context->m_pNewViewClass) return TRUE;
  return CreateView(context) != nullptr;
}

CWnd* CMDIChildWnd::CreateView(CCreateContext* context, UINT id) {
  CObject* made = context->m_pNewViewClass->CreateObject();
  auto* view = dynamic_cast<CView*>(made);
  // Covers both a class that cannot be created, where made is null and the delete does nothing,
  // and an object that is not a view.
  if (!view) {
    delete made;
    return nullptr;
  }
  RECT client{};
  GetClientRect(&client);
  // A view that fails to be made has deleted itself with its window.
  if (!view->CreateEx(WS_EX_CLIENTEDGE, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, client, this, id, context))
    return nullptr;
  return view;
}

void CMDIChildWnd::OnSize(UINT, int cx, int cy) {
  // The pane is looked up by its id and fills the whole client area; a frame without one has
  // nothing to resize.
  if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)) ::MoveWindow(pane, 0, 0, cx, cy, TRUE);
}

void CMDIChildWnd::SetActiveView(CView* view, BOOL notify) {
  CView* previous = m_pViewActive;
  if (view == previous) return;
  // Stored before the notifications, so handlers that ask for the active view get the new one.
  m_pViewActive = view;
  if (!notify) return;
  if (previous) previous->OnActivateView(FALSE, view, previous);
  if (view) view->OnActivateView(TRUE, view, previous);
}

void CMDIChildWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible) {
  if (!m_pViewActive) {
    // Recorded without notification, since the view hears of its activation when the frame itself
    // is activated below.
    if (auto* pane = dynamic_cast<CView*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))))
      SetActiveView(pane, FALSE);
  }
  // Every view of the frame gets its first update.
  for (HWND w = ::GetWindow(m_hWnd, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
    if (auto* view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(w))) view->OnInitialUpdate();
  OnUpdateFrameTitle();
  if (makeVisible) ActivateFrame();
}

void CMDIChildWnd::ActivateFrame(int cmdShow) {
  ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
  MDIActivate();
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd*, CWnd*) {
  // The frame's choice of view does not change here, only whether the frame is active, so the view
  // is passed as both the new and the old one.
  if (m_pViewActive) m_pViewActive->OnActivateView(activate, m_pViewActive, m_pViewActive);
}

// Renames all frames of the document and not just this one, because opening a second frame means
// the first needs a number too.
void CMDIChildWnd::OnUpdateFrameTitle() {
  CDocument* doc = GetActiveDocument();
  if (!doc) return;
  // A document in several frames numbers them: "title:1", "title:2".
  std::vector<CMDIChildWnd*> frames;
  for (POSITION p = doc->GetFirstViewPosition(); p;) {
    auto* frame = dynamic_cast<CMDIChildWnd*>(doc->GetNextView(p)->GetParentFrame());
    // A frame holding several views of the document is counted once, and numbers follow the order
    // of the document's views.
    if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    CString text = doc->GetTitle();
    if (frames.size() > 1) text.AppendFormat(u":%u", unsigned(i + 1));
    frames[i]->SetWindowText(text);
  }
  if (m_pMDIFrame && m_pMDIFrame->MDIGetActive() == this) m_pMDIFrame->OnUpdateFrameTitle();
}

BOOL CMDIChildWnd::OnCmdMsg(UINT id, UINT message, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (m_pViewActive && m_pViewActive->OnCmdMsg(id, message, code, wParam, lParam, result)) return TRUE;
  return CFrameWnd::OnCmdMsg(id, message, code, wParam, lParam, result);
}

void CMDIChildWnd::OnClose() {
  CDocument* doc = GetActiveDocument();
  if (doc && !doc->CanCloseFrame(this)) return;
  // The document's last frame closes the document (and this frame with it).
  if (doc) {
    bool other = false;
    // Looks for a view of the document that lives in another frame; one is enough to keep the
    // document open.
    for (POSITION p = doc->GetFirstViewPosition(); p;)
      if (doc->GetNextView(p)->GetParentFrame() != this) other = true;
    if (!other) {
      doc->OnCloseDocument();
      // Leaves at once, because this frame may be gone after the document has closed.
      return;
    }
  }
  DestroyWindow();
}

void CMDIChildWnd::OnDestroy() {
  // Cleared first so that nothing called during the teardown reaches a view that is going away.
  m_pViewActive = nullptr;
  if (CMDIFrameWnd* main = m_pMDIFrame) {
    // Read before the list and the active pointer change, as it decides whether a successor is
    // needed.
    const bool wasActive = main->m_pActive == this;
    auto& list = main->m_children;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_pMDIFrame = nullptr;
    if (wasActive) {
      // The next frame in line becomes the active one.
      main->m_pActive = list.empty() ? nullptr : list.front();
      if (CMDIChildWnd* next = main->m_pActive) next->OnMDIActivate(TRUE, next, this);
      // Menu and title both read the active child, so they are refreshed only after m_pActive has
      // been replaced; with no child left they fall back to the main frame's own.
      main->OnUpdateFrameMenu();
      main->OnUpdateFrameTitle();
    }
  }
  Default();
}

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()
