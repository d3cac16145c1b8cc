// The material and the colour index of an entity being loaded, from its render properties and the
// inserts that enclose it.
#include "ov4acad/translate.h"

#include <win32/text.h>

namespace {

bool on_layer_0(const ac_translate_ctx* c) { return u16cmp(c->properties.layer_name, u"0") == 0; }

}  // namespace

ac_material_entry* ac_resolve_entity_material(ac_translate_ctx* ctx) {
  if (!ctx) return nullptr;
  // By block: the enclosing insert's material by its own assignment, outward to the top, where an
  // entity by block takes its own layer's.
  ac_translate_ctx* c = ctx;
  while (c->properties.material_assignment == OV4_MATERIAL_BY_BLOCK && c->parent) c = c->parent;
  switch (c->properties.material_assignment) {
    case OV4_MATERIAL_BY_BLOCK:
    case OV4_MATERIAL_BY_LAYER:
      // Layer "0" inside an insert takes the layer of the first enclosing insert not on "0".
      while (on_layer_0(c) && c->parent) c = c->parent;
      return ac_layer_entry_or_default(c->properties.layer_name);
    case OV4_MATERIAL_EXPLICIT:
      return ac_get_explicit_entry(c->properties.material_library, c->properties.material_name);
    case OV4_MATERIAL_BY_COLOUR:
      return ac_colour_cell_or_default(ac_entity_colour_index(c, nullptr));
    default:
      return nullptr;
  }
}

int ac_entity_colour_index(ac_translate_ctx* ctx, BYTE* rgb) {
  int index = 7;
  for (const ac_translate_ctx* c = ctx; c; c = c->parent) {
    const int own = c->properties.colour_index;
    if (own == 0 && c->parent) continue;  // by block, inside an insert
    index = own == 0 || own == 256 ? ac_get_layer_color(c->properties.layer_name) : own;
    break;
  }
  if (rgb) ac_aci_to_rgb(index, rgb);
  return index;
}
