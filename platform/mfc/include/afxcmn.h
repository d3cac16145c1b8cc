#pragma once
// The class library's wrappers of the common controls' objects: the image list.
#include <afxwin.h>
#include <win32/commctrl.h>

// Images of one size, drawn by index; the list is destroyed with the object.
class CImageList : public CObject {
  DECLARE_DYNAMIC(CImageList)
 public:
  CImageList() = default;
  ~CImageList() override;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  operator HIMAGELIST() const { return m_hImageList; }
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // The pictures of a bitmap resource, each cx wide and as high as the bitmap, with the pixels of
  // the mask colour left out; the resource comes from the module the resource search finds it in.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  BOOL DeleteImageList();
  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  int Add(CBitmap* bitmap, COLORREF mask) { return ImageList_AddMasked(m_hImageList, *bitmap, mask); }
  BOOL Replace(int image, CBitmap* bitmap, CBitmap* mask) {
    return ImageList_Replace(m_hImageList, image, *bitmap, mask ? HBITMAP(*mask) : nullptr);
  }
  BOOL Draw(CDC* dc, int image, POINT point, UINT style) {
    return ImageList_Draw(m_hImageList, image, dc->m_hDC, point.x, point.y, style);
  }

  HIMAGELIST m_hImageList = nullptr;
};
