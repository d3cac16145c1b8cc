#pragma once
// The control window made on the test's own thread, as the render windows' thread makes it, and
// taken down again with the CAD main window taking input as a finished session leaves it.
#include "acad_test_util.h"
#include "acdocman.h"
#include "control_window.h"
#include "ov4acad/units.h"
#include "render_windows.h"

#include <win32/modules.h>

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
    if (!ov4::icon_module()) {
      own_icons_ = LoadLibraryW((acadtest::wpath(OV3_INSTALL_TREE_DIR) + u"\\common\\bin\\ov3icons.dll").c_str());
      ov4::set_icon_module(own_icons_);
    }
    ac_register_control_class(ov4::resource_module());
    window_ = ac_create_control_window(ov4::resource_module(), doc);
    return window_;
  }
  void close() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
    if (HWND main = adsw_acadMainWnd()) EnableWindow(main, TRUE);
    if (own_resources_) ov4::set_resource_module(nullptr), FreeLibrary(own_resources_);
    if (own_icons_) ov4::set_icon_module(nullptr), FreeLibrary(own_icons_);
    own_resources_ = own_icons_ = nullptr;
  }
  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
  HMODULE own_resources_ = nullptr, own_icons_ = nullptr;
};

// The status field's text.
inline std::u16string status_text() {
  WCHAR text[512] = {};
  ac_status_text(text, 512);
  return text;
}

}  // namespace ov4test
