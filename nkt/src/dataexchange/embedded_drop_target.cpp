// The drop target that hands a window's drag events to the window itself as messages.
#include "nkt/drop_target.h"

// Turns OLE drag events into window messages and returns the window's reply as the drop effect or
// result. Each event first passes Serves, and a refused window gets no message. The info record
// lives on this stack frame; that works because SendMessageW waits for the handler, which must not
// keep the pointer.
LRESULT CNKTEmbeddedDropTarget::Send(UINT message, DWORD keyState, CPoint point, COleDataObject* data) {
  NKTDropTargetInfo info{keyState, {point.x, point.y}};
  // wParam and lParam carry pointers: pointer-sized here.
  return ::SendMessageW(m_hWnd, message, reinterpret_cast<WPARAM>(&info), reinterpret_cast<LPARAM>(data));
}

DROPEFFECT CNKTEmbeddedDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
  if (!Serves(window)) return DROPEFFECT_NONE;
  return DROPEFFECT(Send(WM_NKT_DROPTARGET_DRAGENTER, keyState, point, data));
}

DROPEFFECT CNKTEmbeddedDropTarget::OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
  if (!Serves(window)) return DROPEFFECT_NONE;
  return DROPEFFECT(Send(WM_NKT_DROPTARGET_DRAGOVER, keyState, point, data));
}

void CNKTEmbeddedDropTarget::OnDragLeave(CWnd* window) {
  if (Serves(window)) ::SendMessageW(m_hWnd, WM_NKT_DROPTARGET_DRAGLEAVE, 0, 0);
}

// The key state is sent as 0 and the proposed effect is not passed on. Any non-zero reply counts
// as an accepted drop.
BOOL CNKTEmbeddedDropTarget::OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT, CPoint point) {
  if (!Serves(window)) return FALSE;
  return Send(WM_NKT_DROPTARGET_DROP, 0, point, data) != 0;
}
