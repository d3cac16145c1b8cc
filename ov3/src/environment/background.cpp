// What a ray sees when it leaves the scene, and the haze blended into every shaded sample.
#include "ov3/background.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/ray.h"
#include "ov3/tone.h"

#include <algorithm>
#include <cmath>

namespace {

struct SkyTable {
  float colors[9];
  double thresholds[3];
};

const SkyTable kClearSky = {{0.02f, 0.53f, 0.999f, 0.23f, 0.76f, 0.999f, 0.44f, 0.999f, 0.999f}, {0.5, 0.25, 0.0}};
const SkyTable kPartlyCloudySky = {{0.68f, 0.8994f, 0.9239f, 0.5096f, 0.6193f, 0.6361f, 0.3392f, 0.3392f, 0.3392f},
                                   {0.42, 0.1767, -0.26}};
const SkyTable kOvercastSky = {{0.8277f, 0.8277f, 0.8277f, 0.5835f, 0.5835f, 0.5835f, 0.3392f, 0.3392f, 0.3392f},
                               {0.42, 0.1767, -0.26}};

bool sun_on(const _OV3_DOCUMENT* document) { return (document->daylight & 0x5) != 0 && document->sunsky; }

void sky_color(_OV3_DOCUMENT* document, const _OV3_RAY* ray, float out[3]) {
  const double z = ray->direction[2];
  if (sun_on(document)) {
    const double c = document->sunsky->cloudiness;
    const SkyTable& table = c <= 0.25 ? kClearSky : (c <= 0.65 ? kPartlyCloudySky : kOvercastSky);
    ov_gradient_color(table.thresholds, table.colors, z, out);
  } else if (document->env_flags & OV3_ENV_AUTO_SKY) {
    ov_gradient_color(kClearSky.thresholds, kClearSky.colors, z, out);
  }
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

OV3_API void ov_shade_background(_OV3_DOCUMENT* document, _OV3_RAY* ray) {
  const int flags = document->env_flags;
  if (ray->kind == OV3_RAY_REFLECTION && (flags & OV3_ENV_NO_BACKGROUND_REFLECTION)) return;
  const bool reflected = ray->kind == OV3_RAY_REFLECTION && (flags & OV3_ENV_REFLECTED);
  _OV3_ENVIRONMENT* environment = reflected ? &document->reflected_environment : &document->environment;
  float c[3];
  ov_background_color(document, environment, ray, c);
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
  ov_apply_fog(document, ray);
  if (ray->kind == OV3_RAY_PRIMARY) ray->background_share = 1.0f;
}

OV3_API void ov_apply_fog(_OV3_DOCUMENT* document, _OV3_RAY* ray) {
  if (!(document->env_flags & OV3_ENV_HAZE)) return;
  float f[3];
  ov_fog_color(document->fog_type, document->fog_color, f);
  const double reach = document->fog_distance * document->scale;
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
    ray->color[k] *= 1.0 - a;
    ray->background_color[k] = static_cast<float>((1.0 - a) * background + a * f[k] * ray->weights[k]);
  }
}
