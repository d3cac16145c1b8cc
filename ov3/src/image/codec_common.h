#pragma once
// What the image codecs share: the eight routines of the format table, the row progress of the
// writers, and the bitmap that every reader makes.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "ov3/bitmap.h"
#include "ov3/image_file.h"
#include "util/little_endian.h"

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

