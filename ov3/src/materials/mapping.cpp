// Texture mapping of hit points and the frame builders of placed patterns.
#include "ov3/mapping.h"

#include "ov3/geometry_utils.h"
#include "ov3/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The value of pi that every stored texture layout was made with.
constexpr double kPi = 3.1415926535;
constexpr double kAxesTolerance = 1e-5;

double angle_around_z(const double p[3]) { return std::atan2(p[1], p[0]) + kPi; }

// Polar angle from the frame's -z pole. A point on the unit sphere may carry a z a rounding step
// beyond 1, where acos has no value; such a point lies on the pole.
double angle_from_bottom_pole(double z) { return kPi - std::acos(std::clamp(z, -1.0, 1.0)); }

void transform_point(const double m[16], const double p[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
}

void transform_direction(const double m[16], const double d[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * d[0] + m[4 * r + 1] * d[1] + m[4 * r + 2] * d[2];
}

// Row r of the frame = v^T R, with R the rotation by `angle` about `axis`.
void set_rotated_row(double out[16], int r, const double v[3], const double rotation[16]) {
  for (int c = 0; c < 3; ++c) out[4 * r + c] = v[0] * rotation[c] + v[1] * rotation[4 + c] + v[2] * rotation[8 + c];
}

void finish_frame(double out[16], const double* origin) {
  for (int r = 0; r < 3; ++r)
    out[4 * r + 3] =
        origin ? -(out[4 * r] * origin[0] + out[4 * r + 1] * origin[1] + out[4 * r + 2] * origin[2]) : 0.0;
  out[12] = out[13] = out[14] = 0.0;
  out[15] = 1.0;
}

void build_frame(const double axis[3], const double* origin, double angle, double out[16]) {
  double u[3], v[3], rotation[16];
  ov_make_axes(axis, u, v, kAxesTolerance);
  fill_rotation_matrix(axis, angle, rotation);
  set_rotated_row(out, 0, u, rotation);
  set_rotated_row(out, 1, v, rotation);
  set_rotated_row(out, 2, axis, rotation);
  finish_frame(out, origin);
}

}  // namespace

OV3_API int ov_planar_map(const double point[3], const double normal[3], double out[3]) {
  std::memmove(out, point, 3 * sizeof(double));
  return 1;
}

OV3_API int ov_box_map(const double point[3], const double normal[3], double out[3]) {
  const double x = point[0], y = point[1], z = point[2];
  const double nx = std::fabs(normal[0]), ny = std::fabs(normal[1]), nz = std::fabs(normal[2]);
  if (nx >= ny && nx >= nz) {
    out[0] = y, out[1] = z, out[2] = x;
  } else if (ny >= nz) {
    out[0] = x, out[1] = z, out[2] = y;
  } else {
    out[0] = x, out[1] = y, out[2] = z;
  }
  return 1;
}

OV3_API int ov_cylinder_map(const double point[3], const double normal[3], double out[3]) {
  // u is the arc length around the frame's z axis, so the texture keeps its size on any radius.
  const double radius = std::sqrt(point[0] * point[0] + point[1] * point[1]);
  const double u = radius * angle_around_z(point), v = point[2];
  out[0] = u, out[1] = v, out[2] = 0.0;
  return 1;
}

OV3_API int ov_sphere_map(const double point[3], const double normal[3], double out[3]) {
  const double length = std::sqrt(point[0] * point[0] + point[1] * point[1] + point[2] * point[2]);
  // The polar angle is that of the direction to the point: z over the length, as the angular form
  // takes it. z itself would leave the arc cosine's range on any object larger than one unit and
  // smear the texture over everything above or below it.
  const double z = length != 0.0 ? point[2] / length : point[2];
  const double u = length * angle_around_z(point), v = angle_from_bottom_pole(z);
  out[0] = u, out[1] = v, out[2] = 0.0;
  return 1;
}

OV3_API int ov_angular_cylinder_map(const double point[3], const double normal[3], double tile_factor,
                                    double height_factor, const double frequency[2], double out[3]) {
  // The material's frequency is divided out again, so that the angular tiling alone fixes the repeat.
  double u = angle_around_z(point) * tile_factor;
  if (frequency[0] > 1e-10) u /= frequency[0];
  double v = height_factor * point[2];
  if (frequency[1] != 0.0) v /= frequency[1];
  out[0] = u, out[1] = v, out[2] = 0.0;
  return 1;
}

OV3_API int ov_angular_sphere_map(const double point[3], const double normal[3], const double tile[2],
                                  const double frequency[2], double out[3]) {
  double p[3] = {point[0], point[1], point[2]};
  const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  if (r != 0.0)
    for (double& c : p) c /= r;
  double u = angle_around_z(p) * tile[0];
  if (frequency[0] != 0.0) u /= frequency[0];
  double v = tile[1] * angle_from_bottom_pole(p[2]);
  if (frequency[1] != 0.0) v /= frequency[1];
  out[0] = u, out[1] = v, out[2] = 0.0;
  return 1;
}

OV3_API int ov_apply_mapping(_OV3_MAPPING_REQUEST* request) {
  const _OV3_MAPPING& mapping = request->mapping;
  double* mapped = request->mapped_point;
  double* uvw = request->uvw;
  std::memmove(mapped, request->point, 3 * sizeof(double));

  if (mapping.Type == OV3_MAPPING_NONE) {
    std::memmove(request->mapped_normal, request->normal, 3 * sizeof(double));
    ov_box_map(mapped, request->normal, uvw);
    return 0;
  }

  double point[3], normal[3];
  transform_point(mapping.Matrix, request->point, point);
  transform_direction(mapping.Matrix, request->normal, normal);
  std::memcpy(mapped, point, sizeof point);
  std::memcpy(request->mapped_normal, normal, sizeof normal);

  bool box = false;
  switch (mapping.Type) {
    case OV3_MAPPING_CYLINDRICAL:
      ov_cylinder_map(point, normal, uvw);
      break;
    case OV3_MAPPING_SPHERICAL:
      ov_sphere_map(point, normal, uvw);
      break;
    case OV3_MAPPING_PLANAR:
      ov_planar_map(point, normal, uvw);
      break;
    case OV3_MAPPING_ANGULAR_CYLINDRICAL:
      ov_angular_cylinder_map(point, normal, mapping.InverseAngularTileX, mapping.InverseHeight, request->frequency,
                              uvw);
      break;
    case OV3_MAPPING_ANGULAR_SPHERICAL: {
      const double tile[2] = {mapping.InverseAngularTileX, mapping.InverseAngularTileY};
      ov_angular_sphere_map(point, normal, tile, request->frequency, uvw);
      break;
    }
    default:
      ov_box_map(point, normal, uvw);
      box = true;
      break;
  }
  for (int i = 0; i < 3; ++i) uvw[i] *= mapping.InverseScale[i];
  // Procedural patterns of the projected kinds run in texture space; a box keeps them in the frame.
  if (!box) std::memmove(mapped, uvw, 3 * sizeof(double));
  return 1;
}

OV3_API int ov_build_matrix(const double axis[3], const double origin[3], double angle, double out[16]) {
  build_frame(axis, origin, angle, out);
  return 1;
}

OV3_API int ov_build_rt_matrix(const double axis[3], double angle, double out[16]) {
  build_frame(axis, nullptr, angle, out);
  return 1;
}

OV3_API int ov_build_matrix_ex(const double z_axis[3], const double x_axis[3], const double origin[3], double angle,
                               double out[16]) {
  const double y_axis[3] = {z_axis[1] * x_axis[2] - z_axis[2] * x_axis[1], z_axis[2] * x_axis[0] - z_axis[0] * x_axis[2],
                            z_axis[0] * x_axis[1] - z_axis[1] * x_axis[0]};
  double rotation[16];
  fill_rotation_matrix(z_axis, angle, rotation);
  set_rotated_row(out, 0, x_axis, rotation);
  set_rotated_row(out, 1, y_axis, rotation);
  set_rotated_row(out, 2, z_axis, rotation);
  finish_frame(out, origin);
  return 1;
}

OV3_API int ov_copy_mapping(_OV3_MAPPING* destination, const _OV3_MAPPING* source) {
  std::memmove(destination, source, sizeof *destination);
  return 1;
}
