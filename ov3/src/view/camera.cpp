// The camera: a view's image plane, primary rays for every projection, clipping planes, the ray
// depth buffer and the equirectangular direction mapping.
#include "ov3/camera.h"
#include "ov3/environment.h"

#include <atomic>
#include <cmath>

#include "ov3/background.h"
#include "ov3/geometry_utils.h"
#include "ov3/matrix.h"
#include "ov3/render_view.h"
#include "ov3/screen_frustum.h"


namespace {

// Turns pixel positions into rays and sends them into the scene. ov_init_projection must run first
// for a view: it fills the plane and pixel sizes and the shared projection state that
// ov_make_primary_ray reads. ov_trace_sample then resets a ray, has it aimed, narrows its interval
// by the clipping planes and passes it to the frustum or voxel traversal. The depth buffer is
// separate shared state, set up by ov_init_ray_z_buffer and filled by ov_ray_z_store. The
// equirectangular mapping at the end depends on none of this.
constexpr double kPi = 3.14159265358979323846;

// Written by ov_init_projection before the workers start, then only read: one view is traced at a
// time.
struct ProjectionState {
  double forward[3];     // panoramas: the frame's forward, side and vertical axes
  double side[3];
  double vertical[3];
  double angular[3][3];  // angular map: rows side, forward, up
  // Nonzero when the vertical-line correction applies; the fields below are set just in that case
  // and otherwise keep values of an earlier view.
  int two_point;
  double reference[3];
  double horizontal_distance;
  // Near distance measured along horizontal_forward, not along the tilted view direction.
  double horizontal_near;
  double horizontal_forward[3];
};
ProjectionState g_projection;

// Describes a caller's array of width * height floats, stored row by row. Nothing here allocates
// or frees it, so it must outlive its use.
struct DepthBuffer {
  int on;
  float* buffer;
  int width;
  int height;
};
DepthBuffer g_depth;

// A NaN fails both comparisons and so does not count as tiny.
bool tiny(double v) { return v < 1e-10 && v > -1e-10; }

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const double a[3], const double b[3], double out[3]) {
  // The results go through temporaries so that out may be a or b.
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}

double length(const double v[3]) { return std::sqrt(dot(v, v)); }

void set3(double out[3], double x, double y, double z) { out[0] = x, out[1] = y, out[2] = z; }

// Uses just the 3 x 3 part, so directions turn without being translated; out may be v.
void apply(const double m[16], const double v[3], double out[3]) {
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = m[4 * i] * v[0] + m[4 * i + 1] * v[1] + m[4 * i + 2] * v[2];
  set3(out, r[0], r[1], r[2]);
}

void rotate(const double axis[3], double angle, const double v[3], double out[3]) {
  // Must start zeroed, because fill_rotation_matrix leaves the fourth row and column untouched.
  double m[16] = {};
  fill_rotation_matrix(axis, angle, m);
  apply(m, v, out);
}

// The horizontal part of the back vector, normalised; `fallback` when it has none.
void horizontal_back(const _OV3_RENDER_VIEW* view, const double fallback[3], double g[3]) {
  if (tiny(view->back[0]) && tiny(view->back[1])) {
    set3(g, fallback[0], fallback[1], fallback[2]);
    return;
  }
  // The check above ensures a nonzero length here. A back vector of (0.6, 0, 0.8) becomes (1, 0,
  // 0).
  set3(g, view->back[0], view->back[1], 0.0);
  const double len = length(g);
  g[0] /= len;
  g[1] /= len;
}

// Zero stands for an unset aspect and counts as square pixels, which also keeps the divisions by
// it defined.
double pixel_aspect(const _OV3_RENDER_VIEW* view) { return view->pixel_aspect == 0.0 ? 1.0 : view->pixel_aspect; }

// Sub-pixel offsets on a 5 x 5 grid. The four tables walk the grid in mirrored orders so that
// neighbouring pixels never take their samples in the same order.
const double kGrid[5] = {-0.4999, -0.25, 0.0, 0.25, 0.4999};

// Index 12 is the grid's centre with offset (0, 0), also used for an index out of range. Index 0
// gives (-0.4999, 0.4999) in pixel (0, 0) but (0.4999, 0.4999) in pixel (1, 0), where the columns
// are mirrored.
void sample_offset(int px, int py, int index, double out[2]) {
  if (index < 0 || index > 24) index = 12;
  const int row = index / 5, col = index % 5;
  const bool odd_x = (px & 1) != 0, odd_y = (py & 1) != 0;
  out[0] = kGrid[odd_x ? 4 - col : col];
  out[1] = kGrid[odd_y ? row : 4 - row];
}

// Maps 0..size to 0..65535 with rounding and clamps the ends, since converting an out-of-range
// double to WORD is undefined. Position 320 of 640 gives 32768.
WORD screen_coordinate(double p, int size) {
  const double v = size > 0 ? p / size * 65535.0 + 0.5 : 0.0;
  if (!(v > 0.0)) return 0;  // also a NaN
  if (v >= 65535.0) return 65535;
  return static_cast<WORD>(v);
}

// Keeps the three forms of the direction in step: raw as given, normalised, and the per-component
// inverse. A zero vector is divided by 1, so it stays zero and does not become NaN.
void set_direction(_OV3_RAY* ray, const double d[3]) {
  double len = length(d);
  if (len == 0.0) len = 1.0;
  for (int i = 0; i < 3; ++i) {
    ray->raw_direction[i] = d[i];
    ray->direction[i] = d[i] / len;
    ray->inverse[i] = ov_ray_inverse_component(ray->direction[i]);
  }
}

}  // namespace

// Writes plane_size (except for a parallel view), pixel_size and the shared state. Call it again
// when the view's projection, size, lens or orientation changes, before rays are made from it.
OV3_API int ov_init_projection(_OV3_RENDER_VIEW* view) {
  ProjectionState& s = g_projection;
  // Cleared on entry, so a two-point view set up earlier cannot affect this one.
  s.two_point = 0;
  const int W = view->width, H = view->height;
  double* plane = view->plane_size;

  switch (view->projection) {
    case 1:
      break;  // the host sets the plane of a parallel view
    case 4: {
      static const double fallback[3] = {1.0, 0.0, 0.0};
      double g[3];
      horizontal_back(view, fallback, g);
      set3(s.forward, -g[0], -g[1], -g[2]);
      set3(s.vertical, 0.0, 0.0, 1.0);
      cross(s.forward, s.vertical, s.side);
      // The height is that of a cylinder of radius 1 around the eye, so a vertical angle of 90
      // degrees gives 2. The width is an angle in radians.
      plane[1] = 2.0 * std::tan(view->panorama_v / 2.0);
      plane[0] = view->panorama_h;
      break;
    }
    case 5: {
      static const double fallback[3] = {1.0, 0.0, 0.0};
      double g[3];
      horizontal_back(view, fallback, g);
      // g is horizontal and of unit length, so the second axis comes out as (0, 0, 1) and the
      // first points to the viewer's right.
      ov_make_axes(g, s.side, s.vertical, 1e-6);
      set3(s.forward, -g[0], -g[1], -g[2]);
      // Both plane sizes are angles here, which makes pixel_size radians per pixel.
      plane[0] = 2.0 * kPi;
      plane[1] = kPi;
      break;
    }
    case 6: {
      // A view straight up or down faces +y; the frame stays orthonormal so that map directions keep
      // their angles.
      static const double fallback[3] = {0.0, -1.0, 0.0};
      double g[3], forward[3], side[3], up[3];
      static const double z[3] = {0.0, 0.0, 1.0};
      horizontal_back(view, fallback, g);
      set3(forward, -g[0], -g[1], -g[2]);
      cross(forward, z, side);
      cross(side, forward, up);
      for (int i = 0; i < 3; ++i) {
        s.angular[0][i] = side[i];
        s.angular[1][i] = forward[i];
        s.angular[2][i] = up[i];
      }
      plane[0] = 2.0 * kPi;
      plane[1] = kPi;
      break;
    }
    default: {
      const double to_target[3] = {view->target[0] - view->eye[0], view->target[1] - view->eye[1],
                                   view->target[2] - view->eye[2]};
      const double d = length(to_target);
      // The tangent of half the horizontal field of view. A lens of 36 gives 0.5, so a target 10
      // away gets a plane 10 wide.
      const double t = 18.0 / view->lens;
      // With a region, width and height describe just the cut-out, so the full plane's shape comes
      // from region_factor instead.
      const double aspect = ov_view_has_region(view) ? (1.0 / view->region_factor) / pixel_aspect(view)
                                                     : (static_cast<double>(W) / H) / pixel_aspect(view);
      plane[0] = 2.0 * t * d;
      plane[1] = plane[0] / aspect;
      // The correction needs a tilted camera that is not upside down; a level view already keeps
      // verticals upright and uses the ordinary perspective.
      if (view->projection == 3 && !tiny(view->back[2]) && view->up[2] > 0.0) {
        // The tilt angle: its cosine turns distances along the view direction into horizontal
        // ones. With back[2] = 0.6 the cosine is 0.8, so a near clip of 10 becomes 8.
        const double e = std::asin(-view->back[2]);
        plane[1] = 2.0 * std::tan(std::atan(t / aspect)) * d;
        plane[0] = aspect * plane[1];
        s.two_point = 1;
        set3(s.reference, view->target[0], view->target[1], view->target[2]);
        s.horizontal_distance = std::cos(e) * d;
        s.horizontal_near = std::cos(e) * view->near_clip;
        static const double fallback[3] = {0.0, -1.0, 0.0};
        double g[3];
        horizontal_back(view, fallback, g);
        set3(s.horizontal_forward, -g[0], -g[1], 0.0);
      }
      break;
    }
  }

  // The region's corners are fractions of the plane. A region from 0.25 to 0.75 of a plane 10
  // wide, rendered 100 pixels wide, gives pixels of 0.05.
  if (ov_view_has_region(view)) {
    view->pixel_size[0] = (view->region[2] - view->region[0]) * plane[0] / W;
    view->pixel_size[1] = (view->region[3] - view->region[1]) * plane[1] / H;
  } else {
    view->pixel_size[0] = plane[0] / W;
    view->pixel_size[1] = plane[1] / H;
  }
  return 1;
}

// Takes a position in pixels, with y growing upward, and fills the ray's geometry, screen
// coordinates and tmin. ray->subpixel must already be set, because depth of field reads it.
// Returns 0 just when the angular map has no direction for the pixel; the ray is then incomplete.
OV3_API int ov_make_primary_ray(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, const double position[2],
                                _OV3_RAY* ray) {
  const ProjectionState& s = g_projection;
  const bool two_point = s.two_point && view->projection == 3;
  const double x = position[0], y = position[1];
  const int W = view->width, H = view->height;
  const double pw = view->pixel_size[0], ph = view->pixel_size[1];
  const double PW = view->plane_size[0], PH = view->plane_size[1];
  const double forward[3] = {-view->back[0], -view->back[1], -view->back[2]};
  double d[3];
  bool parallel = false, panorama = false;

  for (int i = 0; i < 3; ++i) ray->origin[i] = view->eye[i];
  switch (view->projection) {
    case 4: {
      // Dividing by W - 1 makes the first and last columns both look backward, at -pi and pi. The
      // guard covers an image one pixel wide.
      const double a = x / (W > 1 ? W - 1 : 1) * 2.0 * kPi - kPi;
      double h[3];
      // The angle is negated because a positive turn about the vertical goes left, while x grows
      // to the right.
      rotate(s.vertical, -a, s.forward, h);
      const double v = ph * y - PH / 2.0;
      for (int i = 0; i < 3; ++i) {
        d[i] = h[i] + v * view->up[i];
        ray->plane_point[i] = view->eye[i] + d[i];
      }
      set_direction(ray, d);
      ray->length = length(d);
      break;
    }
    case 5: {
      // Runs from pi at the left edge through 0, straight ahead, at the middle to -pi at the right
      // edge.
      const double longitude = 2.0 * kPi * (1.0 - x / W) - kPi;
      const double latitude = y / H * kPi - kPi / 2.0;
      double turned[3], turned_side[3];
      rotate(s.vertical, longitude, s.forward, turned);
      rotate(s.vertical, longitude, s.side, turned_side);
      // The latitude turn needs the side axis already turned by the longitude; with the original
      // one, the view would tilt sideways away from the centre column.
      rotate(turned_side, latitude, turned, d);
      panorama = true;
      break;
    }
    case 6: {
      double m[3];
      if (!ov_hdri_pixels_to_vector(static_cast<float>(x), static_cast<float>(W), static_cast<float>(y),
                                    static_cast<float>(H), m, nullptr, nullptr)) {
        return 0;
      }
      // The map names the direction that lands on the pixel, its centre looking along -y; the
      // camera's picture has its centre ahead (+y, the forward axis): the map's y is flipped.
      m[1] = -m[1];
      // The rows of angular serve as basis vectors here: map x goes along side, y along forward
      // and z along up.
      for (int i = 0; i < 3; ++i) d[i] = m[0] * s.angular[0][i] + m[1] * s.angular[1][i] + m[2] * s.angular[2][i];
      panorama = true;
      break;
    }
    // Parallel rays share one direction and differ in their origin, which lies on the plane
    // through the eye.
    case 1: {
      const double u = pw * x - PW / 2.0, v = ph * y - PH / 2.0;
      for (int i = 0; i < 3; ++i) {
        ray->origin[i] = view->eye[i] + u * view->across[i] + v * view->up[i];
        ray->plane_point[i] = ray->origin[i];
        d[i] = forward[i];
      }
      parallel = true;
      break;
    }
    default: {
      double u, v;
      const double* centre;
      const double* vertical;
      static const double z_up[3] = {0.0, 0.0, 1.0};
      static const double z_down[3] = {0.0, 0.0, -1.0};
      if (two_point) {
        centre = s.reference;
        // Using the world's vertical instead of the tilted up vector stands the image plane
        // upright, so vertical edges stay parallel in the picture.
        vertical = view->up[2] < 0.0 ? z_down : z_up;
        u = pw * x - PW / 2.0;
        v = ph * y - PH / 2.0;
      } else {
        centre = view->target;
        vertical = view->up;
        double ox = 0.0, oy = 0.0;
        if (ov_view_has_region(view)) {
          ox = view->region[0];
          oy = view->region[1];
        }
        // The region's offset moves the first pixel into the full plane: offset 0.25 on a width of
        // 10 puts x = 0 at 2.5 - 5 = -2.5.
        u = ox * PW + pw * x - PW / 2.0;
        v = oy * PH + ph * y - PH / 2.0;
      }
      for (int i = 0; i < 3; ++i) {
        ray->plane_point[i] = centre[i] + u * view->across[i] + v * vertical[i];
        d[i] = ray->plane_point[i] - view->eye[i];
      }
      set_direction(ray, d);
      // The distance from the eye to the image plane along this ray; ov_trace_sample divides the
      // footprint by it.
      ray->length = length(d);
      break;
    }
  }
  if (parallel || panorama) {
    set_direction(ray, d);
    // These rays have no distant image plane, so the raw direction is normalised too and agrees
    // with the length of 1 set below.
    for (int i = 0; i < 3; ++i) ray->raw_direction[i] = ray->direction[i];
    if (panorama) {
      for (int i = 0; i < 3; ++i) ray->plane_point[i] = ray->origin[i] + ray->direction[i];
    }
    ray->length = 1.0;
  }

  // Depth of field: the origin moves over the lens aperture, the ray still passes the focal point.
  const bool perspective = view->projection == 2 || two_point;
  if (document && perspective && (document->raytrace_flags & 0x80) && !(document->raytrace_flags & 0x1000) &&
      document->quality > 2 && document->f_stop > 0.0) {
    double focal[3], a[3], b[3];
    // The focal point is measured along the ray, so what is in focus lies on a sphere around the
    // eye and not on a flat plane.
    for (int i = 0; i < 3; ++i) focal[i] = ray->origin[i] + ray->direction[i] * document->focal_distance;
    ov_make_axes(ray->direction, a, b, 0.0001);
    // A lens of 50 at f_stop 2 gives 0.05. The subpixel offsets reach +-0.4999, so the origin
    // moves by just under half of r along either axis.
    const double r = (view->lens / document->f_stop) * 0.002;
    for (int i = 0; i < 3; ++i) {
      ray->origin[i] += r * ray->subpixel[0] * a[i] + r * ray->subpixel[1] * b[i];
      d[i] = focal[i] - ray->origin[i];
    }
    // The length from before the shift is kept, so the new raw direction has the same scale as the
    // old one.
    const double raw = ray->length;
    set_direction(ray, d);
    for (int i = 0; i < 3; ++i) ray->raw_direction[i] = ray->direction[i] * raw;
  }

  ray->pixel_size[0] = pw;
  ray->pixel_size[1] = ph;
  ray->screen[0] = screen_coordinate(x, W);
  ray->screen[1] = screen_coordinate(y, H);

  // The near limit is a plane, so a slanted ray must travel further to reach it: near clip 1 and
  // cosine 0.5 give tmin = 2. A negative near_clip turns this off, and the panoramas, having no
  // single view direction, start at 0.
  ray->tmin = 0.0;
  if (view->near_clip >= 0.0) {
    const int kind = view->projection;
    if (kind == 1) {
      ray->tmin = view->near_clip;
    } else if (two_point) {
      // The near plane stands upright like the image plane, hence the cosine to the horizontal
      // forward axis.
      const double c = dot(s.horizontal_forward, ray->direction);
      if (c > 0.0) ray->tmin = s.horizontal_near / c;
    } else if (kind != 4 && kind != 5 && kind != 6) {
      const double c = dot(forward, ray->direction);
      if (c > 0.0) ray->tmin = view->near_clip / c;
    }
  }
  return 1;
}

// Keeps the part of the ray where the plane equation is not negative. Run it after
// ov_make_primary_ray, which overwrites tmin. The interval can end up empty, with tmin beyond
// tmax.
OV3_API void ov_clip_ray_to_view_planes(const _OV3_RENDER_VIEW* view, _OV3_RAY* ray) {
  const int count = view->clip_count < 0 ? 0 : view->clip_count > 8 ? 8 : view->clip_count;
  for (int p = 0; p < count; ++p) {
    const double* plane = view->clip_planes[p];
    const double a = dot(plane, ray->direction);
    const double side = dot(plane, ray->origin) + plane[3];
    if (!tiny(a)) {
      // For plane (0, 0, 1, -2), a ray from the origin along +z has side = -2 and a = 1: it enters
      // at t = 2, which becomes tmin. A negative a means the ray leaves there, which limits tmax.
      const double t = -side / a;
      if (a > 0.0) {
        if (t > ray->tmin) ray->tmin = t;
      } else if (t < ray->tmax) {
        ray->tmax = t;
      }
    } else if (side < 0.0) {
      // A ray parallel to the plane and outside it has no crossing to clip at, so its interval is
      // closed at zero.
      ray->tmax = 0.0;
    }
  }
}

// Resets the ray completely enough for reuse between samples, then aims, clips and traces it.
// Returns the traversal's result, or 0 with black colours when the pixel has no direction.
OV3_API int ov_trace_sample(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, _OV3_RAY* ray, int thread,
                            const double position[2], int sample_index, OV3_MISS_FN background) {
  ray->kind = OV3_RAY_PRIMARY;
  ray->reflection_depth = 0;
  ray->refraction_depth = 0;
  ray->refraction_count = 0;
  ray->thread = thread;
  ray->hit = nullptr;
  ray->parent = nullptr;
  ray->material_id = 0;
  // The flag mirrors whether a background function was passed; the ray's other flags are kept.
  if (background) {
    ray->flags &= ~OV3_RAY_NO_BACKGROUND;
  } else {
    ray->flags |= OV3_RAY_NO_BACKGROUND;
  }
  for (int i = 0; i < 3; ++i) {
    ray->weights[i] = 1.0;
    ray->color[i] = -1.0;
    ray->background_color[i] = -1.0f;
    ray->display_color[i] = 0.0f;
    ray->indirect[i] = 0.0f;
  }
  ray->reset_one = 1.0f;
  ray->background_share = 0.0f;
  ray->tmin = 0.0;
  // Must be reset for a reused ray, because the clipping planes can lower tmax but not raise it.
  ray->tmax = OV3_NO_HIT;
  ray->t = OV3_NO_HIT;

  ray->sample[0] = position[0];
  ray->sample[1] = position[1];
  ray->pixel[0] = static_cast<int>(position[0]);
  ray->pixel[1] = static_cast<int>(position[1]);
  ray->sample_index = sample_index;
  // Comes before ov_make_primary_ray, whose depth of field turns these offsets into lens
  // positions.
  sample_offset(ray->pixel[0], ray->pixel[1], sample_index, ray->subpixel);

  if (!ov_make_primary_ray(document, view, position, ray)) {
    for (int i = 0; i < 3; ++i) {
      ray->color[i] = 0.0;
      ray->background_color[i] = 0.0f;
      ray->display_color[i] = 0.0f;
      ray->indirect[i] = 0.0f;
    }
    return 0;
  }
  const bool parallel = view->projection == 1;
  for (int i = 0; i < 2; ++i) {
    ray->footprint[i] = 0.2 * ray->pixel_size[i];
    // The footprint's width per unit of distance. Pixels of 0.05 on a plane 10 away give a
    // footprint of 0.01 and a growth of 0.001; parallel rays do not spread.
    ray->footprint_growth[i] = parallel ? 0.0 : ray->footprint[i] / ray->length;
  }
  ov_clip_ray_to_view_planes(view, ray);
  ray->document = document;
  ray->view = view;
  ray->stats = view->ray_stats;

  // Camera rays inside the image look only at their bucket of the view's screen frustum; the border
  // pixels and views without a finished frustum walk the voxel grid, which finds the same hits.
  if (document && view->frustum && view->frustum->built && !document->accel_invalid && position[0] > 0.0 && position[0] < view->width - 1 &&
      position[1] > 0.0 && position[1] < view->height - 1 && ov_frustum_enabled(document, view, nullptr))
    return ov_trace_frustum_cell(document, view, ray, background);
  return ov_voxel_grid_traverse(document, ray, ov_voxel_cell_intersect, background);
}

OV3_API int ov_camera_two_point(const _OV3_RENDER_VIEW* view) {
  // The projection is checked as well, since the shared flag comes from the last view initialised
  // and may not belong to this one.
  return g_projection.two_point && view->projection == 3 ? 1 : 0;
}

// Turning it off forgets the array. Turning it on without a buffer or size keeps the earlier array
// in use.
OV3_API int ov_init_ray_z_buffer(int on, float* buffer, const int size[2]) {
  g_depth.on = on;
  if (on && buffer && size) {
    g_depth.buffer = buffer;
    g_depth.width = size[0];
    g_depth.height = size[1];
  } else if (!on) {
    g_depth.buffer = nullptr;
    g_depth.width = 0;
    g_depth.height = 0;
  }
  return 1;
}

// Returns 1 if a depth was stored, and 0 when storing is off, the ray hit nothing or the pixel
// lies past the right or last row. Negative coordinates are moved to 0 instead.
OV3_API int ov_ray_z_store(_OV3_RT_WORKER*, const _OV3_RAY* ray, int x, int y) {
  if (!g_depth.on || !g_depth.buffer || !ray->hit) return 0;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x >= g_depth.width || y >= g_depth.height) return 0;
  // Samples of two bands on their common edge share a slot, and two workers may store there at once:
  // whichever comes last stays, as the slot's reader expects.
  float& slot = g_depth.buffer[static_cast<size_t>(y) * static_cast<size_t>(g_depth.width) + static_cast<size_t>(x)];
  std::atomic_ref<float>(slot).store(static_cast<float>(ray->t), std::memory_order_relaxed);
  return 1;
}

// Expects a unit direction. (0, -1, 0) lands on x = 0 and (1, 0, 0) on a quarter of the width; y
// runs from about 0 straight down to about height straight up.
OV3_API int ov_equirectangular_vector_to_pixels(const double direction[3], float width, float height, float* x,
                                                float* y) {
  const double pi = 3.1415926535, two_pi = 6.283185307;
  double a = std::atan2(direction[1], direction[0]) + pi / 2.0;
  if (a < 0.0) a += two_pi;
  // A tiny negative angle plus two_pi can round to two_pi itself, which must wrap back to 0.
  if (a >= two_pi) a -= two_pi;
  double z = direction[2];
  // Rounding can push z slightly past 1, where asin would return NaN.
  if (z > 1.0) z = 1.0;
  if (z < -1.0) z = -1.0;
  // A direction a hair's breadth short of the seam would land on x = width, one past the last column.
  float px = static_cast<float>(width * (a / two_pi));
  if (px >= width) px -= width;
  *x = px;
  *y = static_cast<float>(height * (std::asin(z) + pi / 2.0) / pi);
  return 1;
}
