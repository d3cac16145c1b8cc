#pragma once
// The camera: a render view's image plane, the primary ray of each sample for every projection, the
// view's clipping planes, the optional ray depth buffer and the equirectangular direction mapping.
// The projection state is process-wide: one view is traced at a time.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/document.h"
#include "ov3/ray.h"
#include "ov3/voxel_grid.h"

struct _OV3_RT_WORKER;

// Sets the view's image plane and pixel size and the process-wide projection state. 1.
OV3_API int ov_init_projection(struct _OV3_RENDER_VIEW* view);

// The primary ray through a sample position (pixel units of the traced area, row 0 at the bottom).
// 1, or 0 where the projection has no ray (an angular map outside its circle).
OV3_API int ov_make_primary_ray(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view,
                                const double position[2], struct _OV3_RAY* ray);

// Sets up a primary ray for the sample and traces it; 1 when something was hit. Without a background
// shader the ray is marked as seeing nothing when it leaves the scene.
OV3_API int ov_trace_sample(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view, struct _OV3_RAY* ray,
                            int thread, const double position[2], int sample_index, OV3_MISS_FN background);

// 1 when the view is traced in the two-point perspective mode (vertical lines kept).
OV3_API int ov_camera_two_point(const struct _OV3_RENDER_VIEW* view);

// Narrows the ray's distance bounds to the part on the kept side of every clipping plane of the view.
OV3_API void ov_clip_ray_to_view_planes(const struct _OV3_RENDER_VIEW* view, struct _OV3_RAY* ray);

// The ray depth buffer: with on, later stores go to buffer[y * width + x] (size = width, height);
// off forgets the buffer. 1.
OV3_API int ov_init_ray_z_buffer(int on, float* buffer, const int size[2]);
// Stores the ray's nearest hit distance for pixel (x, y) when the buffer is on and the ray hit a
// primitive; 1 when stored.
OV3_API int ov_ray_z_store(struct _OV3_RT_WORKER* worker, const struct _OV3_RAY* ray, int x, int y);

// Position of a unit direction in an equirectangular panorama of the given size. 1.
OV3_API int ov_equirectangular_vector_to_pixels(const double direction[3], float width, float height, float* x,
                                                float* y);
