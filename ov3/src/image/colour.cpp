// RGB and HSV, the false-colour scale and the colour-bleed limit.
#include "ov3/colour.h"

#include <algorithm>
#include <cmath>

OV3_API int HSVtoRGB(const float* hsv, float* rgb) {
  const float s = hsv[1];
  const float v = hsv[2];
  if (s == 0.0f) {
    rgb[0] = rgb[1] = rgb[2] = v;
    return 1;
  }
  // The factor lies just below 1/60: a hue of exactly 60 k lands at the very end of sector k - 1,
  // where f rounds to 1 in single precision and gives the same colour as the start of sector k.
  const double h = hsv[0] * 0.01666666666666;
  const double i = std::floor(h);
  const float f = static_cast<float>(h - i);
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  float r, g, b;
  if (i == 0.0) r = v, g = t, b = p;
  else if (i == 1.0) r = q, g = v, b = p;
  else if (i == 2.0) r = p, g = v, b = t;
  else if (i == 3.0) r = p, g = q, b = v;
  else if (i == 4.0) r = t, g = p, b = v;
  else if (i == 5.0) r = v, g = p, b = q;
  else return 1;  // a hue outside the circle leaves the colour as it was
  rgb[0] = r;
  rgb[1] = g;
  rgb[2] = b;
  return 1;
}

OV3_API int RGBtoHSV(const float* rgb, float* hsv) {
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  const float max = std::max({r, g, b});
  const float delta = max - std::min({r, g, b});
  float hue = 0.0f;
  const float saturation = max != 0.0f ? delta / max : 0.0f;
  if (saturation != 0.0f) {
    float h;
    if (max == r) h = (g - b) / delta;
    else if (max == g) h = (b - r) / delta + 2.0f;
    else h = (r - g) / delta + 4.0f;
    hue = 60.0f * h;
    if (hue < 0.0f) hue += 360.0f;
  }
  hsv[0] = std::clamp(hue, 0.0f, 359.9999f);
  hsv[1] = saturation;
  hsv[2] = max;
  return 1;
}

OV3_API int HSVtoRGBNormalized(const float* hsv, float* rgb) {
  const float degrees[3] = {static_cast<float>(hsv[0] * 359.9999999999), hsv[1], hsv[2]};
  return HSVtoRGB(degrees, rgb);
}

OV3_API int RGBtoHSVNormalized(const float* rgb, float* hsv) {
  RGBtoHSV(rgb, hsv);
  hsv[0] = static_cast<float>(hsv[0] * 0.00277777777777);
  return 1;
}

OV3_API void ov_pseudocolor_rgb(double v, float* rgb) {
  const float hsv[3] = {static_cast<float>(360.0 - (100.0 + 259.9999 * v)), 0.8f, 0.9f};
  HSVtoRGB(hsv, rgb);
}

OV3_API int ov_make_pseudocolor(double v, float* rgb) {
  ov_pseudocolor_rgb(v, rgb);
  return 1;
}

OV3_API int ov_apply_color_bleed(float* rgb, double limit) {
  const double luminance = 0.3 * rgb[0] + 0.6 * rgb[1] + 0.1 * rgb[2];
  const double m = std::max({rgb[0], rgb[1], rgb[2]});
  if (m <= 1e-10) return 1;
  const double p = std::clamp(limit, 0.01, 1.0);
  double c[3];
  for (int i = 0; i < 3; ++i) {
    const double n = rgb[i] / m;
    c[i] = (n < 1e-10 ? 0.0 : std::pow(n, p)) * m;
  }
  // The largest channel stays m, so the new luminance is never 0.
  const double k = luminance / (0.3 * c[0] + 0.6 * c[1] + 0.1 * c[2]);
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(c[i] * k);
  return 1;
}
