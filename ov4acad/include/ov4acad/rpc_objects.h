#pragma once
// Image-based content objects in the drawing. Such an object is a block insert on layer "0" of an
// anonymous block that shows its outline and a wire preview, tagged as a view-dependent plane
// ("OV3_VIEW_DEPENDENT_PLANE": 1070 8000, 1070 1), with its settings as keyed values of
// "Orvista3" and, for content files above version 4, the parameter block the vendor's editor
// returned as the byte block "OV3_RPC3_INFO" in its extension dictionary.
#include <windows.h>

#include "adscodes.h"
#include "ov4acad/xdata.h"

#include <cstdint>

struct ac_translate_ctx;

// One content object; shared with the scene-object library.
struct ac_rpc_record {
  WCHAR file[260];
  int32_t frame;
  int32_t frame_offset;
  double frame_rate;
  double location[3];
  double pivot[3];       // only the first is kept in the drawing
  double width;          // drawing units
  double height;
  double z_axis[3];      // up
  double x_axis[3];      // across
  int32_t version;       // of the content file
  int32_t unused;
  int32_t length;        // of the parameter block
  void* block;           // ov_malloc; from ac_get_rpc the caller's
};

// 0 when the chain is no content object (key 8000 of 0 or more and 8001 = 1), else fills the
// record (the parameter block in a new buffer); 1.
OV4_API int ac_get_rpc(resbuf* chain, ac_rpc_record* rpc);
// Writes the keys into the chain and the entity, then the parameter block when there is one. 1.
OV4_API int ac_store_rpc(resbuf* chain, const ac_rpc_record* rpc);
// Inserts a content object without asking: 0 when the file's information cannot be read, else 1.
OV4_API int ac_insert_rpc(const WCHAR* file, const double location[3], double width, double height,
                          const double z_axis[3], const double x_axis[3]);
// Asks for a file, a point and the object's settings, inserts it and lets the user turn it (request
// 1510, the command "rpc"): 1 placed, 0 not.
int ac_place_rpc(void);
// Edits a picked object (request 1511, the command "edit_rpc"): 1 or 0.
int ac_edit_picked_rpc(void);
// The object's symbol block (pivot, outline, facing mark, the preview mesh's marked edges); the
// name into name (512 bytes). 1.
int ac_make_rpc_symbol_block(const WCHAR* file, double width, double height, double pivot, char* name);
// The preview mesh's edges marked 1 as LINEs of colour 3 into the block being made, until a face
// names a vertex that is not there; the lines drawn.
struct _OV3_RPCPREVIEWMESH;
struct ac_face_mesh;
int ac_draw_rpc_preview(const struct _OV3_RPCPREVIEWMESH* mesh);
// The vendor's render mesh as a temporary mesh: vertices times to_model through the transform, one
// group a triangle (a triangle naming a missing vertex is left out), flags 0x3 and the triangles
// kept. Null without memory.
struct ac_face_mesh* ac_rpc_face_mesh(const struct _OV3_RPCPREVIEWMESH* mesh, double to_model, const double transform[16]);
// Model loading: a render mesh (content files above version 4) or a view-dependent plane. 1.
int ac_rpc_to_render(resbuf* chain, ac_translate_ctx* parent, ac_translate_ctx* own);
