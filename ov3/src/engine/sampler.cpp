// The adaptive supersampler of the final pass. Every sample of a pixel lies on its 5 x 5 lattice, so
// a point is traced once and then shared: with the nodes of the pixel's quadtree that touch it, with
// the next pixel of the row (column 4 becomes its column 0) and with the row above (the upper edge
// goes through the row cache and comes back as that row's lower edge).
#include <windows.h>

#include <cmath>
#include <cstring>
#include <new>

#include "core/core_state.h"
#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/noise.h"
#include "ov3/prim.h"
#include "ov3/ray.h"
#include "ov3/raytrace.h"
#include "ov3/sampler.h"
#include "ov3/tone.h"
#include "shading/shading_internal.h"

namespace {

// Points are numbered row by row, index = 5 * row + column, with row 0 on the +y edge. So 0 and 4
// are the upper corners, 20 and 24 the lower ones, and 12 is the pixel centre.
constexpr int kLattice = 25;

// Scratch state that lives across the pixels of a band: the lattice still holds the previous pixel
// when the next one starts, and the row holds the edge shared with the neighbouring row. The
// pixels of a band therefore have to come in column order.
struct ThreadSampler {
  _OV3_PIXEL_SAMPLE* row;  // 4 x width + 1 points
  int row_points;
  _OV3_PIXEL_SAMPLE lattice[kLattice];
  _OV3_SAMPLE_NODE* tree;
};

// Made by the ray-trace main thread before its workers run; each worker then uses only its own slot.
ThreadSampler* g_samplers[OV3_SAMPLER_THREADS];
// Written at ray-trace start, read-only while the workers run.
double g_contrast = 0.1;

// Only the identity says whether a point was traced. The colours keep their old values until
// trace_point writes them, so test for the marker before reading them; a null identity counts as
// sampled.
void mark_unsampled(_OV3_PIXEL_SAMPLE& s) {
  s.identity = OV3_NOT_SAMPLED;
  s.background_share = 0.0f;
}

void mark_row(ThreadSampler* sampler) {
  for (int i = 0; i < sampler->row_points; ++i) mark_unsampled(sampler->row[i]);
}

// Corner positions of a node of size s around (cx, cy): 0 (-, +), 1 (-, -), 2 (+, -), 3 (+, +).
constexpr double kCornerSign[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};

// Builds the node and everything below it: depths 0, 1 and 2, so 1 + 4 + 16 = 21 nodes for a
// pixel. Positions are relative to the pixel's sample position, and corners are lattice indices in
// kCornerSign order. Returns null, with nothing left allocated, when any node of the subtree
// cannot be made.
_OV3_SAMPLE_NODE* build_node(int depth, double cx, double cy, double size, const int corners[4]) {
  auto* node = new (std::nothrow) _OV3_SAMPLE_NODE();
  if (!node) return nullptr;
  node->depth = depth;
  node->center_position[0] = cx;
  node->center_position[1] = cy;
  for (int i = 0; i < 4; ++i) {
    node->corner_index[i] = corners[i];
    // Slightly less than half the size keeps the corners just inside the node's square. A point
    // shared by several nodes is traced at the position of whichever node reaches it first.
    node->corner_position[i][0] = cx + kCornerSign[i][0] * 0.4999 * size;
    node->corner_position[i][1] = cy + kCornerSign[i][1] * 0.4999 * size;
  }
  // The mean of the four corner indices, taken in pairs. For the root, (4 + 24) / 2 = 14 and (20 +
  // 0) / 2 = 10 give 12. A leaf's corners are adjacent points with none between them, so its value
  // here is not a real centre and goes unused.
  node->center_index = (((corners[3] + corners[2]) >> 1) + ((corners[1] + corners[0]) >> 1)) >> 1;
  mark_unsampled(node->center);
  // Leaves keep flags at 0. Bit 0x1 marks a node that has a centre and children, and both
  // sample_node and combine_node stop where it is missing.
  if (depth == 2) return node;
  node->flags = 0x1;
  const double quarter = size / 4.0;
  for (int i = 0; i < 4; ++i) {
    // Child i keeps corner i, takes the centre opposite it and the edge midpoints between.
    int child_corners[4];
    // For child 0 of the root this gives 0, 10, 12 and 2: the kept corner, the left edge's
    // midpoint, the centre and the upper edge's midpoint.
    for (int j = 0; j < 4; ++j) {
      if (j == i)
        child_corners[j] = corners[i];
      else if (j == (i + 2) % 4)
        child_corners[j] = node->center_index;
      else
        child_corners[j] = (corners[i] + corners[j]) >> 1;
    }
    node->children[i] = build_node(depth + 1, cx + kCornerSign[i][0] * quarter, cy + kCornerSign[i][1] * quarter,
                                   size / 2.0, child_corners);
    // Children not made yet are still null, and ov_free_sample_tree skips those, so a half-built
    // node can be released the same way as a whole one.
    if (!node->children[i]) {
      ov_free_sample_tree(node);
      return nullptr;
    }
  }
  return node;
}

void free_sampler(ThreadSampler* sampler) {
  if (!sampler) return;
  delete[] sampler->row;
  ov_free_sample_tree(sampler->tree);
  delete sampler;
}

// The width may carry OV3_SAMPLER_KEEP_ROW as an extra bit, which is masked off before sizing. A
// width of 100 gives 401 points: four for each pixel and one to close the right edge.
ThreadSampler* alloc_sampler(int width) {
  auto* sampler = new (std::nothrow) ThreadSampler();
  if (!sampler) return nullptr;
  const int columns = width & ~OV3_SAMPLER_KEEP_ROW;
  sampler->row_points = 4 * (columns > 0 ? columns : 0) + 1;
  sampler->row = new (std::nothrow) _OV3_PIXEL_SAMPLE[sampler->row_points]();
  sampler->tree = ov_new_sample_tree();
  if (!sampler->row || !sampler->tree) {
    free_sampler(sampler);
    return nullptr;
  }
  // With the keep flag the new row stays value-initialised instead of carrying the marker, so its
  // points do not read as unsampled.
  if (!(width & OV3_SAMPLER_KEEP_ROW)) mark_row(sampler);
  for (auto& s : sampler->lattice) mark_unsampled(s);
  return sampler;
}

float largest(const float v[3]) { return std::fmax(v[0], std::fmax(v[1], v[2])); }

// What one pixel's sampling needs on every node.
struct PixelJob {
  _OV3_DOCUMENT* document;
  _OV3_RENDER_VIEW* view;
  int thread;
  double position[2];
  const _OV3_SAMPLE_RAY_TEMPLATE* ray_template;
  _OV3_RT_WORKER* worker;
  _OV3_PIXEL_SAMPLE* lattice;
};

// The pixel whose coarse-pass position a root corner lies on (see the lattice layout in sampler.h).
void depth_buffer_pixel(int index, const double position[2], int* x, int* y) {
  *x = static_cast<int>(position[0]) + (index == 4 || index == 24 ? 1 : 0);
  *y = static_cast<int>(position[1]) + (index == 0 || index == 4 ? 1 : 0);
}

// Traces one lattice point and fills its slot. The offset is computed from the absolute position,
// not from the node. root_corner is set just for the four pixel corners, whose hits also go to the
// worker's depth store.
void trace_point(PixelJob& job, int index, const double relative[2], int depth, bool root_corner) {
  double at[2] = {job.position[0] + relative[0], job.position[1] + relative[1]};
  const double amount[2] = {job.document->jitter, job.document->jitter};
  double offset[2];
  ov_jitter_offset(at, amount, offset);
  at[0] += offset[0];
  at[1] += offset[1];

  _OV3_RAY ray;
  // Clearing the whole ray first matters because a missing template leaves the flags and limits at
  // 0.
  std::memset(&ray, 0, sizeof ray);
  const _OV3_SAMPLE_RAY_TEMPLATE* t = job.ray_template;
  ray.flags = t ? t->flags : 0;
  ray.reflection_limit = t ? t->reflection_limit : 0;
  ray.refraction_limit = t ? t->refraction_limit : 0;
  ray.template_sixteen = 16;
  ov_trace_sample(job.document, job.view, &ray, job.thread, at, index, t ? t->background : nullptr);
  ov_add_view_stat(job.view->ray_stats, 1, 1);

  _OV3_PIXEL_SAMPLE& s = job.lattice[index];
  s.identity = ray.hit;
  for (int i = 0; i < 3; ++i) {
    s.color[i] = static_cast<float>(ray.color[i]);
    s.background_color[i] = ray.background_color[i];
    s.display_color[i] = ray.display_color[i];
  }
  s.reset_one = ray.reset_one;
  ov_soft_compress_d(ray.color, s.compressed);
  ov_soft_compress(s.background_color, s.compressed_background);
  const float top = largest(s.color);
  // The indirect part is kept as a fraction of the brightest channel: 0.125 of 0.5 is stored as
  // 0.25. The threshold avoids dividing by a black sample.
  s.indirect = top > 1e-10f ? largest(ray.indirect) / top : 0.0f;
  s.background_share = ray.background_share;
  s.distance = static_cast<float>(ray.t);
  // The pixel's material id is finally read from the root's centre, so points first traced at
  // deeper levels do not need one.
  if (depth == 0) s.material_id = ray.material_id;
  if (root_corner) {
    int x = 0, y = 0;
    depth_buffer_pixel(index, job.position, &x, &y);
    ov_ray_z_store(job.worker, &ray, x, y);
  }
}

// A node without a centre sample of its own takes the mean of its corners.
void average_corners(const _OV3_PIXEL_SAMPLE* const c[4], _OV3_PIXEL_SAMPLE* out) {
  // Distance, identity and material id are not set here; each caller chooses them. The colour and
  // its compressed form are averaged separately, so one is not recomputed from the other.
  const float* v[4];
  for (int i = 0; i < 4; ++i) v[i] = c[i]->color;
  ov_average_vec3(out->color, 4, v);
  for (int i = 0; i < 4; ++i) v[i] = c[i]->compressed;
  ov_average_vec3(out->compressed, 4, v);
  for (int i = 0; i < 4; ++i) v[i] = c[i]->background_color;
  ov_average_vec3(out->background_color, 4, v);
  for (int i = 0; i < 4; ++i) v[i] = c[i]->compressed_background;
  ov_average_vec3(out->compressed_background, 4, v);
  for (int i = 0; i < 4; ++i) v[i] = c[i]->display_color;
  ov_average_vec3(out->display_color, 4, v);
  out->indirect = (c[0]->indirect + c[1]->indirect + c[2]->indirect + c[3]->indirect) * 0.25f;
  out->background_share =
      (c[0]->background_share + c[1]->background_share + c[2]->background_share + c[3]->background_share) * 0.25f;
}

bool quadrant_needs_split(PixelJob& job, _OV3_SAMPLE_NODE* node, int i) {
  return ov_sample_needs_split(job.document, job.view, &job.lattice[node->corner_index[i]], &node->center) != 0;
}

// Makes sure the node's points exist, then descends into each quadrant whose corner differs enough
// from the centre. The decisions are left in node->flags for combine_node, which must run
// afterwards on the same lattice.
void sample_node(PixelJob& job, _OV3_SAMPLE_NODE* node) {
  const int depth = node->depth;
  for (int i = 0; i < 4; ++i) {
    const int index = node->corner_index[i];
    // Points already filled by a neighbouring node, the previous pixel, the row cache or the seed
    // are reused without another ray.
    if (job.lattice[index].identity == OV3_NOT_SAMPLED) trace_point(job, index, node->corner_position[i], depth, depth == 0);
  }
  if (!(node->flags & 0x1)) return;

  _OV3_PIXEL_SAMPLE& center = job.lattice[node->center_index];
  if (center.identity == OV3_NOT_SAMPLED) {
    if (job.document->quality > 2) {
      trace_point(job, node->center_index, node->center_position, depth, false);
    } else {
      const _OV3_PIXEL_SAMPLE* corners[4];
      for (int i = 0; i < 4; ++i) corners[i] = &job.lattice[node->corner_index[i]];
      average_corners(corners, &center);
      // The mean is only an estimate, so the slot stays marked as unsampled. If a quadrant is
      // split, its child has this point as a corner and then traces it for real.
      center.identity = OV3_NOT_SAMPLED;
      center.distance = corners[0]->distance;
      center.material_id = corners[0]->material_id;
    }
  }
  // The node needs its own copy: a child may replace an estimated centre in the lattice, while the
  // remaining quadrants and combine_node must still work with the value used here.
  node->center = center;

  // The tree is reused for every pixel, so the split bits of the previous one have to go. Quadrant
  // i uses bit 2 << i, that is 2, 4, 8 and 16.
  node->flags &= 0x1;
  if (depth == 2 || !ov_sampling_allowed(job.document, depth)) return;
  for (int i = 0; i < 4; ++i) {
    if (quadrant_needs_split(job, node, i)) {
      sample_node(job, node->children[i]);
      node->flags |= 2 << i;
    }
  }
}

// The mean of a corner and the centre; share and indirect fraction already weighted for a quarter.
void half_quadrant(const _OV3_PIXEL_SAMPLE& corner, const _OV3_PIXEL_SAMPLE& center, _OV3_PIXEL_SAMPLE* out) {
  const float* v[2];
  v[0] = corner.color, v[1] = center.color;
  ov_average_vec3(out->color, 2, v);
  v[0] = corner.compressed, v[1] = center.compressed;
  ov_average_vec3(out->compressed, 2, v);
  v[0] = corner.background_color, v[1] = center.background_color;
  ov_average_vec3(out->background_color, 2, v);
  v[0] = corner.compressed_background, v[1] = center.compressed_background;
  ov_average_vec3(out->compressed_background, 2, v);
  v[0] = corner.display_color, v[1] = center.display_color;
  ov_average_vec3(out->display_color, 2, v);
  // 0.125 is the half for the mean times the quadrant's quarter. Corner 1.0 and centre 0.0
  // contribute 0.125, which combine_node adds up without further weighting.
  out->background_share = (corner.background_share + center.background_share) * 0.125f;
  out->indirect = (corner.indirect + center.indirect) * 0.125f;
  const float d[2] = {corner.distance, center.distance};
  out->distance = ov_average_distance(d, 2);
}

// Folds the sampled part of the tree into one value, following only the split bits. With no split
// at all, each corner weighs 1/8 and the centre 1/2, since the centre takes part in all four
// quadrants.
void combine_node(PixelJob& job, const _OV3_SAMPLE_NODE* node, _OV3_PIXEL_SAMPLE* out) {
  if (!(node->flags & 0x1)) {
    const _OV3_PIXEL_SAMPLE* corners[4];
    float d[4];
    for (int i = 0; i < 4; ++i) {
      corners[i] = &job.lattice[node->corner_index[i]];
      d[i] = corners[i]->distance;
    }
    average_corners(corners, out);
    out->distance = ov_average_distance(d, 4);
    out->identity = corners[0]->identity;
    out->material_id = corners[0]->material_id;
    return;
  }
  _OV3_PIXEL_SAMPLE quadrant[4];
  float share = 0.0f, indirect = 0.0f, d[4];
  for (int i = 0; i < 4; ++i) {
    if (node->flags & (2 << i)) {
      combine_node(job, node->children[i], &quadrant[i]);
      // A child returns a full mean, so it gets its quarter here, whereas half_quadrant's results
      // already include it. Moving the factor to one common place would weight one of the two
      // cases twice.
      share += quadrant[i].background_share * 0.25f;
      indirect += quadrant[i].indirect * 0.25f;
    } else {
      half_quadrant(job.lattice[node->corner_index[i]], node->center, &quadrant[i]);
      share += quadrant[i].background_share;
      indirect += quadrant[i].indirect;
    }
    d[i] = quadrant[i].distance;
  }
  const float* v[4];
  for (int i = 0; i < 4; ++i) v[i] = quadrant[i].color;
  ov_average_vec3(out->color, 4, v);
  for (int i = 0; i < 4; ++i) v[i] = quadrant[i].compressed;
  ov_average_vec3(out->compressed, 4, v);
  for (int i = 0; i < 4; ++i) v[i] = quadrant[i].background_color;
  ov_average_vec3(out->background_color, 4, v);
  for (int i = 0; i < 4; ++i) v[i] = quadrant[i].compressed_background;
  ov_average_vec3(out->compressed_background, 4, v);
  for (int i = 0; i < 4; ++i) v[i] = quadrant[i].display_color;
  ov_average_vec3(out->display_color, 4, v);
  out->background_share = share;
  out->indirect = indirect;
  out->distance = ov_average_distance(d, 4);
  // Identity and material cannot be averaged, so the centre's stand for the whole node.
  out->identity = node->center.identity;
  out->reset_one = node->center.reset_one;
  out->material_id = node->center.material_id;
}

// The value a primitive's identity slot gives; null primitives (and their samples) count as 0.
void* identity_of(_OV3_PRIM* prim) {
  if (prim == OV3_NOT_SAMPLED) return prim;  // the marker has no method table to ask
  if (!prim || !prim->vft || !prim->vft->get_identity) return nullptr;
  return prim->vft->get_identity(prim);
}

// Null counts as full contrast, the unsampled marker does not. An estimated centre therefore
// relies on the corner it is compared with.
bool full_contrast(_OV3_PRIM* prim) {
  if (!prim) return true;
  if (prim == OV3_NOT_SAMPLED) return false;
  return prim->vft && prim->vft->full_contrast && prim->vft->full_contrast(prim) == 1;
}

}  // namespace

// Meant for one to four vectors; any other n gives zeros, though a larger n still reads all its
// vectors. The factor for three is 0.3333, so three values of 1 give 0.9999.
OV3_API void ov_average_vec3(float out[3], int n, const float* const* vectors) {
  static const float kFactor[5] = {0.0f, 1.0f, 0.5f, 0.3333f, 0.25f};
  const float f = n >= 1 && n <= 4 ? kFactor[n] : 0.0f;
  for (int c = 0; c < 3; ++c) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += vectors[i][c];
    out[c] = sum * f;
  }
}

// Values outside the open range 1e-10 to 1e9 are left out of both sum and count: 2, -1 and 4
// average to 3. With nothing usable the result is -1, which a further averaging step ignores in
// turn.
OV3_API float ov_average_distance(const float* values, int n) {
  float sum = 0.0f;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (values[i] > 1e-10f && values[i] < 1e9f) {
      sum += values[i];
      ++count;
    }
  }
  return count ? sum / static_cast<float>(count) : -1.0f;
}

// Higher sensitivity lowers the colour difference that causes a split: 0.99 gives a threshold of
// about 0.1, and 1 or more gives 0. At 0 the threshold is 1, which switches the colour test off.
OV3_API void ov_set_sampling_contrast(double sensitivity) {
  const double rest = 1.0 - sensitivity;
  g_contrast = rest > 0.0 ? std::sqrt(rest) : 0.0;
}

OV3_API double ov_sampling_contrast_threshold(void) { return g_contrast; }

OV3_API _OV3_SAMPLE_NODE* ov_new_sample_tree(void) {
  // Upper left, lower left, lower right, upper right: the order of kCornerSign, so indices and
  // positions agree.
  const int corners[4] = {0, 20, 24, 4};
  return build_node(0, 0.0, 0.0, 1.0, corners);
}

OV3_API void ov_free_sample_tree(_OV3_SAMPLE_NODE* root) {
  if (!root) return;
  for (auto* child : root->children) ov_free_sample_tree(child);
  delete root;
}

OV3_API void ov_free_thread_samplers(void) {
  for (auto*& sampler : g_samplers) {
    free_sampler(sampler);
    sampler = nullptr;
  }
}

// Replaces all existing samplers, so pointers to earlier rows or lattices become invalid. It is
// all or nothing: if one allocation fails, those already made are freed and 0 is returned. Slots
// at or above count stay null, and the per-thread functions refuse them.
OV3_API int ov_init_thread_samplers(int count, int width) {
  ov_free_thread_samplers();
  ov_init_jitter_tables();
  if (count > OV3_SAMPLER_THREADS) count = OV3_SAMPLER_THREADS;
  for (int i = 0; i < count; ++i) {
    g_samplers[i] = alloc_sampler(width);
    if (!g_samplers[i]) {
      ov_free_thread_samplers();
      return 0;
    }
  }
  return 1;
}

// Prepares a worker's row cache before a band and returns it, or null if the thread has no
// sampler. With the keep flag the stored points survive and serve as the band's first lower edge.
OV3_API _OV3_PIXEL_SAMPLE* ov_reset_sample_row(int width, int thread) {
  if (thread < 0 || thread >= OV3_SAMPLER_THREADS || !g_samplers[thread]) return nullptr;
  ThreadSampler* sampler = g_samplers[thread];
  if (!(width & OV3_SAMPLER_KEEP_ROW)) {
    // A band never reaches past the row the cache was made for.
    const int points = 4 * width + 1;
    for (int i = 0; i < points && i < sampler->row_points; ++i) mark_unsampled(sampler->row[i]);
  }
  return sampler->row;
}

// This is the live working lattice, not a copy; the next ov_sample_pixel on that thread changes
// it.
OV3_API _OV3_PIXEL_SAMPLE* ov_thread_sample_lattice(int thread) {
  if (thread < 0 || thread >= OV3_SAMPLER_THREADS || !g_samplers[thread]) return nullptr;
  return g_samplers[thread]->lattice;
}

OV3_API int ov_sampling_allowed(_OV3_DOCUMENT* document, int depth) {
  if (document->raytrace_flags & (OV3_RT_TWO_PASS | 0x2)) return 0;
  const int quality = document->quality;
  // Quality 1 or less never subdivides. Quality 2 may split the root, but its children only when
  // the threshold is exactly 0. Above 2 both levels may split.
  return quality > 1 && (g_contrast == 0.0 || depth != 1 || quality > 2);
}

// Decides from the cheapest test to the dearest: forced quality, then differing objects, then
// colour after tone mapping. Symmetric in a and b.
OV3_API int ov_sample_needs_split(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, const _OV3_PIXEL_SAMPLE* a,
                                  const _OV3_PIXEL_SAMPLE* b) {
  const int quality = document->quality;
  if (quality == 5) return 1;
  // Identity slots are compared, not primitives. Faces of one render mesh answer with their shared
  // attribute record, so an edge between two of its triangles does not count as an object border.
  if (quality > 2 && identity_of(a->identity) != identity_of(b->identity)) return 1;
  double t = g_contrast;
  if (quality <= 3) {
    const bool neither_full = !full_contrast(a->identity) && !full_contrast(b->identity);
    // Up to quality 3, such pairs must differ by 0.5 more. A threshold of 0.6 becomes 1.1, and the
    // next test then rules out a split.
    if (neither_full || (ov_material_has_noise_bump(a->identity) && ov_material_has_noise_bump(b->identity))) t += 0.5;
  }
  if (t >= 1.0) return 0;
  float ca[3], cb[3];
  if (ov_simple_mode) {
    for (int i = 0; i < 3; ++i) ca[i] = a->display_color[i], cb[i] = b->display_color[i];
  } else {
    for (int i = 0; i < 3; ++i) {
      ca[i] = a->compressed[i] + a->compressed_background[i];
      cb[i] = b->compressed[i] + b->compressed_background[i];
    }
    ov_tone_map_pixel(view, view->surface_exponent, view->surface_scale, ca, 0);
    ov_tone_map_pixel(view, view->surface_exponent, view->surface_scale, cb, 0);
  }
  // One channel reaching the threshold is enough. With a threshold of 0 even equal colours split,
  // because the comparison includes equality.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(ca[i] - cb[i]) >= t) return 1;
  return 0;
}

// Samples one pixel and writes its combined value to out. Returns 0 without touching out when the
// thread has no sampler or the column lies outside the row cache.
OV3_API int ov_sample_pixel(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, int thread, const double position[2],
                            _OV3_PIXEL_VALUE* out, const _OV3_PIXEL_SAMPLE* seed, int seed_flags,
                            const _OV3_SAMPLE_RAY_TEMPLATE* ray_template, _OV3_RT_WORKER* worker) {
  if (thread < 0 || thread >= OV3_SAMPLER_THREADS || !g_samplers[thread]) return 0;
  ThreadSampler* sampler = g_samplers[thread];
  _OV3_PIXEL_SAMPLE* lattice = sampler->lattice;
  const int c = static_cast<int>(position[0]);
  const int cache = 4 * c;
  // The pixel needs points cache to cache + 4. With 401 points, column 99 ends exactly at 400 and
  // column 100 is refused.
  if (c < 0 || cache + 4 >= sampler->row_points) return 0;

  // Rows 0..3: column 0 still holds the previous pixel's column 4 unless this pixel starts the band.
  for (int r = 0; r < 4; ++r)
    for (int k = (seed_flags & OV3_SEED_FIRST) ? 0 : 1; k < 5; ++k) mark_unsampled(lattice[5 * r + k]);
  // All five lower points come from the cache, including column 0, which is why the resets and the
  // hand-over to the next pixel cover rows 0 to 3 only.
  for (int k = 0; k < 5; ++k) lattice[20 + k] = sampler->row[cache + k];
  if (seed) {
    // A seed is a finished sample for one pixel corner and saves its ray. It goes in after the
    // resets, which would otherwise erase it, and the flags are tested in this order, so the right
    // one wins if several are set.
    const int index = (seed_flags & OV3_SEED_RIGHT)      ? 24
                      : (seed_flags & OV3_SEED_ABOVE)    ? 0
                      : (seed_flags & OV3_SEED_DIAGONAL) ? 4
                                                         : 20;
    lattice[index] = *seed;
    // The compressed forms are derived again from the seed's colours, so the caller need not
    // supply them.
    ov_soft_compress(seed->color, lattice[index].compressed);
    ov_soft_compress(seed->background_color, lattice[index].compressed_background);
  }

  PixelJob job{document, view, thread, {position[0], position[1]}, ray_template, worker, lattice};
  sample_node(job, sampler->tree);
  combine_node(job, sampler->tree, out);
  // The result's colours come from the compressed means and replace the plain means combine_node
  // stored there.
  ov_soft_expand(out->compressed, out->color);
  ov_soft_expand(out->compressed_background, out->background_color);

  // The fifth point is the next pixel's lower left corner and must still hold the old row's value
  // when that pixel loads it. Only the last pixel of a band may overwrite it.
  const int handed = (seed_flags & OV3_SEED_LAST) ? 5 : 4;
  for (int k = 0; k < handed; ++k) sampler->row[cache + k] = lattice[k];
  // The right column becomes the next pixel's left one. The last pixel skips this, as a band's
  // first pixel resets column 0 anyway.
  if (!(seed_flags & OV3_SEED_LAST))
    for (int r = 0; r < 4; ++r) lattice[5 * r] = lattice[5 * r + 4];
  return 1;
}
