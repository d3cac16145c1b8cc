// The blend procedures of blended materials: each gives the weight of child 0 at a point already in
// the pattern's frame. They only read their parameters and write the caller's offset records (and,
// for Clear Finish, the children's surfaces the caller resolved), so every worker calls them at once.
#include "ov3/bitmap.h"
#include "ov3/material.h"
#include "ov3/noise.h"
#include "ov3/ray.h"

#include <algorithm>
#include <cmath>

namespace {

double frac(double x) { return x - std::floor(x); }

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// |geometric normal . direction| of the ray's hit.
double incidence(const _OV3_RAY* ray) { return std::fabs(dot3(ray->normal, ray->direction)); }

// Patterns without per-child offsets leave none behind from an earlier procedure.
void clear_offsets(_OV3_BLEND_OFFSET* offsets) {
  for (int i = 0; i < 2; ++i) {
    offsets[i].flags = 0;
    for (int a = 0; a < 3; ++a) {
      offsets[i].texture_offset[a] = 0.0;
      offsets[i].color_offset[a] = 0.0f;
    }
  }
}

// The ray's footprint extent at the hit, distance-scaled for rays that grow with distance.
void ray_footprint(const _OV3_RAY* ray, double* f) {
  f[0] = ray->footprint[0];
  f[1] = ray->footprint[1];
  if (ray->footprint_growth[0] != 0.0) {
    const double d = ray->t + ray->distance_sum;
    f[0] = ray->footprint_growth[0] * d;
    f[1] = d * ray->footprint_growth[1];
  }
}

double Marble(const double* p, _OV3_BLEND_PARAMS* params, _OV3_BLEND_OFFSET* offsets, _OV3_RAY*, const double*) {
  clear_offsets(offsets);
  if (!p) return params->p[0];
  double v = p[0];
  if (params->q[0] != 0.0f) {
    double t = 0.0;
    turb1(p, &t, params->octaves);
    v += 2.0 * params->q[0] * t;
  }
  return ov_stripe_profile(frac(v), params->p[0], params->s[0]);
}

double Granite(const double* p, _OV3_BLEND_PARAMS* params, _OV3_BLEND_OFFSET* offsets, _OV3_RAY*, const double*) {
  clear_offsets(offsets);
  if (!p) return params->p[0];
  // The largest turbulence the octaves can reach is m; with fewer than two octaves m would be 0,
  // and a library can hold any count, so granite always uses at least two.
  const int octaves = std::max(params->octaves, 2);
  double v = 0.0;
  turb1(p, &v, octaves);
  double m = 0.0;
  for (int i = 1; i < octaves; ++i) m += std::ldexp(1.0, -i);
  return ov_stripe_profile((v / m + 1.0) / 2.0, params->p[0], params->s[0]);
}

double Wood(const double* p, _OV3_BLEND_PARAMS* params, _OV3_BLEND_OFFSET* offsets, _OV3_RAY*, const double*) {
  clear_offsets(offsets);
  if (!p) return params->p[0];
  double q[3] = {p[0], p[1], p[2]};
  if (params->q[0] != 0.0f) {
    double t[3];
    turb3(p, t, params->octaves);
    for (int a = 0; a < 3; ++a) q[a] += params->q[0] * t[a];
  }
  // Rings round the y axis.
  const double r = 2.0 * std::sqrt(q[0] * q[0] + q[2] * q[2]);
  return ov_stripe_profile(frac(r), params->p[0], params->s[0]);
}

double Tile(const double* p, _OV3_BLEND_PARAMS* params, _OV3_BLEND_OFFSET*, _OV3_RAY* ray, const double* frequency) {
  const double p1 = params->p[0], p2 = params->p[1];
  if (!p) return (p1 + p2) / 2.0;
  const double row = std::floor(p[1]);
  const double shift = frac(row * params->d[0]);
  const double u = frac(p[0] - std::floor(p[0]) + shift);
  const double v = p[1] - row;

  // Mortar lines thinner than a pixel fade toward the average, so distant tiling does not shimmer.
  const double share[2] = {p1, p2};
  double ratio[2] = {5.0, 5.0};
  if (ray) {
    double f[2];
    ray_footprint(ray, f);
    const double c = std::max(incidence(ray), 1e-8);
    for (int a = 0; a < 2; ++a) {
      const double size = 1.0 / frequency[a];
      const double width = share[a] > 0.0 ? 2.5 * size * std::min(share[a], 1.0 - share[a]) : 2.5 * size;
      if (f[a] > 0.0) ratio[a] = c * width / f[a];
    }
  }
  double b = 1.0;
  for (double r : ratio) b = std::min(b, r < 4.0 ? std::min(1.0 - (r / 4.0) * (r / 4.0), 0.9) : 0.0);

  const double gx = ov_stripe_profile(u, p1, params->s[0]);
  const double gy = ov_stripe_profile(v, p2, params->s[1]);
  double g;
  if (gx == 0.0 || gy == 0.0) g = 0.0;
  else if (gx == 1.0) g = gy;
  else if (gy == 1.0) g = gx;
  else g = (gx + gy) / 2.0;

  double w = g * (1.0 - b) + b * (p1 + p2) / 2.0;
  if (b != 0.0) {
    const double at[3] = {10000.0 * p[0], 10000.0 * p[1], 0.0};
    double n = 0.0;
    ov_noise(at, &n, 1);
    w += std::min(b, 0.5) * 0.25 * n;
  }
  return std::clamp(w, 0.0, 1.0);
}

double Mask(const double* p, _OV3_BLEND_PARAMS* params, _OV3_BLEND_OFFSET* offsets, _OV3_RAY* ray,
            const double* frequency) {
  clear_offsets(offsets);
  const _OV3_MAT_IMAGE* image = params->mask_image;
  const _OV3_BITMAP* bitmap = image ? image->bitmap : nullptr;
  if (!bitmap || !bitmap->pixels) return 1.0;
  const bool grey = bitmap->bytes_per_pixel == 1;
  if (!p) {
    const float* c = bitmap->average_color;
    return grey ? c[0] : std::max({c[0], c[1], c[2]});
  }
  const double uv[2] = {std::fabs(p[0] - std::floor(p[0])), std::fabs(p[1] - std::floor(p[1]))};
  int level = 0;
  double fraction = 0.0;
  if (ray) ov_mip_level_select(ov_texture_footprint(ray, frequency, bitmap), &level, &fraction, bitmap->level_count);
  double s[4];
  ov_sample_mipmap(bitmap, uv, level, fraction, s);
  return grey ? s[0] : std::max({s[0], s[1], s[2]});
}

double Blend(const double*, _OV3_BLEND_PARAMS* params, _OV3_BLEND_OFFSET* offsets, _OV3_RAY*, const double*) {
  clear_offsets(offsets);
  return params->p[0];
}

// Child 1 becomes a clear coat over child 0; the coat reflects more at grazing angles (Fresnel-like).
double ClearFinish(const double*, _OV3_BLEND_PARAMS*, _OV3_BLEND_OFFSET* offsets, _OV3_RAY* ray, const double*) {
  _OV3_SURFACE* base = offsets[0].surface;
  _OV3_SURFACE* coat = offsets[1].surface;
  double a = 1.0;
  if (coat) {
    const double t = coat->SpecularTransmission;
    a = (1.0 - t) * (1.0 - t);
    coat->SpecularReflectance = static_cast<float>(coat->SpecularReflectance + t);
    coat->SpecularTransmission = 0.0f;
    const double s = coat->SpecularReflectance;
    for (_OV3_SURFACE* surface : {coat, base}) {
      if (!surface) continue;
      const double sum = surface->DiffuseReflectance + s;
      surface->HighlightExponent = static_cast<float>((sum != 0.0 ? 300.0 * s / sum : 0.0) + 1.0);
    }
  }
  if (!ray) return 1.0;
  const double c = 1.0 - incidence(ray);
  const double n = coat ? coat->IOR : 1.0;
  const double f = std::clamp(std::pow(c, 2.0 / (n - 1.0)), 0.0, 1.0);
  const double r = std::clamp(a + (1.0 - a) * f, 0.0, 1.0);
  return 1.0 - r;
}

double AngularBlend(const double*, _OV3_BLEND_PARAMS* params, _OV3_BLEND_OFFSET*, _OV3_RAY* ray, const double*) {
  const double x = ray ? incidence(ray) : 0.7;
  const double p1 = params->p[0], p2 = params->p[1];
  if (x >= p1) return 1.0;
  if (x <= p2) return 0.0;
  return 1.0 - (std::acos(x) - std::acos(p1)) / (std::acos(p2) - std::acos(p1));
}

// In the order of their stored numbers.
constexpr OV3_BLEND_PROC kProcedures[OV3_BLEND_PROCEDURE_COUNT] = {Marble, Granite, Wood, Tile,
                                                                   Mask, Blend, ClearFinish, AngularBlend};

}  // namespace

OV3_API double ov_stripe_profile(double e, double t, double k) {
  if (k == 0.0) return e <= t ? 1.0 : 0.0;
  const double f = k * std::min(t, 1.0 - t);
  const double g = f / 2.0;
  if (e > t - g && e < t + g) return 1.0 - (e - (t - g)) / f;
  if (e > 1.0 - g) return (e - (1.0 - g)) / f;
  if (e < g) return (e + 1.0 - (1.0 - g)) / f;
  return e <= t - g ? 1.0 : 0.0;
}

OV3_API int ov_tile_offsets(const double* p, _OV3_BLEND_PARAMS* params, _OV3_BLEND_OFFSET* offsets, _OV3_RAY*,
                            const double*) {
  double n[3] = {0.0, 0.0, 0.0};
  if (p) ov_integer_noise(static_cast<int>(std::floor(p[0])), static_cast<int>(std::floor(p[1])), 0, n);
  for (int a = 0; a < 3; ++a) {
    offsets[1].color_offset[a] = 0.0f;
    offsets[1].texture_offset[a] = 0.0;
    offsets[0].color_offset[a] = (params->flags & 1) ? static_cast<float>(n[a] * params->e[a]) : 0.0f;
    offsets[0].texture_offset[a] = (params->flags & 2) ? n[a] * params->e[3 + a] : 0.0;
  }
  if (params->flags & 1) offsets[0].flags |= OV3_OFFSET_COLOR;
  if (params->flags & 2) offsets[0].flags |= OV3_OFFSET_TEXTURE;
  return 1;
}

OV3_API OV3_BLEND_PROC ov_blend_procedure_of(int number, OV3_BLEND_OFFSET_PROC* offset) {
  const bool known = number >= 0 && number < OV3_BLEND_PROCEDURE_COUNT;
  if (offset) *offset = number == OV3_BLEND_TILE ? ov_tile_offsets : nullptr;
  return known ? kProcedures[number] : nullptr;
}

OV3_API int ov_blend_procedure_number(OV3_BLEND_PROC procedure) {
  for (int i = 0; i < OV3_BLEND_PROCEDURE_COUNT; ++i)
    if (procedure && kProcedures[i] == procedure) return i;
  return -1;
}
