#pragma once
// Decals: pictures laid onto an object independently of its material (labels, signs, paintings).
// A host keeps an object's decals as a linked list of _OV3_DECAL records; when the object's
// primitives are made the list becomes _OV3_DECAL_INSTANCE records hung on the primitives as an
// attribute of kind 3 (content meshes hang their view-dependent decals under kind 11), and after
// the material is resolved at a hit every instance blends its picture, finish and relief into the
// surface.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/bitmap_dialogs.h"
#include "ov3/image_file.h"
#include "ov3/prim.h"

struct _OV3_DOCUMENT;
struct _OV3_BITMAP;
struct _OV3_MASK;
struct _OV3_MAT_IMAGE;
struct _OV3_ENTITY;
struct _OV3_RAY;
struct _OV3_SURFACE;
struct _OV3_DECAL_INSTANCE;

// Decal flags.
#define OV3_DECAL_SPECULAR_COLOR 0x1  // the picture also colours the specular reflection
#define OV3_DECAL_TWO_SIDED 0x2       // visible from both sides
#define OV3_DECAL_INSIDE 0x4          // cylindrical and spherical decals projected from inside

// Projections.
#define OV3_DECAL_PLANAR 0
#define OV3_DECAL_CYLINDRICAL 1
#define OV3_DECAL_SPHERICAL 2
#define OV3_DECAL_UV_SET0 3
#define OV3_DECAL_UV_SET1 4
#define OV3_DECAL_RPC 5  // the content mesh's own coordinates

// The attribute kinds whose nodes carry decal instances.
#define OV3_ATTR_DECALS 3
#define OV3_ATTR_VD_DECALS 11

// A host's own projection, replacing the built-in one: same arguments and result as ov_map_decal.
typedef int (*OV3_DECAL_PROJECTION)(struct _OV3_DECAL_INSTANCE* instance, struct _OV3_RAY* ray, double* uv2,
                                    double* frame9);

// The host-side decal. The host owns it (and its image map); ov_free_decal_list releases a list.
struct _OV3_DECAL {
  struct _OV3_DECAL* next;
  int32_t flags;        // OV3_DECAL_*
  int32_t projection;   // OV3_DECAL_PLANAR .. OV3_DECAL_RPC (the object toolkit numbers from 1)
  // Placement fields only the decal dialogs and the hosts read: the corner opposite the origin of a
  // planar decal, and the height and radius of a cylindrical or spherical one.
  double third_point[3];
  double height;
  double radius;
  struct _OV3_IMAGE_FILE picture;      // picture request: its path names the picture
  struct _OV3_MAT_IMAGE* image_map;    // owned: holds the mask settings
  double origin[3];
  double width_point[3];   // planar: end of the width edge (origin + width x U)
  double height_point[3];  // end of the height edge (planar) or of the axis (cylindrical)
  double azimuth_start;    // radians
  double altitude_start;
  double azimuth_stop;
  double altitude_stop;
  float Strength;
  float Bump;
  float kDr;
  float kDt;
  float kt;
  float kSh;
  float nSh;
  float ColorSh[3];
  float Ior;
  float Atten;
  float Luminance;
  double U[3];  // across
  double V[3];  // up
  double N[3];  // normal; for cylindrical and spherical decals the axis
  // What the decal editor's image panel shows; its preview exists only while the editor is open.
  _OV3_IMAGE_PANEL panel;
};

// One decal as a primitive carries it; cut from the document's memory list (view-dependent decals
// of content meshes come from the heap).
struct _OV3_DECAL_INSTANCE {
  struct _OV3_DECAL_INSTANCE* next;  // the next instance of the same attribute node
  int32_t flags;
  int32_t projection;
  struct _OV3_BITMAP* picture;       // not owned
  struct _OV3_MASK* mask;            // a copy of the image map's mask, or null
  double origin[3];
  double U[3];
  double V[3];
  double N[3];
  double u_scale;  // 1 / width (planar), 1 / azimuth range (cylindrical, spherical)
  double v_scale;  // 1 / height (planar), 1 / axis length (cylindrical), 1 / altitude range (spherical)
  float TileX;     // repeat counts; 0 means no repetition
  float TileY;
  float Strength;
  float Bump;
  float kDr;
  float kDt;
  float kt;
  float kSh;
  float nSh;
  float ColorSh[3];
  float Luminance;
  float Ior;
  float Atten;
  float azimuth_start;
  float azimuth_stop;
  float altitude_start;  // + pi/2
  float altitude_stop;   // + pi/2
  void* owner;
  OV3_DECAL_PROJECTION projection_routine;  // may be null
  // The document whose grid tolerance the planar side test uses (null: no tolerance).
  struct _OV3_DOCUMENT* document;
};

// An attribute node of kind 3 or 11: the first instance of the node's list.
struct _OV3_PRIM_ATTR_DECALS {
  struct _OV3_PRIM_ATTR head;
  struct _OV3_DECAL_INSTANCE* first;
};

// Copies: the record whole (its next link included) with a deep copy of its image map and picture.
OV3_API struct _OV3_DECAL* ov_dupe_decal(const struct _OV3_DECAL* decal);
OV3_API struct _OV3_DECAL* ov_dupe_decal_list(const struct _OV3_DECAL* first);
OV3_API int ov_free_decal(struct _OV3_DECAL* decal, int force);
OV3_API int ov_free_decal_list(struct _OV3_DECAL* first, int force);

// One instance of the decal from the document's first object group's memory list, its picture
// loaded into the document's bitmap lists; null when memory ran out.
OV3_API struct _OV3_DECAL_INSTANCE* ov_make_decal_instance(struct _OV3_DOCUMENT* document,
                                                           const struct _OV3_DECAL* decal);
// Hangs one kind-3 node with an instance per decal (in list order) on the primitive, node and
// instances from the build record's memory list. 1; 0 when memory ran out.
OV3_API int ov_attach_decals(struct _OV3_DOCUMENT* document, struct _OV3_PRIM* prim, const struct _OV3_DECAL* first,
                             struct _OV3_ENTITY* entity);
// Projects the ray's hit point into the decal: (u, v) and the frame U', V', N' (9 doubles). 1 when
// the point falls on the decal, else 0.
OV3_API int ov_map_decal(struct _OV3_DECAL_INSTANCE* instance, struct _OV3_RAY* ray, double* uv2, double* frame9);
// Texture coordinates of the set at the ray's hit from the hit primitive's vertices: 1, or 0 when it
// has none.
OV3_API int ov_get_uv_from_vertices(struct _OV3_RAY* ray, int set, double* uv2);
OV3_API int ov_apply_decal(struct _OV3_RAY* ray, struct _OV3_SURFACE* surface, double* normal,
                           struct _OV3_DECAL_INSTANCE* instance);
OV3_API int ov_apply_decal_list(struct _OV3_RAY* ray, struct _OV3_SURFACE* surface, double* normal,
                                struct _OV3_DECAL_INSTANCE* first);
// Every instance of every kind-3 and kind-11 node of the hit primitive, in node and list order.
OV3_API int ov_apply_decals(struct _OV3_RAY* ray, struct _OV3_SURFACE* surface, double* normal);
