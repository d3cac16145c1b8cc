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

// The luminance that the histogram curve maps to display value d (0 < d < 1), found on the
// unadjusted curve.
double histogram_luminance(const _OV3_HISTOGRAM* h, double d) {
  const _OV3_HISTOGRAM_BIN* bins = h->bins;
  if (d >= 1.0) return h->max_luminance;
  const double u0 = bins[0].unadjusted;
  if (d < u0) return std::pow(10.0, d / u0 * bins[0].log_start);
  const double u99 = bins[OV3_HISTOGRAM_BINS - 1].unadjusted;
  if (d >= u99)
    return std::pow(10.0, (d - u99) / (1.0 - u99) * h->bin_width + bins[OV3_HISTOGRAM_BINS - 1].log_start);
  for (int k = 0; k < OV3_HISTOGRAM_BINS - 1; ++k) {
    const double uk = bins[k].unadjusted, next = bins[k + 1].unadjusted;
    if (uk <= d && d < next) return std::pow(10.0, bins[k].log_start + (d - uk) / (next - uk) * h->bin_width);
  }
  return 0.0;  // only a curve that is not increasing gets here
}

int histogram_unmap(const _OV3_RENDER_VIEW* view, float* rgb) {
  const _OV3_HISTOGRAM* h = view->histogram;
  const int top = largest_channel(rgb);
  const double d = rgb[top];
  if (!h || !(d >= 1e-10)) {
    set_black(rgb);
    return 0;
  }
  float raised[3], decoded[3];
  for (int i = 0; i < 3; ++i) raised[i] = static_cast<float>(std::pow(std::max(rgb[i], 0.0f), 0.45));
  ov_gamma_decode_color(raised, decoded);
  double ratio[3];
  for (int i = 0; i < 3; ++i) {
    // A largest channel too dim for the decoding table carries no hue: keep the luminance as grey
    // rather than divide by zero.
    ratio[i] = decoded[top] > 0.0f ? decoded[i] / decoded[top] : 1.0;
  }
  const double L = histogram_luminance(h, d);
  if (!(L > 0.0)) {
    set_black(rgb);
    return 0;
  }
  const double k = L / (0.3 * ratio[0] + 0.6 * ratio[1] + 0.1 * ratio[2]);
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(ratio[i] * k);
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

OV3_API int ov_tone_map_pixel(_OV3_RENDER_VIEW* view, double exponent, double scale, float* rgb, int no_contrast) {
  if (view->tone_operator == OV3_TONE_HISTOGRAM) return histogram_map(view, rgb, no_contrast);
  return simple_map(view, exponent, scale, rgb, no_contrast);
}

OV3_API int ov_inverse_tone_map_pixel(_OV3_RENDER_VIEW* view, double exponent, double scale, float* rgb) {
  if (view->tone_operator == OV3_TONE_HISTOGRAM) return histogram_unmap(view, rgb);
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(std::pow(std::max(rgb[i] / scale, 0.0), 1.0 / exponent));
  return 1;
}
