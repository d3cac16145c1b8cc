#pragma once
// What the pages of the sun and sky sheet share: the working copy they edit, the page the next
// sheet opens at, the centring of the sheet by the first page to start, and the page-private
// recompute message.
#include <windows.h>

#include "ov3/sunsky_data.h"

#define OV3_SUNSKY_RECOMPUTE (WM_USER + 1)

// Every page's WM_INITDIALOG: the first page to start centres the sheet over the host; every page
// takes its texts from the string table.
void ov_sunsky_page_started(HWND page);
// The page becomes the one the next sheet opens at.
void ov_sunsky_remember_page(int index);
// True while the sheet shows the pages of the by-hand mode.
bool ov_sunsky_by_hand();

// The place page (template 272) and the city dialog (template 200).
INT_PTR CALLBACK ov_place_page_procedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// The city dialog edits the record in place: 1 after OK, 0 after Cancel.
INT_PTR ov_city_dialog(HWND parent, struct _OV3_CITY* city);
