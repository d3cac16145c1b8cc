#pragma once
// More of the tree view: editing an item's label in place, the cut state (drawn faded), key-down
// notices, and info tips asked of the owner while the pointer rests on an item.
#include "commctrl.h"

#define TVIS_CUT 0x0004
#define TVS_INFOTIP 0x0800
#define TVM_GETEDITCONTROL (TV_FIRST + 15)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)  // wParam: TRUE cancels
#define TVM_GETTOOLTIPS (TV_FIRST + 25)
#define TVM_EDITLABELW (TV_FIRST + 65)
#define TVN_BEGINLABELEDITW (TVN_FIRST - 59)
#define TVN_ENDLABELEDITW (TVN_FIRST - 60)
#define TVN_GETINFOTIPW (TVN_FIRST - 14)
#define INFOTIPSIZE 1024

// A key pressed in the tree, before it acts on it.
#ifndef TVN_KEYDOWN
#define TVN_KEYDOWN (TVN_FIRST - 12)
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
#endif
#ifndef TVN_BEGINLABELEDIT
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITW
#endif
#ifndef TVN_ENDLABELEDIT
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITW
#endif
#define TVN_GETINFOTIP TVN_GETINFOTIPW

// The tip of an item: the owner fills the buffer (it holds cchTextMax characters).
struct NMTVGETINFOTIPW {
  NMHDR hdr;
  LPWSTR pszText;
  int cchTextMax;
  HTREEITEM hItem;
  LPARAM lParam;
};
using LPNMTVGETINFOTIPW = NMTVGETINFOTIPW*;
using NMTVGETINFOTIP = NMTVGETINFOTIPW;
using LPNMTVGETINFOTIP = NMTVGETINFOTIPW*;
