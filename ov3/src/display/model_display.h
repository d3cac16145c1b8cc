#pragma once
// Drawing the model view through the OpenGL module; every function here runs on the display thread.
#include <windows.h>

#include "core/core_state.h"
#include "ov3/radiosity_mesh.h"

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

// Far clipping distance of the module's camera: 1.01 x the deepest corner of the scene box along
// the view direction, 1.0 for an empty box or one wholly behind the eye.
OV3_STATE double ov_model_far_clip(const _OV3_DOCUMENT* document, const _OV3_RENDER_VIEW* view);
// Sizes the image plane for the client area (less the legend strip of the analyses) and hands the
// view to gl_setup_view.
OV3_STATE int ov_setup_model_camera(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, HWND window);
// Clears the frame (with the planar background image when the view shows it), sets the camera and
// begins a scan with the flags.
void ov_begin_model_frame(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, HWND window, int flags);
// Message 2: redraws the current model view by its display type.
void ov_redraw_model_view(int argument);
// The stencil pass: 2 marks a blended (textured) material, 1 a reflecting or transmitting one.
OV3_API void ov_stencil_scan_item(_OV3_SCAN_POLYGON* item);
