// Walking a ray through the voxel grid cell by cell in the order it crosses them (a 3-D digital
// differential analyser), descending into sub-grids, so that the first cell with a hit ends the walk.
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/prim.h"
#include "ov3/ray.h"
#include "ov3/shading.h"
#include "ov3/background.h"
#include "ov3/voxel_grid.h"
#include "engine/face_blocks.h"

#include <algorithm>
#include <cstdint>

namespace {

// Cache lines of a cell's faces fetched ahead of the walk: two full blocks.
constexpr uintptr_t kFetchLines = 9;

// The stepper is integer: per axis the signed step to the next cell record, the index's step and
// the steps left before the ray leaves the node, all fixed when the ray enters the node, so that a
// step neither looks at the direction again nor compares the index with the level's range.
struct Walk {
  const _OV3_VOXEL_NODE* node;
  _OV3_VOXEL_CELL* cell;
  int index[3];
  int dir[3];         // +1 or -1
  int left[3];        // steps left along the axis inside the node
  ptrdiff_t step[3];  // cell records to the next cell along the axis
  double t_delta[3];
  double t_entry;
  double t_max[3];
  // Where a cell's first face block starts before its head, or 0 while the cells are plain links.
  ptrdiff_t block_offset;
};

bool inside(const _OV3_VOXEL_NODE* node, const double p[3]) {
  for (int a = 0; a < 3; ++a)
    if (p[a] < node->min[a] || p[a] > node->max[a] - 1e-10) return false;
  return true;
}

// The cell index along axis `a` of a position `x` cells from the node's low side: truncated toward
// zero and held to the level's range, compared before it becomes an integer so that a position of
// any size, or no number at all, gives a cell of the node.
int clamped_index(double x, const _OV3_VOXEL_LEVEL* level, int a) {
  if (!(x >= level->lowest[a])) return level->lowest[a];
  return x < level->highest[a] ? static_cast<int>(x) : level->highest[a];
}

// Indices of the point's cell and the distance to each axis's next boundary, measured from the
// ray's origin.
void start_cell(Walk& w, const _OV3_RAY* ray, const double point[3], double t_from) {
  const _OV3_VOXEL_LEVEL* level = w.node->level;
  for (int a = 0; a < 3; ++a) {
    const int i = clamped_index((point[a] - w.node->min[a]) * level->inverse_cell_size[a], level, a);
    w.index[a] = i;
    const bool forward = ray->direction[a] >= 0.0;
    w.dir[a] = forward ? 1 : -1;
    w.left[a] = forward ? level->highest[a] - i : i - level->lowest[a];
    w.step[a] = forward ? level->stride[a] : -level->stride[a];
    const double boundary = forward ? (i + 1) * level->cell_size[a] + w.node->min[a]
                                    : i * level->cell_size[a] + w.node->min[a];
    w.t_max[a] = (boundary - point[a]) * ray->inverse[a] + t_from;
  }
  w.cell = w.node->cells + (w.index[0] << level->shift1) + (w.index[1] << level->shift2) + w.index[2];
}

// The walk calls `cells(cell, tmin, tmax)` for each non-empty cell it reaches; nonzero ends it.
template <class Cells>
int walk(_OV3_RAY* ray, Walk& w, const Cells& cells) {
  const _OV3_VOXEL_LEVEL* level = w.node->level;
  const bool limited = ray->kind == OV3_RAY_LIMITED;
  for (;;) {
    if (ray->t < w.t_entry) return 0;
    int axis = 0;
    if (w.t_max[1] < w.t_max[axis]) axis = 1;
    if (w.t_max[2] < w.t_max[axis]) axis = 2;
    const double t_exit = w.t_max[axis];
    // The next cell's record and what the first look at its first face block reads (or its first
    // link) are fetched while this cell's primitives are tested. A prefetch of an address that is no
    // block is harmless.
    if (w.left[axis] > 0) {
      const _OV3_VOXEL_CELL* next = w.cell + w.step[axis];
      // Formed as integers: an empty cell's head is null. A subdivided cell's head is its sub-grid.
      const uintptr_t ahead = reinterpret_cast<uintptr_t>(next->head);
      // An empty cell's null head is no address to fetch: a fetch near it costs a failed page walk.
      if (ahead) {
        if (next->count == -1) {
          // A sub-grid: its node, and the record of the cell the ray will enter it by. A sub-grid's
          // cells follow its node, and its box is the top cell's, so that cell is found before the
          // node is read.
          const auto* child = reinterpret_cast<const _OV3_VOXEL_NODE*>(ahead);
          __builtin_prefetch(child);
          const _OV3_VOXEL_LEVEL* cl = &level->grid->level[level->level + 1];
          int sub = 0;
          for (int a = 0; a < 3; ++a) {
            const int top = w.index[a] + (a == axis ? w.dir[a] : 0);
            const double low = w.node->min[a] + top * level->cell_size[a];
            const double at = ray->origin[a] + ray->direction[a] * t_exit;
            // A guess may lie anywhere, even be no number.
            sub += clamped_index((at - low) * cl->inverse_cell_size[a], cl, a) * cl->stride[a];
          }
          __builtin_prefetch(reinterpret_cast<const _OV3_VOXEL_CELL*>(child + 1) + sub);
        } else if (!w.block_offset) {
          __builtin_prefetch(reinterpret_cast<const void*>(ahead));
          __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64));
        } else {
          // The cell's face blocks, which lie one after another: up to kFetchLines cache lines from
          // the first block's first value.
          const uintptr_t start = ahead - (next->extent & 0xffff);
          const uintptr_t end = start + std::min<uintptr_t>(next->extent >> 16, kFetchLines * 64);
          for (uintptr_t line = start & ~uintptr_t{63}; line < end; line += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(line));
        }
      }
      // And the records of the cells that may come after it, so that the next step finds its own
      // next cell's head without waiting for memory.
      for (int a = 0; a < 3; ++a)
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(next) +
                                                         w.step[a] * static_cast<ptrdiff_t>(sizeof(_OV3_VOXEL_CELL))));
    }
    if (w.cell->count == -1) {
      Walk child;
      child.block_offset = w.block_offset;
      child.node = static_cast<const _OV3_VOXEL_NODE*>(w.cell->head);
      const _OV3_VOXEL_LEVEL* cl = child.node->level;
      double entry[3];
      for (int a = 0; a < 3; ++a) {
        entry[a] = ray->origin[a] + ray->direction[a] * w.t_entry;
        child.t_delta[a] = w.t_delta[a] * cl->child_factor[a];
      }
      // Distances in the child are measured from the origin, not from the entry point.
      start_cell(child, ray, entry, 0.0);
      for (int a = 0; a < 3; ++a) {
        const double boundary = child.dir[a] > 0 ? (child.index[a] + 1) * cl->cell_size[a] + child.node->min[a]
                                                 : child.index[a] * cl->cell_size[a] + child.node->min[a];
        child.t_max[a] = (boundary - ray->origin[a]) * ray->inverse[a];
      }
      child.t_entry = w.t_entry;
      if (walk(ray, child, cells)) return 1;
    } else if (w.cell->head) {
      if (cells(w.cell, w.t_entry - 1e-10, t_exit + 1e-10)) return 1;
    }
    if (limited && ray->tmax < t_exit) return 0;
    if (w.left[axis] == 0) return 0;
    --w.left[axis];
    w.index[axis] += w.dir[axis];
    w.cell += w.step[axis];
    w.t_entry = t_exit;
    w.t_max[axis] += w.t_delta[axis];
  }
}

int nearest_in_blocks(_OV3_VOXEL_CELL* cell, _OV3_RAY* ray, double tmin, double tmax, const OvFaceFilterRay& filter);
int shade_hit(_OV3_DOCUMENT* doc, _OV3_RAY* ray, OV3_MISS_FN miss);

// The core's own cell tests of a laid-out grid run inside the walk, with the ray's single-precision
// form made once for the whole walk rather than once per cell; they do what the callbacks do. Any
// other callback is called for each cell.
int walk_grid(_OV3_DOCUMENT* doc, _OV3_RAY* ray, Walk& w, OV3_CELL_FN cell_fn, OV3_MISS_FN miss) {
  if (w.block_offset) {
    const OvFaceFilterRay filter = ov_face_filter_ray(ray);
    if (cell_fn == ov_voxel_cell_nearest_hit)
      return walk(ray, w, [&](_OV3_VOXEL_CELL* cell, double tmin, double tmax) {
        return nearest_in_blocks(cell, ray, tmin, tmax, filter);
      });
    if (cell_fn == ov_voxel_cell_intersect)
      return walk(ray, w, [&](_OV3_VOXEL_CELL* cell, double tmin, double tmax) {
        return nearest_in_blocks(cell, ray, tmin, tmax, filter) ? shade_hit(doc, ray, miss) : 0;
      });
    if (cell_fn == ov_shadow_cell_callback)
      return walk(ray, w, [&](_OV3_VOXEL_CELL* cell, double tmin, double tmax) {
        return ov_shadow_cell_blocks(doc, cell, ray, tmin, tmax, filter);
      });
  }
  return walk(ray, w, [&](_OV3_VOXEL_CELL* cell, double tmin, double tmax) {
    return cell_fn(doc, cell, ray, tmin, tmax, miss);
  });
}

}  // namespace

OV3_API int ov_ray_finish_miss(_OV3_DOCUMENT* doc, _OV3_RAY* ray, OV3_CELL_FN cell_fn, OV3_MISS_FN miss) {
  if (ray->ground_hit) {
    cell_fn(doc, nullptr, ray, 0.0, 1e12, miss);
    return 0;
  }
  if (miss) {
    ray->miss_t = ray->t;
    miss(doc, ray);
  }
  return 0;
}

OV3_API int ov_voxel_grid_traverse(_OV3_DOCUMENT* doc, _OV3_RAY* ray, OV3_CELL_FN cell_fn, OV3_MISS_FN miss) {
  ray->hit = nullptr;
  // Records a ground-plane hit and sets the ray's flag, or clears the flag.
  ov_groundplane_hit(doc, ray);
  ray->walk_value = 0.0f;
  const _OV3_VOXEL_GRID* grid = doc->voxel_grid;
  if (!grid || !grid->root) return ov_ray_finish_miss(doc, ray, cell_fn, miss);

  Walk w;
  w.node = grid->root;
  w.block_offset = grid->face_links ? static_cast<ptrdiff_t>(offsetof(OvFaceBlock, link)) : 0;
  const _OV3_VOXEL_LEVEL* level = w.node->level;
  for (int a = 0; a < 3; ++a) {
    const double d = level->cell_size[a] * ray->inverse[a];
    w.t_delta[a] = d < 0.0 ? -d : d;
  }
  double entry[3];
  if (inside(w.node, ray->origin)) {
    w.t_entry = 0.0;
    for (int a = 0; a < 3; ++a) entry[a] = ray->origin[a];
  } else {
    double t = -1e15;
    for (int a = 0; a < 3; ++a) {
      const double d = ray->direction[a];
      if (d < 1e-10 && d > -1e-10) continue;
      const double plane = d > 0.0 ? w.node->min[a] : w.node->max[a];
      const double candidate = (plane - ray->origin[a]) * ray->inverse[a] + doc->grid_epsilon;
      if (candidate > t) t = candidate;
    }
    for (int a = 0; a < 3; ++a) entry[a] = ray->origin[a] + t * ray->direction[a];
    if (t < 0.0 || !inside(w.node, entry)) return ov_ray_finish_miss(doc, ray, cell_fn, miss);
    w.t_entry = t;
  }
  start_cell(w, ray, entry, w.t_entry);
  if (walk_grid(doc, ray, w, cell_fn, miss)) return 1;
  return ov_ray_finish_miss(doc, ray, cell_fn, miss);
}

namespace {

// The nearest hit among a laid-out cell's primitives, with the ray's single-precision form given. A
// face's hit is recorded by what names it only, and completed once the cell's nearest hit is known;
// every other primitive's test records its hit in full.
int nearest_in_blocks(_OV3_VOXEL_CELL* cell, _OV3_RAY* ray, double tmin, double tmax, const OvFaceFilterRay& filter) {
  int hit = 0;
  bool face_hit = false;  // the nearest hit so far is a face's, still to be completed
  const double lo = std::max(tmin, ray->tmin);
  OvFaceCellPass sift;
  for (const OvFaceBlock* b = ov_cell_blocks(cell); b; b = b->next) {
    // Faces only draw the ray's nearest hit nearer, so its distance when a block of faces starts
    // bounds every hit the exact test can still accept in the block (and in the next, sifted with
    // it); another primitive's own test is not relied on for that.
    const bool others = b->others || (b->next && b->next->others);
    const double nearest = others ? ray->tmax : std::min(ray->t, ray->tmax);
    const uint32_t pass = ov_face_cell_pass(sift, b, filter, lo, std::min(tmax, nearest));
    const int count = static_cast<int>(b->count);
    // Completing a face's hit reads the face's record: fetched from the hit on, while the cell's
    // other faces are tested.
    const auto face_lane = [&](int k) {
      if (!ov_face_lane_hit(ray, b, k, tmin, tmax)) return;
      __builtin_prefetch(b->link[k].prim);
      hit = 1;
      face_hit = true;
    };
    if (!b->others) {
      // Faces only: those that passed, in order.
      for (uint32_t m = pass & ((1u << count) - 1u); m; m &= m - 1) face_lane(__builtin_ctz(m));
      continue;
    }
    for (int k = 0; k < count; ++k) {
      if (!(b->others >> k & 1u)) {
        if (pass >> k & 1u) face_lane(k);
        continue;
      }
      _OV3_PRIM* prim = b->link[k].prim;
      if (prim->vft && prim->vft->intersect && prim->vft->intersect(ray, prim, tmin, tmax)) hit = 1, face_hit = false;
    }
  }
  if (face_hit) ov_face_hit_finish(ray);
  return hit;
}

// Resolves and shades the hit that a cell test recorded (ov_voxel_cell_intersect's second half).
int shade_hit(_OV3_DOCUMENT* doc, _OV3_RAY* ray, OV3_MISS_FN miss) {
  for (int a = 0; a < 3; ++a) ray->mapping_point[a] = ray->hit_point[a];
  // A primitive that cannot resolve its surface leaves the hit recorded but unshaded.
  _OV3_PRIM* prim = ray->hit;
  if (!prim || !prim->vft || !prim->vft->get_surface) return 1;
  _OV3_SURFACE surface{};
  if (!prim->vft->get_surface(prim, ray, &surface)) return 1;
  ov_shade_surface(doc, &surface, ray, ov_voxel_cell_intersect, miss);
  return 1;
}

}  // namespace

OV3_API int ov_voxel_cell_nearest_hit(_OV3_DOCUMENT* doc, _OV3_VOXEL_CELL* cell, _OV3_RAY* ray, double tmin,
                                      double tmax, OV3_MISS_FN) {
  if (!cell) return ray->ground_hit;
  if (doc->voxel_grid && doc->voxel_grid->face_links)
    return nearest_in_blocks(cell, ray, tmin, tmax, ov_face_filter_ray(ray));
  int hit = 0;
  bool face_hit = false;
  for (auto* link = static_cast<_OV3_VOXEL_LINK*>(cell->head); link; link = link->next) {
    _OV3_PRIM* prim = link->prim;
    if (prim->vft == &ov_render_mesh_face_vft) {
      if (ov_face_view_hit(ray, ov_face_view(prim), tmin, tmax)) hit = 1, face_hit = true;
      continue;
    }
    if (prim->vft && prim->vft->intersect && prim->vft->intersect(ray, prim, tmin, tmax)) hit = 1, face_hit = false;
  }
  if (face_hit) ov_face_hit_finish(ray);
  return hit;
}

OV3_API int ov_voxel_cell_intersect(_OV3_DOCUMENT* doc, _OV3_VOXEL_CELL* cell, _OV3_RAY* ray, double tmin,
                                    double tmax, OV3_MISS_FN miss) {
  if (!ov_voxel_cell_nearest_hit(doc, cell, ray, tmin, tmax, miss)) return 0;
  return shade_hit(doc, ray, miss);
}
