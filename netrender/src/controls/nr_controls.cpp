// The trace pane and the separator label.
#include <netrender/NRControls.h>

#include <win32/edit_scroll.h>
#include <win32/text.h>

namespace {
// Two controls live here. The trace pane collects text in m_pending and writes it at the end of
// the edit control: AddLine asks for a flush by message, and Flush writes at once when the caret
// and the view are at the end. Otherwise a one-shot timer lets further lines gather, then forces
// the text in and puts selection and scroll position back. The separator label paints its own
// background, its text and an etched line that fills the room to the right of the text.
constexpr UINT_PTR kFlushTimer = 100;
constexpr DWORD kLogStyles = ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL;
}  // namespace

// ---- Trace pane -------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNRLogEdit, CEdit)
  ON_MESSAGE(NR_WM_FLUSHLOG, OnFlushRequest)
  ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CNRLogEdit::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= kLogStyles;
  return CEdit::PreCreateWindow(cs);
}

void CNRLogEdit::PreSubclassWindow() {
  AddStyles();
  CEdit::PreSubclassWindow();
}

// Runs from PreSubclassWindow, so a control made elsewhere, such as by a dialog template, gets the
// same styles that PreCreateWindow gives to one created directly.
void CNRLogEdit::AddStyles() {
  if (!m_hWnd) return;
  ModifyStyle(0, kLogStyles);
  // A trace grows for as long as the program runs: the user's typing limit must not cut it.
  LimitText(0);
}

void CNRLogEdit::AddLine(const char* text) {
  std::string line = text ? text : "";
  // One trailing line feed is dropped first, so "a\n" and "a" both end up as "a\r\n", the break an
  // edit control needs.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  line += "\r\n";
  m_pending += ansi_to_utf16(line);
  // While a delayed flush is pending the text only joins m_pending; the timer writes it all in one
  // go.
  if (!m_flushPending) SendMessage(NR_WM_FLUSHLOG, 0, 0);
}

LRESULT CNRLogEdit::OnFlushRequest(WPARAM, LPARAM) {
  // A refusal leaves m_pending untouched, so nothing is lost while the timer runs.
  if (!Flush(false)) {
    m_flushPending = true;
    SetTimer(kFlushTimer, 100, nullptr);
  }
  return 0;
}

void CNRLogEdit::OnTimer(UINT_PTR id) {
  if (id != kFlushTimer) {
    CEdit::OnTimer(id);
    return;
  }
  // Flush comes first and clears m_flushPending; the timer would repeat every 100 ms if it were
  // not killed.
  Flush(true);
  KillTimer(kFlushTimer);
}

// Returns false with the text still pending when there is no window, or when an unforced call
// finds the user selecting or reading elsewhere.
bool CNRLogEdit::Flush(bool force) {
  m_flushPending = false;
  if (!m_hWnd) return false;
  DWORD selStart = 0, selEnd = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
  const int length = GetWindowTextLength();
  auto append_keeping_view = [&](DWORD restoreStart, DWORD restoreEnd) {
    // Drawing is off while the caret jumps to the end and back, which would otherwise show as
    // flicker.
    SetRedraw(FALSE);
    const int firstLine = int(SendMessage(EM_GETFIRSTVISIBLELINE));
    SetSel(length, length);
    SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(m_pending.c_str()));
    SetSel(int(restoreStart), int(restoreEnd));
    SendMessage(EM_LINESCROLL, 0, firstLine - int(SendMessage(EM_GETFIRSTVISIBLELINE)));
    SetRedraw(TRUE);
    Invalidate();
  };
  if (selStart == selEnd && int(selEnd) == length) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ::GetScrollInfo(m_hWnd, SB_VERT, &si);
    // The last scroll position is nMax - nPage + 1: with nMax 99 and a page of 20 that is 80.
    if (si.nPos >= si.nMax - int(si.nPage) + 1) {
      // The user looks at the end: the view follows the text.
      SetSel(length, length);
      SendMessage(EM_SCROLLCARET);
      SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(m_pending.c_str()));
    } else {
      if (!force) return false;
      append_keeping_view(selStart, selEnd);
    }
  } else {
    if (!force) return false;
    append_keeping_view(selStart, selEnd);
  }
  m_pending.clear();
  return true;
}

// ---- Separator label -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNRSeparatorLabel, CStatic)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_ENABLE()
END_MESSAGE_MAP()

void CNRSeparatorLabel::OnPaint() {
  CPaintDC dc(this);
  RECT area{};
  GetClientRect(&area);
  CWnd* parent = GetParent();
  // The parent is asked for its brush as for an ordinary static control, so the label blends into
  // the dialog's background.
  HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC),
                                                                    reinterpret_cast<LPARAM>(m_hWnd)))
                        : nullptr;
  ::FillRect(dc.m_hDC, &area, brush ? brush : GetSysColorBrush(COLOR_3DFACE));

  CString text;
  GetWindowText(text);
  int lineStart = area.left;
  bool fits = true;
  if (!text.IsEmpty()) {
    CFont* font = parent ? parent->GetFont() : nullptr;
    HGDIOBJ old = font ? ::SelectObject(dc.m_hDC, font->m_hObject) : nullptr;
    RECT measured = area;
    // DT_CALCRECT only measures; the result decides whether a line is drawn and where it starts.
    dc.DrawText(text, text.GetLength(), &measured, DT_SINGLELINE | DT_CALCRECT);
    const int width = int(measured.right - measured.left);
    fits = width <= int(area.right - area.left);
    ::SetBkMode(dc.m_hDC, TRANSPARENT);
    dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT drawn = area;
    dc.DrawText(text, text.GetLength(), &drawn, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    if (old) ::SelectObject(dc.m_hDC, old);
    // Leaves a gap of 5 pixels: text 60 wide from 0 starts the line at 65.
    lineStart = area.left + width + 5;
  }
  if (fits && lineStart < area.right) {
    const int y = int(area.top + area.bottom) / 2;
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
    HGDIOBJ old = ::SelectObject(dc.m_hDC, shadow);
    ::MoveToEx(dc.m_hDC, lineStart, y, nullptr);
    ::LineTo(dc.m_hDC, area.right, y);
    ::SelectObject(dc.m_hDC, light);
    ::MoveToEx(dc.m_hDC, lineStart, y + 1, nullptr);
    ::LineTo(dc.m_hDC, area.right, y + 1);
    ::SelectObject(dc.m_hDC, old);
    // The old pen has been selected back by now; a pen still selected in a device context must not
    // be deleted.
    DeleteObject(shadow);
    DeleteObject(light);
  }
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CNRSeparatorLabel::OnEraseBkgnd(CDC*) { return TRUE; }

// Default handling runs with drawing off so that it cannot paint over the label; the Invalidate
// then brings OnPaint in with the new text colour.
void CNRSeparatorLabel::OnEnable(BOOL) {
  SetRedraw(FALSE);
  Default();
  SetRedraw(TRUE);
  Invalidate();
}
