#pragma once
// The tab control's hit test: TCM_HITTEST (lParam a TCHITTESTINFO with the client point) answers
// the tab under the point, -1 for none, and sets flags: TCHT_NOWHERE off every tab, else
// TCHT_ONITEMICON over the tab's image and TCHT_ONITEMLABEL over the rest of it.
#include "commctrl.h"

#define TCM_HITTEST (TCM_FIRST + 13)
#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};
using LPTCHITTESTINFO = TCHITTESTINFO*;
