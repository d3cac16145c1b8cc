#pragma once
// Drawings of the previous product generation: their render data lives in the extended data of
// application "RT_QZT" (a hidden insert "RT_DEFS$$" with the drawing-wide settings, light symbols
// "LT_*", plants marked by a plant name, and material, mapping, decal and wave values on any
// entity). The conversion reads it and writes the current generation's records beside it; the old
// data stays in place, so a second conversion writes the same values again.
#include <windows.h>

#include "adscodes.h"
#include "ov4acad/xdata.h"

#include <cstdint>

// Steps of the selection word, run in this order after the units step.
enum : int {
  AC_CONVERT_LAYER_MATERIALS = 0x01,
  AC_CONVERT_LIGHTS = 0x02,
  AC_CONVERT_OBJECT_DATA = 0x04,
  AC_CONVERT_ENVIRONMENT = 0x08,
  AC_CONVERT_PLANTS = 0x10,
};

// Host request 800 on the CAD thread: the steps of the preset selection word (taken once), or of
// dialog 182 when none is preset; the dialog's result (1 OK, 0 cancel), 0 with a preset word.
OV4_API int ac_convert_previous_drawing(HWND parent);
// The render window's side: request 800 posted and waited for with messages pumped, the progress
// window closed, the two windows' enabled states put back; the request's result.
OV4_API int ac_run_conversion_request(HWND window);

// The steps; each answers 0 when the drawing holds nothing for it.
OV4_API int ac_convert_units(void);
OV4_API int ac_convert_layer_materials(void);
OV4_API int ac_convert_lights(void);
OV4_API int ac_convert_object_data(void);
OV4_API int ac_convert_environment(void);
OV4_API int ac_convert_plants(void);

// A block name as 8-bit text reduced to its base: what follows its rightmost '|', or its rightmost
// '$' that is neither the first character nor between two further '$' ("RT_DEFS$$" gives "",
// "X$0$LT_SPOT" gives "LT_SPOT"). Cut to size - 1 bytes.
OV4_API void ac_base_block_name(const WCHAR* name, char* out, int size);

// The libraries the last steps named but that could not be opened, in the order first named
// (shown in dialog 205 at the end of a conversion, and emptied then).
struct ac_missing_library {
  ac_missing_library* next;
  WCHAR name[260];
};
const ac_missing_library* ac_missing_libraries(void);
void ac_free_missing_libraries(void);
