// The place page's data: the maps and their names, the built-in cities, the user's city list in
// ov_city.uni as the build stages it and as the list writes it back, and what bad lines become.
#include "dialog_test_support.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ov3/control_handlers.h"
#include "ov3/place.h"
#include "ov3/sunsky_data.h"
#include "ov_test_env.h"
#include "outside_tools.h"
#include "win32/paths.h"
#include "win32/prsht.h"
#include "win32/registry.h"
#include "win32/messagebox.h"

namespace {

constexpr double kRad = 0.017453292519444445;

std::string utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) out += char(c);
    else if (c < 0x800) out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    else out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
  }
  return out;
}

// The string folder pointed at a sandbox folder of its own; the staged files are copied there.
struct StringFolder {
  std::string host;
  WCHAR kept[OV3_DIR_CHARS];
  explicit StringFolder(const std::string& name, bool staged) {
    host = std::string(ov_test_sandbox()) + "/" + name;
    std::filesystem::create_directories(host);
    if (staged)
      for (const char* f : {"ov_city.uni", "ov_maps.uni"})
        std::filesystem::copy_file(std::string(OV3_INSTALL_TREE) + "/common/support/" + f, host + "/" + f,
                                   std::filesystem::copy_options::overwrite_existing);
    lstrcpynW(kept, ov_string_dir, OV3_DIR_CHARS);
    lstrcpynW(ov_string_dir, (ovw_windows_path(host) + u"\\").c_str(), OV3_DIR_CHARS);
  }
  ~StringFolder() {
    ov_free_city_list();
    ov_read_map_names();
    lstrcpynW(ov_string_dir, kept, OV3_DIR_CHARS);
  }
  // A file of the folder from UTF-8 text, as UTF-16 units with a byte-order mark.
  void write(const char* name, const std::u16string& text) {
    FILE* f = std::fopen((host + "/" + name).c_str(), "wb");
    std::fputc(0xFF, f), std::fputc(0xFE, f);
    for (char16_t c : text) std::fputc(c & 0xFF, f), std::fputc(c >> 8, f);
    std::fclose(f);
  }
};

std::vector<_OV3_CITY> read_cities() {
  std::vector<_OV3_CITY> cities;
  ov_read_city_database(nullptr, nullptr);
  for (const _OV3_CITY* c = ov_city_list(); c; c = c->next) cities.push_back(*c);
  return cities;
}

}  // namespace

TEST(PlaceData, EveryBuiltInCityLiesInItsMap) {
  const _OV3_BUILTIN_CITY* rows = ov_builtin_cities();
  for (int i = 0; i < OV3_BUILTIN_CITY_COUNT; ++i) {
    _OV3_MAP map;
    ASSERT_EQ(1, ov_find_map_by_id(rows[i].map_id, &map)) << i;
    const double lat = rows[i].latitude * kRad, lon = rows[i].longitude * kRad;
    EXPECT_TRUE(lat >= map.south && lat <= map.north && lon >= map.west && lon <= map.east) << utf8(rows[i].name);
  }
  struct Row {
    std::u16string text;
    int id;
    double lon, lat;
    int minutes;
  } given[] = {{u"Berlín, Alemania", 144, 13.3276, 52.5163, 60},
               {u"Tokio, Japón", 148, 139.8092, 35.6831, 540},
               {u"Buenos Aires, Argentina", 140, -58.4096, -34.6654, -180},
               {u"Sydney, Australia", 137, 151.0282, -33.8898, 600},
               {u"Madrid, España", 144, -3.691, 40.4422, 60}};
  for (const Row& r : given) {
    _OV3_BUILTIN_CITY c{};
    ASSERT_EQ(1, ov_find_builtin_city(r.text.c_str(), &c)) << utf8(r.text);
    EXPECT_EQ(r.id, c.map_id);
    EXPECT_DOUBLE_EQ(r.lon * kRad, c.longitude);
    EXPECT_DOUBLE_EQ(r.lat * kRad, c.latitude);
    EXPECT_EQ(r.minutes, c.time_zone);
  }
  _OV3_BUILTIN_CITY none{};
  EXPECT_EQ(0, ov_find_builtin_city(u"Berlín", &none));
}

TEST(PlaceData, MapsByNameIdAndPoint) {
  _OV3_MAP m{};
  // Southern Spain lies in "Africa" and in "Europe, Western": the later row wins.
  ASSERT_EQ(1, ov_find_map_at(37.389 * kRad, -5.984 * kRad, &m));
  EXPECT_EQ(u"Europe, Western", std::u16string(m.name));
  EXPECT_EQ(144, m.id);
  EXPECT_DOUBLE_EQ(-10.384 * kRad, m.west);
  EXPECT_EQ(0, ov_find_map_at(-80 * kRad, 0, &m));  // Antarctica: no map
  ASSERT_EQ(1, ov_find_map_at(-36.386 * kRad, 70.074 * kRad, &m));  // a corner counts
  EXPECT_EQ(129, m.id);
  ASSERT_EQ(1, ov_find_map_by_name(u"Asia, Japan", &m));
  EXPECT_EQ(148, m.id);
  EXPECT_EQ(0, ov_find_map_by_name(u"asia, japan", &m));
  EXPECT_EQ(0, ov_find_map_by_id(128, &m));
  int seen = 0;
  EXPECT_EQ(22, ov_enum_maps([](void* n, const _OV3_MAP*) { return ++*static_cast<int*>(n), 1; }, &seen));
  seen = 0;
  EXPECT_EQ(0, ov_enum_maps([](void* n, const _OV3_MAP*) { return ++*static_cast<int*>(n) < 3 ? 1 : 0; }, &seen));
  EXPECT_EQ(3, seen);
}

TEST(PlaceData, MapNamesFileReplacesOnlyTheNamesItHolds) {
  StringFolder folder("maps_names", false);
  folder.write("ov_maps.uni", u"Afrika\tmore\r\n\nAsien\n");
  EXPECT_EQ(1, ov_read_map_names());
  std::vector<std::u16string> names;
  ov_enum_maps([](void* v, const _OV3_MAP* m) { return static_cast<std::vector<std::u16string>*>(v)->push_back(m->name), 1; },
               &names);
  ASSERT_EQ(22u, names.size());
  EXPECT_EQ(u"Afrika", names[0]);
  EXPECT_EQ(u"Asia", names[1]);  // an empty line keeps the table's name
  EXPECT_EQ(u"Asien", names[2]);
  EXPECT_EQ(u"South America", names[21]);
  _OV3_MAP m{};
  ASSERT_EQ(1, ov_find_map_by_name(u"Afrika", &m));
  EXPECT_EQ(129, m.id);
  EXPECT_DOUBLE_EQ(38.632 * kRad, m.north);
}

// Read as staged and written back: the same lines in reverse order, UTF-16 with its mark.
TEST(PlaceData, CityFileWrittenAfterReadingIsExactAndReversed) {
  ov_test_require_tool("iconv");
  StringFolder folder("cities_staged", true);
  const std::vector<_OV3_CITY> cities = read_cities();
  ASSERT_EQ(size_t(OV3_BUILTIN_CITY_COUNT), cities.size());
  EXPECT_EQ(u"Berlín, Alemania", std::u16string(cities.back().name));  // the first line, last read
  EXPECT_EQ(9, cities.back().map_index);
  EXPECT_DOUBLE_EQ(1.0, cities.back().time_zone);
  ASSERT_EQ(1, ov_write_city_database());

  const _OV3_BUILTIN_CITY* rows = ov_builtin_cities();
  std::string expected;
  for (int i = OV3_BUILTIN_CITY_COUNT - 1; i >= 0; --i) {
    struct Find {
      int id, row, found;
    } f{rows[i].map_id, 0, -1};
    ov_enum_maps(
        [](void* u, const _OV3_MAP* map) {
          auto* p = static_cast<Find*>(u);
          if (map->id == p->id) p->found = p->row;
          return ++p->row, 1;
        },
        &f);
    const int index = f.found;
    char line[600];
    std::snprintf(line, sizeof line, "%s, %s\t%.4f\t%.4f\t%.2f\t%i\t%i\n", utf8(rows[i].name).c_str(),
                  utf8(rows[i].country).c_str(), rows[i].longitude, rows[i].latitude, rows[i].time_zone / 60.0,
                  index, 0);
    expected += line;
  }
  const std::string path = folder.host + "/ov_city.uni";
  int status = -1;
  EXPECT_EQ(expected, ov_test_run("iconv -f UTF-16 -t UTF-8 '" + path + "'", &status));
  EXPECT_EQ(0, status);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0xFF, std::fgetc(f));
  EXPECT_EQ(0xFE, std::fgetc(f));
  std::fclose(f);
}

TEST(PlaceData, BadCityLinesAreSkippedAndLongOnesCut) {
  StringFolder folder("cities_bad", false);
  const std::u16string long_name(300, u'n');
  const std::u16string overlong = u"Lejos\t1\t2\t3\t0\t0" + std::u16string(1100, u'9') + u"\tX\t4\t5\t6\t0\t0\n";
  folder.write("ov_city.uni", u"Uno\t10\t20\t1.5\t9\t0\n"
                              u"\t10\t20\t1\t9\t0\n"          // empty name
                              u"Corta\t10\t20\t1\t9\n"        // a field missing
                              + long_name + u"\t-30\t-10\t-3.5\t21\t1\n" + overlong +
                              u"Dos\t-0.5\t51.5\t0\t8\t1");  // no line feed at the end
  const std::vector<_OV3_CITY> cities = read_cities();
  ASSERT_EQ(4u, cities.size());
  EXPECT_EQ(u"Dos", std::u16string(cities[0].name));
  EXPECT_EQ(1, cities[0].user);
  EXPECT_EQ(u"Lejos", std::u16string(cities[1].name));  // its start is kept, its end is no city
  EXPECT_DOUBLE_EQ(3.0, cities[1].time_zone);
  EXPECT_EQ(long_name.substr(0, 255), std::u16string(cities[2].name));
  EXPECT_DOUBLE_EQ(-30 * kRad, cities[2].longitude);
  EXPECT_DOUBLE_EQ(-3.5, cities[2].time_zone);
  EXPECT_EQ(21, cities[2].map_index);
  EXPECT_EQ(u"Uno", std::u16string(cities[3].name));  // the mark before it is not part of it
  EXPECT_DOUBLE_EQ(20 * kRad, cities[3].latitude);

  StringFolder missing("cities_none", false);
  EXPECT_EQ(0u, read_cities().size());
}

TEST(PlaceData, NearestBuiltInCity) {
  _OV3_MAP spain{}, south{};
  ASSERT_EQ(1, ov_find_map_by_id(144, &spain));
  ASSERT_EQ(1, ov_find_map_by_id(140, &south));
  _OV3_BUILTIN_CITY c{};
  // Near Madrid and nearer Guadalajara, a later row: Madrid lies within 0.01 radian in both ways.
  const double lat = (40.4422 + 0.14) * kRad, lon = (-3.691 + 0.4) * kRad;
  ASSERT_EQ(1, ov_nearest_builtin_city(spain, lat, lon, &c));
  EXPECT_EQ(u"Madrid", std::u16string(c.name));
  // Further from Madrid, the nearest is taken.
  ASSERT_EQ(1, ov_nearest_builtin_city(spain, (40.633 + 0.01) * kRad, (-3.167 + 0.1) * kRad, &c));
  EXPECT_EQ(u"Guadalajara", std::u16string(c.name));
  EXPECT_DOUBLE_EQ(40.633 * kRad, c.latitude);
  // The south-west corner of South America: no city within 30 degrees.
  EXPECT_EQ(0, ov_nearest_builtin_city(south, -62 * kRad, -120 * kRad, &c));
}

// The map library staged in the bin folder: a 211 x 164 picture for every map, its lines of every
// 10 degrees where the page puts those degrees.
TEST(MapLibrary, EveryMapHasItsPictureWithLinesInTheirPlace) {
  HMODULE atlas = LoadLibraryW((installation_root() + u"common\\bin\\AtlasPick.dll").c_str());
  ASSERT_NE(nullptr, atlas);
  for (int id = 129; id <= 150; ++id) {
    HBITMAP b = LoadBitmapW(atlas, MAKEINTRESOURCEW(id));
    ASSERT_NE(nullptr, b) << id;
    BITMAP info{};
    GetObjectW(b, sizeof info, &info);
    EXPECT_EQ(211, info.bmWidth);
    EXPECT_EQ(164, info.bmHeight);
    DeleteObject(b);
  }
  EXPECT_EQ(nullptr, LoadBitmapW(atlas, MAKEINTRESOURCEW(151)));
  // "Europe, Western": longitude 0 and latitude 40 as the page maps them.
  _OV3_MAP m{};
  ASSERT_EQ(1, ov_find_map_by_id(144, &m));
  const int x = int(std::trunc((0 - m.west) / (m.east - m.west) * 211 + 0.5));
  const int y = 164 - int(std::trunc((40 * kRad - m.south) / (m.north - m.south) * 164 + 0.5));
  HBITMAP b = LoadBitmapW(atlas, MAKEINTRESOURCEW(144));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  const COLORREF grid = RGB(110, 110, 110);
  EXPECT_EQ(grid, GetPixel(dc, x, 120));
  EXPECT_EQ(grid, GetPixel(dc, 180, y));
  EXPECT_NE(grid, GetPixel(dc, x + 3, 120));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
  FreeLibrary(atlas);
}

// ---- The place page as a person uses it ----------------------------------------------------------------
namespace {

// A sheet opened on a record, with the string folder, the map library of the staged bin folder and
// the registry's remembered city of its own.
struct PageRun {
  StringFolder folder;
  _OV3_SUNSKY_DATA record{};
  WCHAR kept_bin[OV3_DIR_CHARS];
  explicit PageRun(const std::string& name) : folder(name, false) {
    use_core_resources();
    ovw::script_clear();
    lstrcpynW(kept_bin, ov_bin_dir, OV3_DIR_CHARS);
    lstrcpynW(ov_bin_dir, (installation_root() + u"common\\bin\\").c_str(), OV3_DIR_CHARS);
    record.DATE = 172;
    record.TIME = 720;
    record.TIME_ZONE = 60;
    record.SUN_CT0 = 5000;
    // The place page first.
    ovw::script_choose(IDC_PROPSHEET_TAB, u"Place");
  }
  ~PageRun() { lstrcpynW(ov_bin_dir, kept_bin, OV3_DIR_CHARS); }
  int run() { return ov_SunSkyPropSheet(nullptr, &record); }
};

HWND page_of(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

std::u16string text_of(HWND page, int id) {
  WCHAR t[300] = {};
  GetWindowTextW(GetDlgItem(page, id), t, 300);
  return t;
}

LRESULT selected(HWND page, int id) { return SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0); }

_OV3_MAP map_of(int id) {
  _OV3_MAP m{};
  EXPECT_EQ(1, ov_find_map_by_id(id, &m));
  return m;
}

}  // namespace

// A point in "Europe, Western" and in "Africa" shows the later map, marked by a red cross centred
// two pixels right of and below its place; every text of the page fits its control.
TEST(PlacePage, APointInTwoMapsShowsTheLaterWithItsMark) {
  PageRun r("page_look");
  r.record.LATITUDE = 37.2 * kRad;
  r.record.LONGITUDE = -3.6 * kRad;
  const _OV3_MAP m = map_of(144);
  const int x = int(std::trunc((r.record.LONGITUDE - m.west) / (m.east - m.west) * 211 + 0.5));
  const int y = 164 - int(std::trunc((r.record.LATITUDE - m.south) / (m.north - m.south) * 164 + 0.5));
  std::u16string map_shown;
  COLORREF mark = 0, beside = 0;
  LRESULT zone = -2;
  ovw::script_look([&](HWND sheet) {
    HWND page = page_of(sheet);
    map_shown = text_of(page, 1001);
    zone = selected(page, 1101);
    EXPECT_GT(check_dialog_look(page, std::string(ov_test_sandbox()) + "/place_page.png"), 8);
    HWND picture = GetDlgItem(page, 1002);
    UpdateWindow(picture);
    HDC dc = GetDC(picture);
    mark = GetPixel(dc, x + 2, y + 2);
    beside = GetPixel(dc, x + 2, y - 4);
    ReleaseDC(picture, dc);
  });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, r.run());
  EXPECT_EQ(u"Europe, Western", map_shown);
  EXPECT_EQ(RGB(255, 0, 0), mark);
  EXPECT_NE(RGB(255, 0, 0), beside);
  EXPECT_EQ(16, zone);  // +01:00
  EXPECT_EQ(144, r.record.current_map);
  EXPECT_EQ(0u, ovw::script_pending());
}

// Clicks beyond the picture's edges are held to the map's bounds; with "Nearest city" checked a
// click takes a built-in city within 0.01 radian at once, and takes none beyond 30 degrees.
TEST(PlacePage, ClicksMapToTheMapAndSnapToCities) {
  PageRun r("page_clicks");
  r.record.LATITUDE = 48 * kRad;
  r.record.LONGITUDE = 2 * kRad;
  const _OV3_MAP europe = map_of(144);
  double corner[4] = {};
  std::u16string place_after_corner = u"?", snapped, far_place = u"?";
  double snapped_at[2] = {};
  ovw::script_pointer_click(ovw::at_control(1002, 214, 167));
  ovw::script_look([&](HWND) {
    const _OV3_SUNSKY_DATA* d = ov_sunsky_working_copy();
    corner[0] = d->LONGITUDE, corner[1] = d->LATITUDE;
    place_after_corner = d->PLACE;
  });
  ovw::script_pointer_click(ovw::at_control(1002, 0, 0));
  ovw::script_look([&](HWND) {
    corner[2] = ov_sunsky_working_copy()->LONGITUDE, corner[3] = ov_sunsky_working_copy()->LATITUDE;
  });
  ovw::script_click(1003);
  // Near Granada and nearer Jaén, a later row: Granada lies within 0.01 radian in both ways.
  ovw::script_choose(1001, u"Africa");
  ovw::script_pointer_click(ovw::at_control(1002, 58, 4));
  ovw::script_look([&](HWND) {
    snapped = ov_sunsky_working_copy()->PLACE;
    snapped_at[0] = ov_sunsky_working_copy()->LONGITUDE, snapped_at[1] = ov_sunsky_working_copy()->LATITUDE;
  });
  // The north-west of "Asia": no city of the map within 30 degrees.
  ovw::script_choose(1001, u"Asia");
  ovw::script_pointer_click(ovw::at_control(1002, 4, 4));
  ovw::script_look([&](HWND) { far_place = ov_sunsky_working_copy()->PLACE; });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, r.run());
  EXPECT_DOUBLE_EQ(europe.east, corner[0]);
  EXPECT_DOUBLE_EQ(europe.south, corner[1]);
  EXPECT_EQ(u"", place_after_corner);
  EXPECT_NEAR(europe.west + 2.0 / 211 * (europe.east - europe.west), corner[2], 1e-12);
  EXPECT_NEAR(europe.north - 2.0 / 164 * (europe.north - europe.south), corner[3], 1e-12);
  _OV3_BUILTIN_CITY granada{};
  ASSERT_EQ(1, ov_find_builtin_city(u"Granada, España", &granada));
  EXPECT_EQ(u"Granada, España", snapped);
  EXPECT_DOUBLE_EQ(granada.longitude, snapped_at[0]);
  EXPECT_DOUBLE_EQ(granada.latitude, snapped_at[1]);
  EXPECT_EQ(u"", far_place);
  EXPECT_EQ(0u, ovw::script_pending());
}

// Cities of the list set the time zone when a row has it; the list's menu adds a city through the
// city dialog, which the file keeps, and deletes it again; OK with "Remember this place" leaves the
// place for the render host.
TEST(PlacePage, CityListMenuAndRememberedPlace) {
  PageRun r("page_cities");
  r.folder.write("ov_city.uni", u"Katmandú\t85.3240\t27.7172\t5.75\t3\t0\nRaro\t10.0000\t45.0000\t6.20\t9\t0\n");
  LRESULT zones[2] = {-2, -2};
  std::u16string place;
  ovw::script_choose(1004, u"Katmandú");
  ovw::script_look([&](HWND sheet) {
    zones[0] = selected(page_of(sheet), 1101);
    place = ov_sunsky_working_copy()->PLACE;
  });
  ovw::script_choose(1004, u"Raro");
  ovw::script_look([&](HWND sheet) { zones[1] = selected(page_of(sheet), 1101); });
  // New city: the dialog takes name, latitude, longitude, map and zone.
  ovw::script_pointer_click(ovw::at_control(1004, 5, 5), ovw::PointerButton::Right);
  ovw::script_menu_pick(40152);
  ovw::script_type(1018, u"Villa Nueva");
  ovw::script_type(1511, u"10");
  ovw::script_type(1512, u"20");
  ovw::script_choose(1001, u"Africa");
  ovw::script_choose_index(1101, 17);
  ovw::script_pointer_click(ovw::at_control(IDOK, 3, 3));
  std::u16string added_place;
  ovw::script_look([&](HWND sheet) {
    added_place = ov_sunsky_working_copy()->PLACE;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_of(sheet), 1096)));
  });
  ovw::script_click(1096);
  ovw::script_click(IDOK);
  ASSERT_EQ(1, r.run());
  EXPECT_EQ(8, zones[0]);  // +05:45
  EXPECT_EQ(-1, zones[1]);
  EXPECT_EQ(u"Katmandú", place);
  EXPECT_EQ(u"Villa Nueva", added_place);
  EXPECT_EQ(u"Villa Nueva", std::u16string(r.record.PLACE));
  EXPECT_DOUBLE_EQ(10 * OV3_RADIANS_PER_DEGREE, r.record.LATITUDE);
  EXPECT_DOUBLE_EQ(20 * OV3_RADIANS_PER_DEGREE, r.record.LONGITUDE);
  EXPECT_EQ(0, r.record.TIME_ZONE);
  EXPECT_EQ(129, r.record.current_map);
  std::vector<_OV3_CITY> cities = read_cities();
  ASSERT_EQ(3u, cities.size());
  EXPECT_EQ(u"Villa Nueva", std::u16string(cities.back().name));  // written first, read last
  EXPECT_EQ(0, cities.back().map_index);
  EXPECT_EQ(1, cities.back().user);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous",
                                         0, KEY_READ, &key));
  WCHAR city[64] = {};
  DWORD size = sizeof city;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"CITY", nullptr, nullptr, reinterpret_cast<BYTE*>(city), &size));
  RegCloseKey(key);
  EXPECT_EQ(u"Villa Nueva", std::u16string(city));

  // Deleted after the question is answered Yes: the file no longer holds it.
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Place");
  ovw::script_choose(1004, u"Villa Nueva");
  ovw::script_pointer_click(ovw::at_control(1004, 5, 5), ovw::PointerButton::Right);
  ovw::script_menu_pick(40154);
  ovw::script_message_box(IDYES);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, r.run());
  cities = read_cities();
  ASSERT_EQ(2u, cities.size());
  EXPECT_EQ(u"Katmandú", std::u16string(cities.back().name));
  EXPECT_EQ(0u, ovw::script_pending());
}
