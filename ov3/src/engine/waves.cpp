// Surface waves: the records made from a host's descriptions and their tilt of the shading normal.
#include "ov3/waves.h"

#include <cmath>

#include "ov3/memory.h"
#include "ov3/ray.h"

namespace {

// Turns a host's linked list of wave descriptions into records taken from the entity's memory and
// hangs them on a primitive as an attribute of kind 4. When a ray hits, the attribute is looked up
// again by that kind and each wave in turn bends the shading normal at the hit point. A wave
// renormalizes the normal before the next one adds to it, so the list order matters to the result.
_OV3_WAVE* new_wave(_OV3_MEMORY_LIST* memory, const _OV3_HOST_WAVE* d) {
  auto* w = static_cast<_OV3_WAVE*>(ov_new_initialized_object(memory, sizeof(_OV3_WAVE)));
  if (!w) return nullptr;
  w->kind = d->kind;
  for (int a = 0; a < 3; ++a) w->center[a] = d->center[a];
  // A wavelength of 0.5 gives 2 cycles per unit; one near zero gets a huge finite frequency
  // instead of a division by zero.
  w->frequency = std::fabs(d->wavelength) < 1e-10 ? 1e12 : 1.0 / d->wavelength;
  w->amplitude = d->amplitude;
  w->decay = 1.0f - d->damping;
  w->phase = d->phase;
  return w;
}

}  // namespace

OV3_API int ov_attach_waves(int, _OV3_PRIM* prim, const _OV3_HOST_WAVE* first, _OV3_ENTITY* entity) {
  if (!first) return 1;
  auto* node = static_cast<_OV3_PRIM_ATTR_WAVES*>(ov_new_initialized_object(entity->memory, sizeof(_OV3_PRIM_ATTR_WAVES)));
  if (!node) return 0;
  node->head.kind = 4;
  _OV3_WAVE** tail = &node->waves;
  for (const _OV3_HOST_WAVE* d = first; d; d = d->next) {
    _OV3_WAVE* w = new_wave(entity->memory, d);
    if (!w) return 0;
    *tail = w;
    tail = &w->next;
  }
  if (prim->vft->add_attr) prim->vft->add_attr(prim, &node->head);
  return 1;
}

OV3_API void ov_apply_wave(const _OV3_WAVE* wave, const double p[3], double normal[3]) {
  const double d[3] = {p[0] - wave->center[0], p[1] - wave->center[1], p[2] - wave->center[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Cycles from the centre: with r = 1, phase 0 and frequency 2, w is 2 and the cosine peaks at 1.
  const double w = (r + wave->phase * 0.1591549430919) * wave->frequency;
  const double a = std::pow(static_cast<double>(wave->decay), w) * wave->amplitude * std::cos(w * 6.283185307);
  const double s = r != 0.0 ? a / r : a;
  for (int k = 0; k < 3; ++k) normal[k] += s * d[k];
  const double len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  if (len != 0.0)
    for (int k = 0; k < 3; ++k) normal[k] /= len;
}

OV3_API int ov_apply_waves(_OV3_RAY* ray, double normal[3]) {
  _OV3_PRIM* prim = ray->hit;
  if (!prim || !prim->vft || !prim->vft->get_attr_list) return 0;
  _OV3_PRIM_ATTR* node = prim->vft->get_attr_list(prim);
  while (node && node->kind != 4) node = node->next;
  if (!node) return 0;
  for (const _OV3_WAVE* w = reinterpret_cast<_OV3_PRIM_ATTR_WAVES*>(node)->waves; w; w = w->next)
    ov_apply_wave(w, ray->hit_point, normal);
  return 1;
}
