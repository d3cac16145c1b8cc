#pragma once
// Image buffers: the rendered image of a view, as rows of pixel slots whose first slot carries the
// row's sampling signature, with optional alpha, material-id and distance planes beside it.
//
// Row y of the pixel data starts at y * row_stride; pixel (x, y) is slot x + 1 of its row (slot 0 is
// the signature slot). There are height + 4 rows of width + 8 slots, so that passes may read and write
// a few slots beyond the image without bounds checks. Planes have the same rows of width + 8 entries
// but no signature slot: the entry of (x, y) is y * plane_row_length + x. Row 0 is the bottom row.
//
// The toolkit keeps the header and the rows in its luminance image file, so the header's words, the
// row layout and the pixel encodings are a stored format (see ov_image_buffer_store_header).
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;

#define OV3_IMAGE_PACKED 0   // 5 bytes a pixel: shared exponent, three mantissas, indirect fraction
#define OV3_IMAGE_DISPLAY 1  // 4 bytes a pixel: three display bytes and one unused byte

#define OV3_IMAGE_ALPHA_PLANE 0x1
#define OV3_IMAGE_MATERIAL_PLANE 0x2
#define OV3_IMAGE_DISTANCE_PLANE 0x4

// Sampling signature of a row: where pixel (x, y) of the row is read from.
#define OV3_ROW_UNSAMPLED 0  // nowhere: readers see an all-zero pixel
#define OV3_ROW_GRID4 1      // (x - x mod 4, y - y mod 4)
#define OV3_ROW_GRID2 2      // (x - x mod 2, y - y mod 2)
#define OV3_ROW_FULL 3       // (x, y)

// Bit 7 of a packed pixel's exponent byte: the pixel holds background light only.
#define OV3_PIXEL_BACKGROUND_MARK 0x80

// Flags of _OV3_PIXEL_COMPONENTS.
#define OV3_PIXEL_SURFACE 0x1
#define OV3_PIXEL_BACKGROUND 0x2
#define OV3_PIXEL_INDIRECT 0x4
#define OV3_PIXEL_DISPLAY 0x8

// Size of the header as it is stored: thirteen little-endian 32-bit words.
#define OV3_IMAGE_HEADER_BYTES 52

struct _OV3_IMAGE_BUFFER {
  int kind;               // OV3_IMAGE_DISPLAY, else packed (any other value is kept and read as packed)
  int width;
  int height;
  int plane_flags;        // OV3_IMAGE_*_PLANE
  int bytes_per_pixel;    // 4 or 5
  int row_stride;         // (width + 8) * bytes_per_pixel
  int data_size;          // row_stride * (height + 4)
  int plane_row_length;   // width + 8
  BYTE* pixels;           // data_size zero-filled bytes
  BYTE* alpha;            // background share * 255 + 0.5 per pixel, or null
  WORD* material_ids;     // material Id per pixel, or null
  float* distances;       // eye-to-hit distance, -1 where nothing was hit, or null
  int reserved;
};

// One pixel unpacked. Colours are linear, except the display colour (0 to 1, display space).
struct _OV3_PIXEL_COMPONENTS {
  int flags;              // OV3_PIXEL_*
  float surface[3];
  float background[3];
  float indirect;         // share of the surface colour that the view's indirect factor scales
  float display[3];
};

// Where a pixel and its plane entries live.
struct _OV3_PIXEL_POINTERS {
  BYTE* pixel;
  BYTE* alpha;
  WORD* material_id;
  float* distance;
  int reserved;
};

// The buffer for a ray trace of the document: display kind for the simple method (render method 2),
// packed otherwise; planes as the document asks for them (alpha channel in the environment flags,
// material-id and distance planes in the ray-trace flags). Null when memory or the size fails.
OV3_API _OV3_IMAGE_BUFFER* new_image_buffer(struct _OV3_DOCUMENT* document, int width, int height);
// A buffer without planes; the kind is stored as given.
OV3_API _OV3_IMAGE_BUFFER* ov_new_image_buffer(int width, int height, int kind);
// Frees the pixel data, the planes and the header. 1.
OV3_API int ov_destroy_image_buffer(_OV3_IMAGE_BUFFER* buffer);

// The first byte of a row (its signature), or null without pixel data. The row is not range checked.
OV3_API BYTE* ov_image_buffer_signature(_OV3_IMAGE_BUFFER* buffer, int row);
// Slot x + 1 of row y, or null without pixel data; no range check and no snapping to the grid.
OV3_API BYTE* ov_image_buffer_pixel(_OV3_IMAGE_BUFFER* buffer, int x, int y);
// The pixel that represents (x, y) at its row's sampling: null outside the image, a shared zero pixel
// in a row not yet sampled (pointers cleared in both cases). Entries of absent planes are left as the
// caller set them.
OV3_API BYTE* ov_image_buffer_pixel_ex(_OV3_IMAGE_BUFFER* buffer, int x, int y, _OV3_PIXEL_POINTERS* pointers);
// Slot x + 1 of row y and, for the planes present, the entries of (x, y); the reserved word is kept.
OV3_API BYTE* ov_image_buffer_locate(_OV3_IMAGE_BUFFER* buffer, int x, int y, _OV3_PIXEL_POINTERS* pointers);
OV3_API BYTE* ov_image_buffer_skip_pixels(_OV3_IMAGE_BUFFER* buffer, BYTE* pixel, int n);
// Moves a cursor of offsets (pixel data in bytes; alpha, material-id and distance planes in entries)
// n pixels on, each only when its block is present. 1.
OV3_API int ov_image_buffer_advance_cursor(_OV3_IMAGE_BUFFER* buffer, int* cursor, int n);

// Pixels. Packing returns the presence bits it stored (surface, background) for the packed kind and
// 0 for the display kind; unpacking returns the flags it set. `linear` (display kind only) takes the
// display bytes as byte / 255 instead of mapping them back through the display gamma.
OV3_API int ov_pack_internal_pixel(_OV3_IMAGE_BUFFER* buffer, const _OV3_PIXEL_COMPONENTS* components, BYTE* pixel);
OV3_API int ov_unpack_internal_pixel(_OV3_IMAGE_BUFFER* buffer, const BYTE* pixel, _OV3_PIXEL_COMPONENTS* components,
                                     int linear);
// Linear colour to exponent byte (bit 7 clear) and three mantissas, and back. 1.
OV3_API int ov_pack_shared_exponent(const float* rgb, BYTE* out);
OV3_API int ov_unpack_shared_exponent(BYTE exponent, const BYTE* mantissas, float* rgb);
// The value's four bytes, least significant first. 1.
OV3_API int ov_store_u32_le(BYTE* out, int value);

// The header as the luminance image file keeps it. Storing writes the thirteen words in little-endian
// order with zeros in place of the four block pointers. Loading checks that the words describe a
// layout the rows and planes fit in (0 and the buffer untouched otherwise), then releases the pixel
// data and planes the buffer held and takes the words, leaving the blocks null for the reader to
// allocate. 1 on success.
OV3_API int ov_image_buffer_store_header(const _OV3_IMAGE_BUFFER* buffer, BYTE* out);
OV3_API int ov_image_buffer_load_header(_OV3_IMAGE_BUFFER* buffer, const BYTE* in);
