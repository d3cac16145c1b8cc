// The nine analytic shapes of plant parts: one small record per leaf, petal, needle or flower, each
// intersected exactly in its part frame, with an optional cut-out picture that opens holes in it.
// Records hold floats and packed axes; the intersection unpacks them on each call.
#include "plants/plant_prims.h"

#include <cmath>
#include <cstring>

#include "ov3/bitmap.h"
#include "ov3/geometry_utils.h"
#include "ov3/mapping.h"
#include "ov3/material.h"
#include "ov3/matrix.h"
#include "ov3/memory.h"
#include "ov3/ray.h"
#include "ov3/screen_frustum.h"
#include "ov3/voxel_grid.h"

namespace ov_plant {

// ---- Slots shared by every plant primitive --------------------------------------------------------------

namespace {

// Intersects, bounds and textures the small parts of plants. A builder turns a plant instance into
// one compact record, links it into the entity's list and returns its address, or the allocator's
// failure value. Callers then reach the part through its function table, filled by make_table: an
// intersection rebuilds the part's axes where it has any, finds a distance along the ray, has
// accept test it and lets record_hit shorten the ray to it. Parts of one component share its
// attribute record, so a setter called on one part changes its siblings too.
int get_flags(_OV3_PRIM* p) { return attr_of(p)->flags; }
_OV3_MATERIAL* get_material(_OV3_PRIM* p) { return ov_prim_material(attr_of(p)->front); }
int get_attr_bytes(_OV3_PRIM* p, BYTE* out4) {
  std::memcpy(out4, attr_of(p)->attr_bytes, 4);
  return 1;
}
_OV3_PRIM_ATTR* get_attr_list(_OV3_PRIM* p) { return attr_of(p)->attrs; }
// The node is linked in front, not copied, so it must live as long as the list, and the newest
// attribute is met first.
int add_attr(_OV3_PRIM* p, _OV3_PRIM_ATTR* node) {
  node->next = attr_of(p)->attrs;
  attr_of(p)->attrs = node;
  return 1;
}
// Mode 0 replaces the flags, mode 1 sets bits and other modes clear them: with flags 5 and value 4
// the results are 4, 5 and 1.
int set_flags(_OV3_PRIM* p, int value, int mode) {
  int32_t& flags = attr_of(p)->flags;
  if (mode == 0) flags = value;
  else if (mode == 1) flags |= value;
  else flags &= ~value;
  return 1;
}
// Changes the front entry alone; surface_two_sided goes on using back for the reverse side.
int set_material(_OV3_PRIM* p, _OV3_MATERIAL_REF* entry) {
  attr_of(p)->front = entry;
  return 1;
}
int set_attr_bytes(_OV3_PRIM* p, const BYTE* bytes4) {
  std::memcpy(attr_of(p)->attr_bytes, bytes4, 4);
  return 1;
}
int set_mapping(_OV3_PRIM* p, _OV3_MAPPING* mapping) {
  attr_of(p)->mapping = mapping;
  return 1;
}
int full_contrast(_OV3_PRIM*) { return 0; }

}  // namespace

// Asks the part's table for its box, so one function serves each shape.
int grid_insert(_OV3_VOXEL_NODE* node, _OV3_PRIM* p) {
  double box[6];
  p->vft->get_bounds(p, box);
  return ov_voxel_grid_insert_box(node, p, box);
}

// The back material where the ray meets the side the geometric normal turns away from.
int surface_two_sided(_OV3_PRIM* p, _OV3_RAY* ray, _OV3_SURFACE* out) {
  const _OV3_PLANT_ATTR* a = attr_of(p);
  _OV3_MATERIAL_REF* entry = a->front;
  // A positive product means that the ray runs along with the normal and so struck from behind:
  // normal (0, 0, 1) with direction (0, 0, 1) picks back. Without a ray the front is used.
  if (ray && dot(ray->normal, ray->direction) > 0.0) entry = a->back;
  return ov_evaluate_material(ov_prim_material(entry), ray, out);
}

// Ignores the side that was struck, for parts that look the same from both; the flower cup uses
// it.
int surface_front(_OV3_PRIM* p, _OV3_RAY* ray, _OV3_SURFACE* out) {
  return ov_evaluate_material(ov_prim_material(attr_of(p)->front), ray, out);
}

// The common slots are filled here once, so shapes differ only in type, intersection, bounds,
// mapping and surface. Value-initialisation leaves slots not named below at null.
_OV3_PRIM_VFT make_table(int32_t type, int (*intersect)(_OV3_RAY*, _OV3_PRIM*, double, double),
                         int (*bounds)(_OV3_PRIM*, double*), int (*mapping)(_OV3_PRIM*, _OV3_MAPPING*),
                         int (*surface)(_OV3_PRIM*, _OV3_RAY*, _OV3_SURFACE*)) {
  _OV3_PRIM_VFT t{};
  t.type = type;
  t.get_flags = get_flags;
  t.get_material = get_material;
  t.get_attr_bytes = get_attr_bytes;
  t.get_attr_list = get_attr_list;
  t.intersect = intersect;
  t.grid_insert = grid_insert;
  t.frustum_insert = ov_frustum_insert_prim_box;
  t.get_bounds = bounds;
  t.get_mapping = mapping;
  t.get_surface = surface;
  t.add_attr = add_attr;
  t.set_flags = set_flags;
  t.set_material = set_material;
  t.set_attr_bytes = set_attr_bytes;
  t.set_mapping = set_mapping;
  t.full_contrast = full_contrast;
  return t;
}

// ---- Helpers ----------------------------------------------------------------------------------------------

void unpack(DWORD packed, double out[3]) { ov_unpack_unit_vector(packed, out); }
DWORD pack(const double v[3]) {
  DWORD p = 0;
  double c[3];
  // Rounding can carry a unit vector's component just past 1, so each is clamped before packing.
  for (int a = 0; a < 3; ++a) c[a] = v[a] > 1.0 ? 1.0 : (v[a] < -1.0 ? -1.0 : v[a]);
  ov_pack_unit_vector(c, &p);
  return p;
}
void unpack_axes(const DWORD packed[3], double out[3][3]) {
  for (int k = 0; k < 3; ++k) unpack(packed[k], out[k]);
}
void pack_axes(const double (*axes)[3], DWORD out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = pack(axes[k]);
}

// The distance must lie in the caller's range and in the ray's own, where ray->t is the nearest
// hit so far; equality passes. upper adds the ray's tmax, a test that hit_quadric and the flower's
// rim leave out. A NaN distance fails the comparisons and is rejected.
bool accept(const _OV3_RAY* ray, double t, double tmin, double tmax, bool upper) {
  return t >= tmin && t <= tmax && t <= ray->t && t >= ray->tmin && (!upper || t <= ray->tmax);
}

// Writing ray->t makes later candidates compete, because accept then refuses anything farther. The
// normal and the shading normal must already be in world space.
void record_hit(_OV3_RAY* ray, _OV3_PRIM* p, double t, const double n[3], const double shading[3]) {
  ray->t = t;
  ray->hit = p;
  for (int a = 0; a < 3; ++a) {
    ray->hit_point[a] = ray->origin[a] + t * ray->direction[a];
    ray->normal[a] = n[a];
    ray->shading_normal[a] = shading[a];
  }
}

// A hole is where the first sampled channel is exactly 0. Without a picture the part is solid.
bool cut_at(const _OV3_PLANT_ATTR* a, double u, double v) {
  if (!a->cutout) return false;
  double uv[2] = {u, v}, out[8];
  ov_sample_bitmap(a->cutout, uv, out);
  return out[0] == 0.0;
}

// For coordinates that belong in 0..1 but may stray over an edge by rounding: 1.0000001 takes the
// edge's value instead of falling outside the picture.
bool cut_clamped(const _OV3_PLANT_ATTR* a, double u, double v) {
  if (!a->cutout) return false;
  return cut_at(a, u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u), v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v));
}

// Holes outside the square -1 <= x, y < 1 are holes too.
bool cut_bounded(const _OV3_PLANT_ATTR* a, double x, double y) {
  if (!a->cutout) return false;
  if (x < -1.0 || x >= 1.0 || y < -1.0 || y >= 1.0) return true;
  // Maps -1..1 to 0..1, so x = 0.5 is sampled at 0.75.
  return cut_at(a, (x + 1.0) / 2.0, (y + 1.0) / 2.0);
}

// A ray seen from the part: o and d are its origin and direction projected on the unpacked axes. d
// is not rescaled, so a distance found in this frame holds for the world ray as well.
struct Local {
  double ax[3][3];
  double o[3];
  double d[3];
};

Local to_local(const DWORD axes[3], const float origin[3], const _OV3_RAY* ray) {
  Local l;
  unpack_axes(axes, l.ax);
  const double rel[3] = {ray->origin[0] - origin[0], ray->origin[1] - origin[1], ray->origin[2] - origin[2]};
  for (int k = 0; k < 3; ++k) {
    l.o[k] = dot(rel, l.ax[k]);
    l.d[k] = dot(ray->direction, l.ax[k]);
  }
  return l;
}

// Sums the axes weighted by the local components. For orthonormal axes this undoes the rotation of
// to_local, without the shift of origin, which a normal does not need.
void to_world(const Local& l, const double n[3], double out[3]) {
  for (int a = 0; a < 3; ++a) out[a] = n[0] * l.ax[0][a] + n[1] * l.ax[1][a] + n[2] * l.ax[2][a];
}

// Normalised in single precision, as the records are.
void normalise_float(double n[3]) {
  const float x = static_cast<float>(n[0]), y = static_cast<float>(n[1]), z = static_cast<float>(n[2]);
  const float len = std::sqrt(x * x + y * y + z * z);
  // A zero vector stays as it is, since dividing by its length would fill it with NaN.
  if (len == 0.0f) return;
  n[0] = x / len, n[1] = y / len, n[2] = z / len;
}

void normalise(double n[3]) {
  const double len = std::sqrt(dot(n, n));
  if (len == 0.0) return;
  for (int a = 0; a < 3; ++a) n[a] /= len;
}

// Both roots of A t^2 + B t + C in increasing order; false without real roots or for |A| < 1e-10.
bool roots(double A, double B, double C, double out[2]) {
  // With A this small the equation is nearly linear, and dividing by 2 A would blow up rounding
  // errors.
  if (A < 1e-10 && A > -1e-10) return false;
  const double d = B * B - 4.0 * A * C;
  if (d < 0.0) return false;
  const double s = std::sqrt(d);
  double r0 = (-B - s) / (2.0 * A), r1 = (-B + s) / (2.0 * A);
  // A negative A reverses the order: A = -1, B = 0, C = 4 gives 2 and -2 before the swap.
  if (r0 > r1) std::swap(r0, r1);
  out[0] = r0, out[1] = r1;
  return true;
}

// The nearer root of a part's quadric A t^2 + B t + C (in the part frame, z counted from z0) that the
// ray may take and `keep(x, y, z)` keeps, recorded with the local gradient `normal(x, y, z, n)`
// turned to the world.
template <class Keep, class Normal>
int hit_quadric(_OV3_RAY* ray, _OV3_PRIM* p, const Local& l, double z0, double A, double B, double C, double tmin,
                double tmax, Keep keep, Normal normal) {
  double r[2];
  if (!roots(A, B, C, r)) return 0;
  // The roots rise, so the first one that passes is the nearest and the search can stop. When the
  // near wall is refused, by a hole or by the part's end, the far wall gets its turn.
  for (double t : r) {
    if (!accept(ray, t, tmin, tmax, false)) continue;
    // z is counted from z0 and not from the frame's origin, so keep and normal see the height that
    // the equation was written in.
    const double x = l.o[0] + t * l.d[0], y = l.o[1] + t * l.d[1], z = z0 + t * l.d[2];
    if (!keep(x, y, z)) continue;
    double n[3], world[3];
    normal(x, y, z, n);
    normalise_float(n);
    to_world(l, n, world);
    record_hit(ray, p, t, world, world);
    return 1;
  }
  return 0;
}

// The cone radial (x^2 + y^2) + axial z^2 = 0 about the part's axis (z counted from z0): its nearer
// hit that keep keeps, with the gradient as normal.
template <class Keep>
int hit_cone(_OV3_RAY* ray, _OV3_PRIM* p, const Local& l, double z0, double radial, double axial, double tmin,
             double tmax, Keep keep) {
  // Puts o + t d into the cone's equation, with z = z0 + t d.z, and collects the powers of t.
  // radial and axial must have opposite signs, or the surface shrinks to a point.
  const double A = radial * (l.d[0] * l.d[0] + l.d[1] * l.d[1]) + axial * l.d[2] * l.d[2];
  const double B = 2.0 * (radial * (l.o[0] * l.d[0] + l.o[1] * l.d[1]) + axial * z0 * l.d[2]);
  const double C = radial * (l.o[0] * l.o[0] + l.o[1] * l.o[1]) + axial * z0 * z0;
  return hit_quadric(ray, p, l, z0, A, B, C, tmin, tmax, keep, [&](double x, double y, double z, double n[3]) {
    // This is half the gradient; the factor 2 drops out when hit_quadric normalises it.
    n[0] = radial * x, n[1] = radial * y, n[2] = axial * z;
  });
}

// The lows are in box[0..2], the highs in box[3..5].
void grow_bounds(double box[6], const double p[3]) {
  for (int a = 0; a < 3; ++a) {
    if (p[a] < box[a]) box[a] = p[a];
    if (p[a] > box[a + 3]) box[a + 3] = p[a];
  }
}

// Starts inside out, so that the first point sets both sides. At least one point must follow
// before the box means anything.
void start_bounds(double box[6]) {
  for (int a = 0; a < 3; ++a) box[a] = 1e12, box[a + 3] = -1e15;
}

// The box comes from the part's own record, which must be filled in first. An entity without
// bounds is skipped.
void grow_entity(_OV3_ENTITY* entity, _OV3_PRIM* p) {
  if (!entity->bounds) return;
  double box[6], corners[8][3];
  p->vft->get_bounds(p, box);
  ov_get_bounding_box_points(box, corners);
  for (const auto& c : corners) grow_bounds(entity->bounds, c);
}

// Charges the part to its plant's allocation count; without a component nothing is counted.
void* allocate(_OV3_PLANT_COMPONENT* c, _OV3_ENTITY* entity, unsigned size) {
  return ov_new_limited_object(c ? c->plant : nullptr, entity->memory, static_cast<int>(size));
}

// The allocator fails in two ways: null when there is no memory, -1 when the plant has reached its
// limit.
bool failed(void* p) { return !p || p == reinterpret_cast<void*>(-1); }

// New parts go in front, so the list runs from newest to oldest. An entity without a target leaves
// the part unlinked, and the builder's return value is then the only way to it.
void push(_OV3_ENTITY* entity, _OV3_PRIM* p) {
  if (!entity->target) return;
  p->next = *entity->target;
  *entity->target = p;
}

// A planar texture frame on the part's axes, its origin at the extent's low corner.
int frame_mapping(_OV3_PRIM* p, _OV3_MAPPING* out, int type, const double axes[3][3], const double low[3],
                  double s0, double s1, double s2) {
  // Bit 0 of the options switches the mapping on. Without it out is left untouched and 0 is
  // returned.
  if (!(attr_of(p)->options & 1)) return 0;
  std::memset(out, 0, sizeof *out);
  out->Type = type;
  ov_build_matrix_ex(axes[2], axes[0], low, 0.0, out->Matrix);
  out->InverseScale[0] = s0;
  out->InverseScale[1] = s1;
  out->InverseScale[2] = s2;
  return 1;
}

}  // namespace ov_plant

using namespace ov_plant;

namespace {

// ---- 1: leaf strip section --------------------------------------------------------------------------------

struct LeafStrip {
  // Must stay first: the table's functions cast the _OV3_PRIM pointer straight to the record.
  PlantPrim head;
  float width_axis[3];
  float length_axis[3];
  float origin[3];
  // Constant of the plane n . x + plane = 0, where n is width axis x length axis.
  float plane;
  DWORD start_normal;
  DWORD end_normal;
  float inverse_width;
  // Belongs to the whole leaf's length, not to the section's.
  float inverse_length;
  // start and step are fractions of the leaf's length: of 4 sections, the one with index 2 has
  // start 0.5 and step 0.25.
  float start;
  float step;
};

void leaf_axes(const LeafStrip* s, double w[3], double l[3], double o[3], double n[3]) {
  for (int a = 0; a < 3; ++a) w[a] = s->width_axis[a], l[a] = s->length_axis[a], o[a] = s->origin[a];
  // The order of the factors matters: swapped, the normal would flip and plane would have the
  // wrong sign.
  cross(w, l, n);
}

int leaf_intersect(_OV3_RAY* ray, _OV3_PRIM* p, double tmin, double tmax) {
  const auto* s = reinterpret_cast<const LeafStrip*>(p);
  double w[3], l[3], o[3], n[3];
  leaf_axes(s, w, l, o, n);
  const double denom = dot(n, ray->direction);
  // A ray almost parallel to the leaf would divide by nearly zero.
  if (denom < 1e-10 && denom > -1e-10) return 0;
  // Solves n . (origin + t direction) + plane = 0 for t.
  const double t = -(dot(n, ray->origin) + s->plane) / denom;
  if (!accept(ray, t, tmin, tmax, true)) return 0;
  double rel[3];
  for (int a = 0; a < 3; ++a) rel[a] = ray->origin[a] + t * ray->direction[a] - o[a];
  const double u = dot(rel, w) * s->inverse_width;
  if (u < -0.5 || u >= 0.5) return 0;
  const double v = dot(rel, l) * s->inverse_length;
  // v is in units of the whole leaf, so at start 0.5 a v of 0.1 lies 0.6 along it. The half-open
  // range leaves a point on the far seam to the next section.
  if (v < 0.0 || v >= s->step || s->start + v >= 1.0) return 0;
  if (cut_at(s->head.attr, u + 0.5, s->start + v)) return 0;
  double n0[3], n1[3], shading[3];
  unpack(s->start_normal, n0);
  unpack(s->end_normal, n1);
  // k runs from 0 to 1 over this section: v = 0.1 with step 0.25 gives 0.4, so the end normal has
  // weight 0.4. Only the shading bends; the geometric normal stays that of the flat section.
  const double k = v / s->step;
  for (int a = 0; a < 3; ++a) shading[a] = n0[a] * (1.0 - k) + n1[a] * k;
  normalise(shading);
  record_hit(ray, p, t, n, shading);
  return 1;
}

int leaf_bounds(_OV3_PRIM* p, double* box) {
  const auto* s = reinterpret_cast<const LeafStrip*>(p);
  double w[3], l[3], o[3], n[3];
  leaf_axes(s, w, l, o, n);
  // Turns the inverses back into half the width and the length of this section alone.
  const double half = 0.5 / s->inverse_width, len = s->step / s->inverse_length;
  start_bounds(box);
  for (double side : {-half, half})
    for (double along : {0.0, len}) {
      double c[3];
      for (int a = 0; a < 3; ++a) c[a] = o[a] + side * w[a] + along * l[a];
      grow_bounds(box, c);
    }
  return 1;
}

int leaf_mapping(_OV3_PRIM* p, _OV3_MAPPING* out) {
  const auto* s = reinterpret_cast<const LeafStrip*>(p);
  double axes[3][3], o[3], low[3];
  leaf_axes(s, axes[0], axes[1], o, axes[2]);
  // The whole leaf starts start / step sections back along its length.
  const double total = 1.0 / s->inverse_length;
  // Going back by start leaf lengths gives the picture's own corner, so it runs on from section to
  // section instead of restarting: start 0.5 on a leaf 2 long goes back by 1.
  for (int a = 0; a < 3; ++a) low[a] = o[a] - 0.5 / s->inverse_width * axes[0][a] - s->start * total * axes[1][a];
  return frame_mapping(p, out, OV3_MAPPING_PLANAR, axes, low, s->inverse_width, s->inverse_length, 1.0);
}

const _OV3_PRIM_VFT kLeafStrip = make_table(303, leaf_intersect, leaf_bounds, leaf_mapping, surface_two_sided);

// ---- 2: disk ----------------------------------------------------------------------------------------------

struct Disk {
  PlantPrim head;
  DWORD axes[3];
  float center[3];
  // Minus the product of centre and third axis, so that points of the disk satisfy axis . x +
  // plane = 0.
  float plane;
  float r;
  float inverse_r;
};

int disk_intersect(_OV3_RAY* ray, _OV3_PRIM* p, double tmin, double tmax) {
  const auto* s = reinterpret_cast<const Disk*>(p);
  double ax[3][3];
  unpack_axes(s->axes, ax);
  const double denom = dot(ax[2], ray->direction);
  if (denom < 1e-10 && denom > -1e-10) return 0;
  const double t = -(dot(ax[2], ray->origin) + s->plane) / denom;
  if (!accept(ray, t, tmin, tmax, true)) return 0;
  double rel[3];
  for (int a = 0; a < 3; ++a) rel[a] = ray->origin[a] + t * ray->direction[a] - s->center[a];
  // Comparing squares saves a root; the edge itself counts as outside.
  if (dot(rel, rel) >= static_cast<double>(s->r) * s->r) return 0;
  // Inside the disk these coordinates lie in 0..1 except for rounding, which the clamping absorbs:
  // the centre gives 0.5, the edge 0 or 1.
  if (cut_clamped(s->head.attr, dot(ax[0], rel) * s->inverse_r * 0.5 + 0.5, dot(ax[1], rel) * s->inverse_r * 0.5 + 0.5))
    return 0;
  record_hit(ray, p, t, ax[2], ax[2]);
  return 1;
}

int disk_bounds(_OV3_PRIM* p, double* box) {
  const auto* s = reinterpret_cast<const Disk*>(p);
  double ax[3][3];
  unpack_axes(s->axes, ax);
  // Slightly more than the radius, to cover the rounding of packed axes and floats. The corners
  // are those of the square around the disk.
  const double R = 1.001 * s->r;
  start_bounds(box);
  for (double i : {-R, R})
    for (double j : {-R, R}) {
      double c[3];
      for (int a = 0; a < 3; ++a) c[a] = s->center[a] + i * ax[0][a] + j * ax[1][a];
      grow_bounds(box, c);
    }
  return 1;
}

// The scale covers the part's extent, 1 / scale, once around the centre.
int round_mapping(_OV3_PRIM* p, _OV3_MAPPING* out, const DWORD axes[3], const float center[3], double scale) {
  double ax[3][3], low[3];
  unpack_axes(axes, ax);
  // A scale of 0.25 means an extent of 4, so the low corner lies 2 back along each axis.
  const double half = 0.5 / scale;
  for (int a = 0; a < 3; ++a) low[a] = center[a] - half * (ax[0][a] + ax[1][a] + ax[2][a]);
  return frame_mapping(p, out, OV3_MAPPING_PLANAR, ax, low, scale, scale, scale);
}

int disk_mapping(_OV3_PRIM* p, _OV3_MAPPING* out) {
  const auto* s = reinterpret_cast<const Disk*>(p);
  // Makes the extent 2 r, the disk's diameter.
  return round_mapping(p, out, s->axes, s->center, 0.5 / s->r);
}

const _OV3_PRIM_VFT kDisk = make_table(302, disk_intersect, disk_bounds, disk_mapping, surface_two_sided);

// ---- 3: crossed blades ------------------------------------------------------------------------------------

struct Crossed {
  PlantPrim head;
  DWORD width_axis;
  DWORD length_axis;
  float base[3];
  float plane_a;  // -(base . second axis)
  float plane_b;  // -(base . first axis)
  float inverse_width;
  float inverse_length;
};

// The third direction is rebuilt, not stored. na serves twice: as the first blade's normal and as
// the second blade's width direction.
void crossed_axes(const Crossed* s, double w[3], double l[3], double na[3]) {
  unpack(s->width_axis, w);
  unpack(s->length_axis, l);
  cross(w, l, na);
}

int crossed_intersect(_OV3_RAY* ray, _OV3_PRIM* p, double tmin, double tmax) {
  const auto* s = reinterpret_cast<const Crossed*>(p);
  double w[3], l[3], na[3];
  crossed_axes(s, w, l, na);
  // The sign must match plane_b, which the builder computes for minus the stored width axis.
  const double nb[3] = {-w[0], -w[1], -w[2]};
  auto plane_t = [&](const double n[3], double constant) {
    const double denom = dot(n, ray->direction);
    // 1e12 stands for no crossing; the loop below skips it.
    if (denom < 1e-10 && denom > -1e-10) return 1e12;
    return -(dot(n, ray->origin) + constant) / denom;
  };
  struct Blade {
    double t;
    const double* u;
    const double* n;
  } blades[2] = {{plane_t(na, s->plane_a), w, na}, {plane_t(nb, s->plane_b), na, nb}};
  // With the nearer blade first, the first hit that passes can be returned at once. A hole or a
  // miss there falls through to the other blade.
  if (blades[1].t < blades[0].t) std::swap(blades[0], blades[1]);
  for (const Blade& b : blades) {
    if (b.t >= 1e12 || !accept(ray, b.t, tmin, tmax, true)) continue;
    double rel[3];
    for (int a = 0; a < 3; ++a) rel[a] = ray->origin[a] + b.t * ray->direction[a] - s->base[a];
    const double u = dot(rel, b.u) * s->inverse_width;
    if (u < -0.5 || u >= 0.5) continue;
    // Still a length, unlike u; it becomes a fraction of the blade only when multiplied by
    // inverse_length.
    const double v = dot(rel, l);
    if (v < 0.0 || v * s->inverse_length >= 1.0) continue;
    if (cut_at(s->head.attr, u + 0.5, v * s->inverse_length)) continue;
    record_hit(ray, p, b.t, b.n, b.n);
    return 1;
  }
  return 0;
}

int crossed_bounds(_OV3_PRIM* p, double* box) {
  const auto* s = reinterpret_cast<const Crossed*>(p);
  double w[3], l[3], na[3];
  crossed_axes(s, w, l, na);
  const double half = 0.5 / s->inverse_width, len = 1.0 / s->inverse_length;
  start_bounds(box);
  // Each blade gives four corners, to both sides of the common axis.
  for (const double* side : {static_cast<const double*>(w), static_cast<const double*>(na)})
    for (double k : {-half, half})
      for (double along : {0.0, len}) {
        double c[3];
        for (int a = 0; a < 3; ++a) c[a] = s->base[a] + k * side[a] + along * l[a];
        grow_bounds(box, c);
      }
  return 1;
}

int crossed_mapping(_OV3_PRIM* p, _OV3_MAPPING* out) {
  const auto* s = reinterpret_cast<const Crossed*>(p);
  // Width, the second blade's direction, and the length as the frame's z.
  double axes[3][3], low[3];
  // crossed_axes returns width, length, normal in that order, so the length lands in axes[2] and
  // the normal in axes[1].
  crossed_axes(s, axes[0], axes[2], axes[1]);
  const double half = 0.5 / s->inverse_width;
  for (int a = 0; a < 3; ++a) low[a] = s->base[a] - half * axes[0][a] - half * axes[1][a];
  return frame_mapping(p, out, OV3_MAPPING_BOX, axes, low, s->inverse_width, s->inverse_length, s->inverse_length);
}

const _OV3_PRIM_VFT kCrossed = make_table(302, crossed_intersect, crossed_bounds, crossed_mapping, surface_two_sided);

// ---- 10: cone ----------------------------------------------------------------------------------------------

struct Cone {
  PlantPrim head;
  DWORD axes[3];
  float base[3];
  // The axial coefficient of the cone when heights are counted from the tip.
  float minus_inverse_h2;
  // The square of a, and a is the inverse of the radius at the base.
  float a2;
  float h;
  float a;
};

int cone_intersect(_OV3_RAY* ray, _OV3_PRIM* p, double tmin, double tmax) {
  const auto* s = reinterpret_cast<const Cone*>(p);
  const Local l = to_local(s->axes, s->base, ray);
  // With a = 0.5 and h = 3 the surface is 0.25 (x^2 + y^2) - z^2 / 9 = 0, which has radius 2 at z
  // = -3, the base, and 0 at the tip.
  const double a2 = s->a2, k = s->minus_inverse_h2, h = s->h;  // k = -1/h^2
  // Counted from the tip, k z = -z / h^2 is the normal's axial part.
  return hit_cone(ray, p, l, l.o[2] - h, a2, k, tmin, tmax, [&](double x, double y, double z) {
    // The equation also describes a mirrored cone above the tip. The range keeps the half between
    // base and tip, and the base itself stays open.
    return z > -h && z < 0.0 && !cut_bounded(s->head.attr, 0.8 * s->a * x, 0.8 * s->a * y);
  });
}

// The eight corners around the axis from origin - R to origin + h along it.
void axial_bounds(const DWORD axes[3], const float origin[3], double R, double h, double* box) {
  double ax[3][3];
  unpack_axes(axes, ax);
  start_bounds(box);
  for (double z : {-R, h})
    for (double i : {-R, R})
      for (double j : {-R, R}) {
        double c[3];
        for (int a = 0; a < 3; ++a) c[a] = origin[a] + z * ax[2][a] + i * ax[0][a] + j * ax[1][a];
        grow_bounds(box, c);
      }
}

// A part standing on its axis from Origin (a cone's base, a cup's vertex), 1 / a across and h high.
template <class S, float (S::*Origin)[3]>
int axial_part_bounds(_OV3_PRIM* p, double* box) {
  const auto* s = reinterpret_cast<const S*>(p);
  // S needs members axes, a and h. Its origin comes in as a template argument because the records
  // name it differently.
  axial_bounds(s->axes, s->*Origin, 1.001 / s->a, s->h, box);
  return 1;
}

template <class S, float (S::*Origin)[3]>
int axial_part_mapping(_OV3_PRIM* p, _OV3_MAPPING* out) {
  const auto* s = reinterpret_cast<const S*>(p);
  // Gives an extent of 2 / a, the part's full width.
  return round_mapping(p, out, s->axes, s->*Origin, 0.5 * s->a);
}

const _OV3_PRIM_VFT kCone = make_table(302, cone_intersect, axial_part_bounds<Cone, &Cone::base>,
                                       axial_part_mapping<Cone, &Cone::base>, surface_two_sided);

// ---- 11: sphere -------------------------------------------------------------------------------------------

struct Sphere {
  PlantPrim head;
  float center[3];
  float inverse_r;
  float r2;
};

int sphere_intersect(_OV3_RAY* ray, _OV3_PRIM* p, double tmin, double tmax) {
  const auto* s = reinterpret_cast<const Sphere*>(p);
  float rel[3], dir[3];
  for (int a = 0; a < 3; ++a) {
    rel[a] = static_cast<float>(ray->origin[a]) - s->center[a];
    dir[a] = static_cast<float>(ray->direction[a]);
  }
  // The coefficient of t^2 is taken as 1, so the ray's direction must have unit length; with
  // another length the distance would be wrong.
  const float b = 2.0f * (rel[0] * dir[0] + rel[1] * dir[1] + rel[2] * dir[2]);
  const float d = b * b - 4.0f * (rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2] - s->r2);
  if (d < 0.0f) return 0;
  // The nearer root: a centre 5 ahead with radius 2 gives b = -10, d = 100 - 84 = 16 and t = 3.
  const float t = (-b - std::sqrt(d)) / 2.0f;
  if (!accept(ray, t, tmin, tmax, true)) return 0;
  double h[3], n[3];
  for (int a = 0; a < 3; ++a) {
    h[a] = ray->origin[a] + t * ray->direction[a];
    n[a] = h[a] - s->center[a];
  }
  // Needs n before it is normalised: offset over radius runs from -1 to 1, which becomes 0..1. The
  // record has no axes, so the picture is projected along the world's z.
  if (cut_clamped(s->head.attr, n[0] * s->inverse_r * 0.5 + 0.5, n[1] * s->inverse_r * 0.5 + 0.5)) return 0;
  normalise(n);
  record_hit(ray, p, t, n, n);
  return 1;
}

// Takes no account of orientation, so a hemisphere gets the box of its full sphere.
int cube_bounds(const float center[3], double r, double* box) {
  for (int a = 0; a < 3; ++a) {
    box[a] = center[a] - 1.001 * r;
    box[a + 3] = center[a] + 1.001 * r;
  }
  return 1;
}

int sphere_bounds(_OV3_PRIM* p, double* box) {
  const auto* s = reinterpret_cast<const Sphere*>(p);
  return cube_bounds(s->center, 1.0 / s->inverse_r, box);
}

int sphere_mapping(_OV3_PRIM* p, _OV3_MAPPING* out) {
  const auto* s = reinterpret_cast<const Sphere*>(p);
  static const double kWorld[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  DWORD axes[3];
  // round_mapping unpacks its axes, so the world's frame has to be packed for it.
  pack_axes(kWorld, axes);
  return round_mapping(p, out, axes, s->center, 0.5 * s->inverse_r);
}

const _OV3_PRIM_VFT kSphere = make_table(302, sphere_intersect, sphere_bounds, sphere_mapping, surface_two_sided);

// ---- 12: hemisphere --------------------------------------------------------------------------------------

struct Hemisphere {
  PlantPrim head;
  float center[3];
  DWORD axes[3];
  float inverse_r;
  float r2;
  float r;
};

int hemisphere_intersect(_OV3_RAY* ray, _OV3_PRIM* p, double tmin, double tmax) {
  const auto* s = reinterpret_cast<const Hemisphere*>(p);
  const Local l = to_local(s->axes, s->center, ray);
  const double k = 1.0 / s->r2;
  double r[2];
  // The sphere's equation divided by r^2: |o + t d|^2 / r^2 - 1 = 0. With the t^2 term kept, the
  // direction need not have unit length.
  if (!roots(dot(l.d, l.d) * k, 2.0 * dot(l.o, l.d) * k, dot(l.o, l.o) * k - 1.0, r)) return 0;
  for (double t : r) {
    if (!accept(ray, t, tmin, tmax, true)) continue;
    const double x = l.o[0] + t * l.d[0], y = l.o[1] + t * l.d[1], z = l.o[2] + t * l.d[2];
    // The flat side is open. A ray going up the axis from 5 below, with r = 2, meets z = -2 at t =
    // 3 and is refused, then hits the dome from inside at t = 7, where z = 2.
    if (!(z > 0.0)) continue;
    if (cut_bounded(s->head.attr, x * s->inverse_r, y * s->inverse_r)) continue;
    double n[3];
    // Points outward even for a hit from inside, which lets surface_two_sided pick the back
    // material there.
    for (int a = 0; a < 3; ++a) n[a] = ray->origin[a] + t * ray->direction[a] - s->center[a];
    normalise(n);
    record_hit(ray, p, t, n, n);
    return 1;
  }
  return 0;
}

int hemisphere_bounds(_OV3_PRIM* p, double* box) {
  const auto* s = reinterpret_cast<const Hemisphere*>(p);
  return cube_bounds(s->center, s->r, box);
}

int hemisphere_mapping(_OV3_PRIM* p, _OV3_MAPPING* out) {
  const auto* s = reinterpret_cast<const Hemisphere*>(p);
  return round_mapping(p, out, s->axes, s->center, 0.5 / s->r);
}

const _OV3_PRIM_VFT kHemisphere =
    make_table(302, hemisphere_intersect, hemisphere_bounds, hemisphere_mapping, surface_two_sided);

// ---- 13: paraboloid cup -----------------------------------------------------------------------------------

struct Cup {
  PlantPrim head;
  DWORD axes[3];
  float vertex[3];
  float a2;
  // The axial part of the normal, constant over the whole cup.
  float minus_inverse_2h;
  float h;
  float a;
};

int cup_intersect(_OV3_RAY* ray, _OV3_PRIM* p, double tmin, double tmax) {
  const auto* s = reinterpret_cast<const Cup*>(p);
  const Local l = to_local(s->axes, s->vertex, ray);
  const double a2 = s->a2, inv_h = 1.0 / s->h;
  // The surface is a^2 (x^2 + y^2) = z / h: radius 0 at the vertex and 1 / a at z = h. Moving z /
  // h to the left puts the direction's share into B and the origin's into C.
  const double A = a2 * (l.d[0] * l.d[0] + l.d[1] * l.d[1]);
  const double B = 2.0 * a2 * (l.o[0] * l.d[0] + l.o[1] * l.d[1]) - l.d[2] * inv_h;
  const double C = a2 * (l.o[0] * l.o[0] + l.o[1] * l.o[1]) - l.o[2] * inv_h;
  return hit_quadric(
      ray, p, l, l.o[2], A, B, C, tmin, tmax,
      [&](double x, double y, double z) {
        // The paraboloid goes on without end, so it is cut at h, and the top stays open.
        return z > 0.0 && z < s->h && !cut_bounded(s->head.attr, s->a * x, s->a * y);
      },
      [&](double x, double y, double, double n[3]) {
        // Half the gradient of a^2 (x^2 + y^2) - z / h, hence -1 / (2 h) along the axis.
        n[0] = a2 * x, n[1] = a2 * y, n[2] = s->minus_inverse_2h;
      });
}

const _OV3_PRIM_VFT kCup = make_table(302, cup_intersect, axial_part_bounds<Cup, &Cup::vertex>,
                                      axial_part_mapping<Cup, &Cup::vertex>, surface_two_sided);

// ---- 14: flower cup ---------------------------------------------------------------------------------------

struct Flower {
  PlantPrim head;
  DWORD axes[3];
  float apex[3];
  float inverse_h2;
  float minus_inverse_r2;
  float h;
  // Inverse of the radius where side and rim meet; the rim itself reaches 1.25 times as far.
  float inverse_r;
};

int flower_intersect(_OV3_RAY* ray, _OV3_PRIM* p, double tmin, double tmax) {
  const auto* s = reinterpret_cast<const Flower*>(p);
  const Local l = to_local(s->axes, s->apex, ray);
  const double h = s->h, r = 1.0 / s->inverse_r;
  int hit = 0;
  // The rim: a flat ring at z = h between r and 1.25 r.
  const double dz = l.d[2], z0 = l.o[2];
  // The rim's plane lies ahead only for a ray that rises from below it or falls from above. The
  // same test keeps a near-zero dz out of the division.
  if ((dz >= 1e-10 && z0 < h) || (dz <= -1e-10 && z0 >= h)) {
    const float t = static_cast<float>((h - z0) / dz);
    const double x = l.o[0] + t * l.d[0], y = l.o[1] + t * l.d[1];
    const double q = x * x + y * y;
    // 1.5625 is 1.25 squared, as q is a squared radius. In the picture test 0.8 is 1 / 1.25, so
    // the rim's outer edge falls on the picture's border.
    if (accept(ray, t, tmin, tmax, false) && q >= r * r && q <= 1.5625 * r * r &&
        !cut_bounded(s->head.attr, 0.8 * x * s->inverse_r, 0.8 * y * s->inverse_r)) {
      // No return here, because the side may still lie nearer than the rim.
      record_hit(ray, p, t, l.ax[2], l.ax[2]);
      hit = 1;
    }
  }
  // The side: the cone from the apex to the rim's inner edge; it sees the rim's distance.
  if (hit_cone(ray, p, l, z0, s->minus_inverse_r2, s->inverse_h2, tmin, tmax, [&](double x, double y, double z) {
        // Drops the mirrored cone below the apex; the picture uses the same scale as on the rim,
        // so the two join.
        return z > 0.0 && z < h && !cut_bounded(s->head.attr, 0.8 * x * s->inverse_r, 0.8 * y * s->inverse_r);
      }))
    hit = 1;
  return hit;
}

int flower_bounds(_OV3_PRIM* p, double* box) {
  const auto* s = reinterpret_cast<const Flower*>(p);
  double third[3], a[3], b[3];
  unpack(s->axes[2], third);
  // The part is round, so a square of half side R about the axis holds it however it is turned.
  // Only the third axis is unpacked and the other two are made afresh.
  ov_make_axes(third, a, b, 1e-4);
  // The radius of the rim's outer edge, not that of the side.
  const double R = 1.25 / s->inverse_r;
  start_bounds(box);
  for (double z : {-R, static_cast<double>(s->h)})
    for (double i : {-R, R})
      for (double j : {-R, R}) {
        double c[3];
        for (int k = 0; k < 3; ++k) c[k] = s->apex[k] + z * third[k] + i * a[k] + j * b[k];
        grow_bounds(box, c);
      }
  return 1;
}

int flower_mapping(_OV3_PRIM* p, _OV3_MAPPING* out) {
  const auto* s = reinterpret_cast<const Flower*>(p);
  // The extent is r / 0.4 = 2.5 r, the full width across the rim.
  return round_mapping(p, out, s->axes, s->apex, 0.4 * s->inverse_r);
}

const _OV3_PRIM_VFT kFlower = make_table(306, flower_intersect, flower_bounds, flower_mapping, surface_front);

// ---- 0: flat strip ----------------------------------------------------------------------------------------

struct FlatStrip {
  PlantPrim head;
  DWORD width_axis;
  float base[3];
  float inverse_width;
  float inverse_length;
  // Clamped to 1..11 where it is used, the range that kSectionShare covers.
  int16_t count;
  WORD step;  // thousandths of a unit
  float plane;
  // sizeof(FlatStrip) has room for one direction. A record with more sections needs a larger
  // block, through the size argument of new_part.
  DWORD segments[1];  // count directions
};

// 1 / count by index. Entry 0 is a filler that the clamped count never reaches.
const double kSectionShare[12] = {0.0, 1.0, 0.5, 0.3333333333, 0.25, 0.2, 0.1666666666, 0.14285714285, 0.125,
                                  0.1111111111, 0.1, 0.0909090909};

int strip_intersect(_OV3_RAY* ray, _OV3_PRIM* p, double tmin, double tmax) {
  const auto* s = reinterpret_cast<const FlatStrip*>(p);
  const int count = s->count < 1 ? 1 : (s->count > 11 ? 11 : s->count);
  double w[3], pk[3] = {s->base[0], s->base[1], s->base[2]};
  unpack(s->width_axis, w);
  const double share = kSectionShare[count];
  int hit = 0;
  for (int k = 0; k < count; ++k) {
    double v_dir[3], n[3];
    unpack(s->segments[k], v_dir);
    cross(v_dir, w, n);
    const double denom = dot(n, ray->direction);
    if (!(denom < 1e-10 && denom > -1e-10)) {
      // Distances are taken from pk, the start of section k, so each section's plane follows from
      // its own direction and start point.
      const double to[3] = {pk[0] - ray->origin[0], pk[1] - ray->origin[1], pk[2] - ray->origin[2]};
      const double t = dot(n, to) / denom;
      if (accept(ray, t, tmin, tmax, true)) {
        double rel[3];
        for (int a = 0; a < 3; ++a) rel[a] = ray->origin[a] + t * ray->direction[a] - pk[a];
        const double u = dot(rel, w) * s->inverse_width;
        const double v = dot(rel, v_dir) * s->inverse_length;
        // v is a fraction of the whole strip inside this section, and the sections before it are
        // added: with 4 sections, v = 0.1 in the one with k = 2 gives 0.6 along the picture.
        const double total = k * share + v;
        if (u >= -0.5 && u < 0.5 && v >= 0.0 && v < share && total < 1.0 && !cut_at(s->head.attr, u + 0.5, total)) {
          record_hit(ray, p, t, n, n);
          // The loop goes on, because a bent strip can cross the ray again in a later section.
          // record_hit has shortened the ray, so only a hit no farther away can replace this one.
          hit = 1;
        }
      }
    }
    // step is in thousandths, so 250 moves the start by 0.25. This must also run for a section
    // that was missed, or the following ones would be out of place.
    for (int a = 0; a < 3; ++a) pk[a] += v_dir[a] * s->step / 1000.0;
  }
  return hit;
}

int strip_bounds(_OV3_PRIM* p, double* box) {
  const auto* s = reinterpret_cast<const FlatStrip*>(p);
  const int count = s->count < 1 ? 1 : (s->count > 11 ? 11 : s->count);
  double w[3], pk[2][3];
  unpack(s->width_axis, w);
  // 0.525 instead of 0.5 widens the strip by 5 per cent.
  const double half = 0.525 / s->inverse_width, l = 1.0 / s->inverse_length;
  start_bounds(box);
  for (int a = 0; a < 3; ++a) pk[0][a] = s->base[a] - half * w[a], pk[1][a] = s->base[a] + half * w[a];
  grow_bounds(box, pk[0]);
  grow_bounds(box, pk[1]);
  for (int k = 0; k < count; ++k) {
    double v[3];
    unpack(s->segments[k], v);
    for (auto& q : pk) {
      // Carries both edges forward by 1.1 whole strip lengths per section: a margin of a tenth
      // with one section, and a generous box with more.
      for (int a = 0; a < 3; ++a) q[a] += 1.1 * l * v[a];
      grow_bounds(box, q);
    }
  }
  return 1;
}

int strip_mapping(_OV3_PRIM* p, _OV3_MAPPING* out) {
  const auto* s = reinterpret_cast<const FlatStrip*>(p);
  double axes[3][3], low[3];
  unpack(s->width_axis, axes[0]);
  // The first section's direction stands for the whole strip, so the mapping is flat even where
  // the strip bends.
  unpack(s->segments[0], axes[1]);
  cross(axes[1], axes[0], axes[2]);
  // Turns length x width into width x length, the order that leaf_axes uses too.
  for (int a = 0; a < 3; ++a) axes[2][a] = -axes[2][a];
  for (int a = 0; a < 3; ++a) low[a] = s->base[a] - 0.5 / s->inverse_width * axes[0][a];
  return frame_mapping(p, out, OV3_MAPPING_PLANAR, axes, low, s->inverse_width, s->inverse_length, 1.0);
}

const _OV3_PRIM_VFT kStrip = make_table(302, strip_intersect, strip_bounds, strip_mapping, surface_two_sided);

// ---- Builders ----------------------------------------------------------------------------------------------

struct Part {
  _OV3_PLANT_COMPONENT* component;
  // The component's first two shape sizes and the instance's scale; the builders combine them.
  double s1, s2, f;
  // origin and axes point into the instance, which must outlive the Part.
  const double* origin;
  const double (*axes)[3];
};

Part part_of(const _OV3_PLANT_INSTANCE* c) {
  Part p;
  p.component = c->component;
  p.s1 = c->component->shape_size[0];
  p.s2 = c->component->shape_size[1];
  p.f = c->part_scale;
  p.origin = c->origin;
  p.axes = c->axis;
  return p;
}

template <typename T>
T* new_part(_OV3_PLANT_COMPONENT* c, _OV3_ENTITY* entity, const _OV3_PRIM_VFT* vft, _OV3_PRIM** failure,
            unsigned size = sizeof(T)) {
  void* block = allocate(c, entity, size);
  // The allocator's answer, null or -1, goes out through failure, so the builder's caller can tell
  // a full plant from a lack of memory.
  if (failed(block)) {
    *failure = static_cast<_OV3_PRIM*>(block);
    return nullptr;
  }
  T* s = static_cast<T*>(block);
  s->head.head.vft = vft;
  // The pointer is shared with the component, not copied: one set of materials and one cut-out
  // serve its parts.
  s->head.attr = c->attr;
  return s;
}

// A new part of kind T that fill sets up, put on the build's list and, with grow, into its bounds;
// the allocation's own answer when there is no room for it.
template <typename T, typename Fill>
_OV3_PRIM* build_part(_OV3_PLANT_COMPONENT* c, _OV3_ENTITY* entity, const _OV3_PRIM_VFT* vft, bool grow, Fill fill) {
  _OV3_PRIM* failure = nullptr;
  T* s = new_part<T>(c, entity, vft, &failure);
  if (!s) return failure;
  // Filling comes before linking and growing, because get_bounds reads the finished fields. A
  // failed allocation has returned already, so the list stays as it was.
  fill(s);
  push(entity, &s->head.head);
  // Without grow the entity's bounds are left as they are.
  if (grow) grow_entity(entity, &s->head.head);
  return &s->head.head;
}

void set_floats(float out[3], const double in[3]) {
  for (int a = 0; a < 3; ++a) out[a] = static_cast<float>(in[a]);
}

}  // namespace

OV3_API _OV3_PRIM* ov_build_plant_prim_kind1(_OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  return build_part<LeafStrip>(c->component, entity, &kLeafStrip, true, [&](LeafStrip* s) {
    const int n = c->segment_count < 1 ? 1 : c->segment_count;
    // A section outside 0..n - 1 is pulled to the nearest valid one, and a count below 1 counts as
    // 1, so at least one section record must exist.
    const int i = c->section < 0 ? 0 : (c->section >= n ? n - 1 : c->section);
    const _OV3_PLANT_FRAME& r = c->segments[i];
    // Section records: origin, width axis, section normal, length axis.
    set_floats(s->origin, r.origin);
    set_floats(s->width_axis, r.axis[0]);
    set_floats(s->length_axis, r.axis[2]);
    // The intersection uses the normal width x length, which in a right-handed frame is minus
    // axis[1]. Minus n . origin therefore becomes a plus here, unlike in the other flat parts.
    s->plane = static_cast<float>(dot(r.origin, r.axis[1]));
    double n0[3], n1[3];
    for (int a = 0; a < 3; ++a) {
      // Adding the neighbour's normal makes the end of section i and the start of section i + 1
      // agree, so the shading runs on across the seam. At the leaf's ends the own normal is
      // doubled, which normalise undoes.
      n0[a] = r.axis[1][a] + (i > 0 ? c->segments[i - 1].axis[1][a] : r.axis[1][a]);
      n1[a] = r.axis[1][a] + (i < n - 1 ? c->segments[i + 1].axis[1][a] : r.axis[1][a]);
    }
    normalise(n0);
    normalise(n1);
    s->start_normal = pack(n0);
    s->end_normal = pack(n1);
    // Sizes of the whole leaf, not of the section. Neither may be zero, as the record keeps their
    // inverses.
    const double w = c->component->shape_size[0] * c->part_scale, L = c->component->shape_size[1] * c->part_scale;
    s->inverse_width = static_cast<float>(1.0 / w);
    s->inverse_length = static_cast<float>(1.0 / L);
    s->start = static_cast<float>(static_cast<double>(i) / n);
    s->step = static_cast<float>(1.0 / n);
  });
}

OV3_API _OV3_PRIM* ov_build_plant_disk(_OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  const Part part = part_of(c);
  return build_part<Disk>(part.component, entity, &kDisk, false, [&](Disk* s) {
    pack_axes(part.axes, s->axes);
    set_floats(s->center, part.origin);
    s->plane = static_cast<float>(-dot(part.origin, part.axes[2]));
    // The size is a radius: 3 at scale 0.5 gives 1.5.
    const double r = part.s1 * part.f;
    s->r = static_cast<float>(r);
    s->inverse_r = static_cast<float>(1.0 / r);
  });
}

OV3_API _OV3_PRIM* ov_build_plant_prim_kind3(_OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  const Part part = part_of(c);
  return build_part<Crossed>(part.component, entity, &kCrossed, true, [&](Crossed* s) {
    // Negated so that width x length in crossed_axes gives the frame's second axis, if the frame
    // is right-handed. Both plane constants rely on that.
    const double w[3] = {-part.axes[0][0], -part.axes[0][1], -part.axes[0][2]};
    s->width_axis = pack(w);
    s->length_axis = pack(part.axes[2]);
    set_floats(s->base, part.origin);
    s->plane_a = static_cast<float>(-dot(part.origin, part.axes[1]));
    s->plane_b = static_cast<float>(-dot(part.origin, part.axes[0]));
    s->inverse_width = static_cast<float>(1.0 / (part.s1 * part.f));
    s->inverse_length = static_cast<float>(1.0 / (part.s2 * part.f));
  });
}

OV3_API _OV3_PRIM* ov_build_plant_prim_kind10(_OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  const Part part = part_of(c);
  return build_part<Cone>(part.component, entity, &kCone, false, [&](Cone* s) {
    pack_axes(part.axes, s->axes);
    set_floats(s->base, part.origin);
    const double a = part.f / part.s1, h = part.s2 * part.f;
    // Negative against the positive a2, the opposite signs that hit_cone needs.
    s->minus_inverse_h2 = static_cast<float>(-1.0 / (h * h));
    s->a2 = static_cast<float>(a * a);
    s->h = static_cast<float>(h);
    s->a = static_cast<float>(a);
  });
}

// Takes a centre and a radius directly, for callers that have no instance; ov_build_plant_sphere
// goes through it as well.
_OV3_PRIM* ov_plant_sphere_at(_OV3_PLANT_COMPONENT* component, _OV3_ENTITY* entity, const double center[3], double r) {
  return build_part<Sphere>(component, entity, &kSphere, false, [&](Sphere* s) {
    set_floats(s->center, center);
    s->inverse_r = static_cast<float>(1.0 / r);
    s->r2 = static_cast<float>(r * r);
  });
}

OV3_API _OV3_PRIM* ov_build_plant_sphere(_OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  const Part part = part_of(c);
  return ov_plant_sphere_at(part.component, entity, part.origin, part.s1 * part.f);
}

OV3_API _OV3_PRIM* ov_build_plant_prim_kind12(_OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  const Part part = part_of(c);
  return build_part<Hemisphere>(part.component, entity, &kHemisphere, false, [&](Hemisphere* s) {
    set_floats(s->center, part.origin);
    pack_axes(part.axes, s->axes);
    const double r = part.s1 * part.f;
    s->inverse_r = static_cast<float>(1.0 / r);
    s->r2 = static_cast<float>(r * r);
    s->r = static_cast<float>(r);
  });
}

OV3_API _OV3_PRIM* ov_build_plant_prim_kind13(_OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  const Part part = part_of(c);
  return build_part<Cup>(part.component, entity, &kCup, false, [&](Cup* s) {
    pack_axes(part.axes, s->axes);
    set_floats(s->vertex, part.origin);
    const double a = part.f / part.s1, h = part.s2 * part.f;
    s->a2 = static_cast<float>(a * a);
    s->minus_inverse_2h = static_cast<float>(-1.0 / (2.0 * h));
    s->h = static_cast<float>(h);
    s->a = static_cast<float>(a);
  });
}

OV3_API _OV3_PRIM* ov_build_plant_prim_kind14(_OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  const Part part = part_of(c);
  return build_part<Flower>(part.component, entity, &kFlower, true, [&](Flower* s) {
    pack_axes(part.axes, s->axes);
    set_floats(s->apex, part.origin);
    // The rim reaches 1.25 r, so r is 0.8 of the size: 10 at scale 1 gives a side up to 8 and an
    // outer edge at 10.
    const double r = 0.8 * part.s1 * part.f, h = part.s2 * part.f;
    s->inverse_h2 = static_cast<float>(1.0 / (h * h));
    // The radial term is negative and the axial one positive, so the side's normal leans up and in
    // towards the axis.
    s->minus_inverse_r2 = static_cast<float>(-1.0 / (r * r));
    s->h = static_cast<float>(h);
    s->inverse_r = static_cast<float>(1.0 / r);
  });
}

OV3_API _OV3_PRIM* ov_build_plant_prim_kind0(_OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  const Part part = part_of(c);
  return build_part<FlatStrip>(part.component, entity, &kStrip, true, [&](FlatStrip* s) {
    s->width_axis = pack(part.axes[0]);
    set_floats(s->base, part.origin);
    const double w = part.s1 * part.f, l = part.s2 * part.f;
    s->inverse_width = static_cast<float>(1.0 / w);
    s->inverse_length = static_cast<float>(1.0 / l);
    // Must match the number of directions set below; the block has room for just this one.
    s->count = 1;
    const double step = std::trunc(l * 1000.0);
    // Held to what 16 bits of thousandths can carry: 0.25 becomes 250, and lengths above 65.535
    // stop at 65535. With one section the step is added only after the last test, so this cut does
    // not move the strip.
    s->step = static_cast<WORD>(step < 0.0 ? 0.0 : (step > 65535.0 ? 65535.0 : step));
    s->plane = static_cast<float>(-dot(part.origin, part.axes[1]));
    s->segments[0] = pack(part.axes[2]);
  });
}
