#pragma once
// The render views the windows use, brought in line with the drawing: view 0, the camera of the
// control window's preview and of the walkabout, read once from the CAD program's view and placed
// again from its drawing-unit copy; view 1 made ready for a ray trace shown in the CAD viewport; and
// the drawing's clipping planes copied into a view. All of it runs on the UI thread; the drawing is
// read through host requests.
#include <windows.h>

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

// The document flag set once view 0 holds the CAD program's view.
#define AC_DOC_CAD_VIEW_READ 0x80

// Makes view 0 usable: nonzero when it is.
int ac_prepare_view(_OV3_DOCUMENT* doc);
// Makes the view ready for a ray trace shown in the current CAD viewport, in window w. size: on
// entry a first value of 0 or less asks for an image of minus that many times the viewport's size
// (else its size); on return the viewport's size in pixels. 1.
int ac_prepare_viewport_view(_OV3_RENDER_VIEW* view, int* size, HWND window);
// The drawing's clipping planes that are on into the view; the number put in.
int ac_update_view_clip_planes(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view);
