// Requests about the current document and view, zoom and scrolling of an image view, and the
// window messages a host forwards to the display.
#include <cmath>

#include "core/core_state.h"
#include "display/display_thread_state.h"
#include "engine/progressive_preview.h"
#include "display/gl_module.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/render_view.h"
#include "view/view_locks.h"

namespace {

// Turns host requests, keys and scroll-bar messages into changes of the current view, then asks
// the display thread to show the result; nothing is drawn here. The mailbox names the current
// document and view, and the view lock guards those pointers. Views of kind 1 show an image and
// change their magnification and centre under the image lock, while the others move a camera.
// Image scrolling passes through ov_pan_image and then ov_adjust_COP, which limits the centre and
// yields the scroll-bar positions. Locks are released before a display message is sent.
_OV3_DISPLAY_MAILBOX& mailbox() { return *ov_display_mailbox(); }

// The lock protects only the read of the pointer, not the view after the return. The result is
// null when no view is current.
_OV3_RENDER_VIEW* current_view() {
  OvViewLockGuard guard(ov_view_lock());
  return mailbox().view;
}

_OV3_RENDER_VIEW* document_view(_OV3_DOCUMENT* document) {
  // An index outside the array means the document has no current view, which callers receive as
  // null.
  if (document->current_view < 0 || document->current_view >= OV_DOCUMENT_VIEWS) return nullptr;
  return &document->views[document->current_view];
}

// Display size of a view in image pixels.
void display_in_image_pixels(const _OV3_RENDER_VIEW* view, int* size) {
  int w, h;
  ov_view_display_size(view, &w, &h);
  // Adding 0.5 rounds to the nearest pixel: a display 641 wide at magnification 2 covers 321 image
  // pixels.
  size[0] = static_cast<int>(w * view->inverse_magnification + 0.5);
  size[1] = static_cast<int>(h * view->inverse_magnification + 0.5);
}

// Returns a copy, so changes to the centre reach the view only if the caller writes them back, as
// scroll_raytrace_image does.
_OV3_COP_FRAME frame_of(const _OV3_RENDER_VIEW* view) {
  _OV3_COP_FRAME frame;
  ov_view_image_size(view, &frame.image_width, &frame.image_height);
  frame.center[0] = view->center[0];
  frame.center[1] = view->center[1];
  return frame;
}

// Steps are fractions of the displayed size. Other codes, thumb movement included, give 0, so the
// centre is only limited again.
double scroll_delta(int code) {
  switch (code) {
    case SB_LINEUP: return -0.2;
    case SB_LINEDOWN: return 0.2;
    case SB_PAGEUP: return -1.0;
    case SB_PAGEDOWN: return 1.0;
    default: return 0.0;
  }
}

// Shift doubles a navigation step and Control halves it.
double key_step_modifier(double step) {
  // GetKeyState is negative while the key is down. With both keys held the factors cancel out.
  if (GetKeyState(VK_SHIFT) < 0) step *= 2.0;
  if (GetKeyState(VK_CONTROL) < 0) step *= 0.5;
  return step;
}

// Returns 0 for keys it does not use, so the host can handle them. The scroll calls pass no scroll
// bar, which is why the bars are updated once at the end.
int image_keys(_OV3_RENDER_VIEW* view, int key) {
  switch (key) {
    case VK_PRIOR: ov_zoom_raytrace_image(1); break;
    case VK_NEXT: ov_zoom_raytrace_image(-1); break;
    case VK_LEFT: scroll_raytrace_image(view, WM_HSCROLL, SB_LINEUP, nullptr); break;
    case VK_RIGHT: scroll_raytrace_image(view, WM_HSCROLL, SB_LINEDOWN, nullptr); break;
    case VK_UP: scroll_raytrace_image(view, WM_VSCROLL, SB_LINEUP, nullptr); break;
    case VK_DOWN: scroll_raytrace_image(view, WM_VSCROLL, SB_LINEDOWN, nullptr); break;
    default: return 0;
  }
  ov_set_scroll_bars(view);
  return 1;
}

int parallel_keys(_OV3_RENDER_VIEW* view, int key) {
  const double f = key_step_modifier(1.0);
  switch (key) {
    case VK_UP:
    case VK_DOWN: {
      // Resizes the view plane instead of moving the camera. Without a modifier, Up and Down undo
      // each other: a size of 100 becomes 90 and then 100 again.
      const double k = key == VK_UP ? 0.9 / f : 1.1111111111 * f;
      OvViewLockGuard guard(ov_view_lock());
      view->plane_size[0] *= k;
      view->plane_size[1] *= k;
      break;
    }
    case VK_LEFT: ov_view_turn(key_step_modifier(0.21205750411125), view); break;
    case VK_RIGHT: ov_view_turn(-key_step_modifier(0.21205750411125), view); break;
    default: return 0;
  }
  send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 129, 0);
  return 1;
}

// The model-view keys move the camera by the document's navigation steps and redraw the model.
int walk_keys(_OV3_RENDER_VIEW* view, _OV3_DOCUMENT* document, int key) {
  switch (key) {
    case VK_UP: ov_view_move(key_step_modifier(document->walk_step), view); break;
    case VK_DOWN: ov_view_move(-key_step_modifier(document->walk_step), view); break;
    case VK_LEFT: ov_view_turn(key_step_modifier(document->turn_angle), view); break;
    case VK_RIGHT: ov_view_turn(-key_step_modifier(document->turn_angle), view); break;
    case VK_PRIOR: ov_view_look_up_or_down(key_step_modifier(document->look_angle), view); break;
    case VK_NEXT: ov_view_look_up_or_down(-key_step_modifier(document->look_angle), view); break;
    case VK_INSERT:
      // The next key goes to orbit_keys, whose own Insert sets 1 and leads back here. The camera
      // has not moved, so no redraw is sent.
      view->navigation = 2;
      ov_host_set_legend(view, 1);
      return 1;
    default: return 0;
  }
  send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 129, 0);
  return 1;
}

int orbit_keys(_OV3_RENDER_VIEW* view, _OV3_DOCUMENT* document, int key) {
  switch (key) {
    case VK_UP: ov_view_dolly(key_step_modifier(document->dolly_factor), view); break;
    case VK_DOWN: ov_view_dolly(-key_step_modifier(document->dolly_factor), view); break;
    case VK_LEFT: ov_view_orbit(-key_step_modifier(document->orbit_angle), view); break;
    case VK_RIGHT: ov_view_orbit(key_step_modifier(document->orbit_angle), view); break;
    case VK_PRIOR: ov_view_orbit_up_or_down(key_step_modifier(document->tilt_angle), view); break;
    case VK_NEXT: ov_view_orbit_up_or_down(-key_step_modifier(document->tilt_angle), view); break;
    case VK_INSERT:
      view->navigation = 1;
      ov_host_set_legend(view, 1);
      return 1;
    default: return 0;
  }
  send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 129, 0);
  return 1;
}

// A model view pans by a share of the scene's height per scroll-bar step; the bar itself stays
// in the middle.
void pan_model_view(_OV3_RENDER_VIEW* view, _OV3_DOCUMENT* document, HWND window, UINT message, WPARAM wparam,
                    HWND scroll_bar) {
  double step;
  switch (LOWORD(wparam)) {
    case SB_LINEUP: step = -0.01; break;
    case SB_LINEDOWN: step = 0.01; break;
    case SB_PAGEUP: step = -0.1; break;
    case SB_PAGEDOWN: step = 0.1; break;
    // The bar rests at 50, so the thumb's distance from there is the step: position 60 gives 0.1,
    // the same as a page down.
    case SB_THUMBPOSITION: step = (HIWORD(wparam) - 50) * 0.01; break;
    default: return;
  }
  HWND bar_window = scroll_bar ? scroll_bar : window;
  // A separate scroll-bar control is addressed through its own handle, otherwise the window's
  // standard bar for the message's direction is used.
  const int bar = scroll_bar ? SB_CTL : message == WM_VSCROLL ? SB_VERT : SB_HORZ;
  SetScrollRange(bar_window, bar, 0, 100, FALSE);
  // Going back to the middle leaves room in both directions and makes the next thumb movement
  // relative again.
  SetScrollPos(bar_window, bar, 50, TRUE);
  // Both directions use the same extent of the box, so equal steps pan equally far: an extent of
  // 10, a step of 0.1 and a scroll factor of 1 give a distance of 1.
  const double distance = (document->box[5] - document->box[2]) * step * document->scroll_factor;
  if (message == WM_VSCROLL)
    ov_view_pan_vertical(-distance, view);
  else
    ov_view_pan_horizontal(distance, view);
  send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 129, 0);
}

}  // namespace

// An image view is redrawn only if the display is idle. Other views wait for the redraw, but are
// skipped while the document has a radiosity or ray-trace thread. The return value is 1 even when
// nothing is sent.
OV3_API int ov_display_regen(_OV3_DOCUMENT* document, int flag) {
  if (!document || !(ov_document_flags(document) & 0x80)) return 1;
  _OV3_RENDER_VIEW* view = document_view(document);
  if (view && view->kind == 1) {
    send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 0, OV3_SEND_IF_IDLE);
  } else if (!document->radiosity_thread && !document->raytrace_thread) {
    send_display_msg(OV3_DISPLAY_REDRAW_MODEL, flag ? 129 : 1, OV3_SEND_WAIT);
  }
  return 1;
}

OV3_API int ov_change_display_size(_OV3_DOCUMENT* document) {
  send_display_msg(OV3_DISPLAY_RESIZED, 0, 0);
  _OV3_RENDER_VIEW* view = current_view();
  // A null document counts as having no radiosity thread. A null view, another kind or a running
  // radiosity thread falls through to showing what is there.
  if (view && view->kind == 2 && !(document && document->radiosity_thread))
    send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 131, 0);
  else
    send_display_msg(OV3_DISPLAY_SHOW, 0, OV3_SEND_IF_IDLE);
  return 1;
}

OV3_API int ov_change_document(_OV3_DOCUMENT* document) {
  if (!ov_display_state().gl_ready.load()) return 0;
  // Both pointers change under one lock, so a reader holding it cannot pair the new document with
  // the old view. The view becomes null if the document has no current one, and no redraw is
  // requested.
  OvViewLockGuard guard(ov_view_lock());
  mailbox().document = document;
  mailbox().view = document_view(document);
  return 1;
}

OV3_API int ov_switch_view(_OV3_RENDER_VIEW* view) {
  {
    OvViewLockGuard guard(ov_view_lock());
    // Choosing the view that is already current returns 0 and causes no redraw.
    if (mailbox().view == view) return 0;
    mailbox().view = view;
  }
  OvDisplayState& s = ov_display_state();
  ov_host_change_cursor(s.wait_cursor);
  if (view->kind == 1) {
    send_display_msg(OV3_DISPLAY_SHOW, 0, OV3_SEND_WAIT);
    ov_set_scroll_bars(view);
  } else {
    send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 131, OV3_SEND_WAIT);
    // A model view has no scroll position of its own; pan_model_view treats 50 as the resting
    // place.
    ov_host_set_scrollbars(50, 50);
  }
  ov_host_change_cursor(LoadCursorW(nullptr, IDC_ARROW));
  return 1;
}

// ---- Zoom, centre of projection and scrolling ---------------------------------------------------------

OV3_API double ov_display_zoom_step(double m, int step) {
  // From exactly 1 only the direction counts: any negative step gives 0.5, anything else gives 2.
  if (m == 1.0) return step < 0 ? 0.5 : 2.0;
  if (m > 1.0) {
    // A step past 1 stops at 1: there is no magnification 0 or below.
    const double next = std::floor(m + 1e-8) + step;
    return next < 1.0 ? 1.0 : next;
  }
  // Below 1 the steps run over whole divisors: from 1/3 a step of 1 gives 1/2 and a step of -1
  // gives 1/4. From 1/2 a step of 2 would reach divisor 0 and stops at 1.
  const double inverse = std::floor(1.0 / m + 1e-7) - step;
  return inverse < 1.0 ? 1.0 : 1.0 / inverse;
}

OV3_API int ov_zoom_raytrace_image(int step) {
  _OV3_RENDER_VIEW* view = current_view();
  if (view) {
    // The magnification and its inverse have to change together, because the image walk reads
    // both.
    OvViewLockGuard guard(ov_image_lock());
    view->magnification = ov_display_zoom_step(view->magnification, step);
    view->inverse_magnification = 1.0 / view->magnification;
  }
  send_display_msg(OV3_DISPLAY_SHOW, 0, 0);
  return 1;
}

// Limits the centre so the displayed part stays inside the image, and writes a position from 0 to
// 100 for each axis. The result has bit 1 set if the image can scroll horizontally and bit 2 if
// vertically.
OV3_API int ov_adjust_COP(_OV3_COP_FRAME* frame, const int* display_size, int* positions) {
  const int image[2] = {frame->image_width, frame->image_height};
  int bits = 0;
  for (int a = 0; a < 2; ++a) {
    if (display_size[a] < image[a]) {
      // Half the visible share of the image. A display of 400 on an image of 1000 gives 0.2, so
      // the centre may run from 0.2 to 0.8; a centre of 0.35 is then 25 percent of the way. The
      // divisor below cannot be 0 because the display is smaller than the image.
      const double h = static_cast<double>(display_size[a]) / image[a] * 0.5;
      double& c = frame->center[a];
      if (c < h) c = h;
      if (c > 1.0 - h) c = 1.0 - h;
      const int p = static_cast<int>(std::lround((c - h) / (1.0 - 2.0 * h) * 100.0));
      // The vertical centre grows upwards while a scroll bar counts downwards, so 25 becomes 75.
      positions[a] = a == 0 ? p : 100 - p;
      bits |= 1 << a;
    } else {
      frame->center[a] = 0.5;
      positions[a] = 50;
    }
  }
  return bits;
}

OV3_API int ov_pan_image(_OV3_COP_FRAME* frame, const int* display_size, const double* delta, int* positions) {
  const int image[2] = {frame->image_width, frame->image_height};
  // The delta is in display sizes: 0.2 with a display of 400 on an image of 1000 moves the centre
  // by 0.08. An axis with no pixels is skipped to avoid dividing by zero.
  for (int a = 0; a < 2; ++a)
    if (image[a] > 0) frame->center[a] += static_cast<double>(display_size[a]) / image[a] * delta[a];
  return ov_adjust_COP(frame, display_size, positions);
}

OV3_API int ov_set_COP(void) { return 1; }

OV3_API int scroll_raytrace_image(_OV3_RENDER_VIEW* view, UINT message, int code, HWND scroll_bar) {
  double delta[2] = {0.0, 0.0};
  const int axis = message == WM_VSCROLL ? 1 : 0;
  // Scrolling down has to lower the centre, hence the changed sign on the vertical axis.
  delta[axis] = axis ? -scroll_delta(code) : scroll_delta(code);
  int positions[2];
  {
    // Held from reading the centre until it is written back, so a concurrent zoom or image walk
    // cannot come in between.
    OvViewLockGuard guard(ov_image_lock());
    int size[2];
    display_in_image_pixels(view, size);
    _OV3_COP_FRAME frame = frame_of(view);
    ov_pan_image(&frame, size, delta, positions);
    view->center[0] = frame.center[0];
    view->center[1] = frame.center[1];
  }
  send_display_msg(OV3_DISPLAY_SHOW, 0, 0);
  if (scroll_bar) {
    SetScrollRange(scroll_bar, SB_CTL, 0, 100, FALSE);
    SetScrollPos(scroll_bar, SB_CTL, positions[axis], TRUE);
  }
  return 1;
}

OV3_API int ov_scroll_raytrace_image(_OV3_RENDER_VIEW* view, UINT message, int code, HWND scroll_bar) {
  return scroll_raytrace_image(view, message, code, scroll_bar);
}

// Only reports where the bars belong: the limited centre stays in the local frame and the view is
// left unchanged. The host is called after the lock is released.
OV3_API int ov_set_scroll_bars(_OV3_RENDER_VIEW* view) {
  int size[2];
  int positions[2];
  {
    OvViewLockGuard guard(ov_image_lock());
    display_in_image_pixels(view, size);
    _OV3_COP_FRAME frame = frame_of(view);
    ov_adjust_COP(&frame, size, positions);
  }
  ov_host_set_scrollbars(positions[0], positions[1]);
  return 1;
}

// ---- Window messages ----------------------------------------------------------------------------------

OV3_API int ov_handle_display_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  OvDisplayState& s = ov_display_state();
  // A cursor_message of 0 means none has been set, so a window message numbered 0 is not mistaken
  // for it.
  if (s.cursor_message != 0 && message == s.cursor_message) {
    HCURSOR cursor = reinterpret_cast<HCURSOR>(wparam);
    // The null test matters while no wait cursor is loaded, when a null handle would otherwise
    // match.
    s.wait_cursor_shown.store(cursor == s.wait_cursor && cursor != nullptr);
    SetCursor(cursor);
    return 1;
  }
  switch (message) {
    case WM_SETCURSOR:
      // Answering 1 keeps default handling from replacing the wait cursor with the window's own.
      return s.wait_cursor_shown.load() ? 1 : 0;
    case WM_ERASEBKGND:
      // Answering 1 tells Windows the background is taken care of, as the requested display covers
      // it. With a message pending or another window, the host's own handling applies.
      if (!ov_display_pending_get() && window == mailbox().window) {
        send_display_msg(OV3_DISPLAY_SHOW, 0, 0);
        return 1;
      }
      return 0;
    case WM_KEYDOWN: {
      // The progressive preview keeps the mailbox busy; keys still move the camera meanwhile.
      if (ov_display_pending_get() && !ov_preview_running()) return 0;
      _OV3_RENDER_VIEW* view;
      _OV3_DOCUMENT* document;
      int kind, projection, navigation;
      {
        // Everything the choice below needs is read in one go. The lock must end here, since the
        // key handlers send messages and take locks themselves.
        OvViewLockGuard guard(ov_view_lock());
        view = mailbox().view;
        document = mailbox().document;
        if (!view || !document) return 0;
        kind = view->kind;
        projection = view->projection;
        navigation = view->navigation;
      }
      const int key = static_cast<int>(wparam);
      // The order decides: an image view ignores projection and navigation, and a parallel view
      // ignores navigation.
      if (kind == 1) return image_keys(view, key);
      if (projection == 1) return parallel_keys(view, key);
      if (navigation == 2) return orbit_keys(view, document, key);
      return walk_keys(view, document, key);
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      _OV3_RENDER_VIEW* view = current_view();
      _OV3_DOCUMENT* document = mailbox().document;
      if (!view) return 0;
      if (view->kind == 1)
        scroll_raytrace_image(view, message, LOWORD(wparam), reinterpret_cast<HWND>(lparam));
      else if (document)
        pan_model_view(view, document, window, message, wparam, reinterpret_cast<HWND>(lparam));
      return 0;
    }
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED: {
      // wparam names the window that caused the palette change; if it answered its own message,
      // the two would trigger each other endlessly.
      if (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wparam) == window) return 0;
      if (ov_gl.gl_palette) {
        HDC dc = GetDC(window);
        ov_gl.gl_palette(dc, message == WM_PALETTECHANGED ? 1 : 0, nullptr);
        ReleaseDC(window, dc);
      }
      ov_display_repaint();
      return 1;
    }
    default:
      return 0;
  }
}
