// The frame's tool bar and the bars' saved state.
#include <afxext.h>
#include <win32/resources.h>

#include <algorithm>

// Draws a row of command buttons for a frame, and saves and restores the state of the frame's
// bars. m_buttons holds ids and flags, with id 0 marking a separator. GetItemRect is the one
// source of layout for both OnPaint and HitTest, so what is drawn and what is clicked agree.
// Hovering asks the parent for a tooltip and a prompt, a click posts it a command, and
// UpdateButtons lets a command target set the flags through CToolCmdUI. The state functions at the
// end find bars among the frame's children and match them by control id.
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

namespace {
constexpr int kButton = 23;     // a button's width and the bar's height less its border
constexpr int kSeparator = 8;
constexpr int kGripper = 8;
}  // namespace

// A button's state set by its update handler.
class CToolCmdUI : public CCmdUI {
 public:
  explicit CToolCmdUI(CToolBar* bar) : m_bar(bar) {}
  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    // m_nIndex must be a valid index into m_buttons; UpdateButtons sets it before calling
    // DoUpdate.
    m_bar->m_buttons[m_nIndex].enabled = on != FALSE;
  }
  // A check value of 2, the undetermined state, is shown as checked.
  void SetCheck(int check) override { m_bar->m_buttons[m_nIndex].checked = check != 0; }
  void SetText(LPCWSTR) override {}

 private:
  CToolBar* m_bar;
};

BOOL CToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, UINT id) {
  if (!parent || !parent->m_hWnd) return FALSE;
  // The whole style is kept because the gripper, tooltip and fly-by flags are tested later; of the
  // caller's bits just WS_VISIBLE reaches the window.
  m_dwStyle = style;
  CRect client;
  parent->GetClientRect(&client);
  LPCWSTR cls = AfxRegisterWndClass(0, LoadCursorW(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1)));
  if (!CWnd::CreateEx(0, cls, u"", (style & (WS_VISIBLE)) | WS_CHILD | WS_CLIPSIBLINGS,
                      CRect(0, 0, client.right, kButton + 4), parent, id))
    return FALSE;
  m_bFloating = FALSE;
  m_nDockSide = AFX_IDW_DOCKBAR_TOP;
  return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT resourceId) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(resourceId), RT_TOOLBAR);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), RT_TOOLBAR);
  if (!found) return FALSE;
  const auto* bytes = static_cast<const WORD*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  // The resource is read as 16-bit words: the first must be 1, the fourth is the item count and
  // the ids follow. The size test comes before the reads, so the four header words are there.
  if (!bytes || size < 8 || bytes[0] != 1) return FALSE;
  const int count = bytes[3];
  // Three items need 8 + 2 * 3 = 14 bytes; a shorter resource is refused before the ids are
  // copied.
  if (size < DWORD(8 + 2 * count)) return FALSE;
  std::vector<UINT> ids(bytes + 4, bytes + 4 + count);
  return SetButtons(ids.data(), count);
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  m_buttons.clear();
  // Without an id array this makes count separators. New buttons start enabled and unchecked.
  for (int i = 0; i < count; ++i) m_buttons.push_back(Button{ids ? ids[i] : 0, true, false});
  if (m_hWnd) Invalidate();
  return TRUE;
}

// Id 0 is not looked up, because separators share it.
int CToolBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_buttons[size_t(i)].id == id && id != 0) return i;
  return -1;
}

void CToolBar::GetItemRect(int index, LPRECT rect) const {
  *rect = RECT{0, 0, 0, 0};
  // With a gripper, the ids 100, 0, 101 lie at 8 to 31, 31 to 39 (the separator) and 39 to 62. An
  // index out of range leaves the rectangle empty.
  int x = (m_dwStyle & CBRS_GRIPPER) ? kGripper : 2;
  for (int i = 0; i < GetCount(); ++i) {
    const int w = m_buttons[size_t(i)].id ? kButton : kSeparator;
    if (i == index) {
      *rect = RECT{x, 2, x + w, 2 + kButton};
      return;
    }
    x += w;
  }
}

int CToolBar::HitTest(CPoint point) const {
  for (int i = 0; i < GetCount(); ++i) {
    CRect r;
    GetItemRect(i, &r);
    if (m_buttons[size_t(i)].id && r.PtInRect(point)) return i;
  }
  return -1;
}

void CToolBar::UpdateButtons(CCmdTarget* target) {
  for (int i = 0; i < GetCount(); ++i) {
    if (!m_buttons[size_t(i)].id) continue;
    // A fresh object for each button, so that flags set by one handler do not carry over to the
    // next button.
    CToolCmdUI ui(this);
    ui.m_nID = m_buttons[size_t(i)].id;
    ui.m_nIndex = UINT(i);
    ui.DoUpdate(target, TRUE);
  }
  if (m_hWnd) Invalidate();
}

void CToolBar::OnMouseMove(UINT, CPoint point) {
  const int hit = HitTest(point);
  // Moves within one button stop here, so the tooltip and prompt requests go out once on entering
  // it.
  if (hit == m_hot) return;
  m_hot = hit;
  CWnd* owner = GetParent();
  if (hit < 0) {
    m_tip.Empty();
    if ((m_dwStyle & CBRS_FLYBY) && owner) owner->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    return;
  }
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  // Leave tracking ends once WM_MOUSELEAVE is delivered, so it is requested again whenever the
  // pointer enters a button.
  TrackMouseEvent(&track);
  const UINT id = m_buttons[size_t(hit)].id;
  // The tooltip's text is asked of the owner; the prompt goes to its status bar.
  if ((m_dwStyle & CBRS_TOOLTIPS) && owner) {
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = id;
    info.hdr.code = TTN_NEEDTEXTA;
    owner->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
    // The owner may answer by pointing lpszText at its own text or by filling szText.
    const char* text = info.lpszText ? info.lpszText : info.szText;
    WCHAR wide[128] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 128);
    m_tip = wide;
  }
  if ((m_dwStyle & CBRS_FLYBY) && owner) owner->SendMessage(WM_SETMESSAGESTRING, id);
}

LRESULT CToolBar::OnMouseLeave(WPARAM, LPARAM) {
  // The point (-1, -1) lies outside all buttons, so this takes the path that clears the tooltip
  // and restores the idle prompt.
  OnMouseMove(0, CPoint(-1, -1));
  return 0;
}

void CToolBar::OnLButtonUp(UINT, CPoint point) {
  const int hit = HitTest(point);
  if (hit < 0 || !m_buttons[size_t(hit)].enabled) return;
  // Posted rather than sent, so this handler has returned before the command runs.
  if (CWnd* owner = GetParent()) owner->PostMessage(WM_COMMAND, m_buttons[size_t(hit)].id);
}

void CToolBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  if (m_dwStyle & CBRS_GRIPPER) dc.Draw3dRect(2, 3, 3, client.Height() - 6, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  for (int i = 0; i < GetCount(); ++i) {
    CRect r;
    GetItemRect(i, &r);
    const Button& b = m_buttons[size_t(i)];
    if (!b.id) {
      // The groove is 2 wide and starts 3 in, which centres it in the separator's 8.
      dc.Draw3dRect(r.left + 3, r.top, 2, r.Height(), GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
      continue;
    }
    // Swapping the two colours makes a checked button look sunken and a hot one raised; checked
    // wins when both apply.
    if (b.checked || i == m_hot) dc.Draw3dRect(&r, GetSysColor(b.checked ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT), GetSysColor(b.checked ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
    // The face: a square in the text colour, grey when the command cannot run.
    CRect face = r;
    // A button of 23 less 6 on each side leaves a square of 11.
    face.DeflateRect(6, 6);
    dc.FillSolidRect(&face, GetSysColor(b.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  }
}

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

// ---- The bars' state -------------------------------------------------------------------------------------

namespace {
std::vector<CControlBar*> framework_bars(CFrameWnd* frame) {
  std::vector<CControlBar*> bars;
  // Direct children are visited in z-order, so a bar's place in the list can change between runs.
  // That is why loading goes by id.
  for (HWND w = ::GetWindow(frame->m_hWnd, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    CWnd* wnd = CWnd::FromHandlePermanent(w);
    if (dynamic_cast<CToolBar*>(wnd) || dynamic_cast<CStatusBar*>(wnd)) bars.push_back(static_cast<CControlBar*>(wnd));
  }
  return bars;
}
}  // namespace

void AfxSaveBarState(CFrameWnd* frame, LPCWSTR section) {
  CWinApp* app = AfxGetApp();
  if (!app || !frame || !frame->m_hWnd) return;
  const std::vector<CControlBar*> bars = framework_bars(frame);
  CString summary;
  summary.Format(u"%s-Summary", section);
  app->WriteProfileInt(summary, u"Bars", int(bars.size()));
  for (size_t i = 0; i < bars.size(); ++i) {
    CString name;
    // Section "Main" gives the sections "Main-Summary", "Main-Bar0", "Main-Bar1" and so on.
    name.Format(u"%s-Bar%u", section, unsigned(i));
    app->WriteProfileInt(name, u"BarID", bars[i]->GetDlgCtrlID());
    app->WriteProfileInt(name, u"Visible", bars[i]->IsVisible() ? 1 : 0);
    app->WriteProfileInt(name, u"DockSide", int(bars[i]->GetDockSide()));
  }
}

void AfxLoadBarState(CFrameWnd* frame, LPCWSTR section) {
  CWinApp* app = AfxGetApp();
  if (!app || !frame || !frame->m_hWnd) return;
  CString summary;
  summary.Format(u"%s-Summary", section);
  // With nothing saved the count is 0 and the bars stay as they are.
  const int count = int(app->GetProfileInt(summary, u"Bars", 0));
  const std::vector<CControlBar*> bars = framework_bars(frame);
  for (int i = 0; i < count; ++i) {
    CString name;
    name.Format(u"%s-Bar%d", section, i);
    const int id = int(app->GetProfileInt(name, u"BarID", 0));
    for (CControlBar* bar : bars) {
      if (bar->GetDlgCtrlID() != id) continue;
      frame->ShowControlBar(bar, app->GetProfileInt(name, u"Visible", 1) != 0, FALSE);
      // The present side is the default, so a missing entry changes nothing. A value outside the
      // dock bar range is ignored.
      const UINT side = app->GetProfileInt(name, u"DockSide", bar->GetDockSide());
      if (side >= AFX_IDW_DOCKBAR_TOP && side <= AFX_IDW_DOCKBAR_BOTTOM) bar->m_nDockSide = side;
    }
  }
}
