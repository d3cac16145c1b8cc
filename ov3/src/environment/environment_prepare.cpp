// Preparing an environment record before a ray trace: the values the per-ray background lookups
// read, computed once so that the workers only multiply.
#include "ov3/background.h"
#include "ov3/bitmap.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/image_file.h"
#include "ov3/material.h"
#include "ov3/matrix.h"
#include "ov3/memory.h"

#include <cmath>
#include <cstring>

#include <win32/text.h>

namespace {

// Turns the settings of an environment record into reciprocals, sines, a matrix and thresholds.
// ov_prepare_environment sets up the clouds, then the background image, then the luminance
// rotation and the gradient. The image step can also be called by itself; it frees and remakes the
// record's mask, which ov_release_environment finally frees together with the clouds.
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;

// 1/x for divisors above 1e-10; 1e12 for the rest.
double guarded(double x) { return x > 1e-10 ? 1.0 / x : 1e12; }

// The negated angle makes this the inverse of a turn by luminance_rotation about the z axis.
void prepare_luminance_rotation(_OV3_ENVIRONMENT* environment) {
  const double axis[3] = {0.0, 0.0, 1.0};
  fill_rotation_matrix(axis, -environment->luminance_rotation, &environment->luminance_matrix[0][0]);
}

// The angles are the top and bottom altitude, the centre azimuth and the azimuth span, in radians.
// The start is moved up to zero or more: centre 0.5 with span 2.0 gives -0.5, stored as about
// 5.78.
void prepare_band(_OV3_ENVIRONMENT* e, const float angles[4]) {
  e->top_sine = std::sin(angles[0]);
  e->bottom_sine = std::sin(angles[1]);
  double start = angles[2] - angles[3] / 2.0;
  while (start < 0.0) start += kTwoPi;
  e->start_azimuth = start;
  e->inverse_azimuth_span = angles[3] == 0.0f ? 1e12 : 1.0 / angles[3];
}

}  // namespace

OV3_API int ov_release_environment(_OV3_ENVIRONMENT* environment) {
  ov_free(environment->image_mask);
  // Cleared because a later preparation or release frees this pointer again.
  environment->image_mask = nullptr;
  ov_free_clouds(environment);
  return 1;
}

OV3_API int ov_prepare_background_image(_OV3_DOCUMENT* document, _OV3_ENVIRONMENT* e, _OV3_RENDER_VIEW* view) {
  // The previous preparation's mask goes; the bitmap belongs to the document's list.
  ov_free(e->image_mask);
  e->image_mask = nullptr;
  _OV3_IMAGE_FILE request;
  std::memset(&request, 0, sizeof request);
  lstrcpynW(request.path, e->image_file, OV3_IMAGE_PATH_CHARS);
  e->image_bitmap = request.path[0] ? ov_read_bitmap(&request, &document->material_bitmaps) : nullptr;
  // Without a picture the mask stays null and the projection values are not touched.
  // ov_prepare_environment ignores this result and goes on.
  if (!e->image_bitmap) return 0;
  auto* mask = static_cast<_OV3_MASK*>(ov_calloc(1, sizeof(_OV3_MASK)));
  if (mask) {
    mask->type = e->mask_type;
    mask->flags = e->mask_flags;
    mask->range = e->mask_range;
    mask->blur = e->mask_blur;
    for (int c = 0; c < 3; ++c) {
      mask->key_color[c] = e->mask_color[c];
      // The key colour is gamma-encoded with 1/2.2 before it becomes a byte, so 0.5 gives 186. The
      // range below is scaled without gamma, so 0.5 gives 128.
      mask->key_bytes[c] = static_cast<int>(std::pow(e->mask_color[c], 1.0 / 2.2) * 255.0 + 0.5);
    }
    mask->range_byte = static_cast<int>(e->mask_range * 255.0 + 0.5);
  }
  e->image_mask = mask;
  switch (e->image_projection) {
    case 0:
      // A missing view or an empty size gives 1e12 instead of a division by zero.
      e->inverse_view_size[0] = view && view->width > 0 ? 1.0 / view->width : 1e12;
      e->inverse_view_size[1] = view && view->height > 0 ? 1.0 / view->height : 1e12;
      for (int a = 0; a < 2; ++a) e->inverse_planar_scale[a] = guarded(e->planar_scale[a]);
      break;
    case 1:
      prepare_band(e, e->cylindrical_angles);
      e->inverse_cylindrical_band = guarded(e->top_sine - e->bottom_sine);
      break;
    case 2:
      prepare_band(e, e->spherical_angles);
      // The spherical band is measured in angle, the cylindrical one in sines. Altitudes 1.0 and
      // 0.5 give 2; a top not above the bottom gives 1e12.
      e->inverse_spherical_band = guarded(static_cast<double>(e->spherical_angles[0]) - e->spherical_angles[1]);
      break;
    default:
      break;
  }
  return 1;
}

OV3_API int ov_prepare_environment(_OV3_DOCUMENT* document, _OV3_ENVIRONMENT* environment, _OV3_RENDER_VIEW* view) {
  ov_init_clouds(document, environment);
  ov_prepare_background_image(document, environment, view);
  prepare_luminance_rotation(environment);
  const int mode = environment->color_mode;
  // Modes 2 and 3 fill the colours as top, middle, bottom. Mode 0 skips them but still gets the
  // thresholds, and other modes need neither.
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
  // This equals the sine of the angle, so 0.5236 gives about 0.5. Sines keep the order of
  // altitudes between straight down and straight up.
  for (int i = 0; i < 3; ++i) environment->gradient_thresholds[i] = std::cos(kHalfPi - environment->gradient_angles[i]);
  return 1;
}
