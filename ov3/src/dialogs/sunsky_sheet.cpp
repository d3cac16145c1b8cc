// The sun and sky sheet: the pages a record's flags call for, opened on the page last used, opened
// again on a loaded file's values, and the place remembered for the render host after OK. Its pages
// share the working copy, the page the next sheet opens at and the centring by the first page.
#include "core/core_state.h"
#include "dialogs/resource_ids.h"
#include "dialogs/sunsky_pages.h"
#include "ov3/dialogs.h"
#include "ov3/place.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <win32/prsht.h>
#include <win32/registry.h>
#include <win32/text.h>

namespace {

constexpr int kSheetCaption = 3900;
constexpr const WCHAR* kCityKey = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous";

// A page a set may hold: title key, procedure, resource library, template.
constexpr _OV3_PROP_PAGE kDatePage{u"^^3901Date and Time", ov_date_page_procedure, &ov_resource_module,
                                   IDD_OV_SUNSKY_DATE, 0};
constexpr _OV3_PROP_PAGE kAnglesPage{u"^^3905Solar Angles", ov_date_page_procedure, &ov_resource_module,
                                     IDD_OV_SUNSKY_DATE, 0};
constexpr _OV3_PROP_PAGE kPlacePage{u"^^3902Place", ov_place_page_procedure, &ov_resource_module,
                                    IDD_OV_SUNSKY_PLACE, 0};
constexpr _OV3_PROP_PAGE kSettingsPage{u"^^3903Settings ", ov_sunsky_settings_page_procedure, &ov_resource_module,
                                       IDD_OV_SUNSKY_SETTINGS, 0};
constexpr _OV3_PROP_PAGE kColorsPage{u"^^3904Colors", ov_sunsky_colors_page_procedure, &ov_resource_module,
                                     IDD_OV_SUNSKY_COLORS, 0};

const _OV3_PROP_PAGE kAutomatic[] = {kDatePage, kPlacePage, kSettingsPage, kColorsPage};
const _OV3_PROP_PAGE kByHand[] = {kAnglesPage, kSettingsPage, kColorsPage};
const _OV3_PROP_PAGE kPlacePages[] = {kPlacePage, kSettingsPage, kColorsPage};
const _OV3_PROP_PAGE kColoursAndProperties[] = {kSettingsPage, kColorsPage};

struct SheetState {
  int start_page = 0;  // kept for the life of the process
  bool centre_once = true;
  bool reopen = false;
  // DATE of the working copy is counted from 0: the date page recomputed it, or a file gave it.
  bool date_from_zero = false;
};
SheetState g_sheet;

_OV3_SUNSKY_DATA& working() { return *ov_sunsky_working_copy(); }

// A day counted from 1 as the same day counted from 0; a day outside the year is left as it is.
int day_from_zero(int day_from_one) {
  int month = 0, day = 0, result = day_from_one;
  ov_DayOfYearToMonthDay(day_from_one, &month, &day);
  if (month) ov_MonthDayToDayOfYear(month, day, &result);
  return result;
}

// The render host reads the place back for a drawing whose settings hold none. A failed write
// changes nothing the user could act on, so it is not reported.
void remember_city(const WCHAR* place) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCityKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, &disposition) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, u"CITY", 0, REG_SZ, reinterpret_cast<const BYTE*>(place),
                 static_cast<DWORD>((lstrlenW(place) + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

}  // namespace

void ov_sunsky_page_started(HWND page) {
  if (g_sheet.centre_once) {
    ov_center_window(GetParent(page));
    g_sheet.centre_once = false;
  }
  ov_init_window_text(page, nullptr);
}

void ov_sunsky_remember_page(int index) { g_sheet.start_page = index; }

bool ov_sunsky_by_hand() { return (working().FLAGS & 1) != 0; }

void ov_sunsky_date_recomputed() { g_sheet.date_from_zero = true; }

int ov_sunsky_day_from_zero() { return g_sheet.date_from_zero ? working().DATE : day_from_zero(working().DATE); }

void ov_sunsky_reopen_after_load(HWND page) {
  g_sheet.reopen = true;
  g_sheet.date_from_zero = true;
  PostMessageW(GetParent(page), PSM_PRESSBUTTON, PSBTN_OK, 0);
}

bool ov_sunsky_dial_point(HWND figure, double* x, double* y) {
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(figure, &at);
  RECT client;
  GetClientRect(figure, &client);
  const int w = client.right / 2, h = client.bottom / 2;
  if (w == 0 || h == 0) return false;
  *x = double(at.x - w) / w;
  *y = double(at.y - h) / h;
  return true;
}

void ov_sunsky_add_place_pages(HWND sheet) {
  ov_add_prop_sheet_pages_ex(kPlacePages, 3, sheet, nullptr, nullptr);
}

OV3_API int ov_SunSkyPropSheet(HWND parent, _OV3_SUNSKY_DATA* record) {
  ov_get_place_routines(record->place_routines);
  INT_PTR result = 0;
  bool reopened = false;
  for (;;) {
    _OV3_SUNSKY_DATA& d = working();
    d = *record;
    // The pages read DATE counted from 1; a record written back by a pass before holds it from 0.
    if (reopened) d.DATE += 1;
    g_sheet.date_from_zero = false;
    g_sheet.centre_once = true;
    const _OV3_PROP_PAGE* pages = kAutomatic;
    int count = 4;
    if (d.FLAGS & 8) {
      pages = kColoursAndProperties;
      count = 2;
    } else if (d.FLAGS & 1) {
      pages = kByHand;
      count = 3;
    }
    result = ov_PropertySheetExStartPage(pages, count, parent, ov_get_message(nullptr, kSheetCaption),
                                         PSH_NOAPPLYNOW, 0, nullptr, g_sheet.start_page);
    if (result == 1) {
      // Callers keep the day counted from 0: a DATE the date page did not recompute is turned so.
      d.DATE = ov_sunsky_day_from_zero();
      *record = d;
    }
    if (!g_sheet.reopen) break;
    g_sheet.reopen = false;
    reopened = result == 1;
  }
  const _OV3_SUNSKY_DATA& d = working();
  if (result != 0 && d.remember_place && d.PLACE[0]) remember_city(d.PLACE);
  return result == 1 ? 1 : 0;
}
