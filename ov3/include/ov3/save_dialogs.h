#pragma once
// The core's save dialogs: a rendering into an image file, and a luminaire or a plant into a folder
// of a library. The save states live for the process, so the next save proposes the last place.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/library_browser.h"

struct _OV3_IMAGE_FILE;
struct _OV3_RENDER_VIEW;
struct _OV3_LUMINAIRE;
struct _OV3_PLANT;

// Asks for the file and format (and the JPEG quality) and writes the view's ray-trace image: 1 when
// the image was written, 0 when cancelled or when it could not be written.
OV3_API int ov_save_rendering(HWND window, _OV3_IMAGE_FILE* file, _OV3_RENDER_VIEW* view);

// The save-to-library dialog: 2 after OK (the state names library, key and record), 0 after Cancel.
OV3_API int ov_ui_save_light_as(HWND parent, int unused);
OV3_API int ov_ui_save_plant_as(HWND parent, int unused);
// Saves under the state's key, asking first when the record exists; nonzero when it was written.
OV3_API int ov_ui_save_light(HWND parent, _OV3_LUMINAIRE* luminaire);
OV3_API int ov_ui_save_plant(HWND parent, _OV3_PLANT* plant);
// The save states of the two kinds.
OV3_API _OV3_LIB_BROWSER* ov_light_save_state(void);
OV3_API _OV3_LIB_BROWSER* ov_plant_save_state(void);
