// The control window as model loading and the core see it, until the render windows arrive: a
// plain hidden window that is enabled and disabled for real, and a record of the progress and
// status it was asked to show. host_hwnd and host_hwnd_parent answer the core's questions about
// the windows its dialogs belong to.
#include "host_parts.h"

#include "acdocman.h"
#include "ov3/dialogs.h"
#include "ov3/host_callbacks.h"

#include <win32/text.h>
#include <win32/user.h>

namespace {

ov4::ControlWindowRecord g_control{};

LRESULT CALLBACK control_procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd, msg, wp, lp); }

HWND open_window() { return g_control.window && IsWindow(g_control.window) ? g_control.window : nullptr; }

// Copies a text into a fixed buffer, cut to fit and always terminated; null clears it.
template <size_t N>
void copy_text(WCHAR (&to)[N], const WCHAR* text) {
  lstrcpynW(to, text ? text : u"", static_cast<int>(N));
}

}  // namespace

const ov4::ControlWindowRecord& ov4::control_window_record() { return g_control; }

HWND ov4::open_control_window() {
  if (HWND w = open_window()) return w;
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = control_procedure;
    wc.lpszClassName = u"OVACADCONTROL";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  g_control = {};
  g_control.window = CreateWindowExW(0, u"OVACADCONTROL", u"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 600, nullptr, nullptr,
                                     nullptr, nullptr);
  g_control.enabled = g_control.window && IsWindowEnabled(g_control.window) ? 1 : 0;
  return g_control.window;
}

// The end of a control session gives the CAD window its input back: loading leaves it disabled
// while the control window is open.
void ov4::close_control_window() {
  if (HWND w = open_window()) {
    DestroyWindow(w);
    if (HWND main = adsw_acadMainWnd()) EnableWindow(main, TRUE);
  }
  g_control = {};
}

void ov4::install_control_window(HostParts& p) {
  p.control_window = open_window;
  p.enable_control_window = [](BOOL enable) {
    HWND w = open_window();
    if (!w) return;
    EnableWindow(w, enable);
    g_control.enabled = IsWindowEnabled(w) ? 1 : 0;
  };
  // A window that is not open shows nothing.
  p.show_progress = [](const _OV3_PROGRESS* progress) {
    if (!open_window() || !progress) return;
    g_control.progress_state = __atomic_load_n(&progress->state, __ATOMIC_ACQUIRE);
    g_control.fraction = progress->bar.fraction;
    copy_text(g_control.percent_text, progress->bar.text);
    copy_text(g_control.title, progress->caption);
    ++g_control.shown;
  };
  p.show_status = [](const WCHAR* text) {
    if (open_window()) copy_text(g_control.status, text);
  };
}


HWND host_hwnd(void) {
  HWND control = ov4::host_parts().control_window();
  return control ? control : adsw_acadMainWnd();
}

HWND host_hwnd_parent(void) { return ov4::host_parts().control_window() ? adsw_acadMainWnd() : nullptr; }
