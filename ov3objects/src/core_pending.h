#pragma once
// Core services that the toolkit calls and the core does not offer yet: a few process-wide
// switches. Each is the contract the toolkit relies on, answered here by a small stand-in that
// keeps the state the contract promises (a dialog answers Cancel, as a non-interactive run would).
// When the core provides one of them, its declaration here goes and the core's header takes its
// place.
#include <windows.h>

#include <cstdio>

#include "ov3/background.h"
#include "ov3/bitmap.h"
#include "ov3/colour.h"
#include "ov3/colour_controls.h"
#include "ov3/dialogs.h"
#include "ov3/exposure.h"
#include "ov3/light.h"
#include "ov3/material_browser.h"
#include "ov3/plant_editor.h"
#include "ov3/plant_previewer.h"
#include "ov3/radiosity.h"
#include "ov3/save_dialogs.h"
#include "ov3/screen_frustum.h"
#include "ov3objects/light_services.h"

struct _OV3_DOCUMENT;
struct _OV3_LUMINAIRE;
struct _OV3_RMESH;
struct _OV3_RENDER_VIEW;
struct _OV3_IMAGE_FILE;

int ov_set_no_bitmap_caching(int off);
int ov_no_bitmap_caching();

// The core's light property sheets, one per kind. The toolkit binds them by name from the core
// (and, for a program that brings sheets of its own, from the program); while neither has one, a
// sheet answers Cancel (0) and leaves the record alone, as a non-interactive run would.
typedef int (*OV3_LIGHT_SHEET_FN)(_OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* light);
