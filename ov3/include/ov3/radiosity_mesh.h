#pragma once
// Radiosity meshes: triangle meshes whose every triangle is a primitive (type 1) and the root of a
// tree of elements. The solver stores light at the elements' vertices and subdivides elements where
// the light changes; the ray tracer and the displays read the stored light back. All records come
// from memory lists and are never freed one by one.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/prim.h"

struct _OV3_DOCUMENT;
struct _OV3_ENTITY;
struct _OV3_MEMORY_LIST;
struct _OV3_MATERIAL_REF;
struct _OV3_MAPPING;

// Counters of an object group kept by the radiosity meshes (beside OV3_COUNT_VERTICES .. TRIANGLES).
#define OV3_COUNT_PATCHES 13
#define OV3_COUNT_ELEMENTS 14
#define OV3_COUNT_SOLUTION_ELEMENTS 0  // elements a solution added; zeroed by the reset

#define OV3_RMESH_SOLID 0x1            // mesh flags: closed, only front faces matter
#define OV3_RVERTEX_CREATION_MARK 0x40000000u

#define OV3_ELEMENT_PATCH 0x4
#define OV3_ELEMENT_INITIAL 0x8        // an initial leaf or below one
#define OV3_ELEMENT_INITIAL_LEAF 0x10
#define OV3_ELEMENT_STRIPPED 0x8000    // replaced by a strip

#define OV3_EDGE_SOLUTION 0x1          // made while a solution ran

// Light of one side of a vertex. Colours are packed as four bytes (shared exponent first),
// directions as three signed bytes.
struct _OV3_RMESH_SIDE {
  BYTE direct[4];
  BYTE indirect[4];
  float accumulator[3];
  signed char direct_direction[3];
  signed char indirect_direction[3];
  signed char accumulator_direction[3];
  // What the packed colours could not hold of the light committed to them: the solver adds it back
  // at the next commit, so that many small batches are not lost to the packing's truncation.
  float direct_rest[3];
  float indirect_rest[3];
};

// The solver's record of the light that reached a vertex straight from the light sources; room for
// two sides.
struct _OV3_RMESH_DIRECT {
  float color[2][3];
  signed char direction[2][3];
  float accumulator[2][3];               // received in the running batch, not yet committed
  signed char accumulator_direction[2][3];
};

struct _OV3_RMESH_VERTEX {
  struct _OV3_RMESH_VERTEX* next;
  int32_t reserved;
  uint32_t flags;                  // OV3_RVERTEX_CREATION_MARK; the solver's marks in the low bits
  float position[3];
  float normal[3];                 // unit length
  float front[3];                  // displayable light of side 0 and side 1
  float back[3];
  struct _OV3_RMESH_SIDE* sides;   // one (solid mesh) or two
  struct _OV3_RMESH_DIRECT* direct;
  WORD uv[2][2];                   // two texture-coordinate pairs, 0 = none
};

struct _OV3_RMESH_ELEMENT;

struct _OV3_RMESH_EDGE {
  uint32_t flags;                  // OV3_EDGE_SOLUTION
  struct _OV3_RMESH_VERTEX* vertex[2];
  struct _OV3_RMESH_ELEMENT* reverse;  // runs from vertex 1 to vertex 0
  struct _OV3_RMESH_ELEMENT* forward;  // runs from vertex 0 to vertex 1
  struct _OV3_RMESH_EDGE* parent;
  struct _OV3_RMESH_EDGE* half[2];     // vertex 0 to midpoint, midpoint to vertex 1; null unsplit
};

struct _OV3_RMESH_PRIM;

struct _OV3_RMESH_ELEMENT {
  uint32_t flags;                  // OV3_ELEMENT_*
  struct _OV3_RMESH_EDGE* edges[3];  // edge k joins corner k and corner k + 1
  struct _OV3_RMESH_PRIM* prim;    // the top element's triangle
  float area;
  void* solver;
  struct _OV3_RMESH_ELEMENT* parent;
  struct _OV3_RMESH_ELEMENT* children[4];  // corner children 0..2, middle child 3
  int32_t* patch;                  // six words of the solver's
};

struct _OV3_RMESH_ELEMENT_NODE {
  struct _OV3_RMESH_ELEMENT_NODE* next;
  struct _OV3_RMESH_ELEMENT* element;
};

struct _OV3_RMESH {
  struct _OV3_RMESH* next;
  int32_t prim_flags;
  struct _OV3_MATERIAL_REF* material;
  struct _OV3_MAPPING* mapping;
  BYTE attr_bytes[4];
  struct _OV3_PRIM_ATTR* attrs;
  int32_t mesh_flags;              // OV3_RMESH_SOLID
  float smoothing_limit;           // cosine
  float patch_area;
  float element_area;
  float min_element_area;
  float contrast_limit;
  struct _OV3_RMESH_VERTEX* vertices;  // newest first
  struct _OV3_RMESH_ELEMENT_NODE* elements;
  void* host;
};

// A radiosity-mesh triangle.
struct _OV3_RMESH_PRIM {
  struct _OV3_PRIM head;
  int32_t solid;
  struct _OV3_RMESH* mesh;
  struct _OV3_RMESH_ELEMENT* element;
  uint32_t axis_code;  // 0..11 corner of the minimum per axis, 12..23 of the maximum,
                       // 24..27 second and 28..31 first projection axis
  float normal[3];
  float plane;
  float coef[4];
};

struct _OV3_RMESH_EDGE_NODE {
  struct _OV3_RMESH_EDGE_NODE* next;
  struct _OV3_RMESH_EDGE* edge;
};

// Building table: one entry per input vertex; further variants of the vertex (other normals) chain
// from it.
struct _OV3_VERTEX_ENTRY {
  struct _OV3_VERTEX_ENTRY* next;
  struct _OV3_RMESH_VERTEX* vertex;
  int faces;
  struct _OV3_RMESH_EDGE_NODE* edges;
};

// Per-element initialisation that a caller of the subdivision may ask for on every new child.
struct _OV3_RMESH_SUBDIVIDE_CONTEXT {
  void (*init_element)(struct _OV3_RMESH_SUBDIVIDE_CONTEXT* context, struct _OV3_RMESH_ELEMENT* element);
};

// A triangle as the scans hand it on: the same polygon record a primitive's draw slot fills.
typedef struct _OV3_DRAW_VERTEX _OV3_SCAN_VERTEX;
typedef struct _OV3_DRAW_ITEM _OV3_SCAN_POLYGON;

typedef void (*OV3_SCAN_FN)(_OV3_SCAN_POLYGON* polygon);

// While nonzero the scans end at once and report it.
extern "C" __attribute__((visibility("default"))) volatile int ov_scan_stop;

// Packed colours and directions.
OV3_API void ov_pack_color(const float rgb[3], BYTE out[4]);
OV3_API void ov_unpack_color(const BYTE packed[4], float rgb[3]);
OV3_API void ov_pack_direction(const float direction[3], signed char out[3]);
OV3_API void ov_unpack_direction(const signed char packed[3], float direction[3]);
// Weighted mean of two unit directions, normalised; returns w1 + w2.
OV3_API double ov_blend_directions(const float d1[3], double w1, const float d2[3], double w2, float out[3]);

// Building.
OV3_API struct _OV3_RMESH_VERTEX* ov_rmesh_new_vertex(struct _OV3_MEMORY_LIST* list, int solid);
// The new top element, null when memory ran out, (element*)-1 for a triangle without area.
OV3_API struct _OV3_RMESH_ELEMENT* ov_rmesh_add_face(struct _OV3_MEMORY_LIST* list, struct _OV3_RMESH* mesh,
                                                     struct _OV3_VERTEX_ENTRY* table, const int corners[3],
                                                     const struct _OV3_PRIM* pattern, double* total_area);
OV3_API int ov_rmesh_end(struct _OV3_MEMORY_LIST* list, int* counters, struct _OV3_RMESH* mesh,
                         struct _OV3_PRIM** prims, int* prim_count);
OV3_API int ov_rmesh_free_vertex_entry_table(struct _OV3_VERTEX_ENTRY* table, int count);
OV3_API int ov_rmesh_subdivide(struct _OV3_MEMORY_LIST* list, struct _OV3_RMESH* mesh,
                               struct _OV3_RMESH_ELEMENT* element, int* counter, void* context, int edge_flag);
OV3_API int ov_reset_radiosity_mesh(struct _OV3_DOCUMENT* document);
// Unlinks the removed entries (no method table) after the first one; 1, 0 for an empty list.
OV3_API int ov_rmesh_cleanup_prim_list(struct _OV3_PRIM* list);
// Builds a radiosity mesh from the build record's mesh description. 1, or 0 without vertices or
// when memory ran out (the document then holds nothing of the mesh).
OV3_API int ov_create_rmesh(struct _OV3_DOCUMENT* document, struct _OV3_ENTITY* entity);

// A mesh's smoothing limit and meshing parameters: the object's own where it sets them, else the
// document's.
OV3_API void ov_rmesh_set_params(struct _OV3_DOCUMENT* document, struct _OV3_RMESH* mesh,
                                 const struct _OV3_OBJECT_PROPERTIES* properties);

// The corners of an element in its running direction.
OV3_API void ov_rmesh_element_corners(const struct _OV3_RMESH_ELEMENT* element,
                                      struct _OV3_RMESH_VERTEX* corners[3]);

// The primitive.
OV3_API const struct _OV3_PRIM_VFT* rmesh_get_vft(void);
// Every leaf triangle of every radiosity mesh, split so that finer neighbours leave no T-junctions.
// 0 when all meshes were scanned, else the stop word that ended it.
OV3_API int ov_rmesh_scan(struct _OV3_DOCUMENT* document, const double eye[3], OV3_SCAN_FN callback, int user);

// The triangles that draw a leaf without T-junctions against finer neighbours. slots receives the
// leaf's corners (0..2) and the midpoints of its split edges (3..5, null where an edge is whole);
// triangles points at the triangles' slot numbers, three each. Returns the count of triangles, 1..4.
OV3_API int ov_rmesh_leaf_triangles(const struct _OV3_RMESH_ELEMENT* leaf, struct _OV3_RMESH_VERTEX* slots[6],
                                    const BYTE (**triangles)[3]);

// The display's geometry: every top-level triangle of every radiosity mesh with its material's
// colour in the first colour slot; the second form also hands the corners' normals. Nothing happens
// while the stop word is set.
OV3_API void ov_scan_radiosity_triangles(struct _OV3_DOCUMENT* document, void* ignored, OV3_SCAN_FN callback);
OV3_API void ov_scan_radiosity_triangles_ex(struct _OV3_DOCUMENT* document, void* ignored, OV3_SCAN_FN callback);
