#pragma once
// View-dependent planes (type 500): flat rectangles that turn about their vertical axis to face the
// camera before each ray trace; a picture of a person or a tree, or an image-based content object
// whose image is chosen by the angle the camera sees it from.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/bitmap.h"
#include "ov3/prim.h"

struct _OV3_DOCUMENT;
struct _OV3_MATERIAL_REF;
struct _OV3_MAPPING;
struct _OV3_RENDER_VIEW;
struct _OV3_RAY;

#define OV3_VDPLANE_TYPE 500
#define OV3_VDPLANE_IMAGE 0
#define OV3_VDPLANE_CONTENT 1

// The content object's frame settings from the host.
struct _OV3_VDPLANE_CONTENT {
  WCHAR file[260];
  int frame;        // negative: follow the document's frame
  double offset;
  double rate;
  int host_word;
};

// Attribute kind 3 of a content-object plane: the image map that shows the chosen view.
struct _OV3_VDPLANE_IMAGE {
  struct _OV3_PRIM_ATTR head;
  int projection;              // 2
  double tile[2];              // 1 / width, 1 / height (1e12 for a size of 0)
  float intensity[2];          // 1.0, 1.0
  int mapping_kind;            // 2
  int mapping_sub_kind;        // 3
  double across[3];            // the facing frame, copied whenever the plane turns
  double up[3];
  double normal[3];
  double corner[3];            // lower-left corner of the facing rectangle
  int views;
  int frames;
  struct _OV3_BITMAP bitmap;   // the content image of the chosen view and frame
};

struct _OV3_VDPLANE {
  struct _OV3_PRIM head;
  int kind;                    // OV3_VDPLANE_IMAGE or OV3_VDPLANE_CONTENT
  int flags;
  struct _OV3_MATERIAL_REF* material;
  struct _OV3_MAPPING* mapping;
  BYTE attr_bytes[4];
  struct _OV3_PRIM_ATTR* attrs;
  double bounds[6];
  double bottom[3];
  double pivot[3];
  double half_width, half_height, width, height;
  double anchor;
  double across[3], up[3], normal[3];
  double d;
  double initial_across[3], initial_up[3], initial_normal[3];
  double corner[3];            // the facing rectangle: lower-left corner and spans
  double span_across[3];
  double span_up[3];
  double draw_corners[4][3];
  float area;
  struct _OV3_DOCUMENT* document;
  WCHAR content_file[260];
  int frame;
  double frame_offset;
  double frame_rate;
  int host_word;
  // The content object's picture among the plane's attribute nodes: decal lists share its kind.
  struct _OV3_VDPLANE_IMAGE* image;
};

OV3_API const struct _OV3_PRIM_VFT* vdplane_get_vft(void);
// axes: across, up and normal (9 doubles). 1, or 0 when a content object's file is not found or a
// record cannot be made.
OV3_API int ov_vdplane_create(struct _OV3_DOCUMENT* document, struct _OV3_ENTITY* entity, int kind,
                              const double base[3], double width, double height, const double axes[9], double anchor,
                              const struct _OV3_VDPLANE_CONTENT* content);
OV3_API int ov_vdplane_prepare_view(struct _OV3_PRIM* prim, struct _OV3_RENDER_VIEW* view);
OV3_API int ov_vdplane_intersect(struct _OV3_RAY* ray, struct _OV3_PRIM* prim, double tmin, double tmax);
// Blends a content plane's picture into the surface at the ray's hit when node is that picture's
// attribute node: 1 then, 0 for any other node (a decal list of the same kind).
struct _OV3_SURFACE;
OV3_API int ov_vdplane_apply_image(struct _OV3_RAY* ray, struct _OV3_PRIM_ATTR* node, struct _OV3_SURFACE* surface,
                                   double* normal);
OV3_API int ov_vdplane_draw(struct _OV3_PRIM* prim, int zero, INT_PTR ignored, OV3_DRAW_ITEM_FN item, INT_PTR user);
