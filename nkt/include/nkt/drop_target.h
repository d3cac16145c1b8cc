#pragma once
// The drop target that forwards drag events to one window as messages. The drag events come from
// OLE drag and drop; what the window sees is this message contract.
#include <afxwin.h>

#define WM_NKT_DROPTARGET_DRAGENTER 0x8341
#define WM_NKT_DROPTARGET_DRAGOVER 0x8342
#define WM_NKT_DROPTARGET_DRAGLEAVE 0x8343
#define WM_NKT_DROPTARGET_DROP 0x8344

// The record whose address the drag messages carry as wParam.
struct NKTDropTargetInfo {
  DWORD keyState;  // MK_ flags
  POINT point;     // client coordinates of the target window
};

class CNKTEmbeddedDropTarget {
 public:
  CNKTEmbeddedDropTarget() = default;
  virtual ~CNKTEmbeddedDropTarget() = default;
  void SetWindow(CWnd* window) { m_hWnd = window ? window->m_hWnd : nullptr; }
  bool HasWindow() const { return m_hWnd != nullptr; }
  HWND GetWindow() const { return m_hWnd; }

 private:
  HWND m_hWnd = nullptr;
};
