// The place page of the sun and sky sheet: latitude, longitude and time zone, typed, taken from the
// user's city list, or clicked on a regional map; and the city dialog that edits the list. The page
// reaches maps and cities only through the place routines the sheet stored in the working copy.
#include <cmath>
#include <cstring>

#include "core/core_state.h"
#include "dialogs/sunsky_pages.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/memory.h"
#include "ov3/place.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <win32/commctrl.h>
#include <win32/gdi.h>
#include <win32/prsht.h>
#include <win32/text.h>

namespace {

// The map combo and time zone ids serve both the page and the city dialog, so the two templates
// must agree on them.
enum : int {
  kMapCombo = 1001,
  kPicture = 1002,
  kNearest = 1003,
  kCities = 1004,
  kLatitude = 1005,
  kLatitudeSpin = 1006,
  kLongitude = 1007,
  kLongitudeSpin = 1008,
  kRemember = 1096,
  kTimeZone = 1101,
  // The city dialog.
  kCityName = 1018,
  kCityLatitudeSpin = 1510,
  kCityLatitude = 1511,
  kCityLongitude = 1512,
  kCityLongitudeSpin = 1513,
  // Menu 198.
  kNewCity = 40152,
  kEditCity = 40153,
  kDeleteCity = 40154,
};
constexpr int kCityDialog = 200;
constexpr int kCityMenu = 198;
constexpr int kPictureCursor = 133;
constexpr int kNewCityName = 4006;
constexpr int kDeleteCaption = 4007;
constexpr int kDeleteQuestion = 4008;
constexpr int kHelpTopic = 311;
// Size in pixels of the area that stands for the whole map. Drawing the cross and reading a click
// both scale by these two numbers, so a change here moves both together.
constexpr int kMapWidth = 211;
constexpr int kMapHeight = 164;
constexpr double kPageDegrees = kSunskyPageDegrees;
constexpr double kTurn = kSunskyTurn;
constexpr double kDegreeStep = kSunskyDegreeStep;

using EnumMaps = int (*)(OV3_MAP_CALLBACK, void*);
using FindMapByName = int (*)(const WCHAR*, _OV3_MAP*);
using FindMapById = int (*)(int, _OV3_MAP*);
using FindMapAt = int (*)(double, double, _OV3_MAP*);
using ReadCities = int (*)(OV3_CITY_CALLBACK, HWND);
using NearestCity = int (*)(_OV3_MAP, double, double, _OV3_BUILTIN_CITY*);

// Returns a reference and not a copy, so a write through it changes the sheet's working copy at
// once. The working copy must exist before any page message arrives, because the page procedure
// calls this first.
_OV3_SUNSKY_DATA& data() { return *ov_sunsky_working_copy(); }
// Nothing checks the cast, so the slot number and the function type must be paired by hand: 0
// lists maps, 1 finds one by name, 2 by id, 3 by position, 4 reads the cities and 6 finds the
// nearest city.
template <typename F>
F routine(int slot) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(data().place_routines[slot]));
}

// The page's state: the current map (radians), the picture of the loaded map, the map library.
struct PageState {
  _OV3_MAP map{};
  // The id whose bitmap was last asked for, whether or not the load succeeded; 0 means none.
  int loaded_id = 0;
  HBITMAP bitmap = nullptr;
  HDC memory = nullptr;
  SIZE size{0, 0};
  HMODULE atlas = nullptr;
  // Set before the first load attempt, so a library that fails to load is not tried again at each
  // repaint.
  bool atlas_tried = false;
  // Makes the first recompute that is told the place has moved look for a map even if the place
  // lies on the current one.
  bool first_recompute = false;
  WNDPROC picture_procedure = nullptr;
};
PageState g_page;

// The factor is the one typed_radians divides by, so shown text reads back as the same angle to
// two decimals. Setting the text does not raise EN_KILLFOCUS, so this cannot start
// coordinate_typed again.
void show_degrees(HWND page, int id, double radians) {
  WCHAR text[64];
  u16snprintf(text, 64, u"%.2f", radians * kPageDegrees);
  SetDlgItemTextW(page, id, text);
}

void select_time_zone(HWND page) {
  const _OV3_TIME_ZONE* zones = ov_time_zones();
  // The row number in the combo is the index in the zone table. If several zones share the same
  // minutes the last one wins, and if none matches, -1 leaves the combo without a selection.
  int found = -1;
  for (int i = 0; i < OV3_TIME_ZONE_COUNT; ++i)
    if (zones[i].minutes == data().TIME_ZONE) found = i;
  SendDlgItemMessageW(page, kTimeZone, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

// Rows are added in table order, and the selection code later uses a row number directly as a
// table index. The combo must therefore keep the order of insertion.
void fill_time_zones(HWND combo) {
  const _OV3_TIME_ZONE* zones = ov_time_zones();
  for (int i = 0; i < OV3_TIME_ZONE_COUNT; ++i) {
    WCHAR text[OV3_KEYED_TEXT_CHARS];
    ov_get_string_from_table(nullptr, zones[i].key, text);
    ov_add_combo_box_item(combo, text);
  }
}

void redraw_picture(HWND page) { InvalidateRect(GetDlgItem(page, kPicture), nullptr, TRUE); }

// A moved value of 1 says the coordinates changed and another map may be needed; with 0 the
// current map stays, even if the place is not on it. Working copy and g_page.map must be up to
// date before the call.
void recompute(HWND page, WPARAM moved) {
  _OV3_SUNSKY_DATA& d = data();
  const _OV3_MAP& m = g_page.map;
  // A place exactly on an edge still counts as on the map, so stepping onto the border does not
  // change maps yet.
  const bool outside = d.LATITUDE < m.south || d.LATITUDE > m.north || d.LONGITUDE < m.west || d.LONGITUDE > m.east;
  if (moved == 1 && (g_page.first_recompute || outside)) {
    g_page.first_recompute = false;
    // The result goes into a local first, so a failed search leaves the current map, its id and
    // the combo as they were.
    _OV3_MAP found{};
    if (routine<FindMapAt>(3)(d.LATITUDE, d.LONGITUDE, &found)) {
      g_page.map = found;
      d.current_map = found.id;
      ov_combo_box_select_string(GetDlgItem(page, kMapCombo), found.name);
    }
  }
  redraw_picture(page);
  show_degrees(page, kLongitude, d.LONGITUDE);
  show_degrees(page, kLatitude, d.LATITUDE);
  // An empty PLACE is the sign that the coordinates belong to no city. Callers that move the place
  // by hand clear it first, and the list selection and the remember box follow from that here.
  if (!d.PLACE[0]) {
    SendDlgItemMessageW(page, kCities, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EnableWindow(GetDlgItem(page, kRemember), FALSE);
  }
}

// Keeps the three records of the current map in step: the page's copy, the id in the working copy
// and the combo row. The bounds must already be in radians, since they are compared with the place
// directly.
void make_current(HWND page, const _OV3_MAP& map) {
  g_page.map = map;
  data().current_map = map.id;
  ov_combo_box_select_string(GetDlgItem(page, kMapCombo), map.name);
}

// The callbacks of the map and city routines; the user value is the page.
int add_map(void* user, const _OV3_MAP* map) {
  HWND page = static_cast<HWND>(user);
  ov_add_combo_box_item(GetDlgItem(page, kMapCombo), map->name);
  // The listing gives bounds in degrees, while the page compares and scales in radians, so the
  // current map is converted in a copy. The maps from the find routines are used without
  // conversion.
  if (map->id == data().current_map) {
    _OV3_MAP radians = *map;
    radians.west *= OV3_RADIANS_PER_DEGREE;
    radians.north *= OV3_RADIANS_PER_DEGREE;
    radians.east *= OV3_RADIANS_PER_DEGREE;
    radians.south *= OV3_RADIANS_PER_DEGREE;
    g_page.map = radians;
    ov_combo_box_select_string(GetDlgItem(page, kMapCombo), map->name);
  }
  return 1;
}

// A city keeps its time zone in hours and the working copy keeps it in minutes: 5.5 becomes 330
// and -3.5 becomes -210.
void take_city_place(const _OV3_CITY* city) {
  _OV3_SUNSKY_DATA& d = data();
  lstrcpynW(d.PLACE, city->name, OV3_SUNSKY_PLACE_CHARS);
  d.LONGITUDE = city->longitude;
  d.LATITUDE = city->latitude;
  d.TIME_ZONE = static_cast<int32_t>(city->time_zone * 60.0);
}

// A city stores its map as a position in the listing, but the find routine wants an id, so the
// listing is walked to translate one into the other. An index that no row reaches gives id 0.
int map_id_of_index(int index) {
  struct Find {
    int index, row, id;
  } f{index, 0, 0};
  routine<EnumMaps>(0)(
      [](void* user, const _OV3_MAP* map) {
        auto* p = static_cast<Find*>(user);
        // The row is compared before it is counted up. For index 2 the calls compare 0, 1 and 2,
        // and the third map's id is taken.
        if (p->row++ == p->index) p->id = map->id;
        return 1;
      },
      &f);
  return f.id;
}

// Here the user value is the list box, and the page is reached as its parent. The row keeps the
// pointer to the city record itself, so the record must live as long as the row.
int add_city(void* user, _OV3_CITY* city) {
  HWND list = static_cast<HWND>(user);
  HWND page = GetParent(list);
  const LRESULT item = ov_add_list_box_item(list, city->name);
  SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(city));
  // A city whose name equals PLACE is taken as the current one: it is selected and its coordinates
  // and zone overwrite the working copy. With two cities of that name, the one read later ends up
  // selected.
  if (u16cmp(city->name, data().PLACE) != 0) return 1;
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
  EnableWindow(GetDlgItem(page, kRemember), TRUE);
  take_city_place(city);
  _OV3_MAP map{};
  if (routine<FindMapById>(2)(map_id_of_index(city->map_index), &map)) {
    make_current(page, map);
    SendMessageW(page, OV3_SUNSKY_RECOMPUTE, 1, 0);
  }
  return 1;
}

// Returns the record stored with the row and not a copy, so edits through it change the city
// itself. Without a selection LB_GETCURSEL gives -1 and the result is null.
_OV3_CITY* selected_city(HWND page) {
  const LRESULT item = SendDlgItemMessageW(page, kCities, LB_GETCURSEL, 0, 0);
  if (item < 0) return nullptr;
  return reinterpret_cast<_OV3_CITY*>(SendDlgItemMessageW(page, kCities, LB_GETITEMDATA, static_cast<WPARAM>(item), 0));
}

// The city chosen in the list becomes the place.
void take_city(HWND page, _OV3_CITY* city) {
  EnableWindow(GetDlgItem(page, kRemember), TRUE);
  // The place is copied before recompute runs, because recompute reads the new coordinates and
  // would drop the list selection if PLACE were still empty.
  take_city_place(city);
  _OV3_MAP map{};
  if (routine<FindMapById>(2)(map_id_of_index(city->map_index), &map)) {
    make_current(page, map);
    // The city names its own map, so 0 keeps that map even where another one also covers the
    // point. If the map cannot be found, the call with 1 lets the position choose one.
    recompute(page, 0);
  } else {
    recompute(page, 1);
  }
  select_time_zone(page);
}

// The old rows go first, since reading the cities only appends. add_city selects the row that
// matches PLACE again, so PLACE must hold the wanted name before this is called.
void reload_cities(HWND page) {
  SendDlgItemMessageW(page, kCities, LB_RESETCONTENT, 0, 0);
  routine<ReadCities>(4)(add_city, GetDlgItem(page, kCities));
  if (_OV3_CITY* city = selected_city(page)) take_city(page, city);
}

void city_menu(HWND page, LPARAM lparam) {
  HMENU menu = LoadMenuW(ov_resource_module, MAKEINTRESOURCEW(kCityMenu));
  if (!menu) return;
  HMENU items = GetSubMenu(menu, 0);
  ov_set_menu_text(items, nullptr);
  _OV3_CITY* city = selected_city(page);
  // Edit and delete need a selected city; adding a new one does not, so that item is left alone.
  const UINT grey = city ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(items, kEditCity, MF_BYCOMMAND | grey);
  EnableMenuItem(items, kDeleteCity, MF_BYCOMMAND | grey);
  // The coordinates are signed, because a monitor to the left of or above the main one has
  // negative positions: a low word of 65526 must become -10.
  POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  // With TPM_RETURNCMD the chosen id comes back as the result and no WM_COMMAND is sent. A
  // dismissed menu gives 0, which matches no case below.
  const int chosen = TrackPopupMenu(items, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, page, nullptr);
  // This also destroys the submenu, so items must not be used from here on.
  DestroyMenu(menu);
  switch (chosen) {
    case kNewCity: {
      // Zeroed memory gives the new city the first map, zero coordinates and time zone 0 as its
      // starting values.
      auto* added = static_cast<_OV3_CITY*>(ov_calloc(1, sizeof(_OV3_CITY)));
      if (!added) return;
      lstrcpynW(added->name, ov_get_message(nullptr, kNewCityName), OV3_PLACE_NAME_CHARS);
      added->user = 1;
      if (ov_city_dialog(page, added) != 1) {
        // Until ov_push_city is called the record belongs to this function, so a cancelled dialog
        // must free it here.
        ov_free(added);
        return;
      }
      ov_push_city(added);
      ov_write_city_database();
      // Naming the new city as the place makes the reload below find it by name, select it and
      // take over its coordinates.
      lstrcpynW(data().PLACE, added->name, OV3_SUNSKY_PLACE_CHARS);
      reload_cities(page);
      return;
    }
    case kEditCity:
      if (city && ov_city_dialog(page, city) == 1) {
        ov_write_city_database();
        reload_cities(page);
      }
      return;
    case kDeleteCity: {
      if (!city) return;
      WCHAR question[600];
      u16snprintf(question, 600, u"%s %s?", ov_get_message(nullptr, kDeleteQuestion), city->name);
      WCHAR caption[256];
      lstrcpynW(caption, ov_get_message(nullptr, kDeleteCaption), 256);
      if (ov_MessageBox(page, question, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
      // The record is marked and neither freed nor unlinked here. The mark is set before the
      // database is written and the list is read again.
      city->deleted = 1;
      ov_write_city_database();
      reload_cities(page);
      return;
    }
  }
}

// ---- The map picture -------------------------------------------------------------------------------
void release_picture() {
  // The DC goes first, because GDI does not delete a bitmap while it is still selected into a DC.
  if (g_page.memory) DeleteDC(g_page.memory);
  if (g_page.bitmap) DeleteObject(g_page.bitmap);
  g_page.memory = nullptr;
  g_page.bitmap = nullptr;
  g_page.loaded_id = 0;
}

// Called at each repaint, but does work only when the current map differs from the loaded one. A
// blank map has id 0, which equals the initial loaded_id, so nothing is loaded for it.
void load_picture(HDC dc) {
  if (!g_page.atlas_tried) {
    g_page.atlas_tried = true;
    WCHAR path[MAX_PATH];
    // No separator is inserted, so ov_bin_dir has to end with one.
    u16snprintf(path, MAX_PATH, u"%s%s", ov_bin_dir, u"AtlasPick.dll");
    g_page.atlas = LoadLibraryW(path);
  }
  if (!g_page.atlas || g_page.map.id == g_page.loaded_id) return;
  release_picture();
  // Noted before the load, so that a map without a bitmap is not asked for again at each repaint.
  // The map's id is also the bitmap's resource id.
  g_page.loaded_id = g_page.map.id;
  g_page.bitmap = LoadBitmapW(g_page.atlas, MAKEINTRESOURCEW(g_page.map.id));
  if (!g_page.bitmap) return;
  g_page.memory = CreateCompatibleDC(dc);
  SelectObject(g_page.memory, g_page.bitmap);
  BITMAP info{};
  GetObjectW(g_page.bitmap, sizeof info, &info);
  g_page.size = {info.bmWidth, info.bmHeight};
}

void draw_picture(const DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  load_picture(dc);
  RECT rc = item->rcItem;
  DrawEdge(dc, &rc, EDGE_SUNKEN, BF_RECT);
  // The offset of 2 leaves the sunken edge visible around the map.
  if (g_page.memory) BitBlt(dc, 2, 2, g_page.size.cx, g_page.size.cy, g_page.memory, 0, 0, SRCCOPY);
  const _OV3_SUNSKY_DATA& d = data();
  const _OV3_MAP& m = g_page.map;
  // The strict tests also guard the divisions below: a place can only lie between west and east if
  // they differ, so a blank map with zero bounds returns here.
  if (!(d.LATITUDE > m.south && d.LATITUDE < m.north && d.LONGITUDE > m.west && d.LONGITUDE < m.east)) return;
  // Adding 0.5 before cutting off rounds to the nearest pixel. A place a quarter of the way from
  // west to east gives 52.75 + 0.5 = 53.25, so x is 53.
  const int x = static_cast<int>(std::trunc((d.LONGITUDE - m.west) / (m.east - m.west) * kMapWidth + 0.5));
  // Rows count downwards and latitude upwards, hence the subtraction. A place a quarter of the way
  // up from the south gives 41 + 0.5, cut to 41, so y is 164 - 41 = 123.
  const int y = kMapHeight - static_cast<int>(std::trunc((d.LATITUDE - m.south) / (m.north - m.south) * kMapHeight + 0.5));
  HPEN red = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, red);
  // The two strokes cross at x + 2, y + 2. The extra 2 is the width of the edge, which puts the
  // centre on the map's own pixel x, y.
  MoveToEx(dc, x - 1, y - 1, nullptr);
  LineTo(dc, x + 5, y + 5);
  MoveToEx(dc, x - 1, y + 5, nullptr);
  LineTo(dc, x + 5, y - 1);
  // The pen must be taken out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(red);
}

// Replaces the picture control's window procedure to give it its own cursor. Returning TRUE stops
// the default cursor from being set, and all other messages go on to the procedure saved by
// initialise.
LRESULT CALLBACK picture_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETCURSOR) {
    SetCursor(LoadCursorW(ov_resource_module, MAKEINTRESOURCEW(kPictureCursor)));
    return TRUE;
  }
  return CallWindowProcW(g_page.picture_procedure, window, message, wparam, lparam);
}

void picture_clicked(HWND page) {
  _OV3_SUNSKY_DATA& d = data();
  POINT at;
  // STN_CLICKED carries no position, so the cursor is read in screen coordinates and the control's
  // corner and its 2-pixel edge are subtracted.
  GetCursorPos(&at);
  RECT window;
  GetWindowRect(GetDlgItem(page, kPicture), &window);
  const int x = std::min(std::max(static_cast<int>(at.x - window.left - 2), 2), kMapWidth);
  const int y = std::min(std::max(static_cast<int>(at.y - window.top - 2), 2), kMapHeight);
  const _OV3_MAP& m = g_page.map;
  // The inverse of the scaling in draw_picture: x = 211 is the east edge and y = 164 the south
  // edge, while y = 82 lies halfway between south and north.
  d.LONGITUDE = m.west + x * (1.0 / kMapWidth) * (m.east - m.west);
  d.LATITUDE = m.south + (kMapHeight - y) * (1.0 / kMapHeight) * (m.north - m.south);
  // Cleared before the search, so the place stays without a city if the box is not checked or no
  // city is found.
  d.PLACE[0] = 0;
  if (IsDlgButtonChecked(page, kNearest) == BST_CHECKED) {
    _OV3_BUILTIN_CITY city{};
    if (routine<NearestCity>(6)(m, d.LATITUDE, d.LONGITUDE, &city)) {
      u16snprintf(d.PLACE, OV3_SUNSKY_PLACE_CHARS, u"%s, %s", city.name, city.country);
      ov_list_box_select_string(GetDlgItem(page, kCities), d.PLACE);
      // The place jumps from the clicked point to the city itself. The built-in city's time zone
      // is already in minutes and is copied without the factor that take_city_place needs.
      d.LONGITUDE = city.longitude;
      d.LATITUDE = city.latitude;
      d.TIME_ZONE = city.time_zone;
      select_time_zone(page);
    }
  }
  // The click was made on the current map, so 0 keeps it even if another map covers the point too.
  recompute(page, 0);
}

// ---- Typed and stepped coordinates ----------------------------------------------------------------------
double typed_radians(HWND edit) {
  WCHAR text[64] = {};
  GetWindowTextW(edit, text, 64);
  const double r = u16tod(text, nullptr) / kPageDegrees;
  // Takes off whole turns and keeps the sign: 2.25 turns become 0.25 and -1.25 become -0.25. A
  // result that is not finite becomes 0.
  return std::isfinite(r) ? r - kTurn * std::trunc(r / kTurn) : 0.0;
}

// Latitude stops at its limits and longitude wraps around. For example, 2.0 radians of latitude
// become 1.570795, and 3.5 of longitude become about -2.783. One correction is enough because
// typed_radians returns less than a full turn either way.
void coordinate_typed(HWND page, int id, HWND edit) {
  _OV3_SUNSKY_DATA& d = data();
  double r = typed_radians(edit);
  double* field = id == kLatitude ? &d.LATITUDE : &d.LONGITUDE;
  if (id == kLatitude) {
    r = std::min(std::max(r, -1.570795), 1.570795);
  } else if (r > 3.1415926535) {
    r -= kTurn;
  } else if (r < -3.1415926535) {
    r += kTurn;
  }
  if (r != *field) *field = r;
  show_degrees(page, id, *field);
  d.PLACE[0] = 0;
  recompute(page, 1);
}

void coordinate_stepped(HWND page, int spin, const NMUPDOWN* step) {
  _OV3_SUNSKY_DATA& d = data();
  // Only the sign of iDelta counts, so each notification moves the place by one step however large
  // the delta is. A negative delta increases the coordinate.
  const double delta = step->iDelta < 0 ? kDegreeStep : -kDegreeStep;
  if (spin == kLatitudeSpin) {
    d.LATITUDE = std::min(std::max(d.LATITUDE + delta, -1.570795), 1.570795);
  } else {
    d.LONGITUDE += delta;
    if (d.LONGITUDE > 3.1415926535) d.LONGITUDE -= kTurn;
    else if (d.LONGITUDE < -3.1415926535) d.LONGITUDE += kTurn;
  }
  d.PLACE[0] = 0;
  recompute(page, 1);
}

void initialise(HWND page) {
  if (ov_toolkit_host) ShowWindow(GetDlgItem(page, kRemember), SW_HIDE);
  ov_sunsky_page_started(page);
  // Must be set before the cities are read, since add_city can already send a recompute.
  g_page.first_recompute = true;
  ov_read_map_names();
  // Maps come before cities, because a matching city selects its map in the combo and the rows
  // have to be there.
  routine<EnumMaps>(0)(add_map, page);
  routine<ReadCities>(4)(add_city, GetDlgItem(page, kCities));
  // The first recompute, sent by add_city, may have replaced the city's own map with the one found
  // by position. This puts the city's map back, and the recompute further down then keeps it while
  // the place lies on it.
  if (_OV3_CITY* city = selected_city(page)) {
    take_city_place(city);
    _OV3_MAP map{};
    if (routine<FindMapById>(2)(map_id_of_index(city->map_index), &map)) make_current(page, map);
  }
  HWND list = GetDlgItem(page, kCities);
  RECT client;
  GetClientRect(list, &client);
  // Twice the visible width, so that long city names can be scrolled into view.
  SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(2 * client.right), 0);
  // The picture: the map and its two-pixel sunken edge on every side, centred where the template put
  // it. Its last column and row then lie where a click maps to the map's east and south edges.
  HWND picture = GetDlgItem(page, kPicture);
  RECT r;
  GetWindowRect(picture, &r);
  // A RECT is handled as two points, which turns both corners from screen into page coordinates in
  // one call.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  const int width = kMapWidth + 4, height = kMapHeight + 4;
  MoveWindow(picture, (r.left + r.right - width) / 2, (r.top + r.bottom - height) / 2, width, height, TRUE);
  // The old procedure is kept because picture_procedure passes on what it does not handle.
  g_page.picture_procedure =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(picture_procedure)));
  CheckDlgButton(page, kNearest, BST_UNCHECKED);
  SendMessageW(page, OV3_SUNSKY_RECOMPUTE, 1, 0);
  fill_time_zones(GetDlgItem(page, kTimeZone));
  // Comes last: the rows must exist, and reading the cities may have changed the zone in the
  // working copy.
  select_time_zone(page);
}

// ---- The city dialog -------------------------------------------------------------------------------------
_OV3_CITY* g_edited = nullptr;

// Rows are added in listing order, so a row number in this combo is the same value as a city's
// map_index.
int add_dialog_map(void* user, const _OV3_MAP* map) {
  ov_add_combo_box_item(static_cast<HWND>(user), map->name);
  return 1;
}

INT_PTR CALLBACK city_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Stored ahead of the handlers below, which already receive WM_INITDIALOG with pointers into the
  // city. Messages that arrive before a city is known are left to the default handling.
  if (message == WM_INITDIALOG) g_edited = reinterpret_cast<_OV3_CITY*>(lparam);
  _OV3_CITY* c = g_edited;
  if (!c) return FALSE;
  int latitude_ids[2] = {kCityLatitude, kCityLatitudeSpin};
  int longitude_ids[2] = {kCityLongitude, kCityLongitudeSpin};
  // A handler that returns nonzero ends the message here, so the switch sees WM_INITDIALOG only if
  // all three return zero for it.
  if (string_msg_handler(dialog, message, wparam, lparam, kCityName, c->name, 256 * sizeof(WCHAR))) return TRUE;
  if (angle_msg_handler(dialog, message, wparam, lparam, latitude_ids, &c->latitude, -1.5707963267948966,
                        1.5707963267948966))
    return TRUE;
  if (angle_msg_handler(dialog, message, wparam, lparam, longitude_ids, &c->longitude, -3.141592653589793,
                        3.141592653589793))
    return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      ov_center_window(dialog);
      ov_init_window_text(dialog, nullptr);
      // One less than the array size, to leave room for the terminating null.
      SendDlgItemMessageW(dialog, kCityName, EM_LIMITTEXT, OV3_PLACE_NAME_CHARS - 1, 0);
      HWND maps = GetDlgItem(dialog, kMapCombo);
      routine<EnumMaps>(0)(add_dialog_map, maps);
      SendMessageW(maps, CB_SETCURSEL, static_cast<WPARAM>(c->map_index), 0);
      HWND zones = GetDlgItem(dialog, kTimeZone);
      fill_time_zones(zones);
      // Hours are turned into minutes to match the table: 5.5 looks for 330. A zone that is not in
      // the table leaves the combo empty and the city unchanged.
      const int minutes = static_cast<int>(c->time_zone * 60.0);
      int found = -1;
      for (int i = 0; i < OV3_TIME_ZONE_COUNT; ++i)
        if (ov_time_zones()[i].minutes == minutes) found = i;
      SendMessageW(zones, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          // Enter ends the dialog while the name edit still has the focus: the name is taken here.
          GetDlgItemTextW(dialog, kCityName, c->name, OV3_PLACE_NAME_CHARS);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kMapCombo:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            const LRESULT row = SendMessageW(reinterpret_cast<HWND>(lparam), CB_GETCURSEL, 0, 0);
            // A row of -1 means no selection, and the city then keeps its old map.
            if (row >= 0) c->map_index = static_cast<int32_t>(row);
          }
          return TRUE;
        case kTimeZone:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            const LRESULT row = SendMessageW(reinterpret_cast<HWND>(lparam), CB_GETCURSEL, 0, 0);
            if (row >= 0) c->time_zone = ov_time_zones()[row].minutes / 60.0;
          }
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

// Returns 1 for OK and 0 both for cancel and for a dialog that could not be opened. The caller
// keeps ownership of the city. The previous g_edited is put back afterwards, so a dialog opened
// from within another leaves the outer one its city.
INT_PTR ov_city_dialog(HWND parent, _OV3_CITY* city) {
  _OV3_CITY* outer = g_edited;
  const INT_PTR result =
      ov_DialogBoxParam(ov_resource_module, kCityDialog, parent, city_procedure, reinterpret_cast<LPARAM>(city));
  g_edited = outer;
  return result == 1 ? 1 : 0;
}

INT_PTR CALLBACK ov_place_page_procedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_SUNSKY_DATA& d = data();
  // The shared handlers see each message first, and whatever they handle does not reach the
  // switch.
  if (toggle_msg_handler(page, message, wparam, lparam, kRemember, reinterpret_cast<unsigned*>(&d.remember_place), 1))
    return TRUE;
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kHelpTopic)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: initialise(page); return TRUE;
    case OV3_SUNSKY_RECOMPUTE: recompute(page, wparam); return TRUE;
    case WM_DRAWITEM:
      if (wparam == kPicture) {
        draw_picture(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
      }
      break;
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wparam) == GetDlgItem(page, kCities)) {
        city_menu(page, lparam);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      release_picture();
      break;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lparam);
      if (hdr->code == static_cast<UINT>(UDN_DELTAPOS) &&
          (hdr->idFrom == kLatitudeSpin || hdr->idFrom == kLongitudeSpin)) {
        coordinate_stepped(page, static_cast<int>(hdr->idFrom), reinterpret_cast<const NMUPDOWN*>(lparam));
        return TRUE;
      }
      if (hdr->code == static_cast<UINT>(PSN_SETACTIVE)) {
        ov_sunsky_remember_page(1);
        // A property sheet reads the answer to PSN_SETACTIVE from DWLP_MSGRESULT, and 0 accepts
        // the activation. The TRUE returned below only says that the message was handled.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      break;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      HWND control = reinterpret_cast<HWND>(lparam);
      // The text is read when the focus leaves the edit and not at each key, so half-typed numbers
      // are not normalised under the user's hands.
      if ((id == kLatitude || id == kLongitude) && code == EN_KILLFOCUS) {
        coordinate_typed(page, id, control);
        return TRUE;
      }
      if (id == kPicture && code == STN_CLICKED) {
        picture_clicked(page);
        return TRUE;
      }
      if (id == kMapCombo && code == CBN_SELCHANGE) {
        WCHAR name[512];
        ov_combo_box_get_string(control, static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)), name);
        _OV3_MAP map{};
        if (routine<FindMapByName>(1)(name, &map)) {
          // The combo already shows this map, so make_current is not needed. The place stays where
          // it is, and the cross is left out if the chosen map does not contain it.
          g_page.map = map;
          d.current_map = map.id;
        }
        recompute(page, 0);
        return TRUE;
      }
      if (id == kCities && code == LBN_SELCHANGE) {
        if (_OV3_CITY* city = selected_city(page)) take_city(page, city);
        return TRUE;
      }
      if (id == kTimeZone && code == CBN_SELCHANGE) {
        const LRESULT row = SendMessageW(control, CB_GETCURSEL, 0, 0);
        if (row >= 0) {
          d.TIME_ZONE = ov_time_zones()[row].minutes;
          // A zone picked by hand may no longer be the city's, so the link to the city is dropped.
          // The coordinates stay.
          d.PLACE[0] = 0;
          recompute(page, 0);
        }
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}
