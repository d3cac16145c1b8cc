#pragma once
// The ray-trace settings of the current render document as the render host edits them: one module
// record, filled from the document, edited in the two-page settings sheet (output and quality) and
// stored back when the user confirms. The animation, panorama and sun-study sheets fill the same
// record from their own and reuse its quality page and output-size handling.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#ifndef OV4_API
#define OV4_API extern "C" __attribute__((visibility("default")))
#endif

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

// Flag values of the ray-trace flags the sheet shows or sets.
enum : int32_t {
  AC_RT_DEPTH_OF_FIELD = 128,
  AC_RT_DRAFT = 4096,
  AC_RT_INTO_VIEWPORT = 8192,
};

struct ac_rt_settings_record {
  int32_t width;       // pixels; -N: N times the image area (window) or the viewport
  int32_t height;
  int32_t flags;       // the document's ray-trace flags
  int32_t projection;  // 2, 3, 4 or 5
  int32_t quality;     // 1 to 5
  float aa_threshold;  // 0.9 after a load
  float jitter;        // 0 to 0.25
  int32_t reflections;  // 0 to 20
  int32_t refractions;  // 0 to 20
  float shadows;        // 0.85 after a load
  double focal_distance;  // core units
  float f_stop;           // 1 to 32
  float aspect;           // of the ray-trace view
  _OV3_RENDER_VIEW* view;  // the document's ray-trace view; null while another sheet uses the record
  int32_t viewport;        // 1 when the image goes into the drawing's viewport
  int32_t autosave_format;  // 0 none, 1 JPEG, 2 BMP, 3 Targa, 4 TIFF
  WCHAR autosave_name[260];
};

// The module's record.
OV4_API ac_rt_settings_record ac_rt_settings;

// Clears the record and fills it from the document (a width below -1 under the radiosity method
// first resets the document's size to -1 x -1). 1, 0 without a document.
OV4_API int ac_load_rt_settings(_OV3_DOCUMENT* doc);
// Writes the record into the document and its views, then regenerates or resizes the display. 1,
// 0 without a document.
OV4_API int ac_store_rt_settings(_OV3_DOCUMENT* doc);
// The settings sheet on the document: above 0 after OK (stored, and the drawing's settings written),
// 0 or less after Cancel (the document as it was).
OV4_API INT_PTR ac_rt_settings_sheet(HWND owner, _OV3_DOCUMENT* doc);
// The RENDER block of a settings file from and into the document; the block reader's result.
OV4_API int ac_save_render_block(FILE* file, _OV3_DOCUMENT* doc);
OV4_API int ac_apply_render_block(FILE* file, _OV3_DOCUMENT* doc);

// The output page (template 208) and the quality page (template 309).
OV4_API INT_PTR CALLBACK ac_rt_output_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
OV4_API INT_PTR CALLBACK ac_rt_quality_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// The image-size controls (radios 1191/1192, projection 1319, presets 231, width 234, height 235)
// on the record; a page calls it before its own handling. Nonzero when it took the message.
OV4_API int ac_rt_size_msg_handler(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// Refills the presets from the current size table and shows the size.
OV4_API int ac_fill_rt_size_presets(HWND page);

// The two check boxes of the output page the ray-trace start reads, and the mark a settings file
// loaded from the sheet leaves until the sheet opens again.
int& ac_rt_select_before_loading();
int& ac_rt_reload_whole_model();
int& ac_rt_reload_mark();

// A row of a frame-size preset table: its "^^NNNN" title key, width and height (-2 -2 the custom
// row); a table ends with the key "STOP".
struct ac_size_row {
  const WCHAR* key;
  int width, height;
};
// The window-mode sizes from the custom row on (without the viewport row), and the animation's
// frame-size presets.
const ac_size_row* ac_image_size_presets(void);
const ac_size_row* ac_movie_size_presets(void);
