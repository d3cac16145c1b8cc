// The deterministic jitter of sample positions and the soft compression of bright channels.
//
// The jitter tables are drawn once per process from seed 600, so that a position jitters the same
// way in every rendering and on every thread: images repeat exactly whatever the thread count.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <mutex>

#include "ov3/sampler.h"

namespace {

struct JitterTables {
  float x[OV3_JITTER_TABLE_SIZE];
  float y[OV3_JITTER_TABLE_SIZE];
  int permutation[OV3_JITTER_TABLE_SIZE];
};
JitterTables g_jitter;
std::once_flag g_jitter_filled;

// Positions far outside any image (light and material sampling pass world units) still map to a
// table entry: only the low bits of the truncated value matter.
uint32_t truncated_bits(double v) {
  if (!(v > -9.0e18 && v < 9.0e18)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(v));
}

float compress_channel(double x) {
  if (!(x >= 0.0)) return 0.0f;  // negative or not a number
  if (x > 500.0) return static_cast<float>(500.0 + std::pow(x - 500.0, 0.95));
  return static_cast<float>(x);
}

}  // namespace

OV3_API double ov_rand_centered(void) { return crt_rand() * (1.0 / 32767.0) - 0.5; }

OV3_API void ov_init_jitter_tables(void) {
  std::call_once(g_jitter_filled, [] {
    crt_srand(600);
    for (int i = 0; i < OV3_JITTER_TABLE_SIZE; ++i) {
      g_jitter.x[i] = static_cast<float>(ov_rand_centered());
      g_jitter.y[i] = static_cast<float>(ov_rand_centered());
      g_jitter.permutation[i] = crt_rand() & (OV3_JITTER_TABLE_SIZE - 1);
    }
  });
}

OV3_API void ov_jitter_offset(const double position[2], const double amount[2], double out[2]) {
  constexpr uint32_t mask = OV3_JITTER_TABLE_SIZE - 1;
  const uint32_t c = truncated_bits(position[0] * 5.0);
  const uint32_t d = truncated_bits(position[1] * 5.0);
  out[0] = g_jitter.x[(g_jitter.permutation[c & mask] + 4u * d + c) & mask] * amount[0];
  out[1] = g_jitter.y[(g_jitter.permutation[d & mask] + 4u * c + d) & mask] * amount[1];
}

OV3_API void ov_soft_compress(const float in[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = compress_channel(in[i]);
}

OV3_API void ov_soft_compress_d(const double in[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = compress_channel(in[i]);
}

OV3_API void ov_soft_expand(const float in[3], float out[3]) {
  for (int i = 0; i < 3; ++i) {
    const float x = in[i];
    out[i] = x > 500.0f ? static_cast<float>(500.0 + std::pow(x - 500.0, 1.052631578947)) : x;
  }
}
