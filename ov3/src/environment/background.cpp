// What a ray sees when it leaves the scene, and the haze blended into every shaded sample.
#include "ov3/background.h"
#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/geometry_utils.h"
#include "ov3/image_buffer.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/ray.h"
#include "ov3/sampler.h"
#include "ov3/tone.h"

#include <algorithm>
#include <cmath>

namespace {

// Works out the colour a ray picks up when it leaves the scene and stores it in the ray, followed
// by the haze. ov_shade_background chooses the normal or the reflected environment, then lays
// clouds, the luminance image and the background picture over a base colour, in that order. The
// projection functions turn the ray into picture coordinates, and the sky tables feed the same
// gradient as the environment's own colours. Unless the render method is 2, the result is mapped
// back through the view before it is stored, and the haze works on the stored values.
struct SkyTable {
  float colors[9];
  double thresholds[3];
};

// Colours run top, middle, bottom, three floats each, and the thresholds must fall in the same
// order, as ov_gradient_color picks its branch by them.
const SkyTable kClearSky = {{0.02f, 0.53f, 0.999f, 0.23f, 0.76f, 0.999f, 0.44f, 0.999f, 0.999f}, {0.5, 0.25, 0.0}};
const SkyTable kPartlyCloudySky = {{0.68f, 0.8994f, 0.9239f, 0.5096f, 0.6193f, 0.6361f, 0.3392f, 0.3392f, 0.3392f},
                                   {0.42, 0.1767, -0.26}};
const SkyTable kOvercastSky = {{0.8277f, 0.8277f, 0.8277f, 0.5835f, 0.5835f, 0.5835f, 0.3392f, 0.3392f, 0.3392f},
                               {0.42, 0.1767, -0.26}};

bool sun_on(const _OV3_DOCUMENT* document) { return (document->daylight & 0x5) != 0 && document->sunsky; }

// Leaves out untouched when there is neither a sun nor the automatic sky, so the caller has to
// fill it beforehand; ov_background_color sets it to black.
void sky_color(_OV3_DOCUMENT* document, const _OV3_RAY* ray, float out[3]) {
  const double z = ray->direction[2];
  if (sun_on(document)) {
    const double c = document->sunsky->cloudiness;
    const SkyTable& table = c <= 0.25 ? kClearSky : (c <= 0.65 ? kPartlyCloudySky : kOvercastSky);
    ov_gradient_color(table.thresholds, table.colors, z, out);
    // Toward and after sunset the sky dims with the daylight.
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(out[c] * ov_daylight_factor);
  } else if (document->env_flags & OV3_ENV_AUTO_SKY) {
    ov_gradient_color(kClearSky.thresholds, kClearSky.colors, z, out);
  }
}


constexpr double kPi = 3.1415926535897932;
constexpr double kTwoPi = 2.0 * kPi;

// Tiling of one image coordinate: repeat, or mirror every other tile.
double wrap(double value, bool mirror) {
  // floor rather than truncation keeps the fraction from going negative left of zero: -0.25 lies
  // in tile -1 and gives 0.75, or 0.25 when mirrored, so mirrored neighbours meet without a jump.
  const double whole = std::floor(value);
  double f = value - whole;
  if (mirror && std::fmod(std::fabs(whole), 2.0) == 1.0) f = 1.0 - f;
  return f;
}

// u of the cylindrical and spherical projections: the azimuth from the image's start, over the span.
double band_u(const _OV3_ENVIRONMENT* e, const double* d) {
  // Measured from +y; the subtraction from a full turn below makes b grow toward +x, so +y gives 2
  // pi and +x gives pi / 2.
  double a = std::atan2(d[1], d[0]) - kPi / 2.0;
  while (a < 0.0) a += kTwoPi;
  const double b = kTwoPi - a;
  // For a start within one turn, adding a turn when it lies beyond b keeps the difference from
  // going negative. With the start at 3 pi / 2 and b at pi / 2 the ray is half a turn into the
  // image.
  return e->inverse_azimuth_span * ((e->start_azimuth <= b ? b : b + kTwoPi) - e->start_azimuth);
}

// The luminance image's pixel in a direction, unpacked to linear colour; false where there is none.
bool luminance_pixel(_OV3_RENDER_VIEW* view, const double d[3], float out[3]) {
  _OV3_IMAGE_BUFFER* image = view->image;
  float x = 0.0f, y = 0.0f;
  const float w = static_cast<float>(image->width), h = static_cast<float>(image->height);
  if (view->projection == 6) ov_hdri_vector_to_pixels(d, w, h, &x, &y);
  else ov_equirectangular_vector_to_pixels(d, w, h, &x, &y);
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  if (px < 0 || py < 0 || px >= image->width || py >= image->height) return false;
  const BYTE* pixel = ov_image_buffer_pixel_ex(image, px, py, nullptr);
  if (!pixel) return false;
  _OV3_PIXEL_COMPONENTS c{};
  const int flags = ov_unpack_internal_pixel(image, pixel, &c, 0);
  for (int k = 0; k < 3; ++k) out[k] = (flags & OV3_PIXEL_DISPLAY) ? c.display[k] : c.surface[k] + c.background[k];
  return true;
}

}  // namespace

OV3_API int ov_gradient_color(const double thresholds[3], const float colors[9], double z, float out[3]) {
  const float* top = colors;
  const float* middle = colors + 3;
  const float* bottom = colors + 6;
  if (z > thresholds[0]) {
    for (int c = 0; c < 3; ++c) out[c] = top[c];
  } else if (z < thresholds[2]) {
    for (int c = 0; c < 3; ++c) out[c] = bottom[c];
  } else if (z >= thresholds[1]) {
    const double span = thresholds[0] - thresholds[1];
    // With the clear sky's thresholds z = 0.375 lies halfway between 0.25 and 0.5, so red is the
    // mean of 0.02 and 0.23, 0.125. Equal thresholds leave no span to divide by and take the upper
    // colour.
    const double w = span > 0.0 ? (z - thresholds[1]) / span : 1.0;
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(w * top[c] + (1.0 - w) * middle[c]);
  } else {
    const double span = thresholds[1] - thresholds[2];
    const double w = span > 0.0 ? (z - thresholds[2]) / span : 1.0;
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(w * middle[c] + (1.0 - w) * bottom[c]);
  }
  return 1;
}

OV3_API int ov_background_color(_OV3_DOCUMENT* document, _OV3_ENVIRONMENT* environment, _OV3_RAY* ray,
                                float out[3]) {
  for (int c = 0; c < 3; ++c) out[c] = 0.0f;
  switch (environment->color_mode) {
    case 1:
      for (int c = 0; c < 3; ++c) out[c] = environment->color[c];
      break;
    case 2:
    case 3:
      ov_gradient_color(environment->gradient_thresholds, environment->gradient_colors, ray->direction[2], out);
      break;
    default:
      sky_color(document, ray, out);
      break;
  }
  return 1;
}

OV3_API int ov_fog_color(int fog_type, const float color[3], float out[3]) {
  for (int c = 0; c < 3; ++c) out[c] = fog_type == 2 ? color[c] : (fog_type == 1 ? 0.2f : 0.7f);
  return 1;
}

OV3_API int ov_background_planar_uv(_OV3_DOCUMENT*, _OV3_ENVIRONMENT* e, _OV3_RAY* ray, double uv[2]) {
  // Only these rays are placed by their screen sample; a reflection, for instance, gets no planar
  // picture.
  if (ray->kind != OV3_RAY_PRIMARY && ray->kind != OV3_RAY_REFRACTION) return 0;
  const bool tiled = (e->image_flags & 0x2) != 0, mirror = (e->image_flags & 0x4) != 0;
  for (int a = 0; a < 2; ++a) {
    double v = ray->sample[a] * e->inverse_view_size[a];
    // Bit 0x1 stretches the picture over the whole view and ignores the placement. Otherwise a
    // view position of 0.5 with offset 0.25 and inverse scale 2 lands at 0.5 in the picture.
    if (!(e->image_flags & 0x1)) v = (v - e->planar_offset[a]) * e->inverse_planar_scale[a];
    if (tiled) {
      v = wrap(v, mirror);
    } else {
      // Written so that a NaN fails as well. A position less than 0.001 past the far edge still
      // counts and is pulled back to 1.
      if (!(v >= 0.0 && v < 1.001)) return 0;
      v = std::min(v, 1.0);
    }
    uv[a] = v;
  }
  return 1;
}

OV3_API int ov_background_cylindrical_uv(_OV3_DOCUMENT*, _OV3_ENVIRONMENT* e, _OV3_RAY* ray, double uv[2]) {
  const double z = ray->direction[2];
  if (z > e->top_sine || z < e->bottom_sine) return 0;
  // v grows linearly with z itself, where the spherical projection uses the angle. A band from 0
  // to 1 puts z = 0.5 at v = 0.5.
  uv[1] = (z - e->bottom_sine) * e->inverse_cylindrical_band;
  uv[0] = band_u(e, ray->direction);
  if (e->image_flags & 0x2) {
    uv[0] = wrap(uv[0], (e->image_flags & 0x4) != 0);
    return 1;
  }
  return uv[0] >= 0.0 && uv[0] < 1.0 && uv[1] >= 0.0 && uv[1] < 1.0;
}

OV3_API int ov_background_spherical_uv(_OV3_DOCUMENT*, _OV3_ENVIRONMENT* e, _OV3_RAY* ray, double uv[2]) {
  const double z = ray->direction[2];
  if (z > e->top_sine || z < e->bottom_sine) return 0;
  // Pi / 2 minus the arc cosine is the altitude. With a lower angle of 0 and a band of pi / 2, z =
  // 0.5 is pi / 6 up and gives v = 1/3.
  uv[1] = (kPi / 2.0 - std::acos(std::clamp(z, -1.0, 1.0)) - e->spherical_angles[1]) * e->inverse_spherical_band;
  uv[0] = band_u(e, ray->direction);
  if (e->image_flags & 0x2) {
    uv[0] = wrap(uv[0], (e->image_flags & 0x4) != 0);
    return 1;
  }
  return uv[0] >= 0.0 && uv[0] < 1.0 && uv[1] >= 0.0 && uv[1] < 1.0;
}

// Returns the share the picture takes of the pixel; on 0 out has not been written, so a caller
// must test the result first.
OV3_API double ov_background_image_color(_OV3_DOCUMENT* document, _OV3_ENVIRONMENT* e, _OV3_RAY* ray,
                                         float out[3]) {
  if (!e->image_bitmap) return 0.0;
  double uv[2];
  int found = 0;
  switch (e->image_projection) {
    case 0: found = ov_background_planar_uv(document, e, ray, uv); break;
    case 1: found = ov_background_cylindrical_uv(document, e, ray, uv); break;
    case 2: found = ov_background_spherical_uv(document, e, ray, uv); break;
    default: break;
  }
  if (!found) return 0.0;
  double sample[4] = {};
  ov_sample_mipmap(e->image_bitmap, uv, 0, 0.0, sample);
  float masked = 0.0f;
  if (e->image_mask) ov_mask_value_of_sample(e->image_bitmap, static_cast<const _OV3_MASK*>(e->image_mask), sample, &masked);
  const double weight = (1.0 - masked) * e->image_opacity;
  if (weight == 0.0) return 0.0;
  // Display value to linear by a power of 2.2, 0.5 becoming about 0.218; a negative sample would
  // give NaN.
  for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(std::pow(std::max(sample[c], 0.0), 2.2));
  return weight;
}

OV3_API int ov_background_luminance_color(_OV3_DOCUMENT*, _OV3_ENVIRONMENT* e, _OV3_RAY* ray, float out[3]) {
  _OV3_RENDER_VIEW* view = e->luminance_view;
  if (!view || !view->image) return 0;
  const double(*m)[4] = e->luminance_matrix;
  double d[3];
  for (int r = 0; r < 3; ++r) d[r] = m[r][0] * ray->direction[0] + m[r][1] * ray->direction[1] + m[r][2] * ray->direction[2];
  const int n = e->luminance_blur_samples;
  if (e->luminance_blur == 0.0f || n < 1) {
    // Fewer than one blur sample is read as no blur: a mean over no samples has no value.
    if (!luminance_pixel(view, d, out)) return 0;
  } else {
    double axis1[3], axis2[3];
    ov_make_axes(d, axis1, axis2, 1e-4);
    double sum[3] = {};
    for (int i = 1; i <= n; ++i) {
      const double position[2] = {static_cast<double>(i) * ray->sample[0], static_cast<double>(i) * ray->sample[1]};
      const double amount[2] = {e->luminance_blur, e->luminance_blur};
      double o[2];
      ov_jitter_offset(position, amount, o);
      double s[3], length = 0.0;
      for (int k = 0; k < 3; ++k) {
        // The direction counts twenty times, so with unit axes at right angles to it an offset of
        // 1 tilts the lookup by about 2.9 degrees.
        s[k] = 20.0 * d[k] + o[0] * axis1[k] + o[1] * axis2[k];
        length += s[k] * s[k];
      }
      length = std::sqrt(length);
      if (length != 0.0)
        for (double& v : s) v /= length;
      float pixel[3];
      if (!luminance_pixel(view, s, pixel)) return 0;
      for (int k = 0; k < 3; ++k)
        if (pixel[k] != 0.0f) sum[k] += std::log(static_cast<double>(pixel[k]));
    }
    // The sums hold logarithms, so this is a geometric mean: pixels of 1 and 4 give 2, not 2.5,
    // and a single bright pixel spreads less into the blur.
    for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(std::exp(sum[k] / n));
  }
  for (int k = 0; k < 3; ++k) out[k] *= e->luminance_intensity;
  return 1;
}

OV3_API void ov_shade_background(_OV3_DOCUMENT* document, _OV3_RAY* ray) {
  const int flags = document->env_flags;
  // The ray is left as it came, without haze or background share.
  if (ray->kind == OV3_RAY_REFLECTION && (flags & OV3_ENV_NO_BACKGROUND_REFLECTION)) return;
  const bool reflected = ray->kind == OV3_RAY_REFLECTION && (flags & OV3_ENV_REFLECTED);
  _OV3_ENVIRONMENT* environment = reflected ? &document->reflected_environment : &document->environment;
  float c[3];
  ov_background_color(document, environment, ray, c);

  if (flags & (reflected ? OV3_ENV_REFLECTED_CLOUDS : OV3_ENV_CLOUDS)) {
    float cloud[3];
    const double k = ov_cloud_color(document, environment, ray, cloud);
    if (k > 0.0) {
      // Squaring thins light cloud: a cover of 0.5 hides only a quarter of the colour behind.
      const double k2 = k * k;
      for (int i = 0; i < 3; ++i) c[i] = static_cast<float>((1.0 - k2) * c[i] + k2 * cloud[i]);
    }
  }
  float image[3] = {};
  // Fetched here but blended after the luminance image, so the picture lies on top of it.
  const double w = (flags & (reflected ? OV3_ENV_REFLECTED_IMAGE : OV3_ENV_IMAGE))
                       ? ov_background_image_color(document, environment, ray, image)
                       : 0.0;
  float h[3];
  if ((flags & (reflected ? OV3_ENV_REFLECTED_LUMINANCE : OV3_ENV_LUMINANCE)) &&
      ov_background_luminance_color(document, environment, ray, h)) {
    _OV3_RENDER_VIEW* lv = environment->luminance_view;
    ov_tone_map_pixel(lv, lv->background_exponent, lv->background_scale, h, 1);
    const double t = environment->luminance_transparency;
    for (int i = 0; i < 3; ++i) c[i] = static_cast<float>(t * c[i] + (1.0 - t) * h[i] * ray->weights[i]);
  }
  if (w > 0.0)
    for (int i = 0; i < 3; ++i) c[i] = static_cast<float>((1.0 - w) * c[i] + w * image[i]);
  for (float& v : c) v = std::clamp(v * environment->brightness, 0.0f, 1.0f);
  if (document->render_method == 2) {
    for (int k = 0; k < 3; ++k)
      ray->display_color[k] = static_cast<float>(ray->display_color[k] + c[k] * ray->weights[k]);
    ray->reset_one = 1.0f;
  } else {
    _OV3_RENDER_VIEW* view = ray->view;
    if (view) ov_inverse_tone_map_pixel(view, view->background_exponent, view->background_scale, c);
    for (int k = 0; k < 3; ++k) ray->background_color[k] = static_cast<float>(c[k] * ray->weights[k]);
  }
  // Must follow the stores above, because the haze blends into the colours already in the ray.
  ov_apply_fog(document, ray);
  if (ray->kind == OV3_RAY_PRIMARY) ray->background_share = 1.0f;
}

OV3_API void ov_apply_fog(_OV3_DOCUMENT* document, _OV3_RAY* ray) {
  // The haze is a display colour mapped back through the view's exposure; while that exposure is
  // being measured it would be mapped through the previous one, and each rendering would measure
  // a different scene.
  if (!(document->env_flags & OV3_ENV_HAZE) || (ray->flags & OV3_RAY_MEASURING)) return;
  float f[3];
  ov_fog_color(document->fog_type, document->fog_color, f);
  const double reach = document->fog_distance * document->scale;
  // With a reach of 200 and a strength of 0.8, a hit at t = 50 gets a = 0.2; a reach of zero gives
  // full strength at every distance.
  double a = reach > 0.0 ? ray->t / reach : 1.0;
  a = std::clamp(a, 0.0, 1.0) * document->fog_strength;
  if (document->render_method == 2) {
    for (int k = 0; k < 3; ++k)
      ray->display_color[k] = static_cast<float>((1.0 - a) * ray->display_color[k] + a * f[k] * ray->weights[k]);
    return;
  }
  _OV3_RENDER_VIEW* view = ray->view;
  if (view) ov_inverse_tone_map_pixel(view, view->background_exponent, view->background_scale, f);
  // The haze goes into the sample's background, where a hit without a background (marked
  // by negative values) has nothing yet to blend it with.
  for (int k = 0; k < 3; ++k) {
    const double background = std::max(ray->background_color[k], 0.0f);
    // Surface and background fade by the same share, and the haze colour enters just once, through
    // the background.
    ray->color[k] *= 1.0 - a;
    ray->background_color[k] = static_cast<float>((1.0 - a) * background + a * f[k] * ray->weights[k]);
  }
}
