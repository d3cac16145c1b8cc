#pragma once
// Lattice value noise and turbulence over the core's table of random vectors, the bump procedures
// that tilt a shading normal with them, and the relief of an image's brightness. The noise table
// exists from ov_init_ex to ov_term; nothing here may be called outside that time. Everything else
// reads only its arguments, so all of it runs on every ray-trace thread at once.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_PRIM;
struct _OV3_BITMAP;

// (point, normal in and out, amplitude) -> 1.
typedef int (*OV3_BUMP_PROC)(const double* point, double* normal, double amplitude);

// Bump procedure numbers as libraries store them.
#define OV3_BUMP_SANDPAPER 1
#define OV3_BUMP_RUBBLE 2
#define OV3_BUMP_PYRAMID 3

#define OV3_BUMP_ON_TEXTURE 0x2  // the pattern follows the texture coordinates, not the mapped point

#define OV3_BUMP_NAME_CHARS 32

// One bump procedure placed in space; a material owns a list of them.
struct _OV3_BUMP {
  struct _OV3_BUMP* next;
  int flags;
  WCHAR name[OV3_BUMP_NAME_CHARS];  // shown to the user
  OV3_BUMP_PROC procedure;
  double axis[3];
  float rotation;
  double origin[3];
  double Frequency[3];              // reciprocal sizes of the pattern along the frame's axes
  double matrix[16];                // ov_build_matrix (axis, origin, -rotation)
  double amplitude;
};

// The table vector of lattice point (i, j, k).
OV3_API int ov_integer_noise(int i, int j, int k, double* out);

// n values (1 to 3) of smoothed trilinear noise at the point, each within -0.5 .. 0.5.
OV3_API int ov_noise(const double point[3], double* out, int n);
// Sums of octaves i = 0 .. octaves - 1 of noise at 2^i times the point, each weighted 1 / 2^i.
OV3_API int turb1(const double point[3], double* out, int octaves);
// Two components; only x and y of the point are doubled per octave. out[2] is 0.
OV3_API int turb2(const double point[3], double out[3], int octaves);
OV3_API int turb3(const double point[3], double out[3], int octaves);

// Bends x in 0..1 about 0.5: g = 0.5 leaves it, smaller g pulls it toward 0.5.
OV3_API double ov_gain(double x, double g);

OV3_API int ov_bump_rubble(const double* point, double* normal, double amplitude);
OV3_API int ov_bump_sandpaper(const double* point, double* normal, double amplitude);
OV3_API int ov_bump_pyramid(const double* point, double* normal, double amplitude);

// The marker object that always counts as carrying a noise bump.
#define OV3_NOISE_BUMP_MARKER ((struct _OV3_PRIM*)(INT_PTR)-1)

// 1 when the object's material is a simple one without image maps whose bumps include Rubble or
// Sandpaper (its shading then varies from sample to sample), or for the marker object; else 0.
OV3_API int ov_material_has_noise_bump(struct _OV3_PRIM* object);

#define OV3_TILE_CLAMP 0
#define OV3_TILE_REPEAT 1
#define OV3_TILE_MIRROR 2

// Tilts `normal_in` by the brightness gradient of the bitmap's picture around pixel (x, y) along the
// axes u and v, by `amount`; pixels beyond the picture are found by the tiling mode, and a tile
// flipped in u (flipped[0]) or v (flipped[1]) reads its neighbourhood mirrored. 1, or 0 when the
// bitmap has no pixels (the normal then passes unchanged).
OV3_API int ov_image_relief(const struct _OV3_BITMAP* bitmap, int x, int y, int tiling_mode, const int flipped[2],
                            double amount, const double u[3], const double v[3], const double normal_in[3],
                            double normal_out[3]);
