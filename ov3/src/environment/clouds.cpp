// Clouds of an environment's sky: a seeded field of ellipsoids at a fixed height, sorted into a 32 x 32
// grid so that a ray only meets the clouds over the cells it crosses, and a thin turbulent sheet above.
#include <algorithm>
#include <cmath>

#include "ov3/background.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/light.h"
#include "ov3/matrix.h"
#include "ov3/memory.h"
#include "ov3/noise.h"
#include "ov3/ray.h"
#include "ov3/sampler.h"

#include <win32/crt.h>

namespace {

// Builds a cloud field once per environment and then answers, ray by ray, how much cloud colour
// and cover lies in that direction. ov_init_clouds must run before ov_cloud_color, because it
// leaves the rotation, the origin, the cloud list and the grid in the environment, where the ray
// code just reads them. ov_cloud_color turns the ray into the cloud frame and passes one colour
// and one transmittance first through the grid walk, then through the sheet. Both add light
// weighted by the transmittance left and then reduce it, so near clouds must come before far ones.
constexpr int kCells = 32;
// Size of the hit array in cumulus_along; further hits in the same cell are dropped.
constexpr int kMaxCellHits = 32;
constexpr double kFieldReach = 16000.0;

// Either bit is enough. The answer decides both whether clouds show at all and which light they
// get.
bool daylight_on(const _OV3_DOCUMENT* document) { return (document->daylight & 0x5) != 0; }

// Keeps the inverse finite for a cell size within 1e-10 of zero, so the grid arithmetic never
// divides by zero.
double guarded_inverse(double size) {
  if (size >= 1e-10 || size <= -1e-10) return 1.0 / size;
  return size < 0.0 ? -1e15 : 1e12;
}

// Grid nodes point at these clouds without owning them, so the cells must be freed along with this
// list or they are left dangling.
void free_cumulus_list(_OV3_ENVIRONMENT* environment) {
  for (_OV3_CUMULUS* c = environment->cumulus; c;) {
    _OV3_CUMULUS* next = c->next;
    ov_free(c);
    c = next;
  }
  environment->cumulus = nullptr;
}

// Clamps while the value is still a double, so that the cast to int stays in range and a cloud
// edge just outside the bounds lands in the border cell.
int cell_index(double value, double minimum, double inverse) {
  const double i = std::floor((value - minimum) * inverse);
  return static_cast<int>(std::clamp(i, 0.0, static_cast<double>(kCells - 1)));
}

// The ray in the cloud frame: turned about z, its origin relative to the cloud origin.
struct CloudRay {
  double origin[3];
  double direction[3];
  double inverse[3];
  double world_direction[3];
  double tmin;
  double tmax;
};

// Point and normal are in the cloud frame; shade_cumulus_hits turns the normal back itself.
struct CumulusHit {
  double t;
  double density;
  double point[3];
  double normal[3];
};

// Solves the quadratic for the ray against one ellipsoid and keeps just the nearer root. A cloud
// is listed in several cells, but its near surface point falls between entry and exit in one of
// them, which stops it from being laid over itself again in the next cell.
bool cumulus_hit(const _OV3_CUMULUS* c, const CloudRay& ray, double entry, double exit, CumulusHit* hit) {
  const double* ia = nullptr;
  const double inv[3] = {c->inverse_axes[0], c->inverse_axes[1], c->inverse_axes[2]};
  ia = inv;
  double o[3], A = 0.0, B = 0.0, C = -1.0;
  for (int k = 0; k < 3; ++k) {
    o[k] = ray.origin[k] - c->centre[k];
    const double d = ray.direction[k];
    A += d * d * ia[k];
    B += 2.0 * d * o[k] * ia[k];
    C += o[k] * o[k] * ia[k];
  }
  if (std::fabs(A) < 1e-10) return false;
  const double disc = B * B - 4.0 * A * C;
  if (disc < 0.0) return false;
  const double root = std::sqrt(disc);
  // Both forms give the smaller root, since dividing by a negative A swaps the order of the two.
  const double t = A < 0.0 ? (root - B) / (2.0 * A) : (-B - root) / (2.0 * A);
  if (t < entry || t > exit || t < ray.tmin || t > ray.tmax) return false;
  double p[3];
  for (int k = 0; k < 3; ++k) p[k] = o[k] + t * ray.direction[k];
  // The base lies 0.2 of the half height under the centre, so f is 0 at the base and 1 at the top.
  // Density is therefore 1 at the base and 0 at the top; at the very bottom f is about -0.67 and
  // density about 0.08.
  const double f = (p[2] + c->centre[2] - c->base) / (6.0 * (c->centre[2] - c->base));
  if (f >= 0.0) hit->density = 1.0 - f;
  else if (f >= -0.2) hit->density = 1.0 - std::pow(-f, 0.33);
  else hit->density = 1.0 - std::pow(-f, 0.2);
  hit->t = t;
  double n[3], length = 0.0;
  for (int k = 0; k < 3; ++k) {
    hit->point[k] = p[k] + c->centre[k];
    // Half the gradient of the ellipsoid equation, which points outwards; the factor is lost when
    // it is normalised.
    n[k] = p[k] * ia[k];
    length += n[k] * n[k];
  }
  length = std::sqrt(length);
  for (int k = 0; k < 3; ++k) hit->normal[k] = length > 0.0 ? n[k] / length : 0.0;
  return true;
}

// The hits of one cell, nearest first, each laid over what is behind it.
void shade_cumulus_hits(const _OV3_DOCUMENT* document, const _OV3_ENVIRONMENT* environment, CumulusHit* hits,
                        int count, const CloudRay& ray, float color[3], double* transmittance) {
  std::sort(hits, hits + count, [](const CumulusHit& a, const CumulusHit& b) { return a.t < b.t; });
  const double(*m)[4] = environment->cloud_matrix;
  const _OV3_SUNSKY* sunsky = document->sunsky;
  for (int h = 0; h < count && *transmittance > 0.0; ++h) {
    CumulusHit& hit = hits[h];
    if (hit.density == 0.0) continue;
    double n[3];
    // Multiplies by the transpose, which for a rotation is the inverse, so the normal returns to
    // world axes.
    for (int r = 0; r < 3; ++r) n[r] = m[0][r] * hit.normal[0] + m[1][r] * hit.normal[1] + m[2][r] * hit.normal[2];
    const double vn = ray.world_direction[0] * n[0] + ray.world_direction[1] * n[1] + ray.world_direction[2] * n[2];
    double point[3], q = 0.0;
    // The turbulence is sampled in the cloud frame, so the pattern turns and shifts with the
    // clouds.
    for (int k = 0; k < 3; ++k) point[k] = 0.005 * hit.point[k];
    turb1(point, &q, 5);
    // The square of vn is near 1 where the ray meets the surface head on and 0 at the silhouette,
    // so outlines dissolve into the turbulence instead of ending in a hard edge.
    const double s = 0.5 * q + hit.density * vn * vn;
    double u;
    // Opacity rises as a cube between 0.4 and 0.6: s = 0.5 gives 0.5 cubed, or 0.125. Exactly 1
    // makes the transmittance exactly 0, which ends the loop and the grid walk.
    if (s >= 0.6) u = 1.0;
    else if (s >= 0.4) u = std::pow((s - 0.4) * 5.0, 3.0);
    else continue;
    // Comes after vn is taken, so any change to the normal affects the light but not the opacity.
    ov_bump_sandpaper(point, n, 0.5);
    double light[3];
    if (!daylight_on(document)) {
      const double g = 0.6 + 0.4 * (1.0 - (n[0] * 0.37139 - n[1] * 0.74278 - n[2] * 0.55709)) / 2.0;
      light[0] = light[1] = light[2] = g;
    } else if (sunsky && sunsky->sun_illuminance != 0.0) {
      const double* sd = sunsky->sun_direction;
      // For a unit normal this runs from 0.6, where it points along sun_direction, to 1.0, where
      // it points against it.
      const double g = 0.6 + 0.4 * (1.0 - (n[0] * sd[0] + n[1] * sd[1] + n[2] * sd[2])) / 2.0;
      for (int k = 0; k < 3; ++k) light[k] = sunsky->sun_color[k] * g;
    } else {
      light[0] = light[1] = light[2] = 0.15;
    }
    for (int k = 0; k < 3; ++k)
      color[k] = static_cast<float>(color[k] + environment->cu_color[k] * light[k] * u * *transmittance);
    *transmittance *= 1.0 - u;
  }
}

// Steps from cell to cell in order of distance. Hits are limited to the stretch inside the current
// cell, so sorting within a cell is enough to keep the whole ray front to back.
void cumulus_along(const _OV3_DOCUMENT* document, const _OV3_ENVIRONMENT* environment, const CloudRay& ray,
                   float color[3], double* transmittance) {
  const double* lo = environment->cloud_bounds;
  const double* size = environment->cloud_cell_size;
  const double* inv = environment->cloud_inverse_cell_size;
  // The walk starts where the ray meets the bottom plane of the cloud bounds; a ray that meets it
  // outside the grid gets no cumulus.
  double t = (lo[2] - ray.origin[2]) * ray.inverse[2];
  const double fx = std::floor((ray.origin[0] + t * ray.direction[0] - lo[0]) * inv[0]);
  const double fy = std::floor((ray.origin[1] + t * ray.direction[1] - lo[1]) * inv[1]);
  // Written as a negated test so that a NaN is rejected too, before the casts to int.
  if (!(fx >= 0.0 && fx < kCells && fy >= 0.0 && fy < kCells)) return;
  int cell[2] = {static_cast<int>(fx), static_cast<int>(fy)};
  int step[2];
  double next[2], delta[2];
  for (int a = 0; a < 2; ++a) {
    const double d = ray.direction[a];
    if (d > 0.0) {
      step[a] = 1;
      // Distance to the first cell border ahead. With lo 0, size 100, origin 30 and direction 0.5
      // in cell 0, next is 70 * 2 = 140 and delta is 200.
      next[a] = (lo[a] + (cell[a] + 1) * size[a] - ray.origin[a]) * ray.inverse[a];
      delta[a] = size[a] * ray.inverse[a];
    } else if (d < 0.0) {
      step[a] = -1;
      next[a] = (lo[a] + cell[a] * size[a] - ray.origin[a]) * ray.inverse[a];
      delta[a] = -size[a] * ray.inverse[a];
    } else {
      step[a] = 0;
      // No border is ever reached along this axis. A vertical ray has this on both axes, so it
      // tests its one cell and stops at the step check below.
      next[a] = 1e12;
      delta[a] = 0.0;
    }
  }
  CumulusHit hits[kMaxCellHits];
  for (;;) {
    const int axis = next[0] < next[1] ? 0 : 1;
    const double exit = next[axis];
    if (const _OV3_CLOUD_CELL* node = environment->cloud_cells[cell[0]][cell[1]]) {
      int count = 0;
      for (; node; node = node->next)
        if (count < kMaxCellHits && cumulus_hit(node->cumulus, ray, t, exit, &hits[count])) ++count;
      if (count) shade_cumulus_hits(document, environment, hits, count, ray, color, transmittance);
      if (*transmittance <= 0.0) return;
    }
    if (step[axis] == 0) return;
    cell[axis] += step[axis];
    if (cell[axis] < 0 || cell[axis] >= kCells) return;
    t = exit;
    next[axis] += delta[axis];
  }
}

void cloud_sheet(const _OV3_DOCUMENT* document, const _OV3_ENVIRONMENT* environment, const CloudRay& ray,
                 float color[3], double* transmittance) {
  const bool solid_horizon = (environment->cloud_flags & OV3_CLOUDS_SHEET_SOLID_HORIZON) != 0;
  // Under h the sheet is absent or solid; from h to 4h it blends into the full pattern. With
  // ci_horizon 0.1, h is 0.01, and a dz of 0.025 gives e = 0.5. With h at 0 the division is not
  // reached.
  const double h = 0.1 * environment->ci_horizon;
  const double dz = ray.direction[2];
  double k;
  if (dz < h) {
    k = solid_horizon ? 1.0 : 0.0;
  } else {
    const double e = dz < 4.0 * h ? (4.0 * h - dz) / (3.0 * h) : 0.0;
    // The sheet lies 5000 above the ray's own origin, not at a fixed world height.
    const double t = 5000.0 * ray.inverse[2];
    const double p[3] = {(ray.origin[0] + t * ray.direction[0]) * 0.0002 / environment->ci_scale[0],
                         (ray.origin[1] + t * ray.direction[1]) * 0.0002 / environment->ci_scale[1],
                         (ray.origin[2] + t * dz) * 0.001};
    double w[3] = {};
    turb3(p, w, 4);
    const double ax = std::fabs(w[0]);
    const double fx = ax - std::floor(ax);
    const double fy = w[1] - std::floor(w[1]);
    // Folds the fraction up and down again, so the pattern has no jump where the turbulence passes
    // a whole number.
    auto tri = [](double f) { return f < 0.5 ? 2.0 * f : 2.0 * (1.0 - f); };
    // A density of 1 makes the exponent 0 and covers the sky fully; at 0.2 a pattern value of 0.5
    // becomes about 0.57.
    k = std::pow((tri(fy) + tri(fx)) / 2.0, 1.0 - environment->ci_density);
    if (e != 0.0) k = (1.0 - e) * k + (solid_horizon ? e : 0.0);
  }
  // The low power keeps the sheet visible for long: transparency 0.9 still gives about 0.63. The
  // max keeps pow from a negative base, which would yield NaN.
  const double g = std::pow(std::max(0.0, 1.0 - static_cast<double>(environment->ci_transparency)), 0.2);
  double light[3];
  const _OV3_SUNSKY* sunsky = document->sunsky;
  if (!daylight_on(document)) {
    light[0] = light[1] = light[2] = 0.9;
  } else if (sunsky && sunsky->sun_illuminance != 0.0) {
    const double l = (1.0 - sunsky->sun_direction[2]) / 2.0;
    for (int c = 0; c < 3; ++c) light[c] = sunsky->sun_color[c] * (l * l + 1.0) / 2.0;
  } else {
    light[0] = light[1] = light[2] = 0.4;
  }
  for (int c = 0; c < 3; ++c)
    color[c] = static_cast<float>(color[c] + environment->ci_color[c] * light[c] * g * k * *transmittance);
  *transmittance *= 1.0 - g * k;
}

}  // namespace

// Sets values only: cloud_rotation, cloud_offset and clouds already built stay as they are until
// ov_init_clouds is called.
OV3_API int ov_set_default_clouds(_OV3_ENVIRONMENT* environment) {
  _OV3_ENVIRONMENT* e = environment;
  e->cloud_flags = 2;
  e->cloud_seed = 900;
  for (int i = 0; i < 3; ++i) {
    e->cu_color[i] = 1.0f;
    e->cu_scale[i] = 1.0f;
    e->ci_color[i] = 1.0f;
    e->ci_scale[i] = 1.0f;
  }
  e->cu_scale_variation = 0.5f;
  e->cu_number = 300;
  e->ci_density = 0.2f;
  e->ci_transparency = 0.1f;
  e->ci_horizon = 0.1f;
  return 1;
}

// Needs one of the two cloud flags, and then either daylight or the flag that allows clouds
// without sun.
OV3_API int ov_clouds_on(_OV3_DOCUMENT* document) {
  const int flags = document->env_flags;
  if (!(flags & (OV3_ENV_CLOUDS | OV3_ENV_REFLECTED_CLOUDS))) return 0;
  return daylight_on(document) || (flags & OV3_ENV_CLOUDS_WITHOUT_SUN) ? 1 : 0;
}

OV3_API int ov_free_cloud_cells(_OV3_ENVIRONMENT* environment) {
  for (auto& column : environment->cloud_cells) {
    for (_OV3_CLOUD_CELL*& head : column) {
      for (_OV3_CLOUD_CELL* node = head; node;) {
        _OV3_CLOUD_CELL* next = node->next;
        ov_free(node);
        node = next;
      }
      head = nullptr;
    }
  }
  return 1;
}

// The emptied heads and list are set to null, so a second call finds nothing to free.
OV3_API int ov_free_clouds(_OV3_ENVIRONMENT* environment) {
  ov_free_cloud_cells(environment);
  free_cumulus_list(environment);
  return 1;
}

// Returns 0 and leaves the environment untouched when clouds are off. The seed is set before
// anything is drawn, and the draws for a cloud stand in separate statements, so their order is
// fixed; reordering them gives another sky for the same seed.
OV3_API int ov_init_clouds(_OV3_DOCUMENT* document, _OV3_ENVIRONMENT* environment) {
  if (!ov_clouds_on(document)) return 0;
  crt_srand(static_cast<unsigned>(environment->cloud_seed));
  const double z_axis[3] = {0.0, 0.0, 1.0};
  double m[16] = {};
  fill_rotation_matrix(z_axis, -environment->cloud_rotation, m);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) environment->cloud_matrix[r][c] = m[4 * r + c];
  if (!(environment->cloud_flags & OV3_CLOUDS_3D)) {
    for (int k = 0; k < 3; ++k) environment->cloud_origin[k] = environment->cloud_offset[k] * kFieldReach;
    return 1;
  }
  for (float s : environment->cu_scale)
    if (s < 0.001f) return 1;

  ov_free_cloud_cells(environment);
  free_cumulus_list(environment);
  double* lo = environment->cloud_bounds;
  double* hi = environment->cloud_bounds + 3;
  for (int k = 0; k < 3; ++k) {
    // Starts the bounds inside out, so that the first cloud replaces both ends.
    lo[k] = 1e12;
    hi[k] = -1e15;
  }
  double cx = 0.0, cy = 0.0, height = 1500.0;
  const double* box = document->radiosity_box;
  if (box[5] != -1e15) {
    cx = 0.5 * (box[0] + box[3]);
    cy = 0.5 * (box[1] + box[4]);
    height = std::min(box[5] + 1500.0, 1500.0);
  }
  const double v = environment->cu_scale_variation;
  // A count from a file or a caller beyond the dialog's limit makes no more clouds than it allows.
  const int clouds = std::clamp(environment->cu_number, 0, OV3_CU_NUMBER_MAX);
  for (int i = 0; i < clouds; ++i) {
    auto* c = static_cast<_OV3_CUMULUS*>(ov_calloc(1, sizeof(_OV3_CUMULUS)));
    // Out of memory leaves a smaller field, with the clouds so far still linked and usable.
    if (!c) break;
    const double x = cx + 2.0 * ov_rand_centered() * kFieldReach;
    const double y = cy + 2.0 * ov_rand_centered() * kFieldReach;
    const double z = height + 2.0 * ov_rand_centered() * 50.0;
    const double a = 1200.0 * environment->cu_scale[0] * (1.0 + 2.0 * ov_rand_centered() * v);
    const double b = 900.0 * environment->cu_scale[1] * (1.0 + 2.0 * ov_rand_centered() * v);
    double cz = 1300.0 * environment->cu_scale[2] * (1.0 + ov_rand_centered() * v);
    // Makes a cloud at least 0.8 of its height above zero in half height: at z = 1500 that is
    // 1200.
    if (cz < 0.8 * z) cz = 0.8 * z;
    const double axes[3] = {a, b, cz};
    c->centre[0] = static_cast<float>(x);
    c->centre[1] = static_cast<float>(y);
    c->centre[2] = static_cast<float>(z);
    c->base = static_cast<float>(z - 0.2 * cz);
    for (int k = 0; k < 3; ++k) {
      // Stored as inverse squares, the form the quadratic in cumulus_hit takes; the gridding below
      // recovers the half axes by a square root.
      c->inverse_axes[k] = static_cast<float>(1.0 / (axes[k] * axes[k]));
      lo[k] = std::min(lo[k], c->centre[k] - axes[k]);
      hi[k] = std::max(hi[k], c->centre[k] + axes[k]);
    }
    c->next = environment->cumulus;
    environment->cumulus = c;
  }
  for (int a = 0; a < 2; ++a) {
    // The extra 0.1 percent puts the upper bound at about 31.97 cells, inside the last cell rather
    // than on its far border.
    environment->cloud_cell_size[a] = (hi[a] - lo[a]) * 1.001 / kCells;
    environment->cloud_inverse_cell_size[a] = guarded_inverse(environment->cloud_cell_size[a]);
  }
  // Lists the cloud in every cell its bounding rectangle touches, corners included. This has to
  // wait for the final bounds, as the cell size depends on all clouds.
  for (_OV3_CUMULUS* c = environment->cumulus; c; c = c->next) {
    const double a = 1.0 / std::sqrt(c->inverse_axes[0]), b = 1.0 / std::sqrt(c->inverse_axes[1]);
    const double* inv = environment->cloud_inverse_cell_size;
    const int x0 = cell_index(c->centre[0] - a, lo[0], inv[0]), x1 = cell_index(c->centre[0] + a, lo[0], inv[0]);
    const int y0 = cell_index(c->centre[1] - b, lo[1], inv[1]), y1 = cell_index(c->centre[1] + b, lo[1], inv[1]);
    for (int i = x0; i <= x1; ++i) {
      for (int j = y0; j <= y1; ++j) {
        auto* node = static_cast<_OV3_CLOUD_CELL*>(ov_calloc(1, sizeof(_OV3_CLOUD_CELL)));
        if (!node) continue;
        node->cumulus = c;
        node->next = environment->cloud_cells[i][j];
        environment->cloud_cells[i][j] = node;
      }
    }
  }
  // The offset is a fraction of the field's extent, so 0.5 moves the clouds by half the field.
  for (int k = 0; k < 3; ++k) environment->cloud_origin[k] = environment->cloud_offset[k] * (hi[k] - lo[k]);
  return 1;
}

// Returns the cover, 0 for clear and 1 for opaque. The colour is already weighted by it, so what
// lies behind keeps a share of one minus the result. When clouds are off, color is not written.
OV3_API double ov_cloud_color(_OV3_DOCUMENT* document, _OV3_ENVIRONMENT* environment, const _OV3_RAY* ray,
                              float color[3]) {
  if (!ov_clouds_on(document)) return 0.0;
  const double(*m)[4] = environment->cloud_matrix;
  CloudRay r;
  double relative[3];
  for (int k = 0; k < 3; ++k) {
    relative[k] = ray->origin[k] - environment->cloud_origin[k];
    r.world_direction[k] = ray->direction[k];
  }
  for (int row = 0; row < 3; ++row) {
    r.direction[row] = m[row][0] * ray->direction[0] + m[row][1] * ray->direction[1] + m[row][2] * ray->direction[2];
    r.origin[row] = m[row][0] * relative[0] + m[row][1] * relative[1] + m[row][2] * relative[2];
    r.inverse[row] = ov_ray_inverse_component(r.direction[row]);
  }
  r.tmin = ray->tmin;
  r.tmax = ray->tmax;
  for (int c = 0; c < 3; ++c) color[c] = 0.0f;
  double transmittance = 1.0;
  if (environment->cloud_flags & OV3_CLOUDS_3D) cumulus_along(document, environment, r, color, &transmittance);
  if ((environment->cloud_flags & OV3_CLOUDS_SHEET) && transmittance != 0.0)
    cloud_sheet(document, environment, r, color, &transmittance);
  return 1.0 - transmittance;
}
