#pragma once
// A top-level window of a class the test registers with its own procedure: the owner that hears
// the notifications of the controls, lists and menus a test makes.
#include <windows.h>

inline HWND ov_test_owner_window(LPCWSTR class_name, WNDPROC proc, DWORD style, int width, int height) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = class_name;
  RegisterClassExW(&wc);  // a later test's registration of the name is refused and the first stands
  return CreateWindowExW(0, class_name, u"", style, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}
