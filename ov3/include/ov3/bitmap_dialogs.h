#pragma once
// Choosing and showing pictures in the core's dialogs: the file chooser (a host may answer in its
// place), pictures as DIB sections, the format combo box, the image panel with its preview and mask
// controls, the bitmap dialog, and the list of a material's image maps with the sheet that edits one.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/image_file.h"

struct _OV3_BITMAP;
struct _OV3_MAT_IMAGE;
struct _OV3_MATERIAL;
struct _OV3_PREVIEW_INSTANCE;

// What an image panel shows: the picture of an image map reduced into the preview control, its
// masked pixels painted in the preview colour on request. The bitmap dialog keeps one of these; a
// caller of bitmap_msg_handler_ex keeps its own, zero-filled before the dialog opens.
typedef struct _OV3_IMAGE_PANEL {
  unsigned flags;          // bit 0: paint masked pixels in the preview colour
  float preview_color[3];  // linear
  int preview_bytes[3];    // the preview colour as display bytes
  HBITMAP preview;         // made on first use at the preview control's client size
  void* preview_bits;
  int preview_depth;       // 8, 15 or 24
  int preview_stride;
  double factor;           // every factor-th pixel of every factor-th row is shown
  _OV3_IMAGE_FILE file;
  struct _OV3_MAT_IMAGE* image;
} _OV3_IMAGE_PANEL;

// The chooser of a picture file. A host that answers host_select_bitmap decides first (above 0
// chosen, -1 the core's own dialog, 0 cancelled). The format follows the filter (1: all images, by
// the extension), and the path is given the format's own extension; a path that would not fit the
// descriptor is refused. With a bitmap slot the file is read into it (through the cache list when
// one is given). 1 when a file was chosen (and read), 0 otherwise.
OV3_API int ov_ui_select_bitmap_ex(HWND parent, _OV3_IMAGE_FILE* file, struct _OV3_BITMAP** bitmap,
                                   const WCHAR* initial_directory, int filter_index, struct _OV3_BITMAP** cache_list);
// As above, with no initial directory and the filter the user chose last (at first all images).
OV3_API int ov_ui_select_bitmap(HWND parent, _OV3_IMAGE_FILE* file, struct _OV3_BITMAP** bitmap,
                                struct _OV3_BITMAP** cache_list);

// Pictures as 24-bit bottom-up DIB sections (blue, green, red; rows padded to 4 bytes); info gets
// the 40-byte header. Null on cancel, on a picture that cannot be read or a section not made.
OV3_API HBITMAP ov_get_dib_from_image(HWND parent, BITMAPINFO* info, void** bits);
OV3_API HBITMAP ov_get_dib_from_image_file(const WCHAR* path, BITMAPINFO* info, void** bits);
OV3_API int ov_free_dib(HBITMAP dib);
// ov_get_glimage_from_image_file, the same picture as a block of red, green, blue bytes, is in
// ov3/display.h beside the model view that draws it.

// The format combo box: filled from the format table at WM_INITDIALOG (the first selected); a
// choice sets the descriptor's format and calls the callback (which may be null). 1 after a change.
typedef int (*OV3_FORMAT_CHANGED_FN)(HWND dialog, _OV3_IMAGE_FILE* file);
OV3_API int ov_handle_bitmap_format(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int combo_id,
                                    OV3_FORMAT_CHANGED_FN changed, _OV3_IMAGE_FILE* file);

// The image panel's handler, for the dialog procedure that holds the panel's controls: 1 for the
// preview's WM_DRAWITEM, else 0 (the panel's own procedure handles the other controls).
OV3_API int bitmap_msg_handler_ex(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int preview_id,
                                  _OV3_IMAGE_PANEL* panel);
// The bitmap dialog on an image map: path holds 256 characters, in and out. 1 after OK (the path
// updated), 0 after Cancel.
OV3_API int ov_bitmap_dialog(HWND parent, WCHAR* path, struct _OV3_MAT_IMAGE* image);

// What the image-map list needs of the material editor around it: the editor's window (the sheet
// opens beside it) and its preview instance (list changes are made under its lock and wake it).
// The editor fills the record while it is open; null fields mean no editor.
typedef struct _OV3_MAT_EDITOR_LINK {
  HWND window;
  struct _OV3_PREVIEW_INSTANCE* preview;
} _OV3_MAT_EDITOR_LINK;
OV3_API _OV3_MAT_EDITOR_LINK* ov_mat_editor_link(void);

// The image maps of a material on a page: tree view, Add, Edit and Remove, each opening the
// image-map sheet. 1 for a message it handled, else 0.
OV3_API int ov_image_map_list_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                          struct _OV3_MATERIAL* material);
