#pragma once
// Radiance pictures (".hdr"): high-dynamic-range images read into and written from an image buffer,
// keeping its linear, unbounded colours.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/image_buffer.h"

// Called every 16th scanline while a picture is read: kind 1, fraction of the scanlines read.
typedef void (*OV3_RADIANCE_PROGRESS)(void* user, int kind, double fraction);

// The largest picture the reader takes: each side at most OV3_RADIANCE_MAX_SIDE pixels and at most
// OV3_RADIANCE_MAX_PIXELS pixels in all.
#define OV3_RADIANCE_MAX_SIDE 65536
#define OV3_RADIANCE_MAX_PIXELS (1 << 27)

// Reads the picture into the buffer: packed kind, the file's size, no planes, every row fully
// sampled; the buffer's previous pixel data is freed. A file that cannot be opened, has no valid
// resolution line or states a size beyond the bounds (or beyond what the file could hold) gives 0
// and leaves the buffer as it was. A scanline that does not decode ends the reading with 1: the rows
// not read stay black.
OV3_API int ov_read_radiance_file(const WCHAR* path, _OV3_IMAGE_BUFFER* buffer, OV3_RADIANCE_PROGRESS progress,
                                  void* user);
// Writes the buffer's image (surface plus background light) as a run-length encoded picture, top row
// first. 1 when the whole picture was written, 0 when the file could not be created or written.
OV3_API int ov_write_radiance_file(const WCHAR* path, _OV3_IMAGE_BUFFER* buffer);

