// Pixel encodings of image buffers: linear colour in a shared exponent with three mantissas (packed
// kind), or three display bytes (display kind), and back to _OV3_PIXEL_COMPONENTS.
#include <cmath>

#include "image/gamma.h"
#include "ov3/image_buffer.h"

namespace {

constexpr int kExponentBias = 64;
constexpr float kBlack = 1e-7f;
// The largest value whose exponent still fits in the seven bits below the background mark. Larger
// values, infinities included, are packed as this so that they never set the mark or wrap round.
constexpr float kLargestPackable = 0x1.fffffep62f;

// Channels are meant to be non-negative; a negative or NaN channel packs as 0 instead of wrapping
// round to a large mantissa.
float packable(float c) { return c > 0.0f ? (c < kLargestPackable ? c : kLargestPackable) : 0.0f; }

bool any_light(const float* rgb) { return rgb[0] > 0.0f || rgb[1] > 0.0f || rgb[2] > 0.0f; }

void set3(float* out, float a, float b, float c) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
}

}  // namespace

OV3_API int ov_pack_shared_exponent(const float* rgb, BYTE* out) {
  const float c[3] = {packable(rgb[0]), packable(rgb[1]), packable(rgb[2])};
  float m = c[0];
  if (c[1] > m) m = c[1];
  if (c[2] > m) m = c[2];
  if (m < kBlack) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return 1;
  }
  int e = 0;
  const double f = std::frexp(static_cast<double>(m), &e);
  out[0] = static_cast<BYTE>(e + kExponentBias);
  // Truncated, not rounded; in double, so that the largest channel can never come out as 256.
  const double s = f * 256.0 / m;
  for (int i = 0; i < 3; ++i) {
    const int mantissa = static_cast<int>(c[i] * s);
    out[i + 1] = static_cast<BYTE>(mantissa > 255 ? 255 : mantissa);
  }
  return 1;
}

OV3_API int ov_unpack_shared_exponent(BYTE exponent, const BYTE* mantissas, float* rgb) {
  if (exponent == 0) {
    set3(rgb, 0.0f, 0.0f, 0.0f);
    return 1;
  }
  // Each mantissa stands for the middle of its step.
  const double unit = std::ldexp(1.0, exponent - kExponentBias - 8);
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(unit * (mantissas[i] + 0.5));
  return 1;
}

OV3_API int ov_pack_internal_pixel(_OV3_IMAGE_BUFFER* buffer, const _OV3_PIXEL_COMPONENTS* components, BYTE* pixel) {
  if (!buffer || !components || !pixel) return 0;

  if (buffer->kind == OV3_IMAGE_DISPLAY) {
    const float* d = components->display;
    if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f) {
      pixel[0] = pixel[1] = pixel[2] = 0;
    } else {
      ov_display_gamma_bytes(d, pixel);
    }
    return 0;  // byte 3 belongs to no one here
  }

  const bool surface = any_light(components->surface);
  const bool background = any_light(components->background);
  int stored = 0;
  if (surface || background) {
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
      if (surface) sum[i] += components->surface[i];
      if (background) sum[i] += components->background[i];
    }
    ov_pack_shared_exponent(sum, pixel);
    if (!surface) pixel[0] |= OV3_PIXEL_BACKGROUND_MARK;
    stored = (surface ? OV3_PIXEL_SURFACE : 0) | (background ? OV3_PIXEL_BACKGROUND : 0);
  } else {
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
  }
  // A fraction of 0 leaves the byte as it was. The fraction is a share; one outside 0 to 1 is held
  // to it rather than wrapping round in the byte.
  const float fraction = components->indirect;
  if (fraction != 0.0f) {
    const float share = fraction > 0.0f ? (fraction < 1.0f ? fraction : 1.0f) : 0.0f;
    pixel[4] = static_cast<BYTE>(static_cast<int>(share * 255.0f + 0.5f));
  }
  return stored;
}

OV3_API int ov_unpack_internal_pixel(_OV3_IMAGE_BUFFER* buffer, const BYTE* pixel, _OV3_PIXEL_COMPONENTS* components,
                                     int linear) {
  if (!components) return 0;
  components->flags = 0;
  if (!buffer || !pixel) return 0;

  if (buffer->kind == OV3_IMAGE_DISPLAY) {
    if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0) {
      set3(components->display, 0.0f, 0.0f, 0.0f);
      return 0;
    }
    if (linear) {
      for (int i = 0; i < 3; ++i) components->display[i] = pixel[i] / 255.0f;
    } else {
      ov_display_gamma_inverse(pixel, components->display);
    }
    components->flags = OV3_PIXEL_DISPLAY;
    return components->flags;
  }

  int flags = 0;
  if (pixel[0] == 0) {
    set3(components->surface, 0.0f, 0.0f, 0.0f);
    set3(components->background, 0.0f, 0.0f, 0.0f);
  } else if (pixel[0] & OV3_PIXEL_BACKGROUND_MARK) {
    flags = OV3_PIXEL_BACKGROUND;
    ov_unpack_shared_exponent(static_cast<BYTE>(pixel[0] & ~OV3_PIXEL_BACKGROUND_MARK), pixel + 1,
                              components->background);
    set3(components->surface, 0.0f, 0.0f, 0.0f);
  } else {
    flags = OV3_PIXEL_SURFACE;
    ov_unpack_shared_exponent(pixel[0], pixel + 1, components->surface);
    set3(components->background, 0.0f, 0.0f, 0.0f);
  }
  if (pixel[4] != 0) {
    flags |= OV3_PIXEL_INDIRECT;
    components->indirect = pixel[4] / 255.0f;
  } else {
    components->indirect = 0.0f;
  }
  components->flags = flags;
  return flags;
}
