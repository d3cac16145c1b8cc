#pragma once
// Shared by the tone operator sources.
#include <cmath>

namespace ov_tone {

// log10 as the renderer has always computed it, so that stored exposures and curves repeat exactly.
inline double log10_of(double x) { return std::log2(x) * 0.30102999566398119523; }

inline double luminance(const float* c) { return 0.3 * c[0] + 0.6 * c[1] + 0.1 * c[2]; }

// Index of the channel that counts as largest: red only when it exceeds both others, else green
// when it exceeds blue, else blue.
inline int largest_channel(const float* c) {
  if (c[0] > c[1] && c[0] > c[2]) return 0;
  return c[1] > c[2] ? 1 : 2;
}

}  // namespace ov_tone
