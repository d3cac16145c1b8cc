#pragma once
// The drawing's own render settings: units and scale, heights, render method, ray-trace and
// radiosity settings, exposure defaults, environment, sun and sky, motion steps and the last render
// camera. They live as keyed values (application "Orvista3") on the block table record of the hidden,
// empty block "OV3_INFO", which one insert on layer "0" keeps in the drawing. One key table drives
// both the reader and the writer; it is the file format of the store.
#include <windows.h>

#include "adscodes.h"
#include "ov4acad/xdata.h"

#include <cstdint>

struct _OV3_DOCUMENT;

// What the render host keeps of a render document's settings beside the core's own fields.
struct ac_doc_settings {
  double unit_factor;         // 1002: units of the unit type per drawing unit
  int32_t doc_int;            // 1004, kept for the core
  double floor_elevation;     // 1020, drawing units
  double light_height;        // 1021, drawing units
  double eye_height;          // 1022, drawing units
  int32_t int_1041;           // kept for the core
  double facet_tolerance;     // 1042, recomputed at every load; never stored
  double real_1050;           // kept for the core
  float default_brightness;   // 1060-1062: exposure of new views
  float default_contrast;
  float default_indirect;
  int32_t default_tone;       // 1070
  float speed_factor;         // 1133: motion speed factor
  int32_t radiosity_flags;    // 1200
  int32_t radiosity_ints[2];  // 1203, 1204, kept for the core
  int32_t raytrace_int;       // 1303, kept for the core
  double raytrace_real;       // 1306, kept for the core
  double ambient_second;      // 1308: the ambient dialog's second value
  double noise[3];            // 1321-1323 (1320 is the document's jitter)
  int32_t auto_save;          // 1510
  WCHAR auto_save_name[260];  // 1511
  // The first render view's values kept for the core.
  double view_reals[2];       // 1106, 1108
  int32_t view_int;           // 1150
  float view_triple[3];       // 1151
  double view_aspect;         // default height / width of the last view, -1 for the window's
  double rt_view_aspect;      // the same of the ray-trace view, as the ray-trace settings left it
};

// The image sizes the render settings remember per projection: the plain size, the viewport size,
// projection 4 and projection 5 (width, height each).
struct ac_image_sizes {
  int32_t plain[2];
  int32_t viewport[2];
  int32_t projection4[2];
  int32_t projection5[2];
};

// Fills the render document from the store, making the store first when the drawing has none.
// keep_axes 0 (first use): the last view's side axes are rebuilt from its direction. Returns 1.
OV4_API int ac_read_doc(_OV3_DOCUMENT* doc, int keep_axes);
// Writes every key from the document and redefines the block; 1, 0 without a drawing.
OV4_API int ac_store_doc(_OV3_DOCUMENT* doc);
// The host's settings record of the render document (made with the table's defaults on first use):
// the values of keys 1002, 1020-1022, 1060-1062, 1070, 1510 and 1511 live here, nowhere else.
OV4_API ac_doc_settings* ac_get_doc_settings(_OV3_DOCUMENT* doc);
// Bit 0 of the last-view flags (key 1100) of the most recent read.
OV4_API int ac_is_last_view_present(void);
// Asks for the units while the document has none chosen, then stores the settings. Returns 1.
OV4_API int ac_ensure_units(_OV3_DOCUMENT* doc);
// The "Orvista3" chain of the block table record "OV3_INFO", making the block and its insert, or the
// insert alone, when missing. The caller releases it; null without a drawing.
OV4_API resbuf* ac_get_info_block(void);
// Unit type (0 metre .. 4 foot) and factor into the document with its scale and inverse: 1; a type
// of -1 (or outside the table) changes nothing and answers 0.
OV4_API int ac_set_document_units(_OV3_DOCUMENT* doc, int type, double factor);
// Clears the current document's background-image bits (values 1 and 0x80), resets both image
// records and stores the settings: 1, 0 without a current document.
OV4_API int ac_reset_background(void);
// The registry's "CITY" (at most 255 characters) into buf (256 units); empty without it. 1.
OV4_API int ac_read_city(WCHAR* buf);

namespace ov4 {

// The host's settings record of a render document (made with the table's defaults on first use) and
// its end with the document.
ac_doc_settings* doc_settings(_OV3_DOCUMENT* doc);
void forget_doc_settings(_OV3_DOCUMENT* doc);
ac_image_sizes& remembered_image_sizes();
// Metres of one unit of the unit type; 0 outside the table.
double unit_metres(int type);

}  // namespace ov4
