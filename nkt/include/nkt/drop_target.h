#pragma once
// The drop target that forwards drag events to one window as messages: the owner binds it to its
// window (SetWindow), registers it (COleDropTarget::Register) and answers the messages below. An
// event for another window, or with no window bound, is refused and sends nothing.
#include <afxole.h>

#define WM_NKT_DROPTARGET_DRAGENTER 0x8341
#define WM_NKT_DROPTARGET_DRAGOVER 0x8342
#define WM_NKT_DROPTARGET_DRAGLEAVE 0x8343
#define WM_NKT_DROPTARGET_DROP 0x8344

// The record whose address the drag messages carry as wParam; lParam is the COleDataObject* of
// the drag (0 for leave). The reply to enter and over is the DROPEFFECT to show; to drop, non-zero
// when the window took the drop.
struct NKTDropTargetInfo {
  DWORD keyState;  // MK_ flags; 0 for a drop
  POINT point;     // client coordinates of the target window
};

class CNKTEmbeddedDropTarget : public COleDropTarget {
 public:
  CNKTEmbeddedDropTarget() = default;
  ~CNKTEmbeddedDropTarget() override = default;
  void SetWindow(CWnd* window) { m_hWnd = window ? window->m_hWnd : nullptr; }
  bool HasWindow() const { return m_hWnd != nullptr; }
  HWND GetWindow() const { return m_hWnd; }

  DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  void OnDragLeave(CWnd* window) override;
  BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
  // For derived targets; this class never calls it.
  virtual BOOL OnDropHook(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return 0; }

 private:
  bool Serves(CWnd* window) const { return m_hWnd && window && window->m_hWnd == m_hWnd; }
  LRESULT Send(UINT message, DWORD keyState, CPoint point, COleDataObject* data);
  HWND m_hWnd = nullptr;
};
