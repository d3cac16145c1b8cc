#pragma once
// Primitive records: the head every primitive begins with, the constant method table of its kind,
// and the attribute nodes on a primitive's shared attributes. The engine reaches a primitive only
// through its method table; a kind that lacks an operation leaves that slot null.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_PRIM;
struct _OV3_PRIM_ATTR;
struct _OV3_RAY;
struct _OV3_MATERIAL;
struct _OV3_MATERIAL_REF;
struct _OV3_MAPPING;
struct _OV3_SURFACE;
struct _OV3_VOXEL_NODE;
struct _OV3_SCREEN_FRUSTUM;
struct _OV3_RENDER_VIEW;
struct _OV3_LIGHT;
struct _OV3_DOCUMENT;
struct _OV3_MEMORY_LIST;
struct _OV3_MESH_DESC;
struct _OV3_OBJECT_PROPERTIES;

// One polygon handed to a display: a primitive's draw slot and the radiosity scans fill it.
struct _OV3_DRAW_VERTEX {
  double position[3];
  double reserved;
  double normal[3];
  float color[3];                  // linear
  float reserved2;
};

struct _OV3_DRAW_ITEM {
  int32_t kind;                    // 3 a triangle
  int count;                       // vertices used
  struct _OV3_DRAW_VERTEX vertex[32];
  struct _OV3_PRIM* prim;
  int user;
  float self_luminance;            // luminance-weighted self-luminance factor
  float self_luminance_color[3];
};

// Receives one draw record (a triangle or a line) from a primitive's draw slot.
typedef int (*OV3_DRAW_ITEM_FN)(struct _OV3_DRAW_ITEM* item);

// A kind's method table: a plain array of the type id and 23 slots in this fixed order, which a host
// may copy whole and patch; it is never written at run time.
struct _OV3_PRIM_VFT {
  int32_t type;  // 1 radiosity mesh face, 2 render mesh face, 200 ground plane, 300 tapered segment,
                 // 302/303/306 plant part shapes, 500 view-dependent plane
  int (*get_flags)(struct _OV3_PRIM* prim);
  struct _OV3_MATERIAL* (*get_material)(struct _OV3_PRIM* prim);
  int (*get_attr_bytes)(struct _OV3_PRIM* prim, BYTE* out4);
  struct _OV3_PRIM_ATTR* (*get_attr_list)(struct _OV3_PRIM* prim);
  int (*intersect)(struct _OV3_RAY* ray, struct _OV3_PRIM* prim, double tmin, double tmax);
  int (*grid_insert)(struct _OV3_VOXEL_NODE* node, struct _OV3_PRIM* prim);
  int (*frustum_insert)(struct _OV3_SCREEN_FRUSTUM* frustum, struct _OV3_PRIM* prim);
  int (*get_bounds)(struct _OV3_PRIM* prim, double* out6);
  void* reserved9;
  int (*draw)(struct _OV3_PRIM* prim, int zero, INT_PTR ignored, OV3_DRAW_ITEM_FN item, INT_PTR user);
  double (*get_area)(struct _OV3_PRIM* prim);
  int (*get_mapping)(struct _OV3_PRIM* prim, struct _OV3_MAPPING* out);
  int (*get_surface)(struct _OV3_PRIM* prim, struct _OV3_RAY* ray, struct _OV3_SURFACE* out);
  int (*add_attr)(struct _OV3_PRIM* prim, struct _OV3_PRIM_ATTR* node);
  int (*set_flags)(struct _OV3_PRIM* prim, int value, int mode);
  int (*set_material)(struct _OV3_PRIM* prim, struct _OV3_MATERIAL_REF* entry);
  int (*set_attr_bytes)(struct _OV3_PRIM* prim, const BYTE* bytes4);
  int (*set_mapping)(struct _OV3_PRIM* prim, struct _OV3_MAPPING* mapping);
  int (*full_contrast)(struct _OV3_PRIM* prim);
  void* (*get_identity)(struct _OV3_PRIM* prim);
  int (*prepare_view)(struct _OV3_PRIM* prim, struct _OV3_RENDER_VIEW* view);
  void* (*get_vertex_uv)(struct _OV3_PRIM* prim, int uv_set, const float* weights3, float* out2);
  void* reserved23;
};

// The head of every primitive; the kind's own fields follow it.
struct _OV3_PRIM {
  struct _OV3_PRIM* next;
  const struct _OV3_PRIM_VFT* vft;
};

// An attribute node; the kind's data follows the head.
struct _OV3_PRIM_ATTR {
  struct _OV3_PRIM_ATTR* next;
  int32_t kind;  // 1 light of a light-emitting object, 2 self-luminance, 3 decals or a plane's image,
                 // 4 waves, 6/7/8 the object's light list (7 and 8 with a self-luminance level),
                 // 10 face table, 11 view-dependent decals
};

// Nodes of kinds 1, 7 and 8: what makes a primitive glow for a light. Kind 7 ends after
// initial_luminance; only kind 8 carries the self-luminance colour.
struct _OV3_PRIM_ATTR_LIGHT {
  struct _OV3_PRIM_ATTR head;
  struct _OV3_LIGHT* light;     // kind 1: the emitted light; 7 and 8: the first light of the list
  float scale;                  // 1.0 for kind 1, the self-luminance level for 7 and 8; -1 is "off"
  float initial_luminance[3];   // written before each rendering
  float self_luminance_color[3];
};

// Kind 2: self-luminance of an object. colour = (30001^level - 1) x the self-luminance colour,
// daylight colour = level x the self-luminance colour.
struct _OV3_PRIM_ATTR_GLOW {
  struct _OV3_PRIM_ATTR head;
  float color[3];
  float daylight_color[3];
};

// Kind 6: the object's light list, which also names the folder whose lights the object excludes.
struct _OV3_PRIM_ATTR_LIGHT_LIST {
  struct _OV3_PRIM_ATTR head;
  struct _OV3_LIGHT* light_list;
};

// Kind 10: a content mesh's faces by the polygon's face index.
struct _OV3_PRIM_ATTR_FACES {
  struct _OV3_PRIM_ATTR head;
  int count;
  struct _OV3_PRIM** faces;
};

// The build record through which a host (or the plant generator) hands one source object to the
// primitive builders. The host owns it and may reuse it for its next object.
struct _OV3_ENTITY {
  struct _OV3_OBJECT_PROPERTIES* properties;
  struct _OV3_LIGHT* light;            // the light a light-emitting object emits
  struct _OV3_LIGHT* light_list;
  struct _OV3_MATERIAL_REF* material;
  int32_t host_words[3];
  struct _OV3_PRIM** target;           // new primitives are pushed at the front of this list
  void* host_pointer;
  struct _OV3_MEMORY_LIST* memory;     // primitives, their attribute records and nodes
  int* prim_counter;
  int* counters;                       // an object group's fifteen counters (OV3_COUNT_*)
  struct _OV3_MESH_DESC* mesh;
  int32_t host_word;
  double* bounds;                      // minimum x, y, z, maximum x, y, z; grown by the builders
  double* area_total;
  void* host_fields[2];
  BYTE attr_bytes[4];                  // red, green, blue, colour index
  BYTE build_flags;                    // 0x2: the render mesh keeps a face table
  int face_count;
};

// Counters of an object group that the builders keep.
#define OV3_COUNT_VERTICES 10
#define OV3_COUNT_FACES 11
#define OV3_COUNT_TRIANGLES 12

// Gives a new mesh face or view-dependent plane its source object's settings through its slots:
// material, mapping, flags, property nodes, attribute bytes. 1, or 0 when a node could not be made.
OV3_API int ov_prim_set_attributes(struct _OV3_DOCUMENT* document, struct _OV3_PRIM* prim,
                                   struct _OV3_ENTITY* entity);

// Attaches the property nodes that the primitive's flags ask for, from the build record's memory
// list. 1, or 0 when a node could not be allocated (the nodes made before it stay attached).
OV3_API int ov_attach_prim_properties(struct _OV3_DOCUMENT* document, struct _OV3_PRIM* prim,
                                      struct _OV3_ENTITY* entity);
// 1 when the primitive's first light-list node (kind 6 or 7) names a folder that holds the light.
OV3_API int ov_prim_excludes_light(struct _OV3_PRIM* prim, struct _OV3_LIGHT* light);

// The diffuse reflection colour times the diffuse reflectance of the average surface of the
// primitive's material; black without one. 1.
OV3_API int ov_prim_average_color(struct _OV3_PRIM* prim, float out[3]);
// A draw record of kind 3 for a primitive's triangle: corners, their normals, the primitive's
// average colour in the first vertex's colour, the primitive and the user value.
OV3_API int ov_prim_draw_triangle(struct _OV3_PRIM* prim, const float* const corners[3],
                                  const float* const normals[3], int user, struct _OV3_DRAW_ITEM* item);

// Texture coordinates in 16 bits: 0 means "none", 1..65535 cover 0..1.
OV3_API int ov_prim_float_to_uv(const float uv[2], WORD out[2]);
// 1 with both values converted; 0 when either is "none" (those come back as -1).
OV3_API int ov_prim_uv_to_float(const WORD in[2], float out[2]);
