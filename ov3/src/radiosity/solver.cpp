// The radiosity solver: progressive shooting that gathers at mesh vertices. A shot takes one source
// (a light, the daylight pass, or a patch side that holds unshot reflected light, made into a
// temporary triangle light) and adds what it sends to every vertex that can see it. Between batches
// the received light becomes the patches' unshot light, the brightest sides are chosen to shoot
// next, and elements across which the light changes too much are subdivided.
#include "radiosity/solver_internal.h"

#include "core/core_state.h"
#include "core/source_luminance.h"
#include "ov3/colour.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/rad_vertex_lock.h"
#include "ov3/ray.h"
#include "ov3/shading.h"
#include "ov3/tone.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace ov_rad {

namespace {

constexpr double kInvPi = 0.318309886184;
constexpr double kPi = 3.14159265358979323846;

double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Direct records are cut from the document's element list, which the workers share.
std::mutex g_direct_lock;
// It is recursive, so a thread that already holds it through ov_lock_rad_vertices may take it
// again. after_batch and prepare hold it over the whole vertex update, so a reader that takes the
// same lock cannot see half-written front and back colours.
std::recursive_mutex g_vertex_colour_lock;

// Called with the vertex's lock held.
_OV3_RMESH_DIRECT* direct_record(_OV3_DOCUMENT* doc, _OV3_RMESH_VERTEX* v) {
  // The record is made on first need and then stays with the vertex; new_solution only zeroes it.
  // The vertex lock covers the test for null, while the inner lock covers the shared allocator.
  // The order is vertex lock first, then g_direct_lock.
  if (!v->direct) {
    std::lock_guard<std::mutex> hold(g_direct_lock);
    v->direct = static_cast<_OV3_RMESH_DIRECT*>(ov_new_initialized_object(doc->element_memory, sizeof(_OV3_RMESH_DIRECT)));
  }
  return v->direct;
}

// The vertex's reserved word serves as a spin lock: 0 is free, 1 is held. A waiter burns processor
// time until the holder stores 0, so the lock should cover only short additions and no ray
// tracing. The acquire here pairs with the release in unlock_vertex, which makes the previous
// holder's sums visible.
void lock_vertex(_OV3_RMESH_VERTEX* v) {
  std::atomic_ref<int32_t> word(v->reserved);
  while (word.exchange(1, std::memory_order_acquire) != 0) {
  }
}
void unlock_vertex(_OV3_RMESH_VERTEX* v) { std::atomic_ref<int32_t>(v->reserved).store(0, std::memory_order_release); }

// Marks share the flags word with other bits, so they are read and set atomically. They stay set
// from shot to shot until update_vertex, new_solution or continue_solution clears the low bits.
bool marked(_OV3_RMESH_VERTEX* v, uint32_t mark) {
  return (std::atomic_ref<uint32_t>(v->flags).load(std::memory_order_acquire) & mark) != 0;
}
void set_mark(_OV3_RMESH_VERTEX* v, uint32_t mark) {
  std::atomic_ref<uint32_t>(v->flags).fetch_or(mark, std::memory_order_release);
}

}  // namespace

// The weights add up to 1, so a grey colour keeps its value: (5, 5, 5) gives 1.5 + 3 + 0.5 = 5.
// The thresholds and ratios in the solver compare these single numbers.
double luminance(const float c[3]) { return 0.3 * c[0] + 0.6 * c[1] + 0.1 * c[2]; }
double luminance(const double c[3]) { return 0.3 * c[0] + 0.6 * c[1] + 0.1 * c[2]; }

// True for the value 1 and for any value with bit 4 set, such as 4 or 6; the value 2 alone does
// not count.
bool daylight_mode(const _OV3_DOCUMENT* doc) { return doc->daylight == 1 || (doc->daylight & 0x4); }

bool paused(const _OV3_DOCUMENT* doc) {
  return std::atomic_ref<const int>(doc->radiosity_pause).load(std::memory_order_acquire) != 0;
}

Optics optics_of(const _OV3_RMESH* mesh) {
  // The fallback is built once, at the first call, and the language guards that initialisation
  // when several threads arrive together. A mesh without a material uses it; if no surface can be
  // found at all, the zeroed optics are returned and the mesh reflects and transmits nothing.
  static _OV3_MATERIAL* fallback = ov_build_fake_material();
  const _OV3_MATERIAL* m = mesh->material && mesh->material->material ? mesh->material->material : fallback;
  Optics o{};
  const _OV3_SURFACE* s = m ? m->Surface : nullptr;
  if (!s) return o;
  for (int c = 0; c < 3; ++c) {
    o.reflect[c] = s->DiffuseReflectionColor[c] * s->DiffuseReflectance;
    o.transmit[c] = s->DiffuseTransmissionColor[c] * s->DiffuseTransmission;
    if (o.transmit[c] != 0.0f) o.transmits = true;
  }
  return o;
}

int side_count(const _OV3_RMESH* mesh) { return (mesh->mesh_flags & OV3_RMESH_SOLID) ? 1 : 2; }

// The patch record starts with six floats: three channels of unshot light for side 0, then three
// for side 1. The values are per unit of area, so count_unshot multiplies them by the patch area
// to get power. The patch must have its record, as there is no null test here.
float* unshot(_OV3_RMESH_ELEMENT* patch, int side) { return reinterpret_cast<float*>(patch->patch) + 3 * side; }

// ---- directions ----
void blend_direction(signed char target[3], const double d[3], const float accumulated[3], const float contribution[3]) {
  // The accumulated colour must already contain the contribution, because the weight is the new
  // light's share of the total. With 3 already there and 1 added, the total is 4 and the new
  // direction weighs 0.25. A first contribution weighs 1 and replaces the old direction; a black
  // one leaves the target alone.
  const double lc = luminance(contribution), la = luminance(accumulated);
  if (lc < 1e-10 || la < 1e-10) return;
  const double w = lc / la;
  float old[3];
  ov_unpack_direction(target, old);
  float out[3];
  double len = 0.0;
  for (int i = 0; i < 3; ++i) {
    out[i] = static_cast<float>(w * d[i] + (1.0 - w) * old[i]);
    len += double(out[i]) * out[i];
  }
  // A zero-length blend is kept as it came out.
  if (len > 0.0)
    for (float& c : out) c = static_cast<float>(c / std::sqrt(len));
  ov_pack_direction(out, target);
}

// ---- 1. initial power ----
void initial_power(_OV3_DOCUMENT* doc) {
  double sum[3] = {0, 0, 0};
  for (_OV3_LIGHT* l = doc->lights; l; l = l->Next) {
    if (l->Type == OV3_LIGHT_SKY) continue;
    const float m = std::max({l->ColorIntensity[0], l->ColorIntensity[1], l->ColorIntensity[2]});
    // A black light sends nothing, and skipping it here also keeps the division by its largest
    // channel away from 0 / 0.
    if (l->ColorIntensity[0] == 0.0f && l->ColorIntensity[1] == 0.0f && l->ColorIntensity[2] == 0.0f) continue;
    for (int c = 0; c < 3; ++c) {
      // Dividing by the largest channel leaves a colour whose peak is 1, and the flux scales it.
      // An intensity of (2, 1, 0) with a flux of 100 adds (100, 50, 0). after_batch subtracts the
      // same expression once the light has been shot, so the two must stay in step.
      sum[c] += l->ColorIntensity[c] * (l->Flux / m);
      if (l->Type == OV3_LIGHT_PORTAL) sum[c] += l->SunPower[c];
    }
  }
  _OV3_SUNSKY* sky = doc->sunsky;
  if (daylight_mode(doc) && sky) {
    double u[3], v[3];
    ov_make_axes(sky->sun_direction, u, v, 1e-5);
    // The sun's power is its illuminance times the area the scene shows it. That area is the
    // rectangle around the scene box's corners as measured along the two axes made from the sun
    // direction. The limits start far out on the wrong side so that the first corner replaces
    // them.
    double lo[2] = {1e12, 1e12}, hi[2] = {-1e15, -1e15};
    const double* b = doc->radiosity_box;
    for (int k = 0; k < 8; ++k) {
      // The three bits of k choose the low or high bound on each axis. For k = 5, bits 1 and 4 are
      // set, giving the high x, the low y and the high z.
      const double p[3] = {b[(k & 1) ? 3 : 0], b[(k & 2) ? 4 : 1], b[(k & 4) ? 5 : 2]};
      const double x = dot3(p, u), y = dot3(p, v);
      lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
      lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
    }
    const double area = (hi[0] - lo[0]) * (hi[1] - lo[1]);
    for (int c = 0; c < 3; ++c) {
      // The sun's share is stored on its own as well as in the sum, because after_batch takes
      // exactly this amount off the initial power when the daylight pass has been shot.
      sky->rad_sun_power[c] = static_cast<float>(area * sky->sun_illuminance * sky->sun_color[c]);
      sum[c] += sky->rad_sun_power[c];
    }
  }
  for (int c = 0; c < 3; ++c) doc->rad_initial_power[c] = static_cast<float>(sum[c]);
}

// ---- 2. average reflectance ----
void average_reflectance(_OV3_DOCUMENT* doc) {
  double sum[3] = {0, 0, 0};
  for_each_mesh(doc, [&](_OV3_RMESH* mesh) {
    const Optics o = optics_of(mesh);
    // Only the top elements of each mesh are summed. Their children cover the same surface, and
    // adding them too would count its area twice.
    for (_OV3_RMESH_ELEMENT_NODE* n = mesh->elements; n; n = n->next)
      for (int c = 0; c < 3; ++c) sum[c] += n->element->area * o.reflect[c];
  });
  // Without a positive area there is nothing to average over.
  for (int c = 0; c < 3; ++c)
    doc->rad_avg_reflectance[c] = doc->total_area > 0.0 ? std::min(sum[c] / doc->total_area, 0.95) : 0.0;
}

// ---- 4. unshot accounting and the shooter table ----
_OV3_RAD_SHOOTER* shooters(_OV3_DOCUMENT* doc) {
  // The table is allocated at first use and kept on the document. The result can be null when the
  // allocation fails, which is why clear_shooters and ov_rad_insert_shooter test it.
  if (!doc->rad_shooters)
    doc->rad_shooters = static_cast<_OV3_RAD_SHOOTER*>(ov_calloc(OV3_RAD_SHOOTERS, sizeof(_OV3_RAD_SHOOTER)));
  return doc->rad_shooters;
}

void clear_shooters(_OV3_DOCUMENT* doc) {
  // A zeroed entry is an empty one: its key of 0 loses to any side with some power, so the
  // insertion needs no separate count of the used entries.
  if (_OV3_RAD_SHOOTER* t = shooters(doc)) std::memset(t, 0, OV3_RAD_SHOOTERS * sizeof(_OV3_RAD_SHOOTER));
}

namespace {

// Mean accumulator of an element on one side: a leaf's corners, or a quarter of each child's.
void mean_accumulator(_OV3_RMESH_ELEMENT* e, int side, double out[3]) {
  out[0] = out[1] = out[2] = 0.0;
  // The first child stands for all four: a subdivided element is expected to have the full set.
  // Going down to the leaves brings in light received at vertices that refinement added. Child
  // means of 4, 0, 0 and 0 give 1 for the parent.
  if (e->children[0]) {
    for (_OV3_RMESH_ELEMENT* child : e->children) {
      double b[3];
      mean_accumulator(child, side, b);
      for (int c = 0; c < 3; ++c) out[c] += 0.25 * b[c];
    }
    return;
  }
  _OV3_RMESH_VERTEX* v[3];
  ov_rmesh_element_corners(e, v);
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) out[c] += v[k]->sides[side].accumulator[c] / 3.0;
}

template <class Fn>
void for_each_patch(_OV3_RMESH_ELEMENT* e, Fn&& fn) {
  // The walk stops at the first patch on each branch, so nothing below a patch is passed to the
  // function.
  if (e->flags & OV3_ELEMENT_PATCH) {
    fn(e);
    return;
  }
  for (_OV3_RMESH_ELEMENT* child : e->children)
    if (child) for_each_patch(child, fn);
}

}  // namespace

namespace {

void collect_units(_OV3_RMESH* mesh, _OV3_RMESH_ELEMENT* e, uint32_t flag, std::vector<Unit>& out) {
  // A leaf ends the walk even without the flag, so that no surface drops out of the list. A user
  // who asked for patches must therefore still test the flag, as count_unshot does. Meshes,
  // elements and children are taken in a fixed order, which the ordered sums rely on.
  if ((e->flags & flag) || !e->children[0]) {
    out.push_back({mesh, e});
    return;
  }
  for (_OV3_RMESH_ELEMENT* child : e->children)
    if (child) collect_units(mesh, child, flag, out);
}

}  // namespace

std::vector<Unit> units_of(_OV3_DOCUMENT* doc, uint32_t flag) {
  std::vector<Unit> units;
  for_each_mesh(doc, [&](_OV3_RMESH* mesh) {
    for (_OV3_RMESH_ELEMENT_NODE* n = mesh->elements; n; n = n->next) collect_units(mesh, n->element, flag, units);
  });
  return units;
}

// This turns the light received in the batch into light to be sent on. It reads the vertex
// accumulators, so it has to run before update_vertices commits and clears them; in the other
// order the patches would find nothing to reflect.
void count_unshot(_OV3_DOCUMENT* doc, int kind, Crew& crew, const std::vector<Unit>& patches) {
  // After patch shots the old entries have been sent and must go. After lights or the daylight
  // pass the table is kept, and a side offered again replaces its own entry.
  if (kind == 0) clear_shooters(doc);
  // Each patch's own account is kept by whichever worker takes it; the totals and the shooter table
  // are then made in the patches' order, so that they do not depend on the workers.
  struct Power {
    int sides;
    double side[2][3];
  };
  std::vector<Power> powers(patches.size());
  crew.run(static_cast<int>(patches.size()), 16, [&](int i, int) {
    _OV3_RMESH* mesh = patches[i].mesh;
    _OV3_RMESH_ELEMENT* patch = patches[i].element;
    powers[i].sides = 0;
    // The mesh is left out only when both bits are set. A patch skipped here or on the next line
    // keeps a side count of 0, so the ordered sum below passes over it.
    if ((mesh->prim_flags & 0x40) && (mesh->prim_flags & 0x200)) return true;
    if (!(patch->flags & OV3_ELEMENT_PATCH) || !patch->patch) return true;
    const Optics o = optics_of(mesh);
    const int sides = side_count(mesh);
    for (int s = 0; s < sides; ++s) {
      double b[3];
      mean_accumulator(patch, s, b);
      float* u = unshot(patch, s);
      for (int c = 0; c < 3; ++c) u[c] = static_cast<float>(u[c] + b[c] * o.reflect[c]);
      // Light that falls on one side also leaves through the other when the surface transmits.
      // With 10 received on side 0, a reflectance of 0.5 and a transmission of 0.2, side 0 gains 5
      // and side 1 gains 2. A solid mesh has no second side to take it.
      if (o.transmits && sides == 2) {
        float* other = unshot(patch, 1 - s);
        for (int c = 0; c < 3; ++c) other[c] = static_cast<float>(other[c] + b[c] * o.transmit[c]);
      }
    }
    powers[i].sides = sides;
    // The powers are taken in a second loop because the pass for side 1 may still add transmitted
    // light to side 0. Read inside the first loop, side 0 would miss that part.
    for (int s = 0; s < sides; ++s)
      for (int c = 0; c < 3; ++c) powers[i].side[s][c] = unshot(patch, s)[c] * double(patch->area);
    return true;
  });
  double total[3] = {0, 0, 0};
  for (size_t i = 0; i < patches.size(); ++i)
    for (int s = 0; s < powers[i].sides; ++s) {
      for (int c = 0; c < 3; ++c) total[c] += powers[i].side[s][c];
      ov_rad_insert_shooter(doc, kBatchSize, patches[i].element, s, powers[i].side[s]);
    }
  // What is left to shoot is the patches' reflected light plus the lights that have not had their
  // turn yet. The ambient and the residual are both derived from this sum.
  for (int c = 0; c < 3; ++c) doc->rad_unshot_power[c] = static_cast<float>(total[c] + doc->rad_light_power[c]);
}

void count_unshot(_OV3_DOCUMENT* doc, int kind) {
  Alone alone;
  count_unshot(doc, kind, alone, units_of(doc, OV3_ELEMENT_PATCH));
}

// ---- 6. a shooter becomes a light ----
namespace {

// These are weights for the triangle's corners. They place the samples at the centres of the four
// equal triangles that joining the edge midpoints would make. The first is the centre of the whole
// triangle, which suits it for the single shadow ray light_at_vertex sends in its economy case.
constexpr double kShooterPoints[4][3] = {{0.333334, 0.333333, 0.333333},
                                         {0.666666, 0.166667, 0.166667},
                                         {0.166667, 0.666666, 0.166667},
                                         {0.166666, 0.166667, 0.666666}};

int shooter_sample_count(_OV3_LIGHT*, const double*) { return 4; }

int shooter_sample(_OV3_LIGHT* light, const double* point, void* samples, int count) {
  for (int k = 0; k < std::min(count, 4); ++k) {
    // Records lie OV3_LIGHT_SAMPLE_STRIDE bytes apart, so the address is worked out in bytes. Only
    // position, direction, distance and colour are filled; the r1 and r2 the caller has set are
    // not used, as the points are fixed.
    auto* s = reinterpret_cast<_OV3_LIGHT_SAMPLE_RECORD*>(static_cast<BYTE*>(samples) + k * OV3_LIGHT_SAMPLE_STRIDE);
    const double* w = kShooterPoints[k];
    for (int i = 0; i < 3; ++i) {
      s->position[i] = w[0] * light->V0[i] + w[1] * light->V1[i] + w[2] * light->V2[i];
      s->direction[i] = s->position[i] - point[i];
    }
    s->distance = std::sqrt(dot3(s->direction, s->direction));
    if (s->distance > 0.0)
      for (double& d : s->direction) d /= s->distance;
    // The direction runs from the receiving point to the sample, so its negated product with the
    // patch axis is the cosine at the emitting end. A point behind the patch gets 0 through the
    // clamp. A point on the sample has a zero direction and gets 0 too. The cosine at the
    // receiving end is applied in light_at_vertex.
    const double c = std::max(0.0, -dot3(light->AxisZ, s->direction));
    for (int i = 0; i < 3; ++i) s->color[i] = light->ColorIntensity[i] * c;
  }
  return 1;
}

}  // namespace

void shooter_light(_OV3_DOCUMENT* doc, _OV3_RAD_SHOOTER* entry) {
  _OV3_LIGHT& l = entry->light;
  // The record is reused from batch to batch, and the location below is summed onto zero, so the
  // old light has to be wiped first.
  std::memset(&l, 0, sizeof l);
  // light_at_vertex tests this bit to spread the source over its area, which softens the inverse
  // square at points close to the patch.
  l.Flags = 2;
  l.Type = OV3_LIGHT_EMITTER;
  l.Distribution = OV3_DISTRIBUTION_DEFAULT;
  const double m = std::max({entry->power[0], entry->power[1], entry->power[2]});
  l.Flux = static_cast<float>(m);
  // A diffuse source of flux F has the intensity F / pi along its axis. For a power of (6.28,
  // 3.14, 0) the flux is 6.28, the intensity about 2, the colour (1, 0.5, 0) and the colour
  // intensity about (2, 1, 0), before colour bleed is applied.
  l.Intensity = static_cast<float>(m / kPi);
  for (int c = 0; c < 3; ++c) {
    l.Color[c] = m > 0.0 ? static_cast<float>(entry->power[c] / m) : 0.0f;
    l.ColorIntensity[c] = static_cast<float>(m / kPi * l.Color[c]);
  }
  ov_apply_color_bleed(l.ColorIntensity, doc->color_bleed);
  _OV3_RMESH_ELEMENT* patch = entry->patch;
  l.Area = patch->area;
  l.NumSides = 3;
  _OV3_RMESH_VERTEX* v[3];
  ov_rmesh_element_corners(patch, v);
  double* corners[3] = {l.V0, l.V1, l.V2};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) {
      corners[k][i] = v[k]->position[i];
      l.Location[i] += v[k]->position[i] / 3.0;
    }
  const float* n = patch->prim->normal;
  for (int i = 0; i < 3; ++i) l.AxisZ[i] = entry->side ? -n[i] : n[i];
  l.FalloffExponent = 2.0;
  l.ShadowDarkness = 1.0;
  l.Accuracy = 0.9;
  l.SampleCount = shooter_sample_count;
  l.Sample = shooter_sample;
  // The patch does not light itself.
  l.Child = reinterpret_cast<_OV3_LIGHT*>(patch);
}

// For an emitter the child pointer holds the patch the light was made from, not a light, so the
// type must be checked before it is read that way. For other lights null means that no element has
// to be left out of the shot.
_OV3_RMESH_ELEMENT* shooter_patch(const _OV3_LIGHT* light) {
  return light->Type == OV3_LIGHT_EMITTER ? reinterpret_cast<_OV3_RMESH_ELEMENT*>(light->Child) : nullptr;
}

// ---- visibility ----
namespace {

// The statistics of one worker's part of a shot, added to the document's counters when the part
// ends rather than ray by ray: eight workers adding to the same words took a tenth of their time.
struct Tally {
  int samples = 0, evaluations = 0, shadow_rays = 0, blocked = 0;
  void add_to(_OV3_DOCUMENT* doc) const {
    const std::pair<int*, int> counts[4] = {{&doc->rad_samples, samples},
                                            {&doc->rad_evaluations, evaluations},
                                            {&doc->rad_shadow_rays, shadow_rays},
                                            {&doc->rad_blocked_rays, blocked}};
    for (const auto& [counter, n] : counts)
      if (n) std::atomic_ref<int>(*counter).fetch_add(n, std::memory_order_relaxed);
  }
};

void visibility(_OV3_DOCUMENT* doc, _OV3_LIGHT* light, const double from[3], const double dir[3], double distance,
                int thread, Tally& tally, float out[3]) {
  _OV3_RAY ray;
  std::memset(&ray, 0, sizeof ray);
  ray.kind = OV3_RAY_LIMITED;
  ray.flags = 1;
  ray.thread = thread;
  ray.document = doc;
  for (int a = 0; a < 3; ++a) {
    ray.origin[a] = from[a];
    ray.direction[a] = dir[a];
    ray.inverse[a] = ov_ray_inverse_component(dir[a]);
  }
  // The colour starts as white and is handed to the tracer, and what comes back is used as the
  // share of light per channel. The tracer's return value only feeds the statistics.
  for (float& c : ray.display_color) c = 1.0f;
  ray.t = OV3_NO_HIT;
  // The ray starts and stops ten grid steps short of its ends. Without the gap, the surface the
  // vertex lies on or the surface of the light itself could count as a blocker.
  ray.tmin = 10.0 * doc->grid_epsilon;
  ray.tmax = distance - 10.0 * doc->grid_epsilon;
  ++tally.shadow_rays;
  if (ov_trace_shadow_ray(doc, light, &ray)) ++tally.blocked;
  for (int c = 0; c < 3; ++c) out[c] = ray.display_color[c];
}

}  // namespace

// ---- the light of a patch at a junction with its plane ----
namespace {

void cross3(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// The share of a diffuse triangle's light that reaches a point p facing `normal` (the point-to-
// polygon form factor, from the outline of the triangle's part in front of the point's surface);
// `facing` -1 takes the part behind it, for the back side.
double triangle_transfer(const double p[3], const double normal[3], const double tri[3][3], double facing) {
  // The triangle cut by the point's surface: at most four corners remain.
  double poly[4][3];
  int k = 0;
  for (int i = 0; i < 3; ++i) {
    const double* a = tri[i];
    const double* b = tri[(i + 1) % 3];
    double ha = 0.0, hb = 0.0;
    // ha and hb are the heights of the edge's two ends over the point's surface, with the sign
    // turned for the back side. A corner above the surface is kept, and an edge that changes sign
    // adds the point where it crosses.
    for (int j = 0; j < 3; ++j) ha += facing * normal[j] * (a[j] - p[j]), hb += facing * normal[j] * (b[j] - p[j]);
    if (ha > 0.0) std::memcpy(poly[k++], a, sizeof poly[0]);
    if ((ha > 0.0) != (hb > 0.0) && ha != hb) {
      // The crossing lies where the height falls to zero. From 3 above to 1 below, t is 3 / 4,
      // three quarters of the way along the edge. The test that the heights differ keeps the
      // divisor from being zero.
      const double t = ha / (ha - hb);
      for (int j = 0; j < 3; ++j) poly[k][j] = a[j] + t * (b[j] - a[j]);
      ++k;
    }
  }
  // Fewer than three corners means that no part of the triangle lies in front of the surface, so
  // nothing arrives from it.
  if (k < 3) return 0.0;
  double sum[3] = {0, 0, 0};
  for (int i = 0; i < k; ++i) {
    double a[3], b[3], c[3];
    for (int j = 0; j < 3; ++j) a[j] = poly[i][j] - p[j], b[j] = poly[(i + 1) % k][j] - p[j];
    cross3(a, b, c);
    const double length = std::sqrt(dot3(c, c));
    // An edge that points straight at p, or that touches it, spans no plane with it. It adds
    // nothing, and skipping it avoids a division by zero.
    if (length <= 0.0) continue;
    // Each edge adds the angle it fills as seen from p, along the normal of the plane through p
    // and the edge. The two-argument arctangent stays accurate for very small angles and also
    // handles those beyond 90 degrees.
    const double angle = std::atan2(length, dot3(a, b));
    for (int j = 0; j < 3; ++j) sum[j] += angle * c[j] / length;
  }
  // The absolute value makes the result independent of the triangle's winding. Dividing by 2 pi
  // gives 1 for an outline that fills the whole half space in front of the point.
  return std::fabs(dot3(normal, sum)) / (2.0 * kPi);
}

// A vertex on the plane of a patch shooter, where its surface meets that plane (the junction of a
// floor and a wall), sees the patch edge-on: every sample arrives along the patch and brings
// nothing, although the surface just beside the junction takes a large share of the patch's light.
// The vertex then stands for the edge of its surface: its light is the exact transfer at a point
// moved a little along its surface to the side the patch faces, and its shadow rays start there.
// False for any other vertex, and for a surface that lies in the patch's plane (it gets nothing).
bool junction_point(const _OV3_DOCUMENT* doc, const _OV3_LIGHT* light, const double pos[3], const double normal[3],
                    double out[3]) {
  double h = 0.0;
  for (int j = 0; j < 3; ++j) h += light->AxisZ[j] * (pos[j] - light->V0[j]);
  // h is the height of the vertex over the patch's plane. Beyond ten grid steps, on either side,
  // the ordinary samples are used.
  if (std::fabs(h) > 10.0 * doc->grid_epsilon) return false;
  const double along = dot3(light->AxisZ, normal);
  double t[3];
  // Removing the part along the vertex normal leaves the patch axis laid into the receiving
  // surface. For a wall meeting a floor, this points along the floor to the side the wall faces.
  // It shrinks to nothing when the two planes are parallel, which the length test catches.
  for (int j = 0; j < 3; ++j) t[j] = light->AxisZ[j] - along * normal[j];
  const double length = std::sqrt(dot3(t, t));
  if (length < 1e-6) return false;
  // The step is a thousandth of the patch's size, whatever the length of t: for an area of 4 the
  // point moves by 0.002.
  const double step = 1e-3 * std::sqrt(light->Area) / length;
  for (int j = 0; j < 3; ++j) out[j] = pos[j] + step * t[j];
  return true;
}

}  // namespace

// ---- 8. a light at a vertex ----
// portal_side: the side whose direct record takes portal_sun (-1 for none); the caller stores it
// under the vertex's lock.
bool light_at_vertex(_OV3_DOCUMENT* doc, _OV3_LIGHT* light, _OV3_RMESH* mesh, _OV3_RMESH_VERTEX* v, int thread,
                     Tally& tally, float out[2][3], double toward[3], int* portal_side, float portal_sun[3]) {
  *portal_side = -1;
  std::memset(out, 0, sizeof(float) * 6);
  const double pos[3] = {v->position[0], v->position[1], v->position[2]};
  const double normal[3] = {v->normal[0], v->normal[1], v->normal[2]};
  // A patch shooter has four fixed points; other lights say for themselves how many samples they
  // want at this position. A count of 0 means no light here. Counts other than 1, 4 and 17 are
  // served with 5, so the array of 17 is large enough.
  const int kind = light->Type == OV3_LIGHT_EMITTER ? 4 : (light->SampleCount ? light->SampleCount(light, pos) : 0);
  if (kind == 0 || !light->Sample) return false;
  const int n = kind == 1 ? 1 : kind == 4 ? 4 : kind == 17 ? 17 : 5;
  _OV3_LIGHT_SAMPLE_RECORD samples[17];
  std::memset(samples, 0, n * sizeof samples[0]);
  if (n == 1) {
    samples[0].r1 = samples[0].r2 = 0.5;
  } else if (n == 17) {
    // The sixteen samples sit at the centres of a 4 by 4 grid over the unit square, at 0.125,
    // 0.375, 0.625 and 0.875 along both axes. The seventeenth is the centre of the square.
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) samples[4 * a + b].r1 = 0.125 + 0.25 * b, samples[4 * a + b].r2 = 0.125 + 0.25 * a;
    samples[16].r1 = samples[16].r2 = 0.5;
  } else {
    const double q[4][2] = {{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.25}, {0.75, 0.75}};
    for (int k = 0; k < 4; ++k) samples[k].r1 = q[k][0], samples[k].r2 = q[k][1];
    if (n == 5) samples[4].r1 = samples[4].r2 = 0.5;
  }
  light->Sample(light, pos, samples, n);
  tally.samples += n;

  const bool solid = side_count(mesh) == 1;
  const double e = light->FalloffExponent;
  // Each sample stands for a disc of an n-th of the light's area: a disc of area a seen on its axis
  // from distance r gives a / (pi r^2 + a), so a / (pi n) is added to every squared distance.
  const double offset = (light->Flags & 2) ? light->Area / (kPi * n) : 0.0;
  int sides[17];
  double irradiance[2][3] = {{0, 0, 0}, {0, 0, 0}};
  for (int k = 0; k < n; ++k) {
    const _OV3_LIGHT_SAMPLE_RECORD& s = samples[k];
    double c = dot3(normal, s.direction);
    int side = 0;
    // A sample below the surface lights the back, with its cosine turned positive. On a solid mesh
    // it is dropped, but it still counts in the division by n below, so a light half sunk behind
    // the surface gives correspondingly less.
    if (c < 1e-10) {
      c = -c;
      side = 1;
    }
    sides[k] = side;
    if (side == 1 && solid) continue;
    double f = c;
    if (e != 0.0) {
      const double d = e == 2.0 ? s.distance * s.distance : std::pow(s.distance, e);
      // The floor under the distance term keeps a sample that almost touches the vertex finite:
      // even with no offset, f cannot exceed about 6.28 times the cosine.
      f = c / (offset + std::max(d, 0.1591549430919));
    }
    for (int ch = 0; ch < 3; ++ch) irradiance[side][ch] += f * s.color[ch];
  }
  for (auto& side : irradiance)
    for (double& ch : side) ch /= n;
  double from[3] = {pos[0], pos[1], pos[2]};
  if (light->Type == OV3_LIGHT_EMITTER && junction_point(doc, light, pos, normal, from)) {
    const double tri[3][3] = {{light->V0[0], light->V0[1], light->V0[2]},
                              {light->V1[0], light->V1[1], light->V1[2]},
                              {light->V2[0], light->V2[1], light->V2[2]}};
    // The exact transfer replaces the sampled light altogether, once for each side. The back of a
    // solid mesh stays at zero. The shadow rays below then start from the moved point, while their
    // directions remain those sampled at the vertex.
    for (int s = 0; s < 2; ++s) {
      // The colour intensity is the patch's power over pi: power / area x transfer in all.
      const double f = s == 1 && solid ? 0.0 : triangle_transfer(from, normal, tri, s ? -1.0 : 1.0);
      for (int ch = 0; ch < 3; ++ch) irradiance[s][ch] = light->ColorIntensity[ch] * kPi * f / light->Area;
    }
  }

  // Shadows: none for no light; one ray when the new light is small beside what the vertex has.
  const int first = sides[0];
  const double new_light = luminance(irradiance[first]);
  if (new_light >= 1e-10) {
    // The comparison uses the committed colours and not the accumulators, which other shots of the
    // batch are still filling. The choice between one ray and many therefore does not depend on
    // what has arrived earlier in the batch.
    float have_direct[3], have_indirect[3];
    ov_unpack_color(v->sides[std::min(first, side_count(mesh) - 1)].direct, have_direct);
    ov_unpack_color(v->sides[std::min(first, side_count(mesh) - 1)].indirect, have_indirect);
    // With an accuracy of 0.9, the new light has to exceed a tenth of what the vertex already has
    // to earn the full set of rays. A vertex at 100 that is offered 8 gets one ray, towards sample
    // 0; offered 12, it gets one ray per sample.
    const bool economy = (luminance(have_direct) + luminance(have_indirect)) * (1.0 - light->Accuracy) >= new_light;
    float vis[3] = {0, 0, 0};
    if (economy) {
      visibility(doc, light, from, samples[0].direction, samples[0].distance, thread, tally, vis);
    } else {
      for (int k = 0; k < n; ++k) {
        float one[3];
        visibility(doc, light, from, samples[k].direction, samples[k].distance, thread, tally, one);
        // The visibility is the mean over the samples, channel by channel: two of four rays fully
        // stopped leave 0.5. It scales the summed light afterwards, instead of each sample's own
        // part.
        for (int c = 0; c < 3; ++c) vis[c] += one[c] / n;
      }
    }
    for (auto& side : irradiance)
      for (int c = 0; c < 3; ++c) side[c] *= vis[c];
  }
  ++tally.evaluations;

  if (light->Type == OV3_LIGHT_PORTAL) {
    // The vertex's own normal decides the sunlit side, not the face of whichever element reached
    // the vertex first: with a shot shared among workers that element differs from run to run.
    const float* fn = v->normal;
    const double* sun = doc->sunsky->sun_direction;
    const double x = fn[0] * sun[0] + fn[1] * sun[1] + fn[2] * sun[2];
    // The sun direction runs from the sun into the scene, so a negative product means that the
    // front is lit. A normal of (0, 0, 1) under a sun of (0, 0, -1) gives -1 and side 0. Almost
    // grazing light, or light on the back of a solid mesh, is left out.
    const int lit = x > 1e-10 && !solid ? 1 : x < -1e-10 ? 0 : -1;
    if (lit >= 0) {
      const double sign = lit ? -1.0 : 1.0;
      const double nrm[3] = {normal[0] * sign, normal[1] * sign, normal[2] * sign};
      double sun_light[3] = {0, 0, 0};
      if (ov_daylight_sun_at_point(doc, light, pos, nrm, samples[0].direction, sun_light, 1) &&
          (sun_light[0] != 0.0 || sun_light[1] != 0.0 || sun_light[2] != 0.0)) {
        *portal_side = lit;
        for (int c = 0; c < 3; ++c) {
          irradiance[lit][c] += sun_light[c];
          portal_sun[c] = static_cast<float>(sun_light[c]);
        }
      }
    }
  }
  for (int s = 0; s < 2; ++s)
    for (int c = 0; c < 3; ++c) out[s][c] = static_cast<float>(irradiance[s][c]);
  // For 1, 5 and 17 samples the last one was requested at the centre of the light, so it serves as
  // the mean direction. With 4 samples there is no such centre at the end, and the fourth point
  // stands in.
  for (int i = 0; i < 3; ++i) toward[i] = samples[n - 1].direction[i];
  return true;
}

// ---- 9. sky and sun at a vertex ----
void sky_at_vertex(_OV3_DOCUMENT* doc, _OV3_RMESH* mesh, _OV3_RMESH_VERTEX* v, int thread, Tally& tally,
                   float sun[2][3], float sky[2][3]) {
  std::memset(sun, 0, sizeof(float) * 6);
  std::memset(sky, 0, sizeof(float) * 6);
  _OV3_SUNSKY* ss = doc->sunsky;
  const double n[3] = {v->normal[0], v->normal[1], v->normal[2]};
  const double x = dot3(n, ss->sun_direction);
  const bool solid = side_count(mesh) == 1;
  int lit = -1;
  if (x > 0.0 && !solid) lit = 1;
  else if (x <= 0.0) lit = 0;
  float sky_color[3];
  // The sky's light is looked up from the normal alone and casts no shadow here; only the sun
  // below gets a ray.
  ov_get_sky_ground_color(ss, n, sky_color);
  for (int s = 0; s < side_count(mesh); ++s)
    for (int c = 0; c < 3; ++c) sky[s][c] = sky_color[c];
  if (lit >= 0 && ss->sun_illuminance > 0.0) {
    const double toward[3] = {-ss->sun_direction[0], -ss->sun_direction[1], -ss->sun_direction[2]};
    const double pos[3] = {v->position[0], v->position[1], v->position[2]};
    float vis[3];
    // The sun has no light record, hence the null, and no position, so the ray simply runs a very
    // long way against the sun direction.
    visibility(doc, nullptr, pos, toward, 1e12, thread, tally, vis);
    for (int c = 0; c < 3; ++c) sun[lit][c] = static_cast<float>(std::fabs(x) * ss->sun_illuminance * ss->sun_color[c] * vis[c]);
  }
}

// ---- 7. receiving a shot ----
namespace {

bool excludes(_OV3_RMESH* mesh, _OV3_LIGHT* light) {
  const int f = mesh->prim_flags;
  if (f & 0x200) return true;  // raytrace only
  if (f & 0x20) return true;   // not receiving
  // The two remaining bits tell whether the attribute list is worth walking. A kind 1 attribute
  // names one light that must not light this mesh, and a kind 6 attribute names a list of them.
  if (f & 0x10000) {
    for (_OV3_PRIM_ATTR* a = mesh->attrs; a; a = a->next)
      if (a->kind == 1 && reinterpret_cast<_OV3_PRIM_ATTR_LIGHT*>(a)->light == light) return true;
  }
  if (f & 0x2000) {
    for (_OV3_PRIM_ATTR* a = mesh->attrs; a; a = a->next)
      if (a->kind == 6 && ov_light_in_folder(reinterpret_cast<_OV3_PRIM_ATTR_LIGHT_LIST*>(a)->light_list, light))
        return true;
  }
  return false;
}

void add_to_side(_OV3_RMESH_VERTEX* v, int s, const float c[3], const double toward[3]) {
  _OV3_RMESH_SIDE& side = v->sides[s];
  // The colour is added before the direction is blended, since blend_direction expects a total
  // that already holds the new part.
  for (int k = 0; k < 3; ++k) side.accumulator[k] += c[k];
  blend_direction(side.accumulator_direction, toward, side.accumulator, c);
}

// The mark is taken before the light is evaluated: the workers that share a shot meet at the
// vertices of neighbouring elements, and only the one that takes the mark evaluates the vertex.
bool claim(_OV3_RMESH_VERTEX* v, uint32_t mark) {
  // The plain read spares a write to the shared word when the vertex is already taken. Of several
  // workers that get past it, only the one whose fetch_or returns the bit still clear goes on. The
  // bit outlives the shot, so shots made between two updates need different marks.
  if (marked(v, mark)) return false;
  return (std::atomic_ref<uint32_t>(v->flags).fetch_or(mark, std::memory_order_acq_rel) & mark) == 0;
}

void receive_at(_OV3_DOCUMENT* doc, const Shot& shot, int thread, Tally& tally, _OV3_RMESH* mesh,
                _OV3_RMESH_ELEMENT* r) {
  _OV3_RMESH_VERTEX* corners[3];
  ov_rmesh_element_corners(r, corners);
  const int sides = side_count(mesh);
  for (_OV3_RMESH_VERTEX* v : corners) {
    if (!claim(v, shot.mark)) continue;
    float got[2][3];
    float sky[2][3];
    double toward[3] = {0, 0, 0};
    bool any = true;
    int portal_side = -1;
    float portal_sun[3] = {0, 0, 0};
    if (shot.light->Type == OV3_LIGHT_DAYLIGHT_PASS) {
      float sun[2][3];
      sky_at_vertex(doc, mesh, v, thread, tally, sun, sky);
      for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 3; ++c) got[s][c] = sun[s][c] + sky[s][c];
      // The daylight pass comes from the sun where it shines, else from straight above the face.
      if (luminance(sun[0]) + luminance(sun[1]) > 0.0)
        for (int i = 0; i < 3; ++i) toward[i] = -doc->sunsky->sun_direction[i];
      else
        for (int i = 0; i < 3; ++i) toward[i] = v->normal[i];
    } else {
      any = light_at_vertex(doc, shot.light, mesh, v, thread, tally, got, toward, &portal_side, portal_sun);
    }
    // The light was worked out before the lock was taken, because it may trace many rays. Only the
    // additions are done while holding it, which keeps the spinning of other workers short.
    lock_vertex(v);
    if (portal_side >= 0 && portal_side < sides)
      if (_OV3_RMESH_DIRECT* d = direct_record(doc, v))
        for (int c = 0; c < 3; ++c) d->accumulator[portal_side][c] = portal_sun[c];
    if (any) {
      for (int s = 0; s < sides; ++s) {
        add_to_side(v, s, got[s], toward);
        // The direct record keeps some light apart from the ordinary sums. A parallel light goes
        // in whole, but of the daylight pass only the sky part does; its sun part goes to the
        // side's accumulator alone.
        const bool direct_kind = shot.light->Type == OV3_LIGHT_PARALLEL;
        const bool sky_part = shot.light->Type == OV3_LIGHT_DAYLIGHT_PASS && luminance(sky[s]) != 0.0;
        if (direct_kind || sky_part) {
          if (_OV3_RMESH_DIRECT* d = direct_record(doc, v)) {
            const float* part = direct_kind ? got[s] : sky[s];
            for (int c = 0; c < 3; ++c) d->accumulator[s][c] += part[c];
            blend_direction(d->accumulator_direction[s], toward, d->accumulator[s], part);
          }
        }
      }
    }
    unlock_vertex(v);
  }
}

// False when the pause request was seen. Recursion only in the depth of the element tree (a
// handful of levels).
bool visit(_OV3_DOCUMENT* doc, const Shot& shot, _OV3_RMESH_ELEMENT* own, int thread, Tally& tally,
           _OV3_RMESH* mesh, _OV3_RMESH_ELEMENT* x) {
  if (x == own) return true;
  // The pause flag is read at each element, so a long shot can be broken off part way. The marks
  // and sums made so far then remain in the vertices; continue_solution is what removes them.
  if (paused(doc)) return false;
  if (!shot.coarse) {
    if (!x->children[0]) {
      receive_at(doc, shot, thread, tally, mesh, x);
      return true;
    }
    for (_OV3_RMESH_ELEMENT* c : x->children)
      if (!visit(doc, shot, own, thread, tally, mesh, c)) return false;
    return true;
  }
  // A coarse shot stops at the initial elements and ignores finer ones made since, whose vertices
  // interpolate_down fills in later.
  if (!(x->flags & OV3_ELEMENT_INITIAL)) {
    if (x->children[0])
      for (_OV3_RMESH_ELEMENT* c : x->children)
        if (!visit(doc, shot, own, thread, tally, mesh, c)) return false;
    return true;
  }
  // An initial element that is not an initial leaf is evaluated at its parent's corners, which are
  // fewer. Its siblings lead to the same parent, and the marks keep those corners from being lit
  // again.
  receive_at(doc, shot, thread, tally, mesh, (x->flags & OV3_ELEMENT_INITIAL_LEAF) || !x->parent ? x : x->parent);
  return true;
}

}  // namespace

bool receive(_OV3_DOCUMENT* doc, Crew& crew, const std::vector<Unit>& leaves, const Shot& shot) {
  _OV3_RMESH_ELEMENT* own = shooter_patch(shot.light);
  // A vertex gets the same light whichever worker evaluates it, and the shots of a batch reach it
  // one after another: the solution is the same for any number of workers.
  return crew.run(static_cast<int>(leaves.size()), 8, [&](int i, int thread) {
    const Unit& u = leaves[i];
    if (excludes(u.mesh, shot.light)) return true;
    // The unit may lie anywhere below the shooting patch, so its ancestors are checked here. visit
    // covers the opposite case, where the patch lies below the unit.
    for (const _OV3_RMESH_ELEMENT* e = u.element; e; e = e->parent)
      if (e == own) return true;
    Tally tally;
    const bool done = visit(doc, shot, own, thread, tally, u.mesh, u.element);
    tally.add_to(doc);
    return done;
  });
}

// ---- 10. refinement ----
int pass_count(const _OV3_DOCUMENT* doc, const Batch& batch) {
  double largest = 0.0;
  for (int i = 0; i < batch.count; ++i) largest = std::max(largest, std::fabs(double(batch.shots[i].light->Flux)));
  const double initial = luminance(doc->rad_initial_power);
  const double r = initial > 0.0 ? largest / initial : 0.0;
  // The brightest shot of the batch, compared with the initial power, sets how many refinement
  // passes it is worth. A flux of 30 against an initial 1000 gives 0.03 and so 2 passes. A scene
  // without initial power gets 1.
  return r > 0.1 ? 8 : r > 0.07 ? 4 : r > 0.02 ? 2 : 1;
}

namespace {

// 1 subdivided something, 0 nothing, -1 out of memory.
int refine_element(_OV3_DOCUMENT* doc, _OV3_RMESH* mesh, _OV3_RMESH_ELEMENT* e) {
  if (e->children[0]) {
    int any = 0;
    for (_OV3_RMESH_ELEMENT* c : e->children) {
      // Children made by this refinement are left for the next pass.
      const int r = refine_element(doc, mesh, c);
      if (r < 0) return -1;
      any |= r;
    }
    return any;
  }
  // One side with too much contrast is enough, since subdividing an element splits it for both
  // sides.
  bool needs = false;
  for (int s = 0; s < side_count(mesh) && !needs; ++s) needs = ov_rad_needs_subdivision(mesh, e, s) != 0;
  if (!needs) return 0;
  if (!ov_rmesh_subdivide(doc->element_memory, mesh, e, &doc->element_counters[OV3_COUNT_SOLUTION_ELEMENTS], nullptr, 1))
    return -1;
  return 1;
}

}  // namespace

int refine(_OV3_DOCUMENT* doc) {
  int any = 0;
  bool failed = false;
  for_each_mesh(doc, [&](_OV3_RMESH* mesh) {
    // for_each_mesh goes on to the remaining meshes by itself, so after a failed allocation they
    // are turned away here.
    if (failed) return;
    for (_OV3_RMESH_ELEMENT_NODE* n = mesh->elements; n; n = n->next) {
      const int r = refine_element(doc, mesh, n->element);
      if (r < 0) {
        failed = true;
        return;
      }
      any |= r;
    }
  });
  return failed ? -1 : any;
}

// ---- 12. coarse shots filled in below the initial leaves ----
namespace {

void give(_OV3_RMESH_VERTEX* v, int sides, const float acc[2][3], const signed char dir[2][3]) {
  // Bit 1 means that the vertex has been given its light already. Two triangles that share an edge
  // also share its midpoint, and without this test the second would add the same light again.
  if (marked(v, 1)) return;
  lock_vertex(v);
  for (int s = 0; s < sides; ++s) {
    float d[3];
    ov_unpack_direction(dir[s], d);
    const double dd[3] = {d[0], d[1], d[2]};
    for (int c = 0; c < 3; ++c) v->sides[s].accumulator[c] += acc[s][c];
    blend_direction(v->sides[s].accumulator_direction, dd, v->sides[s].accumulator, acc[s]);
  }
  set_mark(v, 1);
  unlock_vertex(v);
}

void interpolate_element(_OV3_RMESH* mesh, _OV3_RMESH_ELEMENT* e) {
  if (!e->children[0]) return;
  const int sides = side_count(mesh);
  _OV3_RMESH_VERTEX* c[3];
  ov_rmesh_element_corners(e, c);
  _OV3_RMESH_VERTEX* mid[3];
  ov_rmesh_element_corners(e->children[3], mid);  // the middle child's corners: the midpoints
  for (_OV3_RMESH_VERTEX* m : mid) {
    // The two corners this midpoint lies between: the ones it is not the child corner opposite.
    _OV3_RMESH_VERTEX* ends[2];
    int found = 0;
    for (int k = 0; k < 3 && found < 2; ++k) {
      const float* p = c[k]->position;
      const float* q = c[(k + 1) % 3]->position;
      // A midpoint belongs to the edge whose halfway point it matches on all three axes. The
      // tolerance grows with the coordinate, 0.0001 at the origin and 0.001 at 9, because the
      // positions are floats. A corner that matches no edge is left as it is.
      bool here = true;
      for (int i = 0; i < 3; ++i)
        if (std::fabs(0.5f * (p[i] + q[i]) - m->position[i]) > 1e-4f * (1.0f + std::fabs(m->position[i]))) here = false;
      if (here) ends[0] = c[k], ends[1] = c[(k + 1) % 3], found = 2;
    }
    if (found < 2) continue;
    float acc[2][3] = {};
    signed char dir[2][3] = {};
    for (int s = 0; s < sides; ++s) {
      const float* a = ends[0]->sides[s].accumulator;
      const float* b = ends[1]->sides[s].accumulator;
      for (int k = 0; k < 3; ++k) acc[s][k] = 0.5f * (a[k] + b[k]);
      const double la = luminance(a), lb = luminance(b);
      float da[3], db[3], out[3];
      ov_unpack_direction(ends[0]->sides[s].accumulator_direction, da);
      ov_unpack_direction(ends[1]->sides[s].accumulator_direction, db);
      // The directions are weighted by the light behind them: luminances of 3 and 1 give 0.75 and
      // 0.25. When both ends are dark the direction stays zero, and blend_direction ignores it
      // because the light is black too.
      if (la + lb > 0.0) {
        ov_blend_directions(da, la / (la + lb), db, lb / (la + lb), out);
        ov_pack_direction(out, dir[s]);
      }
    }
    give(m, sides, acc, dir);
  }
  // The children come last because this element's midpoints are their corners. Going down first
  // would interpolate from values that are not there yet.
  for (_OV3_RMESH_ELEMENT* child : e->children) interpolate_element(mesh, child);
}

void interpolate_from_initial(_OV3_RMESH* mesh, _OV3_RMESH_ELEMENT* e) {
  if (e->flags & OV3_ELEMENT_INITIAL_LEAF) {
    interpolate_element(mesh, e);
    return;
  }
  for (_OV3_RMESH_ELEMENT* child : e->children)
    if (child) interpolate_from_initial(mesh, child);
}

}  // namespace

void interpolate_down(_OV3_DOCUMENT* doc) {
  for_each_mesh(doc, [&](_OV3_RMESH* mesh) {
    for (_OV3_RMESH_ELEMENT_NODE* n = mesh->elements; n; n = n->next) interpolate_from_initial(mesh, n->element);
  });
}

// ---- 13. closing a batch ----
void after_batch(_OV3_DOCUMENT* doc, Crew& crew, const std::vector<Unit>& patches, const Batch& batch,
                 _OV3_PROGRESS_BAR* residual_bar) {
  if (batch.kind == 1) {
    for (int i = 0; i < batch.count; ++i) {
      _OV3_LIGHT* l = batch.shots[i].light;
      if (!l || l->Type == OV3_LIGHT_SKY) continue;
      const float m = std::max({l->ColorIntensity[0], l->ColorIntensity[1], l->ColorIntensity[2]});
      if (m == 0.0f) continue;
      for (int c = 0; c < 3; ++c) {
        doc->rad_light_power[c] -= l->ColorIntensity[c] * (l->Flux / m);
        if (l->Type == OV3_LIGHT_PORTAL) doc->rad_light_power[c] -= l->SunPower[c];
      }
    }
  } else if (batch.kind == 0) {
    // The shot sides are emptied before count_unshot adds what the patches received during the
    // batch. Clearing them afterwards would throw that new light away as well.
    for (int i = 0; i < batch.count; ++i) {
      const _OV3_LIGHT* l = batch.shots[i].light;
      if (_OV3_RMESH_ELEMENT* patch = shooter_patch(l)) {
        const float* n = patch->prim->normal;
        // shooter_light copied the normal into the axis, negated for side 1. Widening a float to
        // double is exact, so plain equality is enough to tell which side was shot.
        const int side = l->AxisZ[0] == n[0] && l->AxisZ[1] == n[1] && l->AxisZ[2] == n[2] ? 0 : 1;
        std::memset(unshot(patch, side), 0, 3 * sizeof(float));
      }
    }
  } else {
    for (int c = 0; c < 3; ++c)
      doc->rad_light_power[c] = doc->rad_initial_power[c] - (doc->sunsky ? doc->sunsky->rad_sun_power[c] : 0.0f);
  }
  count_unshot(doc, batch.kind, crew, patches);
  const double initial = luminance(doc->rad_initial_power);
  // The residual is the part of the initial power still to be sent: 250 left of 1000 gives 0.25. A
  // scene without power counts as finished instead of dividing by zero.
  doc->rad_residual = initial != 0.0 ? luminance(doc->rad_unshot_power) / initial : 0.0;
  doc->unshot = doc->rad_residual;
  if (residual_bar) set_residual_bar(residual_bar, doc->rad_residual);
  ov_lock_rad_vertices();
  // Bits 1 and 2 commit the accumulators and rebuild the display colours. The batch kind decides
  // whether the light is booked as direct or indirect.
  update_vertices(doc, nullptr, 1 | 2, batch.kind, nullptr, &crew);
  ov_unlock_rad_vertices();
}

void set_residual_bar(_OV3_PROGRESS_BAR* bar, double residual) {
  // The bar stops at full, but the text does not: a residual of 1.05 shows as 105.00%.
  bar->fraction = std::min(residual, 1.0);
  u16snprintf(bar->text, 64, u"%.2f%%", 100.0 * residual);
  ov_set_progress_bar(bar->window, bar, nullptr);
}

// ---- starting and continuing ----
void new_solution(_OV3_DOCUMENT* doc, _OV3_PROGRESS_BAR* residual_bar) {
  initial_power(doc);
  for (int c = 0; c < 3; ++c) doc->rad_unshot_power[c] = doc->rad_light_power[c] = doc->rad_initial_power[c];
  doc->rad_shadow_rays = doc->rad_blocked_rays = 0;
  doc->rad_residual = 1.0;
  doc->unshot = 1.0;
  doc->radiosity_step = 0;
  for_each_mesh(doc, [&](_OV3_RMESH* mesh) {
    const int sides = side_count(mesh);
    for (_OV3_RMESH_VERTEX* v = mesh->vertices; v; v = v->next) {
      // Only as many side records as the mesh has sides are cleared, and the commit loops keep to
      // the same number.
      std::memset(v->sides, 0, sides * sizeof(_OV3_RMESH_SIDE));
      if (v->direct) std::memset(v->direct, 0, sizeof(_OV3_RMESH_DIRECT));
      v->flags &= ~0xFFFFu;
    }
    for (_OV3_RMESH_ELEMENT_NODE* n = mesh->elements; n; n = n->next)
      for_each_patch(n->element, [](_OV3_RMESH_ELEMENT* p) {
        if (p->patch) std::memset(p->patch, 0, 6 * sizeof(float));
      });
  });
  for (_OV3_OBJECT_GROUP* g : {&doc->group_a, &doc->group_b}) {
    ov_rmesh_cleanup_prim_list(g->prims);
    ov_compute_source_initial_luminance(g->prims);
  }
  clear_shooters(doc);
  if (residual_bar) set_residual_bar(residual_bar, 1.0);
}

void continue_solution(_OV3_DOCUMENT* doc) {
  for_each_mesh(doc, [&](_OV3_RMESH* mesh) {
    const int sides = side_count(mesh);
    for (_OV3_RMESH_VERTEX* v = mesh->vertices; v; v = v->next) {
      // Only light not yet committed is dropped, together with the marks that would stop it from
      // being shot again. The committed colours, the patches' unshot light and the counters stay,
      // so the solution resumes from its last completed update.
      for (int s = 0; s < sides; ++s) {
        std::memset(v->sides[s].accumulator, 0, sizeof v->sides[s].accumulator);
        std::memset(v->sides[s].accumulator_direction, 0, sizeof v->sides[s].accumulator_direction);
      }
      if (v->direct) {
        std::memset(v->direct->accumulator, 0, sizeof v->direct->accumulator);
        std::memset(v->direct->accumulator_direction, 0, sizeof v->direct->accumulator_direction);
      }
      v->flags &= ~0xFFFFu;
    }
  });
}

void prepare(_OV3_DOCUMENT* doc) {
  // The reflectances come first, since the ambient light that the vertex update adds is computed
  // from them. The update passes bit 2 without bit 1, so it repaints the display colours and
  // commits nothing.
  average_reflectance(doc);
  ov_lock_rad_vertices();
  ov_update_vertices(doc, nullptr, 2, 0, nullptr);
  ov_unlock_rad_vertices();
}

}  // namespace ov_rad

using namespace ov_rad;

OV3_API int ov_rad_insert_shooter(_OV3_DOCUMENT* doc, int count, _OV3_RMESH_ELEMENT* patch, int side,
                                  const double power[3]) {
  _OV3_RAD_SHOOTER* table = shooters(doc);
  if (!table) return 0;
  count = std::clamp(count, 1, OV3_RAD_SHOOTERS);
  const double key = luminance(power);
  // A side offered again (the table outlives the counts of the light phase) leaves its older entry:
  // its unshot power has only grown since, and two entries of one side would both be shot while
  // the side's unshot light is cleared once.
  for (int i = 0; i < count; ++i) {
    if (table[i].patch != patch || table[i].side != side) continue;
    std::memmove(&table[i], &table[i + 1], (count - 1 - i) * sizeof(_OV3_RAD_SHOOTER));
    std::memset(&table[count - 1], 0, sizeof(_OV3_RAD_SHOOTER));
    break;
  }
  for (int i = 0; i < count; ++i) {
    // The entries are kept in falling order of key. With a count of 3 and keys 9, 5 and 2, a new 6
    // gives 9, 6, 5 and the 2 falls out. Equal keys leave the earlier entry in front, and a side
    // without power is never stored. The result tells whether a place was found.
    if (std::fabs(table[i].key) < std::fabs(key)) {
      std::memmove(&table[i + 1], &table[i], (count - 1 - i) * sizeof(_OV3_RAD_SHOOTER));
      std::memset(&table[i], 0, sizeof(_OV3_RAD_SHOOTER));
      table[i].patch = patch;
      table[i].side = side;
      table[i].key = key;
      for (int c = 0; c < 3; ++c) table[i].power[c] = power[c];
      return 1;
    }
  }
  return 0;
}

OV3_API int ov_rad_needs_subdivision(const _OV3_RMESH* mesh, _OV3_RMESH_ELEMENT* leaf, int side) {
  const Optics o = optics_of(mesh);
  // Where every channel reflects less than a tenth, even strong differences in the light barely
  // show, so no elements are spent on them.
  if (o.reflect[0] < 0.1f && o.reflect[1] < 0.1f && o.reflect[2] < 0.1f) return 0;
  _OV3_RMESH_VERTEX* v[3];
  ov_rmesh_element_corners(leaf, v);
  double l[3];
  for (int k = 0; k < 3; ++k) {
    float d[3], i[3];
    ov_unpack_color(v[k]->sides[side].direct, d);
    ov_unpack_color(v[k]->sides[side].indirect, i);
    float sum[3];
    // The light of the current batch is included although it has not been committed, so refinement
    // can react to a shot before after_batch runs.
    for (int c = 0; c < 3; ++c) sum[c] = d[c] + i[c] + v[k]->sides[side].accumulator[c];
    l[k] = luminance(sum);
  }
  if (!(l[0] > 1e-10 || l[1] > 1e-10 || l[2] > 1e-10)) return 0;
  if (mesh->min_element_area > leaf->area) return 0;
  int top = 2;
  if (l[0] > l[1] && l[0] > l[2]) top = 0;
  else if (l[1] > l[2]) top = 1;
  const double m = l[top];
  if (std::fabs(m) < 1e-10) return 0;
  // Each of the other two corners is compared with the brightest. With a contrast limit of 0.5 and
  // corners at 100, 80 and 40, the ratio 0.4 falls below the limit and the leaf is split.
  for (int k = 0; k < 3; ++k)
    if (k != top && l[k] / m < mesh->contrast_limit) return 1;
  return 0;
}

OV3_API int ov_compute_radiosity_ambient(_OV3_DOCUMENT* doc) {
  // The ambient spreads the unshot power over the whole surface and divides by one minus the
  // reflectance to stand for the repeated bounces. 1000 over an area of 200 at reflectance 0.5
  // gives 10, times the ambient factor.
  const double a = doc->total_area < 1e-10 ? 1.0 : 1.0 / doc->total_area;
  double amb[3];
  for (int k = 0; k < 3; ++k) {
    EnterCriticalSection(&ov_ambient_lock);
    // An average reflectance of 1 would make the ambient infinite; it is capped at 0.95.
    doc->rad_ambient[k] = doc->rad_ambient_factor * doc->rad_unshot_power[k] * a / (1.0 - doc->rad_avg_reflectance[k]);
    amb[k] = doc->rad_ambient[k];
    LeaveCriticalSection(&ov_ambient_lock);
  }
  if (daylight_mode(doc)) {
    // Once a daylight solution has made its first step the ambient is switched off, and the
    // function leaves before colour bleed is applied.
    if (doc->radiosity_step != 0) {
      EnterCriticalSection(&ov_ambient_lock);
      for (double& c : doc->rad_ambient) c = 0.0;
      doc->radiosity_ambient = 0.0;
      LeaveCriticalSection(&ov_ambient_lock);
      return 1;
    }
    for (int k = 0; k < 3; ++k) {
      EnterCriticalSection(&ov_ambient_lock);
      doc->rad_ambient[k] = (doc->rad_ambient[k] + 10000.0) * (doc->sunsky ? doc->sunsky->sun_color[k] : 1.0f) *
                            doc->rad_ambient_factor;
      amb[k] = doc->rad_ambient[k];
      LeaveCriticalSection(&ov_ambient_lock);
    }
  }
  float bled[3] = {static_cast<float>(amb[0]), static_cast<float>(amb[1]), static_cast<float>(amb[2])};
  ov_apply_color_bleed(bled, doc->color_bleed);
  EnterCriticalSection(&ov_ambient_lock);
  for (int k = 0; k < 3; ++k) doc->rad_ambient[k] = bled[k];
  doc->radiosity_ambient = luminance(bled);
  LeaveCriticalSection(&ov_ambient_lock);
  return 1;
}

namespace {

void emission(_OV3_RMESH* mesh, float out[3]) {
  float e[3] = {0, 0, 0};
  _OV3_SURFACE* surface = mesh->material && mesh->material->material ? mesh->material->material->Surface : nullptr;
  // The surface's own emission and that of attached lights are added onto the reflected light
  // already in out, so the caller must have filled or cleared it first.
  ov_sum_emitter_colors(nullptr, e, surface);
  for (_OV3_PRIM_ATTR* a = mesh->attrs; a; a = a->next) {
    if (a->kind == 1 || a->kind == 7 || a->kind == 8) {
      const auto* node = reinterpret_cast<const _OV3_PRIM_ATTR_LIGHT*>(a);
      for (int c = 0; c < 3; ++c) e[c] += node->initial_luminance[c];
    }
  }
  for (int c = 0; c < 3; ++c) out[c] += e[c];
}

void commit(_OV3_RMESH_VERTEX* v, int s, int kind) {
  _OV3_RMESH_SIDE& side = v->sides[s];
  // Patch shots, kind 0, are reflected light and go to the indirect part; lights and the daylight
  // pass go to the direct part. Each has its own packed colour, remainder and direction.
  BYTE* packed = kind == 0 ? side.indirect : side.direct;
  float* rest = kind == 0 ? side.indirect_rest : side.direct_rest;
  signed char* dir = kind == 0 ? side.indirect_direction : side.direct_direction;
  float sum[3];
  ov_unpack_color(packed, sum);
  for (int c = 0; c < 3; ++c) sum[c] += rest[c] + side.accumulator[c];
  float acc_dir[3];
  ov_unpack_direction(side.accumulator_direction, acc_dir);
  const double d[3] = {acc_dir[0], acc_dir[1], acc_dir[2]};
  blend_direction(dir, d, sum, side.accumulator);
  ov_pack_color(sum, packed);
  // A batch's light is often below the packing's step at a well-lit vertex: what the packed colour
  // cannot show waits for the next commit instead of being lost.
  float held[3];
  ov_unpack_color(packed, held);
  for (int c = 0; c < 3; ++c) rest[c] = sum[c] - held[c];
  if (_OV3_RMESH_DIRECT* r = v->direct) {
    float total[3];
    // The direct record holds plain floats, so its sums need no remainder. Both accumulators are
    // cleared at the end, so a second commit without new light changes nothing in the totals.
    for (int c = 0; c < 3; ++c) total[c] = r->color[s][c] + r->accumulator[s][c];
    float rd[3];
    ov_unpack_direction(r->accumulator_direction[s], rd);
    const double rdd[3] = {rd[0], rd[1], rd[2]};
    blend_direction(r->direction[s], rdd, total, r->accumulator[s]);
    for (int c = 0; c < 3; ++c) r->color[s][c] = total[c];
    std::memset(r->accumulator[s], 0, sizeof r->accumulator[s]);
    std::memset(r->accumulator_direction[s], 0, sizeof r->accumulator_direction[s]);
  }
  std::memset(side.accumulator, 0, sizeof side.accumulator);
  std::memset(side.accumulator_direction, 0, sizeof side.accumulator_direction);
}

void map_colour(_OV3_RENDER_VIEW* view, const _OV3_RAD_TONE* tone, float rgb[3]) {
  // Exactly 1, or anything not above 0, selects a false-colour picture; other values go through
  // the tone mapping.
  if (tone->tone_param == 1.0 || tone->tone_param <= 0.0) {
    double c[3];
    for (int k = 0; k < 3; ++k) c[k] = rgb[k];
    if (tone->tone_param <= 0.0)
      for (double& x : c) x = std::log10(std::max(x, 1e-30));
    for (double& x : c) {
      // For a parameter of 0 or less, x is a logarithm by now, so low and range apply to
      // exponents: a value of 1000 with low 1 and range 3 gives (3 - 1) / 3, about 0.67. A range
      // too narrow to divide by gives 0.
      if (!tone->use_range) x *= tone->scale;
      else x = tone->range < 1e-5 ? 0.0 : (x - tone->low) / tone->range;
      x = std::clamp(x, 0.0, 1.0);
    }
    ov_pseudocolor_rgb(luminance(c), rgb);
  } else {
    ov_tone_map_pixel(view, tone->tone_param, tone->scale, rgb, 0);
  }
  for (int k = 0; k < 3; ++k) rgb[k] = static_cast<float>(rgb[k] * tone->final_scale);
}

}  // namespace

OV3_API void ov_lock_rad_vertices(void) { g_vertex_colour_lock.lock(); }
OV3_API void ov_unlock_rad_vertices(void) { g_vertex_colour_lock.unlock(); }

namespace ov_rad {

namespace {

// What one vertex update needs of its mesh.
struct MeshPart {
  _OV3_RMESH* mesh;
  Optics optics;
  int sides;
};

// The largest colours seen by one worker, on a cache line of their own.
struct alignas(64) Largest {
  double display = 0.0;
  double irradiance = 0.0;
};

// The bits of flags choose the steps: 1 commits the accumulators, 2 rebuilds the display colours,
// 0x10 writes plain irradiance into them, and 4 maps the result to the screen. The commit comes
// first so that the colours include the new light.
void update_vertex(_OV3_RENDER_VIEW* view, int flags, int kind, const _OV3_RAD_TONE* tone, const double ambient[3],
                   double g, const MeshPart& part, _OV3_RMESH_VERTEX* v, Largest& largest) {
  _OV3_RMESH* mesh = part.mesh;
  const Optics& o = part.optics;
  const int sides = part.sides;
  float* colour[2] = {v->front, v->back};
  // Both sides are cleared before the loop, because each side may also add transmitted light to
  // the other. Clearing a side at its own turn would wipe what the first one had sent through.
  if (flags & 2) std::memset(v->front, 0, sizeof v->front), std::memset(v->back, 0, sizeof v->back);
  for (int s = 0; s < sides; ++s) {
    if (flags & 1) commit(v, s, kind);
    float d[3], in[3];
    ov_unpack_color(v->sides[s].direct, d);
    ov_unpack_color(v->sides[s].indirect, in);
    if (flags & 2) {
      float t[3];
      for (int c = 0; c < 3; ++c) t[c] = static_cast<float>(d[c] + (in[c] + ambient[c]) * g);
      // Irradiance times reflectance over pi is the radiance of a diffuse surface: 120 at a
      // reflectance of 0.5 gives about 19.1.
      for (int c = 0; c < 3; ++c) colour[s][c] += static_cast<float>(t[c] * o.reflect[c] * kInvPi);
      largest.display = std::max({largest.display, double(colour[s][0]), double(colour[s][1]), double(colour[s][2])});
      if (o.transmits && sides == 2) {
        float* other = colour[1 - s];
        for (int c = 0; c < 3; ++c) other[c] += static_cast<float>(t[c] * o.transmit[c] * kInvPi);
        largest.display = std::max({largest.display, double(other[0]), double(other[1]), double(other[2])});
      }
      emission(mesh, colour[s]);
    }
    if (flags & 0x10) {
      for (int c = 0; c < 3; ++c) colour[s][c] = static_cast<float>(d[c] + in[c] + ambient[c]);
      largest.irradiance =
          std::max({largest.irradiance, double(colour[s][0]), double(colour[s][1]), double(colour[s][2])});
    }
  }
  if ((flags & 4) && tone)
    for (int s = 0; s < sides; ++s) map_colour(view, tone, colour[s]);
  // This also clears the shot marks, so the next batch can claim the vertex again.
  v->flags &= ~0xFFFFFu;
}

}  // namespace

int update_vertices(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, int flags, int kind, const _OV3_RAD_TONE* tone,
                    Crew* crew) {
  // The vertices count as out of date until a pass with bit 4 has mapped their colours again.
  doc->rad_vertices_current = 0;
  if (flags & 2) {
    doc->rad_max_display = 0.0;
    ov_compute_radiosity_ambient(doc);
  }
  if (flags & 0x10) {
    doc->rad_max_irradiance = 0.0;
    ov_compute_radiosity_ambient(doc);
  }
  double ambient[3];
  // The ambient is copied once under its lock, so every vertex of this update sees the same value
  // and the workers need not take the lock.
  EnterCriticalSection(&ov_ambient_lock);
  for (int c = 0; c < 3; ++c) ambient[c] = doc->rad_ambient[c];
  LeaveCriticalSection(&ov_ambient_lock);
  const double g = (flags & 4) && tone && !tone->use_range && view ? view->indirect : 1.0;
  std::vector<MeshPart> parts;
  for_each_mesh(doc, [&](_OV3_RMESH* mesh) {
    if (mesh->elements && !(mesh->prim_flags & 0x200)) parts.push_back({mesh, optics_of(mesh), side_count(mesh)});
  });
  // Each worker writes only to its own slot, so the maxima need no lock; they are merged after the
  // run.
  std::vector<Largest> largest(crew ? crew->size() : 1);
  if (!crew) {
    for (const MeshPart& part : parts)
      for (_OV3_RMESH_VERTEX* v = part.mesh->vertices; v; v = v->next)
        update_vertex(view, flags, kind, tone, ambient, g, part, v, largest[0]);
  } else {
    // Every vertex on its own: the workers share them out.
    std::vector<std::pair<const MeshPart*, _OV3_RMESH_VERTEX*>> vertices;
    // The list holds pointers into parts, which must not grow from here on.
    for (const MeshPart& part : parts)
      for (_OV3_RMESH_VERTEX* v = part.mesh->vertices; v; v = v->next) vertices.emplace_back(&part, v);
    crew->run(static_cast<int>(vertices.size()), 64, [&](int i, int worker) {
      update_vertex(view, flags, kind, tone, ambient, g, *vertices[i].first, vertices[i].second, largest[worker]);
      return true;
    });
  }
  for (const Largest& l : largest) {
    if (flags & 2) doc->rad_max_display = std::max(doc->rad_max_display, l.display);
    if (flags & 0x10) doc->rad_max_irradiance = std::max(doc->rad_max_irradiance, l.irradiance);
  }
  if (flags & 4) doc->rad_vertices_current = 1;
  return ov_document_flags(doc);
}

}  // namespace ov_rad

OV3_API int ov_update_vertices(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, int flags, int kind, _OV3_RAD_TONE* tone) {
  return update_vertices(doc, view, flags, kind, tone, nullptr);
}
