// The simple power-law operator, the histogram curve as a tone operator, and their inverses.
#include <algorithm>
#include <cmath>

#include "image/gamma.h"
#include "image/tone_internal.h"
#include "ov3/tone.h"

using ov_tone::largest_channel;
using ov_tone::log10_of;

namespace {

constexpr double kDisplayExponent = 0.45454545;
// The exponent factor the renderer has always used, as the single-precision value it was stored as.
constexpr double kExponentFactor = static_cast<double>(1.1f);

void set_black(float* rgb) { rgb[0] = rgb[1] = rgb[2] = 0.0f; }

int simple_map(const _OV3_RENDER_VIEW* view, double exponent, double scale, float* rgb, int no_contrast) {
  const int top = largest_channel(rgb);
  const double m = rgb[top];
  if (!(m > 1e-10)) {
    set_black(rgb);
    return 0;
  }
  const double d = std::min(std::pow(m, exponent) * scale, 1.0);
  for (int i = 0; i < 3; ++i) {
    const double c = std::clamp(rgb[i] / m * d, 0.0, 1.0);
    rgb[i] = static_cast<float>(std::pow(c, kDisplayExponent));
  }
  if (!no_contrast) {
    // Single precision, so that a contrast of 0.4 is exactly neutral.
    const float k = view->contrast + 0.1f;
    if (k != 0.5f) {
      const double v = rgb[top];
      const double ratio = v > 0.0 ? std::pow(v, k + 0.5) / v : 0.0;
      for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(rgb[i] * ratio);
    }
  }
  return 1;
}

int histogram_map(const _OV3_RENDER_VIEW* view, float* rgb, int no_contrast) {
  const _OV3_HISTOGRAM* h = view->histogram;
  const int top = largest_channel(rgb);
  const double m = rgb[top];
  if (!h || !(m > 1e-10)) {
    set_black(rgb);
    return 0;
  }
  double ratio[3];
  for (int i = 0; i < 3; ++i) ratio[i] = rgb[i] / m;

  const double l = log10_of(m);
  double t;
  if (l < h->min_log) {
    set_black(rgb);
    return 0;
  }
  if (l > h->max_log) {
    t = h->dark_factor;
  } else {
    const double u = std::clamp((l - h->min_log) * h->inverse_bin_width, 0.0, 99.99999);
    const int k = static_cast<int>(u);
    const auto curve = [&](int bin) -> double {
      if (bin >= OV3_HISTOGRAM_BINS) return 1.0;
      return no_contrast ? h->bins[bin].unadjusted : h->bins[bin].value;
    };
    const double a = curve(k);
    t = a + (curve(k + 1) - a) * (u - k);
  }

  float linear[3], encoded[3];
  for (int i = 0; i < 3; ++i) linear[i] = static_cast<float>(std::clamp(t * ratio[i], 0.0, 1.0));
  ov_gamma_encode_color(linear, encoded);
  if (!(encoded[top] > 1e-10)) {
    set_black(rgb);
    return 0;
  }
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(i == top ? t : t * (encoded[i] / encoded[top]));
  return 1;
}

// The largest channel that the unadjusted curve maps to display value d (0 <= d <= 1): the forward
// map's interpolation between neighbouring bins, run backwards. At the top it stops a thousandth of
// a bin short of the curve's end, where the forward map would take the dark factor instead.
double histogram_luminance(const _OV3_HISTOGRAM* h, double d) {
  const _OV3_HISTOGRAM_BIN* bins = h->bins;
  const auto value = [&](int k) -> double { return k < OV3_HISTOGRAM_BINS ? bins[k].unadjusted : 1.0; };
  int k = 0;
  while (k < OV3_HISTOGRAM_BINS - 1 && value(k + 1) <= d) ++k;
  const double low = value(k), high = value(k + 1);
  const double fraction = high > low ? std::clamp((d - low) / (high - low), 0.0, 0.999) : 0.0;
  return std::pow(10.0, bins[k].log_start + fraction * h->bin_width);
}

// The inverse of the background's forward map (no contrast, the unadjusted curve). That map keys on
// the largest channel, shows the curve value t as that channel and t x ratio^(1/2.2) as the others;
// so a linear display colour c comes from the scene colour of c's hue whose largest channel the
// curve maps to c's encoded largest channel, and shows again as c.
int histogram_unmap(const _OV3_RENDER_VIEW* view, float* rgb) {
  const _OV3_HISTOGRAM* h = view->histogram;
  const int top = largest_channel(rgb);
  const double c = rgb[top];
  // Without a curve (no samples were measured) the forward map shows everything black.
  if (!h || !(h->bin_width > 0.0f) || !(c >= 1e-10)) {
    set_black(rgb);
    return 0;
  }
  const double m = histogram_luminance(h, std::min(std::pow(c, kDisplayExponent), 1.0));
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(std::max(rgb[i], 0.0f) / c * m);
  return 1;
}

// The inverse of the simple operator without contrast: the largest channel goes back through the
// power law, the others keep their share of it, so that the forward map shows c^(1/2.2) again.
int simple_unmap(double exponent, double scale, float* rgb) {
  const int top = largest_channel(rgb);
  const double c = rgb[top];
  if (!(c > 0.0)) {
    for (int i = 0; i < 3; ++i) rgb[i] = 0.0f;
    return 1;
  }
  const double m = std::pow(c / scale, 1.0 / exponent);
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(std::max(rgb[i], 0.0f) / c * m);
  return 1;
}

}  // namespace

OV3_API int get_tone_operator(double luminance, double* scale, double* exponent, double b, double c) {
  if (luminance == 0.0) {
    *scale = 1.0;
    *exponent = 1.0;
    return 0;
  }
  const double e = log10_of(luminance);
  *exponent = (0.4 * e + 2.92) * 0.2801748290933543 * 0.85 * b;
  double s = 1.25 * std::pow(10.0, 0.2801748290933543 * (-0.4 * e * e - 2.584 * e + 2.0208 + 2.2235)) *
             0.011627906976744186;
  if (e < 1.0) s *= std::pow(0.9, 1.0 - e);
  *scale = s * c;
  return 1;
}

OV3_API int ov_update_view_tone_operator(_OV3_RENDER_VIEW* view) {
  if (view->adaptation_luminance == 0.0) {
    view->surface_scale = view->surface_exponent = 1.0;
    view->background_scale = view->background_exponent = 1.0;
    return 0;
  }
  double b = kExponentFactor, c = kExponentFactor;
  const _OV3_DOCUMENT* doc = view->document;
  if (doc && doc->render_method != 0) {
    c = 1.0;
  } else if (doc && (doc->daylight == 1 || (doc->daylight & 0x4))) {
    b = doc->daylight_tone[0];
    c = doc->daylight_tone[1];
  }
  get_tone_operator(view->adaptation_luminance, &view->surface_scale, &view->surface_exponent, b, c);
  return get_tone_operator(view->world_luminance, &view->background_scale, &view->background_exponent, 1.0, 1.0);
}

OV3_API int ov_get_raytrace_tone_op_from_world_lum(_OV3_RENDER_VIEW* view) {
  return ov_update_view_tone_operator(view);
}

OV3_API int ov_set_raytrace_tone_operator(_OV3_RENDER_VIEW* view) {
  ov_update_view_tone_operator(view);
  return 1;
}

// A view set to the histogram operator that has no histogram yet (the radiosity display of a view
// no rendering has calibrated) maps through its power law rather than showing everything black.
OV3_API int ov_tone_map_pixel(_OV3_RENDER_VIEW* view, double exponent, double scale, float* rgb, int no_contrast) {
  if (view->tone_operator == OV3_TONE_HISTOGRAM && view->histogram) return histogram_map(view, rgb, no_contrast);
  return simple_map(view, exponent, scale, rgb, no_contrast);
}

OV3_API int ov_inverse_tone_map_pixel(_OV3_RENDER_VIEW* view, double exponent, double scale, float* rgb) {
  if (view->tone_operator == OV3_TONE_HISTOGRAM && view->histogram) return histogram_unmap(view, rgb);
  return simple_unmap(exponent, scale, rgb);
}
