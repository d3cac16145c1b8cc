#pragma once
// The previewer's fixed scene, its rays and hit tests, and the glow of a self-luminous material. Inline
// here so that the core's tests can cast rays of their own into the scene; nothing here is exported.
#include <algorithm>
#include <cmath>

#include "ov3/previewer.h"

struct _OV3_PREVIEW_OBJECT {
  int flags;  // 1 carries the material, 2 receives shadows, 4 casts shadows, 8 blue only
  int shape;  // 0 box, 1 sphere, 2 disc
  double a[3];
  double b[3];
  double radius;  // the sphere's radius, the disc's squared radius
};

namespace ov_preview {

inline constexpr int kCarries = 1, kReceives = 2, kCasts = 4, kBlue = 8;

// Cube, sphere, small ball, floor disc, ball: the order in which rays test them.
inline constexpr _OV3_PREVIEW_OBJECT kScene[5] = {
    {kCarries | kCasts, 0, {-1.811, 2.4552, -2.4983}, {-0.811, 3.4552, -1.4983}, 0.0},
    {kCarries, 1, {-3.5168, 4.4993, -1.9983}, {}, 0.5},
    {kBlue, 1, {-1.5565, 3.8169, -1.7983}, {}, 0.25},
    {kReceives, 2, {-1.0673, 3.3732, -2.4984}, {}, 5.04856},
    {kBlue, 1, {-4.2427, 6.2921, -2.2483}, {}, 0.5},
};

inline double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A previewer ray: origin, unit direction, the guarded inverse, the distance limit and what was hit.
struct PRay {
  double o[3];
  double d[3];
  double inv[3];
  double t;
  double point[3];
  double normal[3];
  double weights[3];
  double weights2[3];
  int inside;
  double color[3];
};

inline void set_direction(PRay& r, const double d[3]) {
  const double len = std::sqrt(dot3(d, d));
  for (int a = 0; a < 3; ++a) {
    r.d[a] = d[a] / len;
    r.inv[a] = std::fabs(r.d[a]) >= 1e-10 ? 1.0 / r.d[a] : (r.d[a] >= 0.0 ? 1e12 : -1e15);
  }
}

inline void store_hit(PRay& r, double t, const double n[3]) {
  r.t = t;
  for (int a = 0; a < 3; ++a) {
    r.point[a] = r.o[a] + t * r.d[a];
    r.normal[a] = n[a];
  }
}

inline bool hit_sphere(PRay& r, const _OV3_PREVIEW_OBJECT& s) {
  const double oc[3] = {r.o[0] - s.a[0], r.o[1] - s.a[1], r.o[2] - s.a[2]};
  const double b = 2.0 * dot3(oc, r.d);
  const double k = dot3(oc, oc) - s.radius * s.radius;
  const double disc = b * b - 4.0 * k;
  if (disc < 0.0) return false;
  double t = (-b - std::sqrt(disc)) / 2.0;
  if (t < 0.0) t = (-b + std::sqrt(disc)) / 2.0;
  if (t < 0.0 || t > r.t) return false;
  double n[3];
  for (int a = 0; a < 3; ++a) n[a] = (r.o[a] + t * r.d[a] - s.a[a]) / s.radius;
  store_hit(r, t, n);
  return true;
}

inline bool hit_box(PRay& r, const _OV3_PREVIEW_OBJECT& box) {
  double entry = 0.0, exit = 1e12;
  int entry_axis = -1, exit_axis = -1;
  for (int i = 0; i < 3; ++i) {
    const double near_face = r.d[i] >= 0.0 ? box.a[i] : box.b[i];
    const double far_face = r.d[i] >= 0.0 ? box.b[i] : box.a[i];
    const double to_far = far_face - r.o[i], to_near = near_face - r.o[i];
    if (r.d[i] >= 0.0 ? to_far < 0.0 : to_far > 0.0) return false;
    const double t = to_far * r.inv[i];
    if (t <= exit) {
      if (t < entry) return false;
      exit = t;
      exit_axis = i;
    }
    if (r.d[i] >= 0.0 ? to_near > 0.0 : to_near < 0.0) {
      const double t2 = to_near * r.inv[i];
      if (t2 >= entry) {
        entry = t2;
        entry_axis = i;
        if (entry > exit) return false;
      }
    }
  }
  const bool outside = entry > 0.0;
  const double t = outside ? entry : exit;
  const int axis = outside ? entry_axis : exit_axis;
  if (axis < 0 || t > r.t) return false;
  static constexpr double kEntry[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
  static constexpr double kExit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  store_hit(r, t, outside ? kEntry[axis] : kExit[axis]);
  return true;
}

inline bool hit_disc(PRay& r, const _OV3_PREVIEW_OBJECT& disc) {
  if (std::fabs(r.d[2]) < 1e-10) return false;
  const double t = (disc.a[2] - r.o[2]) * r.inv[2];
  if (t < 0.0 || t > r.t) return false;
  const double x = r.o[0] + t * r.d[0] - disc.a[0], y = r.o[1] + t * r.d[1] - disc.a[1];
  if (x * x + y * y > disc.radius) return false;
  const double n[3] = {0, 0, 1};
  store_hit(r, t, n);
  return true;
}

inline bool hit_object(PRay& r, const _OV3_PREVIEW_OBJECT& o) {
  switch (o.shape) {
    case 0: return hit_box(r, o);
    case 1: return hit_sphere(r, o);
    default: return hit_disc(r, o);
  }
}

// The first object in scene order that the ray meets, whatever lies nearer later in the list.
inline const _OV3_PREVIEW_OBJECT* first_hit(PRay& r) {
  r.t = 1e12;
  for (const _OV3_PREVIEW_OBJECT& o : kScene)
    if (hit_object(r, o)) return &o;
  return nullptr;
}

// The least colour a self-luminous material shows: its diffuse colour scaled so that its largest
// channel becomes that channel raised to 100 / self-luminance.
inline void self_luminous_glow(const float colour[3], double self_luminance, double glow[3]) {
  const double m = std::max({colour[0], colour[1], colour[2]});
  // A black self-luminous colour has nothing to glow with: it adds no glow.
  const double f = m > 0.0 ? std::pow(m, 1.0 / (self_luminance * 0.01)) / m : 0.0;
  for (int a = 0; a < 3; ++a) glow[a] = colour[a] * f;
}

}  // namespace ov_preview
