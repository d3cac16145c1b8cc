// Render views 0 and 1 brought in line with the drawing before the windows use them.
#include "view_setup.h"

#include "cad_vars.h"
#include "render_windows.h"
#include "viewport_image.h"

#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/render_view.h"
#include "ov4acad/clip_planes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The camera in core units from its drawing-unit copy: core = drawing x scale - origin. The core's
// display thread reads the camera while it draws: the change is made under the view lock.
void place_from_drawing_units(const _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* v) {
  ov_begin_view_changes();
  for (int i = 0; i < 3; ++i) {
    v->eye[i] = v->model_eye[i] * doc->scale - doc->origin[i];
    v->target[i] = v->model_target[i] * doc->scale - doc->origin[i];
  }
  ov_end_view_changes();
}

}  // namespace

int ac_update_view_clip_planes(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view) {
  ac_clip_plane* list = nullptr;
  ac_host_request(26, &list);
  const int n = ac_set_view_clip_planes(doc, view, list);
  ac_free_clip_plane_list(list);
  return n;
}

int ac_prepare_view(_OV3_DOCUMENT* doc) {
  if (!doc) return 0;
  _OV3_RENDER_VIEW* v = &doc->views[0];
  int result = 1;
  if (ov_document_flags(doc) & AC_DOC_CAD_VIEW_READ) {
    ac_update_view_clip_planes(doc, v);
  } else {
    // Square pixels unless the CAD view says otherwise.
    ov_begin_view_changes();
    v->pixel_aspect = 1.0;
    ov_end_view_changes();
    result = ac_host_request(20, v);
    SetForegroundWindow(ov4::cad_main_window());
    if (result) {
      ov_document_set_flags(doc, AC_DOC_CAD_VIEW_READ, true);
      ac_update_view_clip_planes(doc, v);
    }
  }
  place_from_drawing_units(doc, v);
  return result;
}

int ac_prepare_viewport_view(_OV3_RENDER_VIEW* v, int* size, HWND window) {
  const _OV3_RENDER_VIEW before = *v;
  if (v->image) ov_free_raytrace_buffer(v);

  _OV3_RENDER_VIEW read{};
  ac_host_request(24, &read);
  // A multiplier of 0 would make an empty image: it counts as 1.
  const int k = size[0] < 0 ? -size[0] : 1;
  // The record read takes the view's place; what the core owns and the view's lock stay the view's.
  std::memcpy(static_cast<void*>(v), &read, sizeof *v);
  std::memcpy(&v->row_lock, &before.row_lock, sizeof v->row_lock);
  v->histogram = before.histogram;
  v->frustum = before.frustum;
  v->model_background_image = before.model_background_image;
  v->model_background_size = before.model_background_size;
  ac_host_request(33, v);

  v->window = window;
  int offset[2] = {0, 0};
  size[0] = size[1] = 0;
  ac_get_viewport_rect(ov4::var_int(u"CVPORT"), size, offset);
  const double W = size[0], H = size[1];

  if (v->projection == 2 && W > 0) {
    // The CAD lens measures a 42 mm diagonal; the core's a 36 mm frame.
    const double film = std::sqrt(1764.0 / ((H / W) * (H / W) + 1));
    v->lens = 1.08 * 18 / std::tan(film / (2 * v->lens));
  }

  RECT client{};
  if (window) GetClientRect(window, &client);
  const double rx = std::ceil(W * k / (client.right + 1)), ry = std::ceil(H * k / (client.bottom + 1));
  const double m = std::max({rx, ry, 1.0});  // an empty viewport is shown at full size
  v->inverse_magnification = m;
  v->magnification = 1 / m;

  v->width = static_cast<int>(W * k);
  v->height = static_cast<int>(H * k);
  v->offset_x = v->offset_y = 0;
  v->center[0] = v->center[1] = 0.5;
  v->kind = 1;
  v->display_type = 1;
  EnterCriticalSection(&v->row_lock);
  v->current_row = -1;
  LeaveCriticalSection(&v->row_lock);
  v->document = host_get_current_doc();
  v->status |= 2;
  host_set_legend(v, 0);
  return 1;
}
