#pragma once
// The progressive radiosity solver: lights, the daylight pass and then the brightest patches shoot
// their light into the radiosity meshes, on up to eight worker threads, in the background of the
// host. The light stays at the mesh vertices for the ray tracer and the displays.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/dialogs.h"
#include "ov3/light.h"
#include "ov3/radiosity_mesh.h"

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

#define OV3_MAX_RAD_THREADS 8
#define OV3_RAD_SHOOTERS 8
#define OV3_RAD_FINISHED_COMMAND 10000  // WM_COMMAND posted to the document's window

// Light kinds of the solver's own.
#define OV3_LIGHT_DAYLIGHT_PASS 7
#define OV3_LIGHT_SKY 8

// How ov_update_vertices maps vertex colours for a display.
struct _OV3_RAD_TONE {
  double scale;         // multiplier of the plain mapping
  double tone_param;    // exactly 1.0 linear; above 0 the view's tone operator; 0 or less log10 first
  int realistic;        // the display chose the tone-mapped mapping (not read here)
  double final_scale;   // last multiplier of every mapped colour
  int use_range;        // map [low, low + range] to 0..1 instead of multiplying by scale
  double low, high, range;
  double min_fraction, max_fraction;
};

// One entry of the shooter table: a patch side that holds unshot light.
struct _OV3_RAD_SHOOTER {
  struct _OV3_RMESH_ELEMENT* patch;
  int side;
  double key;           // luminance of the side's unshot power
  double power[3];
  struct _OV3_LIGHT light;  // the side as a light while it shoots
};

// A request for a solution; the caller keeps it until the solution has ended.
struct _OV3_RADIOSITY_ARGS {
  int mode;             // 1 new solution, otherwise continue
  int steps;            // shots the solution is to reach
  _OV3_PROGRESS_BAR step_bar;
  _OV3_PROGRESS_BAR residual_bar;
  struct _OV3_DOCUMENT* document;
  struct _OV3_RENDER_VIEW* view;
};

// One worker thread of a solution. The workers share every shot of a batch and the count and
// update between batches: the work of the run that they all take from is `crew`.
struct _OV3_RAD_WORKER {
  struct _OV3_DOCUMENT* document;
  HANDLE thread;
  int index;   // 0 .. count - 1; also the thread index of the worker's shadow rays
  void* crew;
};

// flags: 1 commit the batch (kind 0 patches into indirect light, 1 or 2 into direct light),
// 2 vertex colours as luminance, 4 map them through tone, 0x10 vertex colours as illuminance.
OV3_API int ov_update_vertices(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view, int flags, int kind,
                               struct _OV3_RAD_TONE* tone);
OV3_API int ov_compute_radiosity_ambient(struct _OV3_DOCUMENT* document);

// Offers a patch side to the document's shooter table (the first `count` entries): it goes in
// front of the first entry with a strictly smaller |key|. 1 when it was taken.
OV3_API int ov_rad_insert_shooter(struct _OV3_DOCUMENT* document, int count, struct _OV3_RMESH_ELEMENT* patch, int side,
                                  const double power[3]);
// Whether a leaf's light varies enough across side `side` to be subdivided.
OV3_API int ov_rad_needs_subdivision(const struct _OV3_RMESH* mesh, struct _OV3_RMESH_ELEMENT* leaf, int side);

// 1..8 stored, above 8 and -1 store 8, anything else changes nothing; the stored maximum.
OV3_API int ov_set_max_rad_threads(int n);
// Starts the solution in the background; 1.
OV3_API int ov_radiosity(struct _OV3_RADIOSITY_ARGS* args);
// Asks the running solution to pause and returns once it has ended; 1.
OV3_API int ov_pause_radiosity(struct _OV3_DOCUMENT* document, HWND parent);
