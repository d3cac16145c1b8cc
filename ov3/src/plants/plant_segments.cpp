// Tapered segments: the trunk and branches of a plant as chains of truncated cones, each capped by a
// sphere of its top radius so that consecutive segments join without gaps.
#include <cmath>
#include <cstring>

#include "ov3/mapping.h"
#include "ov3/ray.h"
#include "plants/plant_prims.h"

using namespace ov_plant;

namespace {

// One record per cone piece. The builder works out its constants once, and the intersection, box
// and texture frame all read them back after unpacking the two stored axes. With z measured from
// the base, the radius is r0 * (1 - apex_term * z), so r0 and the apex distance describe the whole
// wall.
struct Segment {
  PlantPrim head;
  DWORD axis;
  DWORD side;
  float base[3];
  float apex_term;        // 1 / distance from the base to where the branch's cone ends in a point
  // Radii are kept as reciprocals or squares, the forms the ray tests use, which spares a division
  // or root per ray.
  float inverse_r0_2;
  float r1_2;
  float inverse_r1;
  float length;
};

const Segment* seg(const _OV3_PRIM* p) { return reinterpret_cast<const Segment*>(p); }

// x along side x axis, y along the side, z along the axis.
void frame(const Segment* s, double ax[3][3]) {
  unpack(s->axis, ax[2]);
  unpack(s->side, ax[1]);
  cross(ax[1], ax[2], ax[0]);
}

// Solves the sphere quadratic with a leading coefficient of 1, so the ray direction must have unit
// length. Only the nearer root is tried.
bool top_sphere(_OV3_RAY* ray, _OV3_PRIM* p, const Segment* s, const double axis[3], double tmin, double tmax) {
  double c[3], rel[3];
  for (int a = 0; a < 3; ++a) {
    c[a] = s->base[a] + s->length * axis[a];
    rel[a] = ray->origin[a] - c[a];
  }
  const double b = 2.0 * dot(rel, ray->direction);
  const double d = b * b - 4.0 * (dot(rel, rel) - s->r1_2);
  if (d < 0.0) return false;
  const double t = (-b - std::sqrt(d)) / 2.0;
  if (!accept(ray, t, tmin, tmax, false)) return false;
  double n[3];
  for (int a = 0; a < 3; ++a) n[a] = (ray->origin[a] + t * ray->direction[a] - c[a]) * s->inverse_r1;
  record_hit(ray, p, t, n, n);
  return true;
}

// Works in the segment's frame on (x² + y²) * k = (1 - e * z)², with the ray substituted for x, y
// and z. Here o and d are local, while ax turns the normal back to world space.
bool side(_OV3_RAY* ray, _OV3_PRIM* p, const Segment* s, const double ax[3][3], const double o[3], const double d[3],
          double tmin, double tmax) {
  const double k = s->inverse_r0_2, e = s->apex_term;
  const double q = 1.0 - e * o[2];
  const double g = (d[0] * d[0] + d[1] * d[1]) * k - e * e * d[2] * d[2];
  // The ray runs parallel to a line of the wall, so the quadratic term vanishes and the division
  // by 2g below would blow up.
  if (g < 1e-10 && g > -1e-10) return false;
  const double b = 2.0 * (o[0] * d[0] + o[1] * d[1]) * k + 2.0 * q * e * d[2];
  const double c = (o[0] * o[0] + o[1] * o[1]) * k - q * q;
  const double disc = b * b - 4.0 * g * c;
  if (disc < 0.0) return false;
  // Both branches give the smaller root, since dividing by a negative g swaps their order: g = -1,
  // b = 4, c = -3 has roots 1 and 3, and the second form yields 1.
  const double t = g >= 0.0 ? (-b - std::sqrt(disc)) / (2.0 * g) : (-b + std::sqrt(disc)) / (2.0 * g);
  if (!accept(ray, t, tmin, tmax, false)) return false;
  const double x = o[0] + t * d[0], y = o[1] + t * d[1], z = o[2] + t * d[2];
  // Cuts the endless cone to this piece, which also drops hits on its mirror image beyond the
  // apex. The negated form rejects a NaN as well.
  if (!(z >= 0.0 && z < s->length)) return false;
  // Half the gradient of the wall equation; its z part tilts the normal towards the tip as the
  // branch narrows.
  double n[3] = {x * k, y * k, e * (1.0 - e * z)}, world[3];
  normalise(n);
  for (int a = 0; a < 3; ++a) world[a] = n[0] * ax[0][a] + n[1] * ax[1][a] + n[2] * ax[2][a];
  record_hit(ray, p, t, world, world);
  return true;
}

int segment_intersect(_OV3_RAY* ray, _OV3_PRIM* p, double tmin, double tmax) {
  const Segment* s = seg(p);
  double ax[3][3], o[3], d[3];
  frame(s, ax);
  const double rel[3] = {ray->origin[0] - s->base[0], ray->origin[1] - s->base[1], ray->origin[2] - s->base[2]};
  // The axes are orthonormal, so t means the same distance here as in world space.
  for (int k = 0; k < 3; ++k) o[k] = dot(rel, ax[k]), d[k] = dot(ray->direction, ax[k]);
  const double z0 = o[2], dz = d[2];
  // Position and heading along the axis decide which parts can be hit: a ray below the base
  // heading down misses, one above the top heading up can only meet the sphere, and one starting
  // between the ends and not rising tries the wall alone.
  if (z0 < 0.0 && dz <= 0.0) return 0;
  if (z0 > s->length && dz > 0.0) return top_sphere(ray, p, s, ax[2], tmin, tmax) ? 1 : 0;
  if (z0 >= 0.0 && z0 <= s->length && dz <= 0.0) return side(ray, p, s, ax, o, d, tmin, tmax) ? 1 : 0;
  if (side(ray, p, s, ax, o, d, tmin, tmax)) return 1;
  return top_sphere(ray, p, s, ax[2], tmin, tmax) ? 1 : 0;
}

int segment_bounds(_OV3_PRIM* p, double* box) {
  const Segment* s = seg(p);
  double ax[3][3];
  frame(s, ax);
  // The base radius serves for every side and pads both ends: r0 = 1 and length 5 give z from -1
  // to 6.
  const double r0 = 1.0 / std::sqrt(s->inverse_r0_2);
  start_bounds(box);
  for (double z : {-r0, s->length + r0})
    for (double i : {-r0, r0})
      for (double j : {-r0, r0}) {
        double c[3];
        for (int a = 0; a < 3; ++a) c[a] = s->base[a] + z * ax[2][a] + i * ax[0][a] + j * ax[1][a];
        grow_bounds(box, c);
      }
  return 1;
}

int segment_mapping(_OV3_PRIM* p, _OV3_MAPPING* out) {
  const Segment* s = seg(p);
  double axis[3], side_axis[3];
  unpack(s->axis, axis);
  unpack(s->side, side_axis);
  const double base[3] = {s->base[0], s->base[1], s->base[2]};
  std::memset(out, 0, sizeof *out);
  out->Type = OV3_MAPPING_CYLINDRICAL;
  ov_build_matrix_ex(axis, side_axis, base, 0.0, out->Matrix);
  out->InverseScale[0] = out->InverseScale[1] = out->InverseScale[2] = 1.0;
  return 1;
}

const _OV3_PRIM_VFT kSegment = make_table(300, segment_intersect, segment_bounds, segment_mapping, surface_front);

}  // namespace

OV3_API _OV3_PRIM* ov_build_plant_segments(_OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  const int n = c->segment_count;
  if (n <= 0) return nullptr;
  _OV3_PLANT_COMPONENT* component = c->component;
  const double R = c->base_radius, Lt = c->total_length;
  // Radius lost per unit of length. With R = 2, taper 0.5 and length 10 it is 0.1; a segment from
  // 4 to 6 then has r0 = 1.6, r1 = 1.4 and its apex 16 from its base.
  const double slope = Lt > 1e-10 ? (R - component->taper * R) / Lt : 0.0;
  _OV3_PRIM* last = nullptr;
  for (int i = 0; i < n && i < OV3_PLANT_MAX_SEGMENTS; ++i) {
    const _OV3_PLANT_FRAME& r = c->segments[i];
    void* block = allocate(component, entity, sizeof(Segment));
    // Null and -1 pass through unchanged, so the caller must test for both; segments already
    // pushed stay in the entity.
    if (failed(block)) return static_cast<_OV3_PRIM*>(block);
    auto* s = static_cast<Segment*>(block);
    s->head.head.vft = &kSegment;
    s->head.attr = component->attr;
    push(entity, &s->head.head);
    for (int a = 0; a < 3; ++a) s->base[a] = static_cast<float>(r.origin[a]);
    s->axis = pack(r.axis[2]);
    s->side = pack(r.axis[1]);
    s->length = static_cast<float>(r.length);
    // An untapered branch never reaches its apex: the segment is a cylinder.
    const double to_apex = (slope < 1e-10 && slope > -1e-10 ? 1e12 : R / slope) - r.start;
    s->apex_term = static_cast<float>(1.0 / to_apex);
    const double r0 = R - slope * r.start, r1 = R - slope * r.end;
    s->inverse_r0_2 = static_cast<float>(1.0 / (r0 * r0));
    s->r1_2 = static_cast<float>(r1 * r1);
    s->inverse_r1 = static_cast<float>(1.0 / r1);
    // Must come after the base, axes, length and inverse_r0_2 are set, because segment_bounds
    // builds the box from them.
    grow_entity(entity, &s->head.head);
    last = &s->head.head;
    if (i == 0 && (component->flags & OV3_PLANT_BASE_SPHERE)) {
      _OV3_PRIM* ball = ov_plant_sphere_at(component, entity, r.origin, r0);
      if (failed(ball)) return ball;
      if (entity->bounds) {
        // Two opposite corners of the ball's cube are enough to grow the box on all three axes.
        for (double k : {-r0, r0}) {
          const double q[3] = {r.origin[0] + k, r.origin[1] + k, r.origin[2] + k};
          grow_bounds(entity->bounds, q);
        }
      }
    }
  }
  return last;
}

// Hands over the centre line only, from base to top, without the radius. The record lives on the
// stack, so the callback must copy whatever it wants to keep.
OV3_API int ov_plant_segment_draw(_OV3_PRIM* p, OV3_DRAW_ITEM_FN item, INT_PTR user) {
  const Segment* s = seg(p);
  double axis[3];
  unpack(s->axis, axis);
  _OV3_DRAW_ITEM record;
  std::memset(&record, 0, sizeof record);
  record.kind = 2;
  record.count = 2;
  record.prim = p;
  record.user = static_cast<int>(user);
  const BYTE* rgb = s->head.attr->attr_bytes;
  for (int v = 0; v < 2; ++v) {
    for (int a = 0; a < 3; ++a) {
      record.vertex[v].position[a] = s->base[a] + (v ? s->length * axis[a] : 0.0);
      record.vertex[v].color[a] = rgb[a] / 255.0f;
    }
  }
  item(&record);
  return 1;
}
