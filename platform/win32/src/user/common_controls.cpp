// Common controls: progress bar, trackbar, up-down control and tab control.
#include "controls_internal.h"

#include "win32/tab_hit_test.h"
#include "win32/gdi.h"
#include "win32/text.h"

#include <algorithm>
#include <cmath>

using namespace ovw;
using namespace ovw::user;

namespace {

// ---- Progress bar -----------------------------------------------------------------------------

struct ProgressState {
  // low may be greater than high: positions are clamped between the smaller and the larger end,
  // and painting then draws no bar.
  int low = 0, high = 100, pos = 0, step = 10;
  // CLR_DEFAULT means no colour was set, and painting falls back to a system colour.
  COLORREF bar = CLR_DEFAULT, back = CLR_DEFAULT;
};

LRESULT CALLBACK progress_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The state is created by WM_NCCREATE; a message that finds none gets default handling, so the
  // cases below can use st freely.
  auto st = msg == WM_NCCREATE ? nullptr : control_state<ProgressState>(h);
  if (msg != WM_NCCREATE && !st) return DefWindowProcW(h, msg, wp, lp);
  // std::clamp requires its lower bound not to exceed the upper one, so the two ends are put in
  // order first.
  auto clampPos = [&](int p) { return std::clamp(p, std::min(st->low, st->high), std::max(st->low, st->high)); };
  auto changed = [&] { InvalidateRect(h, nullptr, TRUE); };
  switch (msg) {
    case WM_NCCREATE:
      set_control_state(h, std::make_shared<ProgressState>());
      return DefWindowProcW(h, msg, wp, lp);
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // Must be packed before the new range is stored. It carries just the low 16 bits of either
      // end.
      LRESULT old = MAKELONG(WORD(st->low), WORD(st->high));
      // The older message packs two unsigned 16-bit ends into lp; the 32-bit one passes signed
      // ends in wp and lp.
      if (msg == PBM_SETRANGE) {
        st->low = LOWORD(lp);
        st->high = HIWORD(lp);
      } else {
        st->low = int(LONG(wp));
        st->high = int(LONG(lp));
      }
      st->pos = clampPos(st->pos);
      changed();
      return old;
    }
    case PBM_GETRANGE: {
      if (auto* r = reinterpret_cast<PBRANGE*>(lp)) *r = {st->low, st->high};
      return wp ? st->low : st->high;
    }
    case PBM_SETPOS: {
      int old = st->pos;
      st->pos = clampPos(int(LONG(wp)));
      changed();
      return old;
    }
    case PBM_DELTAPOS: {
      int old = st->pos;
      st->pos = clampPos(st->pos + int(LONG(wp)));
      changed();
      return old;
    }
    case PBM_GETPOS: return st->pos;
    case PBM_SETSTEP: {
      int old = st->step;
      st->step = int(LONG(wp));
      return old;
    }
    case PBM_STEPIT: {
      int old = st->pos;
      // With range 0 to 100, position 95 and step 10, next is 105 and wraps to 0 + (105 - 100) =
      // 5.
      int next = st->pos + st->step;
      // Past the end the bar starts over from the beginning.
      if (next > std::max(st->low, st->high)) next = std::min(st->low, st->high) + (next - std::max(st->low, st->high));
      // A negative step that passes the low end jumps to the high end without carrying the excess:
      // from 5 with step -10 the bar goes to 100.
      if (next < std::min(st->low, st->high)) next = std::max(st->low, st->high);
      // A step longer than the range can still be outside after wrapping, so the result is clamped
      // as well.
      st->pos = clampPos(next);
      changed();
      return old;
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = st->bar;
      st->bar = COLORREF(lp);
      changed();
      return LRESULT(old);
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = st->back;
      st->back = COLORREF(lp);
      changed();
      return LRESULT(old);
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc) {
        RECT rc;
        GetClientRect(h, &rc);
        // Null marks the default colour. Only a brush created here may be deleted; the system
        // colour brushes used in its place belong to the system.
        HBRUSH back = st->back == CLR_DEFAULT ? nullptr : CreateSolidBrush(st->back);
        FillRect(dc, &rc, back ? back : GetSysColorBrush(COLOR_BTNFACE));
        int range = st->high - st->low;
        // This also keeps the divisions below from dividing by zero.
        if (range > 0) {
          // A vertical bar fills from the bottom up.
          RECT done = rc;
          // A bar 200 pixels wide with range 0 to 100 and position 25 is filled for 200 * 25 / 100
          // = 50 pixels. The product is taken in 64 bits because pixels times a 32-bit position
          // can overflow int.
          if (GetWindowLongW(h, GWL_STYLE) & PBS_VERTICAL)
            done.top = rc.bottom - int((long long)(rc.bottom - rc.top) * (st->pos - st->low) / range);
          else
            done.right = rc.left + int((long long)(rc.right - rc.left) * (st->pos - st->low) / range);
          HBRUSH bar = st->bar == CLR_DEFAULT ? nullptr : CreateSolidBrush(st->bar);
          FillRect(dc, &done, bar ? bar : GetSysColorBrush(COLOR_HIGHLIGHT));
          if (bar) DeleteObject(bar);
        }
        if (back) DeleteObject(back);
      }
      // BeginPaint is paired with EndPaint even when it gave no device context.
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---- Trackbar ---------------------------------------------------------------------------------

struct TrackState {
  int min = 0, max = 100, pos = 0, line = 1, page = 20, freq = 1;
  int selStart = 0, selEnd = 0;
  // Ticks set by message, in the order they were added and possibly with repeats; the ends and the
  // automatic ticks are not stored here.
  std::vector<int> tics;
  HWND buddies[2] = {nullptr, nullptr};
  bool dragging = false;
};

// The channel runs between margins of half a thumb at either end; the thumb is centred on the
// position along it.
constexpr int kTrackMargin = 8, kThumbWidth = 11;

// Maps the position to pixels from the start of the channel. A control 200 pixels long has a
// channel length of 200 - 2 * 8 = 184, so position 25 of 0 to 100 lies at 46. The range counts as
// at least 1 to avoid dividing by zero.
int track_offset(const TrackState& st, int length) {
  const int range = std::max(1, st.max - st.min);
  return int((long long)(st.pos - st.min) * length / range);
}

// A trackbar as the platform draws it: the parent's background, a sunken channel along the
// control, tick marks (the ends, the automatic ones and those set) on the bottom or right side
// unless it has none or only the top, and a raised thumb at the position.
void paint_trackbar(HWND h, const TrackState& st) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc) {
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, parent_brush(h, dc, WM_CTLCOLORSTATIC));
    const DWORD style = control_style(h);
    const bool vert = (style & TBS_VERT) != 0;
    // From here on sizes are named along and across the control, so one set of calculations serves
    // both orientations.
    const int along = vert ? rc.bottom : rc.right, across = vert ? rc.right : rc.bottom;
    const int length = std::max(1, along - 2 * kTrackMargin);
    const bool ticks = !(style & TBS_NOTICKS);
    const bool ticks_after = ticks && (!(style & TBS_TOP) || (style & TBS_BOTH));
    // Ticks reserve 8 pixels across, otherwise 4 are left free. A control 30 pixels across with
    // ticks gets min(22, 21) = 21, and one of 20 gets 12.
    const int thumb_across = std::clamp(across - (ticks_after ? 8 : 4), 4, 21);
    const int thumb_top = ticks_after ? 2 : (across - thumb_across) / 2;
    const int centre = thumb_top + thumb_across / 2;
    // Takes start and end as pairs of along and across, and swaps them into x and y for a vertical
    // control.
    auto oriented = [&](int a0, int c0, int a1, int c1) { return vert ? RECT{c0, a0, c1, a1} : RECT{a0, c0, a1, c1}; };
    RECT channel = oriented(kTrackMargin - 2, centre - 2, along - kTrackMargin + 2, centre + 2);
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    if (ticks_after) {
      HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
      auto tick = [&](int value) {
        // Uses the same scale as track_offset, so a tick at the current position sits under the
        // middle of the thumb.
        const int range = std::max(1, st.max - st.min);
        const int at = kTrackMargin + int((long long)(value - st.min) * length / range);
        RECT mark = oriented(at, thumb_top + thumb_across + 1, at + 1, thumb_top + thumb_across + 4);
        FillRect(dc, &mark, ink);
      };
      tick(st.min);
      tick(st.max);
      // Automatic ticks closer than two pixels would only fill the row: they are left out.
      const int step = std::max(1, st.freq);
      // The spacing is length * step / range, compared without division. A length of 184 over a
      // range of 100 with step 1 gives 184 against 200, so no automatic ticks are drawn; step 5
      // gives 920 and they are.
      if ((style & TBS_AUTOTICKS) && (long long)length * step >= 2LL * std::max(1, st.max - st.min))
        for (int v = st.min + step; v < st.max; v += step) tick(v);
      for (int v : st.tics) tick(v);
    }
    if (!(style & TBS_NOTHUMB)) {
      const int at = kTrackMargin + track_offset(st, length);
      // Half of 11 is 5 in whole numbers, so the thumb runs from at - 5 to at + 6, which is 11
      // pixels with at in the middle.
      RECT thumb = oriented(at - kThumbWidth / 2, thumb_top, at + kThumbWidth / 2 + 1, thumb_top + thumb_across);
      FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
  }
  EndPaint(h, &ps);
}

LRESULT CALLBACK trackbar_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto st = msg == WM_NCCREATE ? nullptr : control_state<TrackState>(h);
  if (msg != WM_NCCREATE && !st) return DefWindowProcW(h, msg, wp, lp);
  // Meant for messages whose wParam is a redraw flag; the others must call InvalidateRect
  // themselves or leave the drawing as it is.
  auto redraw = [&] {
    if (wp) InvalidateRect(h, nullptr, TRUE);
  };
  switch (msg) {
    case WM_NCCREATE:
      set_control_state(h, std::make_shared<TrackState>());
      return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TBM_GETPOS: return st->pos;
    case TBM_SETPOS:
      // Should max be below min, the upper bound becomes min, which keeps the clamp valid and puts
      // the position at min.
      st->pos = std::clamp(int(LONG(lp)), st->min, std::max(st->min, st->max));
      redraw();
      return 0;
    case TBM_SETRANGE:
      // Either end is a signed 16-bit number, so negative ranges survive the unpacking.
      st->min = SHORT(LOWORD(lp));
      st->max = SHORT(HIWORD(lp));
      st->pos = std::clamp(st->pos, st->min, std::max(st->min, st->max));
      // A range of 0 to 100 gives a page of 20. This replaces a page size set earlier, so
      // TBM_SETPAGESIZE has to come after TBM_SETRANGE; the separate minimum and maximum messages
      // leave the page alone.
      st->page = std::max(1, (st->max - st->min) / 5);
      redraw();
      return 0;
    case TBM_SETRANGEMIN:
      st->min = int(LONG(lp));
      st->pos = std::clamp(st->pos, st->min, std::max(st->min, st->max));
      redraw();
      return 0;
    case TBM_SETRANGEMAX:
      st->max = int(LONG(lp));
      st->pos = std::clamp(st->pos, st->min, std::max(st->min, st->max));
      redraw();
      return 0;
    case TBM_GETRANGEMIN: return st->min;
    case TBM_GETRANGEMAX: return st->max;
    case TBM_SETPAGESIZE: {
      int old = st->page;
      st->page = int(LONG(lp));
      return old;
    }
    case TBM_GETPAGESIZE: return st->page;
    case TBM_SETLINESIZE: {
      int old = st->line;
      st->line = int(LONG(lp));
      return old;
    }
    case TBM_GETLINESIZE: return st->line;
    // At least 1, since the tick loop advances by this amount and would not end with 0.
    case TBM_SETTICFREQ: st->freq = std::max(1, int(LONG(wp))); return 0;
    case TBM_SETTIC:
      if (int(LONG(lp)) < st->min || int(LONG(lp)) > st->max) return FALSE;
      st->tics.push_back(int(LONG(lp)));
      return TRUE;
    case TBM_CLEARTICS: st->tics.clear(); redraw(); return 0;
    case TBM_GETNUMTICS:
      if (control_style(h) & TBS_NOTICKS) return 0;
      // The two ends count as ticks although they are not in the list.
      return LRESULT(st->tics.size() + 2);
    case TBM_GETTIC: {
      // Sorting a copy makes the index count along the bar while the stored order stays as it was.
      std::vector<int> t = st->tics;
      std::sort(t.begin(), t.end());
      return int(wp) >= 0 && size_t(wp) < t.size() ? t[wp] : -1;
    }
    case TBM_SETSEL:
      st->selStart = SHORT(LOWORD(lp));
      st->selEnd = SHORT(HIWORD(lp));
      redraw();
      return 0;
    case TBM_SETSELSTART: st->selStart = int(LONG(lp)); redraw(); return 0;
    case TBM_SETSELEND: st->selEnd = int(LONG(lp)); redraw(); return 0;
    case TBM_GETSELSTART: return st->selStart;
    case TBM_GETSELEND: return st->selEnd;
    case TBM_CLEARSEL: st->selStart = st->selEnd = 0; redraw(); return 0;
    case TBM_SETBUDDY: {
      // A nonzero wp names slot 0 and zero names slot 1; TBM_GETBUDDY must use the same mapping.
      HWND& slot = st->buddies[wp ? 0 : 1];
      HWND old = slot;
      slot = reinterpret_cast<HWND>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case TBM_GETBUDDY: return reinterpret_cast<LRESULT>(st->buddies[wp ? 0 : 1]);
    case WM_KEYDOWN: {
      // code is left unset here because each key below either assigns it or returns.
      int code, next = st->pos;
      switch (wp) {
        case VK_RIGHT: case VK_DOWN: code = TB_LINEDOWN; next += st->line; break;
        case VK_LEFT: case VK_UP: code = TB_LINEUP; next -= st->line; break;
        case VK_NEXT: code = TB_PAGEDOWN; next += st->page; break;
        case VK_PRIOR: code = TB_PAGEUP; next -= st->page; break;
        case VK_HOME: code = TB_TOP; next = st->min; break;
        case VK_END: code = TB_BOTTOM; next = st->max; break;
        default: return 0;
      }
      next = std::clamp(next, st->min, std::max(st->min, st->max));
      // A key that cannot move the thumb tells the parent nothing, except Home and End, which
      // report even when already at the end.
      if (next == st->pos && code != TB_TOP && code != TB_BOTTOM) return 0;
      // Stored before the parent is told, so a TBM_GETPOS sent from the parent's handler gives the
      // new position.
      st->pos = next;
      InvalidateRect(h, nullptr, TRUE);
      HWND parent = control_parent(h);
      UINT m = (control_style(h) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
      if (parent) {
        // The position word is 0 for key moves; a parent that wants the value asks for it with
        // TBM_GETPOS.
        SendMessageW(parent, m, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(h));
        SendMessageW(parent, m, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(h));
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      // The pointer: the thumb is dragged (TB_THUMBTRACK while it moves, TB_THUMBPOSITION where it
      // is let go); a press beside it pages toward the press. The channel runs between margins of
      // half a thumb at either end.
      const bool vert = (control_style(h) & TBS_VERT) != 0;
      RECT rc;
      GetClientRect(h, &rc);
      const int length = std::max(1, (vert ? rc.bottom : rc.right) - 2 * kTrackMargin);
      const int range = std::max(1, st->max - st->min);
      // Counted from the start of the channel, as thumbAt is, so the two can be compared directly.
      const int at = (vert ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp)) - kTrackMargin;
      const int thumbAt = track_offset(*st, length);
      auto position_at = [&](int p) {
        // The reverse of track_offset, rounded to the nearest position: with length 184 and range
        // 100, pixel 47 gives 25.54 and so 26. The clamp holds the thumb at an end when the
        // pointer goes beyond it.
        return std::clamp(st->min + int(std::lround(double(p) * range / length)), st->min, std::max(st->min, st->max));
      };
      HWND parent = control_parent(h);
      UINT m = vert ? WM_VSCROLL : WM_HSCROLL;
      auto tell = [&](int code, int pos) {
        if (parent) SendMessageW(parent, m, MAKEWPARAM(code, WORD(pos)), reinterpret_cast<LPARAM>(h));
      };
      if (msg == WM_LBUTTONDOWN) {
        SetFocus(h);
        // Five pixels either way is half the thumb as painted, so this number has to change
        // together with kThumbWidth.
        if (std::abs(at - thumbAt) <= 5) {
          st->dragging = true;
          // Capture keeps the moves and the release coming while the pointer is outside the
          // control.
          SetCapture(h);
          return 0;
        }
        int code = at < thumbAt ? TB_PAGEUP : TB_PAGEDOWN;
        // Moves one page per press, not to the pointer, and the clamp stops it at the end of the
        // range.
        st->pos = std::clamp(st->pos + (code == TB_PAGEUP ? -st->page : st->page), st->min, std::max(st->min, st->max));
        InvalidateRect(h, nullptr, TRUE);
        tell(code, 0);
        tell(TB_ENDTRACK, 0);
        return 0;
      }
      // Without a drag, moves, releases and capture changes have nothing to do here.
      if (!st->dragging) return 0;
      if (msg == WM_MOUSEMOVE) {
        st->pos = position_at(at);
        InvalidateRect(h, nullptr, TRUE);
        tell(TB_THUMBTRACK, st->pos);
        return 0;
      }
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this procedure;
      // with the flag still set, the end of the drag would be announced twice.
      st->dragging = false;
      // Only a release carries a pointer position in lp. When the capture is lost, the thumb stays
      // where the last move put it.
      if (msg == WM_LBUTTONUP) {
        st->pos = position_at(at);
        if (GetCapture() == h) ReleaseCapture();
      }
      InvalidateRect(h, nullptr, TRUE);
      tell(TB_THUMBPOSITION, st->pos);
      tell(TB_ENDTRACK, 0);
      return 0;
    }
    case WM_PAINT: paint_trackbar(h, *st); return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---- Up-down control --------------------------------------------------------------------------

struct UpDownState {
  // lower may be the larger number: stepping takes its direction from the order of the two, and
  // clamping sorts them first.
  int lower = 100, upper = 0, pos = 0;  // the platform's default range runs from 100 down to 0
  int base = 10;
  HWND buddy = nullptr;
  std::vector<UDACCEL> accel{{0, 1}};
};

std::u16string updown_text(HWND h, const UpDownState& st) {
  WCHAR buf[40];
  if (st.base == 16) {
    // The cast shows a negative position as its 32-bit pattern, so -1 reads 0xFFFFFFFF; smaller
    // values are padded to four digits.
    u16snprintf(buf, 40, u"0x%04X", unsigned(st.pos));
    return buf;
  }
  // Negated as long long, because the smallest int has no positive counterpart in int. The sign is
  // added last, so that grouping counts digits alone.
  std::u16string digits = utf8_to_utf16(std::to_string(st.pos < 0 ? -(long long)st.pos : (long long)st.pos));
  // Commas go in from the right, so the indexes still to come stay valid: "1234567" becomes
  // "1234,567" and then "1,234,567".
  if (!(control_style(h) & UDS_NOTHOUSANDS))
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), u",");
  return (st.pos < 0 ? u"-" : u"") + digits;
}

void updown_show(HWND h, const UpDownState& st) {
  if (st.buddy && (control_style(h) & UDS_SETBUDDYINT)) SetWindowTextW(st.buddy, updown_text(h, st).c_str());
}

int updown_clamp(const UpDownState& st, int p) { return std::clamp(p, std::min(st.lower, st.upper), std::max(st.lower, st.upper)); }

// Reads the position back from the buddy's text; false when the text is no number in range.
bool updown_read(HWND h, UpDownState& st) {
  // Without a buddy showing the number there is nothing to read, and the stored position counts as
  // good.
  if (!st.buddy || !(control_style(h) & UDS_SETBUDDYINT)) return true;
  // Commas are dropped first, because updown_text puts them in and the number parser would stop at
  // one.
  std::u16string t = window_text(st.buddy), clean;
  for (char16_t c : t)
    if (c != u',') clean += c;
  WCHAR* end = nullptr;
  long long v = u16toll(clean.c_str(), &end, st.base == 16 ? 16 : 10);
  // Comparing the full v with the clamped int catches both numbers out of range and those too big
  // for int: 4294967301 shortens to 5 but is not equal to 5. On failure the old position stays.
  if (clean.empty() || (end && *end) || v != updown_clamp(st, int(v))) return false;
  st.pos = int(v);
  return true;
}

void attach_buddy(HWND h, UpDownState& st, HWND buddy) {
  st.buddy = buddy;
  DWORD style = control_style(h);
  // Without an alignment style the buddy is just remembered and neither window moves.
  if (!buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  // The up-down control sits inside the buddy's edge, and the buddy gives up that width.
  RECT br, ur;
  GetWindowRect(buddy, &br);
  GetWindowRect(h, &ur);
  HWND parent = control_parent(h);
  // GetWindowRect gives screen coordinates while SetWindowPos places a child relative to its
  // parent; the rectangle is converted as two points.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&br), 2);
  int w = ur.right - ur.left;
  // For a buddy from 100 to 200 and a control 16 wide, right alignment leaves the buddy 100 to 184
  // and puts the control at 184.
  if (style & UDS_ALIGNRIGHT) {
    SetWindowPos(buddy, nullptr, br.left, br.top, br.right - br.left - w, br.bottom - br.top, SWP_NOZORDER);
    SetWindowPos(h, nullptr, br.right - w, br.top, w, br.bottom - br.top, SWP_NOZORDER);
  } else {
    SetWindowPos(buddy, nullptr, br.left + w, br.top, br.right - br.left - w, br.bottom - br.top, SWP_NOZORDER);
    SetWindowPos(h, nullptr, br.left, br.top, w, br.bottom - br.top, SWP_NOZORDER);
  }
}

void updown_step(HWND h, bool up) {
  auto st = control_state<UpDownState>(h);
  if (!st) return;
  // Picks up what the user typed into the buddy before stepping; when that is no valid number, the
  // step starts from the last good position.
  updown_read(h, *st);
  // Up means toward upper, whichever end is larger: in the default range from 100 down to 0 it
  // gives -1. The size of the step is the first acceleration entry's increment.
  int delta = (st->upper >= st->lower ? 1 : -1) * (up ? 1 : -1) * int(st->accel.empty() ? 1 : st->accel[0].nInc);
  NMUPDOWN nm{};
  nm.iPos = st->pos;
  nm.iDelta = delta;
  if (notify_parent(h, UDN_DELTAPOS, &nm)) return;  // the parent refused the change
  // Taken from nm rather than delta, so a parent that changed iDelta in its handler sets the step.
  int next = st->pos + nm.iDelta;
  int lo = std::min(st->lower, st->upper), hi = std::max(st->lower, st->upper);
  if (control_style(h) & UDS_WRAP) {
    // Wrapping goes to the other end without carrying the excess: in 0 to 100 with wrapping, 98
    // plus 5 gives 0, not 2.
    if (next > hi) next = lo;
    if (next < lo) next = hi;
  }
  next = std::clamp(next, lo, hi);
  st->pos = next;
  // State and buddy are brought up to date before the scroll messages, so the parent's handler
  // sees the new value in both.
  updown_show(h, *st);
  HWND parent = control_parent(h);
  UINT m = (control_style(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  if (parent) {
    // The message has room for 16 bits of the position; a wider value has to be asked for with
    // UDM_GETPOS32.
    SendMessageW(parent, m, MAKEWPARAM(SB_THUMBPOSITION, WORD(next)), reinterpret_cast<LPARAM>(h));
    SendMessageW(parent, m, MAKEWPARAM(SB_ENDSCROLL, WORD(next)), reinterpret_cast<LPARAM>(h));
  }
}

LRESULT CALLBACK updown_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto st = msg == WM_NCCREATE ? nullptr : control_state<UpDownState>(h);
  if (msg != WM_NCCREATE && msg != WM_CREATE && !st) return DefWindowProcW(h, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE:
      set_control_state(h, std::make_shared<UpDownState>());
      return DefWindowProcW(h, msg, wp, lp);
    case WM_CREATE:
      // The automatic buddy is the window just before this one in the z-order, so for controls
      // made in sequence the buddy has to be created first.
      if (st && (control_style(h) & UDS_AUTOBUDDY)) attach_buddy(h, *st, GetWindow(h, GW_HWNDPREV));
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ENABLE:  // the arrows are grey while disabled
      InvalidateRect(h, nullptr, TRUE);
      return DefWindowProcW(h, msg, wp, lp);
    case UDM_SETRANGE:
      // The upper end is in the low word and the lower end in the high word, both signed.
      st->upper = SHORT(LOWORD(lp));
      st->lower = SHORT(HIWORD(lp));
      return 0;
    case UDM_GETRANGE: return MAKELONG(WORD(st->upper), WORD(st->lower));
    case UDM_SETRANGE32:
      st->lower = int(LONG(wp));
      st->upper = int(LONG(lp));
      return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = st->lower;
      if (lp) *reinterpret_cast<int*>(lp) = st->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = st->pos;
      // The clamp uses the range as it is now, so the range should be set before the position.
      st->pos = updown_clamp(*st, msg == UDM_SETPOS ? int(SHORT(LOWORD(lp))) : int(LONG(lp)));
      updown_show(h, *st);
      return old;
    }
    case UDM_GETPOS: {
      bool ok = updown_read(h, *st);
      // The high word is 1 when the buddy's text could not be used; the low word then holds the
      // last good position.
      return MAKELONG(WORD(st->pos), WORD(ok ? 0 : 1));
    }
    case UDM_GETPOS32: {
      bool ok = updown_read(h, *st);
      if (lp) *reinterpret_cast<BOOL*>(lp) = ok ? FALSE : TRUE;
      return st->pos;
    }
    case UDM_SETBUDDY: {
      HWND old = st->buddy;
      attach_buddy(h, *st, reinterpret_cast<HWND>(wp));
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(st->buddy);
    case UDM_SETBASE: {
      // Other bases are refused with 0 and change nothing; a valid one returns the base it
      // replaces.
      if (wp != 10 && wp != 16) return 0;
      int old = st->base;
      st->base = int(wp);
      updown_show(h, *st);
      return old;
    }
    case UDM_GETBASE: return st->base;
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lp);
      if (!a || !wp) return FALSE;
      // The entries are copied, so the caller may free its array after the call.
      st->accel.assign(a, a + wp);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lp);
      // Copies no more than the caller's array holds but returns the full count, so a call with a
      // null array can ask for the size first.
      size_t n = std::min<size_t>(wp, st->accel.size());
      if (a) std::copy_n(st->accel.begin(), n, a);
      return LRESULT(st->accel.size());
    }
    case WM_KEYDOWN:
      if (wp == VK_UP || wp == VK_RIGHT) updown_step(h, true);
      else if (wp == VK_DOWN || wp == VK_LEFT) updown_step(h, false);
      return 0;
    case WM_LBUTTONDOWN: {
      RECT rc;
      GetClientRect(h, &rc);
      bool horz = (control_style(h) & UDS_HORZ) != 0;
      // The halves match the painted arrows: with a horizontal control 20 wide, x = 10 and beyond
      // steps up; in a vertical one the upper half does.
      bool up = horz ? GET_X_LPARAM(lp) >= rc.right / 2 : GET_Y_LPARAM(lp) < rc.bottom / 2;
      updown_step(h, up);
      return 0;
    }
    case WM_PAINT: {
      // Two buttons, each half of the control, with their arrows: up over down, or left beside right.
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(h, &ps)) {
        RECT rc;
        GetClientRect(h, &rc);
        const bool horz = (control_style(h) & UDS_HORZ) != 0, enabled = IsWindowEnabled(h);
        RECT first = rc, second = rc;
        if (horz) first.right = second.left = (rc.left + rc.right) / 2;
        else first.bottom = second.top = (rc.top + rc.bottom) / 2;
        paint_arrow_button(dc, first, horz ? VK_LEFT : VK_UP, enabled);
        paint_arrow_button(dc, second, horz ? VK_RIGHT : VK_DOWN, enabled);
      }
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---- Tab control ------------------------------------------------------------------------------

struct TabItem {
  std::u16string text;
  // A negative index means no image, and then no room is kept for one.
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

struct TabState {
  std::vector<TabItem> items;
  // -1 means that no tab is selected.
  int cur = -1;
  int focus = -1;
  // Must stay above zero, because tab_row_count divides by it.
  int itemHeight = 20;
  HIMAGELIST images = nullptr;  // not owned
};

constexpr int kTabBorder = 4;
constexpr int kTabPadding = 6;  // on either side of a tab's text

// Tabs lie in one row; a TCS_MULTILINE control starts a new row below when the next tab would
// pass its right edge (a tab wider than the control gets a row of its own). A tab is as wide as
// its text in the control's font, with padding and room for its image.
void tab_item_rects(HWND h, const TabState& st, std::vector<RECT>& out) {
  // Rectangles come out in item order, one per tab, so callers use the same index for both. They
  // are worked out anew on each call, as they depend on text, font and client width.
  out.clear();
  RECT client{};
  GetClientRect(h, &client);
  const bool multiline = (control_style(h) & TCS_MULTILINE) != 0;
  HDC dc = GetDC(h);
  HGDIOBJ old = dc ? select_font(h, dc) : nullptr;
  int x = 2, y = 2;
  for (auto& it : st.items) {
    // Stays zero without a device context, so the tabs then get just their padding and image room.
    SIZE extent{};
    if (dc) GetTextExtentPoint32W(dc, it.text.c_str(), int(it.text.size()), &extent);
    // A text 30 pixels wide with an image gives 30 + 12 + 18 = 60.
    int w = int(extent.cx) + 2 * kTabPadding + (it.image >= 0 ? 18 : 0);
    // The x > 2 test keeps a tab too wide for the control from starting yet another row. In a
    // client 100 wide, two tabs of 60 do not fit: 62 + 60 passes 98, so the second starts at y =
    // 22.
    if (multiline && x > 2 && x + w > client.right - 2) {
      x = 2;
      y += st.itemHeight;
    }
    out.push_back({x, y, x + w, y + st.itemHeight});
    x += w;
  }
  if (dc) {
    // The earlier font has to be selected back before the device context is released.
    SelectObject(dc, old);
    ReleaseDC(h, dc);
  }
}

int tab_row_count(HWND h, const TabState& st) {
  std::vector<RECT> rects;
  tab_item_rects(h, st, rects);
  // Rows lie itemHeight apart, so tops of 2 and 22 with a height of 20 give 1 + 20 / 20 = 2 rows.
  return rects.empty() ? 0 : 1 + (rects.back().top - rects.front().top) / st.itemHeight;
}

LRESULT CALLBACK tab_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto st = msg == WM_NCCREATE ? nullptr : control_state<TabState>(h);
  if (msg != WM_NCCREATE && !st) return DefWindowProcW(h, msg, wp, lp);
  // Counted before the message is handled: in the insert and delete cases n is still the old
  // number of tabs.
  int n = st ? int(st->items.size()) : 0;
  auto apply = [](TabItem& t, const TCITEMW& in) {
    if ((in.mask & TCIF_TEXT) && in.pszText) t.text = in.pszText;
    if (in.mask & TCIF_IMAGE) t.image = in.iImage;
    if (in.mask & TCIF_PARAM) t.param = in.lParam;
    // Only bits in the state mask change: state 5 with mask 4 and new state 0 becomes 1.
    if (in.mask & TCIF_STATE) t.state = (t.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
  };
  switch (msg) {
    case WM_NCCREATE:
      set_control_state(h, std::make_shared<TabState>());
      return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case TCM_GETITEMCOUNT: return n;
    case TCM_INSERTITEMW: {
      auto* in = reinterpret_cast<TCITEMW*>(lp);
      int i = int(LONG(wp));
      if (!in || i < 0) return -1;
      // An index past the end appends.
      i = std::min(i, n);
      TabItem t;
      apply(t, *in);
      st->items.insert(st->items.begin() + i, t);
      // With no selection, tab 0 becomes the selected one. Otherwise a tab put in at or before the
      // selected one shifts its index, so the same tab stays selected.
      if (st->cur < 0) st->cur = 0;
      else if (st->cur >= i && n > 0) ++st->cur;
      InvalidateRect(h, nullptr, TRUE);
      return i;
    }
    case TCM_SETITEMW: {
      auto* in = reinterpret_cast<TCITEMW*>(lp);
      int i = int(LONG(wp));
      if (!in || i < 0 || i >= n) return FALSE;
      apply(st->items[size_t(i)], *in);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TCM_GETITEMW: {
      auto* out = reinterpret_cast<TCITEMW*>(lp);
      int i = int(LONG(wp));
      if (!out || i < 0 || i >= n) return FALSE;
      const TabItem& t = st->items[size_t(i)];
      if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0) lstrcpynW(out->pszText, t.text.c_str(), out->cchTextMax);
      if (out->mask & TCIF_IMAGE) out->iImage = t.image;
      if (out->mask & TCIF_PARAM) out->lParam = t.param;
      if (out->mask & TCIF_STATE) out->dwState = t.state & out->dwStateMask;
      return TRUE;
    }
    case TCM_DELETEITEM: {
      int i = int(LONG(wp));
      if (i < 0 || i >= n) return FALSE;
      st->items.erase(st->items.begin() + i);
      // Deleting the selected tab leaves none selected, and the parent is not notified; deleting
      // an earlier one shifts the index down.
      if (st->cur == i) st->cur = -1;
      else if (st->cur > i) --st->cur;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      st->items.clear();
      st->cur = st->focus = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_GETCURSEL: return st->cur;
    case TCM_SETCURSEL: {
      int i = int(LONG(wp));
      if (i < 0 || i >= n) return -1;
      int old = st->cur;
      // Changes the selection without notifying the parent, unlike tab_user_select, which is for
      // the user's own actions.
      st->cur = i;
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case TCM_GETCURFOCUS: return st->focus >= 0 ? st->focus : st->cur;
    case TCM_SETCURFOCUS:
      if (int(LONG(wp)) >= 0 && int(LONG(wp)) < n) st->focus = int(LONG(wp));
      return 0;
    case TCM_SETITEMSIZE: {
      LRESULT old = MAKELONG(0, WORD(st->itemHeight));
      // A height of zero is ignored, which keeps the row calculation from dividing by zero. The
      // width in the low word is not used, since a tab's width follows from its text.
      if (HIWORD(lp)) st->itemHeight = HIWORD(lp);
      return old;
    }
    case TCM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      int i = int(LONG(wp));
      if (!r || i < 0 || i >= n) return FALSE;
      std::vector<RECT> rects;
      tab_item_rects(h, *st, rects);
      *r = rects[size_t(i)];
      return TRUE;
    }
    case TCM_GETROWCOUNT: return tab_row_count(h, *st);
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lp);
      if (!info) return -1;
      // Set before the search, so a point outside the tabs returns with this flag.
      info->flags = TCHT_NOWHERE;
      std::vector<RECT> rects;
      tab_item_rects(h, *st, rects);
      for (int i = 0; i < n; ++i) {
        const RECT& r = rects[size_t(i)];
        // Right and bottom edges are excluded, so a point where two tabs meet belongs to just one
        // of them.
        if (info->pt.x < r.left || info->pt.x >= r.right || info->pt.y < r.top || info->pt.y >= r.bottom) continue;
        // The image, when the tab has one, stands after the padding at the left.
        const bool icon = st->items[size_t(i)].image >= 0 && info->pt.x >= r.left + kTabPadding && info->pt.x < r.left + kTabPadding + 18;
        info->flags = icon ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
        return i;
      }
      return -1;
    }
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = st->images;
      st->images = reinterpret_cast<HIMAGELIST>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(st->images);
    case TCM_ADJUSTRECT: {
      // The display area lies inside the border and below the rows of tabs.
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      // One row of 20 gives 24 pixels. A control without tabs still reserves one row.
      int top = kTabBorder + st->itemHeight * std::max(1, tab_row_count(h, *st));
      // A nonzero wp turns a display area into the window rectangle around it; zero goes the other
      // way by the same amounts.
      if (wp) {
        r->left -= kTabBorder;
        r->top -= top;
        r->right += kTabBorder;
        r->bottom += kTabBorder;
      } else {
        r->left += kTabBorder;
        r->top += top;
        r->right -= kTabBorder;
        r->bottom -= kTabBorder;
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      std::vector<RECT> rects;
      tab_item_rects(h, *st, rects);
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      for (int i = 0; i < n; ++i) {
        const RECT& r = rects[size_t(i)];
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
          // The search ends right after this, since the parent's handlers may have changed the
          // tabs and made rects and n out of date.
          tab_user_select(h, i);
          break;
        }
      }
      return 0;
    }
    case WM_RBUTTONUP: {
      NMHDR nm{};
      notify_parent(h, NM_RCLICK, &nm);
      return 0;
    }
    case WM_KEYDOWN:
      // Arrow keys take the same path as a click, so the parent can refuse them too; at either end
      // they do nothing.
      if (wp == VK_RIGHT && st->cur + 1 < n) tab_user_select(h, st->cur + 1);
      else if (wp == VK_LEFT && st->cur > 0) tab_user_select(h, st->cur - 1);
      return 0;
    case WM_PAINT: {
      // The background, the display area's raised border below the rows, then each tab: a raised
      // edge open at the bottom, the selected one larger and joined to the display area; in it
      // the tab's image from the control's image list (when it names one) and its text.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (!dc) {
        EndPaint(h, &ps);
        return 0;
      }
      RECT client;
      GetClientRect(h, &client);
      HBRUSH back = parent_brush(h, dc, WM_CTLCOLORSTATIC);
      FillRect(dc, &client, back);
      std::vector<RECT> rects;
      tab_item_rects(h, *st, rects);
      RECT area = client;
      area.top = 2 + st->itemHeight * std::max(1, tab_row_count(h, *st));
      // Drawn before the tabs, so that the selected tab can cover the part of the top border below
      // it.
      DrawEdge(dc, &area, EDGE_RAISED, BF_RECT);
      HGDIOBJ old = select_font(h, dc);
      SetBkMode(dc, TRANSPARENT);
      if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      for (int i = 0; i < n; ++i) {
        const TabItem& t = st->items[size_t(i)];
        RECT r = rects[size_t(i)];
        if (i == st->cur) {
          r.left -= 2;
          r.top -= 2;
          r.right += 2;
          r.bottom += 2;  // over the display area's top border
        }
        RECT face = r;
        FillRect(dc, &face, back);
        DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        // Text and image use the plain rectangle, not the enlarged one, so they do not shift when
        // the tab is selected.
        r = rects[size_t(i)];
        r.left += kTabPadding;
        int cx = 0, cy = 0;
        if (t.image >= 0 && st->images && ImageList_GetIconSize(st->images, &cx, &cy)) {
          // Centred by height: an icon 16 high in a tab of 20 starts 2 pixels down.
          ImageList_Draw(st->images, t.image, dc, r.left - 2, r.top + (r.bottom - r.top - cy) / 2, ILD_NORMAL);
          r.left += 16;
        }
        DrawTextW(dc, t.text.c_str(), int(t.text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      }
      SelectObject(dc, old);
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace ovw::user {

void tab_user_select(HWND h, int index) {
  auto st = control_state<TabState>(h);
  // Choosing the tab that is already selected sends no notifications.
  if (!st || index < 0 || index >= int(st->items.size()) || index == st->cur) return;
  NMHDR nm{};
  if (notify_parent(h, TCN_SELCHANGING, &nm)) return;  // the page refused to be left
  // Must come between the two notifications: during TCN_SELCHANGING the parent still sees the old
  // tab, and during TCN_SELCHANGE the new one.
  st->cur = st->focus = index;
  InvalidateRect(h, nullptr, TRUE);
  NMHDR nm2{};
  notify_parent(h, TCN_SELCHANGE, &nm2);
}

void register_tree_view();
void register_combo_box_ex();
void register_list_view();
void register_tooltip();

void register_common_controls() {
  register_tree_view();
  register_combo_box_ex();
  register_list_view();
  register_tooltip();
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  register_system_class(PROGRESS_CLASSW, progress_proc, CS_HREDRAW | CS_VREDRAW, 0, arrow);
  register_system_class(TRACKBAR_CLASSW, trackbar_proc, CS_HREDRAW | CS_VREDRAW, 0, arrow);
  register_system_class(UPDOWN_CLASSW, updown_proc, CS_HREDRAW | CS_VREDRAW, 0, arrow);
  register_system_class(WC_TABCONTROLW, tab_proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, arrow);
}

}  // namespace ovw::user

void InitCommonControls() { ovw::user::register_system_classes(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  // The size has to match exactly. The class flags in the structure are not looked at, so a call
  // asks for the same registration whatever it names.
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  ovw::user::register_system_classes();
  return TRUE;
}

void DrawStatusTextW(HDC hdc, LPCRECT rect, LPCWSTR text, UINT flags) {
  if (!hdc || !rect) return;
  RECT r = *rect;
  // BF_ADJUST shrinks r to the area inside the edge, so the text below is placed within the
  // border.
  if (!(flags & SBT_NOBORDERS)) DrawEdge(hdc, &r, (flags & SBT_POPOUT) ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (!text) return;
  r.left += GetSystemMetrics(SM_CXBORDER) * 2;
  r.right -= GetSystemMetrics(SM_CXBORDER) * 2;
  int old = SetBkMode(hdc, TRANSPARENT);
  std::u16string t(text);
  static const UINT kAlign[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  size_t start = 0;
  // Tabs split the text into left, centred and right parts: "\tReady" has an empty left part and a
  // centred "Ready". The start test keeps substr within the string; a text ending in a tab gives a
  // last empty piece.
  for (int part = 0; part < 3 && start <= t.size(); ++part) {
    // The third part takes the rest of the text, further tabs included.
    size_t tab = part < 2 ? t.find(u'\t', start) : std::u16string::npos;
    std::u16string piece = t.substr(start, tab == std::u16string::npos ? std::u16string::npos : tab - start);
    if (!piece.empty()) {
      RECT pr = r;
      DrawTextW(hdc, piece.c_str(), int(piece.size()), &pr, kAlign[part] | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (tab == std::u16string::npos) break;
    start = tab + 1;
  }
  // The device context belongs to the caller, so its background mode is put back.
  SetBkMode(hdc, old);
}
