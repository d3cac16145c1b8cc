// The host's frame, text command line and drawing windows as MFC windows.
#include <rxmfcapi.h>

#include "acdocman.h"

namespace {
// One object for the process, re-attached as the host's window changes: callers hold the pointer,
// as they would the window's own object. Null while the host has no such window.
CWnd* attached(CWnd* object, HWND window) {
  if (!window) {
    if (object->m_hWnd) object->Detach();
    return nullptr;
  }
  if (object->m_hWnd != window) {
    if (object->m_hWnd) object->Detach();
    object->Attach(window);
  }
  return object;
}
}  // namespace

CMDIFrameWnd* acedGetAcadFrame() {
  static CMDIFrameWnd* frame = new CMDIFrameWnd;
  return static_cast<CMDIFrameWnd*>(attached(frame, adsw_acadMainWnd()));
}

CWnd* acedGetAcadTextCmdLine() {
  static CWnd* line = new CWnd;
  return attached(line, adsw_acadTextCmdLineWnd());
}

CWnd* acedGetAcadDwgView() {
  static CWnd* view = new CWnd;
  return attached(view, adsw_acadDocWnd());
}
