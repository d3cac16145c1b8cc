#pragma once
// The document's spatial index: a two-level uniform voxel grid over the scene box. The top grid is
// 32 x 32 x nz cells; a top cell that collects many small primitives becomes a 4 x 4 x 4 sub-grid.
// Built on a worker thread, then only read by any number of ray-trace threads.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_PRIM;
struct _OV3_RAY;
struct _OV3_VOXEL_GRID;
struct _OV3_VOXEL_NODE;

struct _OV3_VOXEL_LEVEL {
  int level;
  double cell_size[3];
  double inverse_cell_size[3];
  int lowest[3];                  // 0
  int highest[3];                 // cells per axis - 1
  int stride[3];                  // cells in y x cells in z, cells in z, 1
  int shift1;                     // log2 of the i stride
  int shift2;                     // log2 of the j stride
  int threshold;                  // small primitives that subdivide a cell; 0 never
  double child_factor[3];         // this level's cell size over its parent's
  struct _OV3_VOXEL_GRID* grid;
};

// head is the first link of the cell's list, or its child node when count is -1 (subdivided).
struct _OV3_VOXEL_CELL {
  void* head;
  int count;                      // small primitives entered so far
  // While the grid's face_links is set, where a cell's face blocks lie: the bytes from the first
  // block's first value to the head (low 16 bits) and the bytes of the blocks that follow one another
  // from there (high 16 bits, at most 65535). 0 otherwise. Read only to fetch a cell's faces ahead.
  unsigned extent;
};

struct _OV3_VOXEL_LINK {
  struct _OV3_VOXEL_LINK* next;
  struct _OV3_PRIM* prim;
};

struct _OV3_VOXEL_NODE {
  double min[3];
  double max[3];
  struct _OV3_VOXEL_CELL* cells;
  struct _OV3_VOXEL_LEVEL* level;
};

struct _OV3_VOXEL_GRID {
  struct _OV3_VOXEL_NODE* root;
  int levels;                     // 2
  int subgrids[8];                // [L - 1]: sub-grids made at level L
  struct _OV3_VOXEL_LEVEL level[4];
  int memory;                     // bytes of cell arrays and live links
  struct _OV3_DOCUMENT* document;
  // Nonzero while every cell's links lie in face blocks (engine/face_blocks.h) that hold the cell's
  // faces up to four at a time, so that a walk tests a cell's faces together.
  int face_links;
};

// Called for every cell the walk enters that holds primitives (cell null: the ground plane was hit
// and nothing else); nonzero ends the walk.
typedef void (*OV3_MISS_FN)(struct _OV3_DOCUMENT* document, struct _OV3_RAY* ray);
typedef int (*OV3_CELL_FN)(struct _OV3_DOCUMENT* document, struct _OV3_VOXEL_CELL* cell, struct _OV3_RAY* ray,
                           double tmin, double tmax, OV3_MISS_FN miss);

// Builds or rebuilds the grid from both primitive lists. 1, or 0 when cancelled or stopped.
OV3_API int ov_build_voxel_grid(struct _OV3_DOCUMENT* document);
OV3_API int ov_free_voxel_grid(struct _OV3_DOCUMENT* document);
// out[i] = sub-grids of level i + 1 for each level in use, out[10] levels, out[11] bytes; 0 and
// twelve zeros without a grid.
OV3_API int ov_voxel_grid_stats(struct _OV3_VOXEL_GRID* grid, int out[12]);
// Nonzero while an index of the process is being built.
OV3_API int is_preprocessing(void);

// Enter a primitive into every cell of the node that its box overlaps / that its polygon crosses.
// The polygon's array has room for one more vertex. 1, or 0 when memory ran out.
OV3_API int ov_voxel_grid_insert_box(struct _OV3_VOXEL_NODE* node, struct _OV3_PRIM* prim, const double box[6]);
OV3_API int ov_voxel_grid_insert(struct _OV3_VOXEL_NODE* node, struct _OV3_PRIM* prim, int count, double* vertices,
                                 const double box[6]);
OV3_API int ov_voxel_cell_add(struct _OV3_VOXEL_LEVEL* level, struct _OV3_VOXEL_NODE* node,
                              struct _OV3_VOXEL_CELL* cell, struct _OV3_PRIM* prim, int small,
                              const double cell_box[6]);

// Walks the grid along the ray: the first nonzero result of the cell callback, or 0 after the miss
// handling.
OV3_API int ov_voxel_grid_traverse(struct _OV3_DOCUMENT* document, struct _OV3_RAY* ray, OV3_CELL_FN cell_fn,
                                   OV3_MISS_FN miss);
OV3_API int ov_ray_finish_miss(struct _OV3_DOCUMENT* document, struct _OV3_RAY* ray, OV3_CELL_FN cell_fn,
                               OV3_MISS_FN miss);
// The standard cell callback: the nearest hit among the cell's primitives.
// The nearest hit among the cell's primitives, recorded in the ray and not shaded: nonzero when
// one was hit (the ground plane's hit when the cell is null).
OV3_API int ov_voxel_cell_nearest_hit(struct _OV3_DOCUMENT* document, struct _OV3_VOXEL_CELL* cell,
                                      struct _OV3_RAY* ray, double tmin, double tmax, OV3_MISS_FN miss);
OV3_API int ov_voxel_cell_intersect(struct _OV3_DOCUMENT* document, struct _OV3_VOXEL_CELL* cell,
                                    struct _OV3_RAY* ray, double tmin, double tmax, OV3_MISS_FN miss);
