#pragma once
// Render views: binding a camera to a window, copying a camera into a view, the interactive
// navigation steps, the process-wide view lock and the field-of-view conversions. The record itself,
// _OV3_RENDER_VIEW, lives with the document that embeds sixteen of them.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/document.h"

// Binds the view to a window (and a device context of it) and to its document; resets the status
// flags and the tone settings.
OV3_API void ov_init_view(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view, HWND window);
// Releases the view's screen frustum and model-view background image.
OV3_API void ov_term_view(struct _OV3_RENDER_VIEW* view);
// Destroys the view's image buffer under the image lock. 1.
OV3_API int ov_free_raytrace_buffer(struct _OV3_RENDER_VIEW* view);
// Makes the target a copy of the source's camera and settings, sized from the window's client area or
// to the requested image (width, height; null for the window's size). The result of host_set_legend.
OV3_API int ov_new_render_view(struct _OV3_RENDER_VIEW* target, struct _OV3_RENDER_VIEW* source,
                               const int* image_size);

// Navigation: each changes the camera under the view lock and returns 1. Angles are radians.
OV3_API int ov_view_move(double amount, struct _OV3_RENDER_VIEW* view);
OV3_API int ov_view_turn(double amount, struct _OV3_RENDER_VIEW* view);
OV3_API int ov_view_orbit(double amount, struct _OV3_RENDER_VIEW* view);
OV3_API int ov_view_orbit_up_or_down(double amount, struct _OV3_RENDER_VIEW* view);
OV3_API int ov_view_look_up_or_down(double amount, struct _OV3_RENDER_VIEW* view);
// Amounts must be greater than -1: a dolly by -f undoes a dolly by f.
OV3_API int ov_view_dolly(double amount, struct _OV3_RENDER_VIEW* view);
OV3_API int ov_view_pan_horizontal(double amount, struct _OV3_RENDER_VIEW* view);
OV3_API int ov_view_pan_vertical(double amount, struct _OV3_RENDER_VIEW* view);

OV3_API int ov_view_get_display_type(struct _OV3_RENDER_VIEW* view);
OV3_API int ov_view_set_display_type(struct _OV3_RENDER_VIEW* view, int type);

// Take and release the process-wide view lock for a host that changes cameras in place.
OV3_API int ov_begin_view_changes(void);
OV3_API int ov_end_view_changes(void);

// Lens length in millimetres of a 36 mm frame and the full field of view in radians.
OV3_API double FOVtoMM(double fov);
OV3_API double MMtoFOV(double mm);
OV3_API double ov_FOVtoMM(double fov);
OV3_API double ov_MMtoFOV(double mm);

// 1 when the view renders only a region of a larger perspective frame.
OV3_API int ov_view_has_region(const struct _OV3_RENDER_VIEW* view);
