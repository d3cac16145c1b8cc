#pragma once
// The records and exports of the content bridge ov3rpc, as the rendering core binds them by name.
// One set of declarations serves the bridge and its callers. Every buffer or record an export hands
// out is the bridge's and goes back through the matching release export.
#include <windows.h>

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

// Information about a content file (76 32-bit words). For files of version 5 and higher only the
// version is set; every other field stays zero.
struct _OV3_RPCINFO {
  double width;         // object width, inches
  double height;        // object height, inches
  int32_t image_count;  // views around the object
  int32_t frame_count;  // animation frames
  uint8_t reserved1[8];
  double pivot_offset;  // the vendor's pivot offset, negated and divided by 100
  char name[256];       // 8-bit text, terminated
  int32_t file_version;
  uint8_t reserved2[4];
};

// A triangle mesh: the preview mesh and the render mesh. Both arrays belong to the record.
struct _OV3_RPCPREVIEWMESH {
  int32_t vertex_count;
  int32_t face_count;
  double* vertices;  // x, y, z a vertex
  int32_t* faces;    // six ints a face, as the vendor gives them
  double max_height;
  int32_t flags;     // bit 0: came through the object-model library, vertices in inches
  uint8_t reserved[4];
};
#define OV3_RPCMESH_INCHES 0x1

// One texture: a colour picture of 3 bytes a pixel (null, with width and height 0, when the texture
// has no colour) and an opacity picture of one byte a pixel at the same size, or null.
struct _OV3_RPCTEXTURE {
  int32_t width;
  int32_t height;
  uint8_t* colour;
  uint8_t* opacity;
};

// Texture coordinates and textures of a render mesh.
struct _OV3_RPCTEXTURES {
  int32_t uv_vertex_count;
  int32_t uv_face_count;
  double* uv_vertices;  // u, v a vertex
  int32_t* uv_faces;    // texture index, then the uv vertices of the first, second and third corner
  int32_t texture_count;
  _OV3_RPCTEXTURE* textures;
};

#ifdef __cplusplus
static_assert(sizeof(_OV3_RPCINFO) == 76 * 4, "the information record is 76 words");
#endif

// The twelve exports; "file" is the content file's Windows path as 8-bit text.
typedef int (*OV_RPCGETINFO)(const char* file, _OV3_RPCINFO* info);
typedef uint8_t* (*OV_RPCGETIMAGE)(const char* file, int selector, int image, int frame, int* width, int* height);
typedef int (*OV_RPCDESTROYIMAGE)(uint8_t* image);
typedef uint8_t* (*OV_RPCGETPREVIEWIMAGE)(const char* file, int* width, int* height);
typedef int (*OV_RPCDESTROYPREVIEWIMAGE)(uint8_t* image);
typedef _OV3_RPCPREVIEWMESH* (*OV_RPCGETPREVIEWMESH)(const char* file);
typedef int (*OV_RPCDESTROYPREVIEWMESH)(_OV3_RPCPREVIEWMESH* mesh);
typedef int (*OV_RPCGETRENDERMESH)(const char* file, const double* eye, _OV3_RPCPREVIEWMESH** mesh,
                                   _OV3_RPCTEXTURES** textures, const void* parameters, int parameterLength, int frame);
typedef int (*OV_RPCDESTROYRENDERMESH)(_OV3_RPCPREVIEWMESH* mesh, _OV3_RPCTEXTURES* textures);
typedef int (*OV_RPCGETFILEVERSION)(const char* file);
typedef int (*OV_RPC3EDIT)(HWND parent, int unused, const char* file, double unitsPerInch, const void* parameters,
                           int parameterLength, void** newParameters, int* newLength);
typedef int (*OV_RPC3FREEGOO)(void* parameters);

#ifdef __cplusplus
}
#endif
