// The light of a radiosity solution at a ray's hit: the stored values of the leaf under the hit,
// interpolated over the same triangles that the scan draws, turned into reflected light by the
// surface, with the other side's light passed through diffusely and a highlight from the dominant
// direction of the stored light.
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/ray.h"
#include "shading/shading_internal.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kInvPi = 0.318309886184;

// The leaf under a point given by its weights in the top element; the weights become the point's
// weights in the leaf. Children 0..2 sit at corners 0..2 and child 3, turned half round, in the middle.
const _OV3_RMESH_ELEMENT* find_leaf(const _OV3_RMESH_ELEMENT* e, double w[3]) {
  while (e->children[0]) {
    const double w0 = w[0], w1 = w[1], w2 = w[2];
    if (w0 >= 0.5) {
      e = e->children[0];
      w[0] = 1.0 - 2.0 * w1 - 2.0 * w2, w[1] = 2.0 * w1, w[2] = 2.0 * w2;
    } else if (w1 >= 0.5) {
      e = e->children[1];
      w[0] = 2.0 * w0, w[1] = 1.0 - 2.0 * w0 - 2.0 * w2, w[2] = 2.0 * w2;
    } else if (w2 >= 0.5) {
      e = e->children[2];
      w[0] = 2.0 * w0, w[1] = 2.0 * w1, w[2] = 1.0 - 2.0 * w0 - 2.0 * w1;
    } else {
      e = e->children[3];
      w[0] = (0.5 - w0) * 2.0, w[1] = (0.5 - w1) * 2.0, w[2] = (0.5 - w2) * 2.0;
    }
  }
  return e;
}

double det3(const double a[3], const double b[3], const double c[3]) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) + c[0] * (a[1] * b[2] - a[2] * b[1]);
}

// The triangle of the leaf's split that holds the point, and the point's weights in it. Among the
// split's triangles the one whose smallest weight is largest holds the point (or lies nearest to
// it), so the light is never extrapolated from a neighbouring triangle.
void choose_triangle(const _OV3_RMESH_ELEMENT* leaf, const double w[3], _OV3_RMESH_VERTEX* corners[3],
                     double lambda[3]) {
  _OV3_RMESH_VERTEX* slots[6];
  const BYTE(*triangles)[3];
  const int count = ov_rmesh_leaf_triangles(leaf, slots, &triangles);
  // Each slot in the leaf's weights: a corner, or the midpoint of edge k (corners k and k + 1).
  double at[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0.5, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}};
  double best = -1e300;
  for (int t = 0; t < count; ++t) {
    const double* a = at[triangles[t][0]];
    const double* b = at[triangles[t][1]];
    const double* c = at[triangles[t][2]];
    const double d = det3(a, b, c);
    const double l[3] = {det3(w, b, c) / d, det3(a, w, c) / d, det3(a, b, w) / d};
    const double least = std::min({l[0], l[1], l[2]});
    if (least <= best) continue;
    best = least;
    for (int k = 0; k < 3; ++k) {
      corners[k] = slots[triangles[t][k]];
      lambda[k] = l[k];
    }
  }
}

double dot(const float a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// What one side of the surface receives at the point.
struct SideLight {
  double light[3];      // after the bump correction
  double indirect[3];
  double stored[3];     // the interpolated light before it
  float direction[3];   // where the light mainly comes from; valid when glossy
};

void side_light(const _OV3_SURFACE* surface, const _OV3_RAY* ray, _OV3_RMESH_VERTEX* const corners[3],
                const double lambda[3], int side, int parts, SideLight& out) {
  for (int c = 0; c < 3; ++c) out.light[c] = out.indirect[c] = 0.0;
  float direct_direction[3] = {0, 0, 0}, indirect_direction[3] = {0, 0, 0};
  double direct_weight = 0.0, indirect_weight = 0.0;
  for (int k = 0; k < 3; ++k) {
    const _OV3_RMESH_VERTEX* v = corners[k];
    const _OV3_RMESH_SIDE& s = v->sides[side];
    float direct[3], indirect[3];
    ov_unpack_color(s.direct, direct);
    ov_unpack_color(s.indirect, indirect);
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      if (parts & 0x2) {
        sum += indirect[c];
        out.indirect[c] += lambda[k] * indirect[c];
      }
      if (parts & 0x1) sum += direct[c];
      if ((parts & 0x8) && v->direct) sum -= v->direct->color[side][c];
      out.light[c] += lambda[k] * sum;
    }
    float d[3], i[3];
    ov_unpack_direction(s.direct_direction, d);
    ov_unpack_direction(s.indirect_direction, i);
    for (int a = 0; a < 3; ++a) {
      direct_direction[a] = static_cast<float>(direct_direction[a] + lambda[k] * d[a]);
      indirect_direction[a] = static_cast<float>(indirect_direction[a] + lambda[k] * i[a]);
    }
    direct_weight += ov_luminance(direct);
    indirect_weight += ov_luminance(indirect);
  }
  for (int c = 0; c < 3; ++c) out.stored[c] = out.light[c];
  for (float& a : out.direction) a = 0.0f;

  const bool glossy = (surface->flags & OV3_SURFACE_BUMPED) || surface->HighlightExponent > 1.0f;
  if (!glossy) return;
  const double weight =
      ov_blend_directions(direct_direction, direct_weight, indirect_direction, indirect_weight, out.direction);
  // A bump tilts the surface toward or away from the light that the flat element received.
  if (!(surface->flags & OV3_SURFACE_BUMPED) || weight <= 1e-10) return;
  // The side's own face normal against the bumped shading normal; only the size of the latter's
  // share along the light counts, so the side the material turned it to does not matter.
  const double sign = side == 0 ? 1.0 : -1.0;
  double n[3], m[3];
  for (int a = 0; a < 3; ++a) n[a] = sign * ray->normal[a];
  ov_unit_shading_normal(ray, m);
  const double dn = dot(out.direction, n);
  if (std::fabs(dn) <= 1e-10) return;
  const double q = std::clamp(std::fabs(dot(out.direction, m)) / dn, 0.2, 2.0);
  for (int c = 0; c < 3; ++c) out.light[c] *= q, out.indirect[c] *= q;
}

void fill_base_color(const _OV3_SURFACE* surface, float* base) {
  if (!base) return;
  for (int c = 0; c < 3; ++c) base[c] = surface->DiffuseReflectionColor[c] * surface->DiffuseReflectance;
}

}  // namespace

OV3_API void ov_radiosity_at_hit(_OV3_DOCUMENT* document, _OV3_SURFACE* surface, _OV3_RAY* ray, float out[3],
                                 int parts, float* base_color, const double* view) {
  for (int c = 0; c < 3; ++c) out[c] = 0.0f;
  _OV3_PRIM* prim = ray->hit;
  if (!prim || !prim->vft || prim->vft->type != 1) return;
  const auto* face = reinterpret_cast<const _OV3_RMESH_PRIM*>(prim);
  const bool solid = (face->mesh->mesh_flags & OV3_RMESH_SOLID) != 0;
  const int side = ov_dot3(ray->normal, ray->direction) > 0.0 ? 1 : 0;
  if (side == 1 && solid) {
    fill_base_color(surface, base_color);
    return;
  }

  // The record keeps the weights as corner 2, 1, 0.
  double w[3] = {ray->barycentric[2], ray->barycentric[1], ray->barycentric[0]};
  const _OV3_RMESH_ELEMENT* leaf = find_leaf(face->element, w);
  _OV3_RMESH_VERTEX* corners[3];
  double lambda[3];
  choose_triangle(leaf, w, corners, lambda);

  SideLight seen;
  side_light(surface, ray, corners, lambda, side, parts, seen);
  fill_base_color(surface, base_color);
  if (parts & 0x4)
    for (int c = 0; c < 3; ++c) {
      seen.light[c] += document->radiosity_ambient;
      seen.indirect[c] += document->radiosity_ambient;
    }

  double light[3], indirect[3];
  for (int c = 0; c < 3; ++c) {
    const double k = kInvPi * surface->DiffuseReflectance * surface->DiffuseReflectionColor[c];
    light[c] = k * seen.light[c];
    indirect[c] = k * seen.indirect[c];
  }
  // A translucent sheet passes on part of what reaches its other face.
  if (surface->DiffuseTransmission != 0.0f && !solid) {
    SideLight other;
    side_light(surface, ray, corners, lambda, 1 - side, parts, other);
    for (int c = 0; c < 3; ++c) {
      const double k = kInvPi * surface->DiffuseTransmission * surface->DiffuseTransmissionColor[c];
      light[c] += k * other.light[c];
      indirect[c] += k * other.indirect[c];
    }
  }
  for (int c = 0; c < 3; ++c) ray->indirect[c] = static_cast<float>(ray->indirect[c] + indirect[c] * ray->weights[c]);

  const double s = surface->HighlightExponent;
  const double cosine = view ? dot(seen.direction, view) : 0.0;
  if (s > 1.0 && cosine > 0.0) {
    const double power = s >= 100.0 ? std::pow((s - 100.0) * 0.004975124, 4) * 201.0 + 100.0
                                     : (s * 0.01) * (s * 0.01) * 100.0;
    const double sharp = std::clamp(s * 0.0033222591362126247, 0.0, 1.0);
    const double h = std::pow(cosine, power) * kInvPi * std::pow(1.0 - sharp, 4) * sharp * sharp * 100.0;
    if (h > 0.00001) {
      const double k = std::min(h, 1.0) * 0.25;
      for (int c = 0; c < 3; ++c) light[c] += k * surface->HighlightColor[c] * seen.stored[c];
    }
  }
  for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(light[c]);
}
