// The CAD thread's two modal loops (the control loop and the dialog loop), the UI thread that runs
// the render windows, and the dialogs the dialog loop opens there.
#include "render_windows.h"

#include "host_parts.h"
#include "aced.h"
#include "acdocman.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/exposure.h"
#include "ov3/host_callbacks.h"
#include "ov3/lighting_library.h"
#include "ov3/material_browser.h"
#include "ov3/plant_editor.h"
#include "ov4acad/clip_planes.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/previous_drawings.h"
#include "ov4acad/reactors.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/units.h"

#include <win32/gdi.h>
#include <win32/kernel.h>
#include <win32/user.h>

#include <mutex>
#include <thread>

namespace {

ov4::RenderWindowFlags g_flags;
ac_loop_callback g_callback{};
std::atomic<HWND> g_page{nullptr};
std::atomic<DWORD> g_ui_thread_id{0};
std::atomic<bool> g_ui_thread_ended{false};
// Made once and kept (never destroyed while it may still run): the thread ends only at module end.
std::thread* g_ui_thread = nullptr;

// The library browsers' buffers (dialogs 2-4), handed over by the command before the loop.
struct BrowserBuffers {
  HWND parent = nullptr;
  WCHAR* name = nullptr;
  WCHAR* library = nullptr;
} g_browser;

_OV3_DOCUMENT* doc() { return host_get_current_doc(); }

void ui_thread_procedure() {
  g_ui_thread_id.store(GetCurrentThreadId());
  ac_ui_thread_main();
  g_ui_thread_ended.store(true);
}

// First use of either loop, and the first after the module ended its render windows (it is started
// again when loaded again): the CAD program on its graphics screen, the UI thread started. Only the
// CAD thread starts and stops it. The slot's mutex is a static one and needs no making.
void start_ui_thread() {
  if (g_ui_thread) return;
  acedGraphScr();
  g_ui_thread_ended.store(false);
  g_flags.stop.store(0);
  g_ui_thread = new std::thread(ui_thread_procedure);
}

bool ui_thread_started() { return g_ui_thread && g_ui_thread->joinable(); }

// Step 7 of both loops: each message dispatched (in the control loop none once the end is asked
// for), then the slot's request, if any, carried out. Answers false at WM_QUIT.
bool loop_once(bool control) {
  MSG msg;
  const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  if (got == 0 || got == -1) return false;
  if (control && g_flags.end.load()) return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  int code = 0;
  void* arg = nullptr;
  ac_take_host_request(&code, &arg);
  if (code != 0) ac_execute_host_request(code, arg);
  return true;
}

// The view-changed step: the ray-trace settings refreshed with changes ignored, the render view's
// camera and target recomputed from their model values.
void apply_view_change(_OV3_DOCUMENT* d) {
  const int ignored = ac_changes_ignored();
  ac_ignore_changes(1);
  if (const auto refresh = ov4::host_parts().refresh_rt_settings) refresh(d);
  ac_ignore_changes(ignored);
  _OV3_RENDER_VIEW& v = d->views[d->current_view];
  for (int i = 0; i < 3; ++i) {
    v.eye[i] = v.model_eye[i] * d->scale - d->origin[i];
    v.target[i] = v.model_target[i] * d->scale - d->origin[i];
  }
}

}  // namespace

ov4::RenderWindowFlags& ov4::render_window_flags() { return g_flags; }
ac_loop_callback& ov4::loop_callback_record() { return g_callback; }
HWND ov4::cad_main_window() { return adsw_acadMainWnd(); }

void ov4::wait_taking_sent_messages(const std::function<bool()>& done, DWORD limit_ms) {
  const DWORD start = GetTickCount();
  while (!done() && (limit_ms == INFINITE || GetTickCount() - start < limit_ms)) {
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    Sleep(1);
  }
}
std::atomic<HWND>& ov4::current_page_window() { return g_page; }
DWORD ov4::ui_thread_id() { return g_ui_thread_id.load(); }

int ac_run_control_loop(int mode) {
  _OV3_DOCUMENT* d = doc();
  // The display palette is mapped afresh the next time a window realises it.
  if (HPALETTE palette = ov_graphlib_palette(nullptr, 0, nullptr)) UnrealizeObject(palette);
  g_flags.end.store(0);
  if (d) ac_ensure_units(d);
  HWND main = ov4::cad_main_window();
  EnableWindow(main, FALSE);
  g_flags.idle.store(0);
  g_flags.loops.fetch_add(1);
  if (ui_thread_started()) {
    HWND control = ov4::control_window_handle();
    if (d) ac_lay_out_for_loop(d);
    if (control && !g_flags.background.load()) {
      EnableWindow(control, TRUE);
      ShowWindow(control, SW_SHOW);
      SetForegroundWindow(control);
    }
    if (d && ov4::clip_planes_changed_flag().load()) {
      ac_get_active_clip_planes(d, &d->views[d->current_view]);
      ac_display_regen(d, 1);
      ov4::clip_planes_changed_flag().store(0);
    }
    if (d && g_flags.view_changed.load()) {
      apply_view_change(d);
      ac_display_regen(d, 1);
      g_flags.view_changed.store(0);
    }
    if ((!d || (!d->raytrace_thread && !d->radiosity_thread)) && ov4::host_parts().set_main_menu)
      ov4::host_parts().set_main_menu(0);
  } else {
    start_ui_thread();
  }
  if (const auto page = ov4::host_parts().panorama_page)
    if (HWND window = page()) ShowWindow(window, SW_SHOW);
  if (mode == 1 || mode == 100 || mode == 200) {
    g_flags.action_mode.store(mode);
    ac_wake_ui_thread();
  } else if (mode == 999) {
    g_flags.action_mode.store(mode);
  }
  while (!g_flags.end.load() && loop_once(true)) {
  }
  g_flags.loops.fetch_sub(1);
  EnableWindow(main, TRUE);
  if (!g_flags.background.load()) SetForegroundWindow(main);
  InvalidateRect(main, nullptr, TRUE);
  if (HWND doc_window = adsw_acadDocWnd()) InvalidateRect(doc_window, nullptr, TRUE);
  ac_show_viewport_image();  // the image shown in the CAD viewport stays there
  g_flags.idle.store(1);
  return 1;
}

int ac_run_dialog_loop(int dialog) {
  if (_OV3_DOCUMENT* d = doc()) ac_ensure_units(d);
  g_flags.dialog_mode.store(1);
  g_flags.dialog_number.store(dialog);
  g_flags.loops.fetch_add(1);
  start_ui_thread();
  while (g_flags.dialog_number.load() != 0 && loop_once(false)) {
  }
  g_flags.loops.fetch_sub(1);
  g_flags.dialog_mode.store(0);
  return 1;
}

int ac_restore_host_window(HWND main) {
  EnableWindow(main, TRUE);
  SetForegroundWindow(main);
  SetFocus(main);
  return 1;
}

void ac_ui_thread_main(void) {
  HINSTANCE resources = reinterpret_cast<HINSTANCE>(ov4::resource_module());
  ac_register_control_class(resources);
  HWND control = ac_create_control_window(resources, doc());
  if (control) {
    host_set_scrollbars(50, 50);
    if (_OV3_DOCUMENT* d = doc()) d->progress.dialog = control;  // the completion commands come here
    if (g_flags.dialog_number.load() == 0) {
      ShowWindow(control, SW_SHOWNORMAL);
      UpdateWindow(control);
      SetForegroundWindow(control);
    }
  }
  if (const auto menu = ov4::host_parts().set_main_menu) menu(0);
  // The UI thread's pump: the current tab page's dialog handling first.
  MSG msg;
  while (!g_flags.stop.load() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    HWND page = g_page.load();
    if (page && IsDialogMessageW(page, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The thread's windows end with it.
  if (HWND control = ov4::control_window_handle()) DestroyWindow(control);
}

void ac_stop_ui_thread(void) {
  if (!ui_thread_started()) return;
  g_flags.stop.store(1);
  ac_wake_ui_thread();
  // A dialog's own loop on the thread does not look at the stop flag: the quit message ends it.
  if (const DWORD id = g_ui_thread_id.load()) PostThreadMessageW(id, WM_QUIT, 0, 0);
  // Until the thread has ended, what it sends to this thread's windows (the CAD frame owning its
  // windows, a window it is still laying out) is handled: a plain join would wait on it forever.
  ov4::wait_taking_sent_messages([] { return g_ui_thread_ended.load(); });
  g_ui_thread->join();
  delete g_ui_thread;
  g_ui_thread = nullptr;
  g_ui_thread_id.store(0);
  // The core's display thread drew into the control window: it ends with the window.
  ov_term_display();
}

int ac_open_loop_dialog(int dialog) {
  HWND main = ov4::cad_main_window();
  _OV3_DOCUMENT* d = doc();
  switch (dialog) {
    case 2: return ov_material_library(g_browser.name, g_browser.library, g_browser.parent);
    case 3: return ov_luminaire_library(g_browser.name, g_browser.library, g_browser.parent);
    case 4: return ov_plant_library(g_browser.name, g_browser.library, g_browser.parent);
    case 6: return d ? static_cast<int>(ov_environment(main, d)) : IDCANCEL;
    case 10:
      return d ? static_cast<int>(ov_adjust_exposure(main, d, 0, &d->views[d->current_view], nullptr)) : IDCANCEL;
    case 12: return ac_run_conversion_request(ov4::control_window_handle());
    default: {
      const auto fn = ov4::host_parts().loop_dialog;
      return fn ? fn(dialog, main) : IDCANCEL;
    }
  }
}

int ac_run_pending_loop_dialog(void) {
  const int dialog = g_flags.dialog_number.load();
  if (dialog == 0 || g_flags.dialog_opening.exchange(1)) return 0;
  ac_open_loop_dialog(dialog);
  g_flags.dialog_opening.store(0);
  g_flags.dialog_number.store(0);
  ac_wake_cad_thread();
  return 1;
}

void ov4::install_render_windows(HostParts& p) {
  p.post_host_request = [](int code, intptr_t arg) { ac_post_host_request(code, reinterpret_cast<void*>(arg)); };
  // The diagnostic series take their choices first: the developer series (mode 1) the command's two,
  // the exterior sun study (100) ray tracing only in exterior daylight; the interior one (200) keeps
  // what the last series chose.
  p.run_control_session = [](int mode, int first, int second) {
    if (mode == 1) g_flags.raytrace_only.store(first), g_flags.daylight_mode.store(second);
    else if (mode == 100) g_flags.raytrace_only.store(1), g_flags.daylight_mode.store(2);
    return ac_run_control_loop(mode);
  };
  p.run_dialog_session = [](int dialog) {
    ac_run_dialog_loop(dialog);
    return ac_restore_host_window(ov4::cad_main_window());
  };
  p.set_browser_buffers = [](HWND parent, WCHAR* name, WCHAR* library) { g_browser = {parent, name, library}; };
  p.stop_render_windows = ac_stop_ui_thread;
}
