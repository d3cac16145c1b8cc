#pragma once
// The display order of a report-view list's columns: LVM_SETCOLUMNORDERARRAY (wParam the count,
// which must be the number of columns, lParam the column indexes left to right) and
// LVM_GETCOLUMNORDERARRAY (wParam the room, lParam the array; at most that many are written).
// Inserting or deleting a column brings back the order of the columns themselves. The list's
// header answers HDM_GETITEMCOUNT with the number of columns.
#include "commctrl.h"

#define LVM_SETCOLUMNORDERARRAY (LVM_FIRST + 58)
#define LVM_GETCOLUMNORDERARRAY (LVM_FIRST + 59)
#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
