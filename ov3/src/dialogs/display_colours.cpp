// Display and linear colours: the two conversions every colour the user sees goes through.
#include "ov3/colour.h"

#include <cmath>

namespace {

// The way to display values uses this rounded exponent, not the full-precision 1 / 2.2: stored
// display colours were made with it.
constexpr double kToDisplay = 0.454545454;
constexpr double kToLinear = 2.2;

void convert(const float* in, float* out, double exponent) {
  for (int i = 0; i < 3; ++i) {
    const float v = in[i];
    out[i] = v > 0.0f ? static_cast<float>(std::pow(static_cast<double>(v), exponent)) : 0.0f;
  }
}

}  // namespace

OV3_API void CC_to_RGB(const float* display, float* rgb) { convert(display, rgb, kToLinear); }
OV3_API void RGB_to_CC(const float* rgb, float* display) { convert(rgb, display, kToDisplay); }
