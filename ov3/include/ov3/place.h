#pragma once
// Where on earth a scene stands: the regional maps of the place page, the user's city list kept in
// ov_city.uni, the built-in cities a map click snaps to and the time zones. The sun and sky sheet
// hands the page ten routines over these (the place routines), in this order.
#include <windows.h>

#include "ov3/api.h"

#define OV3_MAP_COUNT 22
#define OV3_BUILTIN_CITY_COUNT 320
#define OV3_TIME_ZONE_COUNT 32
#define OV3_PLACE_NAME_CHARS 256

// A regional map: its bitmap's number in the map library and its bounds (degrees in the built-in
// table, radians in every copy the place routines hand out).
typedef struct _OV3_MAP {
  int32_t id;
  double west, north, east, south;
  WCHAR name[OV3_PLACE_NAME_CHARS];
} _OV3_MAP;

// A city of the user's list: radians, east and north positive; time zone in hours.
typedef struct _OV3_CITY {
  struct _OV3_CITY* next;
  WCHAR name[OV3_PLACE_NAME_CHARS];
  int32_t map_index;  // row of the map table
  double longitude, latitude;
  double time_zone;
  int32_t user;       // 1 for cities added by the user
  int32_t deleted;    // not written again
} _OV3_CITY;

// A built-in city: degrees in the table, radians in the copies the routines hand out.
typedef struct _OV3_BUILTIN_CITY {
  const WCHAR* name;
  const WCHAR* country;
  int32_t map_id;
  double longitude, latitude;
  int32_t time_zone;  // minutes east of Greenwich
} _OV3_BUILTIN_CITY;

typedef struct _OV3_TIME_ZONE {
  int32_t minutes;
  const WCHAR* key;   // "^^NNNN" and its default text
} _OV3_TIME_ZONE;

typedef int (*OV3_MAP_CALLBACK)(void* user, const _OV3_MAP* map_in_degrees);
typedef int (*OV3_CITY_CALLBACK)(void* user, _OV3_CITY* city);

// The place routines (slots 0 to 6; 7 to 9 are spare and answer 0).
// 22 when the callback accepted every map in table order; 0 as soon as it refuses one.
OV3_API int ov_enum_maps(OV3_MAP_CALLBACK callback, void* user);
OV3_API int ov_find_map_by_name(const WCHAR* name, _OV3_MAP* map);
OV3_API int ov_find_map_by_id(int id, _OV3_MAP* map);
// The last row of the table whose bounds hold the point (bounds included); radians.
OV3_API int ov_find_map_at(double latitude, double longitude, _OV3_MAP* map);
// Reads ov_city.uni afresh into the city list (newest first), handing each city to the callback
// with `list`, the list box the page fills; the list box's selection afterwards, -1 for none.
OV3_API int ov_read_city_database(OV3_CITY_CALLBACK callback, HWND list);
// "name, country" of a built-in row: the first row of that text.
OV3_API int ov_find_builtin_city(const WCHAR* text, _OV3_BUILTIN_CITY* city);
// The built-in city of the map nearest the point, within 30 degrees; one within 0.01 radian of the
// point in both coordinates is taken at once.
OV3_API int ov_nearest_builtin_city(_OV3_MAP map, double latitude, double longitude, _OV3_BUILTIN_CITY* city);
OV3_API int ov_place_spare(void);
// The ten routines in slot order, as the sheet stores them.
OV3_API void ov_get_place_routines(FARPROC routines[10]);

// The city list: the head (newest first) and ov_city.uni written from it (cities not marked deleted,
// in list order). Writing: 1, or 0 when the file cannot be made or written.
OV3_API _OV3_CITY* ov_city_list(void);
OV3_API void ov_push_city(_OV3_CITY* city);  // the list takes the record (ov_malloc'ed)
OV3_API int ov_write_city_database(void);
OV3_API void ov_free_city_list(void);
// Reads the map names of ov_maps.uni over the built-in ones; 0 when the file cannot be opened.
OV3_API int ov_read_map_names(void);

OV3_API const _OV3_TIME_ZONE* ov_time_zones(void);
OV3_API const _OV3_BUILTIN_CITY* ov_builtin_cities(void);
