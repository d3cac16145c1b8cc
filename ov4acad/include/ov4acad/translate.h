#pragma once
// The translate context of model loading: one record per open level of a load (the top of a pass,
// then one per block insert met while the face file is read, each starting as a copy of its
// parent). Every step of a load carries it; model loading fills it.
#include "ov4acad/materials.h"
#include "ov4acad/object_properties.h"

#include <cstdint>

struct _OV3_DOCUMENT;
struct _OV3_LIGHT;
struct _OV3_PRIM;
struct _OV3_RMESH;
struct _OV3_MEMORY_LIST;
struct ac_face_mesh;
struct ac_translate_ctx;

// Receives each finished mesh of a pass.
typedef int (*ac_mesh_callback)(struct ac_face_mesh* mesh, struct ac_translate_ctx* ctx);

// Context flags; nested records inherit their parent's.
enum : uint32_t {
  OV4_CTX_NOT_MESHED = 0x40,        // the content of this insert is not meshed
  OV4_CTX_LIGHTS_OFF = 0x80,        // a switched-off light folder encloses this level
  OV4_CTX_PLANT = 0x100,            // this level is a plant insert
  OV4_CTX_AEC_SEPARATE = 0x200,     // AEC objects are kept out of the face pipeline
  OV4_CTX_CUSTOM_PASS = 0x400,      // the custom-object pass is to run
  OV4_CTX_PIPELINE_SET = 0x800,     // a selection set for the face pipeline exists
};

struct ac_translate_ctx {
  struct ac_translate_ctx* parent;  // the enclosing insert's level; null at the top of a pass
  struct ac_translate_ctx* child;   // the nested level open below this one
  uint32_t flags;                   // OV4_CTX_*
  struct _OV3_DOCUMENT* document;
  resbuf* entity_data;              // the current entity's data; owned, released when it is done
  ads_name pipeline_set;            // the set the face pipeline facets
  ads_name pass_set;                // the set the pass selected
  ads_name entity;                  // the current entity
  int32_t next_index;               // 1 once the first entity name is taken
  int32_t set_length;
  double transform[16];             // model to render coordinates, row-major, translation in column 4
  double rotation[16];              // identity at the top
  double third_matrix[16];          // at the top a copy of the document's model matrix
  double scales[3];                 // at the top the document scale in each axis
  double insert_matrix[16];         // the insert's own matrix as read from its record
  int32_t depth;                    // 0 at the top, the parent's plus 1 below
  struct ac_object_properties properties;  // of the current entity or insert
  struct _OV3_LIGHT* folder_light;  // the light folder (kind 999) enclosing this level, or null
  struct _OV3_LIGHT* own_light;     // the light insert whose content is being read, or null
  float light_scale;                // 1 at the top; lights created below are dimmed by it
  float zone_scale;                 // 1 at the top of each pass
  // The object group the pass fills.
  double* group_box;                // minimum then maximum
  double* group_area;
  struct _OV3_PRIM** group_prims;
  int* group_prim_count;
  struct _OV3_RMESH** group_rmeshes;
  struct _OV3_MEMORY_LIST* group_memory;
  int* group_counters;              // 15
  struct ac_material_entry* material;  // the entity's (ac_resolve_entity_material)
  ac_mesh_callback mesh_callback;
  int32_t dome_marker;              // 1 when this level is a dome light source insert
  struct _OV3_MAPPING* mapping;     // the current entity's mapping transform (group memory), or null
};

// The entity's material entry by its assignment, through the enclosing inserts; null for an
// assignment of no known kind.
struct ac_material_entry* ac_resolve_entity_material(struct ac_translate_ctx* ctx);
// The entity's colour index, by block and by layer resolved; with rgb also its 8-bit colour.
int ac_entity_colour_index(struct ac_translate_ctx* ctx, BYTE* rgb);
