// The colour picker sheet (a palette page and a bars page) that a host may replace with its own,
// and the colour-temperature control with its pop-up. One picker and one pop-up are open at a
// time: their state is the process's.
#include "core/core_state.h"
#include "dialogs/colour_controls_internal.h"
#include "dialogs/resource_ids.h"
#include "ov3/colour_controls.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/light.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <algorithm>
#include <cmath>

namespace {

// Edits one colour that a request holds twice: `rgb`, the caller's form, and `display`, the form
// the palettes page works in. ov_color_picker derives `display`, makes the request current and
// runs the sheet; a mouse pick writes `display` and converts back to `rgb`, while the bars page
// changes `rgb` and converts forward. The temperature half edits a request's `kelvin`: the message
// handler serves a swatch, edit box and up-down control in a host dialog, and a click on the
// swatch opens the pop-up on the same request. Window procedures reach the requests through
// globals, set before a dialog opens and put back once it closes.
OV3_COLOR_PICKER_FN g_picker = nullptr;
// The request the open sheet edits, or null while none is open. A nested ov_color_picker call
// saves it and puts it back.
_OV3_COLOR_REQUEST* g_request = nullptr;

// ---- Palettes page ----------------------------------------------------------------------------------

struct Picture {
  // A null bitmap means the picture has not been made. `bits` is the bitmap's own memory, written
  // directly; `stride` is the bytes from one row to the next, and `depth` decides between one byte
  // a pixel (8) and three.
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
  int stride = 0, depth = 24, width = 0, height = 0;
};
Picture g_field, g_strip;  // made once, the size of the controls' client areas less 4 pixels
// When set, each axis of both pictures covers half of its channel's range, from g_zoom_start on.
// It is not reset when the sheet closes, so the next opening starts with the same zoom.
bool g_zoomed = false;
HPEN g_white_pen = nullptr, g_black_pen = nullptr;
float g_zoom_start[3] = {0, 0, 0};  // the zoomed window's start on each channel's axis

// The request's colour in the page's model: display RGB, or HSV with the hue as a fraction.
void model_values(const _OV3_COLOR_REQUEST& r, float* v) {
  // Model 1 means HSV and any other value is read as RGB, here and in the two functions that
  // convert the other way.
  if (r.model == 1) RGBtoHSVNormalized(r.display, v);
  else std::copy_n(r.display, 3, v);
}

// Changes `display` alone, so `rgb` is out of step until after_change converts it.
void set_model_values(_OV3_COLOR_REQUEST& r, const float* v) {
  if (r.model == 1) HSVtoRGBNormalized(v, r.display);
  else std::copy_n(v, 3, r.display);
}

// The field shows the two channels that are not selected, and the strip shows the selected one.
// Selected 0 gives x 1 and y 2, selected 1 gives x 0 and y 2, selected 2 gives x 0 and y 1.
int x_channel(int selected) { return selected == 0 ? 1 : 0; }
int y_channel(int selected) { return selected == 2 ? 1 : 2; }

// Puts the half-range window around the current colour but keeps it inside 0 to 1. A channel at
// 0.4 gets the window 0.15 to 0.65; one at 0.9 would start at 0.65, so it is held at 0.5 and the
// window ends at 1. The starts are kept up to date even while the zoom is off.
void centre_zoom(const _OV3_COLOR_REQUEST& r) {
  float v[3];
  model_values(r, v);
  for (int i = 0; i < 3; ++i) g_zoom_start[i] = std::clamp(v[i] - 0.25f, 0.0f, 0.5f);
}

// Turns a place along an axis into a channel value. With the zoom on and a start of 0.15, the
// middle of the axis (0.5) gives 0.15 + 0.25 = 0.40.
float axis_value(int channel, double fraction) {
  return float(g_zoomed ? g_zoom_start[channel] + fraction * 0.5 : fraction);
}
// The inverse of axis_value, used to place the marks. It does not clamp: a value outside the
// zoomed window gives a fraction below 0 or above 1.
double axis_fraction(int channel, float value) { return g_zoomed ? (value - g_zoom_start[channel]) * 2.0 : value; }

void put_pixel(Picture& p, int x, int y, const float* display) {
  BYTE b[3];
  // The clamp comes before the conversion because a value outside 0 to 1 would wrap round in a
  // byte. 0.5 becomes 127.5 and rounds to 128.
  for (int k = 0; k < 3; ++k) b[k] = BYTE(std::lround(std::clamp(display[k], 0.0f, 1.0f) * 255.0f));
  BYTE* row = static_cast<BYTE*>(p.bits) + size_t(y) * size_t(p.stride);
  if (p.depth == 8) {
    // An eight-bit picture takes a single byte a pixel, which dither chooses from the position as
    // well as the colour.
    row[x] = BYTE(dither(x, y, b[0], b[1], b[2]));
  } else {
    // A 24-bit DIB stores blue first, then green, then red.
    row[x * 3] = b[2];
    row[x * 3 + 1] = b[1];
    row[x * 3 + 2] = b[0];
  }
}

void to_display(const _OV3_COLOR_REQUEST& r, const float* v, float* display) {
  if (r.model == 1) HSVtoRGBNormalized(v, display);
  else std::copy_n(v, 3, display);
}

// Recomputes the whole picture at every paint, because each pixel depends on the channels the
// control does not show: a change of hue alters the whole saturation and value field. The pixels
// are written first, then copied to the window, and the mark goes on top.
void paint_picture(HWND control, Picture& p, bool field) {
  const _OV3_COLOR_REQUEST& r = *g_request;
  float current[3];
  model_values(r, current);
  const int ch = r.channel, xc = x_channel(ch), yc = y_channel(ch);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      float v[3] = {current[0], current[1], current[2]};
      // The top row is the high end of the channel. With 100 rows, row 0 gives 1.0 and row 99
      // gives 0.01.
      double fy = 1.0 - double(y) / std::max(1, p.height);
      if (field) {
        v[xc] = axis_value(xc, double(x) / std::max(1, p.width));
        v[yc] = axis_value(yc, fy);
      } else {
        v[ch] = axis_value(ch, fy);
      }
      float display[3];
      to_display(r, v, display);
      put_pixel(p, x, y, display);
    }
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(control, &ps);
  RECT rc;
  GetClientRect(control, &rc);
  DrawEdge(dc, &rc, EDGE_SUNKEN, BF_RECT);
  HPALETTE palette = ov_graphlib_palette(dc, 0, nullptr);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, p.bitmap);
  // The offset of 2 leaves room for the sunken edge, which is why the pictures are 4 pixels
  // smaller than the client area.
  BitBlt(dc, 2, 2, p.width, p.height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  (void)palette;
  // The mark has to stand out from the colour beneath it: a largest channel of 0.7 or more gets
  // the black pen, anything darker the white one.
  const float largest = std::max({r.display[0], r.display[1], r.display[2]});
  HGDIOBJ old_pen = SelectObject(dc, largest >= 0.7f ? g_black_pen : g_white_pen);
  // The empty brush makes Rectangle draw an outline only, so the chosen colour stays visible
  // inside the mark.
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  if (field) {
    // Rectangle leaves out its right and bottom edges, hence the + 1 below: the mark is 3 pixels
    // wide, or 5 when zoomed.
    const int half = g_zoomed ? 2 : 1;
    // Undoes the mapping of the pixel loop. In a field 200 pixels wide without zoom, a value of
    // 0.25 lands at 2 + 50 = 52.
    int x = 2 + int(axis_fraction(xc, current[xc]) * p.width);
    int y = 2 + int((1.0 - axis_fraction(yc, current[yc])) * p.height);
    Rectangle(dc, x - half, y - half, x + half + 1, y + half + 1);
  } else {
    int y = 2 + int((1.0 - axis_fraction(ch, current[ch])) * p.height);
    MoveToEx(dc, 2, y, nullptr);
    LineTo(dc, 8, y);
  }
  // The original brush and pen go back before EndPaint gives up the device context; the pens are
  // shared and must not stay selected in it.
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  EndPaint(control, &ps);
}

// Fills six controls whose ids must follow one another: red, green and blue out of 255, hue in
// degrees, then saturation and value in percent. Display RGB of 1, 0.5, 0 reads 255, 128, 0, 30,
// 100, 100.
void show_readouts(HWND page) {
  const _OV3_COLOR_REQUEST& r = *g_request;
  float hsv[3];
  RGBtoHSVNormalized(r.display, hsv);
  const double values[6] = {r.display[0] * 255.0, r.display[1] * 255.0, r.display[2] * 255.0,
                            hsv[0] * 360.0,       hsv[1] * 100.0,       hsv[2] * 100.0};
  for (int i = 0; i < 6; ++i) {
    WCHAR text[16];
    u16snprintf(text, 16, u"%3i", int(std::lround(values[i])));
    ov_SetWindowText(GetDlgItem(page, IDC_OV_PICK_READOUT + i), text);
  }
}

// The background is not erased, since the edge and the picture cover the client area and erasing
// would only flicker.
void redraw_pictures(HWND page) {
  InvalidateRect(GetDlgItem(page, IDC_OV_PICK_FIELD), nullptr, FALSE);
  InvalidateRect(GetDlgItem(page, IDC_OV_PICK_STRIP), nullptr, FALSE);
}

// Follows every pick that has written `display`. The conversion to `rgb` must come before the
// callback, which is handed the request and may read either form.
void after_change(HWND page) {
  CC_to_RGB(g_request->display, g_request->rgb);
  if (g_request->callback) g_request->callback(g_request->user_data, g_request);
  show_readouts(page);
  redraw_pictures(page);
}

// Turns a client position into a new colour. The clamps let a captured drag run past the edge and
// stay at the end of the range.
void pick(HWND control, int px, int py) {
  _OV3_COLOR_REQUEST& r = *g_request;
  const bool field = GetDlgCtrlID(control) == IDC_OV_PICK_FIELD;
  RECT rc;
  GetClientRect(control, &rc);
  // Takes off the 2-pixel edge on both sides. In a control 204 wide, x = 102 gives 100 / 200 =
  // 0.5; the lower limit of 1 avoids a division by zero in a tiny control.
  const double fx = std::clamp(double(px - 2) / std::max<LONG>(1, rc.right - 4), 0.0, 1.0);
  const double fy = std::clamp(1.0 - double(py - 2) / std::max<LONG>(1, rc.bottom - 4), 0.0, 1.0);
  // Starting from the current colour keeps the channels this control does not show.
  float v[3];
  model_values(r, v);
  if (field) {
    v[x_channel(r.channel)] = axis_value(x_channel(r.channel), fx);
    v[y_channel(r.channel)] = axis_value(y_channel(r.channel), fy);
  } else {
    v[r.channel] = axis_value(r.channel, fy);
  }
  set_model_values(r, v);
  // A strip pick moves the zoom window to the new colour. A field pick leaves it alone, so the
  // axes do not shift under the pointer during a drag.
  if (!field) centre_zoom(r);
  after_change(GetParent(control));
}

// The procedure the pictures had before they were subclassed. The first one found serves both
// controls and later sheets, which relies on their having the same window class.
WNDPROC g_picture_procedure = nullptr;

LRESULT CALLBACK picture_procedure(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      if (!g_request) break;
      bool field = GetDlgCtrlID(control) == IDC_OV_PICK_FIELD;
      Picture& p = field ? g_field : g_strip;
      if (p.bitmap) {
        paint_picture(control, p, field);
        return 0;
      }
      break;
    }
    case WM_LBUTTONDOWN:
      // The capture keeps moves coming when the pointer leaves the control, and it also serves as
      // the sign that a drag is on: moves without it are ignored.
      SetCapture(control);
      pick(control, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == control) pick(control, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == control) ReleaseCapture();
      return 0;
  }
  return CallWindowProcW(g_picture_procedure, control, message, wparam, lparam);
}

// The button names what a click will bring, not the present state: 2X while the zoom is off, 1X
// while it is on.
void show_zoom(HWND page) {
  WCHAR text[8];
  u16snprintf(text, 8, u"%iX", g_zoomed ? 1 : 2);
  ov_SetWindowText(GetDlgItem(page, IDC_OV_PICK_ZOOM), text);
}

// The size is taken from the control at the first opening and kept for later ones. If no bitmap
// could be made, WM_PAINT falls through to the control's own procedure.
void make_picture(HWND control, Picture& p) {
  if (p.bitmap) return;
  RECT rc{};
  GetClientRect(control, &rc);
  p.width = std::max<LONG>(1, rc.right - 4);
  p.height = std::max<LONG>(1, rc.bottom - 4);
  p.bitmap = ov_make_dib_section(&p.bits, &p.stride, &p.depth, p.width, p.height);
}

// RealizePalette returns how many entries were mapped afresh. The page redraws only when that is
// not zero.
int realise_palette(HWND window) {
  HDC dc = GetDC(window);
  ov_graphlib_palette(dc, 0, nullptr);
  UINT moved = RealizePalette(dc);
  ReleaseDC(window, dc);
  return int(moved);
}

// The request's x is the sheet's right edge and its y the vertical middle. With x = 500, y = 400
// and a sheet of 300 by 200, the top left corner goes to 200, 300.
void place_sheet(HWND page) {
  HWND sheet = GetParent(page);
  RECT r;
  if (!sheet || !GetWindowRect(sheet, &r)) return;
  SetWindowPos(sheet, nullptr, g_request->x - (r.right - r.left), g_request->y - (r.bottom - r.top) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK palettes_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 151)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      ov_init_window_text(page, nullptr);
      for (int id : {IDC_OV_PICK_FIELD, IDC_OV_PICK_STRIP}) {
        HWND control = GetDlgItem(page, id);
        WNDPROC previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(picture_procedure)));
        // Keeping only the first result stops a later opening from replacing the procedure while
        // it is in use.
        if (!g_picture_procedure) g_picture_procedure = previous;
      }
      place_sheet(page);
      show_zoom(page);
      make_picture(GetDlgItem(page, IDC_OV_PICK_FIELD), g_field);
      make_picture(GetDlgItem(page, IDC_OV_PICK_STRIP), g_strip);
      if (!g_white_pen) g_white_pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
      if (!g_black_pen) g_black_pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
      // The radio ids run in one row, three to a model: model 1 with channel 2 checks the sixth.
      // The clamp keeps the id inside that row and leaves the request as it is.
      int model = std::clamp(g_request->model, 0, 1), channel = std::clamp(g_request->channel, 0, 2);
      CheckRadioButton(page, IDC_OV_PICK_RED, IDC_OV_PICK_VALUE, IDC_OV_PICK_RED + model * 3 + channel);
      centre_zoom(*g_request);
      show_readouts(page);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      if (id >= IDC_OV_PICK_RED && id <= IDC_OV_PICK_VALUE && HIWORD(wparam) == BN_CLICKED) {
        // The reverse of the choice made at WM_INITDIALOG: the fifth button is offset 4, so model
        // 4 / 3 = 1 and channel 4 % 3 = 1.
        g_request->model = (id - IDC_OV_PICK_RED) / 3;
        g_request->channel = (id - IDC_OV_PICK_RED) % 3;
        centre_zoom(*g_request);
        redraw_pictures(page);
        return TRUE;
      }
      if (id == IDC_OV_PICK_ZOOM && HIWORD(wparam) == BN_CLICKED) {
        g_zoomed = !g_zoomed;
        centre_zoom(*g_request);
        show_zoom(page);
        redraw_pictures(page);
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY:
      // The bars page may have changed the colour while this page was hidden.
      if (reinterpret_cast<NMHDR*>(lparam)->code == UINT(PSN_SETACTIVE)) {
        show_readouts(page);
        redraw_pictures(page);
      }
      return FALSE;
    case WM_PALETTECHANGED:
    case WM_QUERYNEWPALETTE:
      if (realise_palette(page)) {
        redraw_pictures(page);
        InvalidateRect(GetParent(page), nullptr, FALSE);
      }
      return TRUE;
  }
  return FALSE;
}

// ---- Bars page ----------------------------------------------------------------------------------------

_OV3_COLOR_CONTROL g_bars;

// The bars' own change callback, which passes the request on to the caller. It does not convert
// `rgb` to `display`; bars_page does that once the control handler has returned.
int bars_changed(int, float*, int) {
  if (g_request->callback) g_request->callback(g_request->user_data, g_request);
  return 1;
}

INT_PTR CALLBACK bars_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 150)) return TRUE;
  if (message == WM_INITDIALOG) {
    ov_init_window_text(page, nullptr);
    // Must be filled before the handler below sees WM_INITDIALOG, since that handler works from
    // this structure. Each opening starts it afresh.
    g_bars = _OV3_COLOR_CONTROL{{1221, 1225, 1228}, {1222, 1226, 1229}, {1223, 1227, 1230}, {1218, 1219, 1220},
                                0, IDC_OV_BARS_MODE, 0, -1, bars_changed, 0};
  }
  if (color_control_message_handler(page, message, wparam, lparam, &g_bars, g_request->rgb)) {
    // Keeps `display` in step, so the palettes page shows the same colour when the person turns to
    // it.
    RGB_to_CC(g_request->rgb, g_request->display);
    if (g_request->callback) g_request->callback(g_request->user_data, g_request);
    return TRUE;
  }
  // Picks on the palettes page change `rgb` without these controls knowing, so they are loaded
  // again each time the page comes to the front.
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lparam)->code == UINT(PSN_SETACTIVE))
    ov_reset_color_control(page, &g_bars, g_request->rgb);
  return message == WM_INITDIALOG;
}

// ---- Temperature ------------------------------------------------------------------------------------------

Picture g_temperature_bar;  // made once, the bar's client size
_OV3_COLOR_TEMP* g_temperature = nullptr;
// The callback that popup_changed stands in for while a pop-up opened from a swatch is up.
OV3_COLOR_TEMP_FN g_caller_callback = nullptr;
HWND g_temperature_owner = nullptr;
WNDPROC g_temperature_bar_procedure = nullptr;

// NaN needs its own test because its comparisons are false, so std::clamp would let it through.
float clamp_kelvin(double k) {
  if (std::isnan(k)) return float(OV3_KELVIN_MIN);
  return float(std::clamp(k, double(OV3_KELVIN_MIN), double(OV3_KELVIN_MAX)));
}

// Unlike the colour pictures, the bar does not depend on the current value, so it is drawn once
// and only the mark changes. Columns run from 1000 K towards 14000 K: in a bar 260 wide, x = 130
// is 7500 K.
void fill_temperature_bar(HWND bar) {
  Picture& p = g_temperature_bar;
  if (p.bitmap) return;
  RECT rc{};
  GetClientRect(bar, &rc);
  p.width = std::max<LONG>(1, rc.right);
  p.height = std::max<LONG>(1, rc.bottom);
  p.bitmap = ov_make_dib_section(&p.bits, &p.stride, &p.depth, p.width, p.height);
  if (!p.bitmap) return;
  for (int x = 0; x < p.width; ++x) {
    float rgb[3];
    CT_to_RGB(1000.0 + 13000.0 * x / p.width, rgb);
    BYTE b[3] = {ov_display_byte(rgb[0]), ov_display_byte(rgb[1]), ov_display_byte(rgb[2])};
    for (int y = 0; y < p.height; ++y) {
      BYTE* row = static_cast<BYTE*>(p.bits) + size_t(y) * size_t(p.stride);
      if (p.depth == 8) {
        row[x] = BYTE(dither(x, y, b[0], b[1], b[2]));
      } else {
        row[x * 3] = b[2];
        row[x * 3 + 1] = b[1];
        row[x * 3 + 2] = b[0];
      }
    }
  }
}

// The callback comes last, after the text is up to date. When the pop-up was opened from a swatch,
// this calls popup_changed.
void temperature_changed(HWND dialog) {
  InvalidateRect(GetDlgItem(dialog, IDC_OV_TEMP_BAR), nullptr, FALSE);
  WCHAR text[32];
  u16snprintf(text, 32, u"%.0f", double(g_temperature->kelvin));
  ov_SetWindowText(GetDlgItem(dialog, IDC_OV_TEMP_TEXT), text);
  if (g_temperature->callback) g_temperature->callback(g_temperature);
}

LRESULT CALLBACK temperature_bar(HWND bar, UINT message, WPARAM wparam, LPARAM lparam) {
  auto set_from = [&](int x) {
    RECT rc;
    GetClientRect(bar, &rc);
    // A drag beyond either end gives a value off the scale, which clamp_kelvin brings back. At x =
    // 65 in a bar 260 wide the result is 4250 K.
    g_temperature->kelvin = clamp_kelvin(1000.0 + 13000.0 * x / std::max<LONG>(1, rc.right));
    temperature_changed(GetParent(bar));
  };
  switch (message) {
    case WM_PAINT: {
      if (!g_temperature || !g_temperature_bar.bitmap) break;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(bar, &ps);
      HPALETTE palette = ov_graphlib_palette(nullptr, 0, nullptr);
      HPALETTE old_palette = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
      if (palette) RealizePalette(dc);
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, g_temperature_bar.bitmap);
      BitBlt(dc, 0, 0, g_temperature_bar.width, g_temperature_bar.height, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
      const int w = g_temperature_bar.width, h = g_temperature_bar.height;
      // The inverse of the bar's scale, one pixel to the left: 7500 K in a bar 260 wide gives 129.
      // The line rises from the bottom through a third of the height.
      int x = int((g_temperature->kelvin - 1000.0) / 13000.0 * w) - 1;
      MoveToEx(dc, x, h - 1, nullptr);
      LineTo(dc, x, h - 1 - h / 3);
      if (old_palette) SelectPalette(dc, old_palette, FALSE);
      EndPaint(bar, &ps);
      WCHAR text[32];
      u16snprintf(text, 32, u"%.0f", double(g_temperature->kelvin));
      ov_SetWindowText(GetDlgItem(GetParent(bar), IDC_OV_TEMP_TEXT), text);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetCapture(bar);
      set_from(GET_X_LPARAM(lparam));
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == bar) set_from(GET_X_LPARAM(lparam));
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == bar) ReleaseCapture();
      return 0;
  }
  return CallWindowProcW(g_temperature_bar_procedure, bar, message, wparam, lparam);
}

// The value changes live while the pop-up is open, so IDCANCEL only reports 0. Putting the old
// value back is left to whoever opened it.
INT_PTR CALLBACK temperature_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      ov_init_window_text(dialog, nullptr);
      RECT r;
      GetWindowRect(dialog, &r);
      SetWindowPos(dialog, nullptr, g_temperature->x - (r.right - r.left), g_temperature->y - (r.bottom - r.top) / 2, 0,
                   0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      HWND bar = GetDlgItem(dialog, IDC_OV_TEMP_BAR);
      WNDPROC previous =
          reinterpret_cast<WNDPROC>(SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(temperature_bar)));
      if (!g_temperature_bar_procedure) g_temperature_bar_procedure = previous;
      fill_temperature_bar(bar);
      WCHAR text[32];
      u16snprintf(text, 32, u"%.0f", double(g_temperature->kelvin));
      ov_SetWindowText(GetDlgItem(dialog, IDC_OV_TEMP_TEXT), text);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) EndDialog(dialog, 1);
      else if (LOWORD(wparam) == IDCANCEL) EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

// While the pop-up is open, each change redraws the owner's swatch before the caller hears of it.
int popup_changed(_OV3_COLOR_TEMP* request) {
  InvalidateRect(GetDlgItem(g_temperature_owner, request->swatch_id), nullptr, FALSE);
  return g_caller_callback ? g_caller_callback(request) : 1;
}

}  // namespace

// A null picker brings the built-in sheet back.
OV3_API int ov_install_color_picker(OV3_COLOR_PICKER_FN picker) {
  g_picker = picker;
  return 1;
}

// Returns 1 only when the sheet ended with 1. On 0 the request still holds the last colour tried,
// so the caller must restore its own. An installed picker gets the request as it came, without
// `display` filled in.
OV3_API int ov_color_picker(HWND parent, _OV3_COLOR_REQUEST* request) {
  if (g_picker) return g_picker(parent, request);
  _OV3_COLOR_REQUEST* previous = g_request;
  g_request = request;
  // The pages read `display` as soon as they are created, so it has to be ready before the sheet
  // opens.
  RGB_to_CC(request->rgb, request->display);
  static const _OV3_SHEET_PAGE pages[] = {
      {u"^^703Palettes   ", palettes_page, &ov_resource_module, IDD_OV_PICK_PALETTES, 0},
      {u"^^704Bars", bars_page, &ov_resource_module, IDD_OV_PICK_BARS, 0},
  };
  INT_PTR r = ov_PropertySheetEx(pages, 2, parent, ov_get_message(nullptr, 699), PSH_NOAPPLYNOW, 0, nullptr);
  g_request = previous;
  return r == 1 ? 1 : 0;
}

// Returns 1 for a message it has dealt with and 0 for one the dialog should go on with,
// WM_INITDIALOG included. It expects to be called for every message of the dialog that holds the
// swatch.
OV3_API int color_temp_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                       _OV3_COLOR_TEMP* request) {
  // Common end of an edit or a step: the value is brought into range before the callback sees it.
  // Invalidating the swatch also renews the edit box, because WM_DRAWITEM writes the number.
  auto changed = [&] {
    request->kelvin = clamp_kelvin(request->kelvin);
    InvalidateRect(GetDlgItem(dialog, request->swatch_id), nullptr, FALSE);
    if (request->callback) request->callback(request);
    return 1;
  };
  switch (message) {
    case WM_INITDIALOG:
      request->dialog = dialog;
      return 0;
    case WM_DRAWITEM: {
      if (int(wparam) != request->swatch_id) return 0;
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      // A change of focus alone needs no redraw.
      if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return 0;
      HPALETTE palette = ov_graphlib_palette(nullptr, 0, nullptr);
      HPALETTE old_palette = palette ? SelectPalette(item->hDC, palette, FALSE) : nullptr;
      float rgb[3];
      CT_to_RGB(clamp_kelvin(request->kelvin), rgb);  // a page may draw before its value is set
      RECT r = item->rcItem;
      bool down = item->itemState & (ODS_SELECTED | ODS_DISABLED);
      DrawEdge(item->hDC, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
      int bytes[3] = {ov_display_byte(rgb[0]), ov_display_byte(rgb[1]), ov_display_byte(rgb[2])};
      ov_graphlib_palette(item->hDC, request->palette_index, bytes);
      ov_draw_swatch(item->hwndItem, item->hDC, rgb);
      WCHAR text[32];
      u16snprintf(text, 32, u"%.0f", double(request->kelvin));
      ov_SetWindowText(GetDlgItem(dialog, request->edit_id), text);
      if (old_palette) SelectPalette(item->hDC, old_palette, FALSE);
      return 1;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      if (!hdr || int(hdr->idFrom) != request->updown_id || hdr->code != UINT(UDN_DELTAPOS)) return 0;
      // Only the sign of the delta counts, so each notice moves the value by 100 K: a negative
      // delta takes 6500 to 6600.
      request->kelvin += reinterpret_cast<NMUPDOWN*>(lparam)->iDelta < 0 ? 100.0f : -100.0f;
      return changed();
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == request->edit_id && HIWORD(wparam) == EN_KILLFOCUS) {
        WCHAR text[256] = {};
        ov_GetWindowText(reinterpret_cast<HWND>(lparam), text, int(sizeof text));
        request->kelvin = float(u16tod(text, nullptr));
        return changed();
      }
      if (id != request->swatch_id || HIWORD(wparam) != BN_CLICKED) return 0;
      RECT swatch, owner;
      GetWindowRect(GetDlgItem(dialog, id), &swatch);
      GetWindowRect(dialog, &owner);
      // The pop-up ends 4 pixels to the left of the swatch and is centred on the dialog's height.
      request->x = swatch.left - 4;
      request->y = (owner.top + owner.bottom) / 2;
      const float old_kelvin = request->kelvin;
      _OV3_COLOR_TEMP* previous = g_temperature;
      OV3_COLOR_TEMP_FN previous_caller = g_caller_callback;
      HWND previous_owner = g_temperature_owner;
      g_temperature = request;
      // The caller's callback must be saved before popup_changed takes its place; the other way
      // round popup_changed would call itself.
      g_caller_callback = request->callback;
      g_temperature_owner = dialog;
      request->callback = popup_changed;
      int ok = ov_color_temp(dialog, request);
      // Put back before g_caller_callback returns to its older value, and before the cancel path
      // below uses it.
      request->callback = g_caller_callback;
      g_temperature = previous;
      g_caller_callback = previous_caller;
      g_temperature_owner = previous_owner;
      // The caller has already heard the values tried in the pop-up, so after a cancel it must
      // also hear the old one.
      if (!ok) {
        request->kelvin = old_kelvin;
        if (request->callback) request->callback(request);
        InvalidateRect(GetDlgItem(dialog, id), nullptr, FALSE);
      }
      return 1;
    }
  }
  return 0;
}

// For callers that keep the value in a float of their own. It is written back only when the
// message was handled, and after any callback has run, so a callback must read `request->kelvin`.
OV3_API int color_temp_message_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                          _OV3_COLOR_TEMP* request, float* kelvin) {
  request->kelvin = *kelvin;
  int r = color_temp_message_handler(dialog, message, wparam, lparam, request);
  if (r) *kelvin = request->kelvin;
  return r;
}

// Opens the pop-up on its own. Only an ending of 1 counts as accepted, and the request keeps the
// last value tried either way.
OV3_API int ov_color_temp(HWND parent, _OV3_COLOR_TEMP* request) {
  _OV3_COLOR_TEMP* previous = g_temperature;
  g_temperature = request;
  INT_PTR r = ov_DialogBoxParam(ov_resource_module, IDD_OV_COLOR_TEMP, parent, temperature_dialog, 0);
  g_temperature = previous;
  return r == 1 ? 1 : 0;
}
