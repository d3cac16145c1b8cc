#pragma once
// What the image codecs share: the eight routines of the format table, the row progress of the
// writers, and the bitmap that every reader makes.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "ov3/bitmap.h"
#include "ov3/image_file.h"

_OV3_BITMAP* ov_jpeg_reader(_OV3_IMAGE_FILE* file);
int ov_jpeg_writer(_OV3_IMAGE_FILE* file);
_OV3_BITMAP* ov_targa_reader(_OV3_IMAGE_FILE* file);
int ov_targa_writer(_OV3_IMAGE_FILE* file);
_OV3_BITMAP* ov_bmp_reader(_OV3_IMAGE_FILE* file);
int ov_bmp_writer(_OV3_IMAGE_FILE* file);
_OV3_BITMAP* ov_tiff_reader(_OV3_IMAGE_FILE* file);
int ov_tiff_writer(_OV3_IMAGE_FILE* file);

// After each row a writer has written: moves the request's progress bar, if it has one.
void ov_image_row_progress(_OV3_IMAGE_FILE* file, int row);

// A zeroed bitmap from the core's allocator with its size fields set for a picture of that size
// and kind (OV3_PIXEL_KIND_*) and its pixel buffer allocated. Null when the size is not a picture
// the core can hold, exceeds the bound on pictures read from files (ov_image_limits.h), or memory
// runs out; the readers check sizes read from a file against the file before they come here.
_OV3_BITMAP* ov_new_bitmap(int64_t width, int64_t height, int pixel_kind);

// The bytes a stream holds from its start; -1 when it cannot tell. Leaves the position as it was.
int64_t ov_stream_size(FILE* stream);

// Little-endian numbers in a byte block.
inline unsigned ov_le16(const BYTE* p) { return p[0] | (p[1] << 8); }
inline uint32_t ov_le32(const BYTE* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void ov_put_le16(BYTE* p, unsigned v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
inline void ov_put_le32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
