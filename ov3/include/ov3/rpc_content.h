#pragma once
// Image-based content objects as the core reaches them: a content file's information record and a
// mipmapped bitmap of one of its views.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_BITMAP;

#define OV3_RPC_INFO_WORDS 76
// Words of the information record that the core reads.
#define OV3_RPC_INFO_VIEWS 0
#define OV3_RPC_INFO_FRAMES 1

// Fills the 76 words for the content file: nonzero on success, 0 with every word 0 otherwise.
OV3_API int ov_rpc_get_info(const WCHAR* name, int32_t* info);
// Fills the bitmap with the content's image for the view, frame and channel as 32-bit RGBA with its
// mipmap; the pixel buffer goes on the document's free list in place of the bitmap's previous one.
// 1, or 0 when there is no image.
OV3_API int ov_rpc_get_mipmap(struct _OV3_DOCUMENT* document, const WCHAR* name, struct _OV3_BITMAP* bitmap, int view,
                              int frame, int channel);
