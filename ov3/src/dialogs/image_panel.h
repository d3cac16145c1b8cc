#pragma once
// The image panel's procedure, shared by the bitmap dialog and the image-map sheet's Map page, and
// the one panel state those two show.
#include <windows.h>

#include "ov3/bitmap_dialogs.h"

// Passes a message of a dialog holding the panel's controls through the panel; nonzero when handled.
INT_PTR ov_image_panel_message(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, _OV3_IMAGE_PANEL* panel);
_OV3_IMAGE_PANEL* ov_bitmap_dialog_panel();
// Readies the bitmap dialog's panel for another opening on the image map: the old preview freed
// (the next may differ in size), the last preview colour chosen, the key colour's display bytes.
void ov_reset_bitmap_dialog_panel(struct _OV3_MAT_IMAGE* image);
// The same for a panel of the caller's own.
void ov_reset_image_panel(_OV3_IMAGE_PANEL* panel, struct _OV3_MAT_IMAGE* image);
// The list the dialogs read pictures into: the material document's when the object toolkit's hosts
// edit materials of a document with bitmaps cached, else none.
struct _OV3_BITMAP** ov_dialog_bitmap_list();
// Whether the pictures the dialogs read belong to the image maps that show them: no list holds them
// (neither the one above nor the temporary list), or bitmaps are not cached at all.
bool ov_dialog_owns_pictures();
