#pragma once
// More of the tree view: sorting an item's children by the owner's comparison of their parameters,
// and the notice the owner gets as each item goes.
#include "commctrl.h"

#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
// The comparison: the two items' parameters and the caller's value; negative, zero or positive.
using PFNTVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sort);
struct TVSORTCB {
  HTREEITEM hParent;  // TVI_ROOT or null for the top level
  PFNTVCOMPARE lpfnCompare;
  LPARAM lParam;
};
using LPTVSORTCB = TVSORTCB*;

// Sent for every item deleted (children first, also when the window goes): itemOld carries the
// item's handle and parameter.
#ifndef TVN_DELETEITEMW
#define TVN_DELETEITEMW (TVN_FIRST - 58)
#endif
#ifndef TVN_DELETEITEM
#define TVN_DELETEITEM TVN_DELETEITEMW
#endif
