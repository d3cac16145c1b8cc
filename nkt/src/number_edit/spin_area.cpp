// The number edit's spin area (arrows, drag handle, auto-repeat, drags, the right button, the
// wheel, the cursor) and the flicker-free painting of the control and its inner edit.
#include <cmath>

#include "nkt/memory_dc.h"
#include "number_edit_internal.h"

namespace {

// Right and bottom edges are outside, as Win32 rectangles have it, so a point on the line where
// the up and down halves meet belongs to the lower one only, and an empty rectangle contains
// nothing.
bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// All four rectangles are in client coordinates. The handle straddles the middle line and overlaps
// both arrows: with a client height of 20 the arrows meet at 10, and the handle spans 9 to 11
// themed or 8 to 12 classic. Code that hit-tests must therefore try the handle first, and code
// that paints must draw it last.
void CNKTNumberEdit::GetSpinRects(RECT& spin, RECT& up, RECT& handle, RECT& down) const {
  CRect c;
  GetClientRect(&c);
  spin = c;
  spin.left = m_spinShown ? c.right - m_spinWidth : c.right;
  const int middle = (spin.top + spin.bottom) / 2;
  up = spin;
  up.bottom = middle;
  down = spin;
  down.top = middle;
  // Visual styles draw a thinner handle than the classic raised edge.
  const int d = m_theme && m_theme->IsThemeActive() ? 0 : 1;
  handle = spin;
  handle.top = middle - d - 1;
  handle.bottom = middle + d + 1;
  // A hidden spin area collapses to zero width at the right edge, so HitTest can find no arrow or
  // handle there.
  if (!m_spinShown) up = down = handle = RECT{spin.left, spin.top, spin.left, spin.bottom};
}

// Uses the cursor's position at the time of the call, not the coordinates of the message being
// handled.
int CNKTNumberEdit::HitTest() {
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(&p);
  CRect text;
  GetClientRect(&text);
  if (m_spinShown) text.right -= m_spinWidth;
  // The one-pixel column between the text and the spin area belongs to neither and answers
  // kNumberEditNone.
  text.right -= 1;
  RECT spin, up, handle, down;
  GetSpinRects(spin, up, handle, down);
  if (contains(text, p)) return kNumberEditText;
  if (contains(handle, p)) return kNumberEditHandle;
  if (contains(up, p)) return kNumberEditUp;
  if (contains(down, p)) return kNumberEditDown;
  return kNumberEditNone;
}

// Every drag move and wheel turn calls this, but m_changeOpen lets OnBeginChange run just once
// until EndChange closes the bracket.
void CNKTNumberEdit::BeginChange() {
  if (m_changeOpen) return;
  OnBeginChange();
  m_changeOpen = true;
}

void CNKTNumberEdit::EndChange() {
  if (!m_changeOpen) return;
  OnEndChange();
  m_changeOpen = false;
}

void CNKTNumberEdit::SetDragCursor() {
  if (HMODULE library = NKTGetResourceLibrary())
    SetCursor(LoadCursorW(library, MAKEINTRESOURCEW(IDC_NKT_NUMBER_EDIT_DRAG)));
}

// ---- Press, repeat, drag --------------------------------------------------------------------------

void CNKTNumberEdit::BeginTracking(int x, int y) {
  // Kept even when no part is hit. It is the origin for the drag threshold and the place the
  // pointer returns to after the press.
  m_pressPos = POINT{x, y};
  if (!m_edit) SetFocus();
  if (m_indeterminate && !m_spinWhenIndeterminate) return;
  switch (HitTest()) {
    case kNumberEditUp: m_upPressed = true; break;
    case kNumberEditHandle: m_handlePressed = true; break;
    case kNumberEditDown: m_downPressed = true; break;
    default: return;
  }
  m_lastPos = POINT{x, y};
  // Capture keeps the moves and the button release coming here after the pointer has left the
  // control, which a long drag depends on.
  SetCapture(m_hWnd);
  Invalidate(FALSE);
}

LRESULT CNKTNumberEdit::OnLButtonDownMsg(WPARAM, LPARAM lParam) {
  Default();
  BeginTracking(short(LOWORD(lParam)), short(HIWORD(lParam)));
  // Pressing the handle starts no timer; only the arrows repeat. The interval is set afresh for
  // each press.
  if (m_upPressed || m_downPressed) {
    m_currentInterval = m_repeatInterval;
    SetTimer(NKT_NUMBER_EDIT_REPEAT_TIMER, UINT(m_repeatDelay), nullptr);
  }
  return 0;
}

// The second click of a double click presses the part again but does not repeat.
LRESULT CNKTNumberEdit::OnLButtonDblClkMsg(WPARAM, LPARAM lParam) {
  Default();
  BeginTracking(short(LOWORD(lParam)), short(HIWORD(lParam)));
  return 0;
}

LRESULT CNKTNumberEdit::OnMouseMoveMsg(WPARAM, LPARAM lParam) {
  Default();
  // The casts to short keep the sign: under capture the pointer may be above the client area,
  // where 0xFFFB has to read as -5 and not 65531.
  const int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
  const int part = HitTest();
  // Leave tracking is one-shot, so it is armed again after each leave. Repainting only when the
  // hot part changes or tracking is re-armed spares a repaint on each move.
  if (!m_leaveArmed || part != m_hotPart) {
    m_hotPart = part;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 1};
    m_leaveArmed = TrackMouseEvent(&track) != FALSE;
    Invalidate(FALSE);
  }
  if (!m_edit) CreateInnerEdit();
  if (!IsTracking()) return 0;
  // Movement is measured from the previous move, and m_lastPos advances even below the threshold.
  // After a press at y 50, moves to 52 and 54 change nothing, and the move to 56 starts the drag
  // with a dy of 2, not 6.
  const int dy = y - m_lastPos.y;
  m_lastPos = POINT{x, y};
  if (dy == 0) return 0;
  if (!m_dragStarted && std::abs(y - m_pressPos.y) < 6) return 0;
  m_textModified = true;
  m_dragStarted = true;
  m_dragCursor = true;
  SetDragCursor();
  // A drag may begin on an arrow, whose repeat timer would otherwise go on changing the value
  // beside it.
  KillTimer(NKT_NUMBER_EDIT_REPEAT_TIMER);
  // ShowCursor counts its calls, so m_cursorHidden makes sure that one hide is matched by exactly
  // one show.
  if (m_hideCursor && !m_cursorHidden) {
    ShowCursor(FALSE);
    m_cursorHidden = true;
  }
  // The pointer wraps at the screen's top and bottom edges so that a drag can go on.
  CRect desktop;
  ::GetClientRect(GetDesktopWindow(), &desktop);
  const int h = desktop.Height() - 1;
  POINT screen{};
  GetCursorPos(&screen);
  // m_lastPos jumps with the pointer, so the wrap is not taken for movement. With h at 1079 and
  // the screen top at client y -200, m_lastPos.y becomes 879. The move caused by the jump then has
  // a dy of 0 and returns early, before it could wrap straight back.
  if (screen.y == 0) {
    SetCursorPos(screen.x, h);
    m_lastPos.y += h;
  } else if (screen.y == h) {
    SetCursorPos(screen.x, 0);
    m_lastPos.y -= h;
  }
  AdjustByDrag(dy);
  BeginChange();
  if (m_notifyWhileTracking) NotifyValueCommitted();
  // Without an inner edit the control draws the number itself, and it is painted at once so that
  // it keeps up with the drag.
  if (!m_edit) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return 0;
}

LRESULT CNKTNumberEdit::OnMouseLeaveMsg(WPARAM, LPARAM) {
  m_leaveArmed = false;
  m_hotPart = kNumberEditNone;
  Invalidate(FALSE);
  return 0;
}

// Abandons a press without stepping or committing. The flags are cleared before ReleaseCapture
// because that call sends the capture message, and with it EndTracking, before it returns.
void CNKTNumberEdit::StopPress() {
  m_upPressed = m_downPressed = m_handlePressed = false;
  m_dragStarted = m_autoRepeatFired = m_dragCursor = false;
  KillTimer(NKT_NUMBER_EDIT_REPEAT_TIMER);
  if (m_cursorHidden) {
    ShowCursor(TRUE);
    m_cursorHidden = false;
  }
  if (GetCapture() == m_hWnd) ReleaseCapture();
}

// Runs for both a button release and a capture loss; whichever comes second finds no press and
// returns.
void CNKTNumberEdit::EndTracking(int, int) {
  if (!IsTracking()) return;
  if (m_cursorHidden) {
    ShowCursor(TRUE);
    m_cursorHidden = false;
  }
  // A plain click on an arrow takes its single step here. After a drag or a repeat the value has
  // already moved, so no further step is added.
  if (!m_dragStarted && !m_autoRepeatFired && !m_handlePressed) {
    StepBy(m_upPressed ? 1.0 : -1.0);
    NotifyValueCommitted();
  } else {
    if (m_hideCursor) {
      POINT back = m_pressPos;
      ClientToScreen(&back);
      SetCursorPos(back.x, back.y);
    }
    if (m_edit) CommitText();
  }
  EndChange();
  FocusInnerAndSelectAll();
  // Cleared before the capture goes, so the capture loss this causes finds no press.
  m_upPressed = m_downPressed = m_handlePressed = false;
  m_dragStarted = m_autoRepeatFired = m_dragCursor = false;
  if (GetCapture() == m_hWnd) ReleaseCapture();
  KillTimer(NKT_NUMBER_EDIT_REPEAT_TIMER);
  Invalidate(FALSE);
}

LRESULT CNKTNumberEdit::OnLButtonUpMsg(WPARAM, LPARAM lParam) {
  Default();
  EndTracking(short(LOWORD(lParam)), short(HIWORD(lParam)));
  return 0;
}

// Losing the capture to another window finishes the press just as a release does, including the
// single step of an arrow not yet dragged or repeated.
LRESULT CNKTNumberEdit::OnCaptureChangedMsg(WPARAM, LPARAM) {
  Default();
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(&p);
  EndTracking(p.x, p.y);
  return 0;
}

// A right click on an arrow jumps to that end of the range. A bound equal to the unbounded value,
// or to its negative for the lower one, means there is no end to jump to.
LRESULT CNKTNumberEdit::OnRButtonDownMsg(WPARAM, LPARAM) {
  Default();
  if (IsTracking()) return 0;
  const int part = HitTest();
  const double open = GetUnboundedValue();
  bool target = false;
  double value = 0.0;
  if (part == kNumberEditUp && m_upper != open) target = true, value = m_upper;
  if (part == kNumberEditDown && m_lower != -open) target = true, value = m_lower;
  if (!target) return 0;
  UpdateValue(value, true);
  FocusInnerAndSelectAll();
  NotifyValueCommitted();
  return 0;
}

// Only the sign of delta counts: each call acts like a drag of 4 pixels, downwards for a negative
// delta.
void CNKTNumberEdit::HandleInnerMouseWheel(short delta) {
  m_textModified = true;
  AdjustByDrag(delta < 0 ? 4 : -4);
  BeginChange();
  if (m_notifyWhileTracking) NotifyValueCommitted();
}

LRESULT CNKTNumberEdit::OnSetCursorMsg(WPARAM, LPARAM) {
  // During a drag the pointer may be over any part, so the drag cursor takes precedence over the
  // hit test.
  if (m_dragCursor) {
    SetDragCursor();
    return TRUE;
  }
  LPCWSTR spin = m_handCursor && !m_indeterminate ? IDC_HAND : IDC_ARROW;
  LPCWSTR shown = IDC_ARROW;
  switch (HitTest()) {
    case kNumberEditText: shown = m_edit ? IDC_IBEAM : spin; break;
    case kNumberEditUp:
    case kNumberEditHandle:
    case kNumberEditDown: shown = spin; break;
    default: break;
  }
  SetCursor(LoadCursorW(nullptr, shown));
  return TRUE;
}

// ---- Painting -------------------------------------------------------------------------------------

LRESULT CNKTNumberEdit::OnEraseMsg(WPARAM, LPARAM) { return TRUE; }

LRESULT CNKTNumberEdit::OnPaintMsg(WPARAM, LPARAM) {
  PaintControl();
  return 0;
}

void CNKTNumberEdit::PaintControl() {
  CPaintDC paint(this);
  NKTExcludeChildWindows(m_hWnd, paint.m_hDC);
  {
    // The inner block ends the memory DC's life before the clip region is reset and before the
    // paint DC is destroyed.
    CNKTMemDC dc(&paint);
    const bool enabled = IsWindowEnabled() != FALSE;
    const bool active = enabled && (m_spinWhenIndeterminate || !m_indeterminate);
    RECT inner;
    GetInnerEditRect(inner);
    RECT back{0, 0, inner.right + 1, inner.bottom + 1};
    COLORREF fill = m_flashing ? RGB(255, 160, 0) : GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc.m_hDC, &back, brush);
    DeleteObject(brush);

    RECT spin, up, handle, down;
    GetSpinRects(spin, up, handle, down);
    const bool themed = m_theme && m_theme->IsThemeActive();
    // Later tests win: inactive overrides pressed, and pressed overrides hot. A part both hot and
    // pressed gets 3, and an inactive control gets 4 throughout.
    auto state = [&](int part, bool pressed, int normal) {
      int s = normal;
      if (m_hotPart == part) s = 2;
      if (pressed) s = 3;
      if (!active) s = 4;
      return s;
    };
    if (themed) {
      if (HTHEME theme = m_theme->OpenThemeData(m_hWnd, u"spin")) {
        m_theme->DrawThemeBackground(theme, m_hWnd, dc.m_hDC, 1, state(kNumberEditUp, m_upPressed, 1), &up, nullptr);
        m_theme->DrawThemeBackground(theme, m_hWnd, dc.m_hDC, 2, state(kNumberEditDown, m_downPressed, 1), &down,
                                     nullptr);
        m_theme->CloseThemeData(theme);
      }
      if (HTHEME theme = m_theme->OpenThemeData(m_hWnd, u"button")) {
        m_theme->DrawThemeBackground(theme, m_hWnd, dc.m_hDC, 1, state(kNumberEditHandle, m_handlePressed, 5),
                                     &handle, nullptr);
        m_theme->CloseThemeData(theme);
      }
    } else if (m_spinShown) {
      const UINT inactive = active ? 0 : DFCS_INACTIVE;
      DrawFrameControl(dc.m_hDC, &up, DFC_SCROLL, DFCS_SCROLLUP | (m_upPressed ? DFCS_PUSHED : 0) | inactive);
      DrawFrameControl(dc.m_hDC, &down, DFC_SCROLL, DFCS_SCROLLDOWN | (m_downPressed ? DFCS_PUSHED : 0) | inactive);
      DrawEdge(dc.m_hDC, &handle, m_handlePressed ? EDGE_SUNKEN : EDGE_RAISED, BF_SOFT | BF_RECT);
    }

    if (!m_edit) {
      WCHAR text[261] = {};
      GetWindowText(text, 261);
      CFont* font = GetDisplayFont();
      HGDIOBJ old = font ? SelectObject(dc.m_hDC, font->m_hObject) : nullptr;
      SetTextColor(dc.m_hDC, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      SetBkMode(dc.m_hDC, TRANSPARENT);
      const DWORD style = GetStyle();
      DWORD format = DT_SINGLELINE;
      if (style & ES_RIGHT) format |= DT_RIGHT;
      if (style & ES_CENTER) format |= DT_CENTER;
      HTHEME edit = themed ? m_theme->OpenThemeData(m_hWnd, u"edit") : nullptr;
      if (edit) {
        m_theme->DrawThemeText(edit, dc.m_hDC, 1, 1, text, -1, format, 0, &inner);
        m_theme->CloseThemeData(edit);
      } else {
        DrawTextW(dc.m_hDC, text, -1, &inner, format);
      }
      if (old) SelectObject(dc.m_hDC, old);
    }
    // Reports inverted bounds on each paint and changes neither of them.
    if (m_lower > m_upper) NKTNumberEditDiagnostic(u"CNKTNumberEdit - Upper bound can't be lower than lower bound");
  }
  SelectClipRgn(paint.m_hDC, nullptr);
}

LRESULT CQVEdit::OnPaintMsg(WPARAM, LPARAM) {
  Default();
  // Painted once more off screen and copied in one step, so typing and flashing do not flicker.
  CPaintDC paint(this);
  {
    CNKTMemDC dc(&paint);
    DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
  }
  return 0;
}
