// The environment sheet's Background Image page: the picture file with its mask, the projection,
// the tiling and the opacity, and the placement panel of the projection over the page's
// placeholder. The planar panel is here too: scale and offset edits and the position control whose
// rectangle the user drags by its edges or as a whole over the viewport.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/core_state.h"
#include "dialogs/image_panel.h"
#include "dialogs/resource_ids.h"
#include "environment/dials.h"
#include "environment/environment_pages.h"
#include "ov3/bitmap_dialogs.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/environment.h"
#include "ov3/material.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

namespace {

// Runs the dialog page for an environment's background picture; the page and its panel edit the
// shared environment record in place. Choosing a projection replaces the panel held in g_panel. In
// the planar panel an edited value recomputes the integer rectangle and redraws the position
// control. Drawing leaves hit regions behind, the mouse is tested against these, and a drag writes
// scale and offset, which leads back to the rectangle. The ov_env_panel functions near the end are
// the starting, closing and subclassing steps that a panel calls, passing in its own cleanup.
enum : int {
  kFileName = 1101, kBrowse = 1102, kProjection = 1105, kTiling = 1108,
  kFit = 1109, kOffsetX = 1201, kOffsetXSpin = 1202, kOffsetY = 1204, kOffsetYSpin = 1205,
  kScaleY = 1207, kScaleYSpin = 1208, kScaleX = 1210, kScaleXSpin = 1211, kPosition = 1214,
  kOpacitySpin = 1471, kOpacity = 1472,
};
constexpr int kHelp = 500;
// Message numbers run on from these, one per list entry, so the three projections use 2046 to 2048
// and the tilings 2049 to 2051.
constexpr int kFirstProjectionText = 2046, kFirstTilingText = 2049;
constexpr double kOffsetXLimit = 1.73, kOffsetYLimit = 1.48, kScaleLimit = 4;

_OV3_ENV_IMAGE& image() {
  _OV3_ENV_IMAGE* m = nullptr;
  get_global_env_ptrs(&m);
  return *m;
}

// ---- The page's panel ------------------------------------------------------------------------------
// One background image page is open at a time: its panel and the window procedure its custom
// controls had before they were subclassed.
struct PanelState {
  HWND page = nullptr;
  HWND panel = nullptr;
  // There is one slot for the old procedure, so a panel can subclass a second control only if both
  // had the same one.
  WNDPROC control_procedure = nullptr;
};
PanelState g_panel;

INT_PTR CALLBACK planar_panel(HWND panel, UINT message, WPARAM wparam, LPARAM lparam);

// Clearing the handle lets a later call do nothing, as when the page closes after its panel is
// gone.
void destroy_panel() {
  if (g_panel.panel) DestroyWindow(g_panel.panel);
  g_panel.panel = nullptr;
}

// The old panel goes first because g_panel holds a single handle and both would sit on the same
// placeholder. Kinds other than 0 and 1 get the spherical panel, and the cylindrical and spherical
// ones share a dialog procedure.
void create_panel(HWND page, int kind) {
  destroy_panel();
  const int template_id = kind == 0   ? IDD_OV_ENV_PLANAR_PANEL
                          : kind == 1 ? IDD_OV_ENV_CYLINDRICAL_PANEL
                                      : IDD_OV_ENV_SPHERICAL_PANEL;
  g_panel.panel = ov_CreateDialogParam(ov_resource_module, template_id, page,
                                       kind == 0 ? planar_panel : ov_env_angles_panel, 0);
}

// ---- The planar position control ---------------------------------------------------------------
enum PlanarHandle { kNone = -1, kUpper = 0, kLower, kLeft, kRight, kMove };

struct PlanarDrag {
  HRGN regions[5] = {};  // device pixels: the four edges' bands and the rectangle
  PlanarHandle handle = kNone;
  bool dragging = false;
  POINT start{};
  // The rectangle when the button went down. A drag is worked out from these and start, not from
  // the last move, so rounding and clamping do not add up.
  int x0 = 0, y0 = 0, width0 = 0, height0 = 0;
};
PlanarDrag g_planar;

// Runs on closing and again on destruction; with each handle nulled, the second run finds nothing
// to delete.
void free_planar_regions() {
  for (HRGN& r : g_planar.regions) {
    if (r) DeleteObject(r);
    r = nullptr;
  }
}

// At least 1, because the sizes are used as divisors when a drag is turned into scale and offset.
int viewport_width(const _OV3_ENV_IMAGE& m) { return std::max(1, m.canvas_width); }
int viewport_height(const _OV3_ENV_IMAGE& m) { return std::max(1, m.canvas_height); }

// Panel units, y up: the viewport fills the middle half of the control, its shape kept.
void planar_mapping(HDC dc, const RECT& client) {
  const _OV3_ENV_IMAGE& m = image();
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, viewport_width(m), viewport_height(m), nullptr);
  SetWindowOrgEx(dc, viewport_width(m) / 2, viewport_height(m) / 2, nullptr);
  // The negative height turns y upwards. For a control of 200 by 100 pixels and a viewport of 800
  // by 400, panel point (0, 0) falls on pixel (50, 75) and (800, 400) on (150, 25).
  SetViewportExtEx(dc, client.right / 2, -client.bottom / 2, nullptr);
  SetViewportOrgEx(dc, client.right / 2, client.bottom / 2, nullptr);
}

// The integer rectangle follows the scale and offset.
void planar_rectangle_from_values(_OV3_ENV_IMAGE& m) {
  const double vw = viewport_width(m), vh = viewport_height(m);
  // The array holds x, y, height, width, in that order. A viewport 640 wide at scale 0.5 gives a
  // width of 320; fractions are cut off.
  m.planar[3] = static_cast<int>(vw * m.IMAGE_PLANAR_SCALE[0]);
  m.planar[2] = static_cast<int>(vh * m.IMAGE_PLANAR_SCALE[1]);
  m.planar[0] = static_cast<int>(m.IMAGE_PLANAR_OFFSET[0] * vw);
  m.planar[1] = static_cast<int>(m.IMAGE_PLANAR_OFFSET[1] * vh);
}

// A rectangle of panel units (lower-left corner, width, height) in device pixels.
RECT device_rect(HDC mapped, int x, int y, int width, int height) {
  POINT p[2] = {{x, y}, {x + width, y + height}};
  LPtoDP(mapped, p, 2);
  // The y axis is flipped by the mapping, so the corners are sorted to give a RECT with top above
  // bottom.
  return RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
              std::max(p[0].y, p[1].y)};
}

void draw_line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Red dotted lines repeating the rectangle's edges every width and height across the control.
void draw_tiling(HDC mapped, const RECT& client, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  POINT corners[2] = {{0, 0}, {client.right, client.bottom}};
  DPtoLP(mapped, corners, 2);
  const int left = std::min(corners[0].x, corners[1].x), right = std::max(corners[0].x, corners[1].x);
  const int bottom = std::min(corners[0].y, corners[1].y), top = std::max(corners[0].y, corners[1].y);
  // Whole tiles counted from the rectangle's corner: with x = 0, width 400 and a control spanning
  // -400 to 1200, k runs from -1 to 3.
  const long long first_x = static_cast<long long>(std::floor(double(left - x) / width));
  const long long last_x = static_cast<long long>(std::ceil(double(right - x) / width));
  const long long first_y = static_cast<long long>(std::floor(double(bottom - y) / height));
  const long long last_y = static_cast<long long>(std::ceil(double(top - y) / height));
  // Lines closer than a pixel would only fill the control red.
  if (last_x - first_x > client.right || last_y - first_y > client.bottom) return;
  std::vector<POINT> lines;
  for (long long k = first_x; k <= last_x; ++k) {
    const int lx = static_cast<int>(x + k * width);
    lines.push_back({lx, bottom});
    lines.push_back({lx, top});
  }
  for (long long k = first_y; k <= last_y; ++k) {
    const int ly = static_cast<int>(y + k * height);
    lines.push_back({left, ly});
    lines.push_back({right, ly});
  }
  // Converted while the mapping is still set; the lines are then drawn in plain pixels, since a
  // dotted pen needs a width of one device pixel.
  LPtoDP(mapped, lines.data(), static_cast<int>(lines.size()));
  const int saved = SaveDC(mapped);
  SetMapMode(mapped, MM_TEXT);
  SetWindowOrgEx(mapped, 0, 0, nullptr);
  SetViewportOrgEx(mapped, 0, 0, nullptr);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(mapped, pen);
  for (size_t i = 0; i + 1 < lines.size(); i += 2) draw_line(mapped, lines[i].x, lines[i].y, lines[i + 1].x, lines[i + 1].y);
  SelectObject(mapped, old);
  DeleteObject(pen);
  RestoreDC(mapped, saved);
}

void draw_position(const DRAWITEMSTRUCT& item) {
  const _OV3_ENV_IMAGE& m = image();
  HDC dc = item.hDC;
  RECT client = item.rcItem;
  DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  const int saved = SaveDC(dc);
  planar_mapping(dc, item.rcItem);
  // While the picture fits the viewport the stored rectangle is ignored, not changed, and comes
  // back when the box is cleared.
  const bool fit = m.IMAGE_FIT_VP & 1;
  const int vw = viewport_width(m), vh = viewport_height(m);
  const int x = fit ? 0 : m.planar[0], y = fit ? 0 : m.planar[1];
  const int width = fit ? vw : m.planar[3], height = fit ? vh : m.planar[2];
  const RECT viewport = device_rect(dc, 0, 0, vw, vh);
  const RECT rect = device_rect(dc, x, y, width, height);
  if (m.IMAGE_TILE_MODE) draw_tiling(dc, item.rcItem, x, y, width, height);
  RestoreDC(dc, saved);

  HBRUSH grey = CreateSolidBrush(RGB(224, 224, 224));
  FillRect(dc, &viewport, grey);
  DeleteObject(grey);
  HPEN red = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  HGDIOBJ old_pen = SelectObject(dc, red), old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // Rectangle leaves out its right and lower edge, hence the extra pixel.
  Rectangle(dc, rect.left, rect.top, rect.right + 1, rect.bottom + 1);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(red);

  // The handle was fixed when the button went down, so the regions can stay as they are;
  // end_planar_drag asks for the redraw that renews them.
  if (g_planar.dragging) return;
  // Bands 6 pixels wide along the upper edge (y + height), the lower (y), the left (x) and the
  // right (x + width), then the rectangle itself. The device's y runs down.
  const RECT bands[5] = {{rect.left, rect.top - 3, rect.right, rect.top + 3},
                         {rect.left, rect.bottom - 3, rect.right, rect.bottom + 3},
                         {rect.left - 3, rect.top, rect.left + 3, rect.bottom},
                         {rect.right - 3, rect.top, rect.right + 3, rect.bottom},
                         rect};
  for (int i = 0; i < 5; ++i) {
    if (g_planar.regions[i]) DeleteObject(g_planar.regions[i]);
    g_planar.regions[i] = CreateRectRgnIndirect(&bands[i]);
  }
}

// The order decides overlaps: edges win over the rectangle, and at a corner the upper or lower
// edge wins over the left or right one.
PlanarHandle planar_handle_at(POINT device) {
  for (int i = kUpper; i <= kMove; ++i)
    if (g_planar.regions[i] && PtInRegion(g_planar.regions[i], device.x, device.y)) return PlanarHandle(i);
  return kNone;
}

HCURSOR planar_cursor(PlanarHandle handle) {
  switch (handle) {
    case kUpper:
    case kLower: return LoadCursorW(nullptr, IDC_SIZENS);
    case kLeft:
    case kRight: return LoadCursorW(nullptr, IDC_SIZEWE);
    case kMove: return LoadCursorW(nullptr, IDC_SIZEALL);
    case kNone: break;
  }
  return LoadCursorW(nullptr, IDC_ARROW);
}

// The edits of the four values, bound as the panel binds them: 3 decimals, step 0.01.
struct PlanarBinding {
  int ids[2];
  float* value;
  double limit_low, limit_high;
};

// planar_drag picks the entries by position, so scale x, scale y, offset x, offset y must keep
// this order.
std::array<PlanarBinding, 4> planar_bindings(_OV3_ENV_IMAGE& m) {
  return {{{{kScaleX, kScaleXSpin}, &m.IMAGE_PLANAR_SCALE[0], 0, kScaleLimit},
           {{kScaleY, kScaleYSpin}, &m.IMAGE_PLANAR_SCALE[1], 0, kScaleLimit},
           {{kOffsetX, kOffsetXSpin}, &m.IMAGE_PLANAR_OFFSET[0], -kOffsetXLimit, kOffsetXLimit},
           {{kOffsetY, kOffsetYSpin}, &m.IMAGE_PLANAR_OFFSET[1], -kOffsetYLimit, kOffsetYLimit}}};
}

// Rewrites the edit of a value the drag changed.
void show_planar_value(HWND panel, PlanarBinding& b) {
  // The start message is handed to the handler directly, not sent to the dialog, so the rest of
  // the panel's start does not run again.
  float_msg_handler_ex(panel, WM_INITDIALOG, 0, 0, b.ids, b.value, b.limit_low, b.limit_high, 0.01, 3);
}

// The pointer moved by (dx, dy) panel units since the button went down.
void planar_drag(HWND panel, POINT p) {
  _OV3_ENV_IMAGE& m = image();
  const double vw = viewport_width(m), vh = viewport_height(m);
  const double dx = p.x - g_planar.start.x, dy = p.y - g_planar.start.y;
  auto bindings = planar_bindings(m);
  PlanarBinding &scale_x = bindings[0], &scale_y = bindings[1], &offset_x = bindings[2], &offset_y = bindings[3];
  auto set = [panel](PlanarBinding& b, double v) {
    *b.value = static_cast<float>(std::clamp(v, b.limit_low, b.limit_high));
    show_planar_value(panel, b);
  };
  switch (g_planar.handle) {
    // With a viewport 640 wide and x0 = 64, a move of 32 gives an offset of 0.15.
    case kMove:
      set(offset_x, (g_planar.x0 + dx) / vw);
      set(offset_y, (g_planar.y0 + dy) / vh);
      break;
    // y runs up, so dragging upwards enlarges: a height of 120 plus 24 in a viewport of 480 gives
    // 0.3.
    case kUpper: set(scale_y, (g_planar.height0 + dy) / vh); break;
    case kLower:
      // The upper edge stays where it was.
      set(scale_y, (g_planar.height0 - dy) / vh);
      set(offset_y, (g_planar.y0 + dy) / vh);
      break;
    case kRight: set(scale_x, (g_planar.width0 + dx) / vw); break;
    // Within the limits the right edge holds, because width and x change by opposite amounts. With
    // x0 = 64, width 320, dx 32 and a viewport of 640, scale becomes 0.45 and offset 0.15, whose
    // sum is still 0.6.
    case kLeft:
      set(scale_x, (g_planar.width0 - dx) / vw);
      set(offset_x, (g_planar.x0 + dx) / vw);
      break;
    case kNone: return;
  }
  planar_rectangle_from_values(m);
  InvalidateRect(GetDlgItem(panel, kPosition), nullptr, TRUE);
}

// Runs twice after a normal release, because ReleaseCapture itself sends WM_CAPTURECHANGED; was
// keeps the second run from redrawing.
void end_planar_drag(HWND control) {
  const bool was = g_planar.dragging;
  g_planar.dragging = false;
  g_planar.handle = kNone;
  if (was) {
    ov_dial_set_cursor(control, LoadCursorW(nullptr, IDC_ARROW));
    InvalidateRect(control, nullptr, TRUE);  // the regions follow the rectangle again
  }
}

LRESULT CALLBACK position_procedure(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (g_planar.dragging) {
        planar_drag(GetParent(control), ov_dial_logical_point(control, lparam, planar_mapping));
      } else {
        // The handle under the pointer is remembered here and used by the next button press, which
        // does no hit test of its own.
        g_planar.handle = planar_handle_at(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        ov_dial_set_cursor(control, planar_cursor(g_planar.handle));
      }
      return 0;
    case WM_LBUTTONDOWN: {
      const _OV3_ENV_IMAGE& m = image();
      g_planar.start = ov_dial_logical_point(control, lparam, planar_mapping);
      g_planar.x0 = m.planar[0], g_planar.y0 = m.planar[1];
      g_planar.height0 = m.planar[2], g_planar.width0 = m.planar[3];
      if (g_planar.handle != kNone) SetCapture(control);
      g_planar.dragging = true;
      return 0;
    }
    case WM_LBUTTONUP:
      if (GetCapture() == control) ReleaseCapture();
      end_planar_drag(control);
      return 0;
    // Capture can also be taken away by another window, which ends the drag just like a release.
    case WM_CAPTURECHANGED:
      end_planar_drag(control);
      return 0;
  }
  return ov_env_panel_control_default(control, message, wparam, lparam);
}

// Covers the ids from 1201 to 1214; numbers without a control are passed over, and kFit lies
// outside the range and stays usable.
void enable_planar_controls(HWND panel) {
  const bool free_placement = !(image().IMAGE_FIT_VP & 1);
  for (int id = kOffsetX; id <= kPosition; ++id)
    if (HWND control = GetDlgItem(panel, id)) EnableWindow(control, free_placement);
}

INT_PTR CALLBACK planar_panel(HWND panel, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_ENV_IMAGE& m = image();
  for (PlanarBinding& b : planar_bindings(m))
    if (float_msg_handler_ex(panel, message, wparam, lparam, b.ids, b.value, b.limit_low, b.limit_high, 0.01, 3)) {
      planar_rectangle_from_values(m);
      InvalidateRect(GetDlgItem(panel, kPosition), nullptr, TRUE);
      return TRUE;
    }
  if (ov_env_panel_message(panel, message, wparam, free_planar_regions)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      // g_planar outlives a panel, so a new one must not inherit a drag.
      g_planar.dragging = false;
      g_planar.handle = kNone;
      ov_env_panel_subclass(panel, kPosition, position_procedure);
      CheckDlgButton(panel, kFit, (m.IMAGE_FIT_VP & 1) ? BST_CHECKED : BST_UNCHECKED);
      enable_planar_controls(panel);
      return TRUE;
    case WM_DRAWITEM:
      if (wparam != kPosition) break;
      draw_position(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == kFit && HIWORD(wparam) == BN_CLICKED) {
        // Flips the lowest bit only and keeps the others in the field.
        m.IMAGE_FIT_VP ^= 1;
        enable_planar_controls(panel);
        InvalidateRect(GetDlgItem(panel, kPosition), nullptr, TRUE);
        return TRUE;
      }
      break;
    case WM_DESTROY: free_planar_regions(); break;
  }
  return FALSE;
}

// ---- The page --------------------------------------------------------------------------------------
bool reflected() { return image().editing_reflected != 0; }

void fill_combo(HWND page, int id, int first_text, int count, int selection) {
  HWND combo = GetDlgItem(page, id);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ov_get_message(nullptr, first_text + i)));
  SendMessageW(combo, CB_SETCURSEL, WPARAM(selection), 0);
}

void initialise(HWND page) {
  const _OV3_ENV_IMAGE& m = image();
  g_panel.page = page;
  ov_env_page_started(page);
  SetDlgItemTextW(page, kFileName, m.IMAGE_FILENAME);
  // A reflected environment is not placed over the viewport: no planar entry.
  const int skipped = reflected() ? 1 : 0;
  // With the planar entry left out, projection 1 sits at list index 0; command adds the 1 back
  // when the selection changes.
  fill_combo(page, kProjection, kFirstProjectionText + skipped, 3 - skipped, m.IMAGE_PROJECTION - skipped);
  fill_combo(page, kTiling, kFirstTilingText, 3, m.IMAGE_TILE_MODE);
  create_panel(page, m.IMAGE_PROJECTION);
}

// The picture and its mask, chosen in the bitmap dialog on an image map of its own.
void browse(HWND page) {
  _OV3_ENV_IMAGE& m = image();
  // The dialog works on this map, so cancelling leaves the environment's picture and mask as they
  // were.
  _OV3_MAT_IMAGE* map = ov_new_mat_image();
  if (!map) return;
  _OV3_MASK& mask = *map->mask;
  mask.type = m.MASK_TYPE;
  mask.flags = m.MASK_FLAGS;
  std::copy_n(m.MASK_COLOR, 3, mask.key_color);
  mask.range = m.MASK_RANGE;
  mask.blur = m.MASK_BLUR;
  std::copy_n(m.mask_color_bytes, 3, mask.key_bytes);
  mask.range_byte = m.mask_range_byte;
  WCHAR path[OV3_IMAGE_PATH_CHARS];
  lstrcpynW(path, m.IMAGE_FILENAME, OV3_IMAGE_PATH_CHARS);
  if (ov_bitmap_dialog(page, path, map)) {
    lstrcpynW(m.IMAGE_FILENAME, path, OV3_ENV_FILENAME_CHARS);
    m.MASK_TYPE = mask.type;
    m.MASK_FLAGS = mask.flags;
    std::copy_n(mask.key_color, 3, m.MASK_COLOR);
    m.MASK_RANGE = mask.range;
    m.MASK_BLUR = mask.blur;
    std::copy_n(mask.key_bytes, 3, m.mask_color_bytes);
    m.mask_range_byte = mask.range_byte;
    SetDlgItemTextW(page, kFileName, m.IMAGE_FILENAME);
  }
  // Reached after OK and Cancel alike, as the map was made for this one call.
  ov_free_mat_image(map, ov_dialog_owns_pictures());
  ov_reset_bitmap_dialog_panel(nullptr);
}

bool command(HWND page, int id, int code) {
  _OV3_ENV_IMAGE& m = image();
  if (code == CBN_SELCHANGE && id == kProjection) {
    const int selection = static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0));
    m.IMAGE_PROJECTION = selection + (reflected() ? 1 : 0);
    create_panel(page, m.IMAGE_PROJECTION);
    return true;
  }
  if (code == CBN_SELCHANGE && id == kTiling) {
    m.IMAGE_TILE_MODE = static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0));
    // The planar panel's control shows the tiling: the page's children are drawn again with it.
    RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return true;
  }
  if (code == BN_CLICKED && id == kBrowse) {
    browse(page);
    return true;
  }
  // Also arrives from the panel, which passes its own OK and Cancel on through
  // ov_env_panel_message.
  if (id == IDOK || id == IDCANCEL) {
    EndDialog(page, 0);
    return true;
  }
  return false;
}

}  // namespace

void ov_env_panel_subclass(HWND panel, int id, WNDPROC procedure) {
  // The replaced procedure is kept because ov_env_panel_control_default hands it the messages the
  // new one does not handle.
  g_panel.control_procedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(GetDlgItem(panel, id), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

LRESULT ov_env_panel_control_default(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
  return CallWindowProcW(g_panel.control_procedure, control, message, wparam, lparam);
}

// True means the message is finished. free_regions is called on OK and Cancel before the page
// hears of them, as the page may then close and take the panel with it.
bool ov_env_panel_message(HWND panel, UINT message, WPARAM wparam, void (*free_regions)()) {
  if (message == WM_INITDIALOG) {
    // Over the page's placeholder, in the page's client units.
    HWND page = GetParent(panel);
    RECT place{};
    // GetWindowRect answers in screen coordinates, while MoveWindow places a child in its parent's
    // client area.
    GetWindowRect(GetDlgItem(page, IDC_OV_ENV_IMAGE_PANEL), &place);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&place), 2);
    MoveWindow(panel, place.left, place.top, place.right - place.left, place.bottom - place.top, FALSE);
    ov_init_window_text(panel, nullptr);
    ShowWindow(panel, SW_SHOW);
    return false;  // the panel goes on with its own start
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    free_regions();
    SendMessageW(GetParent(panel), WM_COMMAND, wparam, 0);
    return true;
  }
  return false;
}

// Help and then the opacity edit get the first look at a message, then the cases here; what is
// left, WM_DESTROY included, goes on to ov_env_page_message.
INT_PTR CALLBACK ov_env_image_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kHelp)) return TRUE;
  int opacity_ids[2] = {kOpacity, kOpacitySpin};
  if (float_msg_handler(page, message, wparam, lparam, opacity_ids, &image().IMAGE_OPACITY, 0.0, 1.0)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      ov_env_page_message(page, message, lparam);
      initialise(page);
      return TRUE;
    case WM_COMMAND:
      if (command(page, LOWORD(wparam), HIWORD(wparam))) return TRUE;
      break;
    case WM_DESTROY:
      // A parent gets WM_DESTROY while its children still exist, so the panel can still be
      // destroyed by its handle here.
      destroy_panel();
      g_panel.page = nullptr;
      break;
  }
  return ov_env_page_message(page, message, lparam);
}
