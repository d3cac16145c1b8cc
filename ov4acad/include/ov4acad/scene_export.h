#pragma once
// The scene export for the outside viewer: a main file with the render settings, the layers and
// their materials, the view and the faceted meshes of a selection (plants as text records), and a
// companion file beside it with the lights the faceting made. Blocks of settings are UTF-16LE field
// lines, each followed by its NUL, after a line with their length in bytes.
#include "ov4acad/translate.h"

#include <cstddef>
#include <cstdio>
#include <string>

struct _OV3_LIGHT;

// One field of a block: its name, its type (below) and its place in the record. A table ends with
// an entry whose name is null.
//   0 nothing (the line is the name, a tab and a line feed)   1 a 32-bit integer   2 three of them
//   10..13 one to four doubles   15..18 one to four floats   20 a wide string held in the record
//   21 a pointer to a wide string (a null pointer leaves the line out)
struct ac_tarnik_field {
  const WCHAR* name;
  int type;
  size_t offset;
};

extern const ac_tarnik_field ac_tarnik_document_fields[];
extern const ac_tarnik_field ac_tarnik_sun_fields[];
extern const ac_tarnik_field ac_tarnik_light_fields[];

// Appends the table's lines for the record to the block (bytes of UTF-16LE) and adds their bytes,
// NULs included, to the running length.
void ac_tarnik_write_fields(const ac_tarnik_field* table, const void* record, std::string* block, int* length);

// The light's section of the light file: its header line, its length and its block (the fields,
// the stop line and any goniometric data); empty for a light of a kind the viewer does not know.
// The block carries the target as the point aimed at (location + target); the light is not changed.
std::string ac_tarnik_light_section(const _OV3_LIGHT* light);

// The mesh's section of the main file: its layer, flags, the light it belongs to, its decals (last
// first), its vertices in drawing units and its faces as triangles.
std::string ac_tarnik_mesh_section(const struct ac_face_mesh* mesh, const struct ac_translate_ctx* ctx);
// The mesh callback of the export's faceting step: writes the mesh's section into the main file.
int ac_tarnik_mesh_callback(struct ac_face_mesh* mesh, struct ac_translate_ctx* ctx);

// The main file while an export facets its selection, else null: plants write their records there.
FILE* ac_scene_export_file(void);

// The command: asks for the main file, writes both files of the selection the user makes. 0 when a
// file cannot be opened, else 1 (also when the user cancels the file or the selection).
int ac_tarnik_export(void);
