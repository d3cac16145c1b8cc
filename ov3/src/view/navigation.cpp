// Interactive navigation steps of a render view. Each step changes the camera under the view lock and
// then refreshes the model-unit copies of eye and target that the host reads back.
#include <cmath>

#include "core/core_state.h"
#include "ov3/matrix.h"
#include "ov3/render_view.h"
#include "view/view_locks.h"

namespace {

// The model-unit copies follow the host's current document; without one they are left as they were.
void update_model_points(_OV3_RENDER_VIEW* view) {
  const _OV3_DOCUMENT* doc = ov_host_get_current_doc();
  if (!doc) return;
  for (int i = 0; i < 3; ++i) {
    view->model_eye[i] = (view->eye[i] + doc->origin[i]) * doc->inverse_scale;
    view->model_target[i] = (view->target[i] + doc->origin[i]) * doc->inverse_scale;
  }
}

void rotate_about_z(double v[3], double c, double s) {
  const double x = v[0] * c - v[1] * s;
  const double y = v[0] * s + v[1] * c;
  v[0] = x;
  v[1] = y;
}

void apply(const double m[16], const double v[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * v[0] + m[4 * r + 1] * v[1] + m[4 * r + 2] * v[2];
}

// Turns the camera's axes about the world z axis and swings `moving` around `pivot` with them; heights
// stay as they are.
void swing_about_z(_OV3_RENDER_VIEW* view, double a, const double pivot[3], double moving[3]) {
  const double c = std::cos(a), s = std::sin(a);
  rotate_about_z(view->across, c, s);
  rotate_about_z(view->up, c, s);
  rotate_about_z(view->back, c, s);
  double d[3] = {moving[0] - pivot[0], moving[1] - pivot[1], 0.0};
  rotate_about_z(d, c, s);
  moving[0] = pivot[0] + d[0];
  moving[1] = pivot[1] + d[1];
}

// Turns the back and up vectors about the across vector and swings `moving` around `pivot` with them.
void tilt(_OV3_RENDER_VIEW* view, double angle, const double pivot[3], double moving[3]) {
  double m[16] = {};
  fill_rotation_matrix(view->across, angle, m);
  double v[3];
  apply(m, view->back, v);
  for (int i = 0; i < 3; ++i) view->back[i] = v[i];
  apply(m, view->up, v);
  for (int i = 0; i < 3; ++i) view->up[i] = v[i];
  const double d[3] = {moving[0] - pivot[0], moving[1] - pivot[1], moving[2] - pivot[2]};
  apply(m, d, v);
  for (int i = 0; i < 3; ++i) moving[i] = pivot[i] + v[i];
}

void shift(_OV3_RENDER_VIEW* view, const double d[3], double a) {
  for (int i = 0; i < 3; ++i) {
    view->eye[i] += a * d[i];
    view->target[i] += a * d[i];
  }
}

bool tiny(double v) { return v < 1e-10 && v > -1e-10; }

}  // namespace

OV3_API int ov_view_move(double a, _OV3_RENDER_VIEW* view) {
  {
    OvViewLockGuard guard(ov_view_lock());
    double h[3] = {-view->back[0], -view->back[1], 0.0};
    if (tiny(view->back[0]) && tiny(view->back[1])) {
      h[1] = 1.0;  // looking straight up or down: forward is +y
    } else {
      const double len = std::sqrt(h[0] * h[0] + h[1] * h[1]);
      h[0] /= len;
      h[1] /= len;
    }
    shift(view, h, a);
  }
  update_model_points(view);
  return 1;
}

OV3_API int ov_view_turn(double a, _OV3_RENDER_VIEW* view) {
  {
    OvViewLockGuard guard(ov_view_lock());
    swing_about_z(view, a, view->eye, view->target);  // the camera turns on the spot
  }
  update_model_points(view);
  return 1;
}

OV3_API int ov_view_orbit(double a, _OV3_RENDER_VIEW* view) {
  {
    OvViewLockGuard guard(ov_view_lock());
    swing_about_z(view, a, view->target, view->eye);  // the camera circles the target
  }
  update_model_points(view);
  return 1;
}

OV3_API int ov_view_look_up_or_down(double a, _OV3_RENDER_VIEW* view) {
  {
    OvViewLockGuard guard(ov_view_lock());
    tilt(view, a, view->eye, view->target);
  }
  update_model_points(view);
  return 1;
}

OV3_API int ov_view_orbit_up_or_down(double a, _OV3_RENDER_VIEW* view) {
  {
    OvViewLockGuard guard(ov_view_lock());
    tilt(view, -a, view->target, view->eye);
  }
  update_model_points(view);
  return 1;
}

OV3_API int ov_view_dolly(double a, _OV3_RENDER_VIEW* view) {
  const _OV3_DOCUMENT* doc = ov_host_get_current_doc();
  {
    OvViewLockGuard guard(ov_view_lock());
    const double d[3] = {view->target[0] - view->eye[0], view->target[1] - view->eye[1],
                         view->target[2] - view->eye[2]};
    bool move = true;
    if (a >= 0.0) {
      // The eye never comes closer to the target than 1 % of the scene's size.
      double size = 0.0;
      if (doc) {
        for (int i = 0; i < 3; ++i) size = std::fmax(size, doc->box[i + 3] - doc->box[i]);
      }
      if (size * 0.01 > std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])) move = false;
    } else if (a > -1.0) {
      a = a / (a + 1.0);
    } else {
      move = false;  // no finite step undoes a dolly of -1 or less
    }
    if (move) {
      for (int i = 0; i < 3; ++i) view->eye[i] += d[i] * a;
    }
  }
  update_model_points(view);
  return 1;
}

OV3_API int ov_view_pan_horizontal(double a, _OV3_RENDER_VIEW* view) {
  {
    OvViewLockGuard guard(ov_view_lock());
    double d[3] = {view->across[0], view->across[1], view->across[2]};
    if (view->navigation == 1) {
      if (tiny(view->across[0]) && tiny(view->across[1])) {
        d[2] = 1.0;
      } else {
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        d[0] /= len;
        d[1] /= len;
        d[2] = 0.0;
      }
    }
    shift(view, d, a);
  }
  update_model_points(view);
  return 1;
}

OV3_API int ov_view_pan_vertical(double a, _OV3_RENDER_VIEW* view) {
  {
    OvViewLockGuard guard(ov_view_lock());
    static const double z[3] = {0.0, 0.0, 1.0};
    shift(view, view->navigation == 1 ? z : view->up, a);
  }
  update_model_points(view);
  return 1;
}
