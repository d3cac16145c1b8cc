// Decal placement widgets: guide entities in colour 2 drawn in temporary coordinate systems, the
// adjust dialog and its edits.
#include "ov4acad/decal_widgets.h"

#include "acdbads.h"
#include "aced.h"
#include "ov3/dialogs.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/units.h"
#include "host_parts.h"
#include "keyed_values.h"
#include "light_blocks.h"
#include "resbuf_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Capacity of a guide list. A decal of any projection is drawn with four entities, so a caller's
// own array needs room for at least that many.
constexpr int kRoom = 32;
ads_name g_guides[kRoom];
int g_count = 0;
// The decal the dialog procedure works on; ac_adjust_decal sets it before the dialog opens and
// clears it when the adjustment ends.
_OV3_DECAL* g_decal = nullptr;
// Screen position for the next opening of the dialog. The -9999 pair means it has not been placed
// yet.
POINT g_position{-9999, -9999};

// An edit's pick was cancelled (distinct from an edit that does not apply).
constexpr int kCancelled = -1;

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 v3(const double* p) { return {p[0], p[1], p[2]}; }
void put(const V3& v, double* p) { p[0] = v.x, p[1] = v.y, p[2] = v.z; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(V3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// A zero vector stays zero instead of dividing by zero; three_points relies on this to recognise
// unusable picks.
V3 unit(V3 a) {
  const double n = len(a);
  return n > 0 ? a * (1 / n) : V3{};
}
bool zero(V3 a) { return a.x == 0 && a.y == 0 && a.z == 0; }

// Depends on the coordinate system current at the moment of the call, as does to_world. A point
// kept across a UCS change has to be held in world coordinates and converted again.
V3 to_user(V3 w) {
  double p[3], r[3];
  put(w, p);
  ov4::world_to_user(p, r);
  return v3(r);
}
V3 to_world(V3 u) {
  double p[3], r[3];
  put(u, p);
  ac_ucs_to_wcs_point(p, r);
  return v3(r);
}

// Takes world points. All three are converted before the command runs, because the command changes
// the system they are expressed in. Object snap is off meanwhile so that nearby geometry cannot
// pull the points away.
int command_ucs3(V3 origin, V3 x, V3 y) {
  // Points in the current user coordinates.
  double o[3], a[3], b[3];
  put(to_user(origin), o), put(to_user(x), a), put(to_user(y), b);
  ac_set_osmode(0);
  const int r = acedCommand(RTSTR, u"_.UCS", RTSTR, u"_3", RT3DPOINT, o, RT3DPOINT, a, RT3DPOINT, b, RTNONE);
  ac_restore_osmode();
  return r;
}
// Undoes one UCS change. Each command_ucs3 or ucs_turn needs exactly one such call on every way
// out, or the user is left in a temporary system.
void ucs_previous() { acedCommand(RTSTR, u"_.UCS", RTSTR, u"_P", RTNONE); }
void ucs_turn(const char16_t* axis, double degrees) {
  ac_set_osmode(0);
  acedCommand(RTSTR, u"_.UCS", RTSTR, axis, RTREAL, degrees, RTNONE);
  ac_restore_osmode();
}

// In this system the decal's origin is (0,0), its width runs along x and its height along y, so a
// planar edge is a single x or y value.
void corner_ucs(const _OV3_DECAL* d) { command_ucs3(v3(d->origin), v3(d->width_point), v3(d->height_point)); }
// Here azimuth 0 lies along x and the decal's axis N along z. The factor 10 only keeps the points
// apart; their distance does not affect the system.
void axis_ucs(const _OV3_DECAL* d) {
  const V3 o = v3(d->origin);
  command_ucs3(o, o + v3(d->U) * 10, o + v3(d->V) * 10);
}

// The list the guides being drawn go into.
ads_name* t_list = g_guides;
int* t_count = &g_count;

void record_last() {
  if (*t_count >= kRoom) return;
  acdbEntLast(t_list[*t_count]);
  ++*t_count;
}

// Takes points in the current user coordinates. The empty string at the end is the Enter that
// finishes the LINE command.
void line(V3 a, V3 b) {
  double p[3], q[3];
  put(a, p), put(b, q);
  acedCommand(RTSTR, u"_.LINE", RT3DPOINT, p, RT3DPOINT, q, RTSTR, u"", RTNONE);
  record_last();
}
// ARC runs counter-clockwise from the start point and ends on the ray from the centre through the
// last point, so swapping from and to draws the rest of the circle.
void arc(V3 c, V3 from, V3 to) {
  double p[3], q[3], r[3];
  put(c, p), put(from, q), put(to, r);
  acedCommand(RTSTR, u"_.ARC", RTSTR, u"_C", RT3DPOINT, p, RT3DPOINT, q, RT3DPOINT, r, RTNONE);
  record_last();
}

// Reads group 10, which is a line's start or an arc's centre. A line holds it in world
// coordinates, but an arc holds it in the system given by its normal (group 210), so arcs need
// own_system to get a world point. The result stays zero if the entity cannot be read.
V3 entity_point(const ads_name e, bool own_system) {
  resbuf* chain = acdbEntGet(e);
  V3 p;
  if (const resbuf* r = chain ? ov4::ac_rb_assoc(chain, 10) : nullptr) p = v3(r->resval.rpoint);
  if (own_system && chain) {
    double n[3] = {0, 0, 1};
    if (const resbuf* r = ov4::ac_rb_assoc(chain, 210)) std::memcpy(n, r->resval.rpoint, sizeof n);
    resbuf from{}, to{};
    from.restype = RT3DPOINT;
    std::memcpy(from.resval.rpoint, n, sizeof n);
    // With its value left at zero, this short names the world system as the target of acedTrans.
    to.restype = RTSHORT;
    double in[3], out[3];
    put(p, in);
    if (acedTrans(in, &from, &to, 0, out) == RTNORM) p = v3(out);
  }
  acutRelRb(chain);
  return p;
}

// MOVE of every guide dragged from a base point: the first guide's point (world) before and after,
// kCancelled when the drag was cancelled.
int drag_guides(V3 base_world, bool arc_centre, V3& before, V3& after) {
  if (!g_count) return 0;
  before = entity_point(g_guides[0], arc_centre);
  ads_name ss;
  ac_select_guides(ss);
  double b[3];
  put(to_user(base_world), b);
  // The lone backslash makes the command pause for the user, who drags the guides to the second
  // point.
  const int r = acedCommand(RTSTR, u"_.MOVE", RTPICKS, ss, RTSTR, u"", RT3DPOINT, b, RTSTR, u"\\", RTNONE);
  acedSSFree(ss);
  if (r != RTNORM) return kCancelled;
  after = entity_point(g_guides[0], arc_centre);
  return 1;
}

// base and the result are both in the current user coordinates.
int pick(V3 base, double p[3]) {
  double b[3];
  put(base, b);
  return acedGetPoint(b, ac_text(3570), p) == RTNORM ? 1 : kCancelled;
}
// Ortho holds the drag to the x or y axis of the temporary system, so the pick follows the
// direction in which the edge moves.
int pick_ortho(V3 base, double p[3]) {
  ac_set_orthomode(1);
  const int r = pick(base, p);
  ac_restore_orthomode();
  return r;
}
// The angle is in radians, measured from the x axis of the current system.
int pick_angle(double* a) {
  static const double kOrigin[3] = {0, 0, 0};
  return acedGetOrient(kOrigin, ac_text(3571), a) == RTNORM ? 1 : kCancelled;
}

double fold_latitude(double a) {
  if (a > 1.57079632675) return 3.1415926535 - a;
  if (a < -1.57079632675) return -a - 3.1415926535;
  return a;
}

void redraw(_OV3_DECAL* d) { ac_draw_decal_guide(d, g_guides, &g_count); }

// ---- Planar ----------------------------------------------------------------------------------------------

int three_points(_OV3_DECAL* d) {
  V3 p[3];
  for (int k = 0; k < 3; ++k) {
    double u[3], base[3];
    if (k) put(to_user(p[0]), base);
    if (acedGetPoint(k ? base : nullptr, ac_text(3539 + k), u) != RTNORM) return kCancelled;
    p[k] = to_world(v3(u));
  }
  // The picks need not form a right angle. The height direction v is kept and the width direction
  // is rebuilt square to it, each with its picked length. Picks (0,0,0), (4,0,0) and (1,3,0) give
  // v (0.32,0.95,0) and u2 (0.95,-0.32,0), so width_point lands at about (3.79,-1.26,0).
  const V3 u = unit(p[1] - p[0]), v = unit(p[2] - p[0]), n = unit(cross(u, v)), u2 = cross(v, n);
  // Coincident points leave a zero vector here. The decal has not been touched yet, so it keeps
  // its former shape.
  if (zero(u2) || zero(v) || zero(n)) {
    ac_print_newline();
    ac_print(ac_text(3542));
    return 0;
  }
  put(p[0], d->origin);
  put(p[0] + u2 * len(p[1] - p[0]), d->width_point);
  put(p[0] + v * len(p[2] - p[0]), d->height_point);
  put(u2, d->U);
  put(v, d->V);
  put(n, d->N);
  return 1;
}

// Returns 1 when the decal changed, 0 when the action does not apply and kCancelled when a pick
// was cancelled. Action 3 sets a radius, which a planar decal does not use.
int edit_planar(_OV3_DECAL* d, int action) {
  if (action == 3 || action < 2 || action > 8) return 0;
  corner_ucs(d);
  // These are in the corner system, so for a 4 by 2 rectangle o is (0,0), a is (4,0) and b is
  // (0,2).
  V3 o = to_user(v3(d->origin)), a = to_user(v3(d->width_point)), b = to_user(v3(d->height_point));
  int r = 1;
  double p[3];
  switch (action) {
    case 2: {
      V3 before, after;
      r = drag_guides(v3(d->origin), false, before, after);
      ucs_previous();
      if (r == 1) {
        // The first guide starts at the decal's origin, so its new start is the new origin. MOVE
        // has already shifted the guides, and no redraw is needed.
        const V3 shift = after - v3(d->origin);
        put(after, d->origin);
        put(v3(d->width_point) + shift, d->width_point);
        put(v3(d->height_point) + shift, d->height_point);
      }
      return r;
    }
    case 4:
      // The lower edge moves by changing both of its corners and stops just short of the upper
      // one: with a height of 10 it gets no further than 9.99. The other three edges are limited
      // in the same way, so the rectangle cannot turn inside out.
      if ((r = pick_ortho(o, p)) == 1) o.y = a.y = std::min(p[1], 0.999 * b.y);
      break;
    case 5:
      if ((r = pick_ortho(b, p)) == 1) b.y = std::max(p[1], 0.001);
      break;
    case 6:
      if ((r = pick_ortho(o, p)) == 1) o.x = b.x = std::min(p[0], 0.999 * a.x);
      break;
    case 7:
      if ((r = pick_ortho(a, p)) == 1) a.x = std::max(p[0], 0.001);
      break;
    case 8:
      r = three_points(d);
      break;
  }
  // three_points has already written world points; o, a and b still hold the old corners then and
  // would overwrite them. For the other actions the conversion must come before ucs_previous,
  // while the corner system is current.
  if (r == 1 && action != 8) {
    put(to_world(o), d->origin);
    put(to_world(a), d->width_point);
    put(to_world(b), d->height_point);
  }
  ucs_previous();
  if (r == 1) redraw(d);
  return r;
}

// ---- Curved ----------------------------------------------------------------------------------------------

int edit_curved(_OV3_DECAL* d, int action, bool sphere) {
  if (action < 2 || action > 7) return 0;
  axis_ucs(d);
  int turned = 0;  // coordinate systems made by the action beyond the axis one
  int r = 1;
  const double rad = d->radius;
  double p[3], angle = 0;
  static const V3 kOrigin{};
  switch (action) {
    case 2: {
      V3 before, after;
      r = drag_guides(v3(d->origin), true, before, after);
      ucs_previous();
      if (r != 1) return r;
      // A sphere's first guide is an arc centred above or below the decal's origin, so the shift
      // is the arc centre's own movement and not its distance from the origin.
      const V3 shift = after - before;
      put(v3(d->origin) + shift, d->origin);
      if (!sphere) put(v3(d->height_point) + shift, d->height_point);
      return 1;
    }
    case 3:
      // The radius is the distance from the origin to the pick, held above zero.
      if ((r = pick(kOrigin, p)) == 1) d->radius = std::max(len(v3(p)), 0.00001);
      break;
    case 4:
    case 5:
      if (sphere) {
        // After a quarter turn about x, the y axis runs along N, so the picked angle is a
        // latitude.
        ucs_turn(u"_X", 90), ++turned;
        if ((r = pick_angle(&angle)) != 1) break;
        const double a = fold_latitude(angle);
        // The two altitudes keep their order with a small gap: with a stop of 0.5, a pick of 0.8
        // gives a start of 0.4999.
        if (action == 4) d->altitude_start = std::min(a, d->altitude_stop - 0.0001);
        else d->altitude_stop = std::max(a, d->altitude_start + 0.0001);
      } else {
        // The drag starts on the cylinder's edge at the start azimuth. The point passes through
        // world coordinates because the turn on the next line changes the user system.
        const V3 base = to_world({rad * std::cos(d->azimuth_start), rad * std::sin(d->azimuth_start), action == 4 ? 0 : d->height});
        ucs_turn(u"_X", 90), ++turned;
        if ((r = pick_ortho(to_user(base), p)) != 1) break;
        const V3 n = v3(d->N);
        if (action == 4) {
          // The base moves and the top stays. With a height of 10, a pick at 2 raises the origin
          // by 2 and leaves a height of 8; a pick at 12 is held to 9.99.
          const double e = std::min(p[1], 0.999 * d->height);
          put(v3(d->origin) + n * e, d->origin);
          d->height -= e;
        } else {
          d->height = std::max(p[1], 0.0001);
        }
        // height_point must follow every change of origin or height, because ac_read_decal_list
        // takes a cylinder's height from it.
        put(v3(d->origin) + n * d->height, d->height_point);
      }
      break;
    case 6:
      if ((r = pick_angle(&angle)) == 1) d->azimuth_start = angle;
      break;
    case 7:
      if ((r = pick_angle(&angle)) == 1) d->azimuth_stop = angle;
      break;
  }
  // Leaves the axis system as well as any turn made above, also after a cancelled pick, since
  // those break out of the switch to reach this loop.
  for (int i = 0; i <= turned; ++i) ucs_previous();
  if (r == 1) redraw(d);
  return r;
}

int edit(_OV3_DECAL* d, int action) {
  switch (d->projection) {
    case OV3_DECAL_CYLINDRICAL: return edit_curved(d, action, false);
    case OV3_DECAL_SPHERICAL: return edit_curved(d, action, true);
    default: return edit_planar(d, action);
  }
}

// ---- The adjust dialog --------------------------------------------------------------------------------

bool curved(const _OV3_DECAL* d) { return d->projection == OV3_DECAL_CYLINDRICAL || d->projection == OV3_DECAL_SPHERICAL; }

INT_PTR CALLBACK adjust_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  _OV3_DECAL* d = g_decal;
  switch (msg) {
    case WM_INITDIALOG: {
      ov_init_window_text(dlg, ov4::string_table());
      RECT own{};
      GetWindowRect(dlg, &own);
      POINT at = g_position;
      // First opening: the dialog goes to the top right of the main window. With a right edge at
      // 1920 and a dialog 300 wide, x is 1620.
      if (at.x == -9999 && at.y == -9999) {
        RECT main{};
        GetWindowRect(adsw_acadMainWnd(), &main);
        at.x = main.right - (own.right - own.left);
        at.y = main.top;
      }
      SetWindowPos(dlg, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      const bool c = curved(d);
      // Button 4 leads to the radius edit and 1180 is the inside flag, both for curved decals;
      // 1148 picks three new corners and is for planar ones.
      EnableWindow(GetDlgItem(dlg, 4), c);
      EnableWindow(GetDlgItem(dlg, 1180), c);
      EnableWindow(GetDlgItem(dlg, 1148), !c);
      CheckDlgButton(dlg, 1180, (d->flags & OV3_DECAL_INSIDE) ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      // The inside flag is changed at once and the dialog stays open.
      if (id == 1180) {
        if (IsDlgButtonChecked(dlg, 1180) == BST_CHECKED) d->flags |= OV3_DECAL_INSIDE;
        else d->flags &= ~OV3_DECAL_INSIDE;
        return TRUE;
      }
      int result = -1;
      // Results 2 to 8 are the action numbers that edit takes, and 1 ends the adjustment. The
      // dialog has to close for every edit so that the user can pick in the drawing.
      switch (id) {
        case 1: result = 1; break;
        case 2: result = 2; break;
        case 4: result = 3; break;
        case 5: result = 4; break;
        case 6: result = 5; break;
        case 7: result = 6; break;
        case 8: result = 7; break;
        case 1148: result = 8; break;
        default: return FALSE;  // button 3 and the rest: nothing
      }
      // Seen from inside, a curved decal's two sides change places, so the start and stop azimuth
      // buttons are exchanged.
      if (curved(d) && (d->flags & OV3_DECAL_INSIDE) && (result == 6 || result == 7)) result = result == 6 ? 7 : 6;
      RECT r{};
      GetWindowRect(dlg, &r);
      g_position = POINT{r.left, r.top};
      EndDialog(dlg, result);
      return TRUE;
    }
  }
  return FALSE;
}

V3 cad_var_point(const char16_t* name, V3 dflt) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM || (r.restype != RT3DPOINT && r.restype != RTPOINT)) return dflt;
  return v3(r.resval.rpoint);
}

// The centre and the dragged circle of a curved decal's placement: 1, or kCancelled.
int centre_and_radius(_OV3_DECAL* d, int prompt, double centre[3]) {
  ac_print_newline();
  if (acedGetPoint(nullptr, ac_text(prompt), centre) != RTNORM) return kCancelled;
  ac_print_newline();
  ac_print(ac_text(3544));
  ads_name before;
  // Remembered so that a CIRCLE command that adds nothing can be told from one that does.
  acdbEntLast(before);
  ac_set_cmdecho(0);
  const int r = acedCommand(RTSTR, u"_.CIRCLE", RT3DPOINT, centre, RTSTR, u"\\", RTNONE);
  ac_restore_cmdecho();
  ads_name circle;
  if (r != RTNORM || acdbEntLast(circle) != RTNORM || ads_name_equal(circle, before)) return kCancelled;
  resbuf* chain = acdbEntGet(circle);
  if (const resbuf* rr = chain ? ov4::ac_rb_assoc(chain, 40) : nullptr) d->radius = rr->resval.rreal;
  acutRelRb(chain);
  // The circle only served to let the user drag a radius; it goes once that has been read.
  acdbEntDel(circle);
  // The pick is in user coordinates, but the decal keeps world points.
  put(to_world(v3(centre)), d->origin);
  return 1;
}

// Both variables hold world directions. The system must be the user's own at this point, so
// temporary turns have to be undone first.
void axes_from_ucs(_OV3_DECAL* d) {
  const V3 x = cad_var_point(u"UCSXDIR", {1, 0, 0}), y = cad_var_point(u"UCSYDIR", {0, 1, 0});
  put(x, d->U);
  put(y, d->V);
  put(cross(x, y), d->N);
}

}  // namespace

int ov4::decal_guide_count() { return g_count; }
POINT& ov4::decal_dialog_position() { return g_position; }

int ac_erase_guides(void) {
  for (int i = 0; i < g_count; ++i) acdbEntDel(g_guides[i]);
  // acdbEntDel brings back an entity that is already erased, so the count must drop to zero or a
  // second call would restore the guides.
  g_count = 0;
  return 1;
}

int ac_select_guides(ads_name selection) {
  ads_name_clear(selection);
  // The null set on the first pass creates the selection set, and later guides are added to it.
  // The caller frees it with acedSSFree; without guides the name stays cleared.
  for (int i = 0; i < g_count; ++i) acedSSAdd(g_guides[i], i ? selection : nullptr, selection);
  return 1;
}

// Replaces the guides in the given list with new ones for the decal's present shape. The order of
// drawing matters, since the move edits read the first entity.
int ac_draw_decal_guide(_OV3_DECAL* d, ads_name* guides, int* count) {
  for (int i = 0; i < *count; ++i) acdbEntDel(guides[i]);
  *count = 0;
  t_list = guides;
  t_count = count;
  resbuf colour{};
  std::u16string saved;
  if (acedGetVar(u"CECOLOR", &colour) == RTNORM && colour.restype == RTSTR && colour.resval.rstring) {
    // Copied before the string from acedGetVar is released, as it is needed again at the end.
    saved = colour.resval.rstring;
    acutDelString(colour.resval.rstring);
  }
  resbuf yellow{};
  yellow.restype = RTSTR;
  yellow.resval.rstring = const_cast<ACHAR*>(u"2");
  acedSetVar(u"CECOLOR", &yellow);
  const double r = d->radius;
  if (curved(d)) {
    axis_ucs(d);
    const double a1 = d->azimuth_start, a2 = d->azimuth_stop;
    if (d->projection == OV3_DECAL_CYLINDRICAL) {
      const double h = d->height;
      const V3 s0{r * std::cos(a1), r * std::sin(a1), 0}, e0{r * std::cos(a2), r * std::sin(a2), 0};
      const V3 up{0, 0, h};
      // The base arc comes first because its centre is the decal's origin.
      arc({}, s0, e0);
      arc(up, s0 + up, e0 + up);
      line(s0, s0 + up);
      line(e0, e0 + up);
    } else {
      for (double b : {d->altitude_start, d->altitude_stop}) {
        // A circle of latitude shrinks with height: radius 10 at altitude pi/6 gives rc 8.66 and z
        // 5.
        const double rc = r * std::cos(b), z = r * std::sin(b);
        arc({0, 0, z}, {rc * std::cos(a1), rc * std::sin(a1), z}, {rc * std::cos(a2), rc * std::sin(a2), z});
      }
      ucs_turn(u"_X", 90);
      const double b1 = d->altitude_start, b2 = d->altitude_stop;
      for (double a : {a1, a2}) {
        // With y along N, a turn about y swings x to the azimuth, so the meridian can be drawn as
        // a flat arc. The command takes degrees, hence the conversion.
        ucs_turn(u"_Y", a * 180 / 3.1415926535);
        arc({}, {r * std::cos(b1), r * std::sin(b1), 0}, {r * std::cos(b2), r * std::sin(b2), 0});
        ucs_previous();
      }
      ucs_previous();
    }
    ucs_previous();
  } else {
    corner_ucs(d);
    const double w = to_user(v3(d->width_point)).x, h = to_user(v3(d->height_point)).y;
    const V3 c[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    for (int i = 0; i < 4; ++i) line(c[i], c[(i + 1) % 4]);
    ucs_previous();
  }
  // The list belongs to the caller, so later drawing must not go through these pointers any more.
  t_list = g_guides;
  t_count = &g_count;
  resbuf back{};
  back.restype = RTSTR;
  back.resval.rstring = const_cast<ACHAR*>(saved.empty() ? u"BYLAYER" : saved.c_str());
  acedSetVar(u"CECOLOR", &back);
  return 1;
}

// Callers see only whether the decal changed; a cancelled pick and an action that does not apply
// both come back as 0.
int ac_edit_decal(_OV3_DECAL* d, int action) { return edit(d, action) == 1 ? 1 : 0; }
int ac_edit_planar_decal(_OV3_DECAL* d, int action) { return edit_planar(d, action) == 1 ? 1 : 0; }
int ac_edit_cylindrical_decal(_OV3_DECAL* d, int action) { return edit_curved(d, action, false) == 1 ? 1 : 0; }
int ac_edit_spherical_decal(_OV3_DECAL* d, int action) { return edit_curved(d, action, true) == 1 ? 1 : 0; }

int ac_adjust_decal(_OV3_DECAL* d) {
  // The guides must exist before the first edit, because a move drags them and reads the result
  // from them.
  redraw(d);
  g_decal = d;
  for (;;) {
    const INT_PTR result = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(207), adsw_acadMainWnd(), adjust_proc, 0);
    // 1 is the user's confirmation, while 0 and -1 are how DialogBoxParamW reports that it could
    // not show the dialog. Without this test a failure would loop forever.
    if (result == 0 || result == 1 || result == -1) break;
    // A cancelled pick ends the adjustment too: nobody is left to answer the dialog again.
    if (edit(d, int(result)) == kCancelled) break;
  }
  ac_erase_guides();
  g_decal = nullptr;
  return 1;
}

int ac_place_planar_decal(_OV3_DECAL* d) {
  if (three_points(d) != 1) return 0;
  ac_erase_guides();
  ac_adjust_decal(d);
  return 1;
}

int ac_place_cylindrical_decal(_OV3_DECAL* d) {
  double centre[3];
  if (centre_and_radius(d, 3543, centre) != 1) return 0;
  // The turn puts the former z axis along y, where ortho can guide the height drag.
  ucs_turn(u"_X", 90);
  double base[3];
  put(to_user(v3(d->origin)), base);
  ac_set_orthomode(1);
  double height = 0;
  const int got = acedGetDist(base, ac_text(3545), &height);
  ac_restore_orthomode();
  // Comes before the test of got, so that a cancelled height also restores the user's system, and
  // before axes_from_ucs, which reads it.
  ucs_previous();
  if (got != RTNORM) return 0;
  const double least = 0.000001 * ov4::doc_inverse_scale();
  // A height close to zero is raised to the smallest one, which is 0.000001 at an inverse scale of
  // 1.
  if (std::fabs(height) < least) height = least;
  d->height = height;
  put(v3(d->origin) + V3{0, 0, height}, d->height_point);
  axes_from_ucs(d);
  ac_adjust_decal(d);
  return 1;
}

int ac_place_spherical_decal(_OV3_DECAL* d) {
  double centre[3];
  if (centre_and_radius(d, 3546, centre) != 1) return 0;
  axes_from_ucs(d);
  ac_adjust_decal(d);
  return 1;
}

// Returns 0 when the placement picks fail or are cancelled. A projection that is neither
// cylindrical nor spherical is placed as planar, the same choice edit makes.
int ac_place_decal(_OV3_DECAL* d) {
  switch (d->projection) {
    case OV3_DECAL_CYLINDRICAL: return ac_place_cylindrical_decal(d);
    case OV3_DECAL_SPHERICAL: return ac_place_spherical_decal(d);
    default: return ac_place_planar_decal(d);
  }
}
