// Preparing an environment record before a ray trace: the values the per-ray background lookups
// read, computed once so that the workers only multiply.
#include "ov3/background.h"
#include "ov3/document.h"
#include "ov3/matrix.h"

#include <cmath>

namespace {

constexpr double kHalfPi = 1.5707963267948966;

void prepare_luminance_rotation(_OV3_ENVIRONMENT* environment) {
  const double axis[3] = {0.0, 0.0, 1.0};
  fill_rotation_matrix(axis, -environment->luminance_rotation, &environment->luminance_matrix[0][0]);
}

}  // namespace

OV3_API int ov_prepare_environment(_OV3_DOCUMENT*, _OV3_ENVIRONMENT* environment, _OV3_RENDER_VIEW*) {
  prepare_luminance_rotation(environment);
  const int mode = environment->color_mode;
  if (mode == 2 || mode == 3) {
    float* g = environment->gradient_colors;
    for (int c = 0; c < 3; ++c) {
      g[c] = environment->color[c];
      g[6 + c] = environment->lower_color[c];
      g[3 + c] = mode == 3 ? environment->middle_color[c] : 0.5f * (environment->color[c] + environment->lower_color[c]);
    }
  } else if (mode != 0) {
    return 1;
  }
  for (int i = 0; i < 3; ++i) environment->gradient_thresholds[i] = std::cos(kHalfPi - environment->gradient_angles[i]);
  return 1;
}
