// Showing an image view: the view's image walked into the display's DIB section at the view's
// magnification and centre of projection, copied to the window, and the row being traced marked.
#include <cmath>

#include "core/core_state.h"
#include "display/display_thread_state.h"
#include "display/gl_module.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/pixel_cache.h"
#include "ov3/raytrace.h"
#include "view/view_locks.h"

namespace {

// Makes the DIB section the size of the display when it is not already.
bool ensure_dib(OvDisplayState& s, int width, int height) {
  // Called on each image display, so an unchanged size keeps the existing bitmap and its device
  // context.
  if (s.dib && s.dib_width == width && s.dib_height == height) return true;
  if (s.dib_dc) {
    // Takes the old DIB out of the device context so that it can be deleted below; the context
    // itself is kept across size changes.
    SelectObject(s.dib_dc, s.dib_previous);
  } else {
    s.dib_dc = CreateCompatibleDC(nullptr);
    if (!s.dib_dc) return false;
  }
  if (s.dib) DeleteObject(s.dib);
  void* bits = nullptr;
  s.dib = ov_make_dib_section(&bits, &s.dib_row_length, &s.dib_depth, width, height);
  s.dib_bits = static_cast<BYTE*>(bits);
  // Clearing the handle and the size makes the next call try again instead of taking the early
  // return above.
  if (!s.dib || !s.dib_bits) {
    if (s.dib) DeleteObject(s.dib);
    s.dib = nullptr;
    s.dib_width = s.dib_height = 0;
    return false;
  }
  s.dib_previous = SelectObject(s.dib_dc, s.dib);
  s.dib_width = width;
  s.dib_height = height;
  return true;
}

// Borrows the view's pixels and the DIB's bits without owning them, so both must stay in place for
// the whole walk. The caller has already checked that the image exists and the DIB is ready.
void fill_walk(_OV3_IMAGE_DISPLAY* d, _OV3_RENDER_VIEW* view, const OvDisplayState& s) {
  *d = _OV3_IMAGE_DISPLAY{};
  d->source = view->image->pixels;
  d->bits = s.dib_bits;
  d->image_width = view->image->width;
  d->image_height = view->image->height;
  d->display_width = s.dib_width;
  d->display_height = s.dib_height;
  d->magnification = view->magnification;
  d->inverse_magnification = view->inverse_magnification;
  // An axis on which the whole image fits is centred.
  d->center[0] = d->image_width * d->magnification <= d->display_width ? 0.5 : view->center[0];
  d->center[1] = d->image_height * d->magnification <= d->display_height ? 0.5 : view->center[1];
  d->next_pixel = next_raytrace_pixel;
  d->set_scanline = set_raytrace_scanline;
  d->get_pixel = get_raytrace_pixel;
  d->black_pixel = raytrace_black_pixel;
  if (d->magnification >= 1.0) {
    d->source_steps[0] = 1;
    d->source_steps[1] = 2;
    d->source_steps[2] = 4;
    // Counts the extra copies of each source pixel: magnification 3 gives 2, and the counters
    // below start at 3. When shrinking, the value stays 0 and the counters start at 1.
    d->replicate[0] = d->replicate[1] = static_cast<int>(d->magnification - 1.0);
  } else {
    // The 0.01 absorbs rounding in the inverse: at magnification 1/3 a value of 2.9999999 still
    // gives 3, and the steps become 3, 6 and 12.
    const int b = static_cast<int>(std::floor(d->inverse_magnification + 0.01));
    d->source_steps[0] = b;
    d->source_steps[1] = 2 * b;
    d->source_steps[2] = 4 * b;
  }
  d->replicate_counter[0] = d->replicate[0] + 1;
  d->replicate_counter[1] = d->replicate[1] + 1;
  d->dest_bytes = s.dib_depth < 15 ? 1 : 3;
  d->view = view;
  d->dib_depth = s.dib_depth;
  d->dib_row_length = s.dib_row_length;
}

void mark_traced_row(_OV3_RENDER_VIEW* view, const _OV3_IMAGE_DISPLAY& d, HDC dc, const RECT& client) {
  // Only the read of the row needs the lock; the drawing works on the copy.
  EnterCriticalSection(&view->row_lock);
  const int row = view->current_row;
  LeaveCriticalSection(&view->row_lock);
  if (row <= 0) return;
  const int image_xy[2] = {0, row};
  int display_xy[2];
  image_pixel_to_display_pixel(&d, image_xy, display_xy);
  // A row scrolled out of the displayed part gets no mark.
  if (display_xy[1] <= 0 || display_xy[1] >= d.display_height) return;
  // Display rows count upwards and window rows downwards: with a client bottom of 600, display row
  // 150 is drawn at 450.
  const int y = client.bottom - display_xy[1];
  HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_PEN));
  // The line goes into the window and not into the DIB, so the next copy of the image wipes it.
  MoveToEx(dc, client.left, y, nullptr);
  LineTo(dc, client.right, y);
  SelectObject(dc, old);
}

}  // namespace

void ov_view_image_size(const _OV3_RENDER_VIEW* view, int* width, int* height) {
  *width = view->image ? view->image->width : view->width;
  *height = view->image ? view->image->height : view->height;
}

// Both edges are inclusive, so 0 to 639 is 640 pixels. A reversed rectangle can give zero or less,
// which callers have to check.
void ov_view_display_size(const _OV3_RENDER_VIEW* view, int* width, int* height) {
  *width = view->display_rect[2] - view->display_rect[0] + 1;
  *height = view->display_rect[3] - view->display_rect[1] + 1;
}

// Returns 0 without drawing if the image, a current document with ray-trace status, or a usable
// DIB is absent, or if image display is switched off.
int ov_show_raytrace_image(_OV3_RENDER_VIEW* view) {
  OvDisplayState& s = ov_display_state();
  if (!view->image || !view->image->pixels) return 0;
  _OV3_DOCUMENT* current = ov_host_get_current_doc();
  if (!current || current->raytrace_status == 0) return 0;
  if (s.raytrace_disabled.load()) return 0;
  // While a full ray trace runs, a host that shows images itself gets views that ask for it.
  if ((view->status & 0x2) && ov_host_has_display_raytrace() && ov_external_display_valid())
    return ov_host_display_raytrace(view);

  HWND window = ov_display_mailbox()->window;
  _OV3_IMAGE_DISPLAY walk;
  {
    // Zooming, scrolling and ov_display_adjust_bounds change the view under this same lock, so the
    // walk sees one consistent magnification, centre and rectangle. It is released before the copy
    // to the window.
    OvViewLockGuard guard(ov_image_lock());
    int width, height;
    ov_view_display_size(view, &width, &height);
    // An empty displayed rectangle has nothing to draw into.
    if (width <= 0 || height <= 0 || !ensure_dib(s, width, height)) return 0;
    fill_walk(&walk, view, s);
    ov_display_image(&walk);
  }

  HDC dc = GetDC(window);
  if (!dc) return 0;
  // On a palette display the colours must be selected before the copy, since the DIB then holds
  // palette indices.
  if (s.dib_depth <= 8 && ov_gl.gl_palette) ov_gl.gl_palette(dc, 0, nullptr);
  BitBlt(dc, view->display_rect[0], view->display_rect[1], s.dib_width, s.dib_height, s.dib_dc, 0, 0, SRCCOPY);
  RECT client;
  GetClientRect(window, &client);
  mark_traced_row(view, walk, dc, client);
  ReleaseDC(window, dc);
  return 1;
}

// Takes over all four requested edges under the image lock, so a walk cannot see a half-changed
// rectangle. The DIB follows at the next display, when ensure_dib notices the new size.
OV3_API int ov_display_adjust_bounds(_OV3_RENDER_VIEW* view) {
  OvViewLockGuard guard(ov_image_lock());
  for (int i = 0; i < 4; ++i) view->display_rect[i] = view->requested_rect[i];
  return 1;
}
