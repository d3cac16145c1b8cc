#pragma once
// The core's material library browser, the saving of materials into libraries, and the hook
// through which a host shows its own browser wherever the core's dialogs ask for a material.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/library_browser.h"

struct _OV3_MATERIAL;
struct _OV3_PREVIEW_INSTANCE;

// The modal browser. name (at least 512 characters) is a key in and out, may be empty; library (at
// least 260 characters) its library. 0 Cancel; 2 OK with a record chosen (both filled); 1 OK
// without one (both cleared).
OV3_API int ov_material_library(WCHAR* name, WCHAR* library, HWND parent);

// A host's browser: its document object (the one the current document carries), the parent and
// the two strings; nonzero with a non-empty name when a material was chosen.
typedef int (*OV3_MATERIAL_BROWSER_FN)(void* host_document, HWND parent, WCHAR* name, WCHAR* library);
// Null puts the core's own browser back. Returns 1.
OV3_API int ov_install_material_browser(OV3_MATERIAL_BROWSER_FN browser);
// What the core's dialogs call to ask for a material: the installed browser when there is one,
// else the core's. The installed browser's answer, or ov_material_library's.
OV3_API int ov_browse_material(HWND parent, WCHAR* name, WCHAR* library);

// The material editor's save. The state names the library (name and file) and the key.
// 0 not saved; 1 saved under the state's key; 2 saved after the save dialog.
OV3_API int ov_ui_save_material(HWND parent, _OV3_LIB_BROWSER* state, struct _OV3_MATERIAL* material);
// The save-to-library dialog: 2 after OK (the state names the place), 0 after Cancel.
OV3_API int ov_ui_save_material_as(HWND parent, _OV3_LIB_BROWSER* state, struct _OV3_MATERIAL* material);
// Adds the material under name to the library found by that name; 0 when it cannot be opened for
// writing or the record was not written.
OV3_API int ov_save_material(const WCHAR* name, const WCHAR* library, struct _OV3_MATERIAL* material);

// The save state the material editor passes to the saves: it lives for the process, so the next
// save proposes the last place.
OV3_API _OV3_LIB_BROWSER* ov_material_save_state(void);

// Releases the browser's kept materials, its previews and the library lists of the browser and of
// the material save state (the core's shut-down calls it). 1.
OV3_API int ov_term_material_ui(void);

// The browser's preview instances: the selection (0) and the kept slots (1), for a caller that
// waits on their passes.
OV3_API struct _OV3_PREVIEW_INSTANCE* ov_material_browser_preview(int kept);
