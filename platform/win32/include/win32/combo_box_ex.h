#pragma once
// The extended combo box: a combo box whose entries carry an image of an image list, a selected
// image and an indentation besides their text and data.
#include "commctrl.h"
#include "user.h"

#define WC_COMBOBOXEXW u"ComboBoxEx32"

#define CBEIF_TEXT 0x00000001
#define CBEIF_IMAGE 0x00000002
#define CBEIF_SELECTEDIMAGE 0x00000004
#define CBEIF_OVERLAY 0x00000008
#define CBEIF_INDENT 0x00000010
#define CBEIF_LPARAM 0x00000020

#define CBEM_SETIMAGELIST (WM_USER + 2)
#define CBEM_GETIMAGELIST (WM_USER + 3)
#define CBEM_DELETEITEM CB_DELETESTRING
#define CBEM_INSERTITEMW (WM_USER + 11)
#define CBEM_GETITEMW (WM_USER + 13)

struct COMBOBOXEXITEMW {
  UINT mask;
  INT_PTR iItem;  // -1 on insertion: at the end
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int iOverlay;
  int iIndent;  // in steps of the control's indentation
  LPARAM lParam;
};
using PCOMBOBOXEXITEMW = COMBOBOXEXITEMW*;
using PCCOMBOBOXEXITEMW = const COMBOBOXEXITEMW*;
