/*
 * Swaps the window procedure of the host's main frame for the lifetime of one object, so that a
 * WM_COPYDATA text lands in a list while other messages pass on to the earlier procedure; one
 * static pointer links the two, so recorders must not overlap.
 */
#pragma once
// The command texts panels send to the host (WM_COPYDATA to its frame), recorded instead of run
// while the recorder lives.
#include <rxmfcapi.h>
#include <windows.h>

#include <string>
#include <vector>

namespace ov4test {

class FrameRecorder {
 public:
  FrameRecorder() : m_frame(acedGetAcadFrame()->m_hWnd) {
    s_current = this;
    m_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(m_frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Record)));
  }
  ~FrameRecorder() {
    SetWindowLongPtrW(m_frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    s_current = nullptr;
  }
  FrameRecorder(const FrameRecorder&) = delete;
  FrameRecorder& operator=(const FrameRecorder&) = delete;

  std::vector<std::u16string> sent;

 private:
  static LRESULT CALLBACK Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA && s_current) {
      // The text is copied because the sender's buffer is valid only during the message; it must
      // end in a null.
      s_current->sent.emplace_back(static_cast<const WCHAR*>(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->lpData));
      return TRUE;
    }
    return CallWindowProcW(s_current ? s_current->m_previous : DefWindowProcW, hwnd, message, wParam, lParam);
  }
  static inline FrameRecorder* s_current = nullptr;
  HWND m_frame;
  WNDPROC m_previous = nullptr;
};

}  // namespace ov4test
