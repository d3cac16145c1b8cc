// Placing new lights: picks on the command line, the elevation and dimension dialogs, the symbol
// block inserted and tagged, the record's geometry filled in.
#include "ov4acad/light_placement.h"

#include "acdbads.h"
#include "aced.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/units.h"
#include "host_parts.h"
#include "keyed_values.h"
#include "light_blocks.h"
#include "resbuf_util.h"

#include <cmath>
#include <cstring>

using ov4::doc_inverse_scale;
using ov4::doc_scale;

namespace {

// The values last used become the next start values. Elevations are kept in drawing units, the
// area in core units, so the area's size stays the same when the drawing's unit changes.
ac_placement_memory g_memory;

const ac_placement_memory kInitial{0.0, 0.0, {1.2, 0.6}, 0, 0};

bool imperial_doc() {
  const _OV3_DOCUMENT* doc = host_get_current_doc();
  return doc && (doc->units == 3 || doc->units == 4);
}

HWND main_window() { return adsw_acadMainWnd(); }

// Location with elevation up to the dialog: a point asked with prompt 2921, in world coordinates,
// a height of exactly 0 replaced by the remembered elevation.
bool pick_location(double p[3]) {
  // acedGetPoint answers in the user's coordinate system, so the point is converted before its
  // height is tested. A height of 0 typed on the command line can't be told from a flat pick and
  // is treated alike.
  ads_point u;
  if (acedGetPoint(nullptr, ac_text(2921), u) != RTNORM) return false;
  ac_ucs_to_wcs_point(u, p);
  if (p[2] == 0) p[2] = g_memory.elevation;
  return true;
}

// The location with its elevation dialog (title 2922), remembered.
bool pick_location_with_elevation(double p[3]) {
  if (!pick_location(p)) return false;
  ac_ask_elevation(main_window(), &p[2], ac_text(2922));
  g_memory.elevation = p[2];
  return true;
}

// The aim point rubber-banded from the location, with the target elevation and its dialog.
bool pick_aim(const double location[3], double t[3]) {
  ac_print_newline();
  ads_point base, u;
  ov4::world_to_user(location, base);
  if (acedGetPoint(base, ac_text(2923), u) != RTNORM) return false;
  ac_ucs_to_wcs_point(u, t);
  if (t[2] == 0) t[2] = g_memory.target_elevation;
  ac_ask_elevation(main_window(), &t[2], ac_text(2924));
  g_memory.target_elevation = t[2];
  return true;
}

// Compares axis by axis with a tolerance of 1e-10, so a repeated pick that went through a
// coordinate conversion can still count as the same point.
bool same_point(const double a[3], const double b[3]) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) >= 1e-10) return false;
  return true;
}

// The area dimensions in drawing units, with the imperial defaults at the first placement.
void area_in_drawing_units(double d[2]) {
  // area_set makes this a one-time choice: the units of the drawing at the first placement pick
  // the defaults, and sizes entered later aren't replaced by them.
  if (!g_memory.area_set) {
    g_memory.area_set = 1;
    if (imperial_doc()) g_memory.area[0] = 1.2192, g_memory.area[1] = 0.6096;
  }
  // With an inverse scale of 1000, a remembered 1.2 by 0.6 comes out as 1200 by 600.
  const double u = doc_inverse_scale();
  d[0] = g_memory.area[0] * u;
  d[1] = g_memory.area[1] * u;
}

}  // namespace

ac_placement_memory& ac_placement_state(void) { return g_memory; }
void ac_reset_placement_state(void) { g_memory = kInitial; }

namespace {
struct InitialMemory {
  InitialMemory() { g_memory = kInitial; }
} g_initial_memory;
}  // namespace

// Picks the location, inserts the symbol and tags it; 0 means a cancelled pick or a failed insert.
// Location is set before the insert, so it has changed even when the insert fails. The insert
// carries just the tag until edit_light writes the full record.
int ac_place_point_light(ac_light* light, ads_name ename) {
  _OV3_LIGHT& l = light->core;
  double p[3];
  if (!pick_location_with_elevation(p)) return 0;
  std::memcpy(l.Location, p, sizeof p);
  // The symbol has a fixed size in core units, converted for the drawing: an inverse scale of 1000
  // makes each factor 25.4.
  const double s = 0.0254 * doc_inverse_scale();
  if (ov4::insert_light_symbol(u"ov3_lt_point", u"lt_point", p, s, s, s, 0, ename) != RTNORM) return 0;
  tag_insert_as_light(ename);
  return 1;
}

int ac_place_goniometric_light(ac_light* light, ads_name ename) {
  _OV3_LIGHT& l = light->core;
  double p[3];
  if (!pick_location_with_elevation(p)) return 0;
  std::memcpy(l.Location, p, sizeof p);
  const double s = 0.0254 * doc_inverse_scale();
  // The 1 lets the user give a rotation during the insert. The orientation is known after that, so
  // ac_light_axes_from_insert reads it back from the finished entity.
  if (ov4::insert_light_symbol(u"OV3_LT_POINT", u"lt_point", p, s, s, s, 1, ename) != RTNORM) return 0;
  tag_insert_as_light(ename);
  ac_light_axes_from_insert(ename, light);
  l.Length = l.Width = 10 * 0.0254;
  return 1;
}

int ac_place_spot_light(ac_light* light, ads_name ename) {
  _OV3_LIGHT& l = light->core;
  // Outside this mode nothing is asked, so the caller must have filled in Location and Target
  // already.
  if (ov4::lighting_ui_mode()) {
    double p[3], t[3];
    if (!pick_location_with_elevation(p)) return 0;
    if (!pick_aim(p, t)) return 0;
    if (same_point(p, t)) t[2] -= 20 * 0.0635;
    std::memcpy(l.Location, p, sizeof p);
    std::memcpy(l.Target, t, sizeof t);
  }
  const double s = l.Radius * doc_inverse_scale();
  if (ov4::insert_light_symbol(u"ov3_lt_spot", u"lt_spot", l.Location, s, s, s, 0, ename) != RTNORM) return 0;
  tag_insert_as_light(ename);
  ov4::aim_light_insert(ename, light);
  return 1;
}

int ac_place_area_light(ac_light* light, ads_name ename) {
  _OV3_LIGHT& l = light->core;
  double p[3], d[2];
  if (!pick_location(p)) return 0;
  area_in_drawing_units(d);
  ac_ask_elevation_and_dimensions_default(main_window(), &p[2], &d[0], &d[1], ac_text(2917));
  // The dialog works in drawing units. The memory and the light's sizes go back to core units,
  // 1200 becoming 1.2 at a scale of 0.001, while Location and the block's X and Y factors stay in
  // drawing units.
  const double scale = doc_scale();
  g_memory.elevation = p[2];
  g_memory.area[0] = d[0] * scale;
  g_memory.area[1] = d[1] * scale;
  l.Length = d[0] * scale;
  l.Width = d[1] * scale;
  std::memcpy(l.Location, p, sizeof p);
  if (ov4::insert_light_symbol(u"OV3_LT_AREA", u"lt_area", p, d[0], d[1], 1, 1, ename) != RTNORM) return 0;
  tag_insert_as_light(ename);
  ac_light_axes_from_insert(ename, light);
  return 1;
}

int ac_place_linear_light(ac_light* light, ads_name ename) {
  _OV3_LIGHT& l = light->core;
  double p[3], d[2];
  if (!pick_location(p)) return 0;
  area_in_drawing_units(d);
  const double u = doc_inverse_scale(), scale = doc_scale();
  d[1] = 0.0127 * u;  // the diameter starts afresh every time
  ac_ask_elevation_and_dimensions(main_window(), &p[2], &d[0], &d[1], ac_text(2917), ac_text(2925), ac_text(2926));
  g_memory.elevation = p[2];
  // Remembers the length as entered, before the cap below. The second remembered side is left
  // alone, because the second value here is a diameter and not an area's width.
  g_memory.area[0] = d[0] * scale;
  // Symbol and record share the capped sizes: with u at 1000, a length of 2000 becomes 1524 and a
  // diameter of 600 becomes 508.
  const double length = std::min(d[0], 1.524 * u), diameter = std::min(d[1], 0.508 * u);
  l.Length = length * scale;
  // Radius takes the same value that scales the symbol's Y and Z below, because adjust_light_block
  // later rebuilds those two factors from Radius.
  l.Width = l.Radius = diameter * scale;
  std::memcpy(l.Location, p, sizeof p);
  if (ov4::insert_light_symbol(u"OV3_LT_LINEAR", u"lt_linear", p, length, diameter, diameter, 1, ename) != RTNORM)
    return 0;
  tag_insert_as_light(ename);
  ac_light_axes_from_insert(ename, light);
  return 1;
}

namespace {

// A parallel light at a world point: the symbol, the tag and the sun-like defaults.
int parallel_light_at(ac_light* light, const double p[3], ads_name ename) {
  _OV3_LIGHT& l = light->core;
  const double u = doc_inverse_scale();
  if (ov4::insert_light_symbol(u"ov3_lt_parallel", u"lt_parallel", p, u, u, u, 0, ename) != RTNORM) return 0;
  std::memcpy(l.Location, p, 3 * sizeof(double));
  tag_insert_as_light(ename);
  // Set after the insert, so a failed one leaves the light as it was. The angles, about three
  // quarters and one quarter of pi, equal the defaults in ac_read_light_xdata; the falloff
  // exponent of 0 differs from the 2 used there.
  l.Rheostat = 0.333f;
  l.Azimuth = 2.356194490125;
  l.Altitude = 0.785398163375;
  l.FalloffExponent = 0;
  return 1;
}

}  // namespace

int ac_place_parallel_light(ac_light* light, ads_name ename) {
  ads_point u;
  if (acedGetPoint(nullptr, ac_text(2921), u) != RTNORM) return 0;
  double p[3];
  ac_ucs_to_wcs_point(u, p);
  return parallel_light_at(light, p, ename);
}

// Asks for no point: the symbol goes to the world origin, and edit_light writes the record at
// once, a step the ac_place functions leave to their caller.
int ac_insert_distant_light(ac_light* light, ads_name ename) {
  static const double kOrigin[3] = {0, 0, 0};
  if (!parallel_light_at(light, kOrigin, ename)) return 0;
  return edit_light(light, ename);
}

// ---- Daylight portals ---------------------------------------------------------------------------

namespace {

// The radio buttons store the mode at once, as 0 or 2, and ac_place_daylight_portal reads it after
// OK. The dialog's result says no more than OK or Cancel.
INT_PTR CALLBACK portal_mode_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      ov_center_window(dlg);
      ov_init_window_text(dlg, ov4::string_table());
      CheckRadioButton(dlg, 1191, 1192, g_memory.portal_mode == 2 ? 1192 : 1191);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case 1191: g_memory.portal_mode = 0; return TRUE;
        case 1192: g_memory.portal_mode = 2; return TRUE;
        case IDOK: EndDialog(dlg, 1); return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
      }
      break;
  }
  return FALSE;
}

// The portal's insert: a three-point coordinate system whose X is AxisX and whose Y is -AxisY, so
// that the block's extrusion becomes -AxisZ.
int insert_portal(ac_light* light, const double origin[3], double first, double second, ads_name ename) {
  const _OV3_LIGHT& l = light->core;
  // Running object snaps could pull the points given to the UCS command onto nearby geometry, so
  // they are switched off first.
  ac_set_osmode(0);
  double x[3], y[3];
  for (int i = 0; i < 3; ++i) x[i] = origin[i] + l.AxisX[i], y[i] = origin[i] - l.AxisY[i];
  const std::u16string o = ov4::world_point_text(origin), xs = ov4::world_point_text(x), ys = ov4::world_point_text(y);
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_3", RTSTR, o.c_str(), RTSTR, xs.c_str(), RTSTR, ys.c_str(), RTNONE);
  const int st = ov4::insert_light_symbol(u"ov3_lt_day", u"lt_day", l.Location, first, second, doc_inverse_scale(), 0, ename);
  if (st == RTNORM) tag_insert_as_light(ename);
  // The previous coordinate system comes back whether or not the insert worked, which is why the
  // status waits in st.
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_P", RTNONE);
  return st == RTNORM ? 1 : 0;
}

}  // namespace

int ac_place_daylight_portal(ac_light* light, ads_name ename) {
  if (DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(177), main_window(), portal_mode_proc, 0) != 1)
    return 0;
  return g_memory.portal_mode == 2 ? ac_place_portal_three_points(light, ename) : ac_place_portal_vertical(light, ename);
}

int ac_place_portal_vertical(ac_light* light, ads_name ename) {
  _OV3_LIGHT& l = light->core;
  ads_point u;
  if (acedGetPoint(nullptr, ac_text(2913), u) != RTNORM) return 0;
  double p[3];
  ac_ucs_to_wcs_point(u, p);
  const double inv = doc_inverse_scale(), scale = doc_scale();
  _OV3_DOCUMENT* doc = host_get_current_doc();
  const double start = (doc && !ov_is_doc_metric(doc) ? 0.6096 : 0.6) * inv;
  double d[2] = {start, start};
  double z = p[2];
  if (!ac_ask_elevation_and_dimensions(main_window(), &z, &d[0], &d[1], ac_text(2917), ac_text(2918), ac_text(2919)))
    return 0;
  p[2] = z;
  ac_print_newline();
  ads_point base;
  ov4::world_to_user(p, base);
  double theta = 0;
  if (acedGetOrient(base, ac_text(2920), &theta) != RTNORM) return 0;
  // A normal without a Z part makes the portal stand upright: a theta of 0 gives (1, 0, 0).
  l.AxisZ[0] = std::cos(theta), l.AxisZ[1] = std::sin(theta), l.AxisZ[2] = 0;
  ov_make_axes(l.AxisZ, l.AxisX, l.AxisY, 1e-6);
  // The picked point is a corner and Location the centre. With p at the origin, X (0, 1, 0), Y (0,
  // 0, 1) and sides of 2 and 1, the centre is (0, 1, 0.5).
  for (int i = 0; i < 3; ++i) l.Location[i] = p[i] + l.AxisX[i] * d[0] / 2 + l.AxisY[i] * d[1] / 2;
  l.Length = d[0] * scale;
  l.Width = d[1] * scale;
  l.Area = l.Length * l.Width;
  return insert_portal(light, p, d[0], d[1], ename);
}

int ac_place_portal_three_points(ac_light* light, ads_name ename) {
  _OV3_LIGHT& l = light->core;
  double p[3][3], a[3], b[3], n[3];
  // Asks again until the points span a plane; a cancelled pick leaves with 0. Point 0 is the
  // corner, point 1 ends the width side b and point 2 ends the length side a.
  for (;;) {
    for (int k = 0; k < 3; ++k) {
      ads_point u;
      if (acedGetPoint(nullptr, ac_text(2913 + k), u) != RTNORM) return 0;
      ac_ucs_to_wcs_point(u, p[k]);
    }
    for (int i = 0; i < 3; ++i) a[i] = p[2][i] - p[0][i], b[i] = p[1][i] - p[0][i];
    n[0] = a[1] * b[2] - a[2] * b[1], n[1] = a[2] * b[0] - a[0] * b[2], n[2] = a[0] * b[1] - a[1] * b[0];
    // Two sides of good length can still lie on one line. Their cross product is then close to
    // zero, and the division by ln below would give no usable normal.
    const bool flat = std::fabs(n[0]) < 1e-10 && std::fabs(n[1]) < 1e-10 && std::fabs(n[2]) < 1e-10;
    if (ov4::length(a) >= 1e-10 && ov4::length(b) >= 1e-10 && !flat) break;
    ac_print_newline();
    ac_print(ac_text(2916));
    ac_print_newline();
  }
  const double la = ov4::length(a), lb = ov4::length(b), ln = ov4::length(n), scale = doc_scale();
  for (int i = 0; i < 3; ++i) l.AxisZ[i] = n[i] / ln, l.AxisY[i] = b[i] / lb;
  // X is rebuilt as Y cross Z, so it is square to b even when the picked corner isn't, while the
  // side keeps its picked length la. Points (0, 0, 0), (0, 1, 0) and (2, 0, 0) give Z (0, 0, 1), X
  // (1, 0, 0) and the centre (1, 0.5, 0).
  l.AxisX[0] = l.AxisY[1] * l.AxisZ[2] - l.AxisY[2] * l.AxisZ[1];
  l.AxisX[1] = l.AxisY[2] * l.AxisZ[0] - l.AxisY[0] * l.AxisZ[2];
  l.AxisX[2] = l.AxisY[0] * l.AxisZ[1] - l.AxisY[1] * l.AxisZ[0];
  for (int i = 0; i < 3; ++i) l.Location[i] = p[0][i] + l.AxisX[i] * la / 2 + l.AxisY[i] * lb / 2;
  l.Length = la * scale;
  l.Width = lb * scale;
  l.Area = l.Length * l.Width;
  return insert_portal(light, p[0], la, lb, ename);
}

// ---- Luminaires and the two roads -----------------------------------------------------------------

int ac_place_luminaire(ac_light_context* c) {
  _OV3_LIGHT& l = c->light.core;
  double p[3];
  if (!pick_location_with_elevation(p)) return 0;
  std::memcpy(l.Location, p, sizeof p);
  const double u = doc_inverse_scale();
  // One core unit down the world Z axis, as seen in the user's coordinate system.
  double w[3] = {0, 0, 1};
  ov4::world_to_user_direction(w, w);
  const bool aimed = l.Flags & AC_LIGHT_AIMED;
  bool below = true;
  if (aimed) {
    double t[3];
    if (!pick_aim(p, t)) return 0;
    // An aim point on top of the location gives no direction, so it is handled as if no aim had
    // been asked for.
    below = same_point(p, t);
    if (!below) std::memcpy(l.Target, t, sizeof t);
  }
  if (below)
    for (int i = 0; i < 3; ++i) l.Target[i] = l.Location[i] - w[i] * u;
  const double s = c->luminaire_scale * u;
  // An aimed luminaire doesn't wait for a rotation, since its target settles the direction; one
  // without an aim takes the rotation the user gives.
  if (ov4::insert_light_symbol(c->model_name, c->model_name, l.Location, s, s, s, aimed ? 0 : 1, c->ename) != RTNORM)
    return 0;
  ac_light_axes_from_insert(c->ename, &c->light);
  tag_insert_as_light(c->ename);
  std::memcpy(c->light.SourceOffset, c->source_offset, sizeof c->source_offset);
  // Has to follow ac_light_axes_from_insert, because it replaces the axes read there with ones
  // that face Target.
  if (aimed) ov4::aim_light_insert(c->ename, &c->light);
  return 1;
}

namespace {

// The order of the tests matters. Parallel lights and portals go by type, then the distribution
// outranks the remaining types: an area light with a goniometric distribution is placed as a
// goniometric light.
int place_by_kind(ac_light* light, ads_name ename) {
  const _OV3_LIGHT& l = light->core;
  if (l.Type == OV3_LIGHT_PARALLEL) return ac_place_parallel_light(light, ename);
  if (l.Type == OV3_LIGHT_PORTAL) return ac_place_daylight_portal(light, ename);
  if (l.Distribution == OV3_DISTRIBUTION_GONIOMETRIC) return ac_place_goniometric_light(light, ename);
  if (l.Distribution == OV3_DISTRIBUTION_SPOT) return ac_place_spot_light(light, ename);
  if (l.Type == OV3_LIGHT_AREA) return ac_place_area_light(light, ename);
  if (l.Type == OV3_LIGHT_CYLINDRICAL) return ac_place_linear_light(light, ename);
  return ac_place_point_light(light, ename);
}

}  // namespace

int ac_insert_light(ac_light* light, ads_name ename) {
  // The two calls bracket the input, and the closing one also runs after a cancelled placement.
  // The record is written after that, and the return value tells whether an insert was made, not
  // whether edit_light succeeded.
  ac_begin_cad_input(1);
  const int placed = place_by_kind(light, ename);
  ac_end_cad_input(1);
  if (placed) edit_light(light, ename);
  return placed;
}

int ac_place_light_request(ac_light_context* c) {
  if (c->light.core.Type == AC_LIGHT_TYPE_LUMINAIRE) return ac_place_luminaire(c);
  return place_by_kind(&c->light, c->ename);
}

int ac_write_light_request(ac_light_context* c) {
  if (c->light.core.Type == AC_LIGHT_TYPE_LUMINAIRE) return edit_luminaire(c);
  return edit_light(&c->light, c->ename);
}
