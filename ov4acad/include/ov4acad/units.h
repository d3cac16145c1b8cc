#pragma once
// The drawing's units (type and factor, from which the render document's scale follows), asked for
// the first time a drawing is rendered and on request, with the registry defaults that prefill the
// question; and the small dialogs that ask for an elevation, or an elevation and two dimensions,
// against the floor elevation.
#include <windows.h>

#include "ov4acad/xdata.h"

#include <cstdint>

struct _OV3_DOCUMENT;

// 1 when the units were set without asking or confirmed, 0 when the dialog was cancelled (the
// document keeps the values it was shown).
OV4_API int ac_choose_units(HWND parent, _OV3_DOCUMENT* doc);
// The units dialog on the document's units: 1 OK (the settings are stored), 0 Cancel.
OV4_API int ac_edit_units(HWND parent, _OV3_DOCUMENT* doc);
// After a script changed the unit keys: 0 when the current document's unit type is negative, else
// the scale follows from the table and the geometry is reloaded. 1.
OV4_API int ac_apply_document_units(void);
// Ask for a world elevation (shown against the floor elevation); both buttons keep what was
// entered. 1.
OV4_API int ac_ask_elevation(HWND parent, double* elevation, const WCHAR* title);
OV4_API int ac_ask_elevation_and_dimensions(HWND parent, double* elevation, double* first, double* second,
                                            const WCHAR* title, const WCHAR* first_label, const WCHAR* second_label);
OV4_API int ac_ask_elevation_and_dimensions_default(HWND parent, double* elevation, double* first, double* second,
                                                    const WCHAR* title);
// Non-zero when the document's units are inches or feet.
OV4_API int english_units(_OV3_DOCUMENT* doc);

namespace ov4 {

// The render host's resource module (acad\bin\ov3acres), loaded at its first start.
HMODULE resource_module();
void set_resource_module(HMODULE module);
// Its icon module (common\bin\ov3icons), loaded with it.
HMODULE icon_module();
void set_icon_module(HMODULE module);

}  // namespace ov4
