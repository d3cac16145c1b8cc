#pragma once
// The table of 4096 random vectors under the lattice noise of bumps, blends and clouds. Made once at
// start-up from a fixed seed, so every run (and every machine) shades the same; freed at shut-down.
#include <windows.h>

#include "ov3/api.h"
#include "core/core_state.h"

#define OV3_NOISE_TABLE_SIZE 4096

// Each component lies in -0.5 .. 0.5.
extern float (*ov_noise_table)[3];

OV3_STATE int ov_init_noise_table();
OV3_STATE int ov_free_noise_table();

// The table vector of lattice point (i, j, k). Valid only between start-up and shut-down.
OV3_API int ov_integer_noise(int i, int j, int k, double* out);

// The table vector of lattice point (i, j, k), for callers inside the core that blend many of them.
// Unsigned arithmetic: the hash wraps around as the lattice runs far from the origin.
inline const float* ov_lattice_vector(unsigned i, unsigned j, unsigned k) {
  return ov_noise_table[(i * 59u + j * 103u + k * 79u) & (OV3_NOISE_TABLE_SIZE - 1)];
}
