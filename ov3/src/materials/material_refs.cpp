// Material entries: the document's list of loaded materials, a primitive's material, and the choice
// between a primitive's own entry and the host's colour-material table.
#include "core/core_state.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"

#include <atomic>

namespace {

// Fetched from the host once it answers; kept for the life of the process. Two threads that both
// fetch it on first use store the same value.
std::atomic<_OV3_MATERIAL_REF*> g_color_table{nullptr};

}  // namespace

OV3_API _OV3_MATERIAL* ov_prim_material(_OV3_MATERIAL_REF* entry) { return entry ? entry->material : nullptr; }

OV3_API _OV3_MATERIAL* ov_get_color_material(_OV3_PRIM* prim, _OV3_MATERIAL_REF* own) {
  if (!own) return nullptr;
  // Workers may ask for the same entry at once; only one default material is kept.
  std::atomic_ref<_OV3_MATERIAL*> own_material(own->material);
  if (!own_material.load(std::memory_order_acquire)) {
    _OV3_MATERIAL* made = ov_new_default_material();
    _OV3_MATERIAL* expected = nullptr;
    if (made && !own_material.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) free_material(made);
  }
  _OV3_MATERIAL* own_result = own_material.load(std::memory_order_acquire);

  _OV3_MATERIAL_REF* table = g_color_table.load(std::memory_order_acquire);
  if (!table) {
    table = static_cast<_OV3_MATERIAL_REF*>(ov_host_get_color_material_table());
    if (!table) return own_result;
    g_color_table.store(table, std::memory_order_release);
  }

  BYTE bytes[4] = {0, 0, 0, 0};
  if (prim && prim->vft && prim->vft->get_attr_bytes) prim->vft->get_attr_bytes(prim, bytes);
  const int number = bytes[3];
  if (number == 0) return own_result;

  _OV3_MATERIAL_REF* entry = &table[number];
  const int flags = (prim && prim->vft && prim->vft->get_flags) ? prim->vft->get_flags(prim) : 0;
  const bool table_first = (flags & OV3_PROP_COLOR_TABLE) != 0;
  _OV3_MATERIAL_REF* preferred = table_first ? entry : own;
  _OV3_MATERIAL_REF* other = table_first ? own : entry;
  auto material_of = [&](_OV3_MATERIAL_REF* ref) { return ref == own ? own_result : ref->material; };
  if (other->flags & OV3_MATERIAL_REF_DEFERS) return material_of(preferred);
  if (preferred->flags & OV3_MATERIAL_REF_DEFERS) return material_of(other);
  return material_of(preferred);
}

OV3_API int ov_free_material_refs(_OV3_MATERIAL_REF* first) {
  while (first) {
    _OV3_MATERIAL_REF* next = first->next;
    ov_free(first->name);
    ov_free(first->library);
    free_material(first->material);
    ov_free(first);
    first = next;
  }
  return 1;
}

OV3_API int ov_free_material_list(_OV3_DOCUMENT* document) {
  if (!document) return 1;
  ov_free_material_refs(document->materials);
  document->materials = nullptr;
  return 1;
}
