#pragma once
// The plant previewer: one thread per process that grows a copy of the definition shown and draws
// it as an outline (every branch segment and leaf as a coloured polyline) and, when allowed, as a
// small ray-traced picture against a sky colour. A newer request stops a running ray trace at its
// next row. The plant editor and the plant library browser drive it together with the exports
// below; the editor also gets each pass's statistics.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_PLANT;
struct _OV3_PLANT_COMPONENT;

// Request modes (bits): draw the outline view, draw the ray-traced view.
#define OV3_PLANT_PREVIEW_OUTLINE 1
#define OV3_PLANT_PREVIEW_RAYTRACE 2
// What a preview may allocate for the plant it grows (a lower limit of the host's applies instead):
// a large tree stops there, keeps what it grew and the editor says it reached the limit.
#define OV3_PLANT_PREVIEW_ALLOCATION_LIMIT (32 << 20)

// Starts the thread at the lowest priority for the document (its plant materials serve the
// generation). 1.
OV3_API int init_plant_previewer(struct _OV3_DOCUMENT* document);
// Stops the thread and waits for it. 1.
OV3_API int term_plant_previewer(void);
// The lock over the request and the pictures; hold it while reading a preview picture.
OV3_API int enter_plant_cs(void);
OV3_API int leave_plant_cs(void);
// Makes the plant current with no component selected and draws both views into the bitmap
// (row_gap: bytes after each row's pixels; bits_per_pixel below 15: one palette byte a pixel, else
// blue, green, red); the preview diameter becomes 0.8 x (minimum + maximum radius), at most 0.22. 1.
OV3_API int ov_pre_draw_plant(struct _OV3_PLANT* plant, HWND window, HBITMAP bitmap, void* bits, int row_gap,
                              int bits_per_pixel, int season);
// Asks for a pass of the mode; with wait, returns once the pass has ended, answering messages sent
// to the calling thread meanwhile (the previewer sends the editor its statistics). 1.
OV3_API int ov_SetTreePreviewEvent(int wait, int mode);
// Nonzero allows the ray-traced view; answers the flag.
OV3_API int ov_enable_tree_rt_preview(int flag);
// The ray-traced view's sky colour (red, green, blue). 1.
OV3_API int ov_set_plant_preview_sky_color(const unsigned char rgb[3]);
// Frees the previewer's copies, memory and event; the end of the core calls it. 1.
OV3_API int ov_plant_previewer_release(void);

// ---- What the plant editor and the library browser set directly -------------------------------------
// The definition shown (not owned) and its selected component (may be null).
OV3_API int ov_plant_previewer_set_plant(struct _OV3_PLANT* plant, struct _OV3_PLANT_COMPONENT* selected);
OV3_API int ov_plant_previewer_set_outline_target(HWND window, HBITMAP bitmap);
OV3_API int ov_plant_previewer_set_raytrace_target(HWND window, HBITMAP bitmap, void* bits, int row_gap,
                                                   int bits_per_pixel);
OV3_API int ov_plant_previewer_set_season(int season);
OV3_API int ov_plant_previewer_set_diameter(double diameter);
OV3_API int ov_plant_previewer_set_draw_leaves(int on);
// The plant editor's window, which gets each pass's statistics (null: none).
OV3_API int ov_plant_previewer_set_editor(HWND editor);
// Busy: from the start of a pass until the geometry is generated; pending: from a request until
// the end of its pass.
OV3_API int ov_plant_previewer_busy(void);
OV3_API int ov_plant_previewer_pending(void);

// The targets of both views, as the editor saves them before it opens and puts them back after.
typedef struct _OV3_PLANT_PREVIEW_TARGETS {
  HWND outline_window;
  HBITMAP outline_bitmap;
  HWND rt_window;
  HBITMAP rt_bitmap;
  void* rt_bits;
  int rt_row_gap;
  int rt_bits_per_pixel;
} _OV3_PLANT_PREVIEW_TARGETS;
OV3_API int ov_plant_previewer_get_targets(_OV3_PLANT_PREVIEW_TARGETS* targets);
OV3_API int ov_plant_previewer_put_targets(const _OV3_PLANT_PREVIEW_TARGETS* targets);
OV3_API int ov_plant_previewer_season(void);
// The plant's height as the last pass found it: the largest x for a creeping groundcover, minus the
// smallest y for a creeper, the largest z otherwise (core units).
OV3_API double ov_plant_previewer_height(void);
// Returns once the previewer is not busy, answering messages sent to the calling thread meanwhile.
// 1.
OV3_API int ov_plant_previewer_wait_idle(void);
// Marks the previewer busy, asks for a pass of the mode and returns once its generation is done (the
// ray trace may go on after). 1.
OV3_API int ov_plant_previewer_draw_and_wait(int mode);
