#pragma once
// The walkabout dialog: the preview camera (render view 0) placed while the preview redraws.
#include <windows.h>

#ifndef OV4_API
#define OV4_API extern "C" __attribute__((visibility("default")))
#endif

struct _OV3_DOCUMENT;

// The dialog on the document's view 0: 1 after OK (the camera kept and the document's settings
// stored in the drawing), 0 after Cancel (the camera and the six steps as they were).
OV4_API int ac_walkabout_dialog(_OV3_DOCUMENT* doc, HWND parent);
// The tab the dialog opens on: 0 Main, 1 Motion (the control window's navigation buttons ask for it).
int& ac_walkabout_initial_tab(void);
// 1 while the dialog's regeneration worker runs.
OV4_API int ac_walkabout_regenerating(void);

namespace ov4 {
struct HostParts;
void install_walkabout(HostParts& parts);
}  // namespace ov4
