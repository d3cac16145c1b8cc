// The cylindrical and spherical panels of the background image page: the image's top and bottom
// elevations and its horizontal centre and width, typed or dragged on two dials. The vertical dial
// turns its handles to the elevations (spherical) or slides them to the height where a cylinder of
// radius 100 meets them (cylindrical); the horizontal dial shows the directions from above, 0 up and
// positive angles clockwise.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "environment/dials.h"
#include "environment/environment_pages.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/environment.h"

#include <win32/text.h>

namespace {

// The dials work with this quarter turn; whole degrees are ninetieths of it.
constexpr double kQuarter = 1.570795;
constexpr double kStep = 0.017453277777777776;
constexpr double kHalfStep = 0.008726638888888888;
// The inverse of kStep, so an angle that snap has rounded prints as a whole number: 45 steps times
// this factor gives 45.00.
constexpr double kDegreesPerRadian = 57.295827908797776;
// The edits' limits.
constexpr double kPi = 3.1415926535;
constexpr double kTurn = 6.283185307;
// These are half and a quarter of kPi. The edits' 1.57079632675 lies slightly above the dials'
// 1.570795, so an edit's limit is about a millionth of a radian beyond what a drag can reach.
constexpr double kSphericalTop = 1.57079632675, kCylindricalTop = 0.785398163375;

enum : int { kCentre = 1407, kCentreSpin = 1408, kWidth = 1410, kWidthSpin = 1411 };

// The values index DialState::regions, and handle_at scans kTop to kBottom or kStart to kEnd to
// kMiddle as unbroken runs, so the order and the array size of five must be kept in step.
enum DialHandle { kNoHandle = -1, kTop = 0, kBottom, kStart, kEnd, kMiddle };

// Which panel is open: the projection's ids and values.
struct Projection {
  bool spherical;
  int top, bottom;                 // edits; their spins follow
  int vertical_dial, horizontal_dial;
  // Points into the environment's own array, so drags and edits change the setting in place,
  // without a separate apply step here.
  double* angles;                  // top, bottom, centre, width
  const double* view;              // vertical direction, horizontal direction, vertical and horizontal field
};

// Called afresh for each message, so ids and value pointers follow the current IMAGE_PROJECTION.
// The value 2 selects the spherical set; any other value gets the cylindrical one.
Projection projection() {
  _OV3_ENV_IMAGE* m = nullptr;
  get_global_env_ptrs(&m);
  if (m->IMAGE_PROJECTION == 2) return {true, 1401, 1404, 1414, 1413, m->IMAGE_SPHERICAL_ANGLES, m->spherical_view};
  return {false, 1301, 1304, 1314, 1313, m->IMAGE_CYLINDRICAL_ANGLES, m->cylindrical_view};
}

// One state serves both dials. Drawing refreshes the regions, mouse moves test against them, and a
// press turns the handle last found under the pointer into the dragged one.
struct DialState {
  HRGN regions[5] = {};  // the handles', in their dial's logical units
  // Stays fixed during a drag, so the gripped handle keeps following even when the pointer slips
  // off its region.
  DialHandle over = kNoHandle;
  bool dragging = false;
};
DialState g_dials;

// Clearing each entry lets this run more than once without deleting a region twice, and handle_at
// skips the null entries.
void free_dial_regions() {
  for (HRGN& r : g_dials.regions) {
    if (r) DeleteObject(r);
    r = nullptr;
  }
}

// Drawing and mouse handling use the same mapping function for a dial, which keeps the pointer's
// logical point comparable with the stored regions.
void vertical_mapping(HDC dc, const RECT& client) { ov_dial_mapping(dc, client, 50, 130, 50); }
void horizontal_mapping(HDC dc, const RECT& client) { ov_dial_mapping(dc, client, 100, 130, 0); }

// To the nearest whole degree of the dials, within the limits.
double snap(double value, double low, double high) {
  if (value < low) return low;
  if (value > high) return high;
  // The remainder keeps the sign of value, hence the two roundings. In steps, 45.3 loses 0.3 and
  // gives 45, 45.7 gains 0.3 and gives 46, and -45.7 has remainder -0.7, so it gains -1 + 0.7 and
  // gives -46.
  const double r = std::fmod(value, kStep);
  if (std::fabs(r) < kHalfStep) value -= r;
  else value += value >= 0 ? kStep - r : -kStep - r;
  // A limit between whole degrees is not passed by the rounding.
  return std::clamp(value, low, high);
}

POINT at(double x, double y) { return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))}; }

void line(HDC dc, POINT a, POINT b) {
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, b.y);
}

// A light grey figure under the handles for the host's view.
struct Grey {
  HDC dc;
  HBRUSH brush = CreateSolidBrush(RGB(224, 224, 224));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(224, 224, 224));
  HGDIOBJ old_brush, old_pen;
  // The members are initialised in declaration order, so brush and pen exist before the two
  // SelectObject calls here use them.
  explicit Grey(HDC d) : dc(d), old_brush(SelectObject(d, brush)), old_pen(SelectObject(d, pen)) {}
  ~Grey() {
    // The old objects go back first because GDI does not delete a brush or pen that is still
    // selected into a device context.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(brush);
    DeleteObject(pen);
  }
};

// A pie of radius 100 from the larger angle to the smaller (arcs turn the other way on these dials).
void grey_pie(HDC dc, double from, double to) {
  Grey grey(dc);
  // Pie takes its last two points only as directions from the centre, so cutting them to whole
  // units turns an edge by less than a degree.
  Pie(dc, 100, 100, -100, -100, static_cast<int>(100 * std::cos(from)), static_cast<int>(100 * std::sin(from)),
      static_cast<int>(100 * std::cos(to)), static_cast<int>(100 * std::sin(to)));
}

// Height of a cylindrical elevation on the dial.
double cylinder_height(double elevation) { return std::tan(elevation) * 100; }

// Paints from back to front: the view's field in grey, then the scale, then the handles. The
// handle regions are rebuilt from the same angles and points as the shapes, so hit testing matches
// the latest picture.
void draw_vertical(HDC dc, const Projection& p) {
  const double* a = p.angles;
  if (p.spherical) {
    if (ov_env_view_known) {
      // The field is split evenly about the view direction and cut at the vertical. In degrees,
      // direction 70 with field 50 would span 45 to 95 and is drawn from 45 to 90.
      const double c = p.view[0], d = p.view[2] / 2;
      grey_pie(dc, std::min(c + d, kQuarter), std::max(c - d, -kQuarter));
    }
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    // Only the right half of the circle is drawn, as elevations run from -90 to 90.
    Arc(dc, 100, 100, -100, -100, 0, 100, 0, -100);
    line(dc, at(0, 100), at(0, 90));
    line(dc, at(0, -100), at(0, -90));
    line(dc, at(100, 0), at(90, 0));
    line(dc, at(0, 0), at(20, 0));
    SelectObject(dc, old);
    ov_dial_label(dc, at(0, 102), u"90", -1, -1);
    ov_dial_label(dc, at(103, 0), u"0", -1, 0);
    ov_dial_label(dc, at(0, -102), u"-90", -1, 1);
    ov_dial_fill_shape(dc, ov_dial_upper_handle, a[0], at(0, 0), RGB(255, 0, 0));
    ov_dial_fill_shape(dc, ov_dial_lower_handle, a[1], at(0, 0), RGB(0, 0, 255));
    ov_dial_shape_region(&g_dials.regions[kTop], ov_dial_upper_region, a[0], at(0, 0));
    ov_dial_shape_region(&g_dials.regions[kBottom], ov_dial_lower_region, a[1], at(0, 0));
    return;
  }
  const double half = kQuarter / 2;
  if (ov_env_view_known) {
    const double c = p.view[0], d = p.view[2] / 2;
    Grey grey(dc);
    // The far side stands at x = 100, where height is 100 times the tangent. A level view with a
    // field of 60 degrees gives corners at 58 and -58; clamping to 45 degrees keeps them within
    // 100 and -100.
    POINT triangle[3] = {at(0, 0), at(100, cylinder_height(std::clamp(c + d, -half, half))),
                         at(100, cylinder_height(std::clamp(c - d, -half, half)))};
    Polygon(dc, triangle, 3);
  }
  HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
  line(dc, at(0, 0), at(100, 100));
  line(dc, at(0, 0), at(100, -100));
  line(dc, at(100, 0), at(90, 0));
  SelectObject(dc, old);
  ov_dial_label(dc, at(100, 102), u"45", 0, -1);
  ov_dial_label(dc, at(103, 0), u"0", -1, 0);
  ov_dial_label(dc, at(100, -102), u"-45", 0, 1);
  // Here the handles keep angle 0 and only their origin moves: an elevation of 30 degrees puts it
  // at (0, 58).
  const POINT top = at(0, cylinder_height(a[0])), bottom = at(0, cylinder_height(a[1]));
  ov_dial_fill_shape(dc, ov_dial_upper_handle, 0, top, RGB(255, 0, 0));
  ov_dial_fill_shape(dc, ov_dial_lower_handle, 0, bottom, RGB(0, 0, 255));
  ov_dial_shape_region(&g_dials.regions[kTop], ov_dial_upper_region, 0, top);
  ov_dial_shape_region(&g_dials.regions[kBottom], ov_dial_lower_region, 0, bottom);
}

constexpr double kCentrePoints[][2] = {{0, 0}, {10, 0}, {10, 1}, {11, 0}, {10, -1}, {10, 0}};
// The count must match the number of points in kCentrePoints.
constexpr OvDialShape kCentreHandle{kCentrePoints, 6};

void draw_horizontal(HDC dc, const Projection& p) {
  const double centre = p.angles[2], half_width = p.angles[3] / 2;
  if (ov_env_view_known) {
    const double direction = p.view[1], d = p.view[3] / 2;
    grey_pie(dc, direction + d + kQuarter, direction - d + kQuarter);
  }
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  // The hollow brush keeps the ellipse from painting over the grey pie drawn before it.
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, -100, 100, 100, -100);
  SelectObject(dc, old_brush);
  line(dc, at(-15, 0), at(15, 0));
  line(dc, at(0, -15), at(0, 15));
  for (const POINT& tick : {at(0, 1), at(1, 0), at(0, -1), at(-1, 0)})
    line(dc, at(90 * tick.x, 90 * tick.y), at(100 * tick.x, 100 * tick.y));
  SelectObject(dc, old_pen);
  ov_dial_label(dc, at(0, 102), u"0", 0, -1);
  ov_dial_label(dc, at(-103, 0), u"90", 1, 0);
  ov_dial_label(dc, at(0, -102), u"180", 0, 1);
  ov_dial_label(dc, at(103, 0), u"-90", -1, 0);
  // Shape angles start at positive x while the dial's 0 is at the top, hence the added quarter
  // turn. In degrees, centre 90 and width 60 give start 150 and end 210, on either side of the
  // label 90 at the left.
  const double start = centre - half_width + kQuarter, end = centre + half_width + kQuarter;
  const POINT o = at(0, 0);
  ov_dial_fill_shape(dc, ov_dial_lower_handle, start, o, RGB(0, 255, 0));
  ov_dial_fill_shape(dc, ov_dial_upper_handle, end, o, RGB(0, 255, 0));
  ov_dial_fill_shape(dc, kCentreHandle, centre + kQuarter, o, RGB(255, 255, 0));
  ov_dial_shape_region(&g_dials.regions[kStart], ov_dial_lower_region, start, o);
  ov_dial_shape_region(&g_dials.regions[kEnd], ov_dial_upper_region, end, o);
  ov_dial_shape_region(&g_dials.regions[kMiddle], ov_dial_centre_region, centre + kQuarter, o);
}

void draw_dial(const DRAWITEMSTRUCT& item, const Projection& p) {
  HDC dc = item.hDC;
  RECT client = item.rcItem;
  // BF_MIDDLE fills the interior and so wipes the previous picture. It works on the item's
  // rectangle, so it has to come before the mapping changes the units.
  DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  // Restoring this state at the end undoes the mapping and the background mode, so the owner-draw
  // context goes back as it came.
  const int saved = SaveDC(dc);
  const bool vertical = static_cast<int>(item.CtlID) == p.vertical_dial;
  (vertical ? vertical_mapping : horizontal_mapping)(dc, item.rcItem);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old_font = SelectObject(dc, ov_get_window_font());
  if (vertical) draw_vertical(dc, p);
  else draw_horizontal(dc, p);
  SelectObject(dc, old_font);
  RestoreDC(dc, saved);
}

// ---- Dragging --------------------------------------------------------------------------------------
void redraw(HWND panel, int id) { InvalidateRect(GetDlgItem(panel, id), nullptr, TRUE); }

void drag_vertical(HWND panel, const Projection& p, DialHandle handle, POINT pt) {
  double* a = p.angles;
  const double limit = p.spherical ? kQuarter : kQuarter / 2;
  // A pointer left of the centre gives an angle beyond 90 degrees, which snap then cuts to a
  // limit: for the top handle, (-50, 50) is 135 degrees and becomes the upper limit.
  const double t = std::atan2(static_cast<double>(pt.y), static_cast<double>(pt.x));
  int edit = 0;
  if (handle == kTop) {
    // Each elevation is bounded by the other, so a dragged handle stops where it meets its partner
    // instead of crossing it.
    a[0] = snap(t, a[1], limit);
    edit = p.top;
  } else {
    a[1] = snap(t, -limit, a[0]);
    edit = p.bottom;
  }
  WCHAR text[64];
  u16snprintf(text, 64, u"%.2f", a[handle == kTop ? 0 : 1] * kDegreesPerRadian);
  SetDlgItemTextW(panel, edit, text);
  redraw(panel, p.vertical_dial);
}

void drag_horizontal(HWND panel, const Projection& p, DialHandle handle, POINT pt) {
  double* a = p.angles;
  // Swapping x and y puts 0 at the top, and the minus sign makes the left side positive: (-100, 0)
  // gives 90 degrees, where the dial has that label.
  const double direction = -std::atan2(static_cast<double>(pt.x), static_cast<double>(pt.y));
  if (handle == kMiddle) {
    a[2] = snap(direction, -kPi, kPi);
    int ids[2] = {kCentre, kCentreSpin};
    // The new value goes through the same handler message as when the panel opens, with the same
    // ids and limits.
    angle_msg_handler(panel, WM_INITDIALOG, 0, 0, ids, &a[2], -kPi, kPi);
  } else {
    // The angle between the pointer and the centre the short way round, on either side.
    double apart = std::fmod(std::fabs(direction - a[2]), 2 * std::numbers::pi);
    // With the centre at 170 degrees and the pointer at -170, the difference of 340 becomes 20, so
    // the width is 40.
    if (apart > std::numbers::pi) apart = 2 * std::numbers::pi - apart;
    // Either edge handle sets the whole width and leaves the centre alone, so both edges move
    // together. The width is not rounded to whole degrees, and the clamp trims the tiny excess of
    // twice pi over kTurn.
    a[3] = std::clamp(2 * apart, 0.0, kTurn);
    int ids[2] = {kWidth, kWidthSpin};
    angle_msg_handler(panel, WM_INITDIALOG, 0, 0, ids, &a[3], 0, kTurn);
  }
  redraw(panel, p.horizontal_dial);
}

DialHandle handle_at(bool vertical, POINT pt) {
  const int first = vertical ? kTop : kStart, last = vertical ? kBottom : kMiddle;
  // The first match wins where handles overlap. At width 0 the start, end and centre handles point
  // the same way, and the centre is tried last.
  for (int h = first; h <= last; ++h)
    if (g_dials.regions[h] && PtInRegion(g_dials.regions[h], pt.x, pt.y)) return DialHandle(h);
  return kNoHandle;
}

void end_drag(HWND dial) {
  g_dials.dragging = false;
  // Forgetting the handle means another mouse move must find one before a press can start a new
  // drag.
  g_dials.over = kNoHandle;
  ov_dial_set_cursor(dial, ov_dial_cursor(false));
}

LRESULT CALLBACK dial_procedure(HWND dial, UINT message, WPARAM wparam, LPARAM lparam) {
  const Projection p = projection();
  const bool vertical = GetDlgCtrlID(dial) == p.vertical_dial;
  switch (message) {
    case WM_MOUSEMOVE: {
      const POINT pt = ov_dial_logical_point(dial, lparam, vertical ? vertical_mapping : horizontal_mapping);
      if (g_dials.dragging) {
        if (vertical) drag_vertical(GetParent(dial), p, g_dials.over, pt);
        else drag_horizontal(GetParent(dial), p, g_dials.over, pt);
        return 0;
      }
      g_dials.over = handle_at(vertical, pt);
      ov_dial_set_cursor(dial, ov_dial_cursor(g_dials.over != kNoHandle));
      return 0;
    }
    case WM_LBUTTONDOWN:
      // Relies on the preceding mouse move having set the handle; the press itself does no hit
      // test.
      if (g_dials.over != kNoHandle) {
        g_dials.dragging = true;
        // Capture keeps the moves and the button release coming to this dial when the pointer
        // leaves it.
        SetCapture(dial);
      }
      return 0;
    case WM_LBUTTONUP:
      // Releasing the capture sends WM_CAPTURECHANGED at once, which already ends the drag; the
      // call below then only repeats the reset.
      if (GetCapture() == dial) ReleaseCapture();
      end_drag(dial);
      return 0;
    case WM_CAPTURECHANGED:
      // Also ends the drag when another window takes the capture and no button release arrives
      // here.
      if (g_dials.dragging) end_drag(dial);
      return 0;
  }
  return ov_env_panel_control_default(dial, message, wparam, lparam);
}

// The four bound values; true when one of them changed (its dial is then drawn again).
bool value_message(HWND panel, UINT message, WPARAM wparam, LPARAM lparam, const Projection& p) {
  double* a = p.angles;
  const double top = p.spherical ? kSphericalTop : kCylindricalTop;
  // Each spin's id must be its edit's id plus one, such as 1401 and 1402.
  int top_ids[2] = {p.top, p.top + 1}, bottom_ids[2] = {p.bottom, p.bottom + 1};
  // The current bottom is the top's lower limit and the reverse. The first handler to return true
  // ends the chain, so later values, and the panel's own cases, see a message only if the earlier
  // handlers return false.
  if (angle_msg_handler(panel, message, wparam, lparam, top_ids, &a[0], a[1], top) ||
      angle_msg_handler(panel, message, wparam, lparam, bottom_ids, &a[1], -top, a[0])) {
    redraw(panel, p.vertical_dial);
    return true;
  }
  int centre_ids[2] = {kCentre, kCentreSpin}, width_ids[2] = {kWidth, kWidthSpin};
  if (angle_msg_handler(panel, message, wparam, lparam, centre_ids, &a[2], -kPi, kPi) ||
      angle_msg_handler(panel, message, wparam, lparam, width_ids, &a[3], 0, kTurn)) {
    redraw(panel, p.horizontal_dial);
    return true;
  }
  return false;
}

}  // namespace

INT_PTR CALLBACK ov_env_angles_panel(HWND panel, UINT message, WPARAM wparam, LPARAM lparam) {
  const Projection p = projection();
  if (value_message(panel, message, wparam, lparam, p)) return TRUE;
  if (ov_env_panel_message(panel, message, wparam, free_dial_regions)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      // The state outlives a panel, so what an earlier one left behind is cleared before the dials
      // get their procedure.
      g_dials.dragging = false;
      g_dials.over = kNoHandle;
      ov_env_panel_subclass(panel, p.vertical_dial, dial_procedure);
      ov_env_panel_subclass(panel, p.horizontal_dial, dial_procedure);
      return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      // draw_dial treats every id but the vertical dial's as horizontal, so other owner-drawn
      // controls must be turned away here.
      if (static_cast<int>(item->CtlID) != p.vertical_dial && static_cast<int>(item->CtlID) != p.horizontal_dial) break;
      draw_dial(*item, p);
      return TRUE;
    }
    case WM_DESTROY: free_dial_regions(); break;
  }
  return FALSE;
}
