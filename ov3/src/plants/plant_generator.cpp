// The plant generator: a definition grows from a seed into branches (chains of tapered segments) and
// parts (leaves and flowers), or scatters its parts over a groundcover tile. The geometry goes through
// the context's callbacks: the ray tracer's build primitives, other callers may draw wireframes.
#include <win32/crt.h>

#include <cmath>
#include <cstring>

#include "ov3/bitmap.h"
#include "ov3/document.h"
#include "ov3/image_file.h"
#include "ov3/material.h"
#include "ov3/matrix.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "materials/decal_nodes.h"
#include "ov3/mesh.h"
#include "ov3/sampler.h"
#include "ov3/strings.h"
#include "plants/plant_prims.h"
#include "document/document_internal.h"

#include "ov3/material_library.h"

using namespace ov_plant;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

int g_season = 0;  // the season whose materials plants take; one plant generates at a time

// The result is value * (1 + 2 * fraction * x) for a centred draw x, so the spread scales with the
// value and a value of 0 stays 0. With value 10, fraction 0.2 and x = 0.25 it gives 11.
double rand_vary(double value, double fraction) { return value + 2.0 * value * fraction * ov_rand_centered(); }
// Here the spread comes from a separate range, so an angle of 0 can still vary; rand_vary would
// leave it at 0.
double rand_around(double value, double range, double fraction) {
  return value + 2.0 * range * fraction * ov_rand_centered();
}
double uniform() { return ov_rand_unit(); }

// Multiplies by the upper 3x3 of a row-major 4x4 matrix. The product is gathered in r first
// because each row needs all three old components of v.
void rotate(const double axis[3], double angle, double v[3]) {
  double m[16] = {};
  fill_rotation_matrix(axis, angle, m);
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = m[4 * i] * v[0] + m[4 * i + 1] * v[1] + m[4 * i + 2] * v[2];
  std::memcpy(v, r, sizeof r);
}

// The flags choose which axes turn. Callers that rotate about one of the frame's own axes can pass
// false for it, as it would map to itself.
void rotate_frame(const double axis[3], double angle, double frame[3][3], bool first, bool second, bool third) {
  double a[3];
  std::memcpy(a, axis, sizeof a);  // the axis may be one of the frame's own
  if (first) rotate(a, angle, frame[0]);
  if (second) rotate(a, angle, frame[1]);
  if (third) rotate(a, angle, frame[2]);
}

// Clamps to the eight season slots, 0 to 7, so that the result can index the per-season arrays.
int season_index(int season) { return season < 0 ? 0 : (season > 7 ? 7 : season); }

// Level of detail drops the thinnest branch levels.
bool detail_drops(const _OV3_PLANT* plant, const _OV3_PLANT_INSTANCE* c) {
  const bool low = c->detail == 1 || (c->detail == 2 && !(plant->flags & 0x1));
  if (!low || c->level <= 1) return false;
  const int depth = plant->recursion_depth;
  // With depth 4, levels 3 and up go; with depth 3, only level 3; with depth 2, level 2. Levels 0
  // and 1 were already kept by the test above.
  return depth > 3 ? c->level >= depth - 1 : c->level >= depth;
}

// Bends a frame toward up, down or the horizontal; `sections` caps the cosine at 1 only and turns about
// the first axis when the frame lies exactly along up.
void bend(const _OV3_PLANT* plant, const _OV3_PLANT_COMPONENT* comp, int n, double frame[3][3], bool sections) {
  if (comp->bend_mode == 0) return;
  // reset_run stored the instance's third axis here before pl_plant tilted it, so bends refer to
  // the up direction of the placement and not to the stem's own lean.
  const double up[3] = {plant->frame[8], plant->frame[9], plant->frame[10]};
  double c = dot(frame[2], up);
  double axis[3];
  if (sections) {
    if (c > 1.0) c = 1.0;
    if (std::fabs(c) == 1.0) {
      std::memcpy(axis, frame[0], sizeof axis);
    } else {
      cross(up, frame[2], axis);
    }
  } else {
    // Rounding can push the dot product of two unit vectors past 1, where acos has no result, so
    // the cosine is held just inside the range.
    c = c > 0.9999999999 ? 0.9999999999 : (c < -0.9999999999 ? -0.9999999999 : c);
    cross(up, frame[2], axis);
  }
  const double len = std::sqrt(dot(axis, axis));
  // A frame parallel to up gives a zero cross product and no axis to turn about; it stays as it is
  // instead of being divided by zero.
  if (len == 0.0) return;
  for (double& x : axis) x /= len;
  // Each segment turns through the fraction k of the angle that still separates it from its goal.
  // With strength 1 and 12 segments k is 0.5, so in mode 1 a frame 90 degrees from up moves to 45,
  // the next to 22.5.
  const double k = comp->bend_strength * 6.0 / n;
  double angle = 0.0;
  if (comp->bend_mode == 1) angle = -k * std::acos(c);
  else if (comp->bend_mode == 2) angle = k * std::acos(-c);
  else if (comp->bend_mode == 3) angle = -k * (std::acos(c) - kPi / 2);
  rotate_frame(axis, angle, frame, true, true, true);
}

// Declared early because grow_child and these two call each other. Their results share one code: 1
// is done, 2 is nothing drawn but carry on, 0 is a failure such as no memory, and -1 is the object
// limit. Callers test for less than 1 and pass that value up, which ends the whole plant.
int grow_component(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c, void* user);
int place_parts(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c, void* user);

// Segment i's frame, its length still to set: the instance's own frame for the first, else the
// one before it bent (as sections or as a branch) and moved on by that segment's length.
_OV3_PLANT_FRAME& follow_segment(const _OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c, int i, int n, bool sections) {
  _OV3_PLANT_FRAME& r = c->segments[i];
  if (i == 0) {
    std::memcpy(r.origin, c->origin, sizeof r.origin);
    std::memcpy(r.axis, c->axis, sizeof r.axis);
    return r;
  }
  // Reads the previous record's axes and length, so callers must fill the records in rising order
  // and set each length before asking for the next.
  const _OV3_PLANT_FRAME& prev = c->segments[i - 1];
  std::memcpy(r.axis, prev.axis, sizeof r.axis);
  bend(plant, c->component, n, r.axis, sections);
  for (int a = 0; a < 3; ++a) r.origin[a] = prev.origin[a] + prev.axis[2][a] * prev.length;
  return r;
}

// The branch's segment records, then presence, level of detail and the segment callback.
int grow_axis(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c, void* user) {
  _OV3_PLANT_COMPONENT* comp = c->component;
  int n = 1;
  // A branch that neither bends nor twists is drawn as one segment, whatever count the definition
  // gives, unless the instance forces the split.
  const bool shaped = comp->bend_mode != 0 || comp->twist1 != 0.0f || comp->twist2 != 0.0f || c->force_segments;
  if (comp->segment_counts[0] != 1 && shaped) n = comp->segment_counts[0];
  // The context holds 64 records: a definition asking for more is refused rather than overrun it.
  if (n > OV3_PLANT_MAX_SEGMENTS || n < 0) return 0;
  // Length follows from thickness: ratio 40 and base radius 0.05 give 2 before variation. With a
  // length scale of 0.5 and 4 segments, each one is nominally 0.25 long.
  const double L = rand_vary(comp->length_ratio * c->base_radius, comp->length_variation);
  const double nominal = n > 0 ? L * c->length_scale / n : 0.0;
  double total = 0.0;
  for (int i = 0; i < n; ++i) {
    _OV3_PLANT_FRAME& r = follow_segment(plant, c, i, n, false);
    r.length = comp->segment_length_variation != 0.0f ? rand_vary(nominal, comp->segment_length_variation) : nominal;
    r.start = total;
    r.end = total + r.length;
    total = r.end;
  }
  // Twisting is a second pass over finished records. It turns each segment on its own and is not
  // handed on to the directions of later segments, which were derived from the untwisted frames.
  for (int i = 0; i < n; ++i) {
    _OV3_PLANT_FRAME& r = c->segments[i];
    if (comp->twist1 != 0.0f)
      rotate_frame(r.axis[0], (rand_vary(1.0, comp->twist1) - 1.0) * kPi / 4, r.axis, false, true, true);
    if (comp->twist2 != 0.0f)
      rotate_frame(r.axis[1], (rand_vary(1.0, comp->twist2) - 1.0) * kPi / 4, r.axis, true, false, true);
    // The twist moved this segment's far end, so the next one is joined to it again; otherwise
    // gaps would open along the branch.
    if (i + 1 < n)
      for (int a = 0; a < 3; ++a) c->segments[i + 1].origin[a] = r.origin[a] + r.axis[2][a] * r.length;
  }
  c->segment_count = n;
  c->total_length = total;

  double p = comp->season_presence[season_index(c->season)];
  // Density thins only level 2 and beyond, so the trunk and its first branches do not depend on
  // it.
  if (c->level >= 2) p *= plant->branch_density;
  // Drawn before any of the tests, so an absent or dropped branch uses up the same draw here as a
  // visible one.
  const double u = uniform();
  // The separate test for zero matters because a draw of exactly 0 would pass p < u. The absent
  // bit is copied into the children with the instance, so the whole subtree stays undrawn, while
  // result 2 lets the walk go on over the segment records filled above.
  if ((c->state & 1) || p == 0.0 || p < u) {
    c->state |= 1;
    return 2;
  }
  // Unlike absence, these cases leave the state bit alone: the branch itself is not drawn, but its
  // children may still be.
  if ((comp->flags & OV3_PLANT_NO_GEOMETRY) || detail_drops(plant, c)) return 2;
  return c->segment_fn ? c->segment_fn(c, user) : 1;
}

// The running position of one child component along its parent. Distances are measured from the
// parent's base, and segment is the record that contains the current distance. For whorls count
// restarts at each step; for the other kinds it runs on.
struct Cursor {
  const _OV3_PLANT_INSTANCE* parent;
  int segment;
  double distance;
  double start;
  double inverse_span;
  double azimuth;
  double start_azimuth;
  int count;
  double step;
};

// Only walks forward, which is enough because placement ends as soon as a step fails to increase
// the distance. The last segment also takes whatever lies beyond its end.
void find_segment(Cursor& k) {
  const _OV3_PLANT_INSTANCE* p = k.parent;
  while (k.segment < p->segment_count - 1 && k.distance > p->segments[k.segment].end) ++k.segment;
}

Cursor start_placement(const _OV3_PLANT_INSTANCE* parent, const _OV3_PLANT_COMPONENT* child) {
  Cursor k{};
  k.parent = parent;
  double s = child->start_fraction;
  // Pruning the trunk moves the start up through the part that remains: a start of 0.2 with prune
  // 0.5 becomes 0.6.
  if (parent->level == 0) s += (1.0 - s) * parent->prune;
  const double total = parent->total_length;
  k.start = rand_vary(s, child->start_variation) * total;
  k.distance = k.start;
  const double span = total - k.start;
  k.inverse_span = span != 0.0 ? 1.0 / span : 1e12;
  k.segment = 0;
  find_segment(k);
  k.start_azimuth = rand_around(child->start_azimuth, kTwoPi, child->start_azimuth_variation);
  k.azimuth = k.start_azimuth;
  // Spreads a whorl evenly, 4 children standing 90 degrees apart; a count of 0 or less takes a
  // full turn instead of dividing by it.
  k.step = child->per_whorl > 0 ? kTwoPi / child->per_whorl : kTwoPi;
  return k;
}

// Steps along the parent; whether the distance before the step was short of the end. A step that does
// not move forward ends the placement as the end would, so that no definition loops for ever.
bool advance(Cursor& k, const _OV3_PLANT_COMPONENT* child, bool* stuck) {
  const double total = k.parent->total_length;
  const double before = k.distance;
  double d = before + rand_vary(child->spacing, child->spacing_variation);
  // Clamping to the tip gives the last children a place there. With length 10, distance 9 and
  // spacing 3 the step lands on 10 and returns true; the next call cannot move, so it reports
  // stuck and returns false.
  d = d < 0.0 ? 0.0 : (d > total ? total : d);
  *stuck = !(d > before);
  k.distance = d;
  find_segment(k);
  return before < total;
}

double parent_radius_at(const _OV3_PLANT_INSTANCE* parent, double distance) {
  const double total = parent->total_length;
  // Interpolates linearly from the base radius to taper times it: radius 0.1 with taper 0.5 gives
  // 0.075 halfway. A parent without length counts as its base.
  const double f = total != 0.0 ? distance / total : 0.0;
  const double R = parent->base_radius;
  return (1.0 - f) * R + f * parent->component->taper * R;
}

int grow_child(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c, void* user) {
  return (c->component->flags & OV3_PLANT_PART) ? place_parts(plant, c, user) : grow_component(plant, c, user);
}

int place_children(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* parent, _OV3_PLANT_COMPONENT* child, Cursor& k,
                   void* user) {
  const int kind = child->branching;
  // Kind 6 has no children along the parent; apical_child places its single one at the tip. Result
  // 2 lets branch_children go on to that call.
  if (kind == 6) return 2;
  const double total = parent->total_length;
  // One instance is allocated per call and reused for each child, so the recursion does not put a
  // full set of segment records on the stack at every level.
  auto* c = static_cast<_OV3_PLANT_INSTANCE*>(ov_malloc(sizeof(_OV3_PLANT_INSTANCE)));
  if (!c) return 0;
  int result = 1;
  bool first = true;
  for (;;) {
    // Copied afresh for each child, because growing the previous one overwrote the segments, the
    // state and the lengths in it.
    std::memcpy(c, parent, sizeof *c);
    c->component = child;
    bool stuck = false, last = false;
    double azimuth = 0.0;
    // Whorls: per_whorl children share one distance, and only when the whorl is full does the
    // cursor step on and the count restart.
    if (kind == 1) {
      if (!first && k.count >= child->per_whorl) {
        if (!advance(k, child, &stuck) || stuck) break;
        k.count = 0;
        k.azimuth = 0.0;
      }
      azimuth = rand_around(k.count * k.step, k.step, child->azimuth_variation) + k.start_azimuth;
      ++k.count;
    } else if (kind == 2 || kind == 3) {
      // Pairs: symmetrical children step on every second one, alternating ones on each; the last pair
      // or child stands at the tip.
      const bool even = (k.count & 1) == 0;
      if (!first && (kind == 3 || even)) {
        advance(k, child, &stuck);
        if (stuck) break;
      }
      if (even) {
        // The two children of a pair mirror each other. With no start azimuth or variation, a step
        // of 30 degrees puts the first at 90 + 30 = 120 and the second at 120 + (180 - 60) = 240,
        // equally far from 180.
        k.azimuth = rand_around(child->azimuth_step, kPi / 2, child->azimuth_variation) + k.start_azimuth + kPi / 2;
      } else {
        k.azimuth += rand_around(kPi - 2.0 * child->azimuth_step, kPi / 2, child->azimuth_variation);
      }
      azimuth = k.azimuth;
      ++k.count;
      last = (kind == 3 || !even) && k.distance >= total;
    } else {
      if (!first) {
        advance(k, child, &stuck);
        if (stuck) break;
      }
      // Each child adds its step to the running azimuth, so the children wind round the parent,
      // and variation accumulates from one to the next.
      k.azimuth += rand_vary(child->azimuth_step, child->azimuth_variation);
      azimuth = k.azimuth;
      ++k.count;
      last = k.distance >= total;
    }
    first = false;

    // t runs from 0 at the first child to 1 at the parent's tip and blends both angle and length:
    // base angle 60 and tip angle 20 give 40 at t = 0.5.
    const double t = (k.distance - k.start) * k.inverse_span;
    const double angle = rand_vary((1.0 - t) * child->base_angle + t * child->tip_angle, child->angle_variation);
    const _OV3_PLANT_FRAME& seg = parent->segments[k.segment];
    std::memcpy(c->axis, seg.axis, sizeof c->axis);
    // The tilt has to come before the turn. Tilting leans the child away from the parent, then the
    // azimuth carries that lean round; in the other order each child would lean to the same side.
    rotate_frame(seg.axis[0], angle, c->axis, false, true, true);
    rotate_frame(seg.axis[2], azimuth, c->axis, true, true, true);
    if (kind == 2 || kind == 3) {
      double second[3];
      // Pairs get a rebuilt frame: the second axis is square to both parent and child, and the
      // first follows from the other two. The count has already been raised, so it is odd for the
      // first of a pair, whose second axis is flipped to mirror its partner.
      cross(seg.axis[2], c->axis[2], second);
      normalise(second);
      if (k.count & 1)
        for (double& x : second) x = -x;
      std::memcpy(c->axis[1], second, sizeof second);
      cross(c->axis[1], c->axis[2], c->axis[0]);
    }
    const double r = parent_radius_at(parent, k.distance) * child->radius_ratio;
    // Keeps only the part of the child's direction that lies across the parent. The origin is then
    // shifted that way by 0.8 of the child's radius from the parent's centre line.
    double out[3] = {dot(c->axis[2], parent->axis[0]), dot(c->axis[2], parent->axis[1]), 0.0};
    double push_dir[3] = {out[0] * parent->axis[0][0] + out[1] * parent->axis[1][0],
                          out[0] * parent->axis[0][1] + out[1] * parent->axis[1][1],
                          out[0] * parent->axis[0][2] + out[1] * parent->axis[1][2]};
    normalise(push_dir);
    for (int a = 0; a < 3; ++a)
      c->origin[a] = seg.origin[a] + (k.distance - seg.start) * seg.axis[2][a] + 0.8 * r * push_dir[a];
    c->base_radius = r;
    // The floor is written back into the component and keeps children at the tip from shrinking to
    // no length. With a tip scale of 0.2, a child at t = 0.5 gets 0.6.
    if (child->tip_length_scale < 0.01f) child->tip_length_scale = 0.01f;
    const double scale = (1.0 - t) + t * child->tip_length_scale;
    parent->length_scale = scale;
    c->length_scale = scale;
    c->level = parent->level + 1;
    result = grow_child(plant, c, user);
    // Breaks instead of returning so that the instance is freed below; a result of 2 from a child
    // is turned into 1.
    if (result < 1) break;
    result = 1;
    if (last) break;
  }
  ov_free(c);
  return result;
}

int apical_child(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* parent, _OV3_PLANT_COMPONENT* child, void* user) {
  if (!(child->growth_flags & 1) && child->branching != 6) return 1;
  // Without a segment there is no tip to continue from, which is not an error.
  if (parent->segment_count < 1) return 1;
  auto* c = static_cast<_OV3_PLANT_INSTANCE*>(ov_malloc(sizeof(_OV3_PLANT_INSTANCE)));
  if (!c) return 0;
  std::memcpy(c, parent, sizeof *c);
  c->component = child;
  const _OV3_PLANT_FRAME& last = parent->segments[parent->segment_count - 1];
  std::memcpy(c->axis, last.axis, sizeof c->axis);
  // Only parts are tilted at the tip; a branch keeps the last segment's direction and carries on
  // straight from it.
  if (child->flags & OV3_PLANT_PART)
    rotate_frame(c->axis[0], rand_vary(child->tip_angle, child->angle_variation), c->axis, false, true, true);
  for (int a = 0; a < 3; ++a)
    c->origin[a] = last.origin[a] + (parent->total_length - last.start) * last.axis[2][a];
  if (child->tip_length_scale < 0.01f) child->tip_length_scale = 0.01f;
  parent->length_scale = child->tip_length_scale;
  // The parent's radius at its tip times the ratio, so a ratio of 1 continues the branch without a
  // step in thickness.
  c->base_radius = child->radius_ratio * parent->component->taper * parent->base_radius;
  c->level = parent->level + 1;
  const int result = grow_child(plant, c, user);
  ov_free(c);
  return result;
}

int branch_children(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* parent, _OV3_PLANT_COMPONENT* child, void* user) {
  // The cursor reads the parent's total length and segment records, so the parent's axis must have
  // been grown first.
  Cursor k = start_placement(parent, child);
  const int result = place_children(plant, parent, child, k, user);
  if (result < 1) return result;
  return apical_child(plant, parent, child, user);
}

int grow_component(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c, void* user) {
  // The axis comes first because children are placed on its records. Result 2, an undrawn axis,
  // still goes on to the children.
  const int axis = grow_axis(plant, c, user);
  if (axis < 1) return axis;
  _OV3_PLANT_COMPONENT* comp = c->component;
  // Leaves that run out of memory or reach the limit end the plant as branches do.
  for (_OV3_PLANT_COMPONENT* b : {comp->branch, comp->part})
    for (; b; b = b->next) {
      const int r = branch_children(plant, c, b, user);
      if (r < 1) return r;
    }
  return 1;
}

int place_parts(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c, void* user) {
  _OV3_PLANT_COMPONENT* comp = c->component;
  const double u = uniform();
  const double p = comp->season_presence[season_index(c->season)] * plant->foliage_density;
  // Capping the variation below 1 keeps the size factor above zero for draws between -0.5 and 0.5.
  double scale = rand_vary(1.0, comp->part_size_variation < 0.999f ? comp->part_size_variation : 0.999);
  // Kept in the shared component for ov_plant_add_leaf to read, so it holds only until the next
  // part of this component is placed.
  comp->current_stalk_offset = rand_vary(comp->stalk_offset, comp->stalk_offset_variation);
  const bool medium = c->detail == 2 && !(plant->flags & 0x1);
  // Lower detail shows fewer but larger parts. Half are kept at medium, and a size factor of the
  // square root of 2 doubles each area to make up for it; low detail keeps an eighth at 1.7 times
  // the size.
  if (medium) scale *= 1.414213562373;
  if (c->detail == 1) scale *= 1.7;
  if ((c->state & 1) || (comp->flags & OV3_PLANT_NO_GEOMETRY) || p == 0.0 || p < u) return 2;
  // Here u is at most p, so u / p spreads over 0 to 1 and the presence draw serves again for
  // thinning. With p = 0.8 and u = 0.3 the ratio is 0.375: kept at medium detail, dropped at low.
  if (medium && u / p > 0.5) return 2;
  if (c->detail == 1 && u / p > 0.125) return 2;
  c->part_scale = scale;
  if (comp->shape_kind != 1) {
    c->section = 0;
    return c->part_fn ? c->part_fn(c, user) : 1;
  }
  int n = 1;
  if (comp->bend_mode != 0) n = comp->segment_counts[0];
  if (n > OV3_PLANT_MAX_SEGMENTS || n < 0) return 0;
  // The part's length is shared equally among its sections, which bend one after another as a
  // branch does; without bending there is a single section.
  const double length = n > 0 ? comp->shape_size[1] * scale / n : 0.0;
  for (int i = 0; i < n; ++i) {
    _OV3_PLANT_FRAME& r = follow_segment(plant, c, i, n, true);
    r.length = length;
    r.start = i * length;
    r.end = r.start + length;
  }
  c->segment_count = n;
  for (int i = 0; i < n; ++i) {
    // Tells the callback which record to build, as it is called once per section with the same
    // instance.
    c->section = i;
    const int r = c->part_fn ? c->part_fn(c, user) : 1;
    if (r < 1) return r;
  }
  return 1;
}

// Must run before the instance's axes are tilted, as it records them as the plant's frame, and
// before the first random draw, as it seeds the runtime's generator from the instance.
void reset_run(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c) {
  for (int& n : plant->counters) n = 0;
  crt_srand(static_cast<unsigned>(c->seed));
  c->length_scale = 1.0;
  // The bounds start as an inverted, empty box, low ends above high ends.
  for (int a = 0; a < 3; ++a) plant->bounds[a] = 1e12, plant->bounds[a + 3] = -1e15;
  std::memset(plant->frame, 0, sizeof plant->frame);
  std::memset(plant->frame_transposed, 0, sizeof plant->frame_transposed);
  // Stores the axes as rows in one matrix and as columns in the other; for unit axes at right
  // angles the second is the inverse rotation.
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) {
      plant->frame[4 * r + k] = c->axis[r][k];
      plant->frame_transposed[4 * k + r] = c->axis[r][k];
    }
  plant->frame[15] = plant->frame_transposed[15] = 1.0;
}

// The builder of a part's shape kind.
_OV3_PRIM* build_part(_OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  switch (c->component->shape_kind) {
    case 1: return ov_build_plant_prim_kind1(c, entity);
    case 2: return ov_build_plant_disk(c, entity);
    case 3: return ov_build_plant_prim_kind3(c, entity);
    case 10: return ov_build_plant_prim_kind10(c, entity);
    case 11: return ov_build_plant_sphere(c, entity);
    case 12: return ov_build_plant_prim_kind12(c, entity);
    case 13: return ov_build_plant_prim_kind13(c, entity);
    case 14: return ov_build_plant_prim_kind14(c, entity);
    default: return ov_build_plant_prim_kind0(c, entity);
  }
}

void count(_OV3_ENTITY* entity, int index, int n) {
  // Either counter may be missing, so each is checked on its own.
  if (entity->counters) entity->counters[index] += n;
  if (entity->prim_counter) *entity->prim_counter += n;
}

_OV3_MATERIAL_REF* new_entry(_OV3_DOCUMENT* doc, const WCHAR* key) {
  auto* e = static_cast<_OV3_MATERIAL_REF*>(ov_calloc(1, sizeof(_OV3_MATERIAL_REF)));
  if (!e) return nullptr;
  if (!key) {
    e->material = ov_build_fake_material();
  } else {
    // Each buffer has room for the whole key and its terminator, since neither half can be longer
    // than the key.
    const size_t n = u16len(key) + 1;
    auto* library = static_cast<WCHAR*>(ov_calloc(static_cast<int>(n), sizeof(WCHAR)));
    auto* name = static_cast<WCHAR*>(ov_calloc(static_cast<int>(n), sizeof(WCHAR)));
    if (library && name && ov_split_fullkey(key, library, name)) {
      e->library = library;
      e->name = name;
      e->material = ov_load_from_library(name, library);
    } else {
      // A key that cannot be split leaves an entry without a material rather than failing; only a
      // failed allocation of the entry itself returns null.
      ov_free(library);
      ov_free(name);
    }
  }
  // The document's list owns the entry from here on, and ov_free_plant_materials releases it.
  e->next = doc->plant_materials;
  doc->plant_materials = e;
  return e;
}

int prepare_tree(_OV3_PLANT* plant, _OV3_PLANT_COMPONENT* comp, _OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  // Siblings are walked by the loop, branches and parts by recursion, so each component has its
  // attributes before growth begins.
  for (; comp; comp = comp->next) {
    void* block = ov_new_limited_object(plant, entity->memory, sizeof(_OV3_PLANT_ATTR));
    if (!block) return 0;
    // An address of -1 marks the object limit and not a block, so it must be caught before the
    // cast and passed on as a result of its own.
    if (block == reinterpret_cast<void*>(-1)) return -1;
    auto* a = static_cast<_OV3_PLANT_ATTR*>(block);
    const int flags = comp->season_flags[season_index(g_season)];
    // Season bit 1 replaces the main material and bit 2 the second one; without them the
    // component's own apply, the second only if its flag is set.
    const WCHAR* key = (flags & 1) ? comp->season_material[season_index(g_season)] : comp->material;
    const WCHAR* second = (flags & 2) ? comp->season_second_material[season_index(g_season)]
                                      : ((comp->flags & OV3_PLANT_SECOND_MATERIAL) ? comp->second_material : nullptr);
    if (c->document) {
      a->front = new_entry(c->document, key);
      if (!a->front) return 0;
      // Without a second material both sides share one entry, so the list gets no duplicate.
      a->back = second ? new_entry(c->document, second) : a->front;
      if (!a->back) return 0;
    }
    a->flags = 0x200;
    if (comp->part_bitmap && comp->part_bitmap[0] && c->detail > 1 && c->document) {
      auto* request = static_cast<_OV3_IMAGE_FILE*>(ov_calloc(1, sizeof(_OV3_IMAGE_FILE)));
      if (request) {
        lstrcpynW(request->path, comp->part_bitmap, OV3_IMAGE_PATH_CHARS);
        a->cutout = ov_read_bitmap(request, &c->document->material_bitmaps);
        ov_free(request);
      }
    }
    a->options = (comp->flags & OV3_PLANT_TEXTURE_FRAME) ? 1 : 0;
    // The plant's object lays its decals over every part, as it would over a mesh.
    const _OV3_OBJECT_PROPERTIES* props = entity->properties;
    if (props && props->decals) {
      _OV3_PRIM_ATTR_DECALS* node =
          ov_make_decal_node(c->document, static_cast<const _OV3_DECAL*>(props->decals), entity->memory);
      if (!node) return 0;
      node->head.next = a->attrs;
      a->attrs = &node->head;
    }
    std::memcpy(a->attr_bytes, entity->attr_bytes, 4);
    comp->attr = a;
    int r = prepare_tree(plant, comp->branch, c, entity);
    if (r < 1) return r;
    r = prepare_tree(plant, comp->part, c, entity);
    if (r < 1) return r;
  }
  return 1;
}

}  // namespace

// ---- Growing ------------------------------------------------------------------------------------------------

OV3_API int pl_plant(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c, void* user) {
  reset_run(plant, c);
  if (c->base_radius < plant->min_radius) c->base_radius = plant->min_radius;
  // Tested after the minimum, so the maximum wins should the two limits cross.
  if (c->base_radius > plant->max_radius) c->base_radius = plant->max_radius;
  if (!plant->root) return 2;
  // Shifts the origin along the instance's up axis before the tilt below changes that axis.
  if (plant->flags & 0x2)
    for (int a = 0; a < 3; ++a) c->origin[a] += plant->creeper_offset * c->axis[2][a];
  const _OV3_PLANT_COMPONENT* root = plant->root;
  double third[3];
  // Saved because the tilt changes the third axis: the spin must go about the original upright
  // one, so that it decides the direction in which the stem leans.
  std::memcpy(third, c->axis[2], sizeof third);
  rotate_frame(c->axis[0], rand_vary(root->base_angle, root->angle_variation), c->axis, false, true, true);
  rotate_frame(third, rand_around(root->start_azimuth, kTwoPi, root->start_azimuth_variation), c->axis, true, true, true);
  // Runs before any growth, since the callback can set up what the geometry needs, as
  // ov_plant_prepare_materials does with the attributes.
  if (c->prepare_fn) {
    const int r = c->prepare_fn(plant, c, user);
    if (r < 1) return r;
  }
  for (_OV3_PLANT_COMPONENT* comp = plant->root; comp; comp = comp->next) {
    c->component = comp;
    const int r = grow_component(plant, c, user);
    if (r < 1) return r;
  }
  return 1;
}

OV3_API int pl_groundcover(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c, void* user) {
  reset_run(plant, c);
  if (!plant->root) return 2;
  double e1[3], e2[3], e3[3], n[3];
  for (int a = 0; a < 3; ++a) {
    e1[a] = c->tile[1][a] - c->tile[0][a];
    e2[a] = c->tile[2][a] - c->tile[0][a];
    e3[a] = c->tile[2][a] - c->tile[1][a];
  }
  cross(e1, e2, n);
  double area = std::sqrt(dot(n, n));
  // The cross product gives the area of a parallelogram, which is what type 4 covers; other tiles
  // are triangles with half of it.
  if (c->tile_type != 4) area *= 0.5;
  // 300 instances per unit of area for each root component, so a tile of area 0.5 gets 150 of
  // each. The cap is applied while still a double, because an oversized value could not be
  // converted.
  const double wanted = std::trunc(300.0 * area);
  const long long instances = wanted > 2e9 ? 2000000000LL : static_cast<long long>(wanted);
  c->component = plant->root;
  if (c->prepare_fn) {
    const int r = c->prepare_fn(plant, c, user);
    if (r < 1) return r;
  }
  auto* k = static_cast<_OV3_PLANT_INSTANCE*>(ov_malloc(sizeof(_OV3_PLANT_INSTANCE)));
  if (!k) return 0;
  int result = 1;
  for (_OV3_PLANT_COMPONENT* comp = plant->root; comp && result >= 1; comp = comp->next) {
    for (long long i = 0; i < instances; ++i) {
      std::memcpy(k, c, sizeof *k);
      k->component = comp;
      const double h = rand_vary(comp->spacing, comp->spacing_variation);
      if (c->tile_type == 4) {
        const double u = ov_rand_centered() + 0.5, v = ov_rand_centered() + 0.5;
        // Walks u along the first edge and v along the second. Positions are measured from the
        // instance's origin, so that has to be the tile's first corner for them to land on the
        // tile.
        for (int a = 0; a < 3; ++a) k->origin[a] = c->origin[a] + u * e1[a] + v * e3[a];
      } else {
        const double r1 = ov_rand_centered() + 0.5, r2 = ov_rand_centered() + 0.5;
        // The square root evens out the spread: lines of constant s shrink towards the second
        // corner, and a plain uniform s would crowd points there. With r1 = 0.75 and r2 = 0.5 the
        // weights are 0.5 on e1 and 0.25 on e2.
        const double s = std::sqrt(1.0 - r1);
        for (int a = 0; a < 3; ++a) k->origin[a] = c->origin[a] + (1.0 - s) * e1[a] + r2 * s * e2[a];
      }
      // Raised along up before the tilt; spacing serves as a height here, not as a distance
      // between children.
      for (int a = 0; a < 3; ++a) k->origin[a] += h * k->axis[2][a];
      const double spin = rand_around(comp->start_azimuth, kTwoPi, comp->start_azimuth_variation);
      const double tilt = rand_vary(comp->base_angle, comp->angle_variation);
      rotate_frame(k->axis[0], tilt, k->axis, false, true, true);
      // This turns about the part's own, already tilted axis, unlike pl_plant, which spins about
      // the upright one.
      rotate_frame(k->axis[2], spin + kPi / 2, k->axis, true, true, true);
      // Root components are placed directly as parts, so no branches are grown for a groundcover.
      const int r = place_parts(plant, k, user);
      if (r < 1) {
        result = r;
        break;
      }
    }
  }
  ov_free(k);
  return result;
}

namespace {

int run_definition(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c, void* user) {
  // The depth and the densities must be in the plant before growth, as detail_drops, grow_axis and
  // place_parts read them from there.
  plant->recursion_depth = ov_pl_get_recursion_depth(plant);
  plant->foliage_density = c->foliage_density;
  plant->branch_density = c->branch_density;
  return (plant->flags & 0x4) ? pl_groundcover(plant, c, user) : pl_plant(plant, c, user);
}

void install_callbacks(_OV3_PLANT_INSTANCE* c) {
  c->prepare_fn = ov_plant_prepare_materials;
  c->segment_fn = ov_plant_add_segment;
  c->part_fn = ov_plant_add_leaf;
  // prepare_tree picks its materials by this value and not by the instance's season, so it has to
  // be set before growth starts.
  g_season = season_index(c->season);
}

}  // namespace

OV3_API int ov_generate_plant(const WCHAR* name, const WCHAR* library, _OV3_PLANT_INSTANCE* c, void* user) {
  if (!c) return 0;
  _OV3_PLANT* plant = ov_load_plant_from_library(name, library);
  if (!plant) return 0;
  // Uses whatever callbacks the instance already holds. Null ones are skipped, so the plant still
  // grows but builds nothing.
  const int result = run_definition(plant, c, user);
  free_plant(plant);
  return result;
}

OV3_API int ov_create_plant(const WCHAR* name, const WCHAR* library, _OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  if (!c) return 0;
  install_callbacks(c);
  ov_document_geometry_added(c->document);
  return ov_generate_plant(name, library, c, entity);
}

// Like ov_create_plant, but for a definition that is already loaded; it is not freed here and
// stays with the caller.
OV3_API int ov_grow_plant(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  if (!plant || !c) return 0;
  install_callbacks(c);
  ov_document_geometry_added(c->document);
  return run_definition(plant, c, entity);
}

// ---- The ray tracer's callbacks -----------------------------------------------------------------------------

OV3_API int ov_plant_add_segment(_OV3_PLANT_INSTANCE* c, void* user) {
  auto* entity = static_cast<_OV3_ENTITY*>(user);
  _OV3_PRIM* last = ov_build_plant_segments(c, entity);
  if (!last) return 0;
  if (last == reinterpret_cast<_OV3_PRIM*>(-1)) return -1;
  count(entity, OV3_COUNT_PLANT_SEGMENTS, c->segment_count);
  return 1;
}

OV3_API int ov_plant_add_leaf(_OV3_PLANT_INSTANCE* c, void* user) {
  auto* entity = static_cast<_OV3_ENTITY*>(user);
  // The stalk moves the part along its own length; a sectioned leaf moves every section by the offset
  // drawn for its first one.
  double saved[3];
  _OV3_PLANT_FRAME& r = c->segments[c->section];
  const bool sectioned = c->component->shape_kind == 1;
  double* origin = sectioned ? r.origin : c->origin;
  const double* along = sectioned ? r.axis[2] : c->axis[2];
  std::memcpy(saved, origin, sizeof saved);
  for (int a = 0; a < 3; ++a) origin[a] += c->component->current_stalk_offset * along[a];
  _OV3_PRIM* prim = build_part(c, entity);
  // Restored before the result is checked, so the shift neither outlives this call nor remains
  // after a failure.
  std::memcpy(origin, saved, sizeof saved);
  if (!prim) return 0;
  if (prim == reinterpret_cast<_OV3_PRIM*>(-1)) return -1;
  count(entity, OV3_COUNT_PLANT_PARTS, 1);
  return 1;
}

OV3_API int ov_plant_prepare_materials(_OV3_PLANT* plant, _OV3_PLANT_INSTANCE* c, void* user) {
  return prepare_tree(plant, plant->root, c, static_cast<_OV3_ENTITY*>(user));
}

OV3_API int ov_free_plant_materials(_OV3_DOCUMENT* doc) {
  if (!doc) return 1;
  // The setting is switched on only while the materials are released, then put back to what the
  // caller had.
  const int cached = ov_bitmap_ui_not_cached();
  ov_set_bitmap_ui_not_cached(1);
  ov_free_material_refs(doc->plant_materials);
  ov_set_bitmap_ui_not_cached(cached);
  // Cleared so that a second call or a new plant starts from an empty list. Attributes from
  // prepare_tree still point at the old entries and must not be used after this.
  doc->plant_materials = nullptr;
  return 1;
}

OV3_API int ov_plants_init(void) { return 1; }
