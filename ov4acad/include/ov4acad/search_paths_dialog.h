#pragma once
// The search paths and options sheet of the control window: the core's three path lists and the
// radiosity warning switch, stored when the user confirms.
#include <windows.h>

#ifndef OV4_API
#define OV4_API extern "C" __attribute__((visibility("default")))
#endif

// The sheet (Paths and General pages); its result (above 0 after OK).
OV4_API int ac_search_paths_dialog(HWND parent);
// The path-edit dialog on the sheet's path buffer; IDOK or IDCANCEL.
OV4_API int ac_edit_path_dialog(HWND parent);
// The list kind the Paths page shows (1 general search, 2 library search, 3 output); it outlives
// the sheet.
OV4_API int ac_search_path_kind(void);

#include <cstddef>

namespace ov4 {
struct HostParts;
// The sheet's reading of the "WARNING_RADIOSITY" value (at most 512 bytes of UTF-16 text, terminated
// or not): its leading whole number, or 1 when the text does not start with one.
unsigned search_switch_value(const BYTE* bytes, size_t size);
// The sheet as the control window's command.
void install_search_paths_dialog(HostParts& parts);
}  // namespace ov4
