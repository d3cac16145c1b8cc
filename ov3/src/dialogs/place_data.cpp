// The place page's data: the map table with the names ov_maps.uni gives, the user's city list in
// ov_city.uni, the built-in cities a map click snaps to and the time zones.
#include "ov3/place.h"

#include <cmath>
#include <cstring>

#include "core/core_state.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <win32/files.h>
#include <win32/text.h>

// Answers the place page's questions about maps, cities and time zones, and keeps the user's
// cities in a linked list that is loaded from and saved to a text file. The built-in tables hold
// degrees; the find functions return radians, while ov_enum_maps reports degrees. Map names pass
// through a separate array that starts with the built-in names and is overlaid by
// ov_read_map_names, so a lookup by name matches the names currently shown. The city list is
// shared state: reading the file frees the old list first, so city pointers obtained earlier are
// no longer valid after it.
extern const _OV3_BUILTIN_CITY ov_builtin_city_table[OV3_BUILTIN_CITY_COUNT];

namespace {

// This factor and the next are reciprocals of each other, so an angle read from the city file and
// saved again returns to the same degrees. Change them only as a pair.
constexpr double kRadiansPerDegree = 0.017453292519444445;
constexpr double kDegreesPerRadian = 57.29577951471995;
// Angles typed and compared on the page use this degree.
constexpr double kPageDegrees = 57.295827908797776;

struct MapRow {
  int32_t id;
  // Bounds in degrees, with west and south negative, in the order the rows below list them.
  double west, north, east, south;
  const WCHAR* name;
};

// The order of the rows matters twice: line n of ov_maps.uni renames row n, and ov_find_map_at
// prefers later rows where maps overlap.
const MapRow kMaps[OV3_MAP_COUNT] = {
    {129, -30.402, 38.632, 70.074, -36.386, u"Africa"},
    {150, 38.494, 87.386, 176.357, -15.885, u"Asia"},
    {130, 68.397, 55.424, 136.536, 4.382, u"Asia, China"},
    {147, 58.378, 39.088, 105.877, 3.509, u"Asia, India"},
    {148, 121.876, 55.516, 164.462, 23.257, u"Asia, Japan"},
    {136, 36.372, 78.244, 109.168, 24.073, u"Asia, Western"},
    {141, 11.633, 60.913, 49.665, 32.424, u"Europe, Eastern"},
    {139, -24.726, 89.814, 31.969, 47.344, u"Europe, Scandinavia"},
    {143, -12.245, 60.776, 5.519, 47.488, u"Europe, U.K."},
    {144, -10.384, 57.01, 18.96, 35.029, u"Europe, Western"},
    {138, 24.454, 42.657, 65.559, 11.866, u"Middle East"},
    {149, -110.904, 68.213, -74.375, 40.85, u"North America, Canada, Central"},
    {146, -84.495, 66.279, -52.019, 41.953, u"North America, Canada, Eastern"},
    {142, -141.747, 70.501, -108.722, 45.762, u"North America, Canada, Western"},
    {145, -117.388, 41.572, -60.483, -1.055, u"North America, Mexico"},
    {132, -174.792, 78.034, -133.249, 46.965, u"North America, U.S., Alaska"},
    {131, -111.807, 49.351, -80.233, 25.699, u"North America, U.S., Central"},
    {133, -97.286, 49.461, -63.002, 23.78, u"North America, U.S., Eastern"},
    {134, -174.21, 30.356, -150.867, 12.871, u"North America, U.S., Hawaii"},
    {135, -126.172, 50.36, -99.767, 30.58, u"North America, U.S., Western"},
    {137, 102.268, 5.31, 179.383, -52.456, u"Oceania"},
    {140, -121.039, 23.618, -5.959, -62.586, u"South America"},
};

// The names shown: the table's, or those ov_maps.uni gave.
WCHAR g_map_names[OV3_MAP_COUNT][OV3_PLACE_NAME_CHARS];
// Lets the lookups fill in the built-in names on first use when ov_read_map_names has not run.
bool g_names_ready = false;

void reset_names() {
  for (int i = 0; i < OV3_MAP_COUNT; ++i) lstrcpynW(g_map_names[i], kMaps[i].name, OV3_PLACE_NAME_CHARS);
  g_names_ready = true;
}

// Builds the caller's record from a row. The factor sets the unit of the bounds: 1 keeps degrees,
// kRadiansPerDegree converts them.
_OV3_MAP map_of(int row, double factor) {
  if (!g_names_ready) reset_names();
  const MapRow& m = kMaps[row];
  _OV3_MAP map{};
  map.id = m.id;
  map.west = m.west * factor;
  map.north = m.north * factor;
  map.east = m.east * factor;
  map.south = m.south * factor;
  lstrcpynW(map.name, g_map_names[row], OV3_PLACE_NAME_CHARS);
  return map;
}

// Offsets are minutes east of Greenwich, so +05:45 is 5 * 60 + 45 = 345 and zones to the west are
// negative.
const _OV3_TIME_ZONE kTimeZones[OV3_TIME_ZONE_COUNT] = {
    {720, u"^^5300 +12:00  Fiji Islands"}, {660, u"^^5301 +11:00  New Caledonia"}, {600, u"^^5302 +10:00  Sydney"},
    {570, u"^^5303 +09:30  Adelaide"},     {540, u"^^5304 +09:00  Japan"},          {480, u"^^5305 +08:00  China"},
    {420, u"^^5306 +07:00  Thailand"},     {360, u"^^5307 +06:00  Tashkent"},       {345, u"^^5308 +05:45  Nepal"},
    {330, u"^^5309 +05:30  India"},        {300, u"^^5310 +05:00  Pakistan"},       {270, u"^^5311 +04:30  Afghanistan"},
    {240, u"^^5312 +04:00  Tblisi"},       {210, u"^^5313 +03:30  Iran"},           {180, u"^^5314 +03:00  Moscow"},
    {120, u"^^5315 +02:00  Helsinki"},     {60, u"^^5316 +01:00  Continental"},     {0, u"^^5317 00:00  Greenwich"},
    {-60, u"^^5318 -01:00  Azores"},       {-120, u"^^5319 -02:00  Cape Verde"},    {-180, u"^^5320 -03:00  Buenos Aires"},
    {-210, u"^^5321 -03:30  Newfoundland"}, {-240, u"^^5322 -04:00  Atlantic"},     {-300, u"^^5323 -05:00  Eastern"},
    {-360, u"^^5324 -06:00  Central"},     {-420, u"^^5325 -07:00  Mountain"},      {-480, u"^^5326 -08:00  Pacific"},
    {-540, u"^^5327 -09:00  Alaska"},      {-600, u"^^5328 -10:00  Hawaii"},        {-630, u"^^5329 -10:30  Cook Islands"},
    {-660, u"^^5330 -11:00  Samoa"},       {-720, u"^^5331 -12:00"},
};

// Head of the list, which owns its records: ov_free_city_list releases each with ov_free, so a
// pushed city has to come from the matching allocator.
_OV3_CITY* g_cities = nullptr;

// A file of the string folder.
void string_file(WCHAR* path, const WCHAR* name) {
  lstrcpynW(path, ov_string_dir, MAX_PATH);
  // The strict comparison leaves room for the terminator. A name that does not fit is left off,
  // and the path then names only the folder.
  if (u16len(path) + u16len(name) < MAX_PATH) u16cat(path, name);
}

constexpr int kCityLineChars = 1024;

// One line of at most `chars` characters into a buffer of chars + 1; the rest of a longer line is
// read and dropped, so that it never counts as a line of its own. False at the end of the file.
bool read_line(FILE* f, WCHAR* line, int chars) {
  if (!u16fgets(line, chars + 1, f)) return false;
  const size_t n = u16len(line);
  // A full buffer without a newline means the line goes on. A line of exactly `chars` characters
  // lands here too, and the loop then reads just its newline.
  if (n == static_cast<size_t>(chars) && line[n - 1] != u'\n') {
    WCHAR rest[256];
    while (u16fgets(rest, 256, f)) {
      const size_t r = u16len(rest);
      if (r && rest[r - 1] == u'\n') break;
    }
  }
  return true;
}

bool is_city_separator(WCHAR c) { return c == u'\t' || c == u'\n'; }

// Fills the record from a line "name, longitude, latitude, time zone, map index, user flag"; false
// for a line that lacks a field or whose name is empty.
bool parse_city(WCHAR* line, _OV3_CITY* city) {
  // Fields are separated by tabs, so a name may contain commas and spaces.
  WCHAR* at = line;
  // The first line of the file starts with a byte order mark, which would otherwise become part of
  // the first city's name.
  if (*at == 0xFEFF) ++at;
  WCHAR* name = at;
  while (*at && !is_city_separator(*at)) ++at;
  if (at == name) return false;
  const size_t name_length = static_cast<size_t>(at - name);
  double numbers[5];
  // Runs of separators are skipped as one, so an empty field does not count and the following
  // value takes its place.
  for (double& number : numbers) {
    while (*at && is_city_separator(*at)) ++at;
    if (!*at) return false;
    WCHAR* token = at;
    while (*at && !is_city_separator(*at)) ++at;
    // The token is ended in place for the conversion and the character put back afterwards, so the
    // scan continues from an unchanged line.
    const WCHAR saved = *at;
    *at = 0;
    number = u16tod(token, nullptr);
    *at = saved;
  }
  const size_t kept = name_length < OV3_PLACE_NAME_CHARS - 1 ? name_length : OV3_PLACE_NAME_CHARS - 1;
  std::memcpy(city->name, name, kept * sizeof(WCHAR));
  city->name[kept] = 0;
  city->longitude = numbers[0] * kRadiansPerDegree;
  city->latitude = numbers[1] * kRadiansPerDegree;
  city->time_zone = numbers[2];
  // Converting NaN, an infinity or a number beyond the int range to an integer is undefined, so
  // those become 0; other values lose their fraction, 3.9 giving 3.
  auto whole = [](double v) { return std::isfinite(v) && std::fabs(v) < 2147483647.0 ? static_cast<int32_t>(v) : 0; };
  city->map_index = whole(numbers[3]);
  city->user = whole(numbers[4]);
  return true;
}

}  // namespace

OV3_API int ov_enum_maps(OV3_MAP_CALLBACK callback, void* user) {
  for (int row = 0; row < OV3_MAP_COUNT; ++row) {
    // Lives only for this turn of the loop, so a callback that wants to keep the map has to copy
    // it. A callback returning 0 ends the enumeration and makes the result 0.
    const _OV3_MAP map = map_of(row, 1.0);
    if (!callback(user, &map)) return 0;
  }
  return OV3_MAP_COUNT;
}

OV3_API int ov_find_map_by_name(const WCHAR* name, _OV3_MAP* map) {
  if (!g_names_ready) reset_names();
  for (int row = 0; row < OV3_MAP_COUNT; ++row)
    if (u16cmp(name, g_map_names[row]) == 0) {
      *map = map_of(row, kRadiansPerDegree);
      return 1;
    }
  return 0;
}

// Compares the table's ids, so the result does not depend on which names have been read.
OV3_API int ov_find_map_by_id(int id, _OV3_MAP* map) {
  for (int row = 0; row < OV3_MAP_COUNT; ++row)
    if (kMaps[row].id == id) {
      *map = map_of(row, kRadiansPerDegree);
      return 1;
    }
  return 0;
}

OV3_API int ov_find_map_at(double latitude, double longitude, _OV3_MAP* map) {
  // Maps overlap, and the scan from the end lets the later row win. A point at 51.5 north and 0.1
  // west lies in the Scandinavia, U.K. and Western Europe maps and yields Western Europe. Angles
  // are in radians and the edges count as inside.
  for (int row = OV3_MAP_COUNT - 1; row >= 0; --row) {
    const _OV3_MAP m = map_of(row, kRadiansPerDegree);
    if (latitude >= m.south && latitude <= m.north && longitude >= m.west && longitude <= m.east) {
      *map = m;
      return 1;
    }
  }
  return 0;
}

OV3_API _OV3_CITY* ov_city_list(void) { return g_cities; }

// Puts the city in front, so after a read the list runs in reverse file order, which is also the
// order in which it is written back.
OV3_API void ov_push_city(_OV3_CITY* city) {
  city->next = g_cities;
  g_cities = city;
}

OV3_API void ov_free_city_list(void) {
  while (_OV3_CITY* c = g_cities) {
    // The link is read before the record that holds it is freed.
    g_cities = c->next;
    ov_free(c);
  }
}

OV3_API int ov_read_city_database(OV3_CITY_CALLBACK callback, HWND list) {
  ov_free_city_list();
  WCHAR path[MAX_PATH];
  string_file(path, u"ov_city.uni");
  if (FILE* f = ov_open_file(path, u"rb")) {
    static WCHAR line[kCityLineChars + 1];
    while (read_line(f, line, kCityLineChars)) {
      // Parsed into a local first, so a rejected line costs no allocation.
      _OV3_CITY parsed{};
      if (!parse_city(line, &parsed)) continue;
      auto* city = static_cast<_OV3_CITY*>(ov_calloc(1, sizeof(_OV3_CITY)));
      // When memory runs out the cities read so far stay in the list.
      if (!city) break;
      *city = parsed;
      ov_push_city(city);
      if (callback) callback(list, city);
    }
    std::fclose(f);
  }
  // Without a list box there is no selection to report, hence -1, the value LB_GETCURSEL also
  // gives when nothing is selected.
  if (!list) return -1;
  const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (selected >= 0) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  return static_cast<int>(selected);
}

OV3_API int ov_write_city_database(void) {
  WCHAR path[MAX_PATH];
  string_file(path, u"ov_city.uni");
  FILE* f = ov_open_file(path, u"wb");
  if (!f) return 0;
  // The UTF-16 little-endian byte order mark, which parse_city skips on the way back in.
  const unsigned char mark[2] = {0xFF, 0xFE};
  std::fwrite(mark, 1, 2, f);
  for (const _OV3_CITY* c = g_cities; c; c = c->next) {
    // A deleted city stays in memory and is merely left out of the file, so it is gone after the
    // next read.
    if (c->deleted) continue;
    u16fprintf(f, u"%s\t%.4f\t%.4f\t%.2f\t%i\t%i\n", c->name, c->longitude * kDegreesPerRadian,
               c->latitude * kDegreesPerRadian, c->time_zone, c->map_index, c->user);
  }
  // Flushing first brings errors of buffered writes to light. The return line calls fclose before
  // it looks at this result, so the file is closed in either case.
  const bool written = std::fflush(f) == 0 && !std::ferror(f);
  return std::fclose(f) == 0 && written ? 1 : 0;
}

OV3_API int ov_read_map_names(void) {
  // Starting from the built-in names means that rows the file does not reach do not keep names
  // from an earlier read.
  reset_names();
  WCHAR path[MAX_PATH];
  string_file(path, u"ov_maps.uni");
  FILE* f = ov_open_file(path, u"rb");
  if (!f) return 0;
  WCHAR line[257];
  // Each line read uses up a row even when it is blank, which keeps the later lines aligned with
  // their maps.
  for (int row = 0; row < OV3_MAP_COUNT && read_line(f, line, 256); ++row) {
    WCHAR* name = line;
    if (row == 0 && *name == 0xFEFF) ++name;
    size_t n = 0;
    while (name[n] && name[n] != u'\r' && name[n] != u'\t' && name[n] != u'\n') ++n;
    // A line without a name keeps the map's built-in one.
    if (n == 0) continue;
    name[n] = 0;
    lstrcpynW(g_map_names[row], name, OV3_PLACE_NAME_CHARS);
  }
  std::fclose(f);
  return 1;
}

OV3_API int ov_find_builtin_city(const WCHAR* text, _OV3_BUILTIN_CITY* city) {
  for (const _OV3_BUILTIN_CITY& row : ov_builtin_city_table) {
    WCHAR both[2 * OV3_PLACE_NAME_CHARS];
    // The text has to match "name, country" exactly, including case and the comma with its space.
    u16snprintf(both, 2 * OV3_PLACE_NAME_CHARS, u"%s, %s", row.name, row.country);
    if (u16cmp(text, both) == 0) {
      *city = row;
      // Converts the caller's copy; the table itself stays in degrees.
      city->longitude *= kRadiansPerDegree;
      city->latitude *= kRadiansPerDegree;
      return 1;
    }
  }
  return 0;
}

OV3_API int ov_nearest_builtin_city(_OV3_MAP map, double latitude, double longitude, _OV3_BUILTIN_CITY* city) {
  // The search radius, about 0.52 radians or 30 degrees: a city farther away is not taken, and the
  // function returns 0 if no other qualifies.
  double best = 30.0 / kPageDegrees;
  const _OV3_BUILTIN_CITY* kept = nullptr;
  for (const _OV3_BUILTIN_CITY& row : ov_builtin_city_table) {
    const double lat = row.latitude * kRadiansPerDegree, lon = row.longitude * kRadiansPerDegree;
    if (lat < map.south || lat > map.north || lon < map.west || lon > map.east) continue;
    const double dlat = latitude - lat, dlon = longitude - lon;
    // Within 0.01 radians on both axes, a little over half a degree, the city is taken at once,
    // even if one found earlier was nearer.
    if (std::fabs(dlat) < 0.01 && std::fabs(dlon) < 0.01) {
      kept = &row;
      break;
    }
    // A plain distance in the longitude and latitude plane, in radians like the radius it is
    // compared with.
    const double distance = std::sqrt(dlon * dlon + dlat * dlat);
    if (distance < best) {
      best = distance;
      kept = &row;
    }
  }
  if (!kept) return 0;
  *city = *kept;
  city->longitude *= kRadiansPerDegree;
  city->latitude *= kRadiansPerDegree;
  return 1;
}

OV3_API int ov_place_spare(void) { return 0; }

// Each slot holds its routine as a plain code address; the page casts it back to its own type.
template <typename F>
FARPROC slot(F routine) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(routine));
}

// The position in the array is the contract: callers pick a routine by index and cast it to its
// type, so the order must not change. The last three slots hold a routine that returns 0, so they
// can be called as well.
OV3_API void ov_get_place_routines(FARPROC routines[10]) {
  routines[0] = slot(&ov_enum_maps);
  routines[1] = slot(&ov_find_map_by_name);
  routines[2] = slot(&ov_find_map_by_id);
  routines[3] = slot(&ov_find_map_at);
  routines[4] = slot(&ov_read_city_database);
  routines[5] = slot(&ov_find_builtin_city);
  routines[6] = slot(&ov_nearest_builtin_city);
  for (int i = 7; i < 10; ++i) routines[i] = slot(&ov_place_spare);
}

OV3_API const _OV3_TIME_ZONE* ov_time_zones(void) { return kTimeZones; }
OV3_API const _OV3_BUILTIN_CITY* ov_builtin_cities(void) { return ov_builtin_city_table; }
