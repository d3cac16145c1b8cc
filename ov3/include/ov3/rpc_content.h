#pragma once
// Image-based content objects (people, trees, cars) as the core reaches them: through the content
// bridge library, loaded from the core's bin folder on first use, whose twelve exports the core binds
// by name and wraps here; the pictures it gives turned into mipmapped bitmaps; and the content
// meshes' view-dependent decals, refreshed for the camera at every ray-trace start.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/decal.h"
#include "ov3/prim.h"
#include "ov3rpc/rpc_bridge.h"

struct _OV3_DOCUMENT;
struct _OV3_BITMAP;
struct _OV3_RAY;
struct _OV3_YMESH_ATTR;

// The information record: 76 32-bit words the bridge fills and the core passes through.
#define OV3_RPC_INFO_WORDS 76
#define OV3_RPC_INFO_WIDTH 0     // double, inches (older content files only)
#define OV3_RPC_INFO_HEIGHT 2    // double
#define OV3_RPC_INFO_VIEWS 4     // images around the object
#define OV3_RPC_INFO_FRAMES 5    // animation frames
#define OV3_RPC_INFO_PIVOT 8     // double: the vendor's pivot offset, negated and divided by 100
#define OV3_RPC_INFO_NAME 10     // 256 bytes of 8-bit text
#define OV3_RPC_INFO_VERSION 74  // the content file's version

// Content file names reach the bridge as 8-bit text of at most this many bytes with its terminator.
#define OV3_RPC_NAME_BYTES 256

// The records the bridge hands out and its twelve exports are the bridge's own declarations.
// ---- Content meshes ---------------------------------------------------------------------------------
// One content object rendered as a mesh: made by the render-mesh builder from the object group's
// memory list, linked newest first from the document's list.
struct _OV3_RPC_MESH {
  struct _OV3_RPC_MESH* next;
  struct _OV3_YMESH_ATTR* attributes;  // the mesh's shared attribute record (face table: kind 10)
  WCHAR content_file[512];
  int32_t content_frame;
  int32_t content_variant;
  double inverse[16];                     // the inverse of the object's placement, row-major
  struct _OV3_PRIM_ATTR_DECALS* decals;   // kind-11 node, heap, owned; null until the first update
  void* block;                            // the content's parameter block (ov_malloc), owned, or null
  int length;                             // its bytes
};

// A view-dependent decal: one texture of a content mesh as the camera sees it. All decals of one
// update lie in one heap array, linked in order; each owns its bitmap and mask record.
struct _OV3_RPC_VD_DECAL {
  struct _OV3_DECAL_INSTANCE decal;  // projection OV3_DECAL_RPC
  int texture_index;
};

// ---- Wrappers ---------------------------------------------------------------------------------------
// Each converts the name to 8-bit text and makes sure the bridge is loaded; a bridge that is missing
// or incomplete (or a name that does not convert whole) gives the failure value.
OV3_API int ov_rpc_get_info(const WCHAR* name, int32_t* info);
// The view, frame and channel's image as 32-bit RGBA with its mipmap; the pixel buffer goes on the
// document's free list in place of the bitmap's previous one. 1, or 0 when there is no image.
OV3_API int ov_rpc_get_mipmap(struct _OV3_DOCUMENT* document, const WCHAR* name, struct _OV3_BITMAP* bitmap, int view,
                              int frame, int channel);
OV3_API BYTE* ov_rpc_get_raw_preview_image(const WCHAR* name, int* width, int* height);
OV3_API int ov_rpc_destroy_raw_preview_image(BYTE* image);
// A new heap bitmap (free with ov_free_bitmap) of the content's preview, or null.
OV3_API struct _OV3_BITMAP* ov_rpc_get_preview_image(int ignored, const WCHAR* name);
OV3_API struct _OV3_RPCPREVIEWMESH* ov_rpc_get_preview_mesh(const WCHAR* name, double xy_scale, double height,
                                                           double unit_scale);
OV3_API int ov_rpc_destroy_preview_mesh(struct _OV3_RPCPREVIEWMESH* mesh);
OV3_API int ov_rpc_get_render_mesh(const WCHAR* name, const double* eye3, struct _OV3_RPCPREVIEWMESH** mesh,
                                   struct _OV3_RPCTEXTURES** textures, const void* block, int length, int frame);
OV3_API int ov_rpc_destroy_render_mesh(struct _OV3_RPCPREVIEWMESH* mesh, struct _OV3_RPCTEXTURES* textures);
OV3_API int ov_rpc_get_file_version(const WCHAR* name);
// The vendor's parameter editor. When new_block is given it receives a copy (ov_malloc, the caller's)
// of the block the bridge hands out, and new_length its bytes, whatever the editor's result; the
// bridge's own block always goes back to the bridge.
OV3_API int ov_rpc3_edit(HWND parent, int ignored, const WCHAR* name, double units_per_inch, const void* block,
                         int length, void** new_block, int* new_length);

OV3_API int ov_update_rpc_mesh_list(struct _OV3_RPC_MESH* first, const double* eye3, struct _OV3_DOCUMENT* document);
OV3_API int ov_free_rpc_mesh_list(struct _OV3_RPC_MESH* first);
OV3_API int ov_free_vd_decals(struct _OV3_PRIM_ATTR_DECALS* node);
// The content mesh's coordinates at the hit for a view-dependent decal: 1 when the hit face shows
// the decal's texture.
OV3_API int ov_rpc_decal_uv(struct _OV3_DECAL_INSTANCE* decal, struct _OV3_RAY* ray, double* uv2, int ignored,
                            double* frame9);
