// One collapsible section of the expanding scrolling dialog: a child dialog below its header that
// draws its frame in the header's colours and tells the holder when the focus enters it.
#include <nkt/resizing_dialog.h>

#include <unordered_map>

namespace {
// Previous procedures of the controls the sections subclassed; all on the one interface thread.
std::unordered_map<HWND, WNDPROC>& previous_procs() {
  // Built on first use, and keyed by window handle because child_proc is a plain window procedure
  // with no object to ask.
  static std::unordered_map<HWND, WNDPROC> procs;
  return procs;
}
}  // namespace

CNKTExpandingSectionDlg::CNKTExpandingSectionDlg(UINT templateId, CWnd* parent) : CNKTResizingDialog(templateId, parent) {
  m_brush.CreateSolidBrush(m_background);
}

CNKTExpandingSectionDlg::~CNKTExpandingSectionDlg() = default;

// OnCtlColor hands out m_brush while OnEraseBkgnd fills with m_background, so both change together
// here. No repaint is requested.
void CNKTExpandingSectionDlg::SetBackgroundColor(COLORREF color) {
  m_background = color;
  m_brush.DeleteObject();
  m_brush.CreateSolidBrush(color);
}

void CNKTExpandingSectionDlg::SetTitle(const WCHAR* text) {
  // Without a header window the text is dropped, not kept for later.
  if (!m_pHeader || !m_pHeader->m_hWnd) return;
  m_pHeader->SetWindowText(text);
  m_pHeader->Invalidate(TRUE);
}

int CNKTExpandingSectionDlg::OnCreate(LPCREATESTRUCTW cs) {
  // Whatever the template says, a section is a child window.
  ModifyStyle(0x80C80080, WS_CHILD);
  if (cs) cs->style = LONG((DWORD(cs->style) & ~DWORD(0x80C80080)) | WS_CHILD);
  return CNKTResizingDialog::OnCreate(cs) == -1 ? -1 : 0;
}

BOOL CNKTExpandingSectionDlg::OnInitDialog() {
  BOOL result = CNKTResizingDialog::OnInitDialog();
  // Only direct children are visited. This must run once per control: a second pass would store
  // child_proc as its own predecessor, and it would then call itself without end.
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    auto old = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&child_proc)));
    previous_procs()[c] = old;
  }
  return result;
}

// Runs ahead of the control's own procedure. The section hears of the focus first, then the
// message is still passed on, so the control behaves as before.
LRESULT CNKTExpandingSectionDlg::child_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto it = previous_procs().find(window);
  WNDPROC previous = it == previous_procs().end() ? nullptr : it->second;
  if (message == WM_SETFOCUS) {
    if (HWND parent = ::GetParent(window)) ::SendMessageW(parent, WM_NKT_SECTION_CHILD_FOCUS, 0, 0);
  } else if (message == WM_DESTROY && previous) {
    ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    // The local copy of the previous procedure outlives the entry, so WM_DESTROY still reaches the
    // control below. The entry must go because Windows can reuse the handle value for another
    // window.
    previous_procs().erase(window);
  }
  return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                  : DefWindowProcW(window, message, wParam, lParam);
}

// Reached through child_proc. Activation is sent before the repaint request, so the repaint can
// already show the new active header.
LRESULT CNKTExpandingSectionDlg::OnChildFocus(WPARAM, LPARAM) {
  if (m_pHeader && m_pHeader->m_hWnd) {
    if (HWND holder = ::GetParent(m_hWnd)) {
      ::SendMessageW(holder, WM_NKT_SECTION_ACTIVATE, reinterpret_cast<WPARAM>(m_pHeader->m_hWnd), 0);
      ::SendMessageW(holder, WM_NKT_SECTIONS_REPAINT, 0, 0);
    }
  }
  return 1;
}

void CNKTExpandingSectionDlg::OnLButtonDown(UINT flags, CPoint point) {
  if (HWND parent = ::GetParent(m_hWnd)) {
    // The parent needs its own client coordinates: with the section at (0, 100), a click at (10,
    // 20) is sent as (10, 120). The base class below still gets the original point.
    POINT p = point;
    ::MapWindowPoints(m_hWnd, parent, &p, 1);
    ::SendMessageW(parent, WM_LBUTTONDOWN, flags, MAKELPARAM(p.x, p.y));
    if (m_pHeader && m_pHeader->m_hWnd) m_pHeader->SetFocus();
    ::SendMessageW(parent, WM_NKT_SECTIONS_REPAINT, 0, 0);
  }
  CNKTResizingDialog::OnLButtonDown(flags, point);
}

BOOL CNKTExpandingSectionDlg::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  const int w = r.Width(), h = r.Height();
  if (m_pHeader) {
    const bool lit = m_bActive && IsWindowEnabled() && m_pHeader->IsExpanded();
    const COLORREF frame = lit ? m_pHeader->GetHighlightColor() : m_pHeader->GetNormalColor();
    // Left, bottom and right; the header sits above the section.
    dc->FillSolidRect(0, 0, 2, h, frame);
    dc->FillSolidRect(0, h - 2, w, 2, frame);
    dc->FillSolidRect(w - 2, 0, 2, h, frame);
  }
  SetEraseWithDefault(FALSE);
  SetResetClipAfterErase(FALSE);
  BOOL result = CNKTResizingDialog::OnEraseBkgnd(dc);
  // Fills what the frame leaves free: for 100 by 50, columns 2 to 97 and rows 0 to 47. It runs
  // after the base class so that the section's colour ends on top.
  dc->FillSolidRect(2, 0, w - 4, h - 2, m_background);
  ::SelectClipRgn(dc->m_hDC, nullptr);
  return result;
}

HBRUSH CNKTExpandingSectionDlg::OnCtlColor(CDC* dc, CWnd* control, UINT type) {
  HBRUSH brush = CNKTResizingDialog::OnCtlColor(dc, control, type);
  WCHAR cls[64] = {};
  if (control) ::GetClassNameW(control->m_hWnd, cls, 64);
  // Windows also sends the static colour message for read-only edits. The class name tells them
  // apart, so they keep the base class's brush unless the disabled test below applies.
  if (type == CTLCOLOR_STATIC && lstrcmpiW(cls, u"Edit") != 0) {
    dc->SetBkMode(TRANSPARENT);
    brush = m_brush;
  }
  if (control && (control->GetStyle() & WS_DISABLED)) brush = m_brush;
  return brush;
}

void CNKTExpandingSectionDlg::OnEnable(BOOL enable) {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) ::EnableWindow(c, enable);
  Invalidate(TRUE);
}

void CNKTExpandingSectionDlg::OnKillFocus(CWnd*) { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

BEGIN_MESSAGE_MAP(CNKTExpandingSectionDlg, CNKTResizingDialog)
  ON_WM_CREATE()
  ON_MESSAGE(WM_NKT_SECTION_CHILD_FOCUS, OnChildFocus)
  ON_WM_LBUTTONDOWN()
  ON_WM_ENABLE()
  ON_WM_KILLFOCUS()
  ON_WM_CONTEXTMENU()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()
