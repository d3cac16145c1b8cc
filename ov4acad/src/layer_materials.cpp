// Materials by layer: the keyed values on the layer's table record, the walk over all layers, the
// document's layer entries refreshed from them before a load, and the layer nodes of the
// materials settings file.
#include "ov4acad/materials.h"

#include "acdbads.h"
#include "doc_materials.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/sys.h"
#include "ov4acad/lifecycle.h"
#include "render_windows.h"
#include "resbuf_util.h"

#include <win32/text.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Reads and writes the material name and library kept on each layer's record, and turns them into
// the document's layer entries. ac_for_each_layer is the common walk: ac_load_materials runs it
// with ac_load_layer_material, and ac_collect_layer_for_settings has the same callback shape and
// stacks nodes on the shared g_settings_layers list. Data lists from layer_data belong to the
// function that asked for them and are released there, while callbacks only borrow theirs. Changes
// made to such a list reach the drawing only through acdbEntMod.
constexpr int kNameRoom = 1023;    // host_get_layer_material's buffers
constexpr int kLibraryRoom = 255;
constexpr int kEntryRoom = 1024;   // the layer entries read up to 1023 units of either
const WCHAR kApp[] = u"Orvista3";

ac_settings_layer* g_settings_layers = nullptr;

std::vector<WCHAR> wide_name(const char* layer) {
  // One unit per byte is enough, since a multibyte character does not become more units than it
  // has bytes; "Wall" gets 5 with the terminator. A null name gives an empty string.
  std::vector<WCHAR> w(layer ? std::strlen(layer) + 1 : 1);
  if (layer) ov_mbstowcs(layer, w.data(), int(w.size() * sizeof(WCHAR)));
  w.back() = 0;
  return w;
}

// The layer's record with its "Orvista3" data, or null.
resbuf* layer_data(const WCHAR* layer) {
  ads_name e;
  if (!layer || acdbTblObjName(u"LAYER", layer, e) != RTNORM) return nullptr;
  return acdbEntGetX(e, RegappRb());
}

int group_int(const resbuf* data, int code, int dflt) {
  const resbuf* r = ov4::ac_rb_assoc(const_cast<resbuf*>(data), code);
  return r ? r->resval.rint : dflt;
}

const WCHAR* group_text(const resbuf* data, int code) {
  const resbuf* r = ov4::ac_rb_assoc(const_cast<resbuf*>(data), code);
  return r && r->resval.rstring ? r->resval.rstring : nullptr;
}

// The key's text when present (cut to room - 1 units), else null.
WCHAR* read_key_text(int key, resbuf* data, int room) {
  std::vector<WCHAR> buf(size_t(room), 0);
  if (ac_xd_get_string(key, data, buf.data(), room) == 0) return nullptr;
  return ov4::dup_wide(buf.data());
}

}  // namespace

int host_get_layer_material(const char* layer, WCHAR* name, WCHAR* library) {
  name[0] = 0;
  library[0] = 0;
  resbuf* data = layer_data(wide_name(layer).data());
  if (!data) return 0;
  const bool has_name = ac_xd_get_string(OV4_KEY_LAYER_MATERIAL, data, name, kNameRoom) != 0;
  // The library is read only after a name was found, so a result of 0 can still leave a name in
  // the buffer.
  const bool has_library = has_name && ac_xd_get_string(OV4_KEY_LAYER_LIBRARY, data, library, kLibraryRoom) != 0;
  acutRelRb(data);
  return has_name && has_library ? 1 : 0;
}

int host_attach_material_to_layer(const char* layer, const WCHAR* name, const WCHAR* library) {
  resbuf* data = layer_data(wide_name(layer).data());
  if (!data) return 0;
  if (name && *name) {
    ac_xd_set_string(OV4_KEY_LAYER_MATERIAL, data, name);
    ac_xd_set_string(OV4_KEY_LAYER_LIBRARY, data, library ? library : u"");
  } else {
    // An empty name clears the layer by removing the application's data as a whole, not just the
    // two keys.
    ac_xd_remove_app(data, kApp);
  }
  const int written = acdbEntMod(data) == RTNORM ? 1 : 0;
  acutRelRb(data);
  return written;
}

int ac_for_each_layer(int (*fn)(resbuf* data)) {
  // The names first: the walk's cursor is the drawing's, and fn may look layers up itself.
  std::vector<std::u16string> names;
  // The 1 rewinds to the first layer; the 0 in later calls goes on from there.
  for (resbuf* r = acdbTblNext(u"LAYER", 1); r; r = acdbTblNext(u"LAYER", 0)) {
    if (const WCHAR* n = group_text(r, 2)) names.emplace_back(n);
    acutRelRb(r);
  }
  for (const std::u16string& n : names) {
    if (resbuf* data = layer_data(n.c_str())) {
      fn(data);
      acutRelRb(data);
    }
  }
  return 1;
}

int ac_apply_layer_materials(ac_material_assignment* list) {
  int all = 1;
  for (ac_material_assignment* a = list; a; a = a->next) {
    if (!(a->flags & OV4_ASSIGN_APPLY)) continue;
    if (a->flags & OV4_ASSIGN_ONLY_IF_NONE) {
      std::vector<WCHAR> name(kNameRoom), library(kLibraryRoom);
      // Only a layer with both name and library counts as having a material; one with a name alone
      // is assigned anew.
      if (host_get_layer_material(a->name, name.data(), library.data()) == 1) continue;
    }
    if (!host_attach_material_to_layer(a->name, a->material_name, a->library)) all = 0;
  }
  return all;
}

int ac_send_layer_assignments(ac_settings_layer* layers) {
  ac_material_assignment* list = nullptr;
  int result = 1;
  for (ac_settings_layer* n = layers; n; n = n->next) {
    if (!(n->flags & 0x1)) continue;
    auto* a = static_cast<ac_material_assignment*>(ov_calloc(1, sizeof(ac_material_assignment)));
    if (!a) {
      // The loop stops, but the assignments gathered so far are still sent; the result stays 0.
      result = 0;
      break;
    }
    a->flags = OV4_ASSIGN_APPLY;
    a->name = n->layer_name;
    a->material_name = n->material_name;
    a->library = n->library;
    a->next = list;
    list = a;
  }
  if (list && !ac_host_request(202, list)) result = 0;
  while (ac_material_assignment* a = list) {
    list = a->next;
    ov_free(a);  // the names belong to the layer list
  }
  return result;
}

namespace {
struct LayerColours {
  bool kept = false;
  std::unordered_map<std::u16string, int> byName;
};
LayerColours& layer_colours() {
  static LayerColours c;
  return c;
}
}  // namespace

void ac_cache_layer_colors(int on) {
  LayerColours& c = layer_colours();
  c.kept = on != 0;
  // Cleared whether switching on or off, so a new run does not start from the colours of an
  // earlier one.
  c.byName.clear();
}

int ac_get_layer_color(const WCHAR* layer) {
  LayerColours& c = layer_colours();
  if (c.kept && layer)
    if (auto it = c.byName.find(layer); it != c.byName.end()) return it->second;
  resbuf* data = layer ? acdbTblSearch(u"LAYER", layer, 0) : nullptr;
  const int colour = group_int(data, 62, 7);
  acutRelRb(data);
  // A layer that is off stores its colour negated, so -3 is answered as 3; a layer not found gives
  // 7.
  const int answer = data ? std::abs(colour) : 7;
  if (c.kept && layer) c.byName.emplace(layer, answer);
  return answer;
}

int ac_layer_is_shown(const resbuf* data) {
  // Bit 1 of group 70 means frozen and a negative colour means off, so 70 = 4 with colour 7 is
  // shown and 70 = 0 with colour -7 is not.
  return !(group_int(data, 70, 0) & 1) && group_int(data, 62, 7) >= 0;
}

int ac_load_layer_material(resbuf* data) {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  ov4::DocMaterials* b = ov4::doc_materials(doc);
  const WCHAR* layer = group_text(data, 2);
  if (!b || !layer) return 1;
  ac_material_entry* e = ac_find_layer_entry(layer);
  const bool is_new = e == nullptr;
  if (is_new) {
    e = static_cast<ac_material_entry*>(ov_calloc(1, sizeof(ac_material_entry)));
    if (!e) return 1;
    e->layer_name = ov4::dup_wide(layer);
    e->next = b->layers;
    b->layers = e;
  }
  // The old strings and material go first and their pointers are cleared, because a hidden layer
  // or a missing key fills nothing in below.
  ov_free(e->material_name);
  ov_free(e->library);
  ov4::drop_material(b, e->material);
  e->material_name = e->library = nullptr;
  e->material = nullptr;

  const bool shown = ac_layer_is_shown(data);
  const uint32_t hidden = shown ? 0u : uint32_t(OV4_ENTRY_HIDDEN);
  // Has to be worked out before the flags are overwritten. A new entry has no earlier state, so it
  // is not a change here.
  const bool hidden_changed = !is_new && (e->flags & OV4_ENTRY_HIDDEN) != hidden;
  e->flags = hidden;
  if (shown) {
    e->material_name = read_key_text(OV4_KEY_LAYER_MATERIAL, data, kEntryRoom);
    if (e->material_name) {
      e->library = read_key_text(OV4_KEY_LAYER_LIBRARY, data, kEntryRoom);
      if (e->library) e->material = ac_load_library_material(e->material_name, e->library);
    }
  }
  // Hidden layers, layers without both keys and materials that fail to load all end here and get a
  // material in the layer's colour: 62 = -3 uses colour 3.
  if (!e->material) {
    e->material = ov4::new_colour_material(std::abs(group_int(data, 62, 7)));
    e->flags |= OV4_ENTRY_SUBSTITUTE;
  }
  // A layer that appears, or one switched on or off, changes what the geometry holds.
  if ((is_new && shown) || hidden_changed) ov_document_set_flags(doc, 4, true);
  return 1;
}

int ac_load_materials(void) {
  ov_set_bitmap_ui_not_cached(0);
  ac_for_each_layer(ac_load_layer_material);
  host_get_color_table(ac_module_colour_table());
  ac_build_color_materials();
  return 1;
}

int ac_collect_layer_for_settings(resbuf* data) {
  auto* node = static_cast<ac_settings_layer*>(ov_calloc(1, sizeof(ac_settings_layer)));
  if (!node) return 1;
  const WCHAR* layer = group_text(data, 2);
  // Two bytes for each unit plus the terminator: a 5-unit name gets 11.
  const int bytes = layer ? int(u16len(layer)) * 2 + 1 : 1;
  node->layer_name = static_cast<char*>(ov_calloc(bytes, 1));
  if (node->layer_name && layer) ov_wcstombs(layer, node->layer_name, bytes);
  node->material_name = read_key_text(OV4_KEY_LAYER_MATERIAL, data, kEntryRoom);
  if (node->material_name) node->library = read_key_text(OV4_KEY_LAYER_LIBRARY, data, kEntryRoom);
  if (!ac_layer_is_shown(data)) node->flags |= 0x2;
  // Pushed at the front, so the list runs opposite to the walk.
  node->next = g_settings_layers;
  g_settings_layers = node;
  return 1;
}

ac_settings_layer*& ac_settings_layers(void) { return g_settings_layers; }

int ac_free_layer_list(ac_settings_layer* first) {
  while (ac_settings_layer* n = first) {
    first = n->next;
    ov_free(n->layer_name);
    ov_free(n->material_name);
    ov_free(n->library);
    ov_free(n);
  }
  return 1;
}

int ac_free_settings_layers(void) {
  ac_free_layer_list(g_settings_layers);
  // The head is nulled because the nodes are gone; a second call then frees nothing.
  g_settings_layers = nullptr;
  return 1;
}
