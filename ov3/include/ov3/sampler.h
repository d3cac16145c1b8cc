#pragma once
// Pixel sampling of the final pass: an adaptive supersampler on a 5 x 5 lattice per pixel that shares
// every traced point with the neighbouring nodes and pixels, the deterministic jitter that the whole
// core uses for its sample positions, and the soft compression of very bright channels.
//
// Lattice index = 5 x row + column, row 0 at the highest y, column 0 at the lowest x. A pixel sampled
// at (c + 0.5, r + 0.5) has entries 0..4 along its upper edge (y = r + 1) and 20..24 along its lower
// edge (y = r), so entry 20 lies at (c, r), 24 at (c + 1, r), 0 at (c, r + 1) and 4 at (c + 1, r + 1),
// which are the integer positions where the coarser passes traced those pixels.
#include <windows.h>

#include <stdint.h>

#include "ov3/api.h"
#include "ov3/voxel_grid.h"

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;
struct _OV3_RAY;
struct _OV3_PRIM;
struct _OV3_RT_WORKER;

// Identity of a lattice point that has not been traced yet (null means its ray hit nothing).
#define OV3_NOT_SAMPLED ((struct _OV3_PRIM*)(intptr_t)-1)

// A row width with this bit asks for a row cache that is left as it is (not marked unsampled).
#define OV3_SAMPLER_KEEP_ROW 0x20000000

// Seed flags of ov_sample_pixel.
#define OV3_SEED_FIRST 0x1        // first pixel of the band: nothing is carried from the left
#define OV3_SEED_LAST 0x2         // last pixel of the band: nothing is carried to the right
#define OV3_SEED_RIGHT 0x10       // the seed is pixel (c + 1, r): lattice entry 24
#define OV3_SEED_ABOVE 0x20       // the seed is pixel (c, r + 1): entry 0
#define OV3_SEED_DIAGONAL 0x40    // the seed is pixel (c + 1, r + 1): entry 4
                                  // none of the three: the pixel's own sample (c, r), entry 20

#define OV3_SAMPLER_THREADS 16
#define OV3_JITTER_TABLE_SIZE 1024

// One point of the lattice.
struct _OV3_PIXEL_SAMPLE {
  struct _OV3_PRIM* identity;   // the hit primitive; OV3_NOT_SAMPLED before it is traced
  float color[3];
  float background_color[3];
  float display_color[3];
  float reset_one;
  float indirect;               // largest indirect channel / largest colour channel
  float compressed[3];          // soft-compressed colour
  float compressed_background[3];
  float background_share;       // 1 - alpha
  float distance;
  int32_t material_id;          // kept only for samples of the root node
};

// The result handed to the pass has the sample's layout.
typedef struct _OV3_PIXEL_SAMPLE _OV3_PIXEL_VALUE;

// A square of the pixel. Corner i bounds quadrant i, child i covers quadrant i.
struct _OV3_SAMPLE_NODE {
  int flags;                    // 0x1 has a centre sample; 2 << i: quadrant i was refined
  int depth;                    // 0 whole pixel, 1 quarters, 2 sixteenths
  struct _OV3_PIXEL_SAMPLE center;
  int center_index;
  double center_position[2];
  int corner_index[4];
  double corner_position[4][2]; // relative to the pixel position
  struct _OV3_SAMPLE_NODE* children[4];
};

// How the sampler traces a lattice point: the ray's flags, its bounce limits and the shader of rays
// that leave the scene (null: they see nothing).
struct _OV3_SAMPLE_RAY_TEMPLATE {
  int flags;
  int reflection_limit;
  int refraction_limit;
  OV3_MISS_FN background;
};

// ---- Jitter --------------------------------------------------------------------------------------
// The platform generator's next value / 32767 - 0.5.
OV3_API double ov_rand_centered(void);
// Fills the tables once per process from seed 600.
OV3_API void ov_init_jitter_tables(void);
// The offset of a position scaled by amount; the same position (to a fifth of a pixel) always gives
// the same offset. The tables must have been filled.
OV3_API void ov_jitter_offset(const double position[2], const double amount[2], double out[2]);

// ---- Soft compression ------------------------------------------------------------------------------
// Per channel: below 0 (or not a number) 0; above 500, 500 + (x - 500)^0.95; else x.
OV3_API void ov_soft_compress(const float in[3], float out[3]);
OV3_API void ov_soft_compress_d(const double in[3], float out[3]);
// The inverse above 500; below it the value is kept (no clamp at 0).
OV3_API void ov_soft_expand(const float in[3], float out[3]);

// ---- Averages --------------------------------------------------------------------------------------
// out = (sum of the n vectors) x 1, 0.5, 0.3333 or 0.25 for n = 1..4.
OV3_API void ov_average_vec3(float out[3], int n, const float* const* vectors);
// The mean of the values above 1e-10 and below 1e9; -1 when there is none.
OV3_API float ov_average_distance(const float* values, int n);

// ---- Per-thread samplers -----------------------------------------------------------------------------
// The contrast threshold of the refinement: sqrt(1 - sensitivity), set before the workers run.
OV3_API void ov_set_sampling_contrast(double sensitivity);
OV3_API double ov_sampling_contrast_threshold(void);
// Replaces every thread's sampler with `count` new ones for rows `width` pixels wide, filling the
// jitter tables first. 1, or 0 when memory failed (no sampler is left then).
OV3_API int ov_init_thread_samplers(int count, int width);
OV3_API void ov_free_thread_samplers(void);
// Clears the thread's row cache for a new band; the cache, or null without a sampler.
OV3_API struct _OV3_PIXEL_SAMPLE* ov_reset_sample_row(int width, int thread);
// The thread's 25 lattice points, or null without a sampler.
OV3_API struct _OV3_PIXEL_SAMPLE* ov_thread_sample_lattice(int thread);

// The quadtree of one pixel, built once per sampler.
OV3_API struct _OV3_SAMPLE_NODE* ov_new_sample_tree(void);
OV3_API void ov_free_sample_tree(struct _OV3_SAMPLE_NODE* root);

// Samples the pixel around `position` into out. The seed is an earlier pass's sample of the pixel
// or a neighbour (OV3_SEED_* say which) or null. The worker (may be null) receives the depth
// buffer's corner samples. 1, or 0 when the thread has no sampler.
OV3_API int ov_sample_pixel(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view, int thread,
                            const double position[2], _OV3_PIXEL_VALUE* out, const struct _OV3_PIXEL_SAMPLE* seed,
                            int seed_flags, const struct _OV3_SAMPLE_RAY_TEMPLATE* ray_template,
                            struct _OV3_RT_WORKER* worker);

// Whether two samples differ enough to split the square between them.
OV3_API int ov_sample_needs_split(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view,
                                  const struct _OV3_PIXEL_SAMPLE* a, const struct _OV3_PIXEL_SAMPLE* b);
// Whether a node of this depth may be refined at all.
OV3_API int ov_sampling_allowed(struct _OV3_DOCUMENT* document, int depth);
