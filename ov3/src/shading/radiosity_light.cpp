// The light of a radiosity solution at a ray's hit: the stored values of the finest element under the
// hit, interpolated between its corners.
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/radiosity_mesh.h"
#include "shading/shading_internal.h"

#include <cmath>

namespace {

// Barycentric weights of p in the triangle (a, b, c), measured in the plane of normal n.
void weights_in(const float* a, const float* b, const float* c, const double n[3], const double p[3], double w[3]) {
  auto area = [&](const float* u, const float* v, const double* q) {
    const double e1[3] = {u[0] - q[0], u[1] - q[1], u[2] - q[2]};
    const double e2[3] = {v[0] - q[0], v[1] - q[1], v[2] - q[2]};
    const double x[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    return ov_dot3(x, n);
  };
  const double wa = area(b, c, p);
  const double wb = area(c, a, p);
  const double wc = area(a, b, p);
  const double sum = wa + wb + wc;
  if (std::fabs(sum) < 1e-20) {
    w[0] = w[1] = w[2] = 1.0 / 3.0;
    return;
  }
  w[0] = wa / sum;
  w[1] = wb / sum;
  w[2] = wc / sum;
}

bool contains(const double w[3]) {
  const double tolerance = -1e-6;
  return w[0] >= tolerance && w[1] >= tolerance && w[2] >= tolerance;
}

}  // namespace

OV3_API void ov_radiosity_at_hit(_OV3_DOCUMENT* document, _OV3_SURFACE*, _OV3_RAY* ray, float out[3], int parts,
                                 float*, const double*) {
  for (int c = 0; c < 3; ++c) out[c] = 0.0f;
  _OV3_PRIM* prim = ray->hit;
  if (prim && prim->vft && prim->vft->type == 1) {
    const auto* face = reinterpret_cast<const _OV3_RMESH_PRIM*>(prim);
    const double n[3] = {face->normal[0], face->normal[1], face->normal[2]};
    const _OV3_RMESH_ELEMENT* element = face->element;
    _OV3_RMESH_VERTEX* corners[3] = {nullptr, nullptr, nullptr};
    double w[3] = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
    while (element) {
      ov_rmesh_element_corners(element, corners);
      weights_in(corners[0]->position, corners[1]->position, corners[2]->position, n, ray->hit_point, w);
      const _OV3_RMESH_ELEMENT* finer = nullptr;
      for (const _OV3_RMESH_ELEMENT* child : element->children) {
        if (!child) continue;
        _OV3_RMESH_VERTEX* cc[3];
        double cw[3];
        ov_rmesh_element_corners(child, cc);
        weights_in(cc[0]->position, cc[1]->position, cc[2]->position, n, ray->hit_point, cw);
        if (contains(cw)) {
          finer = child;
          break;
        }
      }
      if (!finer) break;
      element = finer;
    }
    // The back of a two-sided mesh keeps its own light.
    const int side = !face->solid && ov_dot3(ray->direction, n) > 0.0 ? 1 : 0;
    for (int k = 0; k < 3 && element; ++k) {
      const _OV3_RMESH_VERTEX* v = corners[k];
      if (!v || !v->sides) continue;
      float direct[3], indirect[3];
      ov_unpack_color(v->sides[side].direct, direct);
      ov_unpack_color(v->sides[side].indirect, indirect);
      for (int c = 0; c < 3; ++c) {
        if (parts & 0x1) out[c] = static_cast<float>(out[c] + w[k] * direct[c]);
        if (parts & 0x2) out[c] = static_cast<float>(out[c] + w[k] * indirect[c]);
      }
    }
  }
  if (parts & 0x4)
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(out[c] + document->radiosity_ambient);
}
