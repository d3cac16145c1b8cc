#pragma once
// What the environment sheet and its pages share inside the core.
#include <windows.h>

#include "core/core_state.h"

// The page kinds a document keeps as the page its sheets open at.
enum : int { kEnvPageMain = 0, kEnvPageImage = 1, kEnvPageClouds = 2, kEnvPageGround = 3, kEnvPageHaze = 4 };

// Centres the sheet the first time one of its pages starts, then gives the page its texts.
void ov_env_page_started(HWND page);
// Asks for the sheet to be made again with the pages the settings now call for, and closes it with OK.
void ov_env_reopen_sheet(HWND page);
// The bookkeeping every environment page shares: the page kind of its template, and the document's
// last page of this sheet kept whenever a page is shown. TRUE when the message was taken.
INT_PTR ov_env_page_message(HWND page, UINT message, LPARAM lparam);
// Writes a page kind into the document's field of the main or of the reflected sheet.
void ov_env_set_page_kind(bool reflected_sheet, int kind);

INT_PTR CALLBACK ov_env_main_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ov_env_haze_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ov_env_ground_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ov_env_image_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ov_env_clouds_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// 1 while the Clouds page's preview has its worker.
OV3_STATE int ov_env_clouds_preview_running();
// Set once a rendering of the preview has run both its passes; cleared as the next starts.
OV3_STATE HANDLE ov_env_clouds_preview_finished();
// The restart requests the page's changes have made since the preview's worker started.
OV3_STATE int ov_env_clouds_preview_requests();
// Called on the worker each time it has drawn a pass mark: 0 red for the coarse pass, 1 yellow for
// the fine; null hears nothing. A watcher that waits holds the worker there.
OV3_STATE void ov_env_clouds_preview_watch(void (*watch)(int pass));

// The background image page's placement panels (one open at a time, a modeless child of the page).
// The cylindrical and spherical panels' procedure.
INT_PTR CALLBACK ov_env_angles_panel(HWND panel, UINT message, WPARAM wparam, LPARAM lparam);
// What every panel does first: at WM_INITDIALOG it lies over the page's placeholder with its texts
// (false: the panel goes on with its own start); OK and Cancel free its handles' regions and go on
// to the page (true).
bool ov_env_panel_message(HWND panel, UINT message, WPARAM wparam, void (*free_regions)());
// A custom control of the panel given a procedure of its own; the control's previous one is kept
// for the messages the new one passes on.
void ov_env_panel_subclass(HWND panel, int id, WNDPROC procedure);
LRESULT ov_env_panel_control_default(HWND control, UINT message, WPARAM wparam, LPARAM lparam);
