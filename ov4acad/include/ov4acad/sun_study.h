#pragma once
// Sun studies kept in the drawing: each study is an insert of the hidden, empty block
// "OV3_SUN_STUDY" on layer "OV3_UTIL", whose "Orvista3" extended data holds the study's settings as
// keyed values (6000-6051). The sun-study dialog of the render windows reaches these through host
// requests on the CAD thread.
#include <windows.h>

#include "adscodes.h"
#include "ov4acad/xdata.h"

#include <cstdint>

// One study, made zeroed with the core's ov_calloc and freed with ov_free.
struct ac_sun_study {
  ac_sun_study* next;
  ads_name entity;           // the study's insert
  WCHAR name[512];           // 6004
  WCHAR base_file[512];      // 6001
  WCHAR output_kind[512];    // 6003 ("AVI" for a new study)
  WCHAR image_format[512];   // 6002 ("JPG" for a new study)
  int32_t flags;             // 6000
  int32_t kind;              // 6005: 1 one day (minutes), 2 a year (days)
  int32_t sky_mode;          // 6006
  int32_t start, end;        // 6007, 6008
  int32_t date;              // 6009: day of the year of a one-day study
  int32_t frame_count;       // 6010
  int32_t time_step;         // 6011, minutes
  int32_t day_step;          // 6012
  float fraction;            // 6013, between 0 and 1
  int32_t frames_per_second; // 6020
  uint32_t compressor;       // 6021: four-character code
  int32_t video_quality;     // 6022
  int32_t image_size[2];     // 6030
  int32_t second_size[2];    // 6031
  int32_t rt_flags;          // 6032
  int32_t rt_quality;        // 6033
  float rt_noise;            // 6036
  float rt_focal_distance;   // 6038
  float rt_f_stop;           // 6037
  int32_t rt_reflections;    // 6034
  int32_t rt_refractions;    // 6035
  float exposure[3];         // 6040-6042: brightness, contrast, third value
  int32_t radiosity_steps;   // 6050
  float colour_bleed;        // 6051
};

// Every study of the drawing, last selected first; null when there is none. The caller frees the
// records.
OV4_API ac_sun_study* ac_list_sun_studies(void);
// A new insert carrying the study's keys; its name goes into the study. 1, 0 when the insert could
// not be made.
OV4_API int ac_new_sun_study(ac_sun_study* study);
// Writes the study's keys on its insert: 1, 0 when the insert's data cannot be fetched (nothing is
// written then).
OV4_API int ac_update_sun_study(ac_sun_study* study);
// Makes the block when missing, then an insert of it; its name into entity. 1, 0 when refused.
OV4_API int ac_make_sun_study_insert(ads_name entity);

namespace ov4 {
// Every key of a study from an insert's chain (defaults for the absent ones, the ray-trace and
// exposure ones from the current render document).
void read_sun_study(resbuf* chain, ac_sun_study* study);
// Every key of the study set on the chain, in the stored order.
void write_sun_study(resbuf* chain, const ac_sun_study* study);
}  // namespace ov4
