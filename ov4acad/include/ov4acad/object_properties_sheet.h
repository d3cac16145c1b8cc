#pragma once
// The object properties sheet: the render properties of the entities of a selection, edited in one
// module-level record on the main, meshing, mapping, decals (one entity only) and self-luminance
// pages, and written to every entity when the sheet ends with OK.
#include <windows.h>

#include "ov4acad/object_properties.h"

// Opens the sheet for the entities of the selection: 0 for an empty selection, else the sheet's
// result (positive after OK). The decal and wave lists read for one entity are freed when the sheet
// ends, after the write or after Cancel.
OV4_API INT_PTR ac_object_properties_sheet(HWND parent, const ads_name selection);

// The record the open sheet's pages edit in place.
ac_object_properties& ac_sheet_record();

// The decals page (template 320): the one entity's decal and wave lists in the sheet's record.
INT_PTR CALLBACK ac_decals_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
