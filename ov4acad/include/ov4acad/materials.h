#pragma once
// Materials the drawing gives its entities besides their own assignments: a material per layer
// (keyed values 10000 and 10001 on the layer's table record) and one per colour index (the
// dictionary "OV3_COLORS" with an xrecord per colour). The render document keeps one block of
// material entries (layers, explicit materials, the colour-to-material table); every material
// the render host loads or makes takes the next value of one 16-bit id counter.
#include <windows.h>

#include "ov4acad/xdata.h"

#include <cstdint>

struct _OV3_DOCUMENT;
struct _OV3_MATERIAL;
struct _OV3_MATERIAL_REF;

// Layer keys on the layer's table record ("Orvista3").
enum : int {
  OV4_KEY_LAYER_MATERIAL = 10000,  // wide string, read with 1023 units of room
  OV4_KEY_LAYER_LIBRARY = 10001,   // wide string, read with 255 units of room
};

// One assignment: a node of a layer assignment list, or a cell of the colour table.
struct ac_material_assignment {
  int32_t flags;          // OV4_ASSIGN_*
  char* name;             // the layer, or the colour's "%.3i" label; owned
  void* unused;
  WCHAR* material_name;   // owned (ov_malloc)
  WCHAR* library;         // owned
  struct ac_material_assignment* next;
};
enum : int32_t {
  OV4_ASSIGN_APPLY = 0x1,          // the assignment is to be written
  OV4_ASSIGN_ONLY_IF_NONE = 0x4,   // only to a layer that has no material yet
};

// A material entry of the render document: a layer's, an explicit material's, or a cell of the
// colour-to-material table.
struct ac_material_entry {
  int32_t link;                  // not used by these lists
  WCHAR* layer_name;             // layer entries only; owned
  WCHAR* material_name;          // owned
  WCHAR* library;                // owned
  struct _OV3_MATERIAL* material;  // owned (see ac_release_geometry_materials for what it outlives)
  struct ac_material_entry* next;
  uint32_t flags;                // OV4_ENTRY_*
};
enum : uint32_t {
  OV4_ENTRY_SUBSTITUTE = 0x1,   // a plain material made from a colour
  OV4_ENTRY_HIDDEN = 0x80000,   // the layer is frozen or off
};

// The settings file's node of one layer.
struct ac_settings_layer {
  struct ac_settings_layer* next;
  char* layer_name;     // 8-bit; owned
  uint32_t flags;       // 0x2 the layer is frozen or off
  WCHAR* material_name; // owned, may be null
  WCHAR* library;       // owned, may be null
};

// ---- Layers and the colour table in the drawing ------------------------------------------------
OV4_API int host_get_layer_material(const char* layer, WCHAR* name, WCHAR* library);
OV4_API int host_attach_material_to_layer(const char* layer, const WCHAR* name, const WCHAR* library);
// Calls fn with the data of every layer record (its own groups and its "Orvista3" data); 1.
int ac_for_each_layer(int (*fn)(resbuf* data));
int ac_apply_layer_materials(struct ac_material_assignment* list);
// The absolute value of the layer's colour; 7 when the layer or its colour is missing.
int ac_get_layer_color(const WCHAR* layer);
// While a model loads, layers keep their colours: with 1 each layer's colour is looked up once
// (not once for every mesh on it) until 0 ends that.
void ac_cache_layer_colors(int on);
// 1 when the layer data shows neither frozen (70 bit 1) nor off (negative 62).
int ac_layer_is_shown(const resbuf* data);
OV4_API int ac_load_materials(void);
// The colour table: cells 1..255 of 256.
OV4_API int host_get_color_table(struct ac_material_assignment* table);
OV4_API int host_save_color_table(struct ac_material_assignment* table);

// ---- The module's colour table and the core's colour-to-material table ------------------------
struct ac_material_assignment* ac_module_colour_table(void);
// Builds the current document's colour cells from the module's colour table in memory and hands
// them to the core; 1.
int ac_build_color_materials(void);
// Frees the cells' "%.3i" number texts (at the render host's end).
int ac_free_color_numbers(void);
// Reads the colour table from the drawing (request 1301), then builds the colour cells from it; 1.
int ac_update_color_materials(void);
// Reloads every layer's material into the document (request 200), then ac_update_color_materials.
int ac_reload_layer_and_color_materials(void);
// Frees the names, libraries and materials of the current document's colour cells; 1.
int ac_free_color_materials(void);
// The table the core asks for: 256 cells, the core reads their flags and materials.
OV4_API void* host_get_color_material_table(void);
// 8-bit RGB of a colour index from the render host's palette: 1, or 0 and black outside 0-255.
int ac_aci_to_rgb(int index, BYTE* rgb);

// ---- The document's material lists --------------------------------------------------------------
int ac_alloc_doc_material_lists(struct _OV3_DOCUMENT* doc);
int ac_free_doc_material_lists(struct _OV3_DOCUMENT* doc);
int ac_load_layer_material(resbuf* data);
int ac_collect_layer_for_settings(resbuf* data);
// The list ac_collect_layer_for_settings builds; the settings file's reader and writer free it.
struct ac_settings_layer*& ac_settings_layers(void);
int ac_free_settings_layers(void);
// Frees a layer list with its texts; 1.
int ac_free_layer_list(struct ac_settings_layer* first);
// The layers of the list whose assignment was changed (flag 0x1) written to the drawing by request
// 202 (an empty material removes the layer's assignment): its answer, 1 when none was changed, 0
// when a layer could not be written.
int ac_send_layer_assignments(struct ac_settings_layer* layers);
// While held (1), the materials block of a settings file is read into and written from the layer
// list and colour table in memory (the assignment dialog's) rather than the drawing.
void ac_hold_material_lists(int on);
// The material assignment dialog (template 116): 1 after OK (the assignments written, or the user
// told that they could not be), 0 after Cancel or when the dialog cannot be made.
OV4_API int ac_material_assignment_dialog(HWND parent);
struct _OV3_MATERIAL* ac_new_fake_material(void);

// ---- Material ids and look-ups --------------------------------------------------------------------
OV4_API int ac_reset_material_id(int n);
OV4_API struct _OV3_MATERIAL* search_doc_for_material_id(struct _OV3_DOCUMENT* doc, int id);
// The counter's value for one new material; the counter moves on.
WORD ac_next_material_id(void);
struct _OV3_MATERIAL* ac_load_library_material(const WCHAR* name, const WCHAR* library);
struct ac_material_entry* ac_find_explicit_entry(struct ac_material_entry* first, const WCHAR* name,
                                                 const WCHAR* library);
struct ac_material_entry* ac_find_layer_entry(const WCHAR* layer);
struct ac_material_entry* ac_layer_entry_or_default(const WCHAR* layer);
struct ac_material_entry* ac_colour_cell(int index);
struct ac_material_entry* ac_colour_cell_or_default(int index);
struct ac_material_entry* ac_get_explicit_entry(const WCHAR* library, const WCHAR* name);
int ac_reload_doc_materials(void);
int ac_free_doc_materials(void);
// The current document's explicit list and layer list (null without a render document).
struct ac_material_entry* ac_explicit_entries(void);
struct ac_material_entry* ac_layer_entries(void);

// ---- Materials and the geometry -------------------------------------------------------------------
// A material entry dropped by a reload or by emptying the explicit list may still be drawn by the
// meshes of the geometry a load kept (a reload of lights alone keeps it). Meshes therefore take
// their material through a reference from here; a material such a reference holds is kept until
// the geometry is emptied, and ac_release_geometry_materials, called when the geometry is emptied,
// releases the references with the materials dropped meanwhile.
struct _OV3_MATERIAL_REF* ac_geometry_material_ref(struct _OV3_DOCUMENT* doc, const struct ac_material_entry* entry);
int ac_release_geometry_materials(struct _OV3_DOCUMENT* doc);
