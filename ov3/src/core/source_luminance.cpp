/*
 * Turns the lights attached to primitives into starting luminances. One pass walks the primitive
 * list and each primitive's attributes, and the attribute's kind selects the formula. The result
 * is written into the attribute entry itself; the lights are only read.
 */
#include "core/source_luminance.h"

#include "core/core_state.h"
#include "ov3/core.h"

#include <cmath>

namespace {

constexpr double kPi = 3.1415926535;

_OV3_PRIM_ATTR* attr_list(_OV3_PRIM* prim) {
  return prim->vft && prim->vft->get_attr_list ? prim->vft->get_attr_list(prim) : nullptr;
}

// A light with no emitting area (or no intensity) gives no glow rather than an infinite one.
double per_area(double numerator, double denominator) {
  return std::fabs(denominator) < 1e-10 ? 0.0 : numerator / denominator;
}

void set_luminance(_OV3_PRIM_ATTR_LIGHT* entry, const float* color, double factor) {
  for (int c = 0; c < 3; ++c) entry->initial_luminance[c] = static_cast<float>(color[c] * factor);
}

// Kind 1: with Flux 100, Intensity 10 and Area 2 the factor is 100 / (10 * 2 * pi), about 1.59,
// before the dimming factors below.
void light_of_object(_OV3_PRIM_ATTR_LIGHT* entry) {
  const _OV3_LIGHT* light = entry->light;
  const float* color;
  double f;
  if (ov_simple_mode) {
    color = light->SimpleColor;
    f = 1.0;
  } else {
    color = light->ColorIntensity;
    f = per_area(light->Flux, static_cast<double>(light->Intensity) * light->Area * kPi);
  }
  if (light->Rheostat > 0.0f) f *= light->Rheostat;
  // A scale of exactly -1 turns the light off. Zero and other negative scales leave the factor as
  // it is.
  if (entry->scale == -1.0f) {
    f = 0.0;
  } else {
    f *= light->Luminance;
    if (entry->scale > 0.0f) f *= entry->scale;
  }
  set_luminance(entry, color, f);
}

void self_luminous_list(_OV3_PRIM_ATTR_LIGHT* entry) {
  const _OV3_LIGHT* light = entry->light;
  if (ov_simple_mode) set_luminance(entry, light->SimpleColor, 1.0);
  else set_luminance(entry, light->ColorFlux, per_area(entry->scale, light->Area * kPi));
  // Kind 8 tints the result by its own colour, so this must follow set_luminance, which overwrites
  // the three values.
  if (entry->head.kind == 8)
    for (int c = 0; c < 3; ++c) entry->initial_luminance[c] *= entry->self_luminance_color[c];
}

}  // namespace

int ov_compute_source_initial_luminance(_OV3_PRIM* first) {
  for (_OV3_PRIM* prim = first; prim; prim = prim->next) {
    for (_OV3_PRIM_ATTR* attr = attr_list(prim); attr; attr = attr->next) {
      auto* entry = reinterpret_cast<_OV3_PRIM_ATTR_LIGHT*>(attr);
      // The kind is tested before light is read, because other kinds need not have the light
      // entry's layout.
      if ((attr->kind == 1 || attr->kind == 7 || attr->kind == 8) && !entry->light) continue;
      if (attr->kind == 1) light_of_object(entry);
      else if (attr->kind == 7 || attr->kind == 8) self_luminous_list(entry);
    }
  }
  return 1;
}

int ov_set_source_initial_luminance(_OV3_PRIM* first) { return ov_compute_source_initial_luminance(first); }

_OV3_LIGHT* ov_prim_get_light(_OV3_PRIM* prim) {
  if (!prim) return nullptr;
  for (_OV3_PRIM_ATTR* attr = attr_list(prim); attr; attr = attr->next)
    if (attr->kind == 1) return reinterpret_cast<_OV3_PRIM_ATTR_LIGHT*>(attr)->light;
  return nullptr;
}
