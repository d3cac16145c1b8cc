#pragma once
// Small hand-made scenes for the shading tests: rectangles with a fixed surface, point lights with
// their own sampling routine, a document with a voxel grid over them, and rays aimed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "mesh_support.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/light_sample.h"
#include "ov3/material.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3/ray.h"
#include "ov3/shading.h"
#include "ov3/voxel_grid.h"

namespace shading_scene {

inline double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A rectangle corner + a u + b v (a, b in 0..1; u and v perpendicular) with one surface everywhere.
struct Quad {
  _OV3_PRIM head;
  double corner[3];
  double u[3];
  double v[3];
  double n[3];
  int flags;
  _OV3_SURFACE surface;
  _OV3_PRIM_ATTR* attrs;
};

inline Quad* quad_of(_OV3_PRIM* p) { return reinterpret_cast<Quad*>(p); }

inline int quad_intersect(_OV3_RAY* ray, _OV3_PRIM* p, double tmin, double tmax) {
  const Quad* q = quad_of(p);
  const double denom = dot(q->n, ray->direction);
  if (std::fabs(denom) < 1e-10) return 0;
  const double to[3] = {q->corner[0] - ray->origin[0], q->corner[1] - ray->origin[1], q->corner[2] - ray->origin[2]};
  const double t = dot(q->n, to) / denom;
  if (!(t >= tmin && t <= tmax && t < ray->t && t >= ray->tmin && t <= ray->tmax)) return 0;
  double h[3], rel[3];
  for (int a = 0; a < 3; ++a) {
    h[a] = ray->origin[a] + t * ray->direction[a];
    rel[a] = h[a] - q->corner[a];
  }
  const double a = dot(rel, q->u) / dot(q->u, q->u);
  const double b = dot(rel, q->v) / dot(q->v, q->v);
  if (a < 0.0 || a > 1.0 || b < 0.0 || b > 1.0) return 0;
  ray->t = t;
  ray->hit = p;
  for (int k = 0; k < 3; ++k) {
    ray->hit_point[k] = h[k];
    ray->normal[k] = q->n[k];
    ray->shading_normal[k] = q->n[k];
  }
  return 1;
}

inline int quad_bounds(_OV3_PRIM* p, double* box) {
  const Quad* q = quad_of(p);
  for (int a = 0; a < 3; ++a) {
    const double c[4] = {q->corner[a], q->corner[a] + q->u[a], q->corner[a] + q->v[a],
                         q->corner[a] + q->u[a] + q->v[a]};
    box[a] = std::fmin(std::fmin(c[0], c[1]), std::fmin(c[2], c[3]));
    box[a + 3] = std::fmax(std::fmax(c[0], c[1]), std::fmax(c[2], c[3]));
  }
  return 1;
}

inline int quad_insert(_OV3_VOXEL_NODE* node, _OV3_PRIM* p) {
  double box[6];
  quad_bounds(p, box);
  return ov_voxel_grid_insert_box(node, p, box);
}

// What shading relies on from material resolution: the surface, and the normals turned toward
// the ray.
inline int quad_surface(_OV3_PRIM* p, _OV3_RAY* ray, _OV3_SURFACE* out) {
  const Quad* q = quad_of(p);
  *out = q->surface;
  const double s = dot(q->n, ray->direction) > 0.0 ? -1.0 : 1.0;
  for (int a = 0; a < 3; ++a) {
    ray->oriented_normal[a] = s * q->n[a];
    ray->shading_normal[a] = s * q->n[a];
  }
  return 1;
}

inline int quad_flags(_OV3_PRIM* p) { return quad_of(p)->flags; }
inline _OV3_PRIM_ATTR* quad_attrs(_OV3_PRIM* p) { return quad_of(p)->attrs; }

inline const _OV3_PRIM_VFT kQuadTable = {
    77,      quad_flags, nullptr, nullptr, quad_attrs, quad_intersect, quad_insert, nullptr,
    quad_bounds, nullptr, nullptr, nullptr, nullptr, quad_surface, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Diffuse white, no highlight, opaque.
inline _OV3_SURFACE matte(float reflectance) {
  _OV3_SURFACE s;
  std::memset(&s, 0, sizeof s);
  s.DiffuseReflectance = reflectance;
  for (int c = 0; c < 3; ++c) {
    s.DiffuseReflectionColor[c] = 1.0f;
    s.SpecularReflectionColor[c] = 1.0f;
    s.SpecularTransmissionColor[c] = 1.0f;
    s.DiffuseTransmissionColor[c] = 1.0f;
    s.HighlightColor[c] = 1.0f;
  }
  return s;
}

// Clear glass: specular transmission t, no reflection.
inline _OV3_SURFACE glass(float t, float ior) {
  _OV3_SURFACE s = matte(0.0f);
  s.SpecularTransmission = t;
  s.IOR = ior;
  return s;
}

// A point light: intensity toward every direction, no size.
inline int point_sample(_OV3_LIGHT* light, const double* point, void* samples, int count) {
  for (int i = 0; i < count; ++i) {
    auto* s = reinterpret_cast<_OV3_LIGHT_SAMPLE_RECORD*>(static_cast<BYTE*>(samples) + i * OV3_LIGHT_SAMPLE_STRIDE);
    double d[3];
    for (int a = 0; a < 3; ++a) d[a] = light->Location[a] - point[a];
    const double r = std::sqrt(dot(d, d));
    for (int a = 0; a < 3; ++a) {
      s->position[a] = light->Location[a];
      s->direction[a] = d[a] / r;
      s->color[a] = light->ColorIntensity[a];
    }
    s->distance = r;
  }
  return count;
}

struct Scene {
  _OV3_DOCUMENT* doc = ov_open_document();
  std::vector<std::unique_ptr<Quad>> quads;
  std::vector<std::unique_ptr<_OV3_LIGHT>> lights;
  int stats[7] = {};

  _OV3_SUNSKY* own_sunsky = doc->sunsky;

  Scene() {
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    doc->quality = 3;
    doc->reflection_bounces = 4;
    doc->refraction_bounces = 4;
  }
  ~Scene() {
    ov_free_thread_lighting();
    doc->sunsky = own_sunsky;  // tests may lend the document a sun and sky record of their own
    doc->lights = nullptr;
    doc->group_a.prims = nullptr;
    ov_close_document(doc);
  }

  Quad* add(const double corner[3], const double u[3], const double v[3], const _OV3_SURFACE& surface,
            int flags = 0) {
    auto q = std::make_unique<Quad>();
    std::memset(q.get(), 0, sizeof(Quad));
    q->head.vft = &kQuadTable;
    for (int a = 0; a < 3; ++a) q->corner[a] = corner[a], q->u[a] = u[a], q->v[a] = v[a];
    q->n[0] = u[1] * v[2] - u[2] * v[1];
    q->n[1] = u[2] * v[0] - u[0] * v[2];
    q->n[2] = u[0] * v[1] - u[1] * v[0];
    const double l = std::sqrt(dot(q->n, q->n));
    for (double& c : q->n) c /= l;
    q->surface = surface;
    q->flags = flags;
    double box[6];
    quad_bounds(&q->head, box);
    for (int a = 0; a < 3; ++a) {
      doc->box[a] = std::fmin(doc->box[a], box[a]);
      doc->box[a + 3] = std::fmax(doc->box[a + 3], box[a + 3]);
    }
    q->head.next = doc->group_a.prims;
    doc->group_a.prims = &q->head;
    ++doc->group_a.prim_count;
    quads.push_back(std::move(q));
    return quads.back().get();
  }

  // A horizontal square of side s centred on (x, y) at height z.
  Quad* floor(double x, double y, double z, double s, const _OV3_SURFACE& surface, int flags = 0) {
    const double c[3] = {x - s / 2, y - s / 2, z}, u[3] = {s, 0, 0}, v[3] = {0, s, 0};
    return add(c, u, v, surface, flags);
  }

  // A core mesh: the square [lo, hi] x [lo, hi] at height 0 as two triangles facing up, made the way
  // hosts make meshes (a radiosity mesh in a document of the radiosity method).
  void square_mesh(double lo, double hi, _OV3_MATERIAL_REF* material) {
    ASSERT_EQ(1, ov_test_add_mesh(doc, {lo, lo, 0, hi, lo, 0, hi, hi, 0, lo, hi, 0}, {{0, 1, 2}, {0, 2, 3}}, material,
                                  -1.0));
  }

  _OV3_LIGHT* point_light(double x, double y, double z, float intensity, double darkness = 1.0) {
    auto l = std::make_unique<_OV3_LIGHT>();
    std::memset(l.get(), 0, sizeof(_OV3_LIGHT));
    l->Type = OV3_LIGHT_SPHERICAL;
    l->Flags = OV3_LIGHT_ON;
    l->Location[0] = x, l->Location[1] = y, l->Location[2] = z;
    for (float& c : l->ColorIntensity) c = intensity;
    for (float& c : l->SimpleColor) c = intensity;
    l->FalloffExponent = 2.0;
    l->ShadowDarkness = darkness;
    l->Sample = point_sample;
    if (!lights.empty()) lights.back()->Next = l.get();
    else doc->lights = l.get();
    ++doc->light_count;
    lights.push_back(std::move(l));
    return lights.back().get();
  }

  // Builds the grid and the per-thread state of worker 0.
  void ready() {
    ASSERT_EQ(1, ov_build_voxel_grid(doc));
    ASSERT_EQ(1, ov_prepare_thread_lighting(doc, 1));
  }

  // A camera-like ray from `from` along `dir` (normalised here), with the limits of the document.
  _OV3_RAY ray(const double from[3], const double dir[3]) const {
    _OV3_RAY r;
    std::memset(&r, 0, sizeof r);
    r.kind = OV3_RAY_PRIMARY;
    const double l = std::sqrt(dot(dir, dir));
    for (int a = 0; a < 3; ++a) {
      r.origin[a] = from[a];
      r.direction[a] = dir[a] / l;
      r.inverse[a] = ov_ray_inverse_component(r.direction[a]);
      r.weights[a] = 1.0;
    }
    ov_reset_sample_lighting(&r);
    r.t = OV3_NO_HIT;
    r.tmax = OV3_NO_HIT;
    r.reflection_limit = doc->reflection_bounces;
    r.refraction_limit = doc->refraction_bounces;
    r.stats = const_cast<int*>(stats);
    r.document = doc;
    return r;
  }

  // Traces the ray through the scene with the standard callbacks; the walk's result.
  int trace(_OV3_RAY* r, OV3_MISS_FN miss = nullptr) { return ov_voxel_grid_traverse(doc, r, ov_voxel_cell_intersect, miss); }
};

}  // namespace shading_scene
