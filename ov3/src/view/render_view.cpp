// Render views: binding to a window, copying a camera into a view, display types and the
// field-of-view conversions.
#include "ov3/render_view.h"

#include <cmath>
#include <cstring>

#include "core/core_state.h"
#include "ov3/image_buffer.h"
#include "ov3/memory.h"
#include "ov3/screen_frustum.h"
#include "view/view_locks.h"


// Only the fields below are written. The image, the row lock and the camera stay as they were in
// the caller's memory.
OV3_API void ov_init_view(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, HWND window) {
  view->window = window;
  view->dc = GetDC(window);
  view->document = document;
  view->status = 0;
  view->tone_operator = 1;
  view->brightness = 0.0f;
  view->contrast = 0.5f;
  view->tone_scale = 1.0f;
  view->indirect = 1.0f;
  view->background = 1.0f;
}

OV3_API void ov_term_view(_OV3_RENDER_VIEW* view) {
  ov_frustum_free(view);
  if (view->model_background_image) {
    ov_free(view->model_background_image);  // a block of the core allocator, owned by the view
    view->model_background_image = nullptr;
  }
}

// Freeing and clearing the pointer happen under one hold of the image lock, so another holder
// finds a live buffer or null. Without an image it still returns 1.
OV3_API int ov_free_raytrace_buffer(_OV3_RENDER_VIEW* view) {
  OvViewLockGuard guard(ov_image_lock());
  if (view->image) {
    ov_destroy_image_buffer(view->image);
    view->image = nullptr;
  }
  return 1;
}

OV3_API int ov_new_render_view(_OV3_RENDER_VIEW* target, _OV3_RENDER_VIEW* source, const int* image_size) {
  // This must come before the copy, which would overwrite the only pointer to the target's buffer.
  if (target->image) ov_free_raytrace_buffer(target);

  if (target != source) {
    // The target keeps its own measurements, tone state, histogram and frustum. It also keeps its own
    // model-view background image and row lock: sharing the source's would free the image twice and
    // overwrite a lock that another thread may hold.
    _OV3_RENDER_VIEW kept;
    std::memcpy(&kept, target, sizeof kept);
    std::memcpy(target, source, sizeof *target);
    target->status = kept.status;
    target->projection = kept.projection;
    target->adaptation_luminance = kept.adaptation_luminance;
    target->world_luminance = kept.world_luminance;
    target->surface_scale = kept.surface_scale;
    target->surface_exponent = kept.surface_exponent;
    target->background_scale = kept.background_scale;
    target->background_exponent = kept.background_exponent;
    target->histogram = kept.histogram;
    target->frustum = kept.frustum;
    target->model_background_image = kept.model_background_image;
    target->model_background_size = kept.model_background_size;
    std::memcpy(&target->row_lock, &kept.row_lock, sizeof target->row_lock);
  }
  // The source keeps its image; the copy never shares it.
  target->image = nullptr;

  // After a copy this tests the target's own kept projection, not the source's; values other than
  // 0 and 1 pass through.
  if (target->projection == 0 || target->projection == 1) target->projection = 2;

  // Without a window the rectangle stays zero, so W and H become 1 and the divisions below never
  // divide by zero.
  RECT client = {0, 0, 0, 0};
  if (target->window) GetClientRect(target->window, &client);
  const int W = client.right + 1 > 1 ? client.right + 1 : 1;
  const int H = client.bottom + 1 > 1 ? client.bottom + 1 : 1;
  if (image_size) {
    const int w = image_size[0], h = image_size[1];
    // Rounds up the image-to-window ratio and takes the larger of the two. With W = 801 and H =
    // 601, a 1600 x 2000 image gives 2400 / 801 = 2 and 2600 / 601 = 4, so r = 4 and the
    // magnification is 0.25.
    int r = (w + W - 1) / W;
    const int rh = (h + H - 1) / H;
    if (rh > r) r = rh;
    if (r < 1) r = 1;
    target->inverse_magnification = r;
    target->magnification = 1.0 / r;
    target->width = w;
    target->height = h;
  } else {
    target->width = W;
    target->height = H;
    target->magnification = 1.0;
    target->inverse_magnification = 1.0;
  }

  // Set after the copy, which would otherwise leave the source's display type, offsets and centre
  // here.
  target->kind = 1;
  target->display_type = 1;
  target->offset_x = 0;
  target->offset_y = 0;
  target->center[0] = 0.5;
  target->center[1] = 0.5;
  InitializeCriticalSection(&target->row_lock);
  target->current_row = -1;
  return ov_host_set_legend(target, 0);
}

OV3_API int ov_view_get_display_type(_OV3_RENDER_VIEW* view) {
  OvViewLockGuard guard(ov_view_lock());
  return view->display_type;
}

OV3_API int ov_view_set_display_type(_OV3_RENDER_VIEW* view, int type) {
  OvViewLockGuard guard(ov_view_lock());
  view->display_type = type;
  return 1;
}

// Holds the view lock until ov_end_view_changes, which the same thread must call. A critical
// section can be re-entered by its owner, so that thread may still use the locking functions in
// between.
OV3_API int ov_begin_view_changes(void) {
  EnterCriticalSection(ov_view_lock());
  return 1;
}

OV3_API int ov_end_view_changes(void) {
  LeaveCriticalSection(ov_view_lock());
  return 1;
}

// Angles are full angles in radians: pi / 2 gives 18 / tan(pi / 4) = 18, and MMtoFOV(18) gives pi
// / 2 back.
OV3_API double FOVtoMM(double fov) { return 18.0 / std::tan(fov / 2.0); }
OV3_API double MMtoFOV(double mm) { return 2.0 * std::atan2(18.0 / mm, 1.0); }
OV3_API double ov_FOVtoMM(double fov) { return FOVtoMM(fov); }
OV3_API double ov_MMtoFOV(double mm) { return MMtoFOV(mm); }

OV3_API int ov_view_has_region(const _OV3_RENDER_VIEW* view) {
  return view->projection == 2 && view->region_factor > 0.0f ? 1 : 0;
}
