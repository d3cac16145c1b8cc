// The standard controls: button, static, edit, list box, combo box and scroll bar, with the
// notifications the platform sends to their parents, and the scroll bars of ordinary windows.
#include "controls_internal.h"

#include "win32/edit_scroll.h"
#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/text.h"
#include "win32/user_sizing.h"

#include <algorithm>

using namespace ovw;
using namespace ovw::user;

namespace ovw::user {

// Both are called at the end of the one-time block in register_system_classes, after the classes
// built from the procedures below are registered.
void register_dialog_class();
void register_common_controls();

// Draws either inside its own BeginPaint/EndPaint pair or into the DC passed as `into`; in the
// second case the window's update region is left as it was. The callback gets the cleared client
// area and a line height, and it must leave the DC's font selected, because the old one is put
// back afterwards.
void paint_text_lines(HWND h, const std::function<void(HDC dc, const RECT& client, int line)>& draw, HDC into) {
  PAINTSTRUCT ps;
  HDC dc = into ? into : BeginPaint(h, &ps);
  if (dc) {
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    HFONT f = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
    // A null WM_GETFONT answer leaves the DC's current font in place, and then there is nothing to
    // restore at the end.
    HGDIOBJ oldFont = f ? SelectObject(dc, f) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // A line is the font's height plus two pixels, so a 16-pixel font gives 18. The floor of 1
    // keeps callers that divide or step by it from a zero.
    draw(dc, rc, std::max(1, int(tm.tmHeight) + 2));
    if (oldFont) SelectObject(dc, oldFont);
  }
  // EndPaint runs even when BeginPaint gave no DC, so that the two calls stay paired.
  if (!into) EndPaint(h, &ps);
}

// Holds the window lock just for the lookup. Callers send messages to the parent next, and those
// run foreign window procedures that must not be entered with the lock held here. Null when the
// window is unknown or has no parent.
HWND control_parent(HWND h) {
  WmGuard g(wm_lock());
  auto w = get_window(h);
  return w ? w->parent : nullptr;
}

DWORD control_style(HWND h) { return DWORD(GetWindowLongPtrW(h, GWL_STYLE)); }

// The background brush the parent names for a control (its WM_CTLCOLOR* answer), or the default.
HBRUSH parent_brush(HWND h, HDC dc, UINT ctlColorMsg) {
  // The parent gets the DC as well as the control's handle, so while answering it may also set
  // text and background colours on that DC. Painters therefore ask for the brush before they set
  // colours of their own.
  HWND parent = control_parent(h);
  auto brush = reinterpret_cast<HBRUSH>(
      parent ? SendMessageW(parent, ctlColorMsg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)) : 0);
  // Edits and list boxes fall back to the window colour, other controls to the button face colour.
  return brush ? brush : GetSysColorBrush(ctlColorMsg == WM_CTLCOLOREDIT || ctlColorMsg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE);
}

// The control's font selected into `dc` (the default GUI font when it has none); gives the old one.
HGDIOBJ select_font(HWND h, HDC dc) {
  // The caller must select the returned object back into the DC before it ends the paint or
  // releases the DC.
  auto f = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
  return SelectObject(dc, f ? static_cast<HGDIOBJ>(f) : GetStockObject(DEFAULT_GUI_FONT));
}

// Paints a control as the platform's plain look: its background from the parent's WM_CTLCOLOR*
// answer and its text. Owner-drawn controls are drawn by their parents through WM_DRAWITEM.
void paint_arrow_button(HDC dc, const RECT& button, int direction, bool enabled) {
  // `button` is const and DrawEdge takes a writable rectangle, hence the copy.
  RECT edge = button;
  FillRect(dc, &edge, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
  HBRUSH arrow = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  // Four lines of 7, 5, 3 and 1 pixels from the base to the point.
  const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
  // Rectangles exclude their right and bottom edges. For a 16 by 16 button at the origin, cx and
  // cy are 8: VK_UP starts with {5, 9, 12, 10}, seven pixels on row 9, and ends at i = 3 with {8,
  // 6, 9, 7}, one pixel on row 6. The other directions step the same way along their own axis.
  for (int i = 0; i < 4; ++i) {
    RECT line{};
    switch (direction) {
      case VK_UP: line = {cx - 3 + i, cy + 1 - i, cx + 4 - i, cy + 2 - i}; break;
      case VK_LEFT: line = {cx + 1 - i, cy - 3 + i, cx + 2 - i, cy + 4 - i}; break;
      case VK_RIGHT: line = {cx - 2 + i, cy - 3 + i, cx - 1 + i, cy + 4 - i}; break;
      // Any direction other than up, left or right gives the downward arrow.
      default: line = {cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}; break;
    }
    FillRect(dc, &line, arrow);
  }
}

// The painter shared by the plain controls: background first, then the optional mark, then the
// text in what is left of the client area. `mark` is null for controls without a box or circle. It
// draws into the DC it is given and starts no paint of its own, which lets an edit use it for an
// off-screen DC.
void paint_plain_into(HWND h, HDC dc, UINT ctlColorMsg, const std::u16string& text, UINT format, const CheckMark* mark) {
  if (dc) {
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, parent_brush(h, dc, ctlColorMsg));
    // A disabled control's text is grey.
    const bool enabled = IsWindowEnabled(h);
    // Set after parent_brush, because the parent may have chosen a text colour in its WM_CTLCOLOR*
    // handler and the grey has to win over it.
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (mark) {
      // The box (or circle) of a check or radio button at the left, its text beside it.
      const int size = 12, top = (rc.top + rc.bottom - size) / 2;
      // Centred by height: in a client area 20 high, top is (0 + 20 - 12) / 2 = 4 and the box is
      // {1, 4, 13, 16}.
      RECT box{rc.left + 1, top, rc.left + 1 + size, top + size};
      HBRUSH inside = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
      HBRUSH frame = GetSysColorBrush(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
      // A checked mark takes the frame's colour; an indeterminate one is drawn in grey, which is
      // how the third state is told apart.
      HBRUSH dot = mark->state == BST_CHECKED ? frame : GetSysColorBrush(COLOR_GRAYTEXT);
      if (mark->round) {
        // A circle, with a round dot in it when chosen.
        HPEN line = CreatePen(PS_SOLID, 1, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        HGDIOBJ oldPen = SelectObject(dc, line), oldBrush = SelectObject(dc, inside);
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        if (mark->state != BST_UNCHECKED) {
          // The null pen keeps the dot from getting an outline. The line pen and the original
          // brush are still remembered in oldPen and oldBrush for the restore below.
          SelectObject(dc, GetStockObject(NULL_PEN));
          SelectObject(dc, dot);
          Ellipse(dc, box.left + 3, box.top + 3, box.right - 2, box.bottom - 2);
        }
        // The DC must hold its old pen again before `line` is deleted, since GDI does not delete a
        // pen properly while it is selected into a DC. Without the delete, each paint of a radio
        // button would leak a pen.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(line);
      } else {
        FillRect(dc, &box, inside);
        FrameRect(dc, &box, frame);
        if (mark->state != BST_UNCHECKED) {
          RECT in{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
          FillRect(dc, &in, dot);
        }
      }
      // Moves the text's left edge by 17, so for a client area starting at 0 the text begins four
      // pixels past the box's right edge at 13.
      rc.left += size + 5;
    }
    // `format` comes from the caller and decides alignment and wrapping within the narrowed
    // rectangle. An empty text needs no font work at all.
    if (!text.empty()) {
      HFONT f = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
      HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
      SetBkMode(dc, TRANSPARENT);
      DrawTextW(dc, text.c_str(), int(text.size()), &rc, format);
      if (old) SelectObject(dc, old);
    }
  }
}

// The WM_PAINT form of paint_plain_into. The BeginPaint/EndPaint pair validates the update region;
// without it the window would keep receiving WM_PAINT.
void paint_plain(HWND h, UINT ctlColorMsg, const std::u16string& text, UINT format, const CheckMark* mark) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  paint_plain_into(h, dc, ctlColorMsg, text, format, mark);
  EndPaint(h, &ps);
}

// Hands the drawing to the parent through WM_DRAWITEM, within this control's own paint cycle.
// `state` holds the caller's ODS_* bits, to which the disabled and focus bits are added here.
// Without a parent nothing is drawn, but the update region is still validated.
void owner_draw(HWND h, UINT type, UINT itemId, UINT state, ULONG_PTR data) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HWND parent = control_parent(h);
  if (dc && parent) {
    DRAWITEMSTRUCT di{};
    di.CtlType = type;
    di.CtlID = UINT(GetDlgCtrlID(h));
    di.itemID = itemId;
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = state | (IsWindowEnabled(h) ? 0 : ODS_DISABLED) | (GetFocus() == h ? ODS_FOCUS : 0);
    di.hwndItem = h;
    di.hDC = dc;
    GetClientRect(h, &di.rcItem);
    di.itemData = data;
    // Sent rather than posted: the structure is on this stack and the DC is good only until
    // EndPaint, so the parent has to finish drawing before this returns.
    SendMessageW(parent, WM_DRAWITEM, WPARAM(di.CtlID), reinterpret_cast<LPARAM>(&di));
  }
  EndPaint(h, &ps);
}

// `nmhdr` must point to a structure that begins with an NMHDR; the header is filled in here and
// the rest is the caller's. Returns the parent's answer, or 0 without touching the structure when
// there is no parent.
LRESULT notify_parent(HWND control, UINT code, void* nmhdr) {
  HWND parent = control_parent(control);
  if (!parent) return 0;
  auto* hdr = static_cast<NMHDR*>(nmhdr);
  hdr->hwndFrom = control;
  hdr->idFrom = UINT_PTR(GetDlgCtrlID(control));
  hdr->code = code;
  return SendMessageW(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

// ---- Item lists shared by list boxes and combo boxes ------------------------------------------

int ItemList::add(std::u16string text, bool sorted) {
  // Appending cannot shift the selected item, so `cur` needs no correction on this path.
  if (!sorted) {
    items.push_back({std::move(text), 0, false});
    return int(items.size()) - 1;
  }
  // The search expects the items to be in case-insensitive order already. upper_bound places an
  // equal text after those present: adding "Pear" to "apple", "pear" gives index 2.
  auto it = std::upper_bound(items.begin(), items.end(), text, [](const std::u16string& t, const Item& i) {
    return lstrcmpiW(t.c_str(), i.text.c_str()) < 0;
  });
  // Taken before the insertion, which invalidates `it`. The text too is moved only once the search
  // has finished comparing it.
  int at = int(it - items.begin());
  items.insert(it, {std::move(text), 0, false});
  // Keeps `cur` on the same item when the new one lands at or before it. With no selection `cur`
  // is -1, below any index, and stays so.
  if (cur >= at) ++cur;
  return at;
}

// Places the text where the caller asks, without regard to sorting. An index of -1 appends, and an
// index equal to the count is also accepted as the end; anything beyond that gives -1 and changes
// nothing.
int ItemList::insert(int index, std::u16string text) {
  if (index == -1) index = int(items.size());
  if (index < 0 || index > int(items.size())) return -1;
  items.insert(items.begin() + index, {std::move(text), 0, false});
  if (cur >= index) ++cur;
  return index;
}

// Returns how many items remain, or -1 for a bad index. Removing the selected item leaves no
// selection; removing one before it moves `cur` down, so with cur 3 the removal of item 1 makes it
// 2.
int ItemList::remove(int index) {
  if (index < 0 || index >= int(items.size())) return -1;
  items.erase(items.begin() + index);
  if (cur == index) cur = -1;
  else if (cur > index) --cur;
  return int(items.size());
}

// A circular search that starts just after `after` and looks at `after` itself last. With three
// items and after = 1 the order is 2, 0, 1. Exact mode compares the whole text, the other mode
// only the beginning, both without regard to case. Gives -1 for a null text, an empty list or no
// match.
int ItemList::find(int after, const WCHAR* text, bool exact) const {
  int n = int(items.size());
  if (!text || n == 0) return -1;
  size_t len = u16len(text);
  // -1 means from the top, and so does an index outside the list. For the last item start equals
  // n, which the modulo below turns into 0.
  int start = (after < -1 || after >= n) ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const std::u16string& t = items[size_t(i)].text;
    if (exact ? lstrcmpiW(t.c_str(), text) == 0 : (t.size() >= len && u16nicmp(t.c_str(), text, len) == 0)) return i;
  }
  return -1;
}

// Returns the length without the terminator, or -1 for a bad index. The buffer's size is not
// passed in, so it must have room for the length plus one; a null buffer asks for the length
// alone.
LRESULT ItemList::get_text(int index, LPWSTR buf) const {
  if (index < 0 || index >= int(items.size())) return -1;
  const std::u16string& t = items[size_t(index)].text;
  if (buf) {
    std::copy(t.begin(), t.end(), buf);
    buf[t.size()] = 0;
  }
  return LRESULT(t.size());
}

}  // namespace ovw::user

namespace {

// ---- Button -----------------------------------------------------------------------------------

struct ButtonState {
  // A BST_* value. BM_SETCHECK and the automatic kinds in button_click write it.
  UINT check = BST_UNCHECKED;
  // True from the press, by mouse or space bar, until the release or the loss of capture. A
  // release counts as a click only if this was still set.
  bool pushed = false;
  // Held for BM_SETIMAGE and BM_GETIMAGE. Setting a new handle returns the old one, and the button
  // deletes neither.
  HANDLE image = nullptr;
};

// Masks off flags such as BS_NOTIFY, which share the low style bits with the button's kind and
// would spoil a direct comparison.
UINT button_type(HWND h) { return control_style(h) & BS_TYPEMASK; }

// The kinds that have a check state. For other kinds BM_GETCHECK answers 0 and BM_SETCHECK is
// ignored.
bool is_check_type(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE || t == BS_RADIOBUTTON ||
         t == BS_AUTORADIOBUTTON;
}

// The common end of a mouse click, a space-bar click and BM_CLICK. The automatic kinds change
// their check state first; the others have no case in the switch and just report the click, which
// leaves the check of a BS_CHECKBOX or BS_RADIOBUTTON to the parent.
void button_click(HWND h) {
  auto st = control_state<ButtonState>(h);
  if (!st) return;
  switch (button_type(h)) {
    case BS_AUTOCHECKBOX: st->check = st->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
    // Runs unchecked, checked, indeterminate and back: 0, 1, 2, 0.
    case BS_AUTO3STATE: st->check = (st->check + 1) % 3; break;
    case BS_AUTORADIOBUTTON: {
      // Checking an automatic radio button clears the others of its group.
      HWND parent = control_parent(h);
      if (parent) {
        HWND first = h;
        // Walks back to the sibling that begins the group, the nearest one with WS_GROUP, starting
        // with this button itself. If none carries the style, the group begins at the first
        // sibling.
        for (HWND p = h; p; p = GetWindow(p, GW_HWNDPREV)) {
          first = p;
          if (control_style(p) & WS_GROUP) break;
        }
        for (HWND s = first; s; s = GetWindow(s, GW_HWNDNEXT)) {
          // The next WS_GROUP begins another group. `first` is exempt because it normally carries
          // the style itself, and the walk would otherwise stop before it began.
          if (s != first && (control_style(s) & WS_GROUP)) break;
          // A group may also hold labels, edits or other button kinds, so both the class and the
          // type are tested before a BM_SETCHECK is sent.
          if (s != h && class_is(s, u"Button") && (control_style(s) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageW(s, BM_SETCHECK, BST_UNCHECKED, 0);
        }
      }
      st->check = BST_CHECKED;
      break;
    }
  }
  InvalidateRect(h, nullptr, TRUE);
  // Sent once the new state is stored, so a parent that answers BN_CLICKED with BM_GETCHECK reads
  // the value after the click.
  notify_parent_command(h, BN_CLICKED);
}

// A push button: its face, a raised edge (sunken while pushed), a dark frame round a default
// button, and its text centred.
void paint_push_button(HWND h, bool pushed) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc) {
    RECT rc;
    GetClientRect(h, &rc);
    // Asking for the brush comes before the text colour is set further down, because the parent
    // may change the DC's colours in its answer.
    FillRect(dc, &rc, parent_brush(h, dc, WM_CTLCOLORBTN));
    if (button_type(h) == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
      // The dark frame takes one pixel all round; the raised or sunken edge then lies inside it.
      rc = {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    }
    // BF_ADJUST shrinks rc to the area within the edge, which is where the text is centred.
    DrawEdge(dc, &rc, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    if (pushed) rc = {rc.left + 1, rc.top + 1, rc.right + 1, rc.bottom + 1};  // the text moves with the press
    HGDIOBJ old = select_font(h, dc);
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    std::u16string t = window_text(h);
    DrawTextW(dc, t.c_str(), int(t.size()), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
  }
  EndPaint(h, &ps);
}

// A group box: an etched frame from half the caption's height down, the caption at the top left
// over a strip of the background. The inside is the parent's background: the controls it frames
// are drawn over it.
void paint_group_box(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc) {
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH back = parent_brush(h, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &rc, back);
    HGDIOBJ old = select_font(h, dc);
    std::u16string t = window_text(h);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    RECT frame = rc;
    // The etched line passes through the middle of the caption: with a font 16 high the frame
    // starts 8 pixels down.
    frame.top += int(tm.tmHeight) / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!t.empty()) {
      RECT caption{rc.left + 8, rc.top, rc.right - 8, rc.top + int(tm.tmHeight)};
      RECT measured = caption;
      // DT_CALCRECT only measures. It writes the text's extent into `measured` and draws nothing,
      // so `caption` keeps its full width for the real drawing.
      DrawTextW(dc, t.c_str(), int(t.size()), &measured, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
      // Cut off at the caption area for a long text. In a box 100 wide with a text of 40 pixels
      // the caption area is 8 to 92, the text ends at 48 and the strip at 50.
      RECT strip{caption.left, caption.top, std::min(caption.right, int(measured.right) + 2), caption.bottom};
      // Must follow DrawEdge: it wipes out the piece of the frame's top line that would otherwise
      // run through the caption.
      FillRect(dc, &strip, back);
      SetBkMode(dc, TRANSPARENT);
      if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      caption.left += 1;
      DrawTextW(dc, t.c_str(), int(t.size()), &caption, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
    SelectObject(dc, old);
  }
  EndPaint(h, &ps);
}

// Window procedure of the button class. The state is looked up again in each message that needs it
// and tested for null, since a message can arrive when none is attached. Clicks from the mouse and
// the keyboard both end in button_click.
LRESULT CALLBACK button_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCHITTEST:
      // A group box lets the pointer through to what lies under it.
      if (button_type(h) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(h, msg, wp, lp);
    case WM_NCCREATE:
      // WM_NCCREATE comes before the other creation messages, so the state exists by the time
      // WM_CREATE and the first paint arrive.
      set_control_state(h, std::make_shared<ButtonState>());
      return DefWindowProcW(h, msg, wp, lp);
    // A dialog asks this to learn which button is the default one and how to treat radio buttons
    // and group boxes in keyboard navigation.
    case WM_GETDLGCODE:
      switch (button_type(h)) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
      }
      return DLGC_BUTTON;
    case BM_GETCHECK: {
      auto st = control_state<ButtonState>(h);
      return st && is_check_type(button_type(h)) ? st->check : 0;
    }
    case BM_SETCHECK: {
      auto st = control_state<ButtonState>(h);
      UINT t = button_type(h);
      if (!st || !is_check_type(t)) return 0;
      UINT v = UINT(wp);
      // A two-state button cannot be indeterminate, so it becomes checked, as does any value above
      // the known three. This keeps `check` within 0 to 2.
      if (v == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE) v = BST_CHECKED;
      if (v > BST_INDETERMINATE) v = BST_CHECKED;
      // Repaints only on a real change. No BN_CLICKED is sent: a check set by a program is not a
      // click.
      if (st->check != v) {
        st->check = v;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    }
    case BM_GETSTATE: {
      auto st = control_state<ButtonState>(h);
      if (!st) return 0;
      // One value made of separate bits: a button that is checked (1), pushed (4) and focused (8)
      // answers 13.
      return st->check | (st->pushed ? BST_PUSHED : 0) | (GetFocus() == h ? BST_FOCUS : 0);
    }
    // Shows the button pressed or released without a click: neither the capture nor the parent is
    // involved.
    case BM_SETSTATE:
      if (auto st = control_state<ButtonState>(h)) st->pushed = wp != 0;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_SETSTYLE: {
      DWORD s = control_style(h);
      // Button styles live in the low 16 bits and the general window styles in the high 16, so
      // just the low half is replaced. Writing wParam whole would lose bits such as WS_VISIBLE and
      // WS_CHILD.
      SetWindowLongPtrW(h, GWL_STYLE, LONG_PTR((s & ~DWORD(0xFFFF)) | (DWORD(wp) & 0xFFFF)));
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      // A disabled button or a disabled parent swallows the request without a notification.
      if (IsWindowEnabled(h) && IsWindowEnabled(control_parent(h))) button_click(h);
      return 0;
    case BM_SETIMAGE: {
      auto st = control_state<ButtonState>(h);
      if (!st) return 0;
      HANDLE old = st->image;
      st->image = reinterpret_cast<HANDLE>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: {
      auto st = control_state<ButtonState>(h);
      return st ? reinterpret_cast<LRESULT>(st->image) : 0;
    }
    case WM_LBUTTONDBLCLK: {
      // Owner-drawn, notifying and radio buttons report the second click as a double click;
      // other buttons take it as another press.
      const DWORD type = control_style(h) & BS_TYPEMASK;
      if (type == BS_OWNERDRAW || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON || (control_style(h) & BS_NOTIFY)) {
        notify_parent_command(h, BN_DOUBLECLICKED);
        return 0;
      }
      // From here the second click of a push button or check box runs through the same code as a
      // first press, so quick clicking loses no presses.
      [[fallthrough]];
    }
    case WM_LBUTTONDOWN:
      // The capture brings the release back to this window even when the pointer has left it.
      // WM_LBUTTONUP relies on that to clear `pushed` and to tell a click from a press that was
      // dragged away.
      if (auto st = control_state<ButtonState>(h)) st->pushed = true;
      InvalidateRect(h, nullptr, TRUE);
      SetFocus(h);
      SetCapture(h);
      return 0;
    case WM_CAPTURECHANGED:
      // A press loses its hold on the pointer (a drag loop, another program): it ends unclicked.
      if (auto st = control_state<ButtonState>(h); st && st->pushed && reinterpret_cast<HWND>(lp) != h) {
        st->pushed = false;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONUP: {
      auto st = control_state<ButtonState>(h);
      // Remembered before the flag is cleared. Clearing it ahead of ReleaseCapture matters too:
      // the WM_CAPTURECHANGED that follows then finds no press to cancel.
      bool was = st && st->pushed;
      if (st) st->pushed = false;
      if (GetCapture() == h) ReleaseCapture();
      RECT rc;
      GetClientRect(h, &rc);
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // A click needs both the press and the release on the button. The client area starts at 0,
      // 0, and its right and bottom edges lie outside it.
      if (was && p.x >= 0 && p.y >= 0 && p.x < rc.right && p.y < rc.bottom) button_click(h);
      return 0;
    }
    // The space bar works like the mouse in two halves: key down marks the press and key up
    // clicks. Auto-repeat merely sets the flag again.
    case WM_KEYDOWN:
      if (wp == VK_SPACE)
        if (auto st = control_state<ButtonState>(h)) st->pushed = true;
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE) {
        auto st = control_state<ButtonState>(h);
        // A key-up without a press here, for instance when the focus arrived with the key already
        // held, does nothing.
        if (st && st->pushed) {
          st->pushed = false;
          button_click(h);
        }
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Focus notifications go out only to parents that asked for them with BS_NOTIFY; the repaint
      // happens either way.
      if (control_style(h) & BS_NOTIFY) notify_parent_command(h, msg == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETTEXT:
    case WM_ENABLE: {
      // The default handling stores the new text or enabled state first, so the repaint shows the
      // new one.
      LRESULT r = DefWindowProcW(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_PAINT: {
      // The helpers called below each run their own BeginPaint/EndPaint pair, so no branch may
      // open another.
      UINT t = button_type(h);
      if (t == BS_OWNERDRAW) {
        auto st = control_state<ButtonState>(h);
        owner_draw(h, ODT_BUTTON, 0, (st && st->pushed ? ODS_SELECTED : 0) | (st && st->check ? ODS_CHECKED : 0), 0);
      } else if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON) {
        auto st = control_state<ButtonState>(h);
        paint_push_button(h, st && st->pushed);
      } else if (t == BS_GROUPBOX) {
        paint_group_box(h);
      } else {
        auto st = control_state<ButtonState>(h);
        // A local that outlives the paint_plain call using its address. Kinds without a check
        // state pass null instead and get just their text.
        const CheckMark mark{st ? st->check : BST_UNCHECKED, t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON};
        paint_plain(h, WM_CTLCOLORSTATIC, window_text(h), DT_LEFT | DT_VCENTER | DT_SINGLELINE, is_check_type(t) ? &mark : nullptr);
      }
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---- Static -----------------------------------------------------------------------------------

struct StaticState {
  // Kept as given and handed back when replaced; the static does not delete it, so the handle
  // stays with whoever set it.
  HANDLE image = nullptr;
};

// Window procedure of the static class. Besides painting, it stores an image handle and, with
// SS_NOTIFY, reports clicks.
LRESULT CALLBACK static_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE:
      set_control_state(h, std::make_shared<StaticState>());
      return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETICON:
    case STM_SETIMAGE: {
      auto st = control_state<StaticState>(h);
      if (!st) return 0;
      HANDLE old = st->image;
      // The two messages carry the handle in different places: STM_SETICON in wParam, STM_SETIMAGE
      // in lParam, where its wParam gives the image type.
      st->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? LPARAM(wp) : lp);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
    case STM_GETIMAGE: {
      auto st = control_state<StaticState>(h);
      return st ? reinterpret_cast<LRESULT>(st->image) : 0;
    }
    case WM_NCHITTEST:
      // A static that sends no notifications lets the pointer through to its parent.
      if (!(control_style(h) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProcW(h, msg, wp, lp);
    case WM_LBUTTONDOWN:
      // Without SS_NOTIFY the hit test above already sends the pointer on to the parent, so this
      // check covers messages sent directly.
      if (control_style(h) & SS_NOTIFY) notify_parent_command(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (control_style(h) & SS_NOTIFY) notify_parent_command(h, STN_DBLCLK);
      return 0;
    case WM_SETTEXT:
    case WM_ENABLE: {  // a disabled static's text is grey
      LRESULT r = DefWindowProcW(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_PAINT: {
      // The kind of static sits in the low style bits; flags such as SS_NOTIFY are masked off
      // before the comparison.
      DWORD t = control_style(h) & SS_TYPEMASK;
      // Window text is drawn for the text kinds: left, centre and right, which are the values up
      // to SS_RIGHT, plus SS_SIMPLE and SS_LEFTNOWORDWRAP. Other kinds that are not owner-drawn
      // pass an empty text, so only their background is filled.
      if (t == SS_OWNERDRAW) owner_draw(h, ODT_STATIC, 0, 0, 0);
      else
        paint_plain(h, WM_CTLCOLORSTATIC, t <= SS_RIGHT || t == SS_SIMPLE || t == SS_LEFTNOWORDWRAP ? window_text(h) : u"",
                    t == SS_CENTER ? DT_CENTER | DT_WORDBREAK : t == SS_RIGHT ? DT_RIGHT | DT_WORDBREAK : DT_LEFT | DT_WORDBREAK);
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---- Edit -------------------------------------------------------------------------------------

struct EditState {
  // Character indexes into the window text. selEnd is the caret; selStart is the fixed end of a
  // selection made with Shift, so it can be the larger of the two. Equal values mean a caret
  // without a selection.
  int selStart = 0, selEnd = 0;
  // The most characters edit_replace lets the text grow to. WM_SETTEXT does not apply it.
  UINT limit = 30000;
  // Set by each replacement, cleared by WM_SETTEXT, and set or cleared by EM_SETMODIFY.
  bool modified = false;
  // The character shown in place of the text; 0 shows the text itself.
  WCHAR password = 0;
  int firstLine = 0;  // the first line shown (multi-line edits)
};

bool edit_multiline(HWND h) { return (control_style(h) & ES_MULTILINE) != 0; }

// Declared ahead of its definition because the scrolling helpers need it.
std::vector<std::pair<int, int>> edit_lines(const std::u16string& t);

// The lines that fit in the client area, in the edit's font; at least one.
int edit_page_lines(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  // The measuring DC needs the edit's own font selected, or the height would be that of the DC's
  // default font. The old font goes back before the release.
  HDC dc = GetDC(h);
  HFONT f = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
  HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(h, dc);
  // 16 stands in when the metrics could not be read and tmHeight is still 0; it keeps the division
  // below valid.
  const int lineHeight = tm.tmHeight > 0 ? int(tm.tmHeight) : 16;
  // Whole lines only: a client area 100 high with a 16-pixel font gives 6.
  return std::max(1, int(r.bottom - r.top) / lineHeight);
}

// Puts the first line shown within the text and tells the scroll bar.
void edit_sync_scroll(HWND h) {
  auto st = control_state<EditState>(h);
  if (!st || !edit_multiline(h)) return;
  // edit_lines returns at least one line, even for an empty text.
  const int lines = int(edit_lines(window_text(h)).size());
  // Scroll requests arrive here unchecked, and the text may have shrunk since the last call; in
  // both cases the nearest existing line is taken.
  st->firstLine = std::clamp(st->firstLine, 0, std::max(0, lines - 1));
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  // The bar stays as the edit's style has it: shown or hidden, never switched by the text.
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  // The range is inclusive, so ten lines run from 0 to 9.
  si.nMax = std::max(0, lines - 1);
  si.nPage = UINT(edit_page_lines(h));
  si.nPos = st->firstLine;
  // With SIF_DISABLENOSCROLL in the mask SetScrollInfo does not call ShowScrollBar. That call
  // could change the client area and send WM_SIZE, whose handler comes back to this function.
  SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Stores the wish as it is, lets edit_sync_scroll clamp it, and repaints only if the line really
// moved. Asking for line -1 while at 0 is clamped to 0 and costs no repaint. Callers may therefore
// pass any number.
void edit_scroll_to(HWND h, int firstLine) {
  auto st = control_state<EditState>(h);
  if (!st || !edit_multiline(h)) return;
  const int old = st->firstLine;
  st->firstLine = firstLine;
  edit_sync_scroll(h);
  if (st->firstLine != old) InvalidateRect(h, nullptr, TRUE);
}

// The caret's line comes into view: the first line moves as little as it must.
void edit_scroll_caret(HWND h) {
  auto st = control_state<EditState>(h);
  if (!st || !edit_multiline(h)) return;
  const auto lines = edit_lines(window_text(h));
  // Starts as the last line, which is the answer when selEnd lies past the text. The loop takes
  // the first line whose end is not before the caret.
  int caretLine = int(lines.size()) - 1;
  for (size_t i = 0; i < lines.size(); ++i)
    if (st->selEnd <= lines[i].first + lines[i].second) {
      caretLine = int(i);
      break;
    }
  const int page = edit_page_lines(h);
  int first = st->firstLine;
  if (caretLine < first) first = caretLine;
  if (caretLine >= first + page) first = caretLine - page + 1;
  edit_scroll_to(h, first);
}

// Replaces the selection with `ins`, within the limit; false when nothing could be inserted.
bool edit_replace(HWND h, std::u16string ins, bool user) {
  auto st = control_state<EditState>(h);
  if (!st) return false;
  std::u16string t = window_text(h);
  // Shift with the arrow keys can leave selEnd before selStart, so the two are put in order before
  // they serve as a range.
  int a = std::min(st->selStart, st->selEnd), b = std::max(st->selStart, st->selEnd);
  a = std::clamp(a, 0, int(t.size()));
  b = std::clamp(b, 0, int(t.size()));
  DWORD style = control_style(h);
  if (style & ES_UPPERCASE) CharUpperBuffW(ins.data(), DWORD(ins.size()));
  if (style & ES_LOWERCASE) CharLowerBuffW(ins.data(), DWORD(ins.size()));
  // What may be added once the selected text is gone. With limit 10, nine characters and three of
  // them selected, 9 - 3 = 6 stay and 4 fit. The comparison comes first because the subtraction is
  // unsigned and would wrap when the text already exceeds the limit.
  size_t room = st->limit > t.size() - size_t(b - a) ? st->limit - (t.size() - size_t(b - a)) : 0;
  bool cut = ins.size() > room;
  if (cut) ins.resize(room);
  // Deletions never stop here: an empty `ins` is never longer than the room, so `cut` is false for
  // them.
  if (cut && user && ins.empty()) {
    notify_parent_command(h, EN_MAXTEXT);
    return false;
  }
  t.replace(size_t(a), size_t(b - a), ins);
  {
    // Writes the window's text directly, because WM_SETTEXT would reset the selection, the
    // modified flag and the first line. The lock ends with this block, before the notifications
    // below run the parent's code.
    WmGuard g(wm_lock());
    if (auto w = get_window(h)) w->text = t;
  }
  // The caret ends up behind the inserted text with nothing selected.
  st->selStart = st->selEnd = a + int(ins.size());
  st->modified = true;
  // Scrolling to the caret already ends in edit_sync_scroll, so one of the two is enough to bring
  // the bar up to date with the new line count. Both return at once for a single-line edit.
  if (control_style(h) & ES_AUTOVSCROLL) edit_scroll_caret(h);
  else edit_sync_scroll(h);
  InvalidateRect(h, nullptr, TRUE);
  // By now text, caret and scroll position are consistent, so the parent can query or change the
  // edit from its handler. EN_MAXTEXT comes last and tells it that part of the text was dropped.
  notify_parent_command(h, EN_UPDATE);
  notify_parent_command(h, EN_CHANGE);
  if (cut) notify_parent_command(h, EN_MAXTEXT);
  return true;
}

// Splits at line feeds and leaves a carriage return before one out of the length. "ab\r\ncd" gives
// {0, 2} and {4, 2}. Long lines are not wrapped here, so the pairs are the text's own lines.
std::vector<std::pair<int, int>> edit_lines(const std::u16string& t) {
  std::vector<std::pair<int, int>> lines;  // start, length
  int start = 0;
  // Runs one step past the last character so that the end of the text closes the last line. An
  // empty text gives {0, 0}, and a text ending in a line feed gets a final empty line.
  for (int i = 0; i <= int(t.size()); ++i) {
    if (i == int(t.size()) || t[size_t(i)] == u'\n') {
      int end = i;
      if (end > start && t[size_t(end - 1)] == u'\r') --end;
      lines.push_back({start, end - start});
      start = i + 1;
    }
  }
  return lines;
}

// The character nearest a client point of the edit's first line (the text drawn from the left
// edge in the edit's font): its index in the low word, the line (0) in the high word; past the
// end, the text's length.
LRESULT edit_char_from_pos(HWND h, int x, int) {
  const std::u16string t = window_text(h);
  HDC dc = GetDC(h);
  HFONT f = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
  HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
  int index = 0, left = 0;
  for (; index < int(t.size()); ++index) {
    SIZE upTo{};
    // Measures the whole beginning of the text each time instead of adding up single widths, so
    // the result matches the text as drawn in one run.
    GetTextExtentPoint32W(dc, t.c_str(), index + 1, &upTo);
    // With characters 8 pixels wide and x = 11: the first one's middle is 4, so the loop goes on
    // with left = 8; the second one's is (8 + 16) / 2 = 12, and the answer is index 1. At x = 13
    // it would be 2.
    if (x < (left + upTo.cx) / 2) break;  // nearer this character's left edge than its right
    left = upTo.cx;
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(h, dc);
  return MAKELONG(WORD(index), 0);
}

// Window procedure of the edit class. Changes to the text from keys and EM_REPLACESEL go through
// edit_replace, changes of the first line through edit_scroll_to, and those two keep scroll bar,
// painting and notifications in step.
LRESULT CALLBACK edit_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: {
      auto st = std::make_shared<EditState>();
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      // The style is taken from the creation data; a different mask character can be set later
      // with EM_SETPASSWORDCHAR.
      if (cs && (cs->style & ES_PASSWORD)) st->password = u'*';
      set_control_state(h, st);
      return DefWindowProcW(h, msg, wp, lp);
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Asking for all keys lets Enter reach a multi-line edit that wants it; otherwise a dialog
      // would use it to press its default button.
      if (edit_multiline(h) && (control_style(h) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      auto st = control_state<EditState>(h);
      // The new text is stored first, so the scroll range computed below counts its lines and not
      // those of the old text.
      LRESULT r = DefWindowProcW(h, msg, wp, lp);
      if (st) {
        st->selStart = st->selEnd = 0;
        st->modified = false;
        st->firstLine = 0;
      }
      edit_sync_scroll(h);
      InvalidateRect(h, nullptr, TRUE);
      // Only a single-line edit reports a text set by a program.
      if (!edit_multiline(h)) {
        notify_parent_command(h, EN_UPDATE);
        notify_parent_command(h, EN_CHANGE);
      }
      return r;
    }
    case EM_GETSEL: {
      auto st = control_state<EditState>(h);
      if (!st) return 0;
      DWORD a = DWORD(std::min(st->selStart, st->selEnd)), b = DWORD(std::max(st->selStart, st->selEnd));
      if (wp) *reinterpret_cast<DWORD*>(wp) = a;
      if (lp) *reinterpret_cast<DWORD*>(lp) = b;
      // The return value has 16 bits for each end, so larger positions are capped at 65535; the
      // pointers receive the full values.
      return MAKELONG(WORD(std::min<DWORD>(a, 0xFFFF)), WORD(std::min<DWORD>(b, 0xFFFF)));
    }
    case EM_SETSEL: {
      auto st = control_state<EditState>(h);
      if (!st) return 0;
      int n = int(window_text(h).size());
      int a = int(LONG(wp)), b = int(LONG(lp));
      // A start of -1 drops the selection and leaves the caret where it is. This is tested before
      // clamping, which would turn it into 0.
      if (a == -1) {
        st->selStart = st->selEnd;  // no selection; the caret stays
        return 0;
      }
      // A negative or too large end means the end of the text, so 0 and -1 select everything. The
      // ends may come in either order: 8 and 3 select 3 to 8.
      if (b < 0 || b > n) b = n;
      a = std::clamp(a, 0, n);
      st->selStart = std::min(a, b);
      st->selEnd = std::max(a, b);
      return 0;
    }
    case EM_REPLACESEL:
      // A null text counts as empty and deletes the selection. The false marks this as a program's
      // change.
      edit_replace(h, lp ? std::u16string(reinterpret_cast<LPCWSTR>(lp)) : std::u16string(), false);
      return 0;
    case EM_LIMITTEXT: {
      auto st = control_state<EditState>(h);
      // Zero asks for the largest limit. Text already longer than a new limit is not cut;
      // edit_replace just finds no room for more.
      if (st) st->limit = wp ? UINT(wp) : 0x7FFFFFFE;
      return 0;
    }
    case EM_GETLIMITTEXT: {
      auto st = control_state<EditState>(h);
      return st ? st->limit : 0;
    }
    case EM_GETMODIFY: {
      auto st = control_state<EditState>(h);
      return st && st->modified;
    }
    case EM_SETMODIFY:
      if (auto st = control_state<EditState>(h)) st->modified = wp != 0;
      return 0;
    case EM_SETREADONLY: {
      DWORD s = control_style(h);
      SetWindowLongPtrW(h, GWL_STYLE, LONG_PTR(wp ? (s | ES_READONLY) : (s & ~DWORD(ES_READONLY))));
      return TRUE;
    }
    case EM_SETPASSWORDCHAR:
      if (auto st = control_state<EditState>(h)) st->password = WCHAR(wp);
      return 0;
    case EM_GETPASSWORDCHAR: {
      auto st = control_state<EditState>(h);
      return st ? st->password : 0;
    }
    // A single-line edit lays its text out from the first character, so the caret is always in
    // view; a multi-line edit scrolls to the caret's line. An edit answers TRUE.
    case EM_SCROLLCARET:
      edit_scroll_caret(h);
      return TRUE;
    case EM_GETFIRSTVISIBLELINE: {
      auto st = control_state<EditState>(h);
      return st && edit_multiline(h) ? st->firstLine : 0;
    }
    case EM_LINESCROLL: {
      auto st = control_state<EditState>(h);
      if (!st || !edit_multiline(h)) return FALSE;
      // lParam is a number of lines relative to the current first one, negative for up;
      // edit_scroll_to keeps the result within the text.
      edit_scroll_to(h, st->firstLine + int(LONG(lp)));
      return TRUE;
    }
    case WM_VSCROLL: {
      auto st = control_state<EditState>(h);
      if (!st || !edit_multiline(h)) return 0;
      const int page = edit_page_lines(h);
      int first = st->firstLine;
      switch (LOWORD(wp)) {
        case SB_LINEUP: first -= 1; break;
        case SB_LINEDOWN: first += 1; break;
        case SB_PAGEUP: first -= page; break;
        case SB_PAGEDOWN: first += page; break;
        case SB_TOP: first = 0; break;
        // Puts the last line at the bottom of the view. The result is negative for a text shorter
        // than a page and is then clamped to 0.
        case SB_BOTTOM: first = int(edit_lines(window_text(h)).size()) - page; break;
        case SB_THUMBPOSITION:
        // The thumb's position travels in the 16 bits of the high word.
        case SB_THUMBTRACK: first = short(HIWORD(wp)); break;
        // Other codes, among them SB_ENDSCROLL, ask for no movement.
        default: return 0;
      }
      edit_scroll_to(h, first);
      return 0;
    }
    case WM_SIZE: {
      // A new height changes how many lines make a page, so the scroll bar has to be told again.
      edit_sync_scroll(h);
      return DefWindowProcW(h, msg, wp, lp);
    }
    case EM_GETLINECOUNT: return edit_multiline(h) ? LRESULT(edit_lines(window_text(h)).size()) : 1;
    case EM_LINEINDEX: {
      auto lines = edit_lines(window_text(h));
      int line = int(LONG(wp));
      // -1 asks for the line that holds the caret. Any other number outside the text's lines gives
      // -1.
      if (line == -1) {
        auto st = control_state<EditState>(h);
        int caret = st ? st->selEnd : 0;
        for (auto& l : lines)
          if (caret >= l.first && caret <= l.first + l.second) return l.first;
        return 0;
      }
      return line >= 0 && line < int(lines.size()) ? lines[size_t(line)].first : -1;
    }
    case EM_LINEFROMCHAR: {
      auto lines = edit_lines(window_text(h));
      int c = int(LONG(wp));
      // A negative index stands for the start of the selection.
      if (c < 0) {
        auto st = control_state<EditState>(h);
        c = st ? st->selStart : 0;
      }
      for (size_t i = 0; i < lines.size(); ++i)
        if (c <= lines[i].first + lines[i].second) return LRESULT(i);
      // An index past the text belongs to the last line. There is at least one line, so this
      // cannot go below 0.
      return LRESULT(lines.size() - 1);
    }
    // wParam is a character index, not a line number: in "ab\r\ncd" index 5 lies in the second
    // line and gives 2. An index that falls within a line break or past the end gives 0.
    case EM_LINELENGTH: {
      auto lines = edit_lines(window_text(h));
      int c = int(LONG(wp));
      for (auto& l : lines)
        if (c >= l.first && c <= l.first + l.second) return l.second;
      return 0;
    }
    case EM_GETLINE: {
      auto lines = edit_lines(window_text(h));
      auto* buf = reinterpret_cast<LPWSTR>(lp);
      // The caller puts the buffer's capacity into its first 16 bits. It has to be read before the
      // copy overwrites it, and a capacity of 0 leaves nothing to do.
      if (!buf || WORD(buf[0]) == 0) return 0;
      size_t max = WORD(buf[0]);
      // A single-line edit has one line to give, whatever number is asked for.
      size_t line = edit_multiline(h) ? size_t(wp) : 0;
      if (line >= lines.size()) return 0;
      std::u16string t = window_text(h).substr(size_t(lines[line].first), size_t(lines[line].second));
      size_t n = std::min(max, t.size());
      std::copy_n(t.data(), n, buf);  // not terminated, as the platform's
      return LRESULT(n);
    }
    case WM_CHAR: {
      DWORD style = control_style(h);
      // Read-only stops typed characters and the Delete key; EM_REPLACESEL and WM_SETTEXT still
      // change the text.
      if (style & ES_READONLY) return 0;
      WCHAR c = WCHAR(wp);
      // Backspace. Without a selection the character before the caret is selected first, so that
      // one replacement with nothing serves both cases; at the start of the text there is nothing
      // to delete.
      if (c == 8) {
        auto st = control_state<EditState>(h);
        if (!st) return 0;
        if (st->selStart == st->selEnd) {
          if (st->selStart == 0) return 0;
          st->selStart -= 1;
        }
        edit_replace(h, u"", true);
        return 0;
      }
      if (c == u'\r') {
        if (!edit_multiline(h)) return 0;
        // Enter arrives as a carriage return alone, but a line break in the text is the pair.
        edit_replace(h, u"\r\n", true);
        return 0;
      }
      // A tab is a character only in a multi-line edit. The remaining control characters, such as
      // those made with Ctrl and a letter, are dropped on the next line.
      if (c == u'\t' && !edit_multiline(h)) return 0;
      if (c < 32 && c != u'\t') return 0;
      // Filters typing only; text from EM_REPLACESEL or WM_SETTEXT is not checked for digits.
      if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return 0;
      edit_replace(h, std::u16string(1, c), true);
      return 0;
    }
    case WM_KEYDOWN: {
      auto st = control_state<EditState>(h);
      if (!st) return 0;
      int n = int(window_text(h).size());
      bool shift = GetKeyState(VK_SHIFT) < 0;
      int caret = st->selEnd;
      switch (wp) {
        case VK_DELETE:
          if (control_style(h) & ES_READONLY) return 0;
          // Delete without a selection takes the character after the caret by selecting it first,
          // and does nothing at the end of the text.
          if (st->selStart == st->selEnd) {
            if (st->selEnd >= n) return 0;
            st->selEnd += 1;
          }
          edit_replace(h, u"", true);
          return 0;
        case VK_LEFT: caret = std::max(0, caret - 1); break;
        case VK_RIGHT: caret = std::min(n, caret + 1); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = n; break;
        default: return 0;
      }
      // With Shift held selStart stays as the anchor and just the caret moves: from 2, Shift and
      // Right give 2 to 3. Without Shift both move, which drops the selection.
      if (!shift) st->selStart = caret;
      st->selEnd = caret;
      return 0;
    }
    case WM_ENABLE: {  // a disabled edit shows the face colour and grey text
      LRESULT r = DefWindowProcW(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_SETFOCUS: notify_parent_command(h, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: notify_parent_command(h, EN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN: SetFocus(h); return 0;
    case WM_PAINT: {
      auto st = control_state<EditState>(h);
      std::u16string t = window_text(h);
      if (st && st->firstLine > 0 && edit_multiline(h)) {  // drawn from the first line shown
        const auto lines = edit_lines(t);
        // The text can have become shorter since firstLine was last clamped, hence the test before
        // indexing.
        if (size_t(st->firstLine) < lines.size()) t = t.substr(size_t(lines[size_t(st->firstLine)].first));
      }
      // Comes after the cut above, because masking also replaces the line breaks that edit_lines
      // needs to find the first line shown.
      if (st && st->password) t.assign(t.size(), st->password);
      // Read-only and disabled edits ask the parent for the static colour, editable ones for the
      // edit colour.
      bool ro = (control_style(h) & ES_READONLY) || !IsWindowEnabled(h);
      const UINT format = edit_multiline(h) ? DT_LEFT | DT_WORDBREAK : DT_LEFT | DT_SINGLELINE | DT_VCENTER;
      // A DC in wParam: the edit paints into it (an off-screen copy), its update region untouched.
      if (wp) paint_plain_into(h, reinterpret_cast<HDC>(wp), ro ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, t, format, nullptr);
      else paint_plain(h, ro ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, t, format);
      return 0;
    }
    // The coordinates are signed 16-bit values: a point left of the edit, as during a drag, must
    // come out negative.
    case EM_CHARFROMPOS: return edit_char_from_pos(h, short(LOWORD(lp)), short(HIWORD(lp)));
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---- List box ---------------------------------------------------------------------------------

struct ListState {
  ItemList list;
  // Index of the first item shown. Hit tests, item rectangles and painting all start from it.
  int top = 0;
  int caret = 0;
  // Pixels per row, used to turn a pointer position into an item and an item into a rectangle.
  int itemHeight = 16;
};

// Both multiple-selection styles are treated alike: choosing an item toggles it.
bool lb_multi(HWND h) { return (control_style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// Window procedure of the list box class. The LB_* messages are the program's way in and send no
// notifications; mouse and keys go through listbox_user_select, which does.
LRESULT CALLBACK listbox_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto st = msg == WM_NCCREATE ? nullptr : control_state<ListState>(h);
  auto text_arg = [&] {
    return lp ? std::u16string(reinterpret_cast<LPCWSTR>(lp)) : std::u16string();
  };
  // Messages that come before WM_NCCREATE find no state and get the default handling, so the cases
  // below may use `st` without a test.
  if (msg != WM_NCCREATE && !st) return DefWindowProcW(h, msg, wp, lp);
  // Counted before the message is handled; cases that add or remove items return their own results
  // instead.
  int n = st ? int(st->list.items.size()) : 0;
  auto redraw = [&] { InvalidateRect(h, nullptr, TRUE); };
  switch (msg) {
    case WM_NCCREATE:
      set_control_state(h, std::make_shared<ListState>());
      return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: {
      // LBS_SORT decides between a sorted place and the end. LB_INSERTSTRING below puts the item
      // where it is told, sorted or not.
      int i = st->list.add(text_arg(), (control_style(h) & LBS_SORT) != 0);
      redraw();
      return i;
    }
    case LB_INSERTSTRING: {
      int i = st->list.insert(int(LONG(wp)), text_arg());
      redraw();
      return i < 0 ? LB_ERR : i;
    }
    case LB_DELETESTRING: {
      int r = st->list.remove(int(LONG(wp)));
      redraw();
      return r < 0 ? LB_ERR : r;
    }
    case LB_RESETCONTENT:
      st->list.items.clear();
      st->list.cur = -1;
      st->top = 0;
      redraw();
      return 0;
    case LB_GETCOUNT: return n;
    // With multiple selection there is no single current item, so the answer is the caret's index.
    case LB_GETCURSEL:
      if (lb_multi(h)) return n ? st->caret : LB_ERR;
      return st->list.cur < 0 ? LB_ERR : st->list.cur;
    case LB_SETCURSEL: {
      if (lb_multi(h)) return LB_ERR;
      int i = int(LONG(wp));
      // An index outside the list, -1 among them, clears the selection, and the answer is then
      // LB_ERR although the message has been carried out.
      st->list.cur = (i >= 0 && i < n) ? i : -1;
      if (st->list.cur >= 0) st->caret = i;
      redraw();
      return st->list.cur < 0 ? LB_ERR : i;
    }
    case LB_GETTEXT: {
      LRESULT r = st->list.get_text(int(LONG(wp)), reinterpret_cast<LPWSTR>(lp));
      return r < 0 ? LB_ERR : r;
    }
    case LB_GETTEXTLEN: {
      LRESULT r = st->list.get_text(int(LONG(wp)), nullptr);
      return r < 0 ? LB_ERR : r;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      int i = st->list.find(int(LONG(wp)), reinterpret_cast<LPCWSTR>(lp), msg == LB_FINDSTRINGEXACT);
      return i < 0 ? LB_ERR : i;
    }
    case LB_SELECTSTRING: {
      if (lb_multi(h)) return LB_ERR;
      // Matches the beginning of an item, starting after the index in wParam and wrapping round to
      // the top.
      int i = st->list.find(int(LONG(wp)), reinterpret_cast<LPCWSTR>(lp), false);
      if (i < 0) return LB_ERR;
      st->list.cur = st->caret = i;
      redraw();
      return i;
    }
    case LB_SETITEMDATA: {
      int i = int(LONG(wp));
      if (i < 0 || i >= n) return LB_ERR;
      st->list.items[size_t(i)].data = lp;
      return 0;
    }
    case LB_GETITEMDATA: {
      int i = int(LONG(wp));
      if (i < 0 || i >= n) return LB_ERR;
      return st->list.items[size_t(i)].data;
    }
    // For the multiple kinds: wParam says whether to select or to clear, lParam names the item,
    // and -1 means the whole list, in which case the caret stays.
    case LB_SETSEL: {
      if (!lb_multi(h)) return LB_ERR;
      int i = int(LONG(lp));
      if (i == -1) {
        for (auto& it : st->list.items) it.sel = wp != 0;
      } else {
        if (i < 0 || i >= n) return LB_ERR;
        st->list.items[size_t(i)].sel = wp != 0;
        st->caret = i;
      }
      redraw();
      return 0;
    }
    case LB_GETSEL: {
      int i = int(LONG(wp));
      if (i < 0 || i >= n) return LB_ERR;
      return lb_multi(h) ? (st->list.items[size_t(i)].sel ? 1 : 0) : (st->list.cur == i ? 1 : 0);
    }
    case LB_GETSELCOUNT: {
      if (!lb_multi(h)) return LB_ERR;
      return std::count_if(st->list.items.begin(), st->list.items.end(), [](const Item& i) { return i.sel; });
    }
    case LB_GETSELITEMS: {
      if (!lb_multi(h)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lp);
      int k = 0;
      // wParam is the capacity of the caller's array, so at most that many indexes are written, in
      // ascending order.
      for (int i = 0; i < n && k < int(wp); ++i)
        if (st->list.items[size_t(i)].sel) out[k++] = i;
      return k;
    }
    case LB_SELITEMRANGE: {
      if (!lb_multi(h)) return LB_ERR;
      int a = LOWORD(lp), b = HIWORD(lp);
      // The two ends may come in either order, and the part of the range past the last item is
      // ignored.
      for (int i = std::min(a, b); i <= std::max(a, b) && i < n; ++i) st->list.items[size_t(i)].sel = wp != 0;
      redraw();
      return 0;
    }
    case LB_SETTOPINDEX:
      // max(n, 1) lets index 0 pass on an empty list.
      if (int(LONG(wp)) < 0 || int(LONG(wp)) >= std::max(n, 1)) return LB_ERR;
      st->top = int(LONG(wp));
      redraw();
      return 0;
    case LB_GETTOPINDEX: return st->top;
    case LB_SETCARETINDEX:
      if (int(LONG(wp)) < 0 || int(LONG(wp)) >= n) return LB_ERR;
      st->caret = int(LONG(wp));
      return 0;
    case LB_GETCARETINDEX: return st->caret;
    case LB_SETITEMHEIGHT:
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
      st->itemHeight = LOWORD(lp);
      return 0;
    case LB_GETITEMHEIGHT: return st->itemHeight;
    case LB_GETITEMRECT: {
      int i = int(LONG(wp));
      auto* r = reinterpret_cast<RECT*>(lp);
      // In an empty list any index from 0 up is accepted and gives the place such a row would
      // have.
      if (!r || i < 0 || (i >= n && n > 0)) return LB_ERR;
      // With rows of 16 pixels and top = 2, item 3 gives 16 to 32. An item above the first shown
      // gets negative coordinates.
      RECT cr;
      GetClientRect(h, &cr);
      *r = {0, (i - st->top) * st->itemHeight, cr.right, (i - st->top + 1) * st->itemHeight};
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(h);
      // For y = 35, rows of 16 and top = 2 this is 2 + 35 / 16 = 4. A press below the last item
      // falls out at the range check and changes nothing.
      int i = st->top + GET_Y_LPARAM(lp) / std::max(1, st->itemHeight);
      if (i < 0 || i >= n) return 0;
      listbox_user_select(h, i, msg == WM_LBUTTONDBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      if (!n) return 0;
      // Where the arrow keys start from: the caret with multiple selection, else the selected
      // item, or 0 when there is none.
      int cur = lb_multi(h) ? st->caret : std::max(st->list.cur, 0);
      int i = cur;
      switch (wp) {
        case VK_UP: i = std::max(0, cur - 1); break;
        // With nothing selected Down takes the first item; cur was raised to 0 above, so adding 1
        // would skip it.
        case VK_DOWN: i = std::min(n - 1, st->list.cur < 0 && !lb_multi(h) ? 0 : cur + 1); break;
        case VK_HOME: i = 0; break;
        case VK_END: i = n - 1; break;
        case VK_SPACE:
          if (lb_multi(h)) listbox_user_select(h, cur, false);
          return 0;
        default: return 0;
      }
      // With multiple selection the arrows move just the caret, and the space bar toggles the item
      // there. With single selection the arrows select at once, and a key that leads nowhere new
      // sends no notification.
      if (lb_multi(h)) st->caret = i;
      else if (i != st->list.cur) listbox_user_select(h, i, false);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (control_style(h) & LBS_NOTIFY) notify_parent_command(h, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      // The items from the first shown onwards are joined into one text with line breaks, which
      // paint_plain draws in a single call. DT_NOPREFIX there keeps an ampersand in an item as it
      // is.
      std::u16string all;
      for (int i = st->top; i < n; ++i) {
        all += st->list.items[size_t(i)].text;
        all += u"\n";
      }
      if (control_style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))
        owner_draw(h, ODT_LISTBOX, UINT(std::max(st->list.cur, 0)), 0, st->list.cur >= 0 ? ULONG_PTR(st->list.items[size_t(st->list.cur)].data) : 0);
      else
        paint_plain(h, WM_CTLCOLORLISTBOX, all, DT_LEFT | DT_NOPREFIX);
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---- Combo box --------------------------------------------------------------------------------

struct ComboState {
  ItemList list;
  // The wanted state, set before the list window exists. While the parent handles CBN_DROPDOWN
  // this is true and `popup` still null.
  bool dropped = false;
  // Applies to characters typed into the combo box.
  UINT limit = 0x7FFFFFFE;
  int itemHeight = 16;
  int droppedHeight = 0;  // a drop-down's height with its list shown, as its template gave it
  HWND popup = nullptr;   // the open list of a drop-down, a pop-up window of its own
  int hot = -1;           // the row of the open list under the pointer or the arrow keys
  int top = 0;            // the open list's first row shown
};

// An open drop-down's list shows at most this many rows, as the platform's controls do.
constexpr int kDropRows = 30;

// The two low style bits tell simple, drop-down and drop-down list apart: CBS_SIMPLE, CBS_DROPDOWN
// and CBS_DROPDOWNLIST are 1, 2 and 3.
DWORD combo_kind(HWND h) { return control_style(h) & 3; }

// The height of a line of the control's font (as select_font chooses it); 0 without a DC.
int font_height(HWND h) {
  HDC dc = GetDC(h);
  if (!dc) return 0;
  HGDIOBJ old = select_font(h, dc);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return int(tm.tmHeight);
}

// A closed drop-down shows only its selection field: one line of its font and a margin.
int combo_field_height(HWND h) {
  const int line = font_height(h);
  // A font 16 pixels high gives a field of 24. The 20 serves when no DC or no metrics could be
  // had.
  return line > 0 ? line + 8 : 20;
}

// Keeps the width and sets the field's height. The WM_WINDOWPOSCHANGING this causes sees a height
// equal to the field's, so it does not take it for a new list height and droppedHeight survives.
void combo_fit_field(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  SetWindowPos(h, nullptr, 0, 0, r.right - r.left, combo_field_height(h), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The selection field: a sunken edge, the text, and the drop button at the right.
void paint_combo_field(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc) {
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, parent_brush(h, dc, WM_CTLCOLOREDIT));
    // BF_ADJUST leaves rc as the area within the edge, so button and text do not draw over it.
    DrawEdge(dc, &rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // In a very narrow combo box the drop button takes the whole width instead of reaching past
    // the left edge.
    const int bw = std::min(GetSystemMetrics(SM_CXVSCROLL), int(rc.right - rc.left));
    RECT button{rc.right - bw, rc.top, rc.right, rc.bottom};
    paint_arrow_button(dc, button, VK_DOWN, IsWindowEnabled(h));
    // Ends a pixel before the button, which also makes DrawTextW clip a long text there.
    RECT text{rc.left + 2, rc.top, button.left - 1, rc.bottom};
    HGDIOBJ old = select_font(h, dc);
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    std::u16string t = window_text(h);
    DrawTextW(dc, t.c_str(), int(t.size()), &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
  }
  EndPaint(h, &ps);
}

// The height of one row of a drop-down's open list: a line of the combo box's font.
int combo_row_height(HWND h) {
  const int line = font_height(h);
  return line > 0 ? line + 2 : 16;
}

// An empty list still opens with one blank row, because a height without rows would leave nothing
// but the frame.
int combo_visible_rows(const ComboState& st) { return std::clamp(int(st.list.items.size()), 1, kDropRows); }

// Keeps the hot row among the rows the open list shows.
void combo_scroll_to_hot(ComboState& st) {
  const int rows = combo_visible_rows(st);
  // Moves as little as needed. With 30 rows shown from 0 and hot = 35, top becomes 6, and rows 6
  // to 35 show. A hot of -1 moves nothing.
  if (st.hot >= 0 && st.hot < st.top) st.top = st.hot;
  if (st.hot >= st.top + rows) st.top = st.hot - rows + 1;
  // Prevents blank rows after the last item when the list has become shorter, and never lets top
  // go below 0.
  st.top = std::clamp(st.top, 0, std::max(0, int(st.list.items.size()) - rows));
}

// The open list lies under the field, as wide as the combo box, with a row for each item up to the
// most it shows; above the field when it would pass the screen's bottom. It is a pop-up owned by the
// combo box's top-level window and takes neither the activation nor the focus: the keys stay with
// the combo box.
void combo_open_list(HWND h, ComboState& st) {
  RECT field;
  GetWindowRect(h, &field);
  // The two extra pixels are the frame's top and bottom lines.
  const int height = combo_visible_rows(st) * combo_row_height(h) + 2;
  int y = field.bottom;
  // It goes above only if it fits there whole; when neither place is large enough it stays below.
  if (y + height > GetSystemMetrics(SM_CYSCREEN) && field.top - height >= 0) y = field.top - height;
  // The marked row starts on the selection and is scrolled into view before the window exists, so
  // the first paint is already right.
  st.hot = st.list.cur;
  st.top = 0;
  combo_scroll_to_hot(st);
  // The last argument hands the combo box to drop_list_proc, which picks it up in WM_NCCREATE. The
  // owner must be a top-level window, hence GA_ROOT.
  st.popup = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ComboLBox", u"", WS_POPUP, field.left, y,
                             field.right - field.left, height, GetAncestor(h, GA_ROOT), nullptr, nullptr, h);
  // SW_SHOWNA shows the list without activating it, so the focus does not leave the combo box;
  // losing it would close the list at once.
  if (st.popup) ShowWindow(st.popup, SW_SHOWNA);
}

// The fields are cleared before the window is destroyed, so a call made during the destruction
// finds nothing left to close. The popup may already be gone together with its owner, which is why
// it is checked first.
void combo_close_list(ComboState& st) {
  HWND popup = st.popup;
  st.popup = nullptr;
  st.hot = -1;
  if (popup && IsWindow(popup)) DestroyWindow(popup);
}

void combo_set_hot(ComboState& st, int row) {
  const int n = int(st.list.items.size());
  if (!n) return;
  // Callers may pass a row beyond either end, as the arrow and page keys do; it stops at the first
  // or last item.
  st.hot = std::clamp(row, 0, n - 1);
  combo_scroll_to_hot(st);
  if (st.popup) InvalidateRect(st.popup, nullptr, TRUE);
}

// The open list's window: a frame round the combo box's items, one row each, the hot row
// highlighted; a press marks a row, its release there chooses it (the list closes).
LRESULT CALLBACK drop_list_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The list keeps no items of its own. Its state is just the combo box's handle, taken from the
  // creation parameter.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    set_control_state(h, std::make_shared<HWND>(cs ? static_cast<HWND>(cs->lpCreateParams) : nullptr));
    return DefWindowProcW(h, msg, wp, lp);
  }
  auto owner = control_state<HWND>(h);
  HWND combo = owner ? *owner : nullptr;
  // Looked up for each message, so once the combo box's state is gone the list falls back to
  // default handling and no longer touches the items.
  auto st = combo ? control_state<ComboState>(combo) : nullptr;
  if (!st) return DefWindowProcW(h, msg, wp, lp);
  auto row_at = [&](LPARAM at) {
    // Takes off the frame's top line. With rows of 18, y = 35 gives 34 / 18 = 1, the second row
    // shown. The frame itself gives -1, which the callers reject.
    const int y = GET_Y_LPARAM(at) - 1;
    return y < 0 ? -1 : st->top + y / combo_row_height(combo);
  };
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: {
      const int row = row_at(lp);
      // The pointer marks a row merely by passing over it. A repaint is asked for only when the
      // row changes, as mouse moves come in great numbers.
      if (row >= 0 && row < int(st->list.items.size()) && row != st->hot) combo_set_hot(*st, row);
      return 0;
    }
    case WM_LBUTTONUP: {
      const int row = row_at(lp);
      // Choosing closes the list, which destroys this very window during the call, so nothing
      // after it may use `h`. A release off the items leaves the list open.
      if (row >= 0 && row < int(st->list.items.size())) combobox_user_select(combo, row);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(h, &ps)) {
        RECT rc;
        GetClientRect(h, &rc);
        FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
        // The rows use the combo box's font and row height, the same ones that sized this window.
        HGDIOBJ old = select_font(combo, dc);
        SetBkMode(dc, TRANSPARENT);
        const int line = combo_row_height(combo);
        FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
        // Stops at the last item or at the frame's bottom line, whichever comes first.
        for (int i = st->top, y = 1; i < int(st->list.items.size()) && y < rc.bottom - 1; ++i, y += line) {
          RECT row{1, y, rc.right - 1, std::min<int>(y + line, rc.bottom - 1)};
          const bool hot = i == st->hot;
          if (hot) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
          // Set for each row, because the colour stays in the DC and the row after the highlighted
          // one would otherwise inherit its colour.
          SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
          RECT text{row.left + 2, row.top, row.right - 2, row.bottom};
          const std::u16string& t = st->list.items[size_t(i)].text;
          DrawTextW(dc, t.c_str(), int(t.size()), &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        SelectObject(dc, old);
      }
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// Makes the shown text follow the selection; no selection gives an empty text. It writes to the
// window directly, because for a drop-down list WM_SETTEXT looks up an item and then calls this
// function, which would go round in a circle. The caller repaints where needed.
void combo_set_text_from_selection(HWND h, const ComboState& st) {
  WmGuard g(wm_lock());
  if (auto w = get_window(h)) w->text = st.list.cur >= 0 ? st.list.items[size_t(st.list.cur)].text : std::u16string();
}

// Window procedure of the combo box class. Opening and closing go through CB_SHOWDROPDOWN, so the
// list window, `dropped` and the parent's notifications stay in step; choices by the user go
// through combobox_user_select.
LRESULT CALLBACK combobox_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto st = msg == WM_NCCREATE ? nullptr : control_state<ComboState>(h);
  if (msg != WM_NCCREATE && !st) return DefWindowProcW(h, msg, wp, lp);
  int n = st ? int(st->list.items.size()) : 0;
  auto text_arg = [&] { return lp ? std::u16string(reinterpret_cast<LPCWSTR>(lp)) : std::u16string(); };
  switch (msg) {
    case WM_NCCREATE: {
      set_control_state(h, std::make_shared<ComboState>());
      // The default handling runs first because it gives the window its creation text, which is
      // then cleared for a drop-down list.
      LRESULT r = DefWindowProcW(h, msg, wp, lp);
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      // A drop-down list shows only its selection; its template text is no text of its own.
      if (cs && (cs->style & 3) == CBS_DROPDOWNLIST) {
        WmGuard g(wm_lock());
        if (auto w = get_window(h)) w->text.clear();
      }
      return r;
    }
    case WM_CREATE:
      // A drop-down's window is its selection field; the height it was made with is the list's.
      if (auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp); cs && combo_kind(h) != CBS_SIMPLE) {
        st->droppedHeight = cs->cy;
        combo_fit_field(h);
      }
      return 0;
    case WM_SETFONT: {
      // The font is stored first, since the field's new height is computed from it.
      LRESULT r = DefWindowProcW(h, msg, wp, lp);
      if (combo_kind(h) != CBS_SIMPLE) combo_fit_field(h);
      return r;
    }
    case WM_WINDOWPOSCHANGING: {
      // A new height given to a drop-down is its list's; the field keeps the font's height.
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (pos && combo_kind(h) != CBS_SIMPLE && !(pos->flags & SWP_NOSIZE)) {
        const int field = combo_field_height(h);
        // A height equal to the field's is no news of the list, for instance when only the width
        // changes or combo_fit_field itself resizes. Any other height is remembered for the list
        // and replaced by the field's.
        if (pos->cy != field) {
          st->droppedHeight = pos->cy;
          pos->cy = field;
        }
      }
      return 0;
    }
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return CB_ERR;
      // With the list open the answer is the rectangle around both list and field, whether the
      // list lies below or above.
      if (st->popup && GetWindowRect(st->popup, r)) {
        RECT field;
        GetWindowRect(h, &field);
        r->top = std::min(r->top, field.top);
        r->bottom = std::max(r->bottom, field.bottom);
        return TRUE;
      }
      GetWindowRect(h, r);
      // With the list closed the area is worked out from the height given at creation or by a
      // later resize, and is never smaller than the field.
      if (combo_kind(h) != CBS_SIMPLE) r->bottom = std::max(r->bottom, r->top + st->droppedHeight);
      return TRUE;
    }
    case WM_GETDLGCODE:
      // An open list takes Enter and Escape itself: they choose or close it, not the dialog.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (combo_kind(h) != CBS_DROPDOWNLIST ? DLGC_HASSETSEL : 0) |
             (st->dropped ? DLGC_WANTALLKEYS : 0);
    case CB_ADDSTRING: return st->list.add(text_arg(), (control_style(h) & CBS_SORT) != 0);
    case CB_INSERTSTRING: {
      int i = st->list.insert(int(LONG(wp)), text_arg());
      return i < 0 ? CB_ERR : i;
    }
    case CB_DELETESTRING: {
      // Asked before the removal, which changes `cur`.
      bool wasCur = st->list.cur == int(LONG(wp));
      int r = st->list.remove(int(LONG(wp)));
      // A drop-down list shows nothing but its selection, so its text goes with the item. The
      // other kinds keep what stands in their field.
      if (wasCur && combo_kind(h) == CBS_DROPDOWNLIST) combo_set_text_from_selection(h, *st);
      return r < 0 ? CB_ERR : r;
    }
    case CB_RESETCONTENT:
      st->list.items.clear();
      st->list.cur = -1;
      if (combo_kind(h) == CBS_DROPDOWNLIST) combo_set_text_from_selection(h, *st);
      return CB_OKAY;
    case CB_GETCOUNT: return n;
    case CB_GETCURSEL: return st->list.cur < 0 ? CB_ERR : st->list.cur;
    case CB_SETCURSEL: {
      int i = int(LONG(wp));
      // An index out of range, such as -1, clears both the selection and the text and is answered
      // with CB_ERR. No CBN_SELCHANGE is sent, because the program made the change.
      st->list.cur = (i >= 0 && i < n) ? i : -1;
      combo_set_text_from_selection(h, *st);
      InvalidateRect(h, nullptr, TRUE);
      return st->list.cur < 0 ? CB_ERR : i;
    }
    case CB_GETLBTEXT: {
      LRESULT r = st->list.get_text(int(LONG(wp)), reinterpret_cast<LPWSTR>(lp));
      return r < 0 ? CB_ERR : r;
    }
    case CB_GETLBTEXTLEN: {
      LRESULT r = st->list.get_text(int(LONG(wp)), nullptr);
      return r < 0 ? CB_ERR : r;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
      int i = st->list.find(int(LONG(wp)), reinterpret_cast<LPCWSTR>(lp), msg == CB_FINDSTRINGEXACT);
      return i < 0 ? CB_ERR : i;
    }
    case CB_SELECTSTRING: {
      int i = st->list.find(int(LONG(wp)), reinterpret_cast<LPCWSTR>(lp), false);
      if (i < 0) return CB_ERR;
      st->list.cur = i;
      combo_set_text_from_selection(h, *st);
      InvalidateRect(h, nullptr, TRUE);
      return i;
    }
    case CB_SETITEMDATA: {
      int i = int(LONG(wp));
      if (i < 0 || i >= n) return CB_ERR;
      st->list.items[size_t(i)].data = lp;
      return CB_OKAY;
    }
    case CB_GETITEMDATA: {
      int i = int(LONG(wp));
      if (i < 0 || i >= n) return CB_ERR;
      return st->list.items[size_t(i)].data;
    }
    case CB_SHOWDROPDOWN:
      if (combo_kind(h) == CBS_SIMPLE) return TRUE;
      // Acts only on a change, so a second request to close, as when the focus goes while a choice
      // is being made, sends no second CBN_CLOSEUP.
      if (bool(wp) != st->dropped) {
        st->dropped = wp != 0;
        // The parent hears of the drop before the list shows (it may fill the list then), and of
        // the close once the list has gone.
        if (st->dropped) {
          notify_parent_command(h, CBN_DROPDOWN);
          // Tested again because the parent may have closed the list, or opened and closed it,
          // while handling CBN_DROPDOWN.
          if (st->dropped && !st->popup) combo_open_list(h, *st);
        } else {
          combo_close_list(*st);
          notify_parent_command(h, CBN_CLOSEUP);
        }
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return st->dropped;
    case CB_LIMITTEXT:
      st->limit = wp ? UINT(wp) : 0x7FFFFFFE;
      return TRUE;
    case CB_SETITEMHEIGHT:
      st->itemHeight = int(LONG(lp));
      return 0;
    case CB_GETITEMHEIGHT: return st->itemHeight;
    case WM_SETTEXT: {
      if (combo_kind(h) == CBS_DROPDOWNLIST) {
        // The shown text of a drop-down list is its selection: setting a text selects a match.
        int i = st->list.find(-1, reinterpret_cast<LPCWSTR>(lp), true);
        // Without an item of exactly this text, apart from case, both selection and text stay as
        // they are.
        if (i < 0) return CB_ERR;
        st->list.cur = i;
        combo_set_text_from_selection(h, *st);
        return TRUE;
      }
      return DefWindowProcW(h, msg, wp, lp);
    }
    case WM_CHAR: {
      if (combo_kind(h) == CBS_DROPDOWNLIST) {
        // A typed character selects the next item starting with it.
        WCHAR s[2] = {WCHAR(wp), 0};
        int i = st->list.find(st->list.cur, s, false);
        if (i >= 0 && i != st->list.cur) combobox_user_select(h, i);
        return 0;
      }
      std::u16string t = window_text(h);
      WCHAR c = WCHAR(wp);
      // Backspace removes the last character and other printable characters are added at the end;
      // control characters are ignored.
      if (c == 8) {
        if (!t.empty()) t.pop_back();
      } else if (c >= 32) {
        if (t.size() >= st->limit) return 0;
        t.push_back(c);
      } else {
        return 0;
      }
      {
        // Stored under the lock and directly; the lock is released before the parent hears of the
        // edit.
        WmGuard g(wm_lock());
        if (auto w = get_window(h)) w->text = t;
      }
      notify_parent_command(h, CBN_EDITUPDATE);
      notify_parent_command(h, CBN_EDITCHANGE);
      return 0;
    }
    case WM_KEYDOWN: {
      if (combo_kind(h) != CBS_SIMPLE && wp == VK_F4) {
        SendMessageW(h, CB_SHOWDROPDOWN, !st->dropped, 0);
        return 0;
      }
      // While the list is open the keys move just the hot row, and the selection changes only with
      // Enter. With the list closed the same keys select at once, in the code after this block.
      if (st->dropped) {
        // The keys move through the open list; Enter chooses the marked row, Escape closes the
        // list and leaves the selection as it was.
        switch (wp) {
          case VK_DOWN: combo_set_hot(*st, st->hot + 1); return 0;
          case VK_UP: combo_set_hot(*st, st->hot < 0 ? 0 : st->hot - 1); return 0;
          case VK_HOME: combo_set_hot(*st, 0); return 0;
          case VK_END: combo_set_hot(*st, n - 1); return 0;
          // A page is one row less than is shown: with 30 rows and the mark on row 0 it goes to
          // row 29. combo_set_hot stops it at the last item.
          case VK_NEXT: combo_set_hot(*st, st->hot + combo_visible_rows(*st) - 1); return 0;
          case VK_PRIOR: combo_set_hot(*st, st->hot - combo_visible_rows(*st) + 1); return 0;
          case VK_RETURN:
            // combobox_user_select closes the list itself; without a marked row Enter just closes
            // it.
            if (st->hot >= 0 && st->hot < n) combobox_user_select(h, st->hot);
            else SendMessageW(h, CB_SHOWDROPDOWN, FALSE, 0);
            return 0;
          case VK_ESCAPE:
            SendMessageW(h, CB_SHOWDROPDOWN, FALSE, 0);
            // Follows the CBN_CLOSEUP that closing the list has sent.
            notify_parent_command(h, CBN_SELENDCANCEL);
            return 0;
          default: return 0;
        }
      }
      if (!n) return 0;
      int i = st->list.cur;
      // With no selection i is -1, so Down gives the first item; Up is held at 0 and gives the
      // same.
      if (wp == VK_DOWN) i = std::min(n - 1, i + 1);
      else if (wp == VK_UP) i = std::max(0, i - 1);
      else if (wp == VK_HOME) i = 0;
      else if (wp == VK_END) i = n - 1;
      else return 0;
      if (i != st->list.cur) combobox_user_select(h, i);
      return 0;
    }
    case WM_SETFOCUS: notify_parent_command(h, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // The list goes before CBN_KILLFOCUS is sent, so the parent gets CBN_CLOSEUP first.
      if (st->dropped) SendMessageW(h, CB_SHOWDROPDOWN, FALSE, 0);
      notify_parent_command(h, CBN_KILLFOCUS);
      return 0;
    case WM_SHOWWINDOW:
    case WM_ENABLE:
      // A list stays open only over a combo box that can take its choice.
      if (!wp && st->dropped) SendMessageW(h, CB_SHOWDROPDOWN, FALSE, 0);
      return DefWindowProcW(h, msg, wp, lp);
    case WM_DESTROY:
      // Cleared by hand instead of through CB_SHOWDROPDOWN, so a combo box being destroyed sends
      // no CBN_CLOSEUP. The popup is a window of its own and has to be destroyed here.
      st->dropped = false;
      combo_close_list(*st);
      return DefWindowProcW(h, msg, wp, lp);
    case WM_LBUTTONDOWN:
      SetFocus(h);
      // `dropped` is read after SetFocus, so whatever the focus change did to the list is taken
      // into account. A press on the field of an open list closes it.
      SendMessageW(h, CB_SHOWDROPDOWN, !st->dropped, 0);
      return 0;
    case WM_PAINT:
      if (combo_kind(h) == CBS_SIMPLE) paint_plain(h, WM_CTLCOLOREDIT, window_text(h), DT_LEFT | DT_SINGLELINE | DT_VCENTER);
      else paint_combo_field(h);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---- Scroll bar -------------------------------------------------------------------------------

int clamp_pos(const ScrollData& s, int pos) {
  int maxPos = s.max - std::max<int>(int(s.page) - 1, 0);
  return std::clamp(pos, s.min, std::max(s.min, maxPos));
}

// Applies SCROLLINFO to scroll data; returns the new position.
int apply_info(ScrollData& s, const SCROLLINFO& si) {
  if (si.fMask & SIF_RANGE) {
    s.min = si.nMin;
    s.max = si.nMax;
  }
  // The page is limited to the number of positions in the range, so a new range has to be stored
  // first. Position comes last because its limit depends on both.
  if (si.fMask & SIF_PAGE) s.page = std::min<UINT>(si.nPage, UINT(std::max(0, s.max - s.min + 1)));
  if (si.fMask & SIF_POS) s.pos = si.nPos;
  // Done whatever the mask says: a new range or page alone can push the old position out. Position
  // 95 in 0 to 99 becomes 90 when the page is set to 10.
  s.pos = clamp_pos(s, s.pos);
  return s.pos;
}

// Fills in just the fields named in the caller's mask and leaves the others as they were.
void read_info(const ScrollData& s, SCROLLINFO& si) {
  if (si.fMask & SIF_RANGE) {
    si.nMin = s.min;
    si.nMax = s.max;
  }
  if (si.fMask & SIF_PAGE) si.nPage = s.page;
  if (si.fMask & SIF_POS) si.nPos = s.pos;
  if (si.fMask & SIF_TRACKPOS) si.nTrackPos = s.trackPos;
}

// Window procedure of the scroll bar class. Keys and pointer never change `pos` themselves: they
// send WM_HSCROLL or WM_VSCROLL to the parent, which answers by setting the position.
LRESULT CALLBACK scrollbar_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto st = msg == WM_NCCREATE ? nullptr : control_state<ScrollData>(h);
  if (msg != WM_NCCREATE && !st) return DefWindowProcW(h, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE: {
      auto s = std::make_shared<ScrollData>();
      s->max = 100;
      set_control_state(h, s);
      return DefWindowProcW(h, msg, wp, lp);
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case SBM_SETPOS: {
      // The answer is the position before the change, as for SetScrollPos.
      int old = st->pos;
      st->pos = clamp_pos(*st, int(LONG(wp)));
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case SBM_GETPOS: return st->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = st->pos;
      st->min = int(LONG(wp));
      st->max = int(LONG(lp));
      // The old position may lie outside the new range.
      st->pos = clamp_pos(*st, st->pos);
      return old;
    }
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = st->min;
      if (lp) *reinterpret_cast<int*>(lp) = st->max;
      return 0;
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lp);
      // Without a structure nothing changes and the current position is the answer.
      if (!si) return st->pos;
      int r = apply_info(*st, *si);
      if (wp) InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lp);
      if (!si) return FALSE;
      read_info(*st, *si);
      return TRUE;
    }
    case WM_KEYDOWN: {
      // The control asks its parent to scroll; the parent moves the position.
      int code;
      switch (wp) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      HWND parent = control_parent(h);
      UINT m = (control_style(h) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
      if (parent) {
        SendMessageW(parent, m, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(h));
        // SB_ENDSCROLL closes each scroll action, so a parent that waits for the end of scrolling
        // before doing costly work is told here too.
        SendMessageW(parent, m, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(h));
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      // The pointer: an arrow asks for a line, the channel either side of the thumb for a page, the
      // thumb is dragged (SB_THUMBTRACK while it moves, SB_THUMBPOSITION where it is let go).
      const bool vert = (control_style(h) & SBS_VERT) != 0;
      // The layout along the bar, for a vertical one 200 long with arrows of 17: the thumb is 17
      // and the channel it can travel is 200 - 34 - 17 = 149. On a short bar each arrow is held to
      // half the length and the thumb to at least 8.
      RECT rc;
      GetClientRect(h, &rc);
      const int length = vert ? rc.bottom : rc.right;
      const int arrow = std::min(GetSystemMetrics(vert ? SM_CYVSCROLL : SM_CXHSCROLL), length / 2);
      const int thumb = std::max(8, std::min(arrow, length - 2 * arrow));
      // Channel and range are held to at least 1 because both serve as divisors below.
      const int channel = std::max(1, length - 2 * arrow - thumb);
      const int range = std::max(1, st->max - st->min);
      const int at = vert ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
      // Turns a pointer place into a position, with the pointer taken to hold the thumb's middle.
      // In the example above with range 0 to 100, p = 100 gives (100 - 17 - 8) * 100 / 149 = 50.
      // The product is 64 bits wide so that large ranges do not overflow.
      auto position_at = [&](int p) { return clamp_pos(*st, st->min + int((long long)(p - arrow - thumb / 2) * range / channel)); };
      HWND parent = control_parent(h);
      UINT m = vert ? WM_VSCROLL : WM_HSCROLL;
      auto tell = [&](int code, int pos) {
        // The message has just 16 bits for the position. A parent with a larger range can read the
        // full value with SIF_TRACKPOS, since trackPos is stored before each report.
        if (parent) SendMessageW(parent, m, MAKEWPARAM(code, WORD(pos)), reinterpret_cast<LPARAM>(h));
      };
      if (msg == WM_LBUTTONDOWN) {
        // The reverse of position_at: position 50 in the example puts the thumb at 17 + 50 * 149 /
        // 100 = 91, so it covers 91 to 107. The tests below run from the arrows inwards, and what
        // is left is the thumb.
        const int thumbAt = arrow + int((long long)(st->pos - st->min) * channel / range);
        int code;
        if (at < arrow) code = SB_LINEUP;
        else if (at >= length - arrow) code = SB_LINEDOWN;
        else if (at < thumbAt) code = SB_PAGEUP;
        else if (at >= thumbAt + thumb) code = SB_PAGEDOWN;
        else {
          // A press on the thumb begins a drag and sends nothing yet. trackPos starts at the
          // current position, so a drag that ends without a move reports where it began.
          st->trackPos = st->pos;
          st->dragging = true;
          SetCapture(h);
          return 0;
        }
        tell(code, 0);
        tell(SB_ENDSCROLL, 0);
        return 0;
      }
      // Moves without a drag, and releases after an arrow or page press, end here.
      if (!st->dragging) return 0;
      if (msg == WM_MOUSEMOVE) {
        st->trackPos = position_at(at);
        tell(SB_THUMBTRACK, st->trackPos);
        return 0;
      }
      // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED then returns at the test above;
      // otherwise the final position would be sent twice.
      st->dragging = false;
      // Only a release carries pointer coordinates. When the capture is lost, lParam is a window
      // handle, so the last tracked position is reported instead.
      if (msg == WM_LBUTTONUP) {
        st->trackPos = position_at(at);
        if (GetCapture() == h) ReleaseCapture();
      }
      tell(SB_THUMBPOSITION, st->trackPos);
      tell(SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_PAINT: paint_plain(h, WM_CTLCOLORSCROLLBAR, u"", 0); return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace ovw::user {

// Selection by the user, from the mouse or the keys. With multiple selection the item is toggled
// and always counts as changed; with single selection choosing the same item again is no change.
void listbox_user_select(HWND h, int index, bool doubleClick) {
  auto st = control_state<ListState>(h);
  if (!st || index < 0 || index >= int(st->list.items.size())) return;
  bool changed;
  if (lb_multi(h)) {
    st->list.items[size_t(index)].sel = !st->list.items[size_t(index)].sel;
    st->caret = index;
    changed = true;
  } else {
    changed = st->list.cur != index;
    st->list.cur = st->caret = index;
  }
  InvalidateRect(h, nullptr, TRUE);
  bool notify = (control_style(h) & LBS_NOTIFY) != 0;
  // Sent after the state is stored, so the parent reads the new selection, and only for a list box
  // with LBS_NOTIFY. A double click on a new item sends LBN_SELCHANGE first and then LBN_DBLCLK.
  if (notify && changed) notify_parent_command(h, LBN_SELCHANGE);
  if (notify && doubleClick) notify_parent_command(h, LBN_DBLCLK);
}

// A choice by the user, from the open list or from the keys of the combo box. A program's
// CB_SETCURSEL does not come this way and so sends nothing.
void combobox_user_select(HWND h, int index) {
  auto st = control_state<ComboState>(h);
  if (!st || index < 0 || index >= int(st->list.items.size())) return;
  st->list.cur = index;
  combo_set_text_from_selection(h, *st);
  InvalidateRect(h, nullptr, TRUE);
  // The parent hears of the choice first, with selection and text already updated, then of the
  // close, and last CBN_SELENDOK. `dropped` is read after this call because the parent may have
  // closed the list itself.
  notify_parent_command(h, CBN_SELCHANGE);
  if (st->dropped) SendMessageW(h, CB_SHOWDROPDOWN, FALSE, 0);
  notify_parent_command(h, CBN_SELENDOK);
}

// May be called any number of times and from several threads: call_once runs the registration
// once, and other callers wait until it has finished.
void register_system_classes() {
  static std::once_flag once;
  std::call_once(once, [] {
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR ibeam = LoadCursorW(nullptr, IDC_IBEAM);
    // CS_DBLCLKS is what makes the WM_LBUTTONDBLCLK cases above happen; without it a second click
    // would arrive as a plain press. The redraw flags repaint the whole button on a new size,
    // since its text is centred.
    register_system_class(WC_BUTTONW, button_proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC, 0, arrow);
    register_system_class(WC_STATICW, static_proc, CS_DBLCLKS | CS_PARENTDC, 0, arrow);
    register_system_class(WC_EDITW, edit_proc, CS_DBLCLKS | CS_PARENTDC, 0, ibeam);
    register_system_class(WC_LISTBOXW, listbox_proc, CS_DBLCLKS | CS_PARENTDC, 0, arrow);
    register_system_class(WC_COMBOBOXW, combobox_proc, CS_DBLCLKS | CS_PARENTDC | CS_VREDRAW | CS_HREDRAW, 0, arrow);
    // The class combo_open_list creates its window from; the name there and here must agree.
    register_system_class(u"ComboLBox", drop_list_proc, CS_DBLCLKS | CS_SAVEBITS, 0, arrow);
    register_system_class(WC_SCROLLBARW, scrollbar_proc, CS_DBLCLKS | CS_PARENTDC | CS_VREDRAW | CS_HREDRAW, 0, arrow);
    register_dialog_class();
    register_common_controls();
  });
}

}  // namespace ovw::user

// ---- Scroll bars of windows -------------------------------------------------------------------

namespace {
// Picks a window's own horizontal or vertical bar by using the SB_* value as the index, and gives
// null for an unknown window or any other bar. The pointer leads into the window's data, so
// callers hold wm_lock for as long as they use it.
ScrollData* window_bar(const WindowPtr& w, int bar) {
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
  return &w->scroll[bar];
}
}  // namespace

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!info) return 0;
  // A scroll bar control keeps its data in its own state, so the request becomes a message; the
  // rest of the function serves the bars in a window's frame.
  if (bar == SB_CTL) return int(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  int pos;
  bool show;
  {
    // The lock covers just the data. ShowScrollBar below changes the style and sends WM_SIZE,
    // which must not happen while it is held, so the result is carried out in `pos` and `show`.
    WmGuard g(wm_lock());
    ScrollData* s = window_bar(get_window(hwnd), bar);
    if (!s) return 0;
    pos = apply_info(*s, *info);
    // The bar shows while its range holds more than a page, and goes when it holds no more.
    show = s->max > s->min && s->page <= UINT(s->max - s->min);
  }
  // With ten positions, 0 to 9, a page of 10 hides the bar and a page of 9 shows it.
  // SIF_DISABLENOSCROLL leaves the bar's visibility alone.
  if (!(info->fMask & SIF_DISABLENOSCROLL)) ShowScrollBar(hwnd, bar, show);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!info) return FALSE;
  if (bar == SB_CTL) return BOOL(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  WmGuard g(wm_lock());
  ScrollData* s = window_bar(get_window(hwnd), bar);
  if (!s) return FALSE;
  // The caller's mask chooses the fields; the others in its structure stay untouched.
  read_info(*s, *info);
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  if (bar == SB_CTL) return int(SendMessageW(hwnd, SBM_SETPOS, WPARAM(pos), redraw));
  WmGuard g(wm_lock());
  ScrollData* s = window_bar(get_window(hwnd), bar);
  if (!s) return 0;
  int old = s->pos;
  // The position is held to the range and page in force, while the answer is the one before the
  // change.
  s->pos = clamp_pos(*s, pos);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  if (bar == SB_CTL) return int(SendMessageW(hwnd, SBM_GETPOS, 0, 0));
  WmGuard g(wm_lock());
  ScrollData* s = window_bar(get_window(hwnd), bar);
  return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (bar == SB_CTL) {
    SendMessageW(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, WPARAM(minPos), LPARAM(maxPos));
    return TRUE;
  }
  WmGuard g(wm_lock());
  ScrollData* s = window_bar(get_window(hwnd), bar);
  if (!s) return FALSE;
  s->min = minPos;
  s->max = maxPos;
  // The range may have shrunk below the old position.
  s->pos = clamp_pos(*s, s->pos);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
  if (bar == SB_CTL) {
    SendMessageW(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
    return TRUE;
  }
  WmGuard g(wm_lock());
  ScrollData* s = window_bar(get_window(hwnd), bar);
  if (!s) return FALSE;
  // Either pointer may be null when the caller wants just one end.
  if (minPos) *minPos = s->min;
  if (maxPos) *maxPos = s->max;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  // A scroll bar control is a window, so it is simply shown or hidden; the comma makes the result
  // TRUE whatever ShowWindow returns.
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  DWORD add = 0;
  if (bar == SB_HORZ || bar == SB_BOTH) add |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) add |= WS_VSCROLL;
  DWORD s = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
  DWORD ns = show ? (s | add) : (s & ~add);
  // Nothing happens when the style already has the wanted bits. Handlers of the WM_SIZE below
  // often set their scroll data again and come back here, and this test ends that round.
  if (ns != s) {
    SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(ns));
    // SWP_FRAMECHANGED makes the window work out its frame again; a style change alone would not
    // move the client area. The other flags leave place, size and order as they are.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // The client area changed with the frame.
    RECT r;
    GetClientRect(hwnd, &r);
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    surface_update(hwnd);
  }
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  // Only the value that disables both arrows disables the control; any other value enables it.
  if (bar == SB_CTL) EnableWindow(hwnd, arrows != 3 /* ESB_DISABLE_BOTH */);
  return IsWindow(hwnd);
}
