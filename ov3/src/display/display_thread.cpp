// The display thread and its one-slot mailbox. Every other thread asks it for work through the
// mailbox; senders are serialised by the mailbox lock, and a sender that waits holds the lock until
// the thread has finished its message, so at most one request is in flight.
#include <condition_variable>
#include <mutex>

#include "core/core_state.h"
#include "display/display_thread_state.h"
#include "display/gl_module.h"
#include "display/model_display.h"
#include "engine/progressive_preview.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/pixel_cache.h"
#include "ov3/raytrace.h"
#include "ov3/strings.h"
#include "view/view_locks.h"

namespace {

_OV3_DISPLAY_MAILBOX g_mailbox;
OvDisplayState g_state;

// Waiters for the pending and running flags sleep here instead of polling; the thread wakes them
// whenever either flag changes.
std::mutex g_wait_mutex;
std::condition_variable g_wait_changed;

// Taking the mutex closes the gap between a waiter's test and its sleep; without it a change at
// that moment could go unnoticed and the waiter would sleep on.
void notify_waiters() {
  std::lock_guard<std::mutex> guard(g_wait_mutex);
  g_wait_changed.notify_all();
}

// done runs with g_wait_mutex held, so it may read the flags but must not call
// ov_display_pending_set, which locks the same mutex.
template <class Pred>
void wait_for(Pred done) {
  std::unique_lock<std::mutex> guard(g_wait_mutex);
  g_wait_changed.wait(guard, done);
}

bool thread_alive() { return g_state.running.load() != 0; }

void fill_window_black(HWND window) {
  HDC dc = GetDC(window);
  if (!dc) return;
  RECT rc;
  GetClientRect(window, &rc);
  FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(window, dc);
}

void show_blocked_notice(HWND window) {
  fill_window_black(window);
  ov_host_status_message(ov_get_message(nullptr, 5080));
}

// Message 1.
void show_current_view() {
  _OV3_RENDER_VIEW* view;
  _OV3_DOCUMENT* document;
  int kind;
  {
    // Both pointers are copied under the view lock, so ov_display_forget_document cannot clear
    // them between the two reads. The copies are used after the lock is released; pending is still
    // 1 then, which makes that function wait on other threads.
    OvViewLockGuard guard(ov_view_lock());
    view = g_mailbox.view;
    document = g_mailbox.document;
    kind = view ? view->kind : 0;
  }
  if (!view || !document) return;
  HWND window = g_mailbox.window;
  if (kind == 2) {
    // The model itself is presented by the OpenGL module; without it there is nothing to present.
    if ((ov_document_flags(document) & 0x1) && !(ov_document_flags(document) & 0x8)) {
      if (ov_gl.gl_display && g_state.gl_dc) {
        RECT rc;
        GetClientRect(window, &rc);
        ov_gl.gl_display(g_state.gl_dc, &rc);
        if (view->display_type == 7 || view->display_type == 8) ov_draw_legend(view, window);
      }
    } else {
      show_blocked_notice(window);
    }
  } else if (kind == 1) {
    if (ov_document_flags(document) & 0x8) {
      show_blocked_notice(window);
    } else if (document->raytrace_status & 0x1) {
      OvViewLockGuard guard(ov_view_lock());
      ov_show_raytrace_image(view);
    } else {
      fill_window_black(window);
    }
  }
}

// argument points to five machine words: x, y, width, height and the address of the pixel buffer.
// They stay in the sender's memory and are read on the display thread, so the sender must wait for
// the message or keep them alive. With a null argument only the raster set-up is done, and a
// request whose module function is absent is skipped.
void gl_request(int code, intptr_t argument) {
  RECT rc;
  GetClientRect(g_mailbox.window, &rc);
  const intptr_t* w = reinterpret_cast<const intptr_t*>(argument);
  const int x = w ? static_cast<int>(w[0]) : 0;
  const int y = w ? static_cast<int>(w[1]) : 0;
  const int width = w ? static_cast<int>(w[2]) : 0;
  const int height = w ? static_cast<int>(w[3]) : 0;
  switch (code) {
    case OV3_DISPLAY_GL_RASTER:
      if (ov_gl.gl_setup_raster) ov_gl.gl_setup_raster(g_mailbox.window, &rc, 0);
      break;
    case OV3_DISPLAY_GL_READ_BLOCK:
      if (w && ov_gl.gl_read_pixel_block) ov_gl.gl_read_pixel_block(x, y, width, height, reinterpret_cast<float*>(w[4]));
      break;
    case OV3_DISPLAY_GL_WRITE_BLOCK:
      if (w && ov_gl.gl_write_pixel_block)
        ov_gl.gl_write_pixel_block(x, y, width, height, reinterpret_cast<const float*>(w[4]));
      break;
    case OV3_DISPLAY_GL_READ_PIXEL:
      if (w && ov_gl.gl_read_pixel) ov_gl.gl_read_pixel(x, y, reinterpret_cast<float*>(w[4]));
      break;
    case OV3_DISPLAY_GL_READ_STENCIL:
      if (w && ov_gl.gl_read_stencil_buffer)
        ov_gl.gl_read_stencil_buffer(x, y, width, height, reinterpret_cast<BYTE*>(w[4]));
      break;
    default:
      break;
  }
}

void handle_message(int code, intptr_t argument) {
  switch (code) {
    case OV3_DISPLAY_SHOW:
      show_current_view();
      break;
    case OV3_DISPLAY_REDRAW_MODEL:
      ov_redraw_model_view(static_cast<int>(argument));
      break;
    case OV3_DISPLAY_RESIZED:
    case OV3_DISPLAY_START:
      break;  // only the common steps: the OpenGL set-up and the display time
    default:
      gl_request(code, argument);
      break;
  }
}

// Until the module has a context the thread needs a window with a size; messages that find none
// are dropped.
bool ensure_gl_ready() {
  if (g_state.gl_ready.load()) return true;
  RECT rc;
  if (!GetClientRect(g_mailbox.window, &rc) || rc.right <= rc.left || rc.bottom <= rc.top) return false;
  if (ov_gl.gl_init) {
    g_state.gl_dc = GetDC(g_mailbox.window);
    ov_gl.gl_init(g_state.gl_dc, &rc);
  }
  // Set even without gl_init, so the window is examined only until it first has a size.
  g_state.gl_ready.store(1);
  return true;
}

void release_dib() {
  if (g_state.dib_dc) {
    // The earlier bitmap goes back first, because a bitmap still selected into a DC cannot be
    // deleted.
    SelectObject(g_state.dib_dc, g_state.dib_previous);
    DeleteDC(g_state.dib_dc);
  }
  if (g_state.dib) DeleteObject(g_state.dib);
  g_state.dib = nullptr;
  g_state.dib_dc = nullptr;
  g_state.dib_previous = nullptr;
  g_state.dib_bits = nullptr;
  g_state.dib_width = g_state.dib_height = 0;
}

// The thread marks itself running, sleeps until pending is 1, handles one message and sets pending
// to 0, which releases a waiting sender. OpenGL is started and ended here because a context is
// current on one thread at a time.
unsigned ov_display_thread(void*) {
  g_state.thread_id.store(GetCurrentThreadId());
  {
    OvViewLockGuard guard(ov_view_lock());
    if (g_mailbox.view && g_mailbox.document)
      g_mailbox.view->display_type = g_mailbox.document->render_method ? 5 : 2;
  }
  for (;;) {
    g_state.running.store(1);
    notify_waiters();
    wait_for([] { return ov_display_pending_get() != 0; });
    // The copies are taken while pending is still 1; a sender writes the mailbox only after seeing
    // 0, so code and argument cannot change in between.
    const int code = g_mailbox.code;
    const intptr_t argument = g_mailbox.argument;
    g_mailbox.code = 0;
    if (code == OV3_DISPLAY_QUIT) break;
    if (!ensure_gl_ready()) {
      // A dropped message still has to clear pending, or its waiting sender and later ones would
      // wait on.
      ov_display_pending_set(0);
      continue;
    }
    g_state.last_display_time.store(GetTickCount());
    ov_set_preview_image_valid(0);
    handle_message(code, argument);
    ov_display_pending_set(0);
  }
  if (ov_gl.gl_term && g_state.gl_ready.load()) ov_gl.gl_term();
  if (g_state.gl_dc) ReleaseDC(g_mailbox.window, g_state.gl_dc);
  g_state.gl_dc = nullptr;
  g_state.gl_ready.store(0);
  release_dib();
  // running falls first, then pending, whose setter wakes the waiters. The other way round, a
  // sender could find the thread alive and idle and post a message that nobody takes. The waiting
  // sender of OV3_DISPLAY_QUIT thus returns only after the OpenGL and bitmap clean-up.
  g_state.running.store(0);
  ov_display_pending_set(0);
  return 0;
}

}  // namespace

OvDisplayState& ov_display_state() { return g_state; }

int ov_display_pending_get() { return std::atomic_ref<int>(g_mailbox.pending).load(); }

void ov_display_pending_set(int value) {
  {
    std::lock_guard<std::mutex> guard(g_wait_mutex);
    std::atomic_ref<int>(g_mailbox.pending).store(value);
  }
  g_wait_changed.notify_all();
}

OV3_API _OV3_DISPLAY_MAILBOX* ov_display_mailbox(void) { return &g_mailbox; }

// Returns 1 when posted, -1 while the display is off, and 0 when no thread runs or the mailbox is
// busy and OV3_SEND_IF_IDLE was given. A handler on the display thread must not send without that
// flag: pending stays 1 until the handler returns, so the thread would wait for itself.
OV3_API int send_display_msg_ex(_OV3_DISPLAY_MAILBOX* mailbox, int code, intptr_t argument, int flags,
                                OV3_DISPLAY_POSTED_FN posted, intptr_t user) {
  if (!mailbox || !mailbox->thread || !thread_alive()) return 0;
  if (g_state.off.load()) return -1;
  EnterCriticalSection(&mailbox->lock);
  if (ov_display_pending_get() && (flags & OV3_SEND_IF_IDLE)) {
    LeaveCriticalSection(&mailbox->lock);
    return 0;
  }
  // An earlier message sent without OV3_SEND_WAIT may still be in progress although its sender has
  // released the lock. Testing for a dead thread ends a wait that no message could end.
  wait_for([] { return ov_display_pending_get() == 0 || !thread_alive(); });
  if (!thread_alive()) {
    LeaveCriticalSection(&mailbox->lock);
    return 0;
  }
  // Code and argument are written before pending becomes 1, since the thread reads them as soon as
  // it sees the flag.
  mailbox->code = code;
  mailbox->argument = argument;
  ov_display_pending_set(1);
  if (flags & OV3_SEND_WAIT) wait_for([] { return ov_display_pending_get() == 0; });
  // Runs with the lock still held, before another sender can post; without OV3_SEND_WAIT the
  // message may not be finished yet.
  if (posted) posted(user);
  LeaveCriticalSection(&mailbox->lock);
  return 1;
}

OV3_API int send_display_msg(int code, intptr_t argument, int flags) {
  return send_display_msg_ex(&g_mailbox, code, argument, flags, nullptr, 0);
}

OV3_API int ov_init_display(_OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, HWND window) {
  if (g_mailbox.thread) return g_state.running.load();
  g_mailbox.window = window;
  g_mailbox.document = document;
  g_mailbox.view = view;
  g_state.cursor_message = RegisterWindowMessageW(u"OV_change_cursor");
  g_state.init_thread = GetCurrentThreadId();
  g_mailbox.code = 0;
  std::atomic_ref<int>(g_mailbox.pending).store(0);
  static bool lock_made = false;
  // The lock is kept across ov_term_display, so a later start must not initialise it again.
  if (!lock_made) {
    InitializeCriticalSection(&g_mailbox.lock);
    lock_made = true;
  }
  ov_init_view_locks();
  g_state.domain[0] = 0.0;
  g_state.domain[1] = 1.0;
  unsigned id = 0;
  g_mailbox.thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ov_display_thread, nullptr, 0, &id));
  if (!g_mailbox.thread) return 0;
  // The thread may not wait for messages yet; the start message goes out as soon as it does.
  wait_for([] { return thread_alive(); });
  send_display_msg(OV3_DISPLAY_START, 0, OV3_SEND_WAIT);
  g_state.wait_cursor = LoadCursorW(nullptr, IDC_WAIT);
  return g_state.running.load();
}

// Other documents are left alone. On the display thread itself the final wait is skipped, since
// pending would not fall until the running handler returns.
void ov_display_forget_document(const _OV3_DOCUMENT* document) {
  if (!document || g_mailbox.document != document) return;
  // Without a thread nobody is drawing from the mailbox, and the view lock may not have been made
  // yet, so the fields are cleared directly.
  if (!g_mailbox.thread) {
    g_mailbox.document = nullptr;
    g_mailbox.view = nullptr;
    return;
  }
  {
    OvViewLockGuard guard(ov_view_lock());
    g_mailbox.document = nullptr;
    g_mailbox.view = nullptr;
  }
  // A message taken before the change may still be reading the document: let it finish first.
  if (GetCurrentThreadId() != g_state.thread_id.load())
    wait_for([] { return ov_display_pending_get() == 0 || !thread_alive(); });
}

OV3_API DWORD ov_term_display(void) {
  if (!g_mailbox.thread) return 0;
  send_display_msg(OV3_DISPLAY_QUIT, 0, OV3_SEND_WAIT);
  DWORD result = WaitForSingleObject(g_mailbox.thread, 3000);
  CloseHandle(g_mailbox.thread);
  g_mailbox.thread = nullptr;
  return result;
}

OV3_API int display_raytrace_image(_OV3_RENDER_VIEW* view, int flags) {
  if (g_state.external.load()) return ov_host_display_raytrace(view);
  return send_display_msg(OV3_DISPLAY_SHOW, 0, flags);
}

// A repaint is dropped, not queued, when a message is already pending.
OV3_API int ov_display_repaint(void) { return send_display_msg(OV3_DISPLAY_SHOW, 0, OV3_SEND_IF_IDLE); }

OV3_API int ov_turn_off_display(int flag) {
  g_state.off.store(flag);
  return 1;
}

OV3_API int ov_disable_raytrace_display(int flag) {
  g_state.raytrace_disabled.store(flag);
  return 1;
}

// A non-null target sends display_raytrace_image to the host instead of the display thread; null
// brings the thread back into use.
OV3_API void* ov_external_display(void* target) {
  g_state.external.store(target);
  return target;
}

OV3_API DWORD ov_get_last_display_time(void) { return g_state.last_display_time.load(); }
OV3_API int ov_is_display_pending(void) { return ov_display_pending_get(); }
OV3_API int ov_send_display_idle_msg(void) { return 1; }
// The core has no display dialog window of its own for these to act on.
OV3_API int ov_display_to_host(void) { return 0; }
OV3_API int ov_display_from_host(void) { return 0; }
OV3_API int ov_is_dialog_message(void) { return 0; }
