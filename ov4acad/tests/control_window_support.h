#pragma once
// The control window made on the test's own thread, as the render windows' thread makes it, and
// taken down again with the CAD main window taking input as a finished session leaves it.
#include "acad_test_util.h"
#include "acdocman.h"
#include "control_window.h"
#include "core/core_state.h"
#include "host_parts.h"
#include "ov3/display.h"
#include "ov3/host_callbacks.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/units.h"
#include "render_windows.h"

#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/user.h>

#include <functional>
#include <thread>

namespace ov4test {

class ControlWindow {
 public:
  ControlWindow() = default;
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;
  ~ControlWindow() { close(); }

  // The window on the document (none: the current one), with the resource and icon libraries the
  // module would have loaded; null when it could not be made.
  HWND open(_OV3_DOCUMENT* doc) {
    close();
    if (!ov4::resource_module()) {
      own_resources_ = LoadLibraryW(acadtest::wpath(OV3ACRES_MODULE).c_str());
      ov4::set_resource_module(own_resources_);
    }
    // The icons stay loaded for the process, as the module keeps them: the legend loads its
    // pictures once.
    if (!ov4::icon_module())
      ov4::set_icon_module(LoadLibraryW((acadtest::wpath(OV3_INSTALL_TREE_DIR) + u"\\common\\bin\\ov3icons.dll").c_str()));
    ac_register_control_class(ov4::resource_module());
    window_ = ac_create_control_window(ov4::resource_module(), doc);
    return window_;
  }
  void close() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
    if (HWND main = adsw_acadMainWnd()) EnableWindow(main, TRUE);
    if (own_resources_) ov4::set_resource_module(nullptr), FreeLibrary(own_resources_);
    own_resources_ = nullptr;
  }
  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
  HMODULE own_resources_ = nullptr;
};

// The thread's messages until its queue stays empty; a person's queued actions are taken when it
// runs dry.
inline void pump_messages() {
  MSG m;
  for (int i = 0, idle = 0; i < 200 && idle < 3; ++i) {
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ++idle;
      continue;
    }
    idle = 0;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Runs the work on a thread of its own, as the windows of the render windows' thread do, while this
// thread (the CAD thread) runs the control loop and carries out its requests; the loop ends after
// the work. The work starts only once the loop runs: before that its requests would find no loop
// to take them, and the loop's start would clear the end asked for.
inline void while_control_loop_runs(const std::function<void()>& work) {
  std::thread ui([&] {
    while (ov4::render_window_flags().loops.load() == 0) std::this_thread::yield();
    work();
    ov4::render_window_flags().end.store(1);
    ac_wake_cad_thread();
  });
  ac_run_control_loop(0);
  ui.join();
}

// What a test of whole render sessions sets up around its drawing, once the render document exists:
// the core asks the render host for the current document, the screen is 1280 x 1024, and the
// core's and the render host's resource libraries are loaded. end() stops the render windows and
// the display thread, closes every document and unloads what begin() loaded.
class SessionSurroundings {
 public:
  bool begin() {
    ov_host.host_get_current_doc = host_get_current_doc;
    ovw::user_set_screen_size(1280, 1024);
    core_resources_ = ov_resource_module =
        LoadLibraryW((ovw_windows_path(OV3_INSTALL_TREE_DIR) + u"\\common\\bin\\ov3res.dll").c_str());
    if (!ov4::resource_module()) {
      own_resources_ = LoadLibraryW(acadtest::wpath(OV3ACRES_MODULE).c_str());
      ov4::set_resource_module(own_resources_);
    }
    return core_resources_ != nullptr;
  }
  void end() {
    ov4::host_parts().stop_render_windows();
    ov_term_display();
    ov_host.host_get_current_doc = nullptr;
    ov4::clear_documents();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ov4::reset_host_parts();
    ov_resource_module = nullptr;
    if (core_resources_) FreeLibrary(core_resources_);
    if (own_resources_) ov4::set_resource_module(nullptr), FreeLibrary(own_resources_);
    core_resources_ = own_resources_ = nullptr;
  }

 private:
  HMODULE core_resources_ = nullptr, own_resources_ = nullptr;
};

// The status field's text.
inline std::u16string status_text() {
  WCHAR text[512] = {};
  ac_status_text(text, 512);
  return text;
}

}  // namespace ov4test
