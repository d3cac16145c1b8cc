// The screen frustum of a render view: set-up from the camera, projection of primitives into the
// 32 x 32 buckets, depth sorting, the build thread with progress, and the camera ray's walk through
// its bucket. Also the polygon clipper.
#include "ov3/screen_frustum.h"

#include "core/core_state.h"
#include "engine/progress_ui.h"
#include "ov3/background.h"
#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/prim.h"
#include "ov3/ray.h"
#include "ov3/render_view.h"
#include "ov3/shading.h"
#include "ov3/strings.h"
#include "ov3/voxel_grid.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// One set of these variables serves the whole process, so a single build can run at a time. The
// caller sets g_use_host and g_window before it starts the build thread, which then only reads
// them. g_failed carries failure the other way: add_range raises it deep inside a primitive's own
// insert callback, insert_prim_list stops on it, and ov_build_screen_frustum takes it with an
// exchange that also resets it.
std::atomic<int> g_use{1};
std::atomic<int> g_building{0};
std::atomic<int> g_running{0};
std::atomic<int> g_failed{0};
// g_entered runs on across both primitive groups and is compared with g_total for the progress
// count; both belong to the build thread while it runs.
int g_entered = 0;
int g_total = 0;
bool g_use_host = false;
bool g_window = false;

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const double a[3], const double b[3], double out[3]) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}

// Clips the closed polygon `in` (n vertices, vertex n = vertex 0) against one plane into `out`, closed
// again; the count written.
int clip_plane(const _OV3_CLIP_PLANE& plane, const double* in, int n, double* out) {
  int m = 0;
  // A vertex exactly on the plane counts as inside, so a polygon that only touches the plane keeps
  // that vertex.
  auto outside = [&](const double* v) {
    const double w[3] = {v[0] - plane.point[0], v[1] - plane.point[1], v[2] - plane.point[2]};
    return dot(w, plane.normal) > 0.0;
  };
  // Walks from p along the unit edge direction to the plane. With normal (1,0,0), d = 2, p =
  // (0,0,0) and c = (4,0,0), t is 2 and the point written is (2,0,0). An edge parallel to the
  // plane gives t = 0, which writes p itself rather than dividing by zero.
  auto crossing = [&](const double* p, const double* c) {
    double u[3] = {c[0] - p[0], c[1] - p[1], c[2] - p[2]};
    const double len = std::sqrt(dot(u, u));
    if (len > 0.0)
      for (double& x : u) x /= len;
    const double denominator = dot(plane.normal, u);
    const double t = denominator != 0.0 ? -(dot(p, plane.normal) - plane.d) / denominator : 0.0;
    for (int a = 0; a < 3; ++a) out[3 * m + a] = p[a] + t * u[a];
    ++m;
  };
  // Each edge emits its end vertex if that is inside, preceded by a crossing when the edge enters.
  // An edge that leaves emits the crossing alone, because its start was already written by the
  // edge before it. An edge wholly outside emits nothing.
  for (int v = 1; v <= n; ++v) {
    const double* p = in + 3 * (v - 1);
    const double* c = in + 3 * v;
    const bool p_out = outside(p), c_out = outside(c);
    if (!p_out && !c_out) {
      std::memcpy(out + 3 * m++, c, 3 * sizeof(double));
    } else if (!p_out) {
      crossing(p, c);
    } else if (!c_out) {
      crossing(p, c);
      std::memcpy(out + 3 * m++, c, 3 * sizeof(double));
    }
  }
  // The closing copy is not part of the returned count, so `out` needs room for one vertex more
  // than the result.
  if (m > 0) std::memcpy(out + 3 * m, out, 3 * sizeof(double));
  return m;
}

// A screen fraction as a 16-bit bound, widened by one unit outward so that the rounding of the ray's own
// position and of the projection never leaves a hit outside the box.
WORD low_bound(double v) {
  // For v = 0.5 the product is 32767.5, so the low bound is 32766 and the high bound 32769.
  // Shifted right by 11 these fall in columns 15 and 16, so a point on the middle line is entered
  // on both sides of it.
  const double f = std::floor(v * 65535.0) - 1.0;
  return static_cast<WORD>(f < 0.0 ? 0.0 : (f > 65535.0 ? 65535.0 : f));
}
WORD high_bound(double v) {
  const double f = std::ceil(v * 65535.0) + 1.0;
  return static_cast<WORD>(f < 0.0 ? 0.0 : (f > 65535.0 ? 65535.0 : f));
}

// The float nearest the depth that is not beyond it.
float depth_toward_eye(double z) {
  float f = static_cast<float>(z);
  // Rounding up would let the walk in ov_trace_frustum_cell stop before a primitive whose true
  // depth is still nearer than the current hit.
  if (static_cast<double>(f) > z) f = std::nextafter(f, -HUGE_VALF);
  return f;
}

// Accumulates the screen rectangle and nearest depth of projected points. The start values are
// inverted, so the first point replaces them all; `any` tells an empty range from a real one and
// must be checked before the range is entered.
struct Range {
  double x0 = 1e12, y0 = 1e12, x1 = -1e15, y1 = -1e15;
  double depth = 1e12;
  bool any = false;
  void add(double x, double y, double z) {
    x0 = std::fmin(x0, x), y0 = std::fmin(y0, y), x1 = std::fmax(x1, x), y1 = std::fmax(y1, y);
    depth = std::fmin(depth, z);
    any = true;
  }
};

bool add_entry(_OV3_SCREEN_FRUSTUM* f, int bucket, _OV3_PRIM* prim, float depth, const _OV3_FRUSTUM_BOUNDS& bounds) {
  // Entries come from the frustum's memory list and are never freed one by one; they go when the
  // list is emptied, and the heads must be cleared along with it.
  auto* entry = static_cast<_OV3_FRUSTUM_ENTRY*>(ov_new_object(f->memory, sizeof(_OV3_FRUSTUM_ENTRY)));
  if (!entry) return false;
  entry->prim = prim;
  entry->depth = depth;
  entry->bounds = bounds;
  // Prepending leaves the bucket in reverse order of insertion, so a bucket is not fit for the ray
  // walk until sort_buckets has run. The count must match the chain length, since the sort sizes
  // its scratch array from it.
  entry->next = f->heads[bucket];
  f->heads[bucket] = entry;
  ++f->counts[bucket];
  return true;
}

// Enters the primitive into every bucket of the range, each entry with the range's bounds.
int add_range(_OV3_SCREEN_FRUSTUM* f, _OV3_PRIM* prim, const Range& r) {
  _OV3_FRUSTUM_BOUNDS bounds;
  bounds.x0 = low_bound(r.x0);
  bounds.y0 = low_bound(r.y0);
  bounds.x1 = high_bound(r.x1);
  bounds.y1 = high_bound(r.y1);
  const float depth = depth_toward_eye(r.depth);
  // A bucket spans 2048 units, so 16-bit bounds give indices 0 to 31 on both axes. Bounds x 2000
  // to 4100 cover columns 0, 1 and 2, and the primitive gets an entry in each. Running out of
  // memory part way leaves the earlier entries in place, and the whole build then fails.
  for (int by = bounds.y0 >> 11; by <= bounds.y1 >> 11; ++by)
    for (int bx = bounds.x0 >> 11; bx <= bounds.x1 >> 11; ++bx)
      if (!add_entry(f, by * 32 + bx, prim, depth, bounds)) {
        g_failed.store(1);
        return 0;
      }
  return 1;
}

// The polygon part of a primitive that lies in front of the eye: clipped to the four side planes, its
// vertices projected. False when nothing remains.
bool clipped_range(const _OV3_SCREEN_FRUSTUM* f, int n, const double* vertices, Range& r) {
  constexpr int kMax = 48;
  // Each of the four planes can add one vertex to a convex polygon, and the closing copy takes one
  // more, hence n + 5.
  if (n < 3 || n + 5 > kMax) return false;
  double a[3 * kMax], b[3 * kMax];
  // The clipper overwrites its input, so the caller's vertices are copied first.
  std::memcpy(a, vertices, 3 * sizeof(double) * n);
  double* out = nullptr;
  const int m = ov_sh_clip_arbitrary(&f->planes, n, a, b, &out);
  if (m < 3) return false;
  for (int v = 0; v < m; ++v) {
    double p[3];
    ov_frustum_project(f, out + 3 * v, p);
    // Clipped vertices lie on the view's edge up to rounding, and the clamp keeps that rounding
    // from pushing them out of the 0 to 1 range. Depth is held at 0 or more.
    r.add(std::fmin(std::fmax(p[0], 0.0), 0.9999), std::fmin(std::fmax(p[1], 0.0), 0.9999), std::fmax(p[2], 0.0));
  }
  return true;
}

// The bits of the corner number choose the maximum on x, y and z: corner 5 is (max x, min y, max
// z). The face table in insert_box_faces relies on this numbering.
void box_corners(const double box[6], double c[8][3]) {
  for (int k = 0; k < 8; ++k) {
    c[k][0] = box[(k & 1) ? 3 : 0];
    c[k][1] = box[(k & 2) ? 4 : 1];
    c[k][2] = box[(k & 4) ? 5 : 2];
  }
}

// A box that reaches behind the eye plane, entered by the visible parts of its six faces. The eye inside
// the box makes its nearest depth 0.
int insert_box_faces(_OV3_SCREEN_FRUSTUM* f, _OV3_PRIM* prim, const double box[6], const double eye[3]) {
  // Each row goes around the rim of a face, not across its diagonal, because the clipper treats
  // consecutive corners as edges.
  static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  double c[8][3];
  box_corners(box, c);
  Range r;
  for (const auto& face : kFaces) {
    double v[12];
    for (int k = 0; k < 4; ++k) std::memcpy(v + 3 * k, c[face[k]], sizeof c[0]);
    clipped_range(f, 4, v, r);
  }
  // No face reaches into the view, so there is nothing to enter; that is success, not failure.
  if (!r.any) return 1;
  bool inside = true;
  for (int a = 0; a < 3; ++a) inside = inside && eye[a] >= box[a] && eye[a] <= box[a + 3];
  // With the eye inside, the contents can be nearer than any visible face, so the depth taken from
  // the faces would be too large and could end a ray's walk early.
  if (inside) r.depth = 0.0;
  return add_range(f, prim, r);
}

int compare_depth(const void* a, const void* b) {
  const float da = static_cast<const _OV3_FRUSTUM_ENTRY*>(a)->depth;
  const float db = static_cast<const _OV3_FRUSTUM_ENTRY*>(b)->depth;
  return da < db ? -1 : (da > db ? 1 : 0);
}

// Sorts each bucket nearest first by copying its entries to an array and writing the sorted values
// back into the same nodes; the links stay as they were. One scratch array, sized for the fullest
// bucket, serves them all. False means that array could not be allocated.
bool sort_buckets(_OV3_SCREEN_FRUSTUM* f) {
  int largest = 0;
  for (int i = 0; i < OV3_FRUSTUM_BUCKETS; ++i) largest = f->counts[i] > largest ? f->counts[i] : largest;
  if (largest == 0) return true;
  auto* scratch = static_cast<_OV3_FRUSTUM_ENTRY*>(
      ov_malloc(static_cast<int>(static_cast<size_t>(largest) * sizeof(_OV3_FRUSTUM_ENTRY))));
  if (!scratch) return false;
  for (int i = 0; i < OV3_FRUSTUM_BUCKETS; ++i) {
    if (f->counts[i] == 0) continue;
    int n = 0;
    for (_OV3_FRUSTUM_ENTRY* e = f->heads[i]; e; e = e->next) scratch[n++] = *e;
    // Stable within equal depths would not matter: equal depths compare equal, as the sort allows.
    std::qsort(scratch, static_cast<size_t>(n), sizeof(_OV3_FRUSTUM_ENTRY), compare_depth);
    n = 0;
    for (_OV3_FRUSTUM_ENTRY* e = f->heads[i]; e; e = e->next, ++n) {
      // `next` is left out on purpose: the scratch copies carry the old links, and copying them
      // back would scramble the chain being walked.
      e->prim = scratch[n].prim;
      e->depth = scratch[n].depth;
      e->bounds = scratch[n].bounds;
    }
  }
  ov_free(scratch);
  return true;
}

// Prepares the view's frustum for a fresh build. The structure, bucket arrays and memory list are
// made once and reused later, with the old entries dropped. Everything the insert functions read,
// such as the matrix, scales and side planes, is filled here, so it must run before any primitive
// is entered.
bool setup(_OV3_RENDER_VIEW* view) {
  if (!view->frustum) {
    view->frustum = static_cast<_OV3_SCREEN_FRUSTUM*>(ov_calloc(1, sizeof(_OV3_SCREEN_FRUSTUM)));
    if (!view->frustum) return false;
    view->frustum->planes.count = 4;
  }
  _OV3_SCREEN_FRUSTUM* f = view->frustum;
  f->planes.planes = f->side;
  if (!f->heads) {
    f->heads = static_cast<_OV3_FRUSTUM_ENTRY**>(ov_calloc(OV3_FRUSTUM_BUCKETS, sizeof(_OV3_FRUSTUM_ENTRY*)));
    f->counts = static_cast<int*>(ov_calloc(OV3_FRUSTUM_BUCKETS, sizeof(int)));
    if (!f->heads || !f->counts) return false;
  } else {
    // The old heads point into the memory list that is emptied just below, so they may not survive
    // it.
    std::memset(f->heads, 0, OV3_FRUSTUM_BUCKETS * sizeof(_OV3_FRUSTUM_ENTRY*));
    std::memset(f->counts, 0, OV3_FRUSTUM_BUCKETS * sizeof(int));
  }
  if (f->memory) {
    ov_free_memory_list(&f->memory);
  } else {
    ov_init_memory_list(&f->memory, OV3_FRUSTUM_BLOCK);
    if (!f->memory) return false;
  }

  f->projection = view->projection;
  f->region = ov_view_has_region(view);
  if (f->region) {
    f->region_x0 = view->region[0];
    f->region_y0 = view->region[1];
    f->inverse_region_width = 1.0 / (view->region[2] - view->region[0]);
    f->inverse_region_height = 1.0 / (view->region[3] - view->region[1]);
  }
  double d[3];
  for (int a = 0; a < 3; ++a) d[a] = view->target[a] - view->eye[a];
  // The image plane passes through the target, so this is the distance at which plane_size
  // applies; ov_frustum_project scales by it.
  f->eye_distance = std::sqrt(dot(d, d));
  for (int a = 0; a < 3; ++a) {
    f->across[a] = view->across[a];
    f->up[a] = view->up[a];
    f->back[a] = view->back[a];
  }
  // `back` points from the scene to the viewer. Using its negative as the third row makes depth
  // positive in front of the eye, which the sign tests in the insert functions depend on.
  const double forward[3] = {-view->back[0], -view->back[1], -view->back[2]};
  const double* rows[3] = {view->across, view->up, forward};
  for (int r = 0; r < 3; ++r) {
    for (int a = 0; a < 3; ++a) f->matrix[r][a] = rows[r][a];
    // The offset moves the eye to the origin of camera space; ov_frustum_insert_box later recovers
    // the eye from these offsets.
    f->matrix[r][3] = -dot(rows[r], view->eye);
  }
  f->matrix[3][0] = f->matrix[3][1] = f->matrix[3][2] = 0.0;
  f->matrix[3][3] = 1.0;
  const double width = view->plane_size[0], height = view->plane_size[1];
  f->inverse_width = 1.0 / width;
  f->inverse_height = 1.0 / height;

  // Image-plane corners around the target, clockwise from the top left.
  double x0 = 0.0, y1 = 1.0, span_x = 1.0, span_y = 1.0;
  if (f->region) {
    x0 = view->region[0], y1 = view->region[3];
    span_x = view->region[2] - view->region[0];
    span_y = view->region[3] - view->region[1];
  }
  double c[4][3];
  for (int a = 0; a < 3; ++a) {
    c[0][a] = view->target[a] + view->up[a] * ((y1 - 0.5) * height) + view->across[a] * ((x0 - 0.5) * width);
    c[1][a] = c[0][a] + view->across[a] * (width * span_x);
    c[2][a] = c[1][a] - view->up[a] * (height * span_y);
    c[3][a] = c[2][a] - view->across[a] * (width * span_x);
  }
  if (view->projection == 1) {
    const double minus_up[3] = {-view->up[0], -view->up[1], -view->up[2]};
    const double minus_across[3] = {-view->across[0], -view->across[1], -view->across[2]};
    // The order follows the corners: top through c[0], right through c[1], bottom through c[2],
    // left through c[3]. All normals point out of the view, as the clipper counts the positive
    // side as outside.
    const double* normals[4] = {view->up, view->across, minus_up, minus_across};
    for (int i = 0; i < 4; ++i) {
      std::memcpy(f->side[i].normal, normals[i], sizeof f->side[i].normal);
      std::memcpy(f->side[i].point, c[i], sizeof f->side[i].point);
    }
  } else {
    for (int i = 0; i < 4; ++i) {
      double p[3], q[3], n[3];
      // Side i holds the eye and the image-plane edge from corner i to the next one, with the last
      // wrapping round to the first.
      for (int a = 0; a < 3; ++a) p[a] = c[i][a] - view->eye[a], q[a] = c[(i + 1) % 4][a] - view->eye[a];
      cross(p, q, n);
      // Turned outward whichever way the corners run, so that what lies inside the view counts as in.
      if (dot(n, forward) > 0.0)
        for (double& x : n) x = -x;
      const double len = std::sqrt(dot(n, n));
      if (len > 0.0)
        for (double& x : n) x /= len;
      std::memcpy(f->side[i].normal, n, sizeof n);
      std::memcpy(f->side[i].point, view->eye, sizeof f->side[i].point);
    }
  }
  // The clipper tests sides with `point` but computes crossings with `d`, so the two must describe
  // the same plane; recompute d whenever a normal or point changes.
  for (auto& plane : f->side) plane.d = dot(plane.normal, plane.point);
  return true;
}

bool report(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, int stage) {
  // Starts at 1 so that the build goes on unless the host's answer is changed to 0.
  int answer = 1;
  ov_try_host_progress(&answer, 0, doc, view, stage, static_cast<float>(doc->progress.bar.fraction));
  return answer != 0;
}

// Lets each primitive of one group enter itself, then sorts the buckets. The sort covers all
// entries so far, so the call for the second group merges both groups into one depth order. False
// means a stop, a closed progress state or a failed allocation.
bool insert_prim_list(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, _OV3_PRIM* first) {
  _OV3_SCREEN_FRUSTUM* f = view->frustum;
  if (g_use_host) {
    // An empty group is not reported to the host, but still sorts.
    if (!first) return sort_buckets(f);
    if (!report(doc, view, 200)) return false;
  }
  for (_OV3_PRIM* prim = first; prim; prim = prim->next) {
    // Stop and state are checked for every primitive, while the costlier progress report comes
    // only at every 32nd, starting with the first.
    if (ov_progress_ui_stop_requested(doc)) return false;
    if (std::atomic_ref<int>(doc->progress.state).load() == -1) return false;
    if (g_entered % 32 == 0) {
      ov_progress_ui_store_count(&doc->progress, g_entered, g_total);
      if (g_use_host) {
        if (!report(doc, view, 201)) return false;
      } else if (g_window) {
        ov_progress_ui_refresh(&doc->progress, true);
      }
    }
    if (prim->vft && prim->vft->frustum_insert) {
      // The callback's return value is not used; failure arrives through g_failed.
      prim->vft->frustum_insert(f, prim);
      if (g_failed.load(std::memory_order_relaxed)) return false;
    }
    ++g_entered;
  }
  return sort_buckets(f);
}

bool build_body(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view) {
  // The window must be up before the first refresh is sent to it from the loop below.
  if (g_window) ov_progress_ui_wait_until_up(&doc->progress);
  if (!setup(view)) return false;
  g_entered = 0;
  g_total = doc->group_a.prim_count + doc->group_b.prim_count;
  // Atomic because another thread may read the fraction while this one resets it.
  std::atomic_ref<double>(doc->progress.bar.fraction).store(0.0, std::memory_order_relaxed);  // the progress window reads it
  if (!insert_prim_list(doc, view, doc->group_a.prims) || !insert_prim_list(doc, view, doc->group_b.prims))
    return false;
  std::atomic_ref<int>(doc->progress.state).store(2);
  if (g_use_host) {
    // The answer is ignored here, as the work is already complete.
    report(doc, view, 202);
  } else {
    if (HWND host = ov_host_hwnd()) EnableWindow(host, TRUE);
    if (g_window) ov_progress_ui_refresh(&doc->progress, false);
  }
  return true;
}

struct Job {
  _OV3_DOCUMENT* doc;
  _OV3_RENDER_VIEW* view;
};

// Runs the build and turns every kind of failure into g_failed, which the waiting caller reads.
// g_running is cleared last, after the results are in place.
unsigned __stdcall frustum_thread(void* arg) {
  Job* job = static_cast<Job*>(arg);
  g_failed.store(0);
  if (!build_body(job->doc, job->view) || g_failed.load()) {
    g_failed.store(1);
    // The frustum is incomplete: no camera ray may use it.
    if (job->view->frustum) job->view->frustum->built = 0;
    // The exchange makes sure the window is refreshed only if the state was not already -1.
    if (g_window && std::atomic_ref<int>(job->doc->progress.state).exchange(-1) != -1)
      ov_progress_ui_refresh(&job->doc->progress, false);
  }
  g_running.store(0);
  return 0;
}

// Compares exactly, without tolerance, so the smallest camera change forces a rebuild. It must
// test the same fields that store_snapshot saves: a field added to one belongs in the other too.
bool same_camera(const _OV3_SCREEN_FRUSTUM* f, const _OV3_RENDER_VIEW* v) {
  const int aspect = v->width != 0 ? v->height / v->width : 0;
  for (int a = 0; a < 3; ++a)
    if (f->snap_eye[a] != v->eye[a] || f->snap_target[a] != v->target[a] || f->snap_across[a] != v->across[a] ||
        f->snap_up[a] != v->up[a])
      return false;
  return f->snap_projection == v->projection && f->snap_lens == v->lens && f->snap_aspect == aspect &&
         f->snap_width == v->width && f->snap_height == v->height && f->snap_plane[0] == v->plane_size[0] &&
         f->snap_plane[1] == v->plane_size[1];
}

void store_snapshot(_OV3_SCREEN_FRUSTUM* f, const _OV3_RENDER_VIEW* v) {
  std::memcpy(f->snap_eye, v->eye, sizeof f->snap_eye);
  std::memcpy(f->snap_target, v->target, sizeof f->snap_target);
  std::memcpy(f->snap_across, v->across, sizeof f->snap_across);
  std::memcpy(f->snap_up, v->up, sizeof f->snap_up);
  f->snap_lens = v->lens;
  f->snap_aspect = v->width != 0 ? v->height / v->width : 0;
  f->snap_projection = v->projection;
  f->snap_width = v->width;
  f->snap_height = v->height;
  f->snap_plane[0] = v->plane_size[0];
  f->snap_plane[1] = v->plane_size[1];
}

}  // namespace

// ---- Clipping ---------------------------------------------------------------------------------------

OV3_API int ov_sh_clip_arbitrary(const _OV3_CLIP_PLANES* planes, int n, double* vertices, double* scratch,
                                 double** out) {
  if (!planes || n < 3) return 0;
  std::memcpy(vertices + 3 * n, vertices, 3 * sizeof(double));
  double* in = vertices;
  double* to = scratch;
  for (int p = 0; p < planes->count; ++p) {
    n = clip_plane(planes->planes[p], in, n, to);
    // Fewer than three vertices enclose no area, so the remaining planes need not be tried.
    if (n < 3) return 0;
    double* t = in;
    in = to;
    to = t;
  }
  if (out) *out = in;
  return n;
}

// ---- Projection and insertion -------------------------------------------------------------------------

OV3_API int ov_frustum_project(const _OV3_SCREEN_FRUSTUM* f, const double point[3], double out[3]) {
  double c[3];
  for (int r = 0; r < 3; ++r) c[r] = f->matrix[r][0] * point[0] + f->matrix[r][1] * point[1] + f->matrix[r][2] * point[2] + f->matrix[r][3];
  const double a = c[0], b = c[1], z = c[2];
  out[2] = z;
  if (f->projection == 1) {
    out[0] = a * f->inverse_width + 0.5;
    out[1] = b * f->inverse_height + 0.5;
    return 1;
  }
  // At the eye plane the division would overflow, so the centre of the screen is returned instead.
  if (z < 1e-10 && z > -1e-10) {
    out[0] = out[1] = 0.5;
    return 1;
  }
  out[0] = a * f->inverse_width * (f->eye_distance / z) + 0.5;
  out[1] = (f->eye_distance / z) * (b * f->inverse_height) + 0.5;
  if (f->region) {
    out[0] = (out[0] - f->region_x0) * f->inverse_region_width;
    out[1] = (out[1] - f->region_y0) * f->inverse_region_height;
  }
  return 1;
}

// Enters a box by its eight projected corners when all lie in front of the eye, or by its clipped
// faces when some do not. Returns 1 also when the box is out of view and nothing is entered; 0
// means only that an entry could not be allocated.
OV3_API int ov_frustum_insert_box(_OV3_SCREEN_FRUSTUM* f, _OV3_PRIM* prim, const double box[6]) {
  double c[8][3], p[8][3];
  box_corners(box, c);
  int front = 0;
  for (int k = 0; k < 8; ++k) {
    ov_frustum_project(f, c[k], p[k]);
    if (p[k][2] > 0.0) ++front;
  }
  // Nothing wholly behind the eye plane can meet a camera ray, which leaves the eye forward.
  if (front == 0) return 1;
  if (front < 8) {
    double eye[3];
    // The eye is where the camera matrix maps to the origin: rows are orthonormal.
    for (int a = 0; a < 3; ++a)
      eye[a] = -(f->matrix[0][a] * f->matrix[0][3] + f->matrix[1][a] * f->matrix[1][3] + f->matrix[2][a] * f->matrix[2][3]);
    return insert_box_faces(f, prim, box, eye);
  }
  // `all` keeps the edges that every corner is beyond, `any` those that at least one is beyond.
  // Corners coded 1 and 5 leave all = 1: the box lies wholly to the right and is dropped. Codes 1
  // and 2 leave all = 0 and any = 3: it spans the view and is kept, clamped.
  int all = 0xf, any = 0;
  for (int k = 0; k < 8; ++k) {
    int code = 0;
    if (p[k][0] >= 1.0) code |= 1;
    if (p[k][0] < 0.0) code |= 2;
    if (p[k][1] >= 1.0) code |= 4;
    if (p[k][1] < 0.0) code |= 8;
    all &= code;
    any |= code;
  }
  if (all) return 1;
  Range r;
  for (int k = 0; k < 8; ++k) {
    double x = p[k][0], y = p[k][1];
    if (any) x = std::fmin(std::fmax(x, 0.0), 0.999999), y = std::fmin(std::fmax(y, 0.0), 0.999999);
    // The depth is not clamped with x and y, so it can be nearer than the visible part, which
    // costs a test but loses no hit.
    r.add(x, y, p[k][2]);
  }
  return add_range(f, prim, r);
}

OV3_API int ov_frustum_insert_polygon(_OV3_SCREEN_FRUSTUM* f, _OV3_PRIM* prim, int n, const double* vertices) {
  if (n < 3) return 1;
  double p[48][3];
  // This limit stays below the 43 vertices that clipped_range accepts; beyond that it would report
  // nothing visible and the primitive would be lost.
  if (n > 40) {
    // Too many corners to project one by one here: the polygon's box holds it.
    double box[6] = {1e12, 1e12, 1e12, -1e15, -1e15, -1e15};
    for (int v = 0; v < n; ++v)
      for (int a = 0; a < 3; ++a)
        box[a] = std::fmin(box[a], vertices[3 * v + a]), box[a + 3] = std::fmax(box[a + 3], vertices[3 * v + a]);
    return ov_frustum_insert_box(f, prim, box);
  }
  int front = 0;
  for (int v = 0; v < n; ++v) {
    ov_frustum_project(f, vertices + 3 * v, p[v]);
    if (p[v][2] > 0.0) ++front;
  }
  if (front == 0) return 1;
  Range r;
  if (front < n) {
    // A false result means that nothing is left inside the view, so the primitive is skipped and
    // the build continues.
    if (!clipped_range(f, n, vertices, r)) return 1;
    return add_range(f, prim, r);
  }
  int all = 0xf, any = 0;
  for (int v = 0; v < n; ++v) {
    int code = 0;
    if (p[v][0] >= 1.0) code |= 1;
    if (p[v][0] < 0.0) code |= 2;
    if (p[v][1] >= 1.0) code |= 4;
    if (p[v][1] < 0.0) code |= 8;
    all &= code;
    any |= code;
  }
  if (all) return 1;
  for (int v = 0; v < n; ++v) {
    double x = p[v][0], y = p[v][1];
    if (any) x = std::fmin(std::fmax(x, 0.0), 0.999999), y = std::fmin(std::fmax(y, 0.0), 0.999999);
    r.add(x, y, p[v][2]);
  }
  return add_range(f, prim, r);
}

// Inserts a primitive by its bounding box alone. A primitive that is excluded or gives no bounds
// is passed over with a result of 1, so the build goes on.
OV3_API int ov_frustum_insert_prim_box(_OV3_SCREEN_FRUSTUM* f, _OV3_PRIM* prim) {
  if (!ov_frustum_enabled(nullptr, nullptr, prim)) return 1;
  double box[6];
  if (!prim->vft->get_bounds || !prim->vft->get_bounds(prim, box)) return 1;
  return ov_frustum_insert_box(f, prim, box);
}

// Each argument may be null, which leaves out the tests that need it: the build asks about
// document and view, ov_frustum_insert_prim_box about the primitive alone. The g_use switch
// applies in every case.
OV3_API int ov_frustum_enabled(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, _OV3_PRIM* prim) {
  if (view && ov_camera_two_point(view)) return 0;
  if (doc && (doc->raytrace_flags & 0x80) && doc->quality > 2) return 0;
  if (!g_use.load()) return 0;
  if (view && (view->projection == 4 || view->projection == 5 || view->projection == 6)) return 0;
  if (prim && prim->vft->get_flags && (prim->vft->get_flags(prim) & 1)) return 0;
  return 1;
}

// ---- Build and lifetime -------------------------------------------------------------------------------

OV3_API int ov_build_screen_frustum(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view) {
  if (!doc || !view) return 0;
  ov_init_projection(view);
  // A result of 1 can also mean that the frustum does not apply to this view and was not built.
  if (!ov_frustum_enabled(doc, view, nullptr)) return 1;
  if (!doc->accel_invalid && view->frustum && view->frustum->built && same_camera(view->frustum, view)) return 1;

  _OV3_PROGRESS& progress = doc->progress;
  g_window = ov_progress_ui_begin(&progress, 5200, &g_use_host);

  // Marked unbuilt before the thread touches it, so a build that stops half way is not taken for a
  // finished one.
  if (view->frustum) view->frustum->built = 0;
  g_building.store(1);
  g_running.store(1);
  // The job lives on this stack frame and the thread holds a pointer to it, so this function may
  // not return before the thread is done with it.
  Job job{doc, view};
  unsigned id = 0;
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, frustum_thread, &job, 0, &id));
  if (!thread) {
    g_running.store(0);
    g_building.store(0);
    return 0;
  }
  ov_progress_ui_wait_for_build(thread, &progress, g_window);
  if (g_failed.exchange(0)) {
    g_building.store(0);
    if (ov_progress_ui_stop_requested(doc)) {
      doc->raytrace_pause = doc->radiosity_pause = 0;
      doc->raytrace_thread = doc->radiosity_thread = 0;
    }
    return 0;
  }
  // The snapshot is taken only after success; together with `built` it lets the next call with the
  // same camera return at once.
  store_snapshot(view->frustum, view);
  view->frustum->built = 1;
  doc->accel_invalid = 0;
  g_building.store(0);
  // A stop that arrives after the build finished still returns 0, but the frustum stays marked as
  // built and can be reused by the next call.
  if (ov_progress_ui_stop_requested(doc)) {
    doc->raytrace_pause = doc->radiosity_pause = 0;
    doc->raytrace_thread = doc->radiosity_thread = 0;
    return 0;
  }
  return 1;
}

// Drops the entries but keeps the structure and its bucket arrays for the next build;
// ov_frustum_free releases those as well. The heads are cleared because they would otherwise point
// into freed memory.
OV3_API int ov_free_screen_frustum(_OV3_RENDER_VIEW* view) {
  if (view && view->frustum) {
    _OV3_SCREEN_FRUSTUM* f = view->frustum;
    if (f->memory) ov_free_memory_list(&f->memory);
    if (f->heads) std::memset(f->heads, 0, OV3_FRUSTUM_BUCKETS * sizeof(_OV3_FRUSTUM_ENTRY*));
    if (f->counts) std::memset(f->counts, 0, OV3_FRUSTUM_BUCKETS * sizeof(int));
    f->built = 0;
  }
  return 1;
}

OV3_API int ov_frustum_free(_OV3_RENDER_VIEW* view) {
  if (!view || !view->frustum) return 1;
  _OV3_SCREEN_FRUSTUM* f = view->frustum;
  if (f->memory) {
    ov_free_memory_list(&f->memory);
    // Emptying the list leaves the list object itself, which setup relies on for reuse, so it is
    // released separately here.
    ov_free(f->memory);
  }
  ov_free(f->heads);
  ov_free(f->counts);
  ov_free(f);
  view->frustum = nullptr;
  return 1;
}

OV3_API int ov_get_screen_frustum_allocation(_OV3_RENDER_VIEW* view) {
  if (!view || !view->frustum || !view->frustum->memory) return 0;
  return ov_mem_get_alloc(view->frustum->memory);
}

OV3_API int ov_invalidate_screen_frustum(_OV3_DOCUMENT* doc) {
  // Only marks the document; the next ov_build_screen_frustum then rebuilds even if the camera has
  // not moved.
  if (doc) doc->accel_invalid = 1;
  return 1;
}

OV3_API int ov_use_screen_buffer(int flag) {
  g_use.store(flag ? 1 : 0);
  return flag;
}

// ---- The camera ray's walk ------------------------------------------------------------------------------

OV3_API int ov_trace_frustum_cell(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, _OV3_RAY* ray,
                                  void (*background)(_OV3_DOCUMENT*, _OV3_RAY*)) {
  ray->hit = nullptr;
  // Runs before the walk, so that a ground hit already limits how deep the bucket must be
  // searched.
  ov_groundplane_hit(doc, ray);
  ray->walk_value = 0.0f;
  const _OV3_SCREEN_FRUSTUM* f = view->frustum;
  const WORD sx = ray->screen[0], sy = ray->screen[1];
  const int bucket = (sy >> 11) * 32 + (sx >> 11);
  int hit = 0;
  for (const _OV3_FRUSTUM_ENTRY* e = f->heads[bucket]; e; e = e->next) {
    // Entries are in depth order, so the first one beyond the current hit ends the walk. With
    // depths 3, 5 and 9 and a hit at 4, the walk stops at 5. While t is still 1e12 or more nothing
    // has been hit and no entry may end it.
    if (ray->t < 1e12 && (e->depth > ray->t || e->depth >= 1e12f)) break;
    const _OV3_FRUSTUM_BOUNDS* b = &e->bounds;
    // A bucket is much coarser than a primitive's bounds, so this cheap test spares most of the
    // intersection calls; both ends are inclusive.
    if (sx < b->x0 || sx > b->x1 || sy < b->y0 || sy > b->y1) continue;
    _OV3_PRIM* prim = e->prim;
    if (prim->vft->intersect && prim->vft->intersect(ray, prim, 0.0, 1e12)) hit = 1;
  }
  // `hit` records primitives only, so a ray that met just the ground plane also takes this path.
  if (!hit) return ov_ray_finish_miss(doc, ray, ov_voxel_cell_intersect, background);
  for (int a = 0; a < 3; ++a) ray->mapping_point[a] = ray->hit_point[a];
  _OV3_PRIM* prim = ray->hit;
  if (!prim->vft || !prim->vft->get_surface) return 1;
  _OV3_SURFACE surface{};
  if (!prim->vft->get_surface(prim, ray, &surface)) return 1;
  // ov_voxel_cell_intersect is passed on rather than this function, because the buckets answer
  // only for rays that leave the eye.
  ov_shade_surface(doc, &surface, ray, ov_voxel_cell_intersect, background);
  return 1;
}
