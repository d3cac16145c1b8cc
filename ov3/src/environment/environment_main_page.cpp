// The environment sheet's Main page: the background colour mode, its colours and gradient angles,
// a preview of the gradient from straight down to straight up, a gauge whose handles drag the
// angles, and the switches that add or remove the other pages.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/core_state.h"
#include "dialogs/colour_controls_internal.h"
#include "dialogs/resource_ids.h"
#include "environment/dials.h"
#include "environment/environment_pages.h"
#include "ov3/background.h"
#include "ov3/bitmap_dialogs.h"
#include "ov3/colour.h"
#include "ov3/colour_controls.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/environment.h"

#include <win32/commctrl.h>
#include <win32/prsht.h>
#include <win32/text.h>

namespace {

// Lets the user edit the shared settings record: controls write straight into it, and the
// owner-drawn preview and gauge read it back when they repaint. The page procedure offers a
// message to the bound value handlers first, then to help, then to its own cases, and last to the
// bookkeeping the environment pages share. Drawing the gauge also rebuilds the regions that the
// mouse code tests, so a handle can be picked up after the first paint. Angles are radians of
// altitude, and dragging and the edits keep ANGLE0 >= ANGLE1 >= ANGLE2 within a quarter turn of
// the horizon.
enum : int {
  kAngle0 = 1001, kAngle0Spin = 1002, kAngle1 = 1003, kAngle1Spin = 1004, kAngle2 = 1005, kAngle2Spin = 1006,
  kGauge = 1007, kColor0 = 1008, kColor1 = 1009, kPreview = 1010, kColor2 = 1011,
  kImageSwitch = 1279, kCloudsSwitch = 1280, kHazeSwitch = 1281, kGroundSwitch = 1282, kAlpha = 1283,
  kAngle0Label = 1288, kAngle1Label = 1289, kAngle2Label = 1290,
  kModeAuto = 1318, kSwitchGroup = 1570, kSkyWithoutSun = 1573,
};
constexpr int kHelp = 504;
constexpr double kHalfPi = std::numbers::pi / 2;
constexpr double kPreviewPi = 3.1415926535;

// The one record that both the main and the reflected sheet edit; the function that opens a sheet
// fills it before any page starts.
_OV3_ENV_SETTINGS& settings() { return *get_global_env_ptrs(nullptr); }
// True while the reflected environment is being edited, which has image and clouds flags of its
// own.
bool reflected_sheet() { return settings().editing_reflected != 0; }

// ---- Gradient --------------------------------------------------------------------------------------
// The gradient's colour at an altitude: COLOR0 above ANGLE0, COLOR1 below ANGLE2, blended through
// the middle colour (COLOR2 in the three-colour mode, else the mean of the other two) between.
void gradient_at(const _OV3_ENV_SETTINGS& s, double altitude, float out[3]) {
  // Three RGB triples in the order top, middle, bottom, matching the order of the angles below.
  float colors[9];
  for (int c = 0; c < 3; ++c) {
    colors[c] = s.COLOR0[c];
    // With red 1.0 in COLOR0 and 0.2 in COLOR1, the middle red is 0.6 unless the mode is 3.
    colors[3 + c] = s.MODE == 3 ? s.COLOR2[c] : 0.5f * s.COLOR0[c] + 0.5f * s.COLOR1[c];
    colors[6 + c] = s.COLOR1[c];
  }
  const double angles[3] = {s.ANGLE0, s.ANGLE1, s.ANGLE2};
  ov_gradient_color(angles, colors, altitude, out);
}

// ---- Preview -------------------------------------------------------------------------------------
// Made once for the preview's size and kept for the process; made again only when the screen's
// depth changed since, so that a palette screen gets the dithered picture.
struct PreviewBitmap {
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
  // stride is the byte distance between rows, and depth decides how fill_preview writes a pixel.
  // screen_bits remembers the screen's depth when the bitmap was made, to notice a change.
  int stride = 0, depth = 0, width = 0, height = 0, screen_bits = 0;
};
PreviewBitmap g_preview;

int screen_bits() {
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return bits;
}

void make_preview_bitmap(HWND page) {
  const int bits = screen_bits();
  if (g_preview.bitmap && g_preview.screen_bits == bits) return;
  if (g_preview.bitmap) DeleteObject(g_preview.bitmap);
  RECT rc{};
  GetClientRect(GetDlgItem(page, kPreview), &rc);
  // A client rectangle starts at (0, 0), so right and bottom are its size. The minimum of 1 keeps
  // fill_preview's division by the height valid, even if the rectangle stays empty.
  g_preview.width = std::max<LONG>(1, rc.right);
  g_preview.height = std::max<LONG>(1, rc.bottom);
  g_preview.screen_bits = bits;
  g_preview.bitmap = ov_make_dib_section(&g_preview.bits, &g_preview.stride, &g_preview.depth, g_preview.width,
                                         g_preview.height);
}

void fill_preview(const _OV3_ENV_SETTINGS& s) {
  const PreviewBitmap& p = g_preview;
  for (int i = 0; i < p.height; ++i) {
    float rgb[3];
    // Row 0 is straight down and each row climbs by pi / height: with 180 rows, row 90 lies at the
    // horizon. view_line counts the other way, with y = 0 straight up, so the two agree when the
    // section stores its bottom line first.
    gradient_at(s, -kHalfPi + i * (kPreviewPi / p.height), rgb);
    const BYTE r = ov_display_byte(rgb[0]), g = ov_display_byte(rgb[1]), b = ov_display_byte(rgb[2]);
    BYTE* row = static_cast<BYTE*>(p.bits) + static_cast<size_t>(i) * p.stride;
    for (int x = 0; x < p.width; ++x) {
      // At depth 8 a pixel is one byte, dithered from its position and colour. Any other depth is
      // written as three bytes in the order blue, green, red.
      if (p.depth == 8) {
        row[x] = static_cast<BYTE>(dither(x, i, r, g, b));
      } else {
        row[3 * x] = b;
        row[3 * x + 1] = g;
        row[3 * x + 2] = r;
      }
    }
  }
}

// A line across the preview at an altitude: black where the gradient is bright there, else white.
void view_line(HDC dc, const _OV3_ENV_SETTINGS& s, double altitude, int width, int height) {
  // A wide view can reach past straight up or down; its edge is then drawn at the preview's
  // border.
  altitude = std::clamp(altitude, -kHalfPi, kHalfPi);
  float rgb[3];
  gradient_at(s, altitude, rgb);
  // The strongest channel decides, so a fully saturated blue counts as bright and gets a black
  // line.
  const bool bright = std::max({rgb[0], rgb[1], rgb[2]}) >= 0.7f;
  // The factor is 1 / pi, which maps the half turn of altitudes onto the height with up at the
  // top: pi/2 gives y = 0, pi/4 lands about a quarter of the way down and -pi/2 gives y = height.
  const int y = static_cast<int>((1.0 - (altitude + kHalfPi) * 0.318309886184) * height);
  HPEN pen = CreatePen(PS_SOLID, 1, bright ? RGB(0, 0, 0) : RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 0, y, nullptr);
  LineTo(dc, width, y);
  // The pen has to leave the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void draw_preview(const DRAWITEMSTRUCT& item) {
  const _OV3_ENV_SETTINGS& s = settings();
  if (!g_preview.bitmap) return;
  // The gradient is computed again at each drawing, so invalidating the control is all that a
  // changed colour or angle needs.
  fill_preview(s);
  HPALETTE palette = ov_graphlib_palette(nullptr, 0, nullptr);
  // The palette goes in before the copy so that the bitmap's colours are matched against it; with
  // no palette, both this and the restoring step are skipped.
  HPALETTE old_palette = palette ? SelectPalette(item.hDC, palette, FALSE) : nullptr;
  if (palette) RealizePalette(item.hDC);
  if (HDC memory = CreateCompatibleDC(item.hDC)) {
    HGDIOBJ old = SelectObject(memory, g_preview.bitmap);
    BitBlt(item.hDC, 0, 0, g_preview.width, g_preview.height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  if (old_palette) SelectPalette(item.hDC, old_palette, FALSE);
  const int w = g_preview.width, h = g_preview.height;
  if (ov_env_view_known) {
    // The view's edges lie half the vertical field either side of its centre: altitude 0.2 with a
    // field of 0.8 gives lines at 0.6 and -0.2.
    const double c = s.view_altitude, d = s.view_vertical_fov / 2;
    view_line(item.hDC, s, c + d, w, h);
    view_line(item.hDC, s, c - d, w, h);
  }
  // The horizon, altitude 0, is drawn last so that it stays visible over the view's lines.
  HGDIOBJ old = SelectObject(item.hDC, GetStockObject(BLACK_PEN));
  MoveToEx(item.hDC, 0, h / 2, nullptr);
  LineTo(item.hDC, w, h / 2);
  SelectObject(item.hDC, old);
}

// ---- Gauge ---------------------------------------------------------------------------------------
enum Handle { kNoHandle = -1, kHandle0 = 0, kHandle1 = 1, kHandle2 = 2 };

// The gauge's pointer state. Plain mouse moves set over; once dragging is set, over stays fixed as
// the handle being dragged. There is one such state for the process, so it serves one Main page at
// a time and subclass_gauge resets it for a new one.
struct GaugeState {
  // The control's own window procedure, which receives the messages gauge_procedure does not take.
  WNDPROC previous = nullptr;
  HRGN regions[3] = {nullptr, nullptr, nullptr};  // kept for the process, rebuilt at every drawing
  Handle over = kNoHandle;
  bool dragging = false;
  HWND page = nullptr;
};
GaugeState g_gauge;

// Logical units: the dial's centre at (0, 0), its radius 100, altitude up; the same for drawing
// and for the pointer.
void set_gauge_mapping(HDC dc, const RECT& client) { ov_dial_mapping(dc, client, 50, 130, 50); }

// The middle handle has a tip of its own; the others are the dials' upper and lower handles.
constexpr double kHandle1Points[][2] = {{0, 0}, {10, 0}, {11, 1}, {11, -1}, {10, 0}};
// The count must equal the number of rows in kHandle1Points.
constexpr OvDialShape kHandle1Shape{kHandle1Points, 5};

// Makes the hit areas for the current angles. The order of the shapes follows the Handle values,
// so regions[h] belongs to handle h. The regions are in the gauge's logical units, so a pointer
// position must be converted to those units before it is tested.
void rebuild_regions(const _OV3_ENV_SETTINGS& s) {
  const double angles[3] = {s.ANGLE0, s.ANGLE1, s.ANGLE2};
  const OvDialShape* shapes[3] = {&ov_dial_upper_region, &ov_dial_centre_region, &ov_dial_lower_region};
  for (int h = 0; h < 3; ++h) ov_dial_shape_region(&g_gauge.regions[h], *shapes[h], angles[h], POINT{0, 0});
}

void draw_gauge(const DRAWITEMSTRUCT& item) {
  const _OV3_ENV_SETTINGS& s = settings();
  HDC dc = item.hDC;
  RECT client = item.rcItem;
  // The edge is drawn in device pixels, so it has to come before the mapping changes the units.
  DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  // Restoring this state at the end undoes the mapping, the text alignment and the background mode
  // together, leaving the caller's device context as it was.
  const int saved = SaveDC(dc);
  set_gauge_mapping(dc, item.rcItem);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old_font = SelectObject(dc, ov_get_window_font());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int cw = tm.tmAveCharWidth, th = tm.tmHeight;
  SetTextAlign(dc, TA_RIGHT | TA_TOP);
  // Altitude points up in these units, so y = -100 is the bottom of the dial, where -90 degrees
  // belongs.
  TextOutW(dc, static_cast<int>(-1.5 * cw), -100, u"-90", 3);
  SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
  TextOutW(dc, cw / 2 + 100, -th / 2, u"0", 1);
  TextOutW(dc, -cw, 100, u"90", 2);
  if (ov_env_view_known) {
    const double c = s.view_altitude, d = s.view_vertical_fov / 2;
    HBRUSH grey = CreateSolidBrush(RGB(224, 224, 224));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(224, 224, 224));
    HGDIOBJ old_brush = SelectObject(dc, grey), old_pen = SelectObject(dc, pen);
    // Fills the sector the view covers, between the radii at its upper and lower edges. For a view
    // at altitude 0 with a vertical field of 1.0, the radii end at (87, 47) and (87, -47).
    Pie(dc, 100, 100, -100, -100, static_cast<int>(100 * std::cos(c + d)), static_cast<int>(100 * std::sin(c + d)),
        static_cast<int>(100 * std::cos(c - d)), static_cast<int>(100 * std::sin(c - d)));
    // Both objects are replaced in the device context first, since a selected brush or pen must
    // not be deleted.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(grey);
    DeleteObject(pen);
  }
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, 0, 30, nullptr);
  LineTo(dc, 0, -30);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 30, 0);
  MoveToEx(dc, 0, 90, nullptr);
  LineTo(dc, 0, 100);
  // ArcTo draws from the current position and moves it along, so the outline runs without a break
  // from the tick at 90 degrees round the half circle into the tick at -90.
  ArcTo(dc, 100, 100, -100, -100, 0, 100, 0, -100);
  LineTo(dc, 0, -90);
  MoveToEx(dc, 100, 0, nullptr);
  LineTo(dc, 90, 0);
  SelectObject(dc, old_pen);
  ov_dial_fill_shape(dc, ov_dial_upper_handle, s.ANGLE0, POINT{0, 0}, RGB(255, 0, 0));
  ov_dial_fill_shape(dc, ov_dial_lower_handle, s.ANGLE2, POINT{0, 0}, RGB(0, 0, 255));
  ov_dial_fill_shape(dc, kHandle1Shape, s.ANGLE1, POINT{0, 0}, RGB(0, 255, 0));
  rebuild_regions(s);
  SelectObject(dc, old_font);
  RestoreDC(dc, saved);
}

Handle handle_at(POINT p) {
  // The middle handle is tested first because draw_gauge paints it last: where handles overlap,
  // the one seen on top is the one picked.
  for (Handle h : {kHandle1, kHandle0, kHandle2})
    if (g_gauge.regions[h] && PtInRegion(g_gauge.regions[h], p.x, p.y)) return h;
  return kNoHandle;
}

void show_angle(HWND page, int edit, double radians) {
  WCHAR text[64];
  // The factor is the number of degrees in a radian, so 0.785398 is shown as 45.00.
  u16snprintf(text, 64, u"%.2f", radians * 57.29577951471995);
  SetDlgItemTextW(page, edit, text);
}

// The gauge is erased before its repaint. The preview is not, because its bitmap covers the area
// anyway and erasing would add flicker.
void redraw_angles(HWND page) {
  InvalidateRect(GetDlgItem(page, kGauge), nullptr, TRUE);
  InvalidateRect(GetDlgItem(page, kPreview), nullptr, FALSE);
}

// The dragged handle follows the pointer's direction from the centre, never past its neighbours
// nor past straight up or down.
void drag_to(HWND page, Handle handle, POINT p) {
  _OV3_ENV_SETTINGS& s = settings();
  // The distance from the centre does not matter, just the direction: (0, 100) gives pi/2. A
  // pointer left of the centre gives values beyond a quarter turn, such as 2.36 for (-50, 50),
  // which the limits below bring back.
  const double t = std::atan2(static_cast<double>(p.y), static_cast<double>(p.x));
  switch (handle) {
    case kHandle0:
      // Limited to ANGLE1 below and straight up above. With ANGLE1 at 0.3, a pointer at 0.1 gives
      // 0.3 and one at 2.0 gives pi/2.
      s.ANGLE0 = std::max(t, s.ANGLE1) > kHalfPi ? kHalfPi : (t > s.ANGLE1 ? t : s.ANGLE1);
      show_angle(page, kAngle0, s.ANGLE0);
      break;
    case kHandle1:
      // Limited by both neighbours. With ANGLE2 at -0.5 and ANGLE0 at 1.0, a pointer at 1.4 gives
      // 1.0 and one at -0.9 gives -0.5.
      s.ANGLE1 = std::max(t, s.ANGLE2) > s.ANGLE0 ? s.ANGLE0 : (t > s.ANGLE2 ? t : s.ANGLE2);
      show_angle(page, kAngle1, s.ANGLE1);
      break;
    case kHandle2:
      // Limited to straight down below and ANGLE1 above. With ANGLE1 at 0.2, a pointer at 0.6
      // gives 0.2 and one at -2.0 gives -pi/2.
      s.ANGLE2 = s.ANGLE1 < std::max(t, -kHalfPi) ? s.ANGLE1 : (t <= -kHalfPi ? -kHalfPi : t);
      show_angle(page, kAngle2, s.ANGLE2);
      break;
    case kNoHandle: return;
  }
  redraw_angles(page);
}

LRESULT CALLBACK gauge_procedure(HWND gauge, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MOUSEMOVE: {
      // Converted through the same mapping that draws the gauge, so the point can be compared with
      // the regions and the angles.
      const POINT p = ov_dial_logical_point(gauge, lparam, set_gauge_mapping);
      // During a drag no hit test is made, so the handle keeps following even when the pointer is
      // outside its region.
      if (g_gauge.dragging) {
        drag_to(g_gauge.page, g_gauge.over, p);
        return 0;
      }
      g_gauge.over = handle_at(p);
      ov_dial_set_cursor(gauge, ov_dial_cursor(g_gauge.over != kNoHandle));
      return 0;
    }
    case WM_LBUTTONDOWN:
      // The press relies on the handle found by the last move. The capture keeps moves coming to
      // the gauge after the pointer has left it.
      if (g_gauge.over != kNoHandle) {
        g_gauge.dragging = true;
        SetCapture(gauge);
      }
      return 0;
    case WM_LBUTTONUP:
      // Releasing the capture also brings WM_CAPTURECHANGED, which clears the same state; the
      // lines below cover a release without a drag.
      if (g_gauge.dragging) ReleaseCapture();
      g_gauge.dragging = false;
      g_gauge.over = kNoHandle;
      return 0;
    // Another window may take the capture in the middle of a drag. The drag then ends and the
    // angles reached so far stay.
    case WM_CAPTURECHANGED:
      g_gauge.dragging = false;
      g_gauge.over = kNoHandle;
      return 0;
  }
  return CallWindowProcW(g_gauge.previous, gauge, message, wparam, lparam);
}

// Gives the gauge its mouse handling. It must run once for each gauge window: a second call would
// record gauge_procedure as its own previous procedure, and passing a message on would never end.
// The page is kept because drag_to needs it to update the edits.
void subclass_gauge(HWND page) {
  HWND gauge = GetDlgItem(page, kGauge);
  g_gauge.page = page;
  g_gauge.dragging = false;
  g_gauge.over = kNoHandle;
  g_gauge.previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(gauge, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gauge_procedure)));
}

// ---- Controls of the mode ---------------------------------------------------------------------------
constexpr int kAngleGroup[] = {kAngle0Label, kAngle0, kAngle0Spin, kAngle1Label, kAngle1, kAngle1Spin,
                               kAngle2Label, kAngle2, kAngle2Spin, kGauge, kPreview};

// The modes add controls step by step: mode 1 shows one swatch, mode 2 two and mode 3 three, while
// the angles, gauge and preview appear from mode 2 on.
void show_mode_controls(HWND page, int mode) {
  auto show = [page](int id, bool on) { ov_items::show(page, id, on); };
  show(kSkyWithoutSun, mode == 0);
  show(kColor0, mode >= 1);
  show(kColor1, mode >= 2);
  show(kColor2, mode == 3);
  for (int id : kAngleGroup) show(id, mode >= 2);
}

// ---- Colours -------------------------------------------------------------------------------------
// The colour of a swatch picked: the swatch and the preview follow every colour tried.
void pick_colour(HWND page, int swatch, float* rgb) {
  RECT rc{};
  GetWindowRect(page, &rc);
  // The picker is asked to open to the right of the page at half its height. rgb points into the
  // settings, so each colour tried is stored there before the controls are invalidated, and their
  // repaint already finds it.
  ov_pick_colour(page, rgb, POINT{rc.right + 100, (rc.top + rc.bottom) / 2}, [&](const float c[3]) {
    std::copy_n(c, 3, rgb);
    InvalidateRect(GetDlgItem(page, swatch), nullptr, FALSE);
    InvalidateRect(GetDlgItem(page, kPreview), nullptr, FALSE);
  });
}

// ---- Switches --------------------------------------------------------------------------------------
// Asks for the background picture when none is named yet; false when the user chose none.
bool have_background_image(HWND page) {
  _OV3_ENV_IMAGE* image = nullptr;
  get_global_env_ptrs(&image);
  if (image->IMAGE_FILENAME[0]) return true;
  _OV3_IMAGE_FILE file{};
  if (!ov_ui_select_bitmap(page, &file, nullptr, nullptr) || !file.path[0]) return false;
  // Copies at most OV3_ENV_FILENAME_CHARS characters including the terminator, so a longer path is
  // cut.
  lstrcpynW(image->IMAGE_FILENAME, file.path, OV3_ENV_FILENAME_CHARS);
  return true;
}

// A switch that adds or removes a page: the flag follows the box, the sheet is to open at the page
// just switched on (or at Main), and it closes with OK to come back with the new set of pages.
void page_switched(HWND page, int id) {
  _OV3_ENV_SETTINGS& s = settings();
  const bool reflected = reflected_sheet();
  bool on = IsDlgButtonChecked(page, id) == BST_CHECKED;
  // When the user names no picture, the box is cleared again and the rest runs as for switching
  // off, so the flag never stands without a file name.
  if (id == kImageSwitch && on && !have_background_image(page)) {
    on = false;
    CheckDlgButton(page, id, BST_UNCHECKED);
  }
  int bit = 0, kind = 0;
  // Haze and ground have one flag each and no page in the reflected sheet, so their page kind goes
  // to the main sheet's field even when the reflected one is open.
  bool own_sheet = true;
  switch (id) {
    case kImageSwitch: bit = reflected ? OV3_ENV_REFLECTED_IMAGE : OV3_ENV_IMAGE, kind = kEnvPageImage; break;
    case kCloudsSwitch: bit = reflected ? OV3_ENV_REFLECTED_CLOUDS : OV3_ENV_CLOUDS, kind = kEnvPageClouds; break;
    case kHazeSwitch: bit = OV3_ENV_HAZE, kind = kEnvPageHaze, own_sheet = false; break;
    case kGroundSwitch: bit = OV3_ENV_GROUND, kind = kEnvPageGround, own_sheet = false; break;
  }
  s.FLAGS = on ? (s.FLAGS | bit) : (s.FLAGS & ~bit);
  // Showing this page stored Main as the last page, so the new kind has to be written now, before
  // the sheet is made again and reads that field for its start page.
  ov_env_set_page_kind(own_sheet && reflected, on ? kind : kEnvPageMain);
  ov_env_reopen_sheet(page);
}

void initialise(HWND page) {
  _OV3_ENV_SETTINGS& s = settings();
  const bool reflected = reflected_sheet();
  ov_env_page_started(page);
  show_mode_controls(page, s.MODE);
  // The four mode buttons have consecutive ids. The clamp makes an out-of-range mode check a
  // button that exists; the stored mode itself is left alone.
  CheckRadioButton(page, kModeAuto, kModeAuto + 3, kModeAuto + std::clamp(s.MODE, 0, 3));
  subclass_gauge(page);
  make_preview_bitmap(page);
  auto check = [page](int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); };
  check(kAlpha, s.FLAGS & OV3_ENV_ALPHA);
  check(kImageSwitch, s.FLAGS & (reflected ? OV3_ENV_REFLECTED_IMAGE : OV3_ENV_IMAGE));
  check(kCloudsSwitch, s.FLAGS & (reflected ? OV3_ENV_REFLECTED_CLOUDS : OV3_ENV_CLOUDS));
  check(kGroundSwitch, s.FLAGS & OV3_ENV_GROUND);
  check(kHazeSwitch, s.FLAGS & OV3_ENV_HAZE);
  // Marks the page changed from the start. A modal property sheet returns a positive result when
  // changes were saved, and the functions that open the sheet store the settings on that result.
  SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  // A sheet opened for a single page has no place for the switches that add others, nor for
  // loading and saving.
  if (ov_env_single_page)
    for (int id : {int(kHazeSwitch), int(kCloudsSwitch), int(kGroundSwitch), int(kAlpha), int(kImageSwitch),
                   IDC_OV_ENV_LOAD, IDC_OV_ENV_SAVE, int(kSwitchGroup)})
      ShowWindow(GetDlgItem(page, id), SW_HIDE);
}

// The bound values: swatches redraw the preview, angle edits the gauge and the preview; each angle
// is held between its neighbours.
bool value_message(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_ENV_SETTINGS& s = settings();
  const int swatches[3] = {kColor0, kColor1, kColor2};
  float* colours[3] = {s.COLOR0, s.COLOR1, s.COLOR2};
  for (int i = 0; i < 3; ++i)
    if (color_swatch_message_handler(page, message, wparam, lparam, swatches[i], colours[i], i)) {
      InvalidateRect(GetDlgItem(page, kPreview), nullptr, FALSE);
      return true;
    }
  int ids0[2] = {kAngle0, kAngle0Spin}, ids1[2] = {kAngle1, kAngle1Spin}, ids2[2] = {kAngle2, kAngle2Spin};
  // The last two arguments are each angle's lower and upper limit. They are read again for every
  // message, so moving one angle at once changes the range of its neighbours. The first handler
  // that takes the message ends the chain.
  if (angle_msg_handler(page, message, wparam, lparam, ids0, &s.ANGLE0, s.ANGLE1, kHalfPi) ||
      angle_msg_handler(page, message, wparam, lparam, ids1, &s.ANGLE1, s.ANGLE2, s.ANGLE0) ||
      angle_msg_handler(page, message, wparam, lparam, ids2, &s.ANGLE2, -kHalfPi, s.ANGLE1)) {
    if (message != WM_INITDIALOG) redraw_angles(page);
    return true;
  }
  // The handler wants the flag word as unsigned; the mask names the bit it works on.
  auto* flags = reinterpret_cast<unsigned*>(&s.FLAGS);
  if (toggle_msg_handler(page, message, wparam, lparam, kSkyWithoutSun, flags, OV3_ENV_AUTO_SKY)) return true;
  return false;
}

bool command(HWND page, int id, int code) {
  _OV3_ENV_SETTINGS& s = settings();
  // Other notifications are left for the shared bookkeeping at the end of the page procedure.
  if (code != BN_CLICKED) return false;
  // The button's offset from the first id is the mode, so 1320 sets mode 2. The ids must stay
  // consecutive for this and for the radio group.
  if (id >= kModeAuto && id <= kModeAuto + 3) {
    s.MODE = id - kModeAuto;
    show_mode_controls(page, s.MODE);
    // In modes 0 and 1 the preview is hidden and needs no repaint.
    if (s.MODE >= 2) InvalidateRect(GetDlgItem(page, kPreview), nullptr, FALSE);
    if (s.MODE == 2) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    return true;
  }
  switch (id) {
    case kColor0: pick_colour(page, id, s.COLOR0); return true;
    case kColor1: pick_colour(page, id, s.COLOR1); return true;
    case kColor2: pick_colour(page, id, s.COLOR2); return true;
    case kAlpha:
      s.FLAGS = IsDlgButtonChecked(page, id) == BST_CHECKED ? (s.FLAGS | OV3_ENV_ALPHA) : (s.FLAGS & ~OV3_ENV_ALPHA);
      return true;
    case kImageSwitch:
    case kCloudsSwitch:
    case kHazeSwitch:
    case kGroundSwitch: page_switched(page, id); return true;
    case IDC_OV_ENV_LOAD:
      // A loaded environment may call for a different set of pages, so the sheet is made again.
      if (ov_load_environment_file(page)) ov_env_reopen_sheet(page);
      SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      return true;
    case IDC_OV_ENV_SAVE: ov_save_environment_file(page); return true;
  }
  return false;
}

}  // namespace

INT_PTR CALLBACK ov_env_main_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // A true result ends the message here. At WM_INITDIALOG that would skip initialise, so a bound
  // handler that sets up its control then has to let the message go on.
  if (value_message(page, message, wparam, lparam)) return TRUE;
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kHelp)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      // Records the page's kind from its template, which is needed later when the sheet reports
      // that the page is shown.
      ov_env_page_message(page, message, lparam);
      initialise(page);
      return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      // For an owner-drawn control wparam is its id; other ids go on to the shared bookkeeping.
      if (wparam == kPreview) draw_preview(*item);
      else if (wparam == kGauge) draw_gauge(*item);
      else break;
      return TRUE;
    }
    case WM_COMMAND:
      if (command(page, LOWORD(wparam), HIWORD(wparam))) return TRUE;
      break;
  }
  return ov_env_page_message(page, message, lparam);
}
