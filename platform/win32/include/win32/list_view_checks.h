#pragma once
// Check boxes of a report-view list (LVS_EX_CHECKBOXES): each row shows a box before its first
// column, kept in the row's state image (bits 12-15 of its state: 1 unchecked, 2 checked). Turning
// the style on gives every row without a state image an unchecked box, as does inserting a row
// while the style is on. A left press on a row's box turns it over without touching the selection
// (the press still tells the owner NM_CLICK on release); every change of a box, by the person or
// by LVM_SETITEMSTATE, tells the owner LVN_ITEMCHANGED with the old and new states.
#include "commctrl.h"

#define LVS_EX_CHECKBOXES 0x00000004
#define LVIS_STATEIMAGEMASK 0xF000
#define INDEXTOSTATEIMAGEMASK(i) (UINT(i) << 12)
// Without check boxes, a state image list (LVSIL_STATE) shows image (index - 1) of a row's state
// image in front of its own image; a hit on it reports this flag.
#define LVHT_ONITEMSTATEICON 0x0008

inline BOOL ListView_GetCheckState(HWND list, int item) {
  return ((UINT(SendMessageW(list, LVM_GETITEMSTATE, WPARAM(item), LVIS_STATEIMAGEMASK)) >> 12) - 1) == 1;
}
inline void ListView_SetCheckState(HWND list, int item, BOOL check) {
  LVITEMW state{};
  state.stateMask = LVIS_STATEIMAGEMASK;
  state.state = INDEXTOSTATEIMAGEMASK(check ? 2 : 1);
  SendMessageW(list, LVM_SETITEMSTATE, WPARAM(item), reinterpret_cast<LPARAM>(&state));
}
