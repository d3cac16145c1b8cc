// The host's frame window as an MFC window.
#include <rxmfcapi.h>

#include "acdocman.h"

CWnd* acedGetAcadFrame() {
  // Kept for the process: callers hold the pointer, as they would the frame's own object.
  static CWnd* frame = new CWnd;
  const HWND window = adsw_acadMainWnd();
  if (!window) return nullptr;
  if (frame->m_hWnd != window) {
    if (frame->m_hWnd) frame->Detach();
    frame->Attach(window);
  }
  return frame;
}

CWnd* acedGetAcadDwgView() {
  static CWnd* view = new CWnd;
  const HWND window = adsw_acadDocWnd();
  if (!window) {
    if (view->m_hWnd) view->Detach();
    return nullptr;
  }
  if (view->m_hWnd != window) {
    if (view->m_hWnd) view->Detach();
    view->Attach(window);
  }
  return view;
}
