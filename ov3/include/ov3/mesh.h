#pragma once
// Polygon meshes that hosts hand to the core, and the render mesh made of them: one triangle
// primitive per face corner fan, all sharing one attribute record, with vertex normals smoothed
// across faces whose angle stays below the object's break angle.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/prim.h"

struct _OV3_DOCUMENT;
struct _OV3_MAPPING;
struct _OV3_MATERIAL_REF;

#define OV3_PROP_REVERSE 0x2              // every face's vertex order is reversed
#define OV3_PROP_RENDER_MESH 0x200        // a render mesh even in a radiosity document
#define OV3_PROP_LIGHT 0x10000            // property nodes: the emitted light
#define OV3_PROP_LIGHT_LIST 0x20000       //                 the object's light list
#define OV3_PROP_GLOW_LIST 0x40000        //                 light list with a self-luminance level
#define OV3_PROP_GLOW_COLOR_LIST 0x80000  //                 ... and a self-luminance colour
#define OV3_PROP_COLOR_TABLE 0x100000
#define OV3_PROP_FACE_TABLE 0x1000000

// The render properties of one host object (3008 bytes; the host builds and owns it).
struct _OV3_OBJECT_PROPERTIES {
  int32_t flags;                   // OV3_PROP_*
  int32_t host_word;
  double break_angle;              // smoothing limit: the cosine of the widest angle between a
                                   // face normal and a shared vertex normal; -1.0 takes the
                                   // document's default
  struct _OV3_MAPPING* mapping;
  int32_t self_luminance_on;       // 1 switches self-luminance on
  float self_luminance_level;
  float self_luminance_color[3];
  void* decals;
  void* waves;
  double transform[16];            // row-major placement of the object
  WCHAR content_file[512];
  int32_t content_frame;
  int32_t content_variant;
  // The object's own radiosity meshing: patch area, element area, minimum element area (square core
  // units) and contrast limit; -1 or 0 leaves the document's value.
  double radiosity_params[4];
  BYTE host_rest[3008 - 1256];
};
static_assert(sizeof(_OV3_OBJECT_PROPERTIES) == 3008, "the properties record is shared with the hosts");

// One polygon: 0-based indices into the description's vertex array.
struct _OV3_MESH_POLYGON {
  int32_t host_word;
  int count;
  int* indices;
  int32_t host_word2;
  int face_index;                  // the polygon's slot in a content mesh's face table
};

struct _OV3_MESH_POLYGON_NODE {
  struct _OV3_MESH_POLYGON_NODE* next;
  int32_t host_words[3];
  struct _OV3_MESH_POLYGON* polygon;
};

// The mesh description a host fills; the core only reads it.
struct _OV3_MESH_DESC {
  int vertex_count;
  double* vertices;                // x, y, z per vertex, core coordinates
  struct _OV3_MESH_POLYGON_NODE* polygons;
  int32_t host_word;
  double bounds[6];
  int32_t host_words[2];
  struct _OV3_OBJECT_PROPERTIES properties;
  int32_t flags;                   // low bits 3 for content-object meshes
  int face_count;
};

// What all faces of one render mesh share. The two 4-byte fields lie together (32 bytes, not 40):
// each 3D face of a drawing is a mesh of its own, with a record of its own.
struct _OV3_YMESH_ATTR {
  int32_t flags;
  BYTE attr_bytes[4];
  struct _OV3_MATERIAL_REF* material;
  struct _OV3_MAPPING* mapping;
  struct _OV3_PRIM_ATTR* attrs;
};

// One vertex of a render mesh: a vertex index keeps one such record per group of faces smoothed
// together.
struct _OV3_YVERTEX {
  float position[3];
  float normal[3];                 // unit length: the running mean of the sharing faces' normals
  WORD uv[2][2];                   // texture-coordinate pairs 0 and 1, packed (0 = none)
};

// The temporary vertex table of one build: one entry per vertex index. Further variants of the
// index (the same position with another normal) are entries of their own chained from it.
struct _OV3_YVERTEX_ENTRY {
  struct _OV3_YVERTEX_ENTRY* next;   // next variant
  struct _OV3_YVERTEX* vertex;
  int faces;                         // faces averaged into the variant's normal, 0 until one takes it
};

// A render mesh face (type 2).
struct _OV3_YFACE {
  struct _OV3_PRIM head;
  struct _OV3_YMESH_ATTR* attr;
  struct _OV3_YVERTEX* vertex[3];
  float normal[3];                 // unit face normal
  float area;
  int uv_room;                     // the texture fields below exist
};

// A face made with texture room, for content meshes, whose texturing fills the fields.
struct _OV3_YFACE_UV {
  struct _OV3_YFACE face;
  int texture;                     // -1 until the face is textured
  float uv[3][2];
};

// Turns a host's mesh into primitives: the radiosity mesh in a radiosity document unless the
// object asks for a render mesh, else the render mesh. Nonzero on success, 0 on failure.
OV3_API int ov_create_mesh(struct _OV3_DOCUMENT* document, struct _OV3_ENTITY* entity);
// The render mesh builder: 0 for a description without vertices or when memory ran out (nothing
// is then added to the target list, the counters or the bounds), else 1.
OV3_API int ov_build_render_mesh(struct _OV3_DOCUMENT* document, struct _OV3_ENTITY* entity);

// The radiosity mesh maker. Null until the radiosity meshes are part of the core; ov_create_mesh
// then fails such a mesh with 0.
typedef int (*OV3_RMESH_MAKER)(struct _OV3_DOCUMENT* document, struct _OV3_ENTITY* entity);
extern "C" __attribute__((visibility("default"))) OV3_RMESH_MAKER ov_rmesh_maker;

// Face operations of the render mesh. They return the new face (not yet linked into any list), or
// null when memory ran out. corners are indices into the table; a flat face takes its corners'
// vertices as they are (no smoothing); extra gives the face room for per-face data (_OV3_YFACE_UV).
// The build record supplies the memory list, the smoothing limit (its properties' break angle) and
// the running total area.
OV3_API struct _OV3_PRIM* y_mesh_add_face_ex(struct _OV3_ENTITY* desc, struct _OV3_YVERTEX_ENTRY* table,
                                             const int corners[3], const struct _OV3_PRIM* pattern,
                                             struct _OV3_YMESH_ATTR* attributes, int flat, int extra);
OV3_API struct _OV3_PRIM* y_mesh_add_face(struct _OV3_ENTITY* desc, struct _OV3_YVERTEX_ENTRY* table,
                                          const int corners[3], const struct _OV3_PRIM* pattern,
                                          struct _OV3_YMESH_ATTR* attributes, int flat);
// Frees the further variants of every entry, then the table; the vertices stay in their list. 1.
OV3_API int free_vtx_table(struct _OV3_YVERTEX_ENTRY* table, int vertex_count);

// The render mesh face's method table, which hosts may copy and patch.
OV3_API const struct _OV3_PRIM_VFT* y_mesh_get_vft(void);
