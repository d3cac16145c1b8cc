#pragma once
// The sun and sky exchange record: the form in which the sun and sky dialog edits a document's sun
// and sky settings, and which the "#OV3 SUNSKY" settings block and ".su" files carry. Hosts in
// other modules copy it whole and set single fields by name, so this one declaration serves all.
#include <windows.h>

#include <cstdio>

#include "ov3/api.h"

#define OV3_SUNSKY_PLACE_CHARS 130

struct _OV3_SUNSKY_DATA {
  int32_t sun_flags;                      // the document's sun flags word; bit 0 sun on
  int32_t FLAGS;                          // 0x1 position by hand, 0x2 RGB colours, 0x4 sky on,
                                          // 0x8 only the settings and colour pages
  double NORTH;                           // radians, 0 <= NORTH < 2 pi
  int32_t remember_place;
  double CLOUDINESS;                      // 0..1
  float soft_shadows;                     // 0..2
  int32_t shadow_samples;                 // 1..16
  float shadow_jitter;                    // 0..1
  int32_t sky_parameter1;
  float sky_parameter2;
  int32_t sky_parameter3;
  int32_t sky_parameter4;
  int32_t sky_type;                       // 0 none, 1 standard, 2 cloudy, 3 bitmap
  int32_t current_map;
  WCHAR PLACE[OV3_SUNSKY_PLACE_CHARS];    // "city, country", or empty
  double LATITUDE;                        // radians, north positive
  double LONGITUDE;                       // radians, east positive
  int32_t TIME_ZONE;                      // minutes east of Greenwich
  int32_t DST;                            // 1 while daylight saving time is in force
  int32_t month;                          // 1..12, the date page's working values
  int32_t day;
  int32_t DATE;                           // day of the year
  int32_t TIME;                           // clock minutes after midnight
  int32_t solar_time;                     // minutes, shown only
  double AZIMUTH;                         // radians from north, east positive
  double ALTITUDE;                        // radians
  float SUN_INTENSITY;                    // 0..4
  float SKY_INTENSITY;                    // 0..400
  float SUN_RGB[3];
  float SKY_RGB[3];
  float SUN_CT0;                          // kelvin at noon
  float SUN_CT1;                          // kelvin at sunrise and sunset
  float SKY_CT0;
  float SKY_CT1;
  float CLOUDY_CT;                        // kelvin of an overcast sky
  FARPROC place_routines[10];             // the place page's access to maps and cities
};

// The record the sun and sky dialog edits, which the block writer writes and the parser fills.
OV3_API struct _OV3_SUNSKY_DATA* ov_sunsky_working_copy(void);
// Writes the "#OV3 SUNSKY" block of the working copy to an open stream. 1.
OV3_API int ov_write_sunsky_block(FILE* stream);
// Reads a block from the stream's position into the working copy, up to "#END" or the end. 1.
OV3_API int ov_parse_sunsky_block(FILE* stream);
// Ask for a ".su" file and write or read the working copy; 0 when cancelled, when the file cannot
// be made or written, or (loading) when it does not begin with the block's header.
OV3_API int ov_save_sunsky_file(HWND owner);
OV3_API int ov_load_sunsky_file(HWND owner);

// The sun and sky sheet on the record: the place routines are stored into it, and after OK (1) it
// holds the edited values with DATE counted from 0; 0 after Cancel. The record's DATE is read
// counted from 1. OK with remember_place and a PLACE makes the place the render host's default.
OV3_API int ov_SunSkyPropSheet(HWND parent, struct _OV3_SUNSKY_DATA* data);

struct _OV3_SUNSKY;
struct _OV3_DOCUMENT;
// Clears the record and fills it from the document's sun and sky settings. 1.
OV3_API int ov_get_sunsky_data(struct _OV3_SUNSKY_DATA* data, struct _OV3_SUNSKY* sunsky,
                               struct _OV3_DOCUMENT* document);
// Stores the record into the document's settings and recomputes the sun's direction. 1.
OV3_API int ov_store_sunsky_data(struct _OV3_SUNSKY_DATA* data, struct _OV3_SUNSKY* sunsky,
                                 struct _OV3_DOCUMENT* document);
// The document's settings as a block in a host's settings file; nothing without settings.
OV3_API void save_sunsky_config_info(FILE* stream, struct _OV3_DOCUMENT* document);
// A block of a host's settings file into the document's settings: what the block parser answers,
// 0 (and nothing changed) without settings.
OV3_API int read_sunsky_config_info(FILE* stream, struct _OV3_DOCUMENT* document);
// A day of the year counted from 1 (1..365) as month 1..12 and day of the month; outside that
// range nothing is written. Either output may be null. 1.
OV3_API int ov_DayOfYearToMonthDay(int day_of_year, int* month, int* day);
// Month 1..12 and day of the month as the day of the year counted from 0; a null output is left
// alone. 1.
OV3_API int ov_MonthDayToDayOfYear(int month, int day, int* day_of_year);
