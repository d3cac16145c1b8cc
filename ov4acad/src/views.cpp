// Render views from the CAD program's views and back: the current viewport, named views, a camera
// and target picked by the user, the CAD view set from a render view, saved, restored, listed and
// chosen in the view list dialog.
#include "ov4acad/views.h"

#include "cad_vars.h"
#include "host_parts.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/sys_calls.h"
#include "ov3/sys.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/units.h"
#include "resbuf_util.h"

#include <win32/user.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns the CAD program's view settings into the eye, target, axes and lens of a render view, and
// a render view back into CAD commands. The readers end in read_current or read_named for scenes,
// or in ac_read_cad_view. They set the back direction and the axes first, since
// ac_fit_view_to_extents measures the drawing along them when a parallel view gives no camera
// distance. Points are kept twice, in drawing units and in the document's scaled and shifted
// coordinates, and store_points fills both. The last camera height and the last display snapshot
// outlive a call.
constexpr double kTan15 = 0.2679491924311;
constexpr int kCurrentViewText = 4996;

// Filled by ac_snapshot_display_view and kept until its next call; ac_display_view hands out a
// reference to this same object.
ac_display_view_note g_display_view{};
// Held in the document's scaled units, not drawing units, so that it carries over between drawings
// of different scale.
double g_camera_height = 1.6;

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A vector of zero length is left as it is instead of being divided by zero.
void normalise(double* v) {
  const double len = std::sqrt(dot(v, v));
  if (len != 0)
    for (int i = 0; i < 3; ++i) v[i] /= len;
}

_OV3_DOCUMENT* current_doc() { return host_get_current_doc(); }

// 3 when the document keeps verticals vertical, otherwise 2.
int perspective_kind(const _OV3_DOCUMENT* doc) { return doc && doc->views[1].projection == 3 ? 3 : 2; }

// Scales first, then subtracts the origin: with a scale of 0.0254 and an origin of 1, a model
// coordinate of 100 becomes 2.54 - 1 = 1.54. Without a document the point is copied unchanged.
void to_core(const _OV3_DOCUMENT* doc, const double* model, double* core) {
  for (int i = 0; i < 3; ++i) core[i] = doc ? model[i] * doc->scale - doc->origin[i] : model[i];
}

// Eye and target from drawing units into the view, both ways.
void store_points(_OV3_RENDER_VIEW* view, const double* eye, const double* target) {
  // The scale and origin come from the current document, even when a caller was given another
  // document as an argument.
  const _OV3_DOCUMENT* doc = current_doc();
  std::memcpy(view->model_eye, eye, sizeof view->model_eye);
  std::memcpy(view->model_target, target, sizeof view->model_target);
  to_core(doc, eye, view->eye);
  to_core(doc, target, view->target);
}

// Across and up from the view's back direction, turned by the twist.
void make_axes(_OV3_RENDER_VIEW* view, double twist) {
  ov_make_axes(view->back, view->across, view->up, 0.0000001);
  if (twist == 0) return;
  const double c = std::cos(twist), s = std::sin(twist);
  for (int i = 0; i < 3; ++i) {
    // Both old components are needed for both results, so they are copied before either is
    // overwritten. A quarter turn makes the new across the old up negated, and the new up the old
    // across.
    const double x = view->across[i], y = view->up[i];
    view->across[i] = x * c - y * s;
    view->up[i] = x * s + y * c;
  }
}

// A translation that fails leaves the input coordinates as the answer, so the output is filled
// either way. Directions must be passed with vector set, or the origin of the user coordinate
// system would be mixed into them.
void user_point_to_world(const double* in, double* out, bool vector = false) {
  if (ov4::trans(in, ov4::kUser, ov4::kWorld, out, vector) != RTNORM) std::memcpy(out, in, 3 * sizeof(double));
}

// The view direction in world coordinates, of unit length.
void world_view_dir(double* out) {
  double dir[3] = {0, 0, 1};
  ov4::var_point(u"VIEWDIR", dir);
  normalise(dir);
  user_point_to_world(dir, out, true);
}

// The text compared with is the one view_list_proc puts on the first line of its list, so choosing
// that line leads back to the current viewport. A null name is not the current view.
bool is_current_view_name(const char* name) {
  return name && ac_compare_cwtext(name, ac_text(kCurrentViewText)) == 0;
}

// The current viewport; a parallel one as projection parallel_kind (0: the document's).
int read_current(_OV3_RENDER_VIEW* view, int parallel_kind) {
  const _OV3_DOCUMENT* doc = current_doc();
  const double twist = ov4::var_real(u"VIEWTWIST");
  double target[3] = {0, 0, 0}, dir[3] = {0, 0, 1};
  if (ov4::var_int(u"VIEWMODE") & 1) {
    ac_snapshot_display_view();
    // The snapshot leaves the coordinate system switched to the view, so the previous one is
    // brought back here, before TARGET and VIEWDIR are read in user coordinates.
    acedCommand(RTSTR, u"_.UCS", RTSTR, u"_P", RTNONE);
    view->projection = perspective_kind(doc);
    double t[3] = {0, 0, 0}, d[3] = {0, 0, 1};
    ov4::var_point(u"TARGET", t);
    ov4::var_point(u"VIEWDIR", d);
    user_point_to_world(t, target);
    user_point_to_world(d, dir, true);
    // VIEWDIR still has its full length here, which is the distance from target to camera.
    // Normalising it before this line would put the eye one unit from the target.
    const double eye[3] = {target[0] + dir[0], target[1] + dir[1], target[2] + dir[2]};
    store_points(view, eye, target);
    normalise(dir);
    std::memcpy(view->back, dir, sizeof view->back);
    make_axes(view, twist);
    view->lens = ac_adjust_lens(ov4::var_real(u"LENSLENGTH", 50));
    return 1;
  }
  view->projection = parallel_kind ? parallel_kind : perspective_kind(doc);
  double screen[3] = {1, 1, 0};
  ov4::var_point(u"SCREENSIZE", screen);
  // The viewport's width over its height; a height of 0 gives 1 rather than a division by zero.
  const double aspect = screen[1] != 0 ? screen[0] / screen[1] : 1;
  const double size = ov4::var_real(u"VIEWSIZE", 1);
  double c[3] = {0, 0, 0}, d[3] = {0, 0, 1};
  ov4::var_point(u"VIEWCTR", c);
  ov4::var_point(u"VIEWDIR", d);
  user_point_to_world(c, target);
  user_point_to_world(d, dir, true);
  normalise(dir);
  // The fit below reads model_target, back, across and up from the view, so all of them have to be
  // set before it is called.
  std::memcpy(view->model_target, target, sizeof view->model_target);
  std::memcpy(view->back, dir, sizeof view->back);
  make_axes(view, twist);
  ac_fit_view_to_extents(view);
  const double s = doc ? doc->scale : 1;
  // VIEWSIZE is a height in drawing units, and the width follows from the aspect. A 1600 by 800
  // viewport with a VIEWSIZE of 50 and a scale of 0.0254 gives a plane of 2.54 by 1.27.
  view->plane_size[0] = size * aspect * s;
  view->plane_size[1] = size * s;
  view->lens = 30;
  return 1;
}

// Looks the name up in the drawing's VIEW table and returns 0, with the view untouched, when there
// is no such record. A perspective record supplies target, eye and lens itself; a parallel one
// supplies only a centre, and the eye comes from the extents.
int read_named(const char* name, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view) {
  WCHAR wide[512] = {};
  ov_mbstowcs(name, wide, int(sizeof wide));
  wide[511] = 0;
  resbuf* rec = acdbTblSearch(u"VIEW", wide, 0);
  if (!rec) return 0;
  const double zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  // Returns a pointer into the record's own list, or the default when the group is absent. Such
  // pointers are good only until the record is released at the end.
  auto point = [&](int code, const double* dflt) {
    const resbuf* r = ov4::ac_rb_assoc(rec, code);
    return r ? r->resval.rpoint : dflt;
  };
  auto real = [&](int code, double dflt) {
    double v = dflt;
    ov4::item_number(ov4::ac_rb_assoc(rec, code), &v);
    return v;
  };
  int mode = 0;
  ov4::item_int(ov4::ac_rb_assoc(rec, 71), &mode);
  const double* stored_dir = point(11, up);
  // A copy is normalised because the stored direction's length is still needed below: it is the
  // distance from target to eye in a perspective view.
  double dir[3] = {stored_dir[0], stored_dir[1], stored_dir[2]};
  normalise(dir);
  std::memcpy(view->back, dir, sizeof view->back);
  make_axes(view, real(50, 0));
  view->projection = perspective_kind(doc);
  if (mode & 1) {
    const double* target = point(12, zero);
    const double eye[3] = {target[0] + stored_dir[0], target[1] + stored_dir[1], target[2] + stored_dir[2]};
    store_points(view, eye, target);
    view->lens = real(42, 50);
  } else {
    const double* centre = point(10, zero);
    double target[3];
    // The centre of a view record is in display coordinates, unlike the target of the perspective
    // branch, so it has to be translated before it can serve as the target.
    if (ov4::trans(centre, ov4::kDisplay, ov4::kWorld, target) != RTNORM) std::memcpy(target, centre, sizeof target);
    std::memcpy(view->model_target, target, sizeof view->model_target);
    ac_fit_view_to_extents(view);
  }
  acutRelRb(rec);
  return 1;
}

// Asks for a point (with a base point when given); the world point. False when cancelled.
bool pick_world(const double* base_world, int prompt, double* out) {
  // The base point goes into user coordinates for the prompt, and the picked point comes back from
  // them. On cancel the output is not written.
  double base[3], picked[3];
  if (base_world) ov4::trans(base_world, ov4::kWorld, ov4::kUser, base);
  if (acedGetPoint(base_world ? base : nullptr, ac_text(prompt), picked) != RTNORM) return false;
  user_point_to_world(picked, out);
  return true;
}

// A picked height of 0 becomes the last camera height, in drawing units; then the height dialog.
void ask_height(double* z, int title) {
  const _OV3_DOCUMENT* doc = current_doc();
  const double s = doc && doc->scale != 0 ? doc->scale : 1;
  // The remembered height is divided by the scale to reach drawing units: 1.6 at a scale of 0.0254
  // becomes about 63. The test is for exactly 0, the height of a point picked on the world's
  // ground plane.
  if (*z == 0) *z = g_camera_height / s;
  ov4::host_parts().height_dialog(ac_text(title), z);
}

}  // namespace

// Lengthens lenses below 30 by 35 percent of what they lack, but by no more than 8: 20 becomes
// 23.5, and 5 becomes 13 because 8.75 is cut to 8. From 30 upwards the value is unchanged.
double ac_adjust_lens(double lens) { return lens < 30 ? lens + std::min((30 - lens) * 0.35, 8.0) : lens; }

// Returns a reference, so a caller can also set the height that the next picked camera starts
// from.
double& ac_last_camera_height(void) { return g_camera_height; }

// Moves the eye back along the view direction until the drawing's extents fit, keeping the target.
// The view's back, across, up and model_target must already be set; eye, target and lens are
// written.
void ac_fit_view_to_extents(_OV3_RENDER_VIEW* view) {
  const double* D = view->back;
  const double* target = view->model_target;
  double box[6] = {0, 0, 0, 0, 0, 0};
  ov4::var_point(u"EXTMIN", box);
  ov4::var_point(u"EXTMAX", box + 3);
  double distance = 1;
  // An empty drawing has its minimum above its maximum: the target alone is in sight.
  if (box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5]) {
    double corners[8][3];
    ov_get_bounding_box_points(box, corners);
    double dmax = -1e15, amin = 1e12, amax = -1e15, umin = 1e12, umax = -1e15;
    // Projecting the eight corners on the three axes gives the box's nearest point towards the
    // viewer and its width and height as seen from this direction.
    for (const double* c : corners) {
      dmax = std::max(dmax, dot(D, c));
      amin = std::min(amin, dot(view->across, c));
      amax = std::max(amax, dot(view->across, c));
      umin = std::min(umin, dot(view->up, c));
      umax = std::max(umax, dot(view->up, c));
    }
    // The eye must not end up inside the box, so it stands at least as far out as the corner
    // nearest the viewer, and at least one unit from the target.
    const double depth = std::max(dmax - dot(D, target), 1.0);
    // Half the extent plus a margin, 0.54 instead of 0.5, over the tangent of half a 30 degree
    // field. An extent of 100 asks for a distance of 54 / 0.26795, about 201.5.
    const double du = (amax - amin) * 0.54 / kTan15, dv = (umax - umin) * 0.54 / kTan15;
    distance = std::max(depth, std::max(du, dv));
  }
  const double eye[3] = {target[0] + D[0] * distance, target[1] + D[1] * distance, target[2] + D[2] * distance};
  // The target is copied because it points into view->model_target, which store_points writes with
  // memcpy; source and destination would otherwise be the same memory.
  const double t[3] = {target[0], target[1], target[2]};
  store_points(view, eye, t);
  view->lens = 30;
}

int ac_read_view(const char* name, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view) {
  if (!view) return 0;
  if (is_current_view_name(name)) return read_current(view, 0);
  return name ? read_named(name, doc, view) : 0;
}

int ac_read_current_view(_OV3_RENDER_VIEW* view) { return view ? read_current(view, 0) : 0; }

// Differs from ac_read_current_view only for a parallel viewport, which is stored as projection 1
// instead of the document's perspective kind.
int ac_current_view_for_scene(_OV3_RENDER_VIEW* view) { return view ? read_current(view, 1) : 0; }

// Goes through ac_read_view with a narrow copy of the name, so the text for the current view works
// here as well as the names of stored views.
int ac_named_view_for_scene(const WCHAR* name, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view) {
  if (!name || !view) return 0;
  char narrow[1024] = {};
  ov_wcstombs(name, narrow, int(sizeof narrow));
  narrow[sizeof narrow - 1] = 0;
  return ac_read_view(narrow, doc, view);
}

// Reads the viewport without issuing any command, so the coordinate system and the display
// snapshot stay as they are. Unlike read_current it takes the lens unadjusted, resets near
// clipping, and sets a parallel view to orbit navigation.
int ac_read_cad_view(_OV3_RENDER_VIEW* view) {
  const _OV3_DOCUMENT* doc = current_doc();
  const double twist = ov4::var_real(u"VIEWTWIST");
  double d[3] = {0, 0, 1}, dir[3];
  ov4::var_point(u"VIEWDIR", d);
  user_point_to_world(d, dir, true);
  if (ov4::var_int(u"VIEWMODE") & 1) {
    view->projection = perspective_kind(doc);
    double t[3] = {0, 0, 0}, target[3];
    ov4::var_point(u"TARGET", t);
    user_point_to_world(t, target);
    const double eye[3] = {target[0] + dir[0], target[1] + dir[1], target[2] + dir[2]};
    store_points(view, eye, target);
    const double s = doc ? doc->scale : 1;
    for (int i = 0; i < 3; ++i) {
      // Adding the scaled direction to the converted target gives the same eye as converting the
      // eye itself, but the offset is not rounded against large drawing coordinates.
      view->eye[i] = view->target[i] + dir[i] * s;
      view->back[i] = dir[i] * s;
    }
    normalise(view->back);
    make_axes(view, twist);
    view->lens = ov4::var_real(u"LENSLENGTH", 50);
  } else {
    view->projection = perspective_kind(doc);
    double c[3] = {0, 0, 0};
    ov4::var_point(u"VIEWCTR", c);
    user_point_to_world(c, view->model_target);
    normalise(dir);
    std::memcpy(view->back, dir, sizeof view->back);
    make_axes(view, twist);
    ac_fit_view_to_extents(view);
    view->navigation = 2;
  }
  view->near_clip = 0;
  return 1;
}

int ac_set_cad_view(_OV3_DOCUMENT*, _OV3_RENDER_VIEW* view) {
  double x0[3], y0[3];
  ov_make_axes(view->back, x0, y0, 0.00001);
  // Recovers the twist by measuring the across axis against untwisted axes made from the same back
  // direction. For a view made with a twist of 0.5, make_axes turned across by -0.5, so the angle
  // is -0.5 and its negation is the twist again.
  const double angle = std::atan2(dot(view->across, y0), dot(view->across, x0));
  ACHAR twist[256] = u"0";
  // Adding 0.0 turns a negative zero into a plain one, so an untwisted view is not written with a
  // minus sign. The angle is formatted in the drawing's current angle units, which is how the
  // command prompt reads it.
  acdbAngToS(-angle + 0.0, -1, -1, twist);
  // Running object snaps could pull the two points given to DVIEW onto nearby geometry, so they
  // are off for the length of the command.
  ac_set_osmode(0);
  // The distance option comes before the zoom because it switches perspective on, and only then
  // does the zoom option take a lens length instead of a scale factor.
  acedCommand(RTSTR, u"_.DVIEW", RTSTR, u"", RTSTR, u"_PO", RT3DPOINT, view->model_target, RT3DPOINT,
              view->model_eye, RTSTR, u"_D", RTSTR, u"", RTSTR, u"_Z", RTREAL, view->lens, RTSTR, u"_TW", RTSTR,
              twist, RTSTR, u"", RTNONE);
  ac_restore_osmode();
  return 1;
}

void ac_switch_to_plan(void) {
  ac_print_newline();
  ac_print(ac_text(5803));
  // The user's coordinate system is saved under a name before the next command replaces it with
  // the world system; PLAN then shows the plan of that world system.
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_SAVE", RTSTR, u"OV3", RTNONE);
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"", RTNONE);
  acedCommand(RTSTR, u"_.PLAN", RTSTR, u"", RTNONE);
}

// Asks for a camera and a target in the drawing. Cancelling either pick returns 0 with the view
// unwritten, though the remembered camera height may already have changed.
int ac_place_camera(_OV3_RENDER_VIEW* view) {
  double dir[3];
  world_view_dir(dir);
  // A unit direction with a z of 1 is a plan view already, and no question is asked. Declining the
  // switch does not end the pick; it goes on in the view as it is.
  if (std::fabs(dir[2] - 1) > 1e-10 &&
      MessageBoxW(adsw_acadMainWnd(), ac_text(4990), ac_text(4991), MB_OKCANCEL) == IDOK)
    ac_switch_to_plan();
  double camera[3], target[3];
  for (;;) {
    if (!pick_world(nullptr, 4992, camera)) return 0;
    ask_height(&camera[2], 4993);
    const _OV3_DOCUMENT* doc = current_doc();
    // Stored before the target is asked for, so that ask_height offers this height as the target's
    // default too.
    g_camera_height = camera[2] * (doc ? doc->scale : 1);
    if (!pick_world(camera, 4994, target)) return 0;
    // The target's default height is the camera height just set; it does not change it.
    ask_height(&target[2], 4995);
    // Identical points would leave no view direction to normalise, so both picks are repeated
    // until at least one coordinate differs.
    if (std::fabs(camera[0] - target[0]) > 1e-10 || std::fabs(camera[1] - target[1]) > 1e-10 ||
        std::fabs(camera[2] - target[2]) > 1e-10)
      break;
    ac_print(u"\nCamera and target locations must be different.\n");
  }
  store_points(view, camera, target);
  for (int i = 0; i < 3; ++i) view->back[i] = view->eye[i] - view->target[i];
  normalise(view->back);
  make_axes(view, 0);
  view->lens = 35;
  view->projection = perspective_kind(current_doc());
  return 1;
}

int ac_save_view(const char* name) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc || !name) return 0;
  WCHAR wide[512] = {};
  ov_mbstowcs(name, wide, int(sizeof wide));
  wide[511] = 0;
  // The commands below change the drawing's view, so the change handling is told to ignore them
  // until the save is done. The CAD viewport itself is left showing render view 0.
  ac_ignore_changes(1);
  ac_set_cad_view(doc, &doc->views[0]);
  const int r = acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_S", RTSTR, wide, RTNONE);
  ac_ignore_changes(0);
  return r == RTNORM ? 1 : 0;
}

int ac_restore_view(const char* name) {
  WCHAR wide[512] = {};
  if (name) ov_mbstowcs(name, wide, int(sizeof wide));
  wide[511] = 0;
  ac_save_sysvars();
  ac_ignore_changes(1);
  acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_R", RTSTR, wide, RTNONE);
  ac_ignore_changes(0);
  ac_restore_sysvars();
  return 1;
}

// Puts the names in front of whatever list head already points to, so it must be initialised, and
// returns how many were added. The caller releases the nodes with ac_free_view_names.
int ac_list_views(ac_view_name** head) {
  int count = 0;
  for (resbuf* rec = acdbTblNext(u"VIEW", 1); rec; rec = acdbTblNext(u"VIEW", 0)) {
    int flags = 0;
    ov4::item_int(ov4::ac_rb_assoc(rec, 70), &flags);
    const resbuf* name = ov4::ac_rb_assoc(rec, 2);
    // Bit 1 of the flags marks a paper space view, which has no use as a camera; records without a
    // name are passed over too.
    if (!(flags & 1) && name && name->resval.rstring) {
      auto* node = new ac_view_name{*head, {}};
      // The name is copied because the record that owns the string is released at the end of this
      // pass.
      ac_copy_wstring(name->resval.rstring, node->name, 256);
      *head = node;
      ++count;
    }
    acutRelRb(rec);
  }
  return count;
}

void ac_free_view_names(ac_view_name* head) {
  while (head) {
    // The link is read before the node that holds it is deleted.
    ac_view_name* next = head->next;
    delete head;
    head = next;
  }
}

namespace {

// Carries the two arguments of ac_choose_view into the dialog procedure. It lives on that
// function's stack, which is enough because the dialog is modal.
struct ViewChoice {
  _OV3_DOCUMENT* doc;
  _OV3_RENDER_VIEW* view;
};

INT_PTR CALLBACK view_list_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  constexpr int kList = 1315;
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      ov_center_window(dlg);
      ov_init_window_text(dlg, ov4::string_table());
      SendDlgItemMessageW(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ac_text(kCurrentViewText)));
      // The list holds the names newest first: the table's order is the reverse.
      ac_view_name* names = nullptr;
      const int n = ac_list_views(&names);
      std::vector<const ac_view_name*> ordered(size_t(n > 0 ? n : 0));
      size_t i = ordered.size();
      // Filling from the back undoes the reversal: a table of A, B, C arrives as C, B, A and is
      // stored as A, B, C. The test on the index keeps the writes inside the vector.
      for (const ac_view_name* v = names; v && i > 0; v = v->next) ordered[--i] = v;
      for (const ac_view_name* v : ordered)
        SendDlgItemMessageW(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(v->name));
      ac_free_view_names(names);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: {
          const auto* choice = reinterpret_cast<const ViewChoice*>(GetWindowLongPtrW(dlg, DWLP_USER));
          const LRESULT line = SendDlgItemMessageW(dlg, kList, LB_GETCURSEL, 0, 0);
          WCHAR name[256] = {};
          // No selection, or a name that would not fit the 256 characters with its terminator,
          // ends the dialog as Cancel does.
          if (line == LB_ERR || SendDlgItemMessageW(dlg, kList, LB_GETTEXTLEN, WPARAM(line), 0) >= 256) {
            EndDialog(dlg, 0);
            return TRUE;
          }
          SendDlgItemMessageW(dlg, kList, LB_GETTEXT, WPARAM(line), reinterpret_cast<LPARAM>(name));
          char narrow[1024] = {};
          ov_wcstombs(name, narrow, int(sizeof narrow));
          narrow[sizeof narrow - 1] = 0;
          ac_read_view(narrow, choice->doc, choice->view);
          EndDialog(dlg, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        case 9: ov_help(107); return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

int ac_choose_view(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view) {
  HWND main = adsw_acadMainWnd();
  HWND control = ov4::host_parts().control_window ? ov4::host_parts().control_window() : nullptr;
  // The main window owns the dialog, so it is enabled and brought forward first, and the control
  // window is hidden so as not to cover it.
  EnableWindow(main, TRUE);
  SetForegroundWindow(main);
  if (control) ShowWindow(control, SW_HIDE);
  ViewChoice choice{doc, view};
  const INT_PTR r = ov_DialogBoxParam(ov4::resource_module(), 160, main, view_list_proc, reinterpret_cast<LPARAM>(&choice));
  if (control) {
    ShowWindow(control, SW_SHOW);
    // While the control window is up the main window stays disabled, so that state is put back;
    // without a control window it is left enabled.
    EnableWindow(main, FALSE);
    SetForegroundWindow(control);
  }
  return r == 1 ? 1 : 0;
}

int host_get_view(void) { return 1; }

int ac_snapshot_display_view(void) {
  // Leaves the coordinate system set to the view. The caller has to issue UCS Previous afterwards,
  // as read_current does.
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_V", RTNONE);
  g_display_view.view_mode = ov4::var_int(u"VIEWMODE");
  double screen[3] = {0, 0, 0};
  ov4::var_point(u"SCREENSIZE", screen);
  g_display_view.screen_size[0] = screen[0];
  g_display_view.screen_size[1] = screen[1];
  g_display_view.view_size = ov4::var_real(u"VIEWSIZE");
  return 1;
}

const ac_display_view_note& ac_display_view(void) { return g_display_view; }
