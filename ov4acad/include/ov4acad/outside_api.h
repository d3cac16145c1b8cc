#pragma once
// The render host's interface for other modules of the CAD program, bound by name: one dispatcher
// that runs a named operation on a record the caller owns, and the drawing's units. "A" records hold
// 8-bit text in the system code page, "W" records UTF-16 text; text fields are fixed arrays.
#include "ov4acad/xdata.h"

#include <cstddef>
#include <cstdint>

// get_version.
struct ac_api_version {
  int32_t unused;
  int32_t major, minor, build;
};

// material_library_A / _W: the browser's starting selection on entry, the choice on return.
struct ac_api_library_A {
  HWND parent;
  char material[1024];
  char library[256];
};
struct ac_api_library_W {
  HWND parent;
  WCHAR material[1024];
  WCHAR library[256];
};

// set_layer_material_* / get_layer_material_*.
struct ac_api_layer_material_A {
  char layer[256];
  char material[1024];
  char library[256];
};
struct ac_api_layer_material_W {
  WCHAR layer[256];
  WCHAR material[1024];
  WCHAR library[256];
};

// get_object_xdata_*: which parts to build (flags) and their values; the built chain comes back in
// result, the caller's to release with its own operations.
enum {
  AC_XDATA_MATERIAL = 0x1,
  AC_XDATA_MAPPING = 0x2,
  AC_XDATA_OBJECT_FLAG_80 = 0x4,  // object flags 0x80
  AC_XDATA_OBJECT_FLAG_4 = 0x8,   // object flags 4
  AC_XDATA_OBJECT_FLAG_1 = 0x10,  // object flags 1, unless 4 is asked for
};
struct ac_api_object_xdata_W {
  int32_t flags;
  resbuf* result;
  int32_t assignment;  // 3: the material is named with its library
  WCHAR material[1024];
  WCHAR library[256];
  int32_t mapping_type;
  double mapping_z_axis[3];
  double mapping_rotation;
  double mapping_offset[3];
  double mapping_scale[3];
};
struct ac_api_object_xdata_A {
  int32_t flags;
  resbuf* result;
  int32_t assignment;
  char material[1024];
  char library[256];
  int32_t mapping_type;
  double mapping_z_axis[3];
  double mapping_rotation;
  double mapping_offset[3];
  double mapping_scale[3];
};

// raytrace: the ray trace an outside program asks for. The document's settings take these values
// for the trace and get their own back when it ends; the image is written to output_file (8-bit
// text, the format by its extension) when one is named. The operation's result is 1 when the trace
// finished (and the file, when named, was written), 0 when it was stopped or failed.
struct ac_api_raytrace_request {
  int32_t width, height;   // pixels; a negative width: a multiple of the window
  int32_t flags;           // the document's ray-trace flags
  int32_t quality;         // 1 to 5
  double focal_distance;
  double f_stop;
  double jitter;
  int32_t reflections, refractions;
  float brightness, contrast;
  double exposure;         // the document's second exposure value
  double eye[3];           // core units
  double direction[3];     // from the eye towards the scene
  double lens;             // millimetres
  int32_t projection;      // of the ray-trace view: 2 to 5
  int32_t sun_flags;       // added to the daylight flags when the sun is on
  char output_file[260];
};

// The spherical panorama settings record: 1440 bytes, laid out by the panorama session. The fields
// the render host fills and edits sit at fixed offsets; the rest belongs to the callers and is kept.
#define AC_PANORAMA_SETTINGS_BYTES 1440
struct ac_spherical_panorama_record {
  uint8_t caller_head[260];
  int32_t projection;            // 5: spherical
  uint8_t caller_gap[24];
  double view_direction[3];
  double horizontal_extent;      // radians
  double vertical_extent;        // radians
  double angle_value;            // the callers' own
  int32_t width, height;         // pixels, 32 to 10000 as the dialog shows them
  int32_t raytrace_flags;
  int32_t quality;
  float jitter;
  int32_t reflections, refractions;
  double focal_distance;
  float f_stop;
  float further_value;           // the callers' own
  double brightness;             // -5 to 5
  double contrast;               // 0.001 to 0.999
  double ambient;                // 0 to 2
  int32_t option_bits;           // bit 1: radio 1246 (set) or 1247 (clear)
  int32_t display_bits;          // bit 0: the size controls hidden
  uint8_t caller_tail[AC_PANORAMA_SETTINGS_BYTES - 416];
};
static_assert(sizeof(ac_spherical_panorama_record) == AC_PANORAMA_SETTINGS_BYTES);
static_assert(offsetof(ac_spherical_panorama_record, projection) == 260);
static_assert(offsetof(ac_spherical_panorama_record, view_direction) == 288);
static_assert(offsetof(ac_spherical_panorama_record, width) == 336);
static_assert(offsetof(ac_spherical_panorama_record, focal_distance) == 368);
static_assert(offsetof(ac_spherical_panorama_record, brightness) == 384);
static_assert(offsetof(ac_spherical_panorama_record, display_bits) == 412);

// Runs the named operation (names compared exactly) between the host's entry and exit: its result,
// -1 for a name of none. first is the caller's resbuf operations table (ac_rb_ops) for the two
// get_object_xdata operations, unused by the others.
OV4_API int ovacad_api_dispatch(intptr_t first, const char* name, void* second);
// Unit kind (0 metre, 1 millimetre, 2 centimetre, 3 inch, 4 foot) and user scale into the current
// document, then the settings stored: 1. -1 keeps the units and only stores; any other kind answers
// 0 and changes and stores nothing.
OV4_API int ovacad_api_set_scale(int32_t units, double scale);
