// The content browser panel's companion: started by the panel with the panel's window handle in
// decimal as its one argument, it shows a top-level window titled with that handle in uppercase
// hexadecimal, by which the panel finds it again. A navigation request posted to that window
// (OV4_DDESERV_NAVIGATE) is passed on to the panel as message 0x8401; WM_CLOSE ends the program.
#include <windows.h>
#include <win32/process_windows.h>

#include "dde_server_argument.h"

#include <unistd.h>

#include <cstdio>
#include <cstdint>

#define OV4_DDESERV_NAVIGATE (WM_APP + 0x402)
#define OV4_PANEL_NAVIGATE (WM_APP + 0x401)

namespace {

HWND g_panel = nullptr;

LRESULT CALLBACK ServerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case OV4_DDESERV_NAVIGATE:
      // The panel lives in the program that started this one.
      ovw::post_to_process_window(DWORD(getppid()), g_panel, OV4_PANEL_NAVIGATE, 0, 0);
      return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  uint64_t handle = 0;
  if (!OV4ParseDDEServerArgument(argv[1], handle)) return 2;
  g_panel = reinterpret_cast<HWND>(uintptr_t(handle));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ServerProc;
  wc.lpszClassName = u"OV4_DDEServ";
  if (!RegisterClassExW(&wc)) return 1;
  char title[32];
  std::snprintf(title, sizeof title, "%llX", static_cast<unsigned long long>(handle));
  WCHAR wide[32] = {};
  for (int i = 0; title[i]; ++i) wide[i] = WCHAR(title[i]);
  if (!CreateWindowExW(0, u"OV4_DDEServ", wide, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)) return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
