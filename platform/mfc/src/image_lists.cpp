// The image list wrapper.
#include <afxcmn.h>

// Owns one image list handle, which DeleteImageList or the destructor destroys. Create refuses
// while a list is held; its bitmap form cuts a strip into images and drops the new list if adding
// them fails.
IMPLEMENT_DYNAMIC(CImageList, CObject)

CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (m_hImageList) return FALSE;
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  return m_hImageList != nullptr;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  CBitmap bitmap;
  BITMAP info{};
  if (!bitmap.LoadBitmap(bitmapId) || !bitmap.GetBitmap(&info) || cx <= 0) return FALSE;
  // A strip 64 wide with cx 16 starts with 4 images.
  if (!Create(cx, info.bmHeight, ILC_COLOR24 | ILC_MASK, info.bmWidth / cx, grow)) return FALSE;
  if (Add(&bitmap, mask) < 0) {
    DeleteImageList();
    return FALSE;
  }
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  BOOL done = ImageList_Destroy(m_hImageList);
  m_hImageList = nullptr;
  return done;
}
