#pragma once
// Renderings shown in the CAD program's viewport: one record per document window that has a render
// document, holding the DIB the core's display thread draws into, the memory device context it is
// selected into and the four-byte copy handed to the CAD program's graphics; and the readers of the
// CAD program's current view that the region pick and the field-of-view answer use.
#include <windows.h>


#ifndef OV4_API
#define OV4_API extern "C" __attribute__((visibility("default")))
#endif

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

namespace ov4 {

struct HostParts;

struct ViewportImage {
  ViewportImage* next;
  ViewportImage* previous;
  HWND window;                 // the document window the image is drawn in
  _OV3_DOCUMENT* doc;
  _OV3_RENDER_VIEW* view;      // the document's view at creation
  int width, height;           // of the DIB, 0 before the first draw
  HDC memory_dc;
  HGDIOBJ previous_bitmap;     // what the memory DC held before the DIB
  HBITMAP dib;
  BYTE* bits;
  int row_length;              // bytes
  int depth;                   // 8, 15 or 24 (ov_make_dib_section's class)
  int shown;                   // the image is in the viewport
  int viewport;                // CVPORT of the document
  int palette_refresh;         // 1 until the 8-bit palette was realised once
  BYTE* rgba;                  // width x height x 4, zero-filled with the DIB
  int dib_ready;               // a DIB was made: the image also goes to the CAD graphics
};

// The records, newest first; null when there is none.
ViewportImage* viewport_images();
ViewportImage* find_viewport_image(HWND window);
// Puts the records, the viewport drawing and the view readers into the table.
void install_viewport_image(HostParts& parts);
// The display window's procedure and the sizing of a view's display window.
void install_display_window(HostParts& parts);

// The CAD program's current view as the region pick sees it, in the view's coordinate system.
struct ViewWindow {
  int perspective;
  int screen[2];               // pixels
  double width, height;        // view units
  double extents[4];           // xmin, ymin, xmax, ymax
  double centre[3];            // VIEWCTR (parallel) or TARGET (perspective)
  double distance;             // camera distance (perspective)
};

}  // namespace ov4

int ac_init_viewport_display(void);
ov4::ViewportImage* ac_attach_viewport_image(HWND window, _OV3_DOCUMENT* doc);
int ac_detach_viewport_image(_OV3_DOCUMENT* doc);
void ac_free_viewport_images(void);
int ac_store_viewport_number(_OV3_DOCUMENT* doc);
// The viewport's size and its top-left corner in the document window's client pixels. 1.
int ac_get_viewport_rect(int viewport, int* size, int* offset);
// Fills the four-byte copy from the DIB and hands it to the CAD program's graphics. 1.
int ac_display_viewport_image(ov4::ViewportImage* record);
void ac_read_view_window(ov4::ViewWindow* window);

// Fits the view's display window into the rectangle (screen coordinates), keeping the view's aspect
// ratio; the result of moving it.
OV4_API int host_size_display_window(_OV3_RENDER_VIEW* view, const RECT* rect);
