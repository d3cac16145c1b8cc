// The text progress bar: its own position and range, redrawn only when the bar's length in
// pixels changes, painted off-screen with the text inverted across the boundary.
#include <browser2/MemDC.h>
#include <browser2/OV4.h>
#include <browser2/TextProgressCtrl.h>

#include <algorithm>
#include <cmath>

// Built into the worker program too, where no plug-in traces.
#ifdef OV4_CONTROL_WITHOUT_PLUGIN
#define PROGRESS_TRACE() ((void)0)
#else
#define PROGRESS_TRACE() OV4_TRACE()
#endif

CTextProgressCtrl::CTextProgressCtrl() { PROGRESS_TRACE(); }
CTextProgressCtrl::~CTextProgressCtrl() { PROGRESS_TRACE(); }

// Needs m_nMax to differ from m_nMin, which OnPaint checks before calling. The result is not
// clamped: 100 in the range 50 to 250 gives 0.25, and a position beyond the maximum gives more
// than 1.
double CTextProgressCtrl::Fraction() const { return double(m_nPos - m_nMin) / double(m_nMax - m_nMin); }

// Works on whichever colour member is passed by reference and returns its old value, which the
// colour messages hand back. Invalidating before the store does no harm, since the repaint is only
// queued.
COLORREF CTextProgressCtrl::ReplaceColour(COLORREF& field, COLORREF colour) {
  if (m_hWnd) Invalidate(TRUE);
  const COLORREF old = field;
  field = colour;
  return old;
}

COLORREF CTextProgressCtrl::SetBarColour(COLORREF colour) {
  PROGRESS_TRACE();
  return ReplaceColour(m_crBarColour, colour);
}

COLORREF CTextProgressCtrl::SetBgColour(COLORREF colour) {
  PROGRESS_TRACE();
  return ReplaceColour(m_crBgColour, colour);
}

COLORREF CTextProgressCtrl::SetTextColour(COLORREF colour) {
  PROGRESS_TRACE();
  return ReplaceColour(m_crTextColour, colour);
}

void CTextProgressCtrl::SetShowText(BOOL show) {
  PROGRESS_TRACE();
  if (m_hWnd && show != m_bShowText) Invalidate(TRUE);
  m_bShowText = show;
}

// A text set on the control takes precedence over the percentage. The percentage is cut, not
// rounded, so 2 of 3 shows 66%.
CString CTextProgressCtrl::GetShownText() const {
  if (!m_strText.IsEmpty()) return m_strText;
  CString percent;
  percent.Format(u"%d%%", int(Fraction() * 100.0));
  return percent;
}

// Stores the position and returns the previous one, or returns -1 and stores nothing while there
// is no window. On a bar 200 wide with the range 0 to 1000, 10 and 14 both give 2 pixels and cause
// no redraw, while 15 gives 3 and does. A shown percentage is refreshed on the same occasions.
LRESULT CTextProgressCtrl::SetPosition(int position) {
  PROGRESS_TRACE();
  if (!m_hWnd) return -1;
  const int previous = m_nPos;
  m_nPos = position;
  CRect client;
  GetClientRect(&client);
  const double extent = (GetStyle() & PBS_VERTICAL) ? client.Height() : client.Width();
  const int length = int(extent * double(m_nPos - m_nMin) / double(m_nMax - m_nMin));
  if (length != m_nBarWidth) {
    m_nBarWidth = length;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  }
  return previous;
}

// The progress messages are answered from the members and do not reach the base procedure. A new
// range does not repaint by itself.
LRESULT CTextProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case PBM_SETRANGE:
      m_nMin = LOWORD(lParam);
      m_nMax = HIWORD(lParam);
      return 0;
    case PBM_SETRANGE32:
      m_nMin = int(wParam);
      m_nMax = int(lParam);
      return 0;
    case PBM_GETRANGE:
      if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
        range->iLow = m_nMin;
        range->iHigh = m_nMax;
      }
      // A nonzero wParam asks for the lower limit, zero for the upper one, whether or not a
      // structure was passed.
      return wParam ? m_nMin : m_nMax;
    case PBM_SETPOS: return SetPosition(int(wParam));
    case PBM_GETPOS: return m_nPos;
    // Goes through PBM_SETPOS, so stepping shares its redraw test and also returns the previous
    // position.
    case PBM_DELTAPOS: return SendMessage(PBM_SETPOS, WPARAM(m_nPos + int(wParam)), 0);
    case PBM_STEPIT: return SendMessage(PBM_SETPOS, WPARAM(m_nPos + m_nStepSize), 0);
    case PBM_SETSTEP: {
      const int old = m_nStepSize;
      m_nStepSize = int(wParam);
      return old;
    }
    case PBM_SETBARCOLOR: return LRESULT(SetBarColour(COLORREF(lParam)));
    case PBM_SETBKCOLOR: return LRESULT(SetBgColour(COLORREF(lParam)));
    case PBM_SETTEXTCOLOR: return LRESULT(SetTextColour(COLORREF(lParam)));
    case PBM_SETSHOWTEXT: SetShowText(BOOL(wParam)); return 0;
    case WM_SETTEXT: {
      // The base class sees the text first; the member copy, which painting uses, follows, with a
      // repaint only if it really changed.
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      const auto* text = reinterpret_cast<LPCWSTR>(lParam);
      if ((!text && !m_strText.IsEmpty()) || (text && m_strText.Compare(text) != 0)) {
        m_strText = text ? text : u"";
        Invalidate(TRUE);
      }
      return result;
    }
    case WM_GETTEXT: {
      // Cut to the buffer and always terminated.
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      const int room = int(wParam);
      if (!buffer || room <= 0) return 0;
      // One place is kept for the terminator: room for 5 and a text of 8 copies 4 characters and
      // returns 4.
      const int n = std::min(room - 1, m_strText.GetLength());
      for (int i = 0; i < n; ++i) buffer[i] = m_strText[i];
      buffer[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH: return m_strText.GetLength();
    // Erasing is declared done because OnPaint fills the bar and the rest itself; a separate erase
    // would flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_SIZE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      // The remembered length belongs to the old size, so it is discarded to make the next
      // SetPosition redraw.
      m_nBarWidth = -1;
      return result;
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CTextProgressCtrl::OnPaint() {
  CPaintDC paint(this);
  // An empty range draws nothing; the paint cycle is completed all the same.
  if (m_nMin >= m_nMax) return;
  // Default colours are resolved at each paint, so a change of the system colours shows at the
  // next one.
  const COLORREF bar = m_crBarColour == CLR_DEFAULT ? ::GetSysColor(COLOR_HIGHLIGHT) : m_crBarColour;
  const COLORREF back = m_crBgColour == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOW) : m_crBgColour;
  const double fraction = Fraction();
  CMemDC dc(&paint, &paint.m_ps.rcPaint);
  HGDIOBJ oldFont = nullptr;
  // The font is the parent's and is only borrowed, so it is selected back at the end and never
  // deleted here.
  if (HWND parent = ::GetParent(m_hWnd))
    if (auto font = reinterpret_cast<HGDIOBJ>(::SendMessageW(parent, WM_GETFONT, 0, 0))) oldFont = dc.SelectObject(font);
  CRect client;
  GetClientRect(&client);
  CRect done = client, rest = client;
  const bool vertical = (GetStyle() & PBS_VERTICAL) != 0;
  if (vertical) {
    // A vertical bar grows from the bottom: at a height of 200 and a fraction of 0.25 it starts 50
    // above the lower edge.
    done.top = client.bottom - int(fraction * client.Height());
    rest.bottom = done.top;
  } else {
    done.right = client.left + int(client.Width() * fraction);
    rest.left = done.right;
  }
  dc.FillSolidRect(&done, bar);
  dc.FillSolidRect(&rest, back);
  if (m_bShowText && !vertical) {
    const CString text = GetShownText();
    dc.SetBkMode(TRANSPARENT);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // Clip regions are in device units: the memory context's origin is the paint area's corner.
    CRect doneDevice = done, restDevice = rest;
    dc.LPtoDP(&doneDevice);
    dc.LPtoDP(&restDevice);
    // The text is drawn twice at the same place, each time clipped to one part and, by default, in
    // the other part's colour, so a letter across the boundary changes colour within itself.
    // Selecting a clip region copies it, which is why the handle can be deleted right after
    // drawing.
    HRGN clip = ::CreateRectRgnIndirect(&doneDevice);
    ::SelectClipRgn(dc.m_hDC, clip);
    dc.SetTextColor(m_crTextColour == CLR_DEFAULT ? back : m_crTextColour);
    CRect all = client;
    dc.DrawText(text, text.GetLength(), &all, format);
    ::DeleteObject(clip);
    clip = ::CreateRectRgnIndirect(&restDevice);
    ::SelectClipRgn(dc.m_hDC, clip);
    dc.SetTextColor(m_crTextColour == CLR_DEFAULT ? bar : m_crTextColour);
    // The rectangle is reset to the full client area so that both passes centre the text
    // identically.
    all = client;
    dc.DrawText(text, text.GetLength(), &all, format);
    ::SelectClipRgn(dc.m_hDC, nullptr);
    ::DeleteObject(clip);
  }
  if (oldFont) dc.SelectObject(oldFont);
}

BEGIN_MESSAGE_MAP(CTextProgressCtrl, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()
