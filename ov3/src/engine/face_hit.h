#pragma once
// The render mesh face's ray test, inline: the grid walk's cells call it directly for the faces of
// render meshes (nearly every primitive of a scene), where an indirect call per face cost more than
// the test itself; every other primitive keeps its method table's test.
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3/ray.h"
#include "ov3/voxel_grid.h"

#include <algorithm>

// The render mesh face's method table.
extern const _OV3_PRIM_VFT ov_render_mesh_face_vft;

inline double ov_face_dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// z-component of the normal's projection of (a - h) x (b - h): twice the signed area of the
// sub-triangle opposite the third corner.
inline double ov_face_edge_weight(const double n[3], const double a[3], const double b[3], const double h[3]) {
  const double u[3] = {a[0] - h[0], a[1] - h[1], a[2] - h[2]};
  const double v[3] = {b[0] - h[0], b[1] - h[1], b[2] - h[2]};
  return n[0] * (u[1] * v[2] - u[2] * v[1]) + n[1] * (u[2] * v[0] - u[0] * v[2]) + n[2] * (u[0] * v[1] - u[1] * v[0]);
}

// Hits just outside an edge still count, so that rays through the seam between two faces of a mesh
// never slip through where rounding leaves both faces a hair short.
constexpr double kOvFaceEdgeTolerance = 0.000001;

// What the test reads of a face: its primitive, its normal and its three corners, here from the face
// and its shared vertices. n(a) and c(v, a) are the normal's and corner v's component a.
struct OvFaceView {
  _OV3_PRIM* prim;
  const float* normal;
  const float* corner[3];
  _OV3_PRIM* face() const { return prim; }
  float n(int a) const { return normal[a]; }
  float c(int v, int a) const { return corner[v][a]; }
};

inline OvFaceView ov_face_view(_OV3_PRIM* prim) {
  const _OV3_YFACE* f = reinterpret_cast<const _OV3_YFACE*>(prim);
  return {prim, f->normal, {f->vertex[0]->position, f->vertex[1]->position, f->vertex[2]->position}};
}

// The ray test of a render mesh face, on a view of it (OvFaceView, or a face's lane of a face block).
// A hit records only what names it: the distance, the face and the barycentric weights; the hit's
// point and normals are left to ov_face_hit_finish, so that a walk that finds several hits in a cell
// reads the vertices of the nearest one only. face() is read only on a hit.
// The values are the vertices' own single-precision numbers and the arithmetic is in double, so
// every view of a face gives the same hit to the last bit.
template <class Face>
inline int ov_face_view_hit(_OV3_RAY* ray, const Face& face, double tmin, double tmax) {
  const double n[3] = {face.n(0), face.n(1), face.n(2)};
  const double denom = ov_face_dot3(n, ray->direction);
  if (denom < 1e-10 && denom > -1e-10) return 0;
  // Most faces of a cell meet the ray's line outside the cell or beyond the nearest hit so far: the
  // distance needs only the first corner, and the other two are read only for faces that pass.
  double p[3][3];
  for (int a = 0; a < 3; ++a) p[0][a] = face.c(0, a);
  const double to_plane[3] = {p[0][0] - ray->origin[0], p[0][1] - ray->origin[1], p[0][2] - ray->origin[2]};
  const double t = ov_face_dot3(n, to_plane) / denom;
  if (!(t >= tmin && t <= tmax && t < ray->t && t >= ray->tmin && t <= ray->tmax)) return 0;
  for (int v = 1; v < 3; ++v)
    for (int a = 0; a < 3; ++a) p[v][a] = face.c(v, a);
  double h[3];
  for (int a = 0; a < 3; ++a) h[a] = ray->origin[a] + t * ray->direction[a];
  // The signed sub-areas add up to twice the face's area wherever the point lies in the plane.
  const double w1 = ov_face_edge_weight(n, p[2], p[0], h);
  const double w2 = ov_face_edge_weight(n, p[0], p[1], h);
  const double sum = w1 + w2 + ov_face_edge_weight(n, p[1], p[2], h);
  if (sum <= 0.0) return 0;
  double l1 = w1 / sum, l2 = w2 / sum;
  if (!(l1 >= -kOvFaceEdgeTolerance && l1 <= 1.0 + kOvFaceEdgeTolerance)) return 0;
  if (!(l2 >= -kOvFaceEdgeTolerance && l2 <= 1.0 + kOvFaceEdgeTolerance)) return 0;
  l1 = std::clamp(l1, 0.0, 1.0);
  l2 = std::clamp(l2, 0.0, 1.0);
  if (l1 + l2 > 1.0 + 2.0 * kOvFaceEdgeTolerance) return 0;
  ray->t = t;
  ray->hit = face.face();
  // Stored from the last corner to the first, as every mesh face stores them.
  ray->barycentric[0] = l2;
  ray->barycentric[1] = l1;
  ray->barycentric[2] = 1.0 - std::min(l1 + l2, 1.0);
  return 1;
}

// The rest of the ray's hit on the render mesh face ray->hit that ov_face_view_hit recorded: the
// point, the face's normal and the vertex normals weighted by the hit's barycentric weights. The
// point is the one the test measured its weights at, computed the same way.
inline void ov_face_hit_finish(_OV3_RAY* ray) {
  const _OV3_YFACE* f = reinterpret_cast<const _OV3_YFACE*>(ray->hit);
  const double t = ray->t;
  const double l2 = ray->barycentric[0], l1 = ray->barycentric[1], l0 = ray->barycentric[2];
  for (int a = 0; a < 3; ++a) {
    ray->hit_point[a] = ray->origin[a] + t * ray->direction[a];
    ray->normal[a] = f->normal[a];
    ray->shading_normal[a] = l0 * f->vertex[0]->normal[a] + l1 * f->vertex[1]->normal[a] + l2 * f->vertex[2]->normal[a];
  }
}

// The whole hit at once, for a test whose hit is read at once (a primitive's own test, a shadow ray).
template <class Face>
inline int ov_face_view_intersect(_OV3_RAY* ray, const Face& face, double tmin, double tmax) {
  if (!ov_face_view_hit(ray, face, tmin, tmax)) return 0;
  ov_face_hit_finish(ray);
  return 1;
}

inline int ov_face_intersect(_OV3_RAY* ray, _OV3_PRIM* prim, double tmin, double tmax) {
  return ov_face_view_intersect(ray, ov_face_view(prim), tmin, tmax);
}
