// Measuring a view's exposure from a sparse set of samples of its image.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/tone_internal.h"
#include "ov3/image_buffer.h"
#include "ov3/light.h"
#include "ov3/ray.h"
#include "ov3/tone.h"

using ov_tone::log10_of;

// Linkage and visibility come from the declarations in tone.h.
double ov_sample_luminance_min = 1e12;
double ov_sample_luminance_max = 0.0;

namespace {

// Linear colour of a stored sample: the surface or background light of a packed pixel, the display
// colour taken back through the display gamma for the display kind.
void sample_color(_OV3_IMAGE_BUFFER* image, const BYTE* pixel, float* rgb) {
  _OV3_PIXEL_COMPONENTS components;
  std::memset(&components, 0, sizeof components);
  ov_unpack_internal_pixel(image, pixel, &components, 0);
  for (int i = 0; i < 3; ++i) {
    rgb[i] = image->kind == OV3_IMAGE_DISPLAY ? components.display[i]
                                              : components.surface[i] + components.background[i];
  }
}

}  // namespace

OV3_API int ov_calibrate_view_exposure(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, _OV3_IMAGE_BUFFER* image,
                                       int width, int height, const int* region, int clear) {
  (void)document;
  (void)region;
  if (ov_view_exposure_kept(view)) return 0;
  view->status &= ~OV3_VIEW_LUMINANCE_MEASURED;
  ov_sample_luminance_max = 0.0;
  ov_sample_luminance_min = 1e12;
  const int size[2] = {width, height};
  ov_reset_histogram(view, size);

  // The traced area is the image plus 4 pixels each way; a sample and the slot after it must stay
  // inside the buffer's rows of width + 8 slots and its height + 4 rows.
  int columns = 0, rows = 0;
  if (image && image->pixels) {
    columns = std::min(width, image->width + 4);
    rows = std::min(height, image->height + 4);
  }
  double log_sum = 0.0;
  int n = 0;
  for (int y = 0; y < rows; y += 16) {
    for (int x = 0; x < columns; x += 16) {
      BYTE* pixel = ov_image_buffer_pixel(image, x, y);
      float rgb[3];
      sample_color(image, pixel, rgb);
      // The pre-pass leaves its sample and the hit word beside it; the passes must not find them.
      if (clear) std::memset(pixel, 0, 2 * static_cast<size_t>(image->bytes_per_pixel));
      const double Y = ov_tone::luminance(rgb);
      if (Y > 0.0) {
        log_sum += log10_of(Y);
        ++n;
        ov_sample_luminance_max = std::max(ov_sample_luminance_max, Y);
        ov_sample_luminance_min = std::min(ov_sample_luminance_min, Y);
        ov_histogram_add_sample(view, rgb[ov_tone::largest_channel(rgb)]);
      } else if (view->tone_operator == OV3_TONE_HISTOGRAM) {
        ov_histogram_add_sample(view, 0.001);
      }
    }
  }

  if (n > 0) {
    const double mean = log_sum / n;
    view->adaptation_luminance = std::pow(10.0, mean - view->brightness);
    view->world_luminance = std::pow(10.0, mean);
    ov_build_histogram_curve(view, view->world_luminance);
  } else {
    view->adaptation_luminance = 0.0;
    view->world_luminance = 0.0;
  }
  ov_update_view_tone_operator(view);
  view->status |= OV3_VIEW_LUMINANCE_MEASURED;
  return 1;
}

OV3_API int ov_get_raytrace_tone_op(_OV3_RENDER_VIEW* view, _OV3_IMAGE_BUFFER* image) {
  if (image) ov_calibrate_view_exposure(view->document, view, image, image->width + 4, image->height + 4, nullptr, 0);
  return 1;
}

OV3_API int ov_calibration_background(_OV3_DOCUMENT* document, _OV3_RAY* ray) {
  const _OV3_SUNSKY* sky = document->sunsky;
  if ((document->daylight & 0x5) && sky) {
    const double seen = 0.6 * sky->computed_sky_intensity;
    for (int i = 0; i < 3; ++i) ray->display_color[i] += static_cast<float>(seen * ray->weights[i]);
  }
  return 1;
}
