#pragma once
// Image files: one request record names a file and carries its format's routines. Readers turn a
// file into a new bitmap; writers pull the picture row by row from the request's row source, so one
// writer serves the ray-traced image of a render view and the walkabout view alike.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/dialogs.h"

struct _OV3_BITMAP;
struct _OV3_RENDER_VIEW;
struct _OV3_PIXEL_CACHE;
struct _OV3_IMAGE_FILE;

// Format keys.
#define OV3_FORMAT_JPEG 1
#define OV3_FORMAT_TARGA 2
#define OV3_FORMAT_BMP 3
#define OV3_FORMAT_TIF 4   // TIFF named ".tif"
#define OV3_FORMAT_TIFF 5  // TIFF named ".tiff"
#define OV3_FORMAT_ROWS 5

// Pixel layouts of a row request.
#define OV3_ROW_RGB 1   // three bytes a pixel: red, green, blue
#define OV3_ROW_RGBA 2  // four bytes a pixel: red, green, blue, alpha

#define OV3_FORMAT_NAME_CHARS 64
#define OV3_FORMAT_EXT_CHARS 256
#define OV3_IMAGE_PATH_CHARS 256

// One row that a writer asks its row source for. Row 0 is the bottom row of the picture; the buffer
// has room for one row in the layout.
struct _OV3_ROW_REQUEST {
  int layout;      // OV3_ROW_RGB or OV3_ROW_RGBA
  int row;
  int unused[4];
  BYTE* buffer;
};

typedef int (*OV3_IMAGE_WRITER)(_OV3_IMAGE_FILE* file);
typedef _OV3_BITMAP* (*OV3_IMAGE_READER)(_OV3_IMAGE_FILE* file);
typedef int (*OV3_ROW_SOURCE)(_OV3_IMAGE_FILE* file, _OV3_ROW_REQUEST* request);

// The request. The first six fields are the format part, which a format's init routine fills. The
// caller owns the record; the core allocates nothing in it but the pixel cache for the duration of
// ov_write_raytrace_image.
struct _OV3_IMAGE_FILE {
  int key;                    // OV3_FORMAT_*
  int attribute;              // JPEG 2, Targa 1, BMP 0, TIFF 1
  OV3_IMAGE_WRITER writer;    // nonzero on success
  OV3_IMAGE_READER reader;    // a new bitmap or null
  WCHAR name[OV3_FORMAT_NAME_CHARS];  // display name
  WCHAR extension[OV3_FORMAT_EXT_CHARS];  // without the dot
  int channels;               // 1 colour only, 2 colour and alpha
  int chosen_key;             // the key a file dialog last chose
  WCHAR path[OV3_IMAGE_PATH_CHARS];
  int width;
  int height;
  int unused_a;
  int jpeg_compression;       // 0 to 100: the JPEG writer's quality is 100 minus this
  int unused_b[2];
  _OV3_RENDER_VIEW* view;     // whose image the ray-trace row source reads
  _OV3_PROGRESS_BAR* progress;  // optional: the writers report each row on it
  int unused_c[2];
  OV3_ROW_SOURCE row_source;
  _OV3_PIXEL_CACHE* pixel_cache;  // used by the ray-trace row source, or null
};

// Format table. The callback gets a scratch request whose format part is filled for each row in
// order; a callback result of 0 stops the walk (result 0), else the result is 1.
typedef int (*OV3_FORMAT_CALLBACK)(_OV3_IMAGE_FILE* format, void* user);
OV3_API int ov_enum_bitmap_formats(OV3_FORMAT_CALLBACK callback, void* user);
// Fills the format part for the key: 1; an unknown key fills JPEG and gives 0.
OV3_API int ov_init_bitmap_format(int key, _OV3_IMAGE_FILE* file);
// Fills the format part from the table row at that index (an entry of a combo box filled by
// ov_enum_bitmap_formats): 1; an index outside the table fills JPEG and gives 0.
OV3_API int ov_run_bitmap_format_init(int row, _OV3_IMAGE_FILE* file);
// Both lower-case the caller's extension (without the dot) in place. The key of the row with that
// extension, JPEG's when none has it.
OV3_API int ov_get_bitmap_format_key(WCHAR* extension);
// Fills the format part of the row with that extension: 1; none matches: JPEG and 0.
OV3_API int ov_init_bitmap_format_by_ext(WCHAR* extension, _OV3_IMAGE_FILE* file);
OV3_API int ov_get_bitmap_format_by_ext(WCHAR* extension, _OV3_IMAGE_FILE* file);

// Writes the image of the request's render view (of the host's current document) with the request's
// writer; with a region in use only the region. Marks the document's image as written when the
// writer succeeded. The writer's result, 0 without a writer.
OV3_API int ov_write_raytrace_image(_OV3_IMAGE_FILE* file);
// Writes the walkabout view at the request's width and height. The writer's result, 0 without one.
OV3_API int ov_write_walkabout_image(_OV3_IMAGE_FILE* file);

// The process-wide walkabout frame buffer: width x height x 3 floats.
OV3_API int ov_init_walkabout_frame(int width, int height);
OV3_API int ov_term_walkabout_frame(void);
// Reads the walkabout view into the frame buffer, then copies it to the caller's rows (row r at
// r x stride bytes) as bytes blue, green, red. 0 without a frame buffer.
OV3_API int ov_get_walkabout_frame(int width, int height, BYTE* pixels, int stride);
