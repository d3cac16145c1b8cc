#pragma once
// The render document's block of material entries, shared by the parts that fill and read it.
#include "ov4acad/materials.h"

struct _OV3_DOCUMENT;
struct _OV3_MATERIAL;

namespace ov4 {

struct GeometryMaterials;

// Made with the render document, freed at its end; the core document's block field points to it.
struct DocMaterials {
  ac_material_entry* layers;
  ac_material_entry* explicit_list;
  ac_material_entry colours[256];  // 1..255 by colour index
  GeometryMaterials* geometry;     // what the meshes of the geometry hold; made on first use
};

DocMaterials* doc_materials(_OV3_DOCUMENT* doc);
DocMaterials* current_doc_materials();

// A material an entry lets go of: kept while a mesh of the geometry holds it, else freed.
void drop_material(DocMaterials* block, _OV3_MATERIAL* m);
// Frees the entry's texts and lets go of its material; the entry itself stays.
void clear_entry(DocMaterials* block, ac_material_entry* e);
void free_entry_list(DocMaterials* block, ac_material_entry*& first);
// A plain material of the colour index's RGB with the next id.
_OV3_MATERIAL* new_colour_material(int colour);
WCHAR* dup_wide(const WCHAR* s);
// The module's colour table lets go of its names (at the module's end).
void free_colour_table_names();
// The core's table stops showing the block's cells.
void forget_core_colour_table(DocMaterials* block);

}  // namespace ov4
