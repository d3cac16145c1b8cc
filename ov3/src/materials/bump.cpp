// Bump procedures, the noise-bump test of the sampler and the relief of an image's brightness. Each
// tilts a shading normal in place and keeps no state.
#include "ov3/bitmap.h"
#include "ov3/material.h"
#include "ov3/noise.h"
#include "ov3/prim.h"

#include <algorithm>
#include <cmath>

namespace {

double length3(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A zero vector has no direction to keep and stays as it is.
void normalize3(double v[3]) {
  const double length = length3(v);
  if (length != 0.0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// N = normalise((1 - a) N + a normalise(N + g)).
void lean_toward(double normal[3], const double g[3], double amplitude) {
  double d[3] = {normal[0] + g[0], normal[1] + g[1], normal[2] + g[2]};
  normalize3(d);
  for (int i = 0; i < 3; ++i) normal[i] = (1.0 - amplitude) * normal[i] + amplitude * d[i];
  normalize3(normal);
}

double sign_of(double v) { return v >= 0.0 ? 1.0 : -1.0; }

}  // namespace

OV3_API int ov_bump_rubble(const double* point, double* normal, double amplitude) {
  double g[3];
  ov_noise(point, g, 3);
  lean_toward(normal, g, amplitude);
  return 1;
}

OV3_API int ov_bump_sandpaper(const double* point, double* normal, double amplitude) {
  constexpr int kOctaves = 4;
  constexpr double kGrain = 0.75;
  double g[3];
  turb3(point, g, kOctaves);
  for (double& c : g) c *= kGrain;
  lean_toward(normal, g, amplitude);
  return 1;
}

OV3_API int ov_bump_pyramid(const double* point, double* normal, double amplitude) {
  // The face's dominant axis picks the plane in which the pyramids' four sides lean.
  double a[3] = {0.0, 0.0, 0.0};
  const double nx = std::fabs(normal[0]), ny = std::fabs(normal[1]), nz = std::fabs(normal[2]);
  if (nx >= ny && nx >= nz)
    a[0] = sign_of(normal[0]);
  else if (ny >= nz)
    a[1] = sign_of(normal[1]);
  else
    a[2] = sign_of(normal[2]);

  // Faces along z lean about a tangent of their own; those facing -z mirror the ones facing +z, so
  // that ceilings and undersides show the pattern as floors do.
  double t[3];
  if (std::fabs(std::fabs(a[2]) - 1.0) <= 1e-6) {
    t[0] = a[2], t[1] = 0.0, t[2] = -a[2];
  } else {
    t[0] = -a[1], t[1] = a[0], t[2] = 0.0;
  }
  normalize3(t);
  const double b[3] = {a[1] * t[2] - a[2] * t[1], a[2] * t[0] - a[0] * t[2], a[0] * t[1] - a[1] * t[0]};

  // Each unit cell is cut by its diagonals into four sides, each tilted toward its own edge.
  const double fu = point[0] - std::floor(point[0]), fv = point[1] - std::floor(point[1]);
  const double* side;
  double direction;
  if (fu > fv) {
    if (fu > 1.0 - fv)
      side = t, direction = 1.0;
    else
      side = b, direction = -1.0;
  } else {
    if (fu >= 1.0 - fv)
      side = b, direction = 1.0;
    else
      side = t, direction = -1.0;
  }
  for (int i = 0; i < 3; ++i) normal[i] += direction * amplitude * side[i];
  normalize3(normal);
  return 1;
}

OV3_API int ov_material_has_noise_bump(_OV3_PRIM* object) {
  if (object == OV3_NOISE_BUMP_MARKER) return 1;
  if (!object || !object->vft || !object->vft->get_material) return 0;
  const _OV3_MATERIAL* material = object->vft->get_material(object);
  if (!material || (material->Flags & OV3_MATERIAL_BLENDED) || material->ImageList) return 0;
  for (const _OV3_BUMP* bump = material->BumpList; bump; bump = bump->next)
    if (bump->procedure == ov_bump_rubble || bump->procedure == ov_bump_sandpaper) return 1;
  return 0;
}

namespace {

// Brings a row or column number into 0 .. size - 1 as the tiling mode continues the picture.
int tile_position(long long p, int size, int mode) {
  switch (mode) {
    case OV3_TILE_REPEAT: {
      const long long m = p % size;
      return static_cast<int>(m < 0 ? m + size : m);
    }
    case OV3_TILE_MIRROR: {
      // Reflected about each edge with the edge pixel repeated: -1 -> 0, size -> size - 1.
      const long long period = 2LL * size;
      long long m = p % period;
      if (m < 0) m += period;
      return static_cast<int>(m < size ? m : period - 1 - m);
    }
    default:
      return static_cast<int>(std::clamp<long long>(p, 0, size - 1));
  }
}

// A pixel's height: its grey byte, or the brightest of its colour bytes.
int pixel_height(const _OV3_BITMAP* bitmap, int column, int row) {
  const int channels = bitmap->bytes_per_pixel;
  const BYTE* pixel = bitmap->pixels + (static_cast<size_t>(row) * bitmap->width + column) * channels;
  if (channels < 3) return pixel[0];
  return std::max({pixel[0], pixel[1], pixel[2]});
}

}  // namespace

OV3_API int ov_image_relief(const _OV3_BITMAP* bitmap, int x, int y, int tiling_mode, const int flipped[2],
                            double amount, const double u[3], const double v[3], const double normal_in[3],
                            double normal_out[3]) {
  if (!bitmap || !bitmap->pixels || bitmap->width <= 0 || bitmap->height <= 0 || bitmap->bytes_per_pixel <= 0) {
    std::copy(normal_in, normal_in + 3, normal_out);
    return 0;
  }
  // Neighbourhood from top to bottom and left to right, read mirrored where the tile is flipped.
  const int column_step = flipped[0] ? -1 : 1;
  const int row_step = flipped[1] ? 1 : -1;
  int heights[3][3];
  for (int r = 0; r < 3; ++r) {
    const int row = tile_position(static_cast<long long>(y) - row_step * (1 - r), bitmap->height, tiling_mode);
    for (int c = 0; c < 3; ++c) {
      const int column = tile_position(static_cast<long long>(x) + column_step * (c - 1), bitmap->width, tiling_mode);
      heights[r][c] = pixel_height(bitmap, column, row);
    }
  }
  constexpr double kScale = 6.0 * 255.0;
  const double du = ((heights[0][2] + heights[1][2] + heights[2][2]) - (heights[0][0] + heights[1][0] + heights[2][0])) / kScale;
  const double dv = ((heights[0][0] + heights[0][1] + heights[0][2]) - (heights[2][0] + heights[2][1] + heights[2][2])) / kScale;
  double n[3];
  for (int i = 0; i < 3; ++i) n[i] = normal_in[i] + 8.0 * amount * (du * u[i] + dv * v[i]);
  normalize3(n);
  std::copy(n, n + 3, normal_out);
  return 1;
}
