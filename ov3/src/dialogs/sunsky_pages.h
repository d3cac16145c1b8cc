#pragma once
// What the pages of the sun and sky sheet share: the working copy they edit, the page the next
// sheet opens at, the centring of the sheet by the first page to start, and the page-private
// recompute message.
#include <windows.h>

#include "ov3/sunsky_data.h"

#define OV3_SUNSKY_RECOMPUTE (WM_USER + 1)

// The pages' own degree, full turn and one-degree step, which typed and stepped angles go by.
inline constexpr double kSunskyPageDegrees = 57.295827908797776;
inline constexpr double kSunskyTurn = 6.28318;
inline constexpr double kSunskyDegreeStep = 0.017453277777777776;

// Where the pointer is over a dial, from its centre, in halves of its width and height (whole
// pixels); false for a dial too small to have a centre.
bool ov_sunsky_dial_point(HWND figure, double* x, double* y);

// Every page's WM_INITDIALOG: the first page to start centres the sheet over the host; every page
// takes its texts from the string table.
void ov_sunsky_page_started(HWND page);
// The page becomes the one the next sheet opens at.
void ov_sunsky_remember_page(int index);
// True while the sun's position is set by hand (the working copy's FLAGS bit 0).
bool ov_sunsky_by_hand();
// The date page computed the sun: DATE of the working copy is now counted from 0.
void ov_sunsky_date_recomputed();
// The settings page read a file: the sheet closes with OK and opens again on the loaded values.
void ov_sunsky_reopen_after_load(HWND page);
// DATE of the working copy counted from 0, whether or not the date page recomputed it.
int ov_sunsky_day_from_zero();

// The place pages (Place, Settings, Colors) put into the open sheet after its page 0.
void ov_sunsky_add_place_pages(HWND sheet);

// The pages: date and time (275), place (272), settings (290), colours (276); and the city dialog
// (template 200).
INT_PTR CALLBACK ov_date_page_procedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ov_place_page_procedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ov_sunsky_settings_page_procedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ov_sunsky_colors_page_procedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// The city dialog edits the record in place: 1 after OK, 0 after Cancel.
INT_PTR ov_city_dialog(HWND parent, struct _OV3_CITY* city);
