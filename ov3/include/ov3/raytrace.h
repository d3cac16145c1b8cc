#pragma once
// The full ray trace of a render view: the host's request, the preparation before it, the main
// ray-trace thread with its pre-pass and three passes of growing resolution, the worker threads
// that trace one band of rows each, pausing, the thread settings and the ray-trace ambient.
//
// Row 0 of the traced area is the bottom row. The traced area is the image plus a margin: width + 4
// by height + 4 pixels.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"

struct _OV3_IMAGE_BUFFER;

// Request flags.
#define OV3_RT_PROGRESSIVE 0x1  // the progressive preview takes the request
#define OV3_RT_REGION 0x2       // only the request's region is traced
#define OV3_RT_HOSTFUNCS 0x8    // the host-functions switch is on while the trace runs

// The document's ray-trace flags that the passes read.
#define OV3_RT_TWO_PASS 0x1000  // no final pass: the image ends at the 2 x 2 pass

// The document's ray-trace status bits.
#define OV3_RT_STATUS_PREPASS 0x1
#define OV3_RT_STATUS_FINISHED 0x2
#define OV3_RT_STATUS_REGION 0x8

// Pass kinds of a band (and the row marks they leave; the pre-pass marks its rows 255).
#define OV3_PASS_PREPASS (-1)
#define OV3_PASS_GRID4 1
#define OV3_PASS_GRID2 2
#define OV3_PASS_FULL 3

// Stages of host_progress kind 1.
#define OV3_STAGE_PAUSED (-1)
#define OV3_STAGE_PROGRESS 1
#define OV3_STAGE_FINISHED 2
#define OV3_STAGE_PREPASS_DONE 3
#define OV3_STAGE_FIRST_PASS 10
#define OV3_STAGE_FIRST_PASS_DONE 20
#define OV3_STAGE_LAST_PASS 30

// The command posted to the document's progress window when a ray trace ends on its own.
#define OV3_RT_DONE_COMMAND 10001

#define OV3_MAX_RAYTRACE_THREADS 8

// The host's request. The host allocates and owns it and keeps it alive until the trace has ended.
struct _OV3_RAYTRACE_ARGS {
  int kind;                        // 1
  int flags;                       // OV3_RT_*
  _OV3_PROGRESS_BAR progress;      // fraction, "%i%%" text and the bar control the trace updates
  _OV3_DOCUMENT* document;
  _OV3_RENDER_VIEW* view;
  double region[4];                // left, top, right, bottom as fractions 0..1 (OV3_RT_REGION)
  int bounces[2];                  // copies of the document's reflection and refraction limits
  int result;                      // 1 once the trace was started
};

// One worker thread. The array of them hangs in the document for the length of one trace.
// Each record on cache lines of its own: a worker writes its record while the main thread hands
// bands to the others.
struct alignas(64) _OV3_RT_WORKER {
  _OV3_DOCUMENT* document;
  _OV3_RENDER_VIEW* view;
  int index;
  HANDLE thread;
  HANDLE go;                       // auto-reset: one signal per band
  HANDLE done;
  double x_start;                  // the band, in pixel units of the traced area
  double y_start;
  double x_end;
  double y_end;
  double x_step;
  double y_step;
  int block_width;                 // the previous pass's grid, whose pixels this band skips (0: none)
  int block_height;
  int traced_width;                // image width + 4
  int traced_height;               // image height + 4
  int pass_kind;                   // OV3_PASS_*
  int row_mark;                    // written as the signature of every row of the band
  int buffer_size;                 // rows per band x traced width
  _OV3_IMAGE_BUFFER* image;
  int* stats;                      // the view's ray statistics
  void* sample_buffers[2];         // owned; freed when the worker is stopped
  int stop;
  double bounds[4];                // sample-position bounds: minimum x, y, maximum x, y
  // The primitive each coarse sample hit. The coarse passes trace only pixels of even row and
  // column, so there is one entry per 2 x 2 pixels: (row / 2) * ((traced width + 1) / 2) + column / 2.
  // A pixel slot of the image is too narrow for a pointer here, so the final pass finds the objects
  // its seeds hit in this plane instead. Owned by the main thread.
  struct _OV3_PRIM** hits;
  // The sweep whose bands the worker takes in turn with the others, set by the main thread before
  // it signals go.
  struct OvBandSchedule* schedule;
};

// Starts the ray trace of the request's view on the core's threads and returns at once: 1 when the
// trace was started, -2 when no image buffer could be made (nothing started), 0 when its thread could
// not be started or the request asks for the progressive preview, which this core does not offer.
OV3_API int ov_raytrace(_OV3_RAYTRACE_ARGS* args);
// The preparation of ov_raytrace without starting anything, for hosts that trace single rays. 1.
OV3_API int ov_init_raytrace(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view);
// Asks a running ray trace to stop, with a notification box owned by `owner`, and waits until it
// has ended. 1.
OV3_API int ov_pause_raytracing(_OV3_DOCUMENT* document, HWND owner);

// Thread settings, read when a trace starts.
OV3_API int ov_set_max_raytrace_threads(int n);
OV3_API int ov_set_raytrace_threads_foreground(int on);
OV3_API int ov_rt_skip_preprocess(int on);
// The next full trace stops after its pre-pass and exposure calibration. 1.
OV3_API int ov_set_calibration_frame(int on);

// The main thread's body (the request); 0 when it ended early.
OV3_API unsigned ov_raytrace_main_thread(void* args);
// A worker's body (its _OV3_RT_WORKER).
OV3_API unsigned ov_raytrace_worker(void* worker);
// Makes n workers for bands of `rows` rows of a traced area `traced_width` wide; null when a record,
// an event or a thread could not be made (the ones made are stopped again).
OV3_API _OV3_RT_WORKER* ov_start_raytrace_workers(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, int n,
                                                  int rows, int traced_width);
OV3_API int ov_stop_raytrace_workers(_OV3_DOCUMENT* document, int n);
OV3_API int ov_set_raytrace_worker_priority(_OV3_DOCUMENT* document, int lowest);

// The ray-trace ambient of the document's lights, stored process-wide and returned in out (may be
// null). 1.
OV3_API int ov_compute_raytrace_ambient(_OV3_DOCUMENT* document, float* out);
// The ambient the last preparation computed. 1.
OV3_API int ov_get_raytrace_ambient(float out[3]);

// The row the display marks as being traced, under the view's row lock; -1 for none.
OV3_API int ov_set_view_traced_row(_OV3_RENDER_VIEW* view, int row);

// 1 while a full ray trace runs: only then are finished images handed to host_display_raytrace.
OV3_API int ov_external_display_valid(void);

// The progressive preview: 1 once a preview has covered the whole window (cleared whenever the
// display thread handles a message); a preview stops through the document's pause request, so
// ov_pause_preview_rt does nothing.
OV3_API int ov_is_preview_image_valid(void);
OV3_API int ov_pause_preview_rt(struct _OV3_RENDER_VIEW* view);
