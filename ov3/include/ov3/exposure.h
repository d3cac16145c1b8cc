#pragma once
// How a rendering is exposed: the dialog that re-tones a shown image live and restores it on
// Cancel, the "#OV3 EXPOSURE" settings block of the hosts' settings files and of ".ex" files, and the
// window services the core's dialogs share with their host (theming, coming to the front).
#include <windows.h>

#include <cstdio>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

// The tone values of `view` (and, with radiosity, the document's radiosity ambient) in a modal
// dialog. In copy mode the values go to `second` and the radiosity solution is shown in it; else
// Apply re-tones `view` itself. 1 after OK, 0 after Cancel, which restores what the dialog changed.
OV3_API INT_PTR ov_adjust_exposure(HWND parent, struct _OV3_DOCUMENT* document, int copy_mode,
                                   struct _OV3_RENDER_VIEW* view, struct _OV3_RENDER_VIEW* second);

// The block's lines after its header line, which the caller has read: 1 when every line held its six
// numbers, 0 at a shorter line (what it held stays set) or when the view's exposure is locked
// (nothing is read then).
OV3_API int read_exposure_config_info(FILE* stream, struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view);
// The whole block, header line first; 1.
OV3_API int save_exposure_config_info(FILE* stream, struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view);

// Whether the host application draws themed windows; 1.
OV3_API int ov_SetThemedApp(int themed);
// Gives a dialog the tab texture of a property page when the host is themed: what the theme
// library's EnableThemeDialogTexture answers, or 0 (not themed, or no theme library).
OV3_API int ov_SetDialogBackgroundAsPropertyPage(HWND dialog);
