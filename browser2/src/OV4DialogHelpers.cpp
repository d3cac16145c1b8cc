// The helpers the object-property, floor and scale dialogs share.
#include <browser2/OV4DialogHelpers.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>

#include <acdocman.h>
#include <win32/commctrl.h>
#include <win32/prsht.h>
#include <win32/text.h>

double OV4MetresPerDrawingUnit(COV4Doc* doc) {
  OV4_TRACE();
  if (!doc) return 1.0;
  const double scale = doc->OV4Scale();
  if (scale > 0) return scale;
  const double multiplier = doc->ScaleMultiplier();
  return multiplier > 0 ? multiplier : 1.0;
}

const WCHAR* OV4Text(int id, bool english) { return g_pOV4 ? g_pOV4->GetOV4String(id, english).Wide() : u""; }

void OV4SetSheetTabTitles(HWND sheet, const int* ids, int count) {
  HWND tabs = sheet ? reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)) : nullptr;
  for (int i = 0; i < count && tabs; ++i) {
    WCHAR title[260] = {};
    lstrcpynW(title, OV4Text(ids[i]), 260);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title;
    ::SendMessageW(tabs, TCM_SETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
  }
}
