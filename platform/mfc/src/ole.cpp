// Data objects and drop targets of the class library.
#include <afxole.h>

#include <win32/heap.h>

#include <cstring>

void COleDataObject::Attach(IDataObject* data, BOOL autoRelease) {
  Release();
  m_lpDataObject = data;
  m_bAutoRelease = autoRelease;
}

IDataObject* COleDataObject::Detach() {
  IDataObject* data = m_lpDataObject;
  m_lpDataObject = nullptr;
  m_bAutoRelease = FALSE;
  return data;
}

void COleDataObject::Release() {
  if (m_lpDataObject && m_bAutoRelease) m_lpDataObject->Release();
  m_lpDataObject = nullptr;
  m_bAutoRelease = FALSE;
}

IDataObject* COleDataObject::GetIDataObject(BOOL addRef) {
  if (m_lpDataObject && addRef) m_lpDataObject->AddRef();
  return m_lpDataObject;
}

namespace {
FORMATETC global_format(CLIPFORMAT format, const FORMATETC* etc) {
  if (etc) return *etc;
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}
}  // namespace

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, FORMATETC* etc) {
  if (!m_lpDataObject) return FALSE;
  FORMATETC f = global_format(format, etc);
  return m_lpDataObject->QueryGetData(&f) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT format, STGMEDIUM* medium, FORMATETC* etc) {
  if (!m_lpDataObject || !medium) return FALSE;
  FORMATETC f = global_format(format, etc);
  *medium = STGMEDIUM{};
  return m_lpDataObject->GetData(&f, medium) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, FORMATETC* etc) {
  STGMEDIUM medium{};
  if (!GetData(format, &medium, etc)) return nullptr;
  if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) {
    ReleaseStgMedium(&medium);
    return nullptr;
  }
  if (!medium.pUnkForRelease) return medium.hGlobal;  // the block is the caller's
  // The object keeps its block: the caller gets a copy of it.
  const SIZE_T size = GlobalSize(medium.hGlobal);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  void* from = GlobalLock(medium.hGlobal);
  void* to = copy ? GlobalLock(copy) : nullptr;
  if (from && to) std::memcpy(to, from, size);
  if (to) GlobalUnlock(copy);
  if (from) GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  if (!from || !to) {
    if (copy) GlobalFree(copy);
    return nullptr;
  }
  return copy;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) { return DROPEFFECT(-1); }
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }
