#pragma once
// The screen frustum: a per-view index for camera rays. The screen is cut into 32 x 32 buckets; each
// primitive is projected and entered, with its nearest depth and its 16-bit screen box, into every
// bucket it covers, and each bucket is sorted nearest first, so a camera ray tests only its own bucket
// and stops at the first entry that lies beyond its hit. Also the polygon clipper that the frustum and
// the voxel grid share.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;
struct _OV3_PRIM;
struct _OV3_RAY;
struct _OV3_MEMORY_LIST;

// A vertex v lies inside when (v - point) . normal <= 0.
struct _OV3_CLIP_PLANE {
  double normal[3];
  double point[3];
  double d;  // normal . point
};

struct _OV3_CLIP_PLANES {
  int count;
  struct _OV3_CLIP_PLANE* planes;
};

// Screen fractions x 65535: shared by all entries of one primitive.
struct _OV3_FRUSTUM_BOUNDS {
  WORD x0, y0, x1, y1;
};

// The primitive's screen bounds sit in each of its entries (in what would be the entry's padding
// beside a pointer to one shared record), so a primitive of one bucket costs one record.
struct _OV3_FRUSTUM_ENTRY {
  struct _OV3_FRUSTUM_ENTRY* next;
  struct _OV3_PRIM* prim;
  struct _OV3_FRUSTUM_BOUNDS bounds;
  float depth;  // nearest depth along the view direction, never above the true one
};

#define OV3_FRUSTUM_BUCKETS 1024
#define OV3_FRUSTUM_BLOCK 0x40000

struct _OV3_SCREEN_FRUSTUM {
  int projection;
  double across[3];
  double up[3];
  double back[3];
  double matrix[4][4];  // world to camera: across, up, view direction, (0 0 0 1)
  double inverse_width;
  double inverse_height;
  double eye_distance;
  int region;
  double region_x0;
  double region_y0;
  double inverse_region_width;
  double inverse_region_height;
  struct _OV3_FRUSTUM_ENTRY** heads;  // bucket y x 32 + x
  int* counts;
  struct _OV3_CLIP_PLANE side[4];
  struct _OV3_CLIP_PLANES planes;
  struct _OV3_MEMORY_LIST* memory;
  // The camera of the last build.
  double snap_eye[3];
  double snap_target[3];
  double snap_across[3];
  double snap_up[3];
  double snap_lens;
  int snap_aspect;  // image height / image width, 0 for a width of 0
  int snap_projection;
  int snap_width;
  int snap_height;
  double snap_plane[2];
  int built;
};

// Builds (or keeps) the view's frustum: 1 when ready or not needed, 0 when cancelled or stopped.
OV3_API int ov_build_screen_frustum(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view);
// Empties the frustum's entries. 1.
OV3_API int ov_free_screen_frustum(struct _OV3_RENDER_VIEW* view);
OV3_API int ov_get_screen_frustum_allocation(struct _OV3_RENDER_VIEW* view);
// The next build of every frustum of the document cannot be skipped. 1.
OV3_API int ov_invalidate_screen_frustum(struct _OV3_DOCUMENT* document);
// Switches the frustum on or off for all views; returns the flag.
OV3_API int ov_use_screen_buffer(int flag);

// Sutherland-Hodgman clipping of a closed polygon of n vertices (3 doubles each) against every plane
// in turn. Both arrays have room for the polygon's growth plus one closing vertex. The count of the
// clipped polygon, with *out pointing at the array that holds it, or 0 when fewer than 3 remain.
OV3_API int ov_sh_clip_arbitrary(const struct _OV3_CLIP_PLANES* planes, int n, double* vertices, double* scratch,
                                 double** out);

// Whether camera rays of the view may use the frustum (and, with a primitive, whether it is entered).
OV3_API int ov_frustum_enabled(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view,
                               struct _OV3_PRIM* prim);
// Entering a primitive by its world box (min x y z, max x y z) or by a polygon (n vertices with room for
// the clipper's growth). 1, or 0 when memory ran out.
OV3_API int ov_frustum_insert_box(struct _OV3_SCREEN_FRUSTUM* frustum, struct _OV3_PRIM* prim, const double box[6]);
OV3_API int ov_frustum_insert_polygon(struct _OV3_SCREEN_FRUSTUM* frustum, struct _OV3_PRIM* prim, int n,
                                      const double* vertices);
// The frustum_insert slot of every kind that enters by its bounding box.
OV3_API int ov_frustum_insert_prim_box(struct _OV3_SCREEN_FRUSTUM* frustum, struct _OV3_PRIM* prim);
// Releases the frustum with its buckets and record.
OV3_API int ov_frustum_free(struct _OV3_RENDER_VIEW* view);
// Screen position (0..1 each) and depth of a world point.
OV3_API int ov_frustum_project(const struct _OV3_SCREEN_FRUSTUM* frustum, const double point[3], double out[3]);

// The camera ray's fast path: the ray's bucket nearest first, then the grid's miss handling. 1 on a hit.
OV3_API int ov_trace_frustum_cell(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view,
                                  struct _OV3_RAY* ray, void (*background)(struct _OV3_DOCUMENT*, struct _OV3_RAY*));
