#pragma once
// The render statistics sheet of the control window: counts, memory, rays, radiosity and animation
// timing of the current render document, read-only.
#include <windows.h>

#ifndef OV4_API
#define OV4_API extern "C" __attribute__((visibility("default")))
#endif

// The five-page sheet, modal on the parent; the sheet's result.
OV4_API INT_PTR ac_show_statistics_sheet(HWND parent);

namespace ov4 {
struct HostParts;
// The sheet as the control window's command.
void install_statistics_sheet(HostParts& parts);
}  // namespace ov4
