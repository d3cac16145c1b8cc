// Wrappers of GDI objects: pens, brushes and bitmaps held by handle.
#include <afxwin.h>

#include <map>
#include <memory>

// Keeps a GDI object by its handle and deletes it with the wrapper. The creating calls pass their
// new handle to Attach, which refuses when the wrapper already holds one, so a wrapper must be
// emptied before it is filled again. CBitmap::FromHandle instead lends out wrappers from a map
// kept per thread.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (m_hObject || !object) return FALSE;
  m_hObject = object;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  return object;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach empties the wrapper first, so it no longer holds the handle even if the deletion fails.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, LPVOID out) const { return m_hObject ? GetObjectW(m_hObject, size, out) : 0; }

namespace {

// Wrappers handed out for handles the caller does not own; they let go of the handle, never delete
// it, and live as long as the thread.
struct TemporaryBitmaps {
  std::map<HBITMAP, std::unique_ptr<CBitmap>> wrappers;
  ~TemporaryBitmaps() {
    // This runs before the map is destroyed, so the wrappers' own destructors find no handle to
    // delete.
    for (auto& entry : wrappers) entry.second->Detach();
  }
};

}  // namespace

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) {
  if (!bitmap) return nullptr;
  thread_local TemporaryBitmaps temporaries;
  // The lookup inserts an empty pointer for a new handle; later calls on this thread get the same
  // wrapper back.
  std::unique_ptr<CBitmap>& wrapper = temporaries.wrappers[bitmap];
  if (!wrapper) {
    wrapper = std::make_unique<CBitmap>();
    wrapper->m_hObject = bitmap;
  }
  return wrapper.get();
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

BOOL CBitmap::LoadBitmap(UINT id) {
  LPCWSTR name = MAKEINTRESOURCEW(id);
  return Attach(::LoadBitmapW(AfxFindResourceHandle(name, RT_BITMAP), name));
}

int CBitmap::GetBitmap(BITMAP* out) const { return GetObject(int(sizeof(BITMAP)), out); }

CBrush::CBrush(COLORREF color) { CreateSolidBrush(color); }

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
