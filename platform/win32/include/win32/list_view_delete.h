#pragma once
// A report-view list tells its owner of every row that goes, with the row's item data, so that the
// owner can free what the data points to: LVN_DELETEITEM (NMLISTVIEW: iItem and lParam) for each
// row that LVM_DELETEITEM or LVM_DELETEALLITEMS removes and for each row still there when the list
// is destroyed. Before removing all rows the list asks LVN_DELETEALLITEMS (iItem -1); an owner that
// answers TRUE gets no LVN_DELETEITEM for them.
#include "commctrl.h"

#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
