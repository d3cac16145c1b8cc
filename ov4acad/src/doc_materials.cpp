// The render document's block of material entries (layers, explicit materials, the colour cells),
// the 16-bit material ids, the look-ups by layer, name, colour and id, and the lifetime of the
// materials that the geometry's meshes draw with.
#include "ov4acad/materials.h"

#include "doc_materials.h"
#include "ov4acad/lifecycle.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/material_library.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/strings.h"

#include <win32/text.h>

#include <unordered_map>
#include <vector>

namespace {

WORD g_next_id = 1;
// Set once the counter has passed 65535: from then on ids that live materials hold are skipped.
bool g_wrapped = false;
// The entry that look-ups answer for a layer without one: all zero, written by nothing.
ac_material_entry g_default_entry{};

// A mesh's reference to a material of the document, and the material it was given: the core puts
// a default material of its own into a reference that came without one.
struct GeometryRef {
  _OV3_MATERIAL_REF ref;
  _OV3_MATERIAL* given;
};

}  // namespace

struct ov4::GeometryMaterials {
  // One a material, and one (under null) that every mesh without a material shares: the default
  // material the core puts into it is the same for all of them, and one a mesh cost a big
  // drawing more memory than its faces.
  std::unordered_map<const _OV3_MATERIAL*, GeometryRef*> refs;
  std::vector<_OV3_MATERIAL*> dropped;  // released when the geometry is emptied
};

ov4::DocMaterials* ov4::doc_materials(_OV3_DOCUMENT* doc) {
  return doc ? static_cast<DocMaterials*>(doc->block) : nullptr;
}

ov4::DocMaterials* ov4::current_doc_materials() { return doc_materials(host_get_current_doc()); }

WCHAR* ov4::dup_wide(const WCHAR* s) { return s ? ov_dupestring(s) : nullptr; }

void ov4::drop_material(DocMaterials* block, _OV3_MATERIAL* m) {
  if (!m) return;
  if (block && block->geometry && block->geometry->refs.count(m)) {
    block->geometry->dropped.push_back(m);
    return;
  }
  free_material(m);
}

void ov4::clear_entry(DocMaterials* block, ac_material_entry* e) {
  ov_free(e->layer_name);
  ov_free(e->material_name);
  ov_free(e->library);
  drop_material(block, e->material);
  e->layer_name = e->material_name = e->library = nullptr;
  e->material = nullptr;
}

void ov4::free_entry_list(DocMaterials* block, ac_material_entry*& first) {
  while (ac_material_entry* e = first) {
    first = e->next;
    clear_entry(block, e);
    ov_free(e);
  }
}

namespace {

template <class F>
void for_each_material(ov4::DocMaterials* b, F f) {
  for (ac_material_entry* e = b->explicit_list; e; e = e->next) f(e->material);
  for (ac_material_entry* e = b->layers; e; e = e->next) f(e->material);
  for (ac_material_entry& c : b->colours) f(c.material);
  if (b->geometry) {
    for (auto& [m, r] : b->geometry->refs) f(r->ref.material);
    for (_OV3_MATERIAL* m : b->geometry->dropped) f(m);
  }
}

bool id_in_use(WORD id) {
  ov4::DocMaterials* b = ov4::current_doc_materials();
  if (!b) return false;
  bool used = false;
  for_each_material(b, [&](const _OV3_MATERIAL* m) { used |= m && m->Id == id; });
  return used;
}

}  // namespace

WORD ac_next_material_id(void) {
  for (int tries = 0; tries < 65535; ++tries) {
    const WORD id = g_next_id;
    if (g_next_id == 65535) {
      g_next_id = 1;
      g_wrapped = true;
    } else {
      ++g_next_id;
    }
    if (!g_wrapped || !id_in_use(id)) return id;
  }
  return g_next_id;  // every id is held: the next one is shared rather than none given
}

int ac_reset_material_id(int n) {
  g_next_id = WORD(n < 1 || n > 65535 ? 1 : n);
  g_wrapped = false;
  return 1;
}

_OV3_MATERIAL* ac_new_fake_material(void) {
  _OV3_MATERIAL* m = ov_build_fake_material();
  if (m) m->Id = ac_next_material_id();
  return m;
}

_OV3_MATERIAL* ov4::new_colour_material(int colour) {
  BYTE rgb[3];
  ac_aci_to_rgb(colour, rgb);
  const float c[3] = {float(rgb[0] * 0.003921568627451), float(rgb[1] * 0.003921568627451),
                      float(rgb[2] * 0.003921568627451)};
  _OV3_MATERIAL* m = ov_build_fake_material_ex(c);
  if (m) m->Id = ac_next_material_id();
  return m;
}

_OV3_MATERIAL* ac_load_library_material(const WCHAR* name, const WCHAR* library) {
  _OV3_MATERIAL* m = ov_load_material_from_library(name, library);
  if (m) m->Id = ac_next_material_id();
  return m;
}

int ac_alloc_doc_material_lists(_OV3_DOCUMENT* doc) {
  if (!doc) return 0;
  if (!doc->block) doc->block = ov_calloc(1, sizeof(ov4::DocMaterials));
  return doc->block != nullptr;
}

int ac_free_doc_material_lists(_OV3_DOCUMENT* doc) {
  ov4::DocMaterials* b = ov4::doc_materials(doc);
  if (!b) return 0;
  ov4::forget_core_colour_table(b);
  // The document ends with its geometry: nothing it drew with is kept.
  ac_release_geometry_materials(doc);
  ov4::free_entry_list(b, b->layers);
  ov4::free_entry_list(b, b->explicit_list);
  for (ac_material_entry& c : b->colours) ov4::clear_entry(b, &c);
  delete b->geometry;
  ov_free(b);
  doc->block = nullptr;
  return 1;
}

_OV3_MATERIAL_REF* ac_geometry_material_ref(_OV3_DOCUMENT* doc, const ac_material_entry* entry) {
  ov4::DocMaterials* b = ov4::doc_materials(doc);
  if (!b) return nullptr;
  if (!b->geometry) b->geometry = new ov4::GeometryMaterials;
  _OV3_MATERIAL* m = entry ? entry->material : nullptr;
  auto it = b->geometry->refs.find(m);
  if (it != b->geometry->refs.end()) return &it->second->ref;
  auto* r = static_cast<GeometryRef*>(ov_calloc(1, sizeof(GeometryRef)));
  if (!r) return nullptr;
  r->ref.material = r->given = m;
  b->geometry->refs.emplace(m, r);
  return &r->ref;
}

int ac_release_geometry_materials(_OV3_DOCUMENT* doc) {
  ov4::DocMaterials* b = ov4::doc_materials(doc);
  if (!b || !b->geometry) return 1;
  ov4::GeometryMaterials* g = b->geometry;
  auto release = [](GeometryRef* r) {
    if (r->ref.material != r->given) free_material(r->ref.material);
    ov_free(r);
  };
  for (auto& [m, r] : g->refs) release(r);
  g->refs.clear();
  for (_OV3_MATERIAL* m : g->dropped) free_material(m);
  g->dropped.clear();
  return 1;
}

ac_material_entry* ac_explicit_entries(void) {
  ov4::DocMaterials* b = ov4::current_doc_materials();
  return b ? b->explicit_list : nullptr;
}

ac_material_entry* ac_layer_entries(void) {
  ov4::DocMaterials* b = ov4::current_doc_materials();
  return b ? b->layers : nullptr;
}

namespace {
bool same(const WCHAR* a, const WCHAR* b) { return a && b ? u16cmp(a, b) == 0 : a == b; }
}  // namespace

ac_material_entry* ac_find_explicit_entry(ac_material_entry* first, const WCHAR* name, const WCHAR* library) {
  for (ac_material_entry* e = first; e; e = e->next)
    if (same(e->library, library) && same(e->material_name, name)) return e;
  return nullptr;
}

ac_material_entry* ac_find_layer_entry(const WCHAR* layer) {
  for (ac_material_entry* e = ac_layer_entries(); e; e = e->next)
    if (layer && e->layer_name && u16cmp(e->layer_name, layer) == 0) return e;
  return nullptr;
}

ac_material_entry* ac_layer_entry_or_default(const WCHAR* layer) {
  ac_material_entry* e = ac_find_layer_entry(layer);
  return e ? e : &g_default_entry;
}

ac_material_entry* ac_colour_cell(int index) {
  ov4::DocMaterials* b = ov4::current_doc_materials();
  if (!b || index < 0 || index > 255) return nullptr;
  return &b->colours[index];
}

ac_material_entry* ac_colour_cell_or_default(int index) {
  ac_material_entry* c = ac_colour_cell(index);
  return c ? c : &g_default_entry;
}

ac_material_entry* ac_get_explicit_entry(const WCHAR* library, const WCHAR* name) {
  ov4::DocMaterials* b = ov4::current_doc_materials();
  if (!b) return &g_default_entry;
  if (ac_material_entry* e = ac_find_explicit_entry(b->explicit_list, name, library)) return e;
  auto* e = static_cast<ac_material_entry*>(ov_calloc(1, sizeof(ac_material_entry)));
  if (!e) return &g_default_entry;
  e->material_name = ov4::dup_wide(name);
  e->library = ov4::dup_wide(library);
  e->material = ac_load_library_material(name, library);
  if (!e->material) e->material = ac_new_fake_material();
  e->next = b->explicit_list;
  b->explicit_list = e;
  return e;
}

int ac_reload_doc_materials(void) {
  ov4::DocMaterials* b = ov4::current_doc_materials();
  if (!b) return 1;
  for (ac_material_entry* e = b->explicit_list; e; e = e->next) {
    ov4::drop_material(b, e->material);
    e->material = ac_load_library_material(e->material_name, e->library);
    if (!e->material) e->material = ac_new_fake_material();
  }
  return 1;
}

int ac_free_doc_materials(void) {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  ov4::DocMaterials* b = ov4::doc_materials(doc);
  if (b) ov4::free_entry_list(b, b->explicit_list);
  if (doc) ov_free_plant_materials(doc);
  return 1;
}

_OV3_MATERIAL* search_doc_for_material_id(_OV3_DOCUMENT* doc, int id) {
  ov4::DocMaterials* b = ov4::doc_materials(doc);
  if (!b) return nullptr;
  for (ac_material_entry* e = b->explicit_list; e; e = e->next)
    if (e->material && e->material->Id == WORD(id)) return e->material;
  for (ac_material_entry* e = b->layers; e; e = e->next)
    if (e->material && e->material->Id == WORD(id)) return e->material;
  for (ac_material_entry& c : b->colours)
    if (c.material && c.material->Id == WORD(id)) return c.material;
  return nullptr;
}
