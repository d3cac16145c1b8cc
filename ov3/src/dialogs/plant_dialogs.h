#pragma once
// What the plant editor, its component sheets and the plant library browser share: the pictures the
// previewer draws into, the season combo box's texts and the help topics.
#include <windows.h>

#include "ov3/dialogs.h"
#include "ov3/plant_previewer.h"

// A DIB section at a window's client size, for one of the previewer's views.
struct OvPlantPicture {
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
  int stride = 0, depth = 0, width = 0, height = 0;

  // Made once at the window's client size; true when there is a picture.
  bool make(HWND window) {
    if (bitmap) return true;
    RECT rc{};
    GetClientRect(window, &rc);
    width = rc.right - rc.left;
    height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0) return false;
    bitmap = ov_make_dib_section(&bits, &stride, &depth, width, height);
    return bitmap != nullptr;
  }
  void release() {
    if (bitmap) DeleteObject(bitmap);
    *this = OvPlantPicture{};
  }
  // One palette byte a pixel on screens of 14 bits or fewer, else blue, green, red.
  int bits_per_pixel() const { return depth == 8 ? 8 : 24; }
  int row_gap() const { return stride - width * (depth == 8 ? 1 : 3); }
};

// The plant editor's window while it is open (the sheets move the season combo box there).
HWND ov_plant_editor_window();
// Frees the editor's pictures, image list and menu.
void ov_plant_editor_release();
