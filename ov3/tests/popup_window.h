#pragma once
// A visible popup window of the given client size for tests that draw into a render window.
#include <windows.h>

#include <gtest/gtest.h>

// Each class name is registered once per process.
template <const WCHAR* ClassName>
HWND ov_test_popup_window(int width, int height) {
  static ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = ClassName;
    return RegisterClassExW(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, ClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr,
                         nullptr);
}
