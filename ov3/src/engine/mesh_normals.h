#pragma once
// The vertex normal of a render mesh: the running mean of the normals of the faces that share the
// vertex, renormalised after each face, and the smoothing limit that decides whether a face shares
// a vertex at all. One definition for the builders, so that every way of building a mesh gives the
// same normals to the bit.
#include <cmath>

// Whether a face of unit normal `n` may share a vertex of normal `normal`: normal . n >= limit.
inline bool ov_normal_within(const float normal[3], const float n[3], double limit) {
  return double(normal[0]) * n[0] + double(normal[1]) * n[1] + double(normal[2]) * n[2] >= limit;
}

// Takes the normal `n` of one more face into `normal`, the mean of `faces` faces so far.
inline void ov_take_face_normal(float normal[3], int faces, const float n[3]) {
  const double k = faces;
  double m[3];
  for (int a = 0; a < 3; ++a) m[a] = normal[a] * k / (k + 1) + n[a] / (k + 1);
  const double len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  for (int a = 0; a < 3; ++a) normal[a] = len > 0.0 ? static_cast<float>(m[a] / len) : n[a];
}

// The unit normal (0 for a degenerate face) and the area of the triangle p0, p1, p2, as a face
// stores them; the area in double, as the mesh's total adds it up.
inline void ov_face_normal_and_area(const float* p0, const float* p1, const float* p2, float normal[3], double* area) {
  double p[3][3];
  for (int k = 0; k < 3; ++k) p[0][k] = p0[k], p[1][k] = p1[k], p[2][k] = p2[k];
  const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
  const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
  const double cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const double len = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
  for (int k = 0; k < 3; ++k) normal[k] = len > 0.0 ? static_cast<float>(cr[k] / len) : 0.0f;
  *area = len * 0.5;
}
