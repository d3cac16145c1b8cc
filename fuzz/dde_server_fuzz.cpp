// The content browser's companion and its messages: the companion's argument (the panel's handle
// in decimal) as any text, and a message posted by handle through this process's inbox with any
// handle, message and parameters, as another process could send it; the window it may reach
// ignores everything.
#include "fuzz_input.h"

#include <windows.h>
#include <win32/process_windows.h>

#include "../browser2/companion/dde_server_argument.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

HWND g_window = nullptr;
LRESULT CALLBACK Ignore(HWND, UINT, WPARAM, LPARAM) { return 0; }

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Ignore;
  wc.lpszClassName = u"OvFuzzPanel";
  RegisterClassExW(&wc);
  // A top-level window opens this process's inbox.
  g_window = CreateWindowExW(0, u"OvFuzzPanel", u"panel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  uint64_t handle = 0;
  const bool parsed = OV4ParseDDEServerArgument(text.c_str(), handle);
  if (size >= 24) {
    uint64_t fields[3];
    std::memcpy(fields, data, sizeof fields);
    // Any handle, or the window's own, with any message: only a live window of this process is
    // reached, and only through the sender-checked relay.
    HWND target = (fields[0] & 1) ? g_window : reinterpret_cast<HWND>(uintptr_t(parsed ? handle : fields[0]));
    ovw::post_to_process_window(DWORD(getpid()), target, UINT(fields[1]), WPARAM(fields[2]), LPARAM(fields[1] >> 32));
  }
  pump();
  return 0;
}
