// Brightness of a light (lamp, flux or intensity given), the colour of a colour temperature and the
// colours a light derives from them.
#include "core/core_state.h"
#include "lights/lights_internal.h"
#include "ov3/light_sheets.h"

#include <algorithm>

using namespace ov_lights;

namespace {

// BrightnessType says which quantity is the input; apply_rule overwrites the others from it.
constexpr int kLampMode = 1;
constexpr int kFluxGiven = 2;
constexpr int kIntensityGiven = 3;

// Lumens per watt of the lamp kinds 1 to 6.
constexpr float kLampEfficacy[7] = {0.0f, 17.0f, 75.0f, 100.0f, 100.0f, 55.0f, 60.0f};

// One rule: intensity = flux x to_intensity, flux = intensity x to_flux.
void apply_rule(_OV3_LIGHT* light, double to_intensity, double to_flux) {
  switch (light->BrightnessType) {
    case kLampMode:
      // The lamp table has rows 1 to 6 only; any other kind keeps the flux it was given.
      if (light->LampType >= 1 && light->LampType <= 6)
        light->Flux = kLampEfficacy[light->LampType] * light->Elec;
      // The flux just worked out still needs its intensity. Kind 2 at 100 watts gives 75 x 100 =
      // 7500 lm, which an isotropic light turns into about 597 cd.
      [[fallthrough]];
    case kFluxGiven:
      light->Intensity = static_cast<float>(light->Flux * to_intensity);
      break;
    case kIntensityGiven:
      light->Flux = static_cast<float>(light->Intensity * to_flux);
      break;
    // Flux and intensity both stay as they were for any other type.
    default:
      break;
  }
}

void multiply(float c[3], const float by[3]) {
  for (int i = 0; i < 3; ++i) c[i] *= by[i];
}

// The filtered lamp colour of one light or folder.
void own_tint(const _OV3_LIGHT* light, float out[3]) {
  // CT_to_RGB overwrites out, so the filter colour can only be multiplied in afterwards.
  CT_to_RGB(light->LampColor, out);
  multiply(out, light->Color);
}

// Folders pass their colour (never their brightness) to every light below them.
void parent_tint(const _OV3_LIGHT* parent, float tint[3]) {
  // Multiplies into what tint already holds, so the caller starts it at ones; the parent chain
  // must end in null.
  for (; parent; parent = parent->Parent) {
    float c[3];
    own_tint(parent, c);
    multiply(tint, c);
  }
}

// Planck's law with the wavelength in micrometres. The constant leading factor is left out because
// planck_set keeps only ratios.
double planck(double lambda, double kelvin) { return std::pow(lambda, -5.0) / (std::exp(14388.0 / (lambda * kelvin)) - 1.0); }

void planck_set(double kelvin, double out[3]) {
  static constexpr double kWavelengths[3] = {0.6, 0.56, 0.44};  // micrometres: red, green, blue
  for (int i = 0; i < 3; ++i) out[i] = planck(kWavelengths[i], kelvin);
  const double largest = std::max({out[0], out[1], out[2]});
  for (int i = 0; i < 3; ++i) out[i] /= largest;
}

}  // namespace

namespace ov_lights {

const float* emitter_color(const _OV3_LIGHT* light) { return ov_simple_mode ? light->SimpleColor : light->ColorIntensity; }

const float* parallel_color(const _OV3_LIGHT* light) {
  return ov_simple_mode ? light->SimpleColor : light->ColorIlluminance;
}

// The factors are 1/(4 pi) and 4 pi, as the flux spreads evenly over the whole sphere: 1000 lm
// gives about 79.6 cd.
void isotropic_brightness(_OV3_LIGHT* light) { apply_rule(light, 0.07957747154822216, 12.566370614); }

// The factors are 1/pi and pi, for a cosine emitter whose intensity is the one along its normal:
// 1000 lm gives about 318 cd.
void diffuse_brightness(_OV3_LIGHT* light) { apply_rule(light, 0.31830988619288864, 3.1415926535); }

void spot_brightness(_OV3_LIGHT* light) {
  // Also refreshes Exponent and CosField from Beam and Field, so those two angles must be set
  // first.
  const double lm_per_cd = spot_light_lm_per_cd(light->Beam, light->Field, &light->Exponent, &light->CosField);
  light->LmPerMaxCd = static_cast<float>(lm_per_cd);
  light->MaxCdPerLm = static_cast<float>(1.0 / lm_per_cd);
  apply_rule(light, 1.0 / lm_per_cd, lm_per_cd);
}

void goniometric_brightness(_OV3_LIGHT* light) {
  double cd_per_lm = 0.0;
  ov_get_cd_per_lm(light, &cd_per_lm);
  apply_rule(light, cd_per_lm, 1.0 / cd_per_lm);
}

// Reads Flux and Intensity as they stand, so the brightness has to be worked out before this runs.
void color_intensity(_OV3_LIGHT* light) {
  float tinted[3];
  own_tint(light, tinted);
  for (int i = 0; i < 3; ++i) {
    light->TintedColor[i] = tinted[i];
    light->SimpleColor[i] = tinted[i] * light->SimpleIntensity;
  }
  if (light->Parent) {
    float tint[3] = {1.0f, 1.0f, 1.0f};
    parent_tint(light->Parent, tint);
    multiply(light->TintedColor, tint);
    multiply(light->SimpleColor, tint);
    // The local copy needs the parents' tint too, since the flux and intensity colours below are
    // built from it and not from TintedColor.
    multiply(tinted, tint);
  }
  for (int i = 0; i < 3; ++i) {
    light->ColorFlux[i] = tinted[i] * light->Flux;
    light->ColorIntensity[i] = tinted[i] * light->Intensity;
  }
}

double scene_box_area_seen(const double box[6], const double direction[3]) {
  const double extent[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
  // An empty box (nothing built yet: minima above maxima) is seen as no area at all.
  if (extent[0] < 0.0 || extent[1] < 0.0 || extent[2] < 0.0) return 0.0;
  // Each pair of opposite faces counts once, scaled by the direction's component along its normal.
  // For a unit direction straight down, a 4 x 3 x 2 box shows 4 x 3 = 12.
  return std::fabs(direction[0]) * extent[1] * extent[2] + std::fabs(direction[1]) * extent[0] * extent[2] +
         std::fabs(direction[2]) * extent[0] * extent[1];
}

}  // namespace ov_lights

OV3_API int ov_get_isotropic_brightness(_OV3_LIGHT* light) {
  isotropic_brightness(light);
  return 1;
}

OV3_API int ov_get_diffuse_brightness(_OV3_LIGHT* light) {
  diffuse_brightness(light);
  return 1;
}

OV3_API int ov_get_spot_brightness(_OV3_LIGHT* light) {
  spot_brightness(light);
  return 1;
}

OV3_API int ov_get_goniometric_brightness(_OV3_LIGHT* light) {
  goniometric_brightness(light);
  return 1;
}

OV3_API double spot_light_lm_per_cd(double beam, double field, float* exponent, float* cos_field) {
  // The lower limits keep both cosines below 1; otherwise log(c) could be zero and the exponent
  // infinite.
  beam = std::max(beam, 0.034906585);   // 2 degrees
  field = std::max(field, 0.0087266);   // half a degree
  const double c = std::max(std::cos(beam), 0.00001);
  // cos^n of the beam angle is one half.
  const double n = -0.6931471805599 / std::log(c);
  const double cf = std::cos(field);
  if (exponent) *exponent = static_cast<float>(n);
  if (cos_field) *cos_field = static_cast<float>(cf);
  // A field of about 90 degrees or more takes the whole hemisphere, and pow never gets a negative
  // base. A 45 degree beam has n = 2, giving 2 pi / 3, about 2.09 lm per cd.
  if (cf < 0.00001) return 6.283185307 / (n + 1.0);
  return 6.283185307 * (1.0 - std::pow(cf, n)) / (n + 1.0);
}

OV3_API int ov_get_cd_per_lm(_OV3_LIGHT* light, double* cd_per_lm) {
  switch (light->Distribution) {
    case OV3_DISTRIBUTION_SPOT:
      *cd_per_lm = 1.0 / spot_light_lm_per_cd(light->Beam, light->Field, nullptr, nullptr);
      return 1;
    case OV3_DISTRIBUTION_GONIOMETRIC:
      if (light->Goniometry) {
        *cd_per_lm = 1.0 / light->Goniometry->lumens_per_max_cd;
        return 1;
      }
      // Without a table the ratio falls back to the one chosen by light type below.
      break;
    case OV3_DISTRIBUTION_ISOTROPIC:
      *cd_per_lm = 0.07957747154595;
      return 1;
    default:
      break;
  }
  *cd_per_lm = light->Type == OV3_LIGHT_AREA ? 0.318309886184 : 0.07957747154595;
  return 1;
}

OV3_API void CT_to_RGB(double kelvin, float rgb[3]) {
  double at_t[3], reference[3];
  planck_set(kelvin, at_t);
  // Dividing by the 5000 K set makes that temperature pure white (1, 1, 1). The small power then
  // softens the tint: 3000 K comes out near (1, 0.97, 0.84).
  planck_set(5000.0, reference);
  double ratio[3];
  for (int i = 0; i < 3; ++i) ratio[i] = at_t[i] / reference[i];
  const double largest = std::max({ratio[0], ratio[1], ratio[2]});
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(std::pow(ratio[i] / largest, 0.15));
}

OV3_API int ov_get_color_intensity(_OV3_LIGHT* light) {
  color_intensity(light);
  return 1;
}

// Integrates f over the sphere by the midpoint rule, with n bands of v and 2n steps of u, calling
// f 2n² times. A constant f of 1 returns about 4 pi; n must be positive.
OV3_API double get_distribution_factor(int n, OV3_SPHERE_FN f, void* user) {
  const double h = kPi / n;
  const double cell = kPi * kPi / (static_cast<double>(n) * n);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double v = -kPi / 2 + (i + 0.5) * h;
    // The sine shrinks the cells toward the poles, where a step in u covers less solid angle.
    const double weight = std::sin(v + kPi / 2) * cell;
    for (int j = 0; j < 2 * n; ++j) {
      double u = (j + 0.5) * h;
      // Brings u into -pi to pi, the range atan2 gives: with n = 256, step 256 becomes -255.5 h.
      if (u >= kPi) u -= 2 * kPi;
      sum += f(user, u, v) * weight;
    }
  }
  return sum;
}

OV3_API float ov_lamp_efficacy(int lamp_type) {
  // An unknown kind reports zero here, whereas apply_rule leaves such a light's flux alone.
  return lamp_type >= 1 && lamp_type <= 6 ? kLampEfficacy[lamp_type] : 0.0f;
}
