#pragma once
// Camera animations: a named path through the drawing cut into segments, with the size, quality,
// lens, projection and exposure its frames are ray-traced with and the file they are written to.
// The dialogs, the animation window and the renderer share the records below; the drawing keeps
// an animation as a group "OV3_APATH_<name>" of a settings point and the segments' splines (and
// target points), and the CAD-thread operations here write, list, read and delete it and compute
// the camera of a frame.
#include <windows.h>

#include <cstdint>

#include "adscodes.h"

#ifndef OV4_API
#define OV4_API extern "C" __attribute__((visibility("default")))
#endif

// Output flags.
enum : uint32_t {
  kAnimImageFiles = 1,      // numbered image files instead of one AVI file
  kAnimNoDisplay = 2,       // frames not shown in the display window while rendering
  kAnimNoCalibration = 4,   // no exposure calibration: every frame samples its own
};
// Segment flags: bits 0-2 the exposure key, bit 3 a segment along a curve of the drawing.
enum : uint32_t { kSegExposureKey = 7, kSegFromCurves = 8 };

// A picked path point (drawing coordinates).
struct _OV3_PATH_POINT {
  _OV3_PATH_POINT* next;
  double point[3];
};

struct _OV3_ANIMATION;

struct _OV3_ANIMATION_SEGMENT {
  _OV3_ANIMATION_SEGMENT* next;
  _OV3_ANIMATION* animation;
  int32_t kind;            // 1 along the path, 2 at a target, 3 looking around, 5 along two curves
  uint32_t flags;
  double key_point[2][3];  // 1: the target (kind 2) or the first look-at point (kind 3); 2: the centre
  WCHAR name[64];
  int32_t frames;          // 1 .. 100000
  ads_name path_curve[2];  // the camera curve and, for kind 5, the target curve
  float start_lens, end_lens;
  int32_t point_count;     // the picked path points, in order
  _OV3_PATH_POINT* points;
};

struct _OV3_ANIMATION {
  WCHAR name[256];
  double path_start[3];
  _OV3_ANIMATION_SEGMENT* segments;
  uint32_t output_flags;
  int32_t width, height;
  int32_t rt_flags;
  int32_t quality;
  int32_t reflections, refractions;
  double jitter;
  double focal_distance;
  double f_stop;
  int32_t projection;
  double brightness;
  double contrast;
  double indirect;
  double ambient;
  int32_t tone_operator;
  WCHAR output_name[256];
  WCHAR image_format[16];
  int32_t number_width;
  int32_t current_frame;
  int32_t run_first, run_last, run_count;
  int32_t fps;
  uint32_t compressor;
  int32_t compressor_quality;
  double frame_camera[12];  // eye, right, up, backward (core coordinates)
  double lens;
  double frame_lens;
  // Kept with the drawing's copy only.
  ads_name settings_point;
  WCHAR movie_type[16];
  int32_t stored_value;
};

// ---- Records ----
// A zero-filled animation (ov_calloc), and a segment of it (not linked).
OV4_API _OV3_ANIMATION* ac_new_animation(void);
OV4_API _OV3_ANIMATION_SEGMENT* ac_new_animation_segment(_OV3_ANIMATION* animation, int kind, int from_curves);
OV4_API void ac_free_animation_segment(_OV3_ANIMATION_SEGMENT* segment);
// The segments and their points freed, the record left empty of them.
OV4_API void ac_free_animation_segments(_OV3_ANIMATION* animation);
OV4_API void ac_free_animation(_OV3_ANIMATION* animation);
// Appends a picked point (drawing coordinates).
OV4_API int ac_add_path_point(_OV3_ANIMATION_SEGMENT* segment, const double* point);
OV4_API int ac_animation_total_frames(const _OV3_ANIMATION* animation);
// The start lens of every segment from the one before it (the animation's lens for the first).
OV4_API void ac_chain_segment_lenses(_OV3_ANIMATION* animation);

// ---- The drawing side (CAD thread, host requests 900-906) ----
// 900: calls fn with the full key of every stored animation until it answers 0.
OV4_API int ac_list_animation_paths(int (*fn)(const WCHAR* key));
OV4_API int ac_pick_segment_path(_OV3_ANIMATION_SEGMENT* segment);     // 901
OV4_API int ac_store_animation(_OV3_ANIMATION* animation);             // 902
OV4_API int ac_read_animation(_OV3_ANIMATION* animation);              // 903
OV4_API int ac_animation_frame_camera(_OV3_ANIMATION* animation);      // 904
OV4_API int ac_delete_animation(const WCHAR* name);                    // 905
OV4_API int ac_pick_segment_curves(_OV3_ANIMATION_SEGMENT* segment);   // 906
// The arc of picked points: the point turned about the vertical line through the centre by the
// angle (radians) in 3 to 16 steps, appended to the segment's points.
OV4_API int ac_add_arc_points(_OV3_ANIMATION_SEGMENT* segment, const double* centre, const double* from,
                              double angle);
// Nonzero for the extended data of an entity of a stored animation: the value under key 5000 ORed
// with the one under 5100 (a text there counts as 1).
OV4_API int ac_path_xdata_mark(resbuf* chain);
