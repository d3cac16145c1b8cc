#pragma once
// What a report-view list tells its owner as it paints and as its header is clicked, and the drop
// highlight of its rows.
//  - Custom draw (NM_CUSTOMDRAW): at each paint the owner hears CDDS_PREPAINT; answering
//    CDRF_NOTIFYITEMDRAW it hears CDDS_ITEMPREPAINT for each row shown, and answering that with
//    CDRF_NOTIFYSUBITEMDRAW, CDDS_ITEMPREPAINT | CDDS_SUBITEM for each cell of the row. The owner
//    may change clrText and clrTextBk: the row or cell is drawn in them (a selected or
//    drop-highlighted row keeps the highlight colours). CDRF_SKIPDEFAULT leaves the row or cell
//    undrawn. The notification's hdc is the paint's, rc the row's or the cell's rectangle.
//  - The header (LVM_GETHEADER): a window of its own, control id 0, child of the list. A left
//    click on a column's title tells the list's owner HDN_ITEMCLICKW from the header (iItem the
//    column, iButton 0), then LVN_COLUMNCLICK from the list.
//  - LVM_SETCOLUMNW changes a column's title, width or format.
//  - LVIS_DROPHILITED: a row marked as the target of a drag is drawn as a selected row is.
//  - LVIS_CUT: a row marked cut (an item that cannot be used now) shows its texts in the grey of
//    disabled text unless it is highlighted.
//  - LVN_INSERTITEM: a row was inserted (NMLISTVIEW iItem the row, lParam its parameter).
#include "commctrl.h"

#define LVN_INSERTITEM (LVN_FIRST - 2)

#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDDS_ITEM 0x00010000
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000
#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDIS_SELECTED 0x0001

struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;  // the row
  UINT uItemState;       // CDIS_*
  LPARAM lItemlParam;    // the row's parameter
};
using LPNMCUSTOMDRAW = NMCUSTOMDRAW*;

struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
  DWORD dwItemType;
  COLORREF clrFace;
  int iIconEffect;
  int iIconPhase;
  int iPartId;
  int iStateId;
  RECT rcText;
  UINT uAlign;
};
using LPNMLVCUSTOMDRAW = NMLVCUSTOMDRAW*;

#define LVIS_DROPHILITED 0x0008
#define LVIS_CUT 0x0004
// A column's format, width and title (by its mask); FALSE past the last column.
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_GETHEADER (LVM_FIRST + 31)

#define WC_HEADERW u"SysHeader32"
#define HDN_FIRST (0U - 300U)
#define HDN_ITEMCLICKA (HDN_FIRST - 2)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)
struct HDITEMW {
  UINT mask;
  int cxy;
  LPWSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
};
struct NMHEADERW {
  NMHDR hdr;
  int iItem;
  int iButton;  // 0 left, 1 right, 2 middle
  HDITEMW* pitem;
};
using LPNMHEADERW = NMHEADERW*;
