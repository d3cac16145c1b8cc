#pragma once
// Loaded pictures with their mipmap levels. Row 0 of a picture is its bottom row; the rows of level 0
// start the pixel buffer, width x bytes_per_pixel bytes each, without padding, and the smaller levels
// follow it in the same buffer.
#include <windows.h>

#include "ov3/api.h"

#define OV3_BITMAP_NAME_CHARS 512
// 24 level slots: pictures up to 8388608 pixels on a side.
#define OV3_BITMAP_LEVELS 24

// Flags.
#define OV3_BITMAP_PIXELS_ALLOCATED 0x1
#define OV3_BITMAP_LARGE_BUFFER 0x2  // the pixel buffer is above OV3_BITMAP_LARGE_BYTES
#define OV3_BITMAP_LARGE_BYTES 0x1400000

// Pixel kinds.
#define OV3_PIXEL_KIND_RGB 1   // 24 bits: red, green, blue
#define OV3_PIXEL_KIND_RGBA 2  // 32 bits: red, green, blue, alpha
#define OV3_PIXEL_KIND_GREY 3  // 8 bits: one grey byte

struct _OV3_BITMAP {
  _OV3_BITMAP* next;  // link in a bitmap list
  DWORD flags;
  WCHAR name[OV3_BITMAP_NAME_CHARS];  // full path of the file
  int width;
  int height;
  int pixel_count;      // width x height
  int byte_size;        // of level 0: pixel_count x bytes_per_pixel
  int bits_per_pixel;   // 8, 24 or 32
  int pixel_kind;       // OV3_PIXEL_KIND_*
  int bytes_per_pixel;  // 1 grey, 3 red, green, blue, 4 with alpha (the channel count)
  float average_color[3];  // the 1 x 1 level's colour, 0 to 1
  int allocated_size;   // bytes of the pixel buffer
  BYTE* pixels;         // owned; null until the picture is read
  int level_count;
  BYTE* levels[OV3_BITMAP_LEVELS];  // level 0 is the start of the pixel buffer
};

// Room for the picture and all its mipmap levels, zeroed: truncate(byte size x 1.3334 + height +
// width + 1.5) bytes, never fewer than the levels need. Sets the allocated size and the flags.
// 0 when width, height or byte size do not describe a picture or the allocation failed.
OV3_API int ov_alloc_bitmap_pixels(_OV3_BITMAP* bitmap);
// Frees the pixel buffer and the record (from the core's allocator). 1; null is ignored.
OV3_API int ov_free_bitmap(_OV3_BITMAP* bitmap);


// A copy with a buffer of its own (same bytes, levels at the same places); null for null.
OV3_API _OV3_BITMAP* ov_dupe_bitmap(const _OV3_BITMAP* bitmap);
OV3_API int ov_free_bitmap_list(_OV3_BITMAP* first);
// Fills the box-filtered levels after level 0 and the average colour (the last level's pixel).
OV3_API int ov_build_mipmap(_OV3_BITMAP* bitmap);
// The nearest pixel of level 0 at (u, v), byte / 255 per channel into 8 zeroed doubles; the
// channel count.
OV3_API int ov_sample_bitmap(const _OV3_BITMAP* bitmap, const double* uv, double* out8);
// The bytes of the pixel at (x, y) into 4 zeroed bytes; the channel count, -1 outside the picture.
OV3_API int ov_sample_image_map(const _OV3_BITMAP* bitmap, const int* xy, BYTE* out4);

struct _OV3_IMAGE_FILE;
struct _OV3_DOCUMENT;
// Loads the picture the request names (found through the search paths, the format by extension,
// an unknown one read as JPEG), once per list: a picture already in the list (or in the temporary
// list while that is in use) is returned as it is. The request's path becomes the full path found.
OV3_API _OV3_BITMAP* ov_read_bitmap(struct _OV3_IMAGE_FILE* request, _OV3_BITMAP** list);
OV3_API int ov_free_all_bitmaps(struct _OV3_DOCUMENT* document);
OV3_API int ov_free_temp_bitmaps(void);
// The bitmap dialogs' switches of the temporary list: load into it, and replace a picture it holds.
OV3_API int ov_use_temp_bitmap_list(int on);
OV3_API int ov_replace_temp_bitmap(int on);
// Bytes of the current document's material pictures.
OV3_API int ov_get_bitmap_allocation(void);
