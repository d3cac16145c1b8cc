#pragma once
// The class library's side of drag and drop: a data object wrapper over IDataObject, and the drop
// target whose handlers a window (or the CAD host, while a module overrides its drawing windows'
// target) calls as a drag passes.
#include <afxwin.h>
#include <win32/ole2.h>
#include <win32/shobjidl.h>

using DROPEFFECT = DWORD;

// Holds a data object handed in by a drag or the clipboard; released when replaced, released or
// destroyed if it was attached with auto-release.
class COleDataObject {
 public:
  COleDataObject() = default;
  ~COleDataObject() { Release(); }
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  void Attach(IDataObject* data, BOOL autoRelease = TRUE);
  IDataObject* Detach();
  void Release();
  // The object, with a reference added on request.
  IDataObject* GetIDataObject(BOOL addRef);

  // Whether the object offers the format in global memory.
  BOOL IsDataAvailable(CLIPFORMAT format, FORMATETC* etc = nullptr);
  // The data in the medium the object gives; the caller releases it (ReleaseStgMedium).
  BOOL GetData(CLIPFORMAT format, STGMEDIUM* medium, FORMATETC* etc = nullptr);
  // The data as a global block the caller owns (a copy when the object keeps the original), or null.
  HGLOBAL GetGlobalData(CLIPFORMAT format, FORMATETC* etc = nullptr);

 private:
  IDataObject* m_lpDataObject = nullptr;
  BOOL m_bAutoRelease = FALSE;
};

// A drop target: the handlers answer with the effect a drop would have. The defaults refuse
// everything; OnDropEx answers -1 so that OnDrop is called instead.
class COleDropTarget : public CCmdTarget {
 public:
  COleDropTarget() = default;
  ~COleDropTarget() override;
  COleDropTarget(const COleDropTarget&) = delete;
  COleDropTarget& operator=(const COleDropTarget&) = delete;

  // Makes this the window's OLE drop target (RegisterDragDrop): the drag events of the drag loop
  // reach the handlers below with the window, the data object and client points. FALSE when the
  // window has no handle or a target already. Revoked by Revoke or when this object goes.
  BOOL Register(CWnd* window);
  void Revoke();

  virtual DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point);
  virtual void OnDragLeave(CWnd* window);
  virtual BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point);
  virtual DROPEFFECT OnDropEx(CWnd* window, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                              CPoint point);
  virtual DROPEFFECT OnDragScroll(CWnd* window, DWORD keyState, CPoint point);

 private:
  class Site;
  friend class Site;
  Site* m_site = nullptr;  // the IDropTarget the drag loop holds while registered
  HWND m_registered = nullptr;
};
