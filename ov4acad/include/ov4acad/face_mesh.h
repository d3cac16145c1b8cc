#pragma once
// Render meshes from the face file: the faceting step of a model-loading pass reads the file the
// pipeline wrote, turns every shell into a temporary mesh (a fan per face, one triangle per face
// group), merges the entity's render properties with those of the inserts that enclose it and
// hands the mesh to the pass's mesh callback, which creates the core's render mesh.
#include "ov4acad/translate.h"

#include <cstdint>
#include <cstdio>

struct ac_face_object_record;
struct ac_face_insert_ext;

struct ac_mesh_face {
  struct ac_mesh_face* next;
  int32_t count;
  int32_t* indices;  // owned
};
struct ac_mesh_group {
  struct ac_mesh_group* next;
  int32_t face_count;
  struct ac_mesh_face* first;
};

// What a content object's mesh carries beside its faces (none for other meshes).
struct ac_mesh_content {
  const WCHAR* file;
  const void* block;              // the object's parameter block, copied by the core's mesh
  int32_t length;
  double location[3];             // world
  double transform[16];           // the insert's own placement
  uint32_t property_flags;        // ORed into the render properties (0x200: a render mesh)
};

// A temporary mesh: it lives for one call of the mesh callback.
struct ac_face_mesh {
  int32_t vertex_count;
  double* vertices;               // x, y, z per vertex, render coordinates; owned
  struct ac_mesh_group* groups;   // newest first; owned
  double min[3];                  // starts at 1e12
  double max[3];                  // starts at -1e15
  struct ac_object_properties properties;  // the entity's, as they stood when the mesh was made
  uint32_t extra_flags;           // 0x2: extra_value goes to the core
  int32_t extra_value;
  struct _OV3_MAPPING* mapping;   // the entity's mapping transform (not owned), or null
  const struct ac_mesh_content* content;  // a content object's, or null
};

struct ac_face_mesh* ac_mesh_new(int32_t vertex_count);
// Stores the point; with bounds (the mesh's min, then its max) also widens them.
void ac_mesh_set_vertex(double* vertices, int32_t index, const double point[3], double* min, double* max);
struct ac_mesh_group* ac_mesh_add_group(struct ac_mesh_group** list);
// Appends a face of |n| indices (copied) to the group.
struct ac_mesh_face* ac_mesh_add_face(struct ac_mesh_group* group, int32_t n, const int32_t* indices);
void ac_mesh_free(struct ac_face_mesh* mesh);

// The faceting step of a pass: 1 success, 0 stopped or failed.
int ac_facet_selection(struct ac_translate_ctx* ctx, ac_mesh_callback callback);
// Reads a face file the pipeline wrote: 1 after the last record, 0 when stopped or on a record
// that cannot be read in step.
int ac_read_face_file(FILE* file, struct ac_translate_ctx* ctx, ac_mesh_callback callback);
// One shell record whose header is read: 1 when it was meshed or passed over (a shell with a bad
// face is dropped whole, the file stays in step), 0 when its body cannot be read.
int ac_read_face_entity(FILE* file, const struct ac_face_object_record* header, struct ac_translate_ctx* ctx,
                        ac_mesh_callback callback);
// Progress of a loading pass, shared by the face reader and the custom-object pass: 1 when the
// user cancelled in the progress window (outside toolkit mode); and the fraction reported, through
// the translate callback with the code in toolkit mode (its answer), else into the document's
// progress record and window (1).
int ac_loading_cancelled(struct _OV3_DOCUMENT* doc);
int ac_loading_progress(struct _OV3_DOCUMENT* doc, int code, double fraction);
// Releases the context's entity data and its decal and wave lists, as after each entity.
void ac_release_entity(struct ac_translate_ctx* ctx);

// The mesh callback of both passes: merges the properties and creates the core's mesh.
int ac_mesh_to_render(struct ac_face_mesh* mesh, struct ac_translate_ctx* ctx);
// The core's property record of merged render properties placed by the context's transform, and
// the build record of an object made at the context's level (its group, material and colour).
struct _OV3_OBJECT_PROPERTIES;
struct _OV3_ENTITY;
void ac_render_properties(const struct ac_object_properties& merged, const struct ac_translate_ctx* ctx,
                          struct _OV3_OBJECT_PROPERTIES* out);
void ac_render_entity(struct ac_translate_ctx* ctx, int colour_index, struct _OV3_OBJECT_PROPERTIES* properties,
                      struct _OV3_ENTITY* e);

// The entity's render properties into the context, inheriting from the insert that opened it.
int ac_load_entity_properties(struct ac_translate_ctx* ctx);
// The mapping transform of the context's properties (none for mapping type 0); 1 when made.
int ac_make_mapping_transform(struct ac_translate_ctx* ctx);

// Inserts: an 'U' record opens a nested context (creation 0 from the face file, 1 from the
// custom-object pass), an 'O' record closes it and answers the parent (null at the top).
struct ac_translate_ctx* ac_read_insert(const struct ac_face_object_record* header, struct ac_translate_ctx* parent,
                                        const struct ac_face_insert_ext* payload, int creation);
struct ac_translate_ctx* ac_close_insert(struct ac_translate_ctx* ctx);

// Row-major 4x4 transforms as the contexts keep them: a point through m (its first three rows),
// and a x b (out may be a or b).
void ac_transform_point(const double m[16], const double p[3], double out[3]);
void ac_multiply_matrices(const double a[16], const double b[16], double out[16]);

// The vertex transform of the faceting step (world to render coordinates).
const double* ac_vertex_transform(void);
void ac_set_vertex_transform(const double m[16]);
