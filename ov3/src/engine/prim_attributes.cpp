// A primitive's shared attributes as its source object sets them: material, mapping, flags, the
// property nodes its flags ask for and its colour bytes; the light-exclusion test; packed texture
// coordinates.
#include "ov3/decal.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov3/material.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3/waves.h"

#include <cstring>

#include <cmath>
#include <cstddef>

namespace {

// The node is cut from the entity's memory list, and its kind is written only once the allocation
// has succeeded. A caller may pass a size smaller than Node; the fields past that size must then
// never be touched.
template <class Node>
Node* new_node(_OV3_ENTITY* entity, int kind, unsigned size = sizeof(Node)) {
  auto* node = static_cast<Node*>(ov_new_initialized_object(entity->memory, size));
  if (node) node->head.kind = kind;
  return node;
}

// A primitive whose method table has no add_attr simply goes without the node, and that does not
// count as a failure.
void attach(_OV3_PRIM* prim, _OV3_PRIM_ATTR* node) {
  if (prim->vft->add_attr) prim->vft->add_attr(prim, node);
}

}  // namespace

// The light and glow nodes follow the flags the primitive itself reports, so its flags must be set
// before this runs. Returns 0 as soon as one step fails; nodes attached up to then stay on the
// primitive.
OV3_API int ov_attach_prim_properties(_OV3_DOCUMENT* document, _OV3_PRIM* prim, _OV3_ENTITY* entity) {
  const int flags = prim->vft->get_flags ? prim->vft->get_flags(prim) : 0;
  const _OV3_OBJECT_PROPERTIES* props = entity->properties;
  if (flags & OV3_PROP_LIGHT) {
    auto* node = new_node<_OV3_PRIM_ATTR_LIGHT>(entity, 1);
    if (!node) return 0;
    node->light = entity->light;
    node->scale = 1.0f;
    attach(prim, &node->head);
  }
  if (flags & OV3_PROP_LIGHT_LIST) {
    auto* node = new_node<_OV3_PRIM_ATTR_LIGHT_LIST>(entity, 6);
    if (!node) return 0;
    node->light_list = entity->light_list;
    attach(prim, &node->head);
  }
  // One node serves both flags: when both are set, the coloured kind 8 wins and no kind 7 is made.
  if (flags & (OV3_PROP_GLOW_COLOR_LIST | OV3_PROP_GLOW_LIST)) {
    const bool with_color = (flags & OV3_PROP_GLOW_COLOR_LIST) != 0;
    // A kind 7 node ends before the colour.
    auto* node = with_color ? new_node<_OV3_PRIM_ATTR_LIGHT>(entity, 8)
                            : new_node<_OV3_PRIM_ATTR_LIGHT>(entity, 7, offsetof(_OV3_PRIM_ATTR_LIGHT, self_luminance_color));
    if (!node) return 0;
    node->light = entity->light_list;
    node->scale = props ? props->self_luminance_level : 0.0f;
    // The colour may be written only to a kind 8 node, as the shorter allocation has no room for
    // it.
    if (with_color && props)
      for (int c = 0; c < 3; ++c) node->self_luminance_color[c] = props->self_luminance_color[c];
    attach(prim, &node->head);
  }
  if (props && props->self_luminance_on == 1) {
    auto* node = new_node<_OV3_PRIM_ATTR_GLOW>(entity, 2);
    if (!node) return 0;
    const double level = props->self_luminance_level;
    // The glow grows exponentially with the level: level 0 gives a factor of 0, 0.5 about 172 and
    // 1 gives 30000. The daylight colour grows linearly instead.
    const double x = std::pow(30001.0, level);
    for (int c = 0; c < 3; ++c) {
      node->color[c] = static_cast<float>((x - 1.0) * props->self_luminance_color[c]);
      node->daylight_color[c] = static_cast<float>(level * props->self_luminance_color[c]);
    }
    attach(prim, &node->head);
  }
  if (props && props->decals &&
      !ov_attach_decals(document, prim, static_cast<const _OV3_DECAL*>(props->decals), entity))
    return 0;
  if (props && props->waves &&
      !ov_attach_waves(0, prim, static_cast<const _OV3_HOST_WAVE*>(props->waves), entity))
    return 0;
  return 1;
}

OV3_API int ov_prim_set_attributes(_OV3_DOCUMENT* document, _OV3_PRIM* prim, _OV3_ENTITY* entity) {
  const _OV3_PRIM_VFT* vft = prim->vft;
  const _OV3_OBJECT_PROPERTIES* props = entity->properties;
  if (vft->set_material) vft->set_material(prim, entity->material);
  if (vft->set_mapping) vft->set_mapping(prim, props ? props->mapping : nullptr);
  // Must come before the properties are attached, which read these flags back through get_flags.
  if (vft->set_flags) vft->set_flags(prim, props ? props->flags : 0, 0);
  if (!ov_attach_prim_properties(document, prim, entity)) return 0;
  if (vft->set_attr_bytes) vft->set_attr_bytes(prim, entity->attr_bytes);
  return 1;
}

// The first node of kind 6 or 7 decides alone; a null folder in it excludes nothing.
OV3_API int ov_prim_excludes_light(_OV3_PRIM* prim, _OV3_LIGHT* light) {
  if (!prim || !light || !prim->vft->get_attr_list) return 0;
  for (_OV3_PRIM_ATTR* node = prim->vft->get_attr_list(prim); node; node = node->next) {
    if (node->kind != 6 && node->kind != 7) continue;
    const _OV3_LIGHT* folder = node->kind == 6 ? reinterpret_cast<_OV3_PRIM_ATTR_LIGHT_LIST*>(node)->light_list
                                               : reinterpret_cast<_OV3_PRIM_ATTR_LIGHT*>(node)->light;
    if (!folder) return 0;
    // The walk starts at the light's parent, so a light nested at any depth below the folder
    // matches, but the folder itself does not.
    for (const _OV3_LIGHT* up = light->Parent; up; up = up->Parent)
      if (up == folder) return 1;
    return 0;
  }
  return 0;
}

// Black when the primitive has no material. A material without a stored surface has one resolved
// into a local for this call only.
OV3_API int ov_prim_average_color(_OV3_PRIM* prim, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  _OV3_MATERIAL* material = prim && prim->vft->get_material ? prim->vft->get_material(prim) : nullptr;
  if (!material) return 1;
  _OV3_SURFACE resolved;
  const _OV3_SURFACE* average = material->Surface;
  if (!average) {
    ov_resolve_surface(material, nullptr, &resolved);
    average = &resolved;
  }
  for (int c = 0; c < 3; ++c) out[c] = average->DiffuseReflectionColor[c] * average->DiffuseReflectance;
  return 1;
}

OV3_API int ov_prim_draw_triangle(_OV3_PRIM* prim, const float* const corners[3], const float* const normals[3],
                                  int user, _OV3_DRAW_ITEM* item) {
  std::memset(item, 0, sizeof(*item));
  item->kind = 3;
  item->count = 3;
  for (int k = 0; k < 3; ++k)
    for (int a = 0; a < 3; ++a) {
      item->vertex[k].position[a] = corners[k][a];
      item->vertex[k].normal[a] = normals[k][a];
    }
  // Only the first vertex receives the colour; the other two keep the zeros of the memset.
  ov_prim_average_color(prim, item->vertex[0].color);
  item->prim = prim;
  item->user = user;
  return 1;
}

OV3_API int ov_prim_float_to_uv(const float uv[2], WORD out[2]) {
  for (int i = 0; i < 2; ++i)
    out[i] = uv[i] < 0.0f || uv[i] > 1.0f ? 0 : static_cast<WORD>(static_cast<int>(uv[i] * 65534.0f + 1.0f));
  return 1;
}

// The inverse of the packing: 32768 gives 32767 / 65534, about 0.5. A stored 0 comes back as -1
// and makes the result 0, though the other coordinate is still decoded.
OV3_API int ov_prim_uv_to_float(const WORD in[2], float out[2]) {
  int result = 1;
  for (int i = 0; i < 2; ++i) {
    if (in[i] == 0) {
      out[i] = -1.0f;
      result = 0;
    } else {
      out[i] = static_cast<float>((in[i] - 1) * 0.000015259254738);
    }
  }
  return result;
}
