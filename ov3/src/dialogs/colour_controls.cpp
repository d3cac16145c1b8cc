// The colour control (three channel bars with edit boxes and spins), colour swatches and the
// palette routine the dialogs draw them with.
#include "core/core_state.h"
#include "dialogs/colour_controls_internal.h"
#include "dialogs/resource_ids.h"
#include "image/gamma.h"
#include "ov3/colour_controls.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The mode the last colour control was switched to: the next one opens in it.
int g_last_mode = 0;

constexpr double kSteps[3] = {0.00392156862745098, 0.01, 0.01};
constexpr double kHueStep = 0.002777777777777778;

float clamp01(double v) { return float(v < 0 ? 0 : v > 1 ? 1 : v); }

// The channels as a linear colour: through HSV in mode 2.
void channels_to_rgb(const _OV3_COLOR_CONTROL& c, float* rgb) {
  float display[3] = {c.channels[0], c.channels[1], c.channels[2]};
  if (c.mode == 2) HSVtoRGBNormalized(c.channels, display);
  CC_to_RGB(display, rgb);
}

// The reverse of channels_to_rgb, so c.mode must be set first. Modes 0 and 1 hold the same channel
// values and differ only in the number shown and the step size.
void load_channels(_OV3_COLOR_CONTROL& c, const float* rgb) {
  float display[3];
  RGB_to_CC(rgb, display);
  if (c.mode == 2) RGBtoHSVNormalized(display, c.channels);
  else std::copy_n(display, 3, c.channels);
}

// A channel of 0.5 reads 128 in mode 0 (127.5 rounded), 0.5000 in mode 1, and in mode 2 180 for
// the first channel or 50 for the others.
void show_texts(HWND dialog, const _OV3_COLOR_CONTROL& c) {
  for (int i = 0; i < 3; ++i) {
    WCHAR text[32];
    switch (c.mode) {
      case 0: u16snprintf(text, 32, u"%i", int(std::lround(c.channels[i] * 255.0))); break;
      case 1: u16snprintf(text, 32, u"%.4f", double(c.channels[i])); break;
      default: u16snprintf(text, 32, u"%i", int(std::lround(c.channels[i] * (i == 0 ? 360.0 : 100.0)))); break;
    }
    ov_SetWindowText(GetDlgItem(dialog, c.edit_ids[i]), text);
  }
}

void show_labels(HWND dialog, const _OV3_COLOR_CONTROL& c) {
  // Texts 720 to 722 label the channels in modes 0 and 1, and 723 to 725 label them in mode 2.
  for (int i = 0; i < 3; ++i)
    ov_SetWindowText(GetDlgItem(dialog, c.label_ids[i]), ov_get_message(nullptr, (c.mode == 2 ? 723 : 720) + i));
}

// Fills a bar's bitmap: column x shows the colour with this channel at x / width.
void fill_bar(_OV3_COLOR_CONTROL& c, int bar, int width, int height) {
  if (!c.bars[bar]) return;
  auto* bits = static_cast<BYTE*>(c.bar_bits[bar]);
  for (int x = 0; x < width; ++x) {
    // Only this bar's channel varies in the copy; the other two keep their current values. A
    // change to one channel therefore alters the look of all three bars.
    _OV3_COLOR_CONTROL copy = c;
    // With a width of 200, column 50 stands for 0.25 and the last column for 0.995.
    copy.channels[bar] = float(double(x) / width);
    float rgb[3];
    channels_to_rgb(copy, rgb);
    BYTE b[3];
    for (int k = 0; k < 3; ++k) b[k] = ov_display_byte(rgb[k]);
    for (int y = 0; y < height; ++y) {
      BYTE* row = bits + size_t(y) * size_t(c.bar_strides[bar]);
      // At depth 8 a pixel is one palette index, dithered by its position. Otherwise it is three
      // bytes in the blue, green, red order of a DIB.
      if (c.depth == 8) {
        row[x] = BYTE(dither(x, y, b[0], b[1], b[2]));
      } else {
        row[x * 3] = b[2];
        row[x * 3 + 1] = b[1];
        row[x * 3 + 2] = b[0];
      }
    }
  }
}

void redraw(HWND dialog, const _OV3_COLOR_CONTROL& c) {
  for (int i = 0; i < 3; ++i) InvalidateRect(GetDlgItem(dialog, c.bar_ids[i]), nullptr, FALSE);
  if (c.swatch_id) InvalidateRect(GetDlgItem(dialog, c.swatch_id), nullptr, FALSE);
}

// After every change: the linear colour, the texts, the bars and swatch, the callback.
void changed(HWND dialog, _OV3_COLOR_CONTROL& c, float* rgb) {
  // Converted first, because the callback receives rgb. Callers store the new channel before
  // calling this. Rewriting the edit texts does not lead back here, since the control reacts to
  // edits losing focus, not to their text changing.
  channels_to_rgb(c, rgb);
  show_texts(dialog, c);
  redraw(dialog, c);
  if (c.callback) c.callback(0, rgb, c.argument);
}

// What a bar's window keeps: its control record and colour, freed when the bar goes.
struct BarBlock {
  // The control record and the colour belong to the caller and are not freed with the block, so
  // both must outlive the bar's window.
  _OV3_COLOR_CONTROL* control;
  float* rgb;
  WNDPROC previous;
  int index;
};

// The bars' blocks by window; the dialogs that hold colour controls run on one thread.
std::map<HWND, BarBlock*>& bar_blocks() {
  // The map itself is never deleted, so it can still be searched if a bar goes away during program
  // exit.
  static auto* blocks = new std::map<HWND, BarBlock*>;
  return *blocks;
}

// Stands in front of the bar's own window procedure. A window without a block gets the default
// handling, since its earlier procedure is not known here.
LRESULT CALLBACK bar_procedure(HWND bar, UINT message, WPARAM wparam, LPARAM lparam) {
  auto found = bar_blocks().find(bar);
  if (found == bar_blocks().end()) return DefWindowProcW(bar, message, wparam, lparam);
  BarBlock* block = found->second;
  // Copied out because WM_DESTROY deletes the block, while the call at the end still needs the
  // earlier procedure.
  WNDPROC previous = block->previous;
  // A pressed button holds the mouse capture, so plain movement over the bar passes through
  // without changing the channel.
  if (message == WM_MOUSEMOVE && GetCapture() == bar) {
    // Dragging over the bar sets the channel as a click does.
    HWND dialog = GetParent(bar);
    block->control->channels[block->index] = ov_pointer_fraction(bar, GET_X_LPARAM(lparam));
    changed(dialog, *block->control, block->rgb);
    return 0;
  }
  if (message == WM_DESTROY) {
    bar_blocks().erase(bar);
    SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    delete block;
  }
  return CallWindowProcW(previous, bar, message, wparam, lparam);
}

int find(const int* ids, int id) {
  for (int i = 0; i < 3; ++i)
    if (ids[i] == id) return i;
  return -1;
}

// The upper two thirds show the gradient and the lower third the tick. An item 30 pixels high gets
// 20 rows of colour and a tick 10 pixels tall.
void draw_bar(_OV3_COLOR_CONTROL& c, int i, const DRAWITEMSTRUCT& item) {
  const int width = item.rcItem.right - item.rcItem.left, height = item.rcItem.bottom - item.rcItem.top;
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
  const int top = height * 2 / 3;
  if (c.bars[i]) {
    fill_bar(c, i, width, top);
    HDC memory = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(memory, c.bars[i]);
    HPALETTE palette = ov_graphlib_palette(nullptr, 0, nullptr);
    HPALETTE old_palette = palette ? SelectPalette(item.hDC, palette, FALSE) : nullptr;
    if (palette) RealizePalette(item.hDC);
    BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, width, top, memory, 0, 0, SRCCOPY);
    if (old_palette) SelectPalette(item.hDC, old_palette, FALSE);
    // The bitmap must leave the memory DC before the DC is deleted; it stays with the control for
    // the next drawing.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  // At width 200 a channel of 0.5 puts the tick at column 99 and 1 puts it at 199, the last one.
  // Channel 0 would give -1 and is held at 0.
  const int tick = std::max(0, int(width * c.channels[i]) - 1);
  MoveToEx(item.hDC, item.rcItem.left + tick, item.rcItem.bottom - 1, nullptr);
  LineTo(item.hDC, item.rcItem.left + tick, item.rcItem.bottom - 1 - height / 3);
}

}  // namespace

// Maps a linear value to a display byte through a table of 2048 steps: 0.5 becomes 1023.5 + 0.5,
// index 1024. Values past either end use the end entries, and NaN counts as 0.
BYTE ov_display_byte(float linear) {
  // Clamped before the conversion: a value past int's range (or not a number) has no index.
  const float scaled = std::isnan(linear) ? 0.0f : std::clamp(linear * 2047.0f + 0.5f, 0.0f, 2047.0f);
  return ov_display_gamma_2048_bytes[int(scaled)];
}

// Two pixels at each side are margin. In a control 104 pixels wide, x = 52 gives 50 / 100 = 0.5,
// while x up to 2 gives 0 and x from 102 gives 1. The lower limit on the divisor covers controls
// of 4 pixels or less.
float ov_pointer_fraction(HWND control, int x) {
  RECT rc;
  GetClientRect(control, &rc);
  return clamp01(double(x - 2) / double(std::max<LONG>(1, rc.right - 4)));
}

// The bars keep the control and rgb pointers given at WM_INITDIALOG, so later messages should come
// with the same two. rgb is read at the start and on a mode switch, and written after each change
// of a channel.
OV3_API int color_control_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                          _OV3_COLOR_CONTROL* control, float* rgb) {
  _OV3_COLOR_CONTROL& c = *control;
  switch (message) {
    case WM_INITDIALOG: {
      for (int i = 0; i < 3; ++i) {
        HWND bar = GetDlgItem(dialog, c.bar_ids[i]);
        if (!bar) continue;
        auto* block = new BarBlock{control, rgb, nullptr, i};
        // Entered in the map before the window procedure is swapped, so bar_procedure finds the
        // block from its first message on.
        bar_blocks()[bar] = block;
        block->previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(bar_procedure)));
      }
      HWND combo = GetDlgItem(dialog, c.mode_combo_id);
      SendMessageW(combo, CB_RESETCONTENT, 0, 0);
      // The rows are added in mode order, so the row selected in the combo box is the mode number
      // itself.
      for (int t = 726; t <= 728; ++t) ov_add_combo_box_item(combo, ov_get_message(nullptr, t));
      c.mode = g_last_mode;
      SendMessageW(combo, CB_SETCURSEL, WPARAM(c.mode), 0);
      load_channels(c, rgb);
      for (int i = 0; i < 3; ++i) {
        RECT rc{};
        GetClientRect(GetDlgItem(dialog, c.bar_ids[i]), &rc);
        // The same two-thirds split as in draw_bar. fill_bar writes as many rows as draw_bar asks
        // for, so the two must agree or it would write beyond the bitmap.
        c.bars[i] = ov_make_dib_section(&c.bar_bits[i], &c.bar_strides[i], &c.depth, std::max<LONG>(1, rc.right),
                                        std::max<LONG>(1, rc.bottom * 2 / 3));
      }
      show_labels(dialog, c);
      show_texts(dialog, c);
      return 0;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      int i = find(c.bar_ids, int(wparam));
      if (i >= 0) {
        if (item->itemAction & ODA_DRAWENTIRE) draw_bar(c, i, *item);
        return 0;
      }
      if (c.swatch_id && int(wparam) == c.swatch_id && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        RECT r = item->rcItem;
        DrawEdge(item->hDC, &r, (item->itemState & ODS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        // A negative palette index leaves the swatch with its edge and no colour.
        if (c.palette_index >= 0) {
          float linear[3];
          channels_to_rgb(c, linear);
          int bytes[3] = {ov_display_byte(linear[0]), ov_display_byte(linear[1]), ov_display_byte(linear[2])};
          ov_graphlib_palette(item->hDC, c.palette_index, bytes);
          ov_draw_swatch(item->hwndItem, item->hDC, linear);
        }
      }
      return 0;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      int i = hdr ? find(c.updown_ids, int(hdr->idFrom)) : -1;
      if (i < 0 || hdr->code != UINT(UDN_DELTAPOS)) return 0;
      double step = c.mode == 2 && i == 0 ? kHueStep : kSteps[c.mode];
      // Only the sign of the delta counts, and a negative one raises the channel. In mode 2 one
      // click takes a hue of 180 degrees to 181; at the ends the value stays at 0 or 1 and does
      // not wrap.
      c.channels[i] = clamp01(c.channels[i] + (reinterpret_cast<NMUPDOWN*>(lparam)->iDelta < 0 ? step : -step));
      changed(dialog, c, rgb);
      return 1;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if (int i = find(c.bar_ids, id); i >= 0 && code == BN_CLICKED) {
        POINT p;
        // BN_CLICKED carries no position, so the pointer is asked for and converted to the bar's
        // coordinates.
        GetCursorPos(&p);
        ScreenToClient(GetDlgItem(dialog, id), &p);
        c.channels[i] = ov_pointer_fraction(GetDlgItem(dialog, id), p.x);
        changed(dialog, c, rgb);
        return 1;
      }
      if (int i = find(c.edit_ids, id); i >= 0 && code == EN_KILLFOCUS) {
        WCHAR text[256] = {};
        ov_GetWindowText(reinterpret_cast<HWND>(lparam), text, int(sizeof text));
        double v = u16tod(text, nullptr);
        double scale = c.mode == 0 ? 255.0 : c.mode == 1 ? 1.0 : (i == 0 ? 360.0 : 100.0);
        // The typed number is scaled back to 0..1: 300 in mode 0 gives 1.18, is cut to 1, and
        // changed then rewrites the box as 255.
        c.channels[i] = clamp01(v / scale);
        changed(dialog, c, rgb);
        return 1;
      }
      if (id == c.mode_combo_id && code == CBN_SELCHANGE) {
        int mode = int(SendMessageW(reinterpret_cast<HWND>(lparam), CB_GETCURSEL, 0, 0));
        // CB_GETCURSEL gives -1 without a selection, and kSteps has entries for modes 0 to 2 only.
        if (mode < 0 || mode > 2) return 0;
        c.mode = g_last_mode = mode;
        // The channels are derived again from the linear colour, which the switch leaves as it
        // was, so the callback is not called.
        load_channels(c, rgb);
        show_labels(dialog, c);
        show_texts(dialog, c);
        redraw(dialog, c);
        return 1;
      }
      return 0;
    }
    case WM_PALETTECHANGED:
    case WM_QUERYNEWPALETTE: {
      // The dialog's own palette change comes back as this message; answering it would realize the
      // palette again and again.
      if (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wparam) == dialog) return 0;
      HDC dc = GetDC(dialog);
      ov_graphlib_palette(dc, 0, nullptr);
      UINT moved = RealizePalette(dc);
      ReleaseDC(dialog, dc);
      if (moved) {
        InvalidateRect(GetDlgItem(dialog, 1073), nullptr, FALSE);
        InvalidateRect(GetDlgItem(dialog, 1074), nullptr, FALSE);
        InvalidateRect(GetParent(dialog), nullptr, FALSE);
      }
      return 1;
    }
    case WM_DESTROY:
      // The pixel memory goes with its bitmap, so both pointers are cleared, and drawing skips a
      // bar without a bitmap. The bars' blocks are freed separately, when each bar gets its own
      // WM_DESTROY.
      for (int i = 0; i < 3; ++i) {
        if (c.bars[i]) DeleteObject(c.bars[i]);
        c.bars[i] = nullptr;
        c.bar_bits[i] = nullptr;
      }
      return 0;
  }
  return 0;
}

// Shows a colour set from outside. The callback is not called and the control's linear colour is
// not written, so the caller has to update that one itself.
OV3_API int ov_reset_color_control(HWND dialog, _OV3_COLOR_CONTROL* control, const float* rgb) {
  load_channels(*control, rgb);
  show_texts(dialog, *control);
  redraw(dialog, *control);
  return 1;
}

// Answers 1 for each draw request of its own id, even when the action needs no drawing. A disabled
// swatch is drawn sunken, like a pressed one.
OV3_API int color_swatch_message_handler(HWND, UINT message, WPARAM wparam, LPARAM lparam, int id, const float* rgb,
                                         int palette_index) {
  if (message != WM_DRAWITEM || int(wparam) != id) return 0;
  auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    RECT r = item->rcItem;
    bool down = item->itemState & (ODS_SELECTED | ODS_DISABLED);
    DrawEdge(item->hDC, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    if (palette_index >= 0) {
      int bytes[3] = {ov_display_byte(rgb[0]), ov_display_byte(rgb[1]), ov_display_byte(rgb[2])};
      ov_graphlib_palette(item->hDC, palette_index, bytes);
      ov_draw_swatch(item->hwndItem, item->hDC, rgb);
    }
  }
  return 1;
}

// ---- A colour picked from a page ------------------------------------------------------------------------
namespace {
// The listener's address travels through the request as an integer, so the object must stay alive
// until the picker returns.
void tell_listener(INT_PTR listener, _OV3_COLOR_REQUEST* request) {
  (*reinterpret_cast<const OvColourShown*>(listener))(request->rgb);
}
}  // namespace

int ov_pick_colour(HWND page, const float start[3], POINT at, const OvColourShown& shown) {
  float before[3];
  std::copy_n(start, 3, before);  // the listener may write where start points
  _OV3_COLOR_REQUEST request{};
  std::copy_n(before, 3, request.rgb);
  request.x = at.x;
  request.y = at.y;
  request.callback = tell_listener;
  request.user_data = reinterpret_cast<INT_PTR>(&shown);
  const int taken = ov_color_picker(page, &request);
  // The last call settles what the listener shows: the chosen colour when the picker returned more
  // than 0, otherwise the starting one, which undoes colours shown on the way.
  shown(taken > 0 ? request.rgb : before);
  return taken;
}
