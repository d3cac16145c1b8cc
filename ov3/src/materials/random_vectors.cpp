#include "materials/random_vectors.h"

#include "ov3/memory.h"

#include <win32/crt.h>

float (*ov_noise_table)[3] = nullptr;

namespace {
constexpr unsigned kNoiseSeed = 101;
}

int ov_init_noise_table() {
  // A repeated start-up refills the table it already has.
  if (!ov_noise_table)
    ov_noise_table = static_cast<float(*)[3]>(ov_malloc(OV3_NOISE_TABLE_SIZE * sizeof(float[3])));
  if (!ov_noise_table) return 0;
  crt_srand(kNoiseSeed);
  for (int v = 0; v < OV3_NOISE_TABLE_SIZE; ++v)
    for (int c = 0; c < 3; ++c) ov_noise_table[v][c] = static_cast<float>(crt_rand()) / 32767.0f - 0.5f;
  return 1;
}

int ov_free_noise_table() {
  ov_free(ov_noise_table);
  ov_noise_table = nullptr;
  return 1;
}

int ov_integer_noise(int i, int j, int k, double* out) {
  // Unsigned arithmetic: the hash wraps around as the lattice runs far from the origin.
  unsigned index = (static_cast<unsigned>(i) * 59u + static_cast<unsigned>(j) * 103u + static_cast<unsigned>(k) * 79u) &
                   (OV3_NOISE_TABLE_SIZE - 1);
  for (int c = 0; c < 3; ++c) out[c] = ov_noise_table[index][c];
  return 1;
}
