#pragma once
// The class library's extended combo box: a combo box whose entries carry images of an image list
// and an indentation (the window layer's "ComboBoxEx32").
#include <afxcmn.h>
#include <afxwin.h>
#include <win32/combo_box_ex.h>

class CComboBoxEx : public CComboBox {
 public:
  CComboBoxEx() = default;
  using CWnd::Create;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_COMBOBOXEXW, u"", style, rect, parent, id);
  }
  int InsertItem(const COMBOBOXEXITEMW* item) {
    return int(SendMessage(CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item)));
  }
  BOOL GetItem(COMBOBOXEXITEMW* item) const {
    return BOOL(SendMessage(CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
  }
  int DeleteItem(int index) { return int(SendMessage(CBEM_DELETEITEM, WPARAM(index))); }
  // The previous list's handle; the control does not own the list.
  HIMAGELIST SetImageList(HIMAGELIST list) {
    return reinterpret_cast<HIMAGELIST>(SendMessage(CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)));
  }
  HIMAGELIST GetImageList() const { return reinterpret_cast<HIMAGELIST>(SendMessage(CBEM_GETIMAGELIST)); }
};
