// The callbacks the core binds by name in the render host: temporary vectors in the drawing,
// distances in the drawing's units, the cursor of the display, picks of points and of a beam, the
// camera's direction and field of view, the control window's measures, decal placement, and the
// coordinate converters the drawing code shares. The ones that need the CAD program from another
// thread hand it a host request and wait as the request asks; in toolkit mode the scene objects call
// them on the CAD thread itself, which then does the work at once.
#include "host_callbacks.h"

#include "cad_vars.h"
#include "host_parts.h"
#include "render_windows.h"

#include "acdocman.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/render_view.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/light_placement.h"
#include "ov4acad/model_load.h"
#include "ov4acad/scene_hooks.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kViewportDisplay = 0x2000;  // raytrace flag: the image is shown in the CAD viewport
constexpr int kExpanded = 0x100;          // document flag: the control window is expanded

// A pick of one point through the request's dialog; the point comes back only when picked.
int pick(int code, const WCHAR* prompt, double* point, int use_base_point, double height) {
  ac_pick_request r{};
  ac_copy_wstring(prompt ? prompt : u"", r.prompt, 128);
  std::memcpy(r.point, point, sizeof r.point);
  r.use_base_point = use_base_point;
  r.default_height = height;
  if (!ac_host_request(code, &r)) return 0;
  std::memcpy(point, r.point, sizeof r.point);
  return 1;
}

}  // namespace

// ---- Converters ------------------------------------------------------------------------------------

int ac_wcs_to_ucs(const double* in, double* out, int vector) {
  return ov4::trans(in, ov4::kWorld, ov4::kUser, out, vector != 0) == RTNORM ? 1 : 0;
}

int ac_ucs_to_wcs(const double* in, double* out, int vector) {
  return ov4::trans(in, ov4::kUser, ov4::kWorld, out, vector != 0) == RTNORM ? 1 : 0;
}

int ac_ecs_to_wcs(const double* in, const ads_name entity, double* out) {
  resbuf from{}, to{};
  from.restype = RTENAME;
  from.resval.rlname[0] = entity[0];
  from.resval.rlname[1] = entity[1];
  to.restype = RTSHORT;
  to.resval.rint = ov4::kWorld;
  return acedTrans(in, &from, &to, 0, out) == RTNORM ? 1 : 0;
}

int ac_wcs_to_ocs(const double* in, const double* normal, double* out) {
  resbuf from{}, to{};
  from.restype = RTSHORT;
  from.resval.rint = ov4::kWorld;
  to.restype = RT3DPOINT;
  std::memcpy(to.resval.rpoint, normal, 3 * sizeof(double));
  return acedTrans(in, &from, &to, 0, out) == RTNORM ? 1 : 0;
}

// ---- The callbacks -------------------------------------------------------------------------------

int host_draw_line(const double* a, const double* b, int color_index) {
  double ua[3], ub[3];
  ac_wcs_to_ucs(a, ua, 0);
  ac_wcs_to_ucs(b, ub, 0);
  acedGrDraw(ua, ub, color_index, 0);
  return 1;
}

int host_format_io(int direction, double* value, WCHAR* text, int precision) {
  ac_distance_record r{direction, value, text, precision};
  if (ac_toolkit_request()) return ac_distance_text(&r);
  return ac_host_request(10, &r) ? 1 : 0;
}

int host_change_cursor(HCURSOR cursor) {
  static const UINT message = RegisterWindowMessageW(u"OV_change_cursor");
  // A null window would post to the calling thread's own queue.
  if (HWND control = ov4::control_window_handle())
    PostMessageW(control, message, reinterpret_cast<WPARAM>(cursor), 0);
  return 1;
}

int control_pickpoint(const WCHAR* prompt, double* point, int flag) { return pick(11, prompt, point, flag, 0); }

int control_pickpoint_ht(const WCHAR* prompt, double* point, int flag, double height) {
  return pick(12, prompt, point, flag, height);
}

// The dialog of this pick also shows a length and a width; they start at 0 and are not returned.
int control_pickpoint_ht_lw(const WCHAR* prompt, double* point, int flag, double height) {
  return pick(14, prompt, point, flag, height);
}

int control_pickbeam(const WCHAR* prompt, const double* location, const double* target, float* angle) {
  ac_map_cone_request r{prompt ? prompt : u"", {}, {}, *angle};
  std::memcpy(r.location, location, sizeof r.location);
  std::memcpy(r.aim, target, sizeof r.aim);
  if (!ac_host_request(108, &r)) return 0;
  *angle = static_cast<float>(r.half_angle);
  return 1;
}

// out: azimuth, elevation, horizontal and vertical field of view, radians.
int control_get_viewdir_and_fov(double* out) {
  const bool toolkit = ac_toolkit_request() != 0;
  if (toolkit)
    if (ac_toolkit_cov_fn fn = ac_toolkit_cov_func()) return fn(out);
  _OV3_DOCUMENT* doc = host_get_current_doc();
  if (!doc) return 0;
  if (doc->raytrace_flags & kViewportDisplay) {
    if (!toolkit) return ac_host_request(32, out);
    const auto read = ov4::host_parts().cad_viewdir_and_fov;
    return read ? read(out) : 0;
  }
  const _OV3_RENDER_VIEW& v = doc->views[doc->current_view];
  if (v.kind != 2 && v.kind != 3) return 0;
  const double horizontal = MMtoFOV(v.lens);
  double aspect = 0.75;
  if (doc->image_width > 0) {
    aspect = double(doc->image_height) / doc->image_width;
  } else if (doc->image_width < 0 && (ov_document_flags(doc) & kExpanded)) {
    // The display rectangle includes its right and bottom edges.
    const int w = v.display_rect[2] - v.display_rect[0] + 1, h = v.display_rect[3] - v.display_rect[1] + 1;
    if (w > 0) aspect = double(h) / w;
  }
  double d[3] = {v.target[0] - v.eye[0], v.target[1] - v.eye[1], v.target[2] - v.eye[2]};
  const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (n > 0)
    for (double& c : d) c /= n;
  double azimuth = std::atan2(d[1], d[0]) + 1.57079632675;
  if (azimuth > 6.283185307) azimuth -= 6.283185307;
  if (std::fabs(d[2]) == 1) azimuth = 0;
  out[0] = azimuth;
  out[1] = std::asin(-d[2]);
  out[2] = horizontal;
  out[3] = horizontal * aspect;
  return 1;
}

// The control window's buttons are as high as its Close button; 0 before the window exists.
int host_get_button_height(void) {
  RECT r{};
  HWND close = GetDlgItem(ov4::control_window_handle(), IDOK);
  return close && GetWindowRect(close, &r) ? int(r.bottom - r.top) : 0;
}

int host_adjust_decal(_OV3_DECAL* decal) {
  ac_host_request(601, decal);
  return 1;
}

int host_is_background(void) { return ov4::render_window_flags().background.load(); }

int host_get_model_extension(WCHAR* out) {
  ac_copy_wstring(u"dwg", out, 4);
  return 1;
}
