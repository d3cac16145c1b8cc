#pragma once
// The core's material editor, the decal editor and their settings.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_MATERIAL;
struct _OV3_DECAL;

// Edits *material (a new default material when null) in the modal editor. The three strings (256,
// 768 and 512 characters: library file path, library name, material key) are copied in when not
// null and copied back after OK. After OK *material is the material of the current preview slot and
// the result is nonzero; after Cancel *material is an untouched copy of what was passed and the
// result is 0. Materials the editor no longer needs are freed.
OV3_API int ov_edit_material(HWND parent, struct _OV3_MATERIAL** material, WCHAR* library_path, WCHAR* library_name,
                             WCHAR* material_name);
// Nonzero (the initial state): OK saves through ov_ui_save_material before the editor closes.
// Returns the flag.
OV3_API int ov_set_matlib_interactive_save(int flag);

// Edits the decal in the three-page decal sheet (its picture and mask, settings, finish). 1 after
// OK; after Cancel the decal is as it was.
OV3_API int ov_edit_decal(HWND parent, struct _OV3_DECAL* decal);
// Nonzero hides the sheet's button that lets the host place the decal in the drawing. Returns 1.
OV3_API int ov_no_decal_adjust_button(int hide);
