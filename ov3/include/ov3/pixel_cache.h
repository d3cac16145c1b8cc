#pragma once
// Pixel evaluation: a stored pixel of a view's image buffer unpacked, mixed from its surface,
// indirect and background parts with the view's settings, tone-mapped, quantised and dithered for
// the screen; a five-entry cache in front of it (neighbouring pixels of a rendered image are often
// identical); and the walk that fills a display rectangle from the image at a magnification and
// centre of projection through four pixel callbacks.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/image_buffer.h"

struct _OV3_RENDER_VIEW;

#define OV3_PIXEL_CACHE_ENTRIES 5
// A key is the 5-byte packed pixel and the 4 bytes that follow it in its row.
#define OV3_PIXEL_CACHE_KEY_BYTES 9

struct _OV3_PIXEL_CACHE_ENTRY {
  BYTE key[OV3_PIXEL_CACHE_KEY_BYTES];
  float rgb[3];  // evaluated display colour, 0..1
};

struct _OV3_PIXEL_CACHE {
  _OV3_PIXEL_CACHE_ENTRY entries[OV3_PIXEL_CACHE_ENTRIES];
  int valid[OV3_PIXEL_CACHE_ENTRIES];  // bit 0 once the entry has been written
  int last_written;                    // -1 when empty
  int last_hit;                        // -1 when empty
};

struct _OV3_IMAGE_DISPLAY;
typedef int (*OV3_DISPLAY_STEP_FN)(struct _OV3_IMAGE_DISPLAY* display, int outside);
typedef int (*OV3_DISPLAY_PIXEL_FN)(struct _OV3_IMAGE_DISPLAY* display);

// The walk record, filled by its user (usually on the stack) before ov_display_image.
struct _OV3_IMAGE_DISPLAY {
  BYTE* source;                 // the image buffer's pixel data
  BYTE* bits;                   // the DIB's first row
  BYTE* source_pixel;           // current source pixel
  BYTE* dest_pixel;             // current destination pixel
  int image_width;
  int image_height;
  double center[2];             // fractions of the image shown at the display centre
  int display_width;
  int display_height;
  double magnification;
  double inverse_magnification;
  int display_x;                // the walk's counters
  int display_y;
  int source_column_start;      // set by the walk
  int row_offset;               // Y0, set by the walk
  OV3_DISPLAY_STEP_FN next_pixel;
  OV3_DISPLAY_STEP_FN set_scanline;
  OV3_DISPLAY_PIXEL_FN get_pixel;
  OV3_DISPLAY_PIXEL_FN black_pixel;
  int source_steps[3];          // rows sampled on every pixel, on the 2-grid, on the 4-grid
  int dest_bytes;               // 1 for DIBs of fewer than 15 bits, else 3
  int replicate[2];             // m - 1 for a magnification m >= 1, else 0
  int replicate_counter[2];     // start at replicate + 1
  BYTE* current_row;            // signature byte of the source row in use
  _OV3_PIXEL_CACHE* cache;      // set by the walk
  struct _OV3_RENDER_VIEW* view;
  int dib_depth;                // bits per pixel
  int dib_row_length;           // bytes
  int column_offset;            // X0: display column of image column 0 is -X0; set by the walk
  int source_column;            // image column the current source pixel holds; set by the walk
};

// Results of ov_image_pixel_to_display_bytes for a position outside the image.
#define OV3_PIXEL_LEFT_OF_IMAGE (-1)
#define OV3_PIXEL_RIGHT_OF_IMAGE (-2)
#define OV3_PIXEL_BELOW_IMAGE (-3)
#define OV3_PIXEL_ABOVE_IMAGE (-4)

// A new empty cache, or null when out of memory; freeing answers 0 for null, else 1.
OV3_API _OV3_PIXEL_CACHE* ov_init_pixel_cache(void);
OV3_API int ov_term_pixel_cache(_OV3_PIXEL_CACHE* cache);
// The RGB of the first cached entry whose key equals the 9 bytes at the pixel (searched round from
// the last hit); 1 when found.
OV3_API int ov_pixel_cache_lookup(_OV3_PIXEL_CACHE* cache, const BYTE* pixel, float* rgb);
OV3_API int ov_pixel_cache_store(_OV3_PIXEL_CACHE* cache, const BYTE* pixel, const float* rgb);

// The display colour (0..1) of one unpacked pixel with the view's indirect, background and tone
// settings. 1.
OV3_API int ov_get_rgb_from_pixel_components(struct _OV3_RENDER_VIEW* view, const _OV3_PIXEL_COMPONENTS* components,
                                             float* rgb);
OV3_API int ov_evaluate_and_unpack_rt_pixel(struct _OV3_RENDER_VIEW* view, const BYTE* pixel,
                                            _OV3_PIXEL_COMPONENTS* components, float* rgb);
// The colour quantised to `bits` bits a channel, through the cache when one is given. 1.
OV3_API int ov_evaluate_rt_pixel_ex(struct _OV3_RENDER_VIEW* view, _OV3_PIXEL_CACHE* cache, const BYTE* pixel,
                                    int* out, int bits);
// 8 bits a channel as bytes red, green, blue. 1.
OV3_API int ov_evaluate_rt_pixel(struct _OV3_RENDER_VIEW* view, _OV3_PIXEL_CACHE* cache, const BYTE* pixel,
                                 BYTE* out);
// Cached evaluation of an already unpacked pixel. 1.
OV3_API int ov_get_pixel_rgb(struct _OV3_RENDER_VIEW* view, _OV3_PIXEL_CACHE* cache, const BYTE* pixel,
                             const _OV3_PIXEL_COMPONENTS* components, float* rgb);
// The pixel as written into a DIB of that depth at display position (x, y): 24 bits as blue, green,
// red; below 15 bits one index of the 216-colour palette; 15 to 23 bits as 5-bit channels shifted
// into the bytes of a 24-bit DIB.
OV3_API int rt_pixel_to_dib_color(struct _OV3_RENDER_VIEW* view, _OV3_PIXEL_CACHE* cache, const BYTE* pixel,
                                  BYTE* out, int x, int y, int depth);

// The four callbacks of an image view's walk.
OV3_API int set_raytrace_scanline(_OV3_IMAGE_DISPLAY* display, int outside);
OV3_API int next_raytrace_pixel(_OV3_IMAGE_DISPLAY* display, int outside);
OV3_API int get_raytrace_pixel(_OV3_IMAGE_DISPLAY* display);
OV3_API int raytrace_black_pixel(_OV3_IMAGE_DISPLAY* display);

// Fills the display rectangle of the record. 1.
OV3_API int ov_display_image(_OV3_IMAGE_DISPLAY* display);
// Display position of an image pixel (x, y). 1.
OV3_API int image_pixel_to_display_pixel(const _OV3_IMAGE_DISPLAY* display, const int* image_xy, int* display_xy);
// Red, green, blue (and with the alpha flag the coverage) of image pixel (x, y) as the display shows
// it: 1, 0 in a row not sampled yet, or one of the OV3_PIXEL_*_IMAGE codes outside the image.
OV3_API int ov_image_pixel_to_display_bytes(struct _OV3_RENDER_VIEW* view, int x, int y, BYTE* out,
                                            _OV3_PIXEL_CACHE* cache, int alpha);
