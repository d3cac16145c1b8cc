#pragma once
// The core's light record: one fixed layout for every light kind, the render lights made from a
// host's description and the folders of a light tree alike.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_LIGHT;

// A measured light distribution: candela over vertical and horizontal angles, normalised to the
// largest value. The first six fields are the header words that light libraries store.
struct _OV3_GONIOMETRY {
  float lumens;                 // lumens_per_max_cd x max_candela
  float max_candela;            // largest value x candela multiplier x ballast factor (at most 1)
  float lumens_per_max_cd;      // the normalised distribution integrated over the sphere, >= 1e-12
  int32_t vertical_count;
  int32_t horizontal_count;
  int32_t symmetry;             // 0 none, 1 rotational, 2 quadrant, 3 bilateral, 4 about 90-270 degrees
  float* vertical_angles;       // radians, increasing
  float* horizontal_angles;     // radians, increasing
  float** rows;                 // one row of vertical_count values 0..1 per horizontal angle
};

// A document's sun and sky settings and what is computed from them. Angles the user stores are
// degrees; computed angles are radians.
struct _OV3_SUNSKY {
  int32_t flags;                // 0x1 use the given azimuth and altitude, 0x2 use the given colours
  float sun_intensity;
  float sky_intensity;
  WCHAR city[256];
  double time_zone;             // hours east of Greenwich
  double latitude;              // degrees, north positive
  double longitude;             // degrees, east positive
  int32_t date;                 // day of the year from 0
  int32_t time;                 // clock minutes after midnight
  int32_t daylight_time;
  float sun_color_temp[2];      // kelvin at noon, at sunrise and sunset
  float sky_color_temp[2];
  float cloudy_color_temp;
  double cloudiness;            // 0 clear .. 1 overcast
  double soft_shadow;           // half-size of the sampled sun square; 0 for hard shadows
  int32_t shadow_samples;
  float shadow_jitter;
  double sun_illuminance;       // computed
  double computed_sky_intensity;
  double sun_direction[3];      // unit direction in which sunlight travels
  double north;                 // radians added to the azimuth
  double computed_altitude;
  double computed_azimuth;
  float sun_color[3];           // computed
  float sky_color[3];           // computed
  double sky_mean_direction[3]; // unit direction from which the skylight comes on average
  float azimuth;                // given, radians
  float altitude;               // given, radians
  float sky_rgb[3];             // given
  float sun_rgb[3];             // given
  struct _OV3_LIGHT* sun_light; // owned with the settings
  float rad_sun_power[3];       // the sun's power over the radiosity box, set by the solver
};

// (light, point) -> how finely a receiving point should sample the light.
typedef int (*OV3_LIGHT_SAMPLE_COUNT_FN)(struct _OV3_LIGHT* light, const double* point);
// (light, point, first of `count` sample records (light_sample.h) OV3_LIGHT_SAMPLE_STRIDE bytes
// apart, count) -> fills the samples.
typedef int (*OV3_LIGHT_SAMPLE_FN)(struct _OV3_LIGHT* light, const double* point, void* samples, int count);
// Routine slots that some kinds set and nothing calls; their signatures are not relied on.
typedef int (*OV3_LIGHT_ROUTINE)(void);

struct _OV3_LIGHT {
  int32_t Flags;            // 0x10 on, 0x20 visible, 0x800 kept when a document's lights are cleared,
                            // 0x1000 no highlight, 0x4 direct sun passes a daylight portal
  int32_t Type;             // 1 spherical, 2 area, 3 cylindrical, 4 parallel, 5 daylight portal, 6 disk,
                            // 8 sky patch, 9 sun, 99 radiosity emitter, 999 folder
  double Location[3];
  double AxisX[3];
  double AxisY[3];
  double AxisZ[3];
  double Length;
  double Width;
  double Radius;
  double Area;
  int32_t NumSides;         // portal polygon vertices, at most 10
  double V0[3];
  double V1[3];
  double V2[3];
  double V3[3];
  double V4[3];
  double V5[3];
  double V6[3];
  double V7[3];
  double V8[3];
  double V9[3];
  WCHAR Name[256];
  int32_t IdLen;            // bytes of IdData, or a host's light number
  BYTE IdData[256];         // the host's identification, opaque to the core
  int32_t BrightnessType;   // 1 lamp, 2 flux given, 3 intensity given
  float Flux;               // lumens
  float Intensity;          // candela (maximum for spot and goniometric lights)
  float Elec;               // watts
  int32_t LampType;         // 1..6
  float Rheostat;
  float Luminance;
  float MaxCdPerLm;
  float LmPerMaxCd;
  float LampColor;          // kelvin
  float Color[3];
  int32_t Distribution;     // 1 default, 2 spot, 4 goniometric, 5 isotropic, 6 diffuse
  float Beam;
  float Field;
  double Target[3];
  WCHAR GoniometryName[260];
  struct _OV3_GONIOMETRY* Goniometry;
  double FalloffExponent;
  double ShadowDarkness;
  double Accuracy;
  float ColorIntensity[3];
  float ColorFlux[3];
  float Exponent;
  float CosField;
  double EdgeNormals[10][3];
  double EdgeOffsets[10];
  float SunPower[3];
  float Obstructed;
  double SkyDirections[5][3];
  double Azimuth;
  double Altitude;
  float ColorIlluminance[3];
  double SceneBox[6];       // minimum x, y, z then maximum x, y, z
  struct _OV3_LIGHT* Next;
  struct _OV3_LIGHT* Child;
  struct _OV3_LIGHT* Parent;
  OV3_LIGHT_SAMPLE_COUNT_FN SampleCount;
  OV3_LIGHT_ROUTINE Routines[3];
  OV3_LIGHT_SAMPLE_FN Sample;
  float SimpleIntensity;
  int32_t ShadowSamples;
  float ShadowJitter;
  float ShadowSoftness;
  float TintedColor[3];
  float SimpleColor[3];
  struct _OV3_SUNSKY* SunSky;
  struct _OV3_DOCUMENT* Document;
};

#define OV3_LIGHT_ON 0x10
#define OV3_LIGHT_VISIBLE 0x20
#define OV3_LIGHT_KEEP 0x800
#define OV3_LIGHT_NO_HIGHLIGHT 0x1000
#define OV3_LIGHT_SUN_THROUGH 0x4

#define OV3_LIGHT_SPHERICAL 1
#define OV3_LIGHT_AREA 2
#define OV3_LIGHT_CYLINDRICAL 3
#define OV3_LIGHT_PARALLEL 4
#define OV3_LIGHT_PORTAL 5
#define OV3_LIGHT_DISK 6
#define OV3_LIGHT_SKY_PATCH 8
#define OV3_LIGHT_SUN 9
#define OV3_LIGHT_EMITTER 99
#define OV3_LIGHT_FOLDER 999

#define OV3_DISTRIBUTION_DEFAULT 1
#define OV3_DISTRIBUTION_SPOT 2
#define OV3_DISTRIBUTION_GONIOMETRIC 4
#define OV3_DISTRIBUTION_ISOTROPIC 5
#define OV3_DISTRIBUTION_DIFFUSE 6

// ---- Render lights, brightness and colour ----------------------------------------------------------
// A new render light made from a host's description (copied whole, its distribution too).
OV3_API struct _OV3_LIGHT* ov_create_light(const struct _OV3_LIGHT* description, struct _OV3_SUNSKY* sunsky);
// Complete Flux and Intensity from BrightnessType by one distribution's rule. Return 1.
OV3_API int ov_get_isotropic_brightness(struct _OV3_LIGHT* light);
OV3_API int ov_get_diffuse_brightness(struct _OV3_LIGHT* light);
OV3_API int ov_get_spot_brightness(struct _OV3_LIGHT* light);
OV3_API int ov_get_goniometric_brightness(struct _OV3_LIGHT* light);
// Lumens per candela of a spot of these beam and field angles (radians); also gives its exponent
// and the cosine of its field angle.
OV3_API double spot_light_lm_per_cd(double beam, double field, float* exponent, float* cos_field);
OV3_API int ov_get_cd_per_lm(struct _OV3_LIGHT* light, double* cd_per_lm);
// The colour of a colour temperature, largest channel 1; 5000 K is white.
OV3_API void CT_to_RGB(double kelvin, float rgb[3]);
OV3_API int ov_get_color_intensity(struct _OV3_LIGHT* light);
// The integral of f over the sphere by the midpoint rule on n x 2n cells; u in (-pi, pi] is the
// horizontal angle, v in (-pi/2, pi/2) the vertical one.
typedef double (*OV3_SPHERE_FN)(void* user, double u, double v);
OV3_API double get_distribution_factor(int n, OV3_SPHERE_FN f, void* user);

// ---- Render light lists and light trees -------------------------------------------------------------
// Insert into a chain kept brightest first. The third argument is not read.
OV3_API int ov_insert_light_source(struct _OV3_LIGHT** head, struct _OV3_LIGHT* light, void* unused);
// As above after taking the document's scene box; -1 (nothing inserted) for a daylight portal
// unless the document's daylight word is 3.
OV3_API int ov_insert_light_source_ex(struct _OV3_LIGHT** head, struct _OV3_LIGHT* light,
                                      struct _OV3_DOCUMENT* document);
// One record and, unless it is a folder, its distribution; children are not touched.
OV3_API int ov_light_free(struct _OV3_LIGHT* light);
// Every item of a chain; with with_children also every subtree.
OV3_API int ov_lights_free_ex(struct _OV3_LIGHT* chain, int with_children);
// The document's light tree; with all 0 the top-level items flagged OV3_LIGHT_KEEP stay.
OV3_API int ov_lights_free(struct _OV3_DOCUMENT* document, int all);
// Depth-first walk over the real lights (never folders) of a tree; null at the end.
OV3_API struct _OV3_LIGHT* ov_first_light(struct _OV3_LIGHT* item);
OV3_API struct _OV3_LIGHT* ov_next_light(struct _OV3_LIGHT* item);
OV3_API struct _OV3_LIGHT* ov_first_light_below(struct _OV3_LIGHT* folder);
// 1 when light is a non-folder item anywhere below item.
OV3_API int ov_light_in_folder(struct _OV3_LIGHT* item, struct _OV3_LIGHT* light);

// ---- Set-up of each kind: routines, brightness, colour ------------------------------------------------
OV3_API void lt_spherical_create(struct _OV3_LIGHT* light);
OV3_API void lt_area_create(struct _OV3_LIGHT* light);
OV3_API void lt_cylindrical_create(struct _OV3_LIGHT* light);
OV3_API void lt_disk_create(struct _OV3_LIGHT* light);
OV3_API void lt_parallel_create(struct _OV3_LIGHT* light);
OV3_API void lt_daylight_create(struct _OV3_LIGHT* portal, struct _OV3_SUNSKY* sunsky);

// The routines the radiosity solver gives the emitter records (OV3_LIGHT_EMITTER) it makes for its
// radiating triangles (V0, V1, V2, facing AxisZ). The sampler fills four fixed samples (fewer when
// the caller asks for fewer).
OV3_API int lt_emitter_sample_count(struct _OV3_LIGHT* light, const double* point);
OV3_API int lt_emitter_color(struct _OV3_LIGHT* light, const double* direction, float color[3]);
OV3_API int lt_emitter_sample(struct _OV3_LIGHT* light, const double* point, void* samples, int count);

// ---- Daylight as the light kinds see it ----------------------------------------------------------------
// The settings last computed for a rendering; the portal and sky samplers read them.
OV3_API struct _OV3_SUNSKY* ov_current_sunsky;
// The direction in which light from (azimuth, altitude) travels; +y is north when north is 0.
OV3_API int ov_sun_angles_to_vector(double azimuth, double altitude, double north, double out[3]);
// The sky weight of a unit direction; 0 (and a weight of 0) in the simple method or without sky.
OV3_API int ov_get_sky_ground_intensity(const double direction[3], struct _OV3_SUNSKY* sunsky, double* weight);
// Gives the settings their sun light (OV3_LIGHT_SUN), one shadow sample and a shadow jitter of 0.05.
OV3_API int ov_create_sun_light(struct _OV3_SUNSKY* sunsky, struct _OV3_DOCUMENT* document);
OV3_API int ov_sun_disk_sampling_on(struct _OV3_DOCUMENT* document, struct _OV3_SUNSKY* sunsky);
// A portal's sky and sun values from the settings.
OV3_API int ov_lt_daylight_update(struct _OV3_LIGHT* portal, struct _OV3_SUNSKY* sunsky);
// Prepends the 144 patches of the sky dome; returns 144.
OV3_API int lt_sky_create(struct _OV3_LIGHT** head, struct _OV3_SUNSKY* sunsky);

// ---- The sun and the sky from place and time -------------------------------------------------------
// Set by ov_set_sun_and_sky: the share of the noon colour in the sun's colour and how much daylight
// there is (both 0..1 from the sun's height), and the sun as a parallel light for the simple method.
OV3_API double ov_sun_color_blend;
OV3_API double ov_daylight_factor;
OV3_API struct _OV3_LIGHT ov_simple_sun_light;
// The sun's azimuth (from north, east positive) and altitude, radians, and the solar time in minutes
// for a clock time, a day of the year from 0, a zone in hours east and a place in radians. 1.
OV3_API int ov_solar_angles(double clock_minutes, int date, double time_zone, double latitude, double longitude,
                            double* azimuth, double* altitude, double* solar_minutes);
// The sky's luminance for the sun's altitude (radians) and a cloudiness 0..1.
OV3_API double ov_sky_luminance_factor(double altitude, double cloudiness);
// Computes the document's sun position, strengths, colours and mean sky direction; 0 without settings.
OV3_API int ov_set_sun_and_sky(struct _OV3_DOCUMENT* document);
// The sky's colour seen in a direction: sky weight x computed sky intensity x sky colour.
OV3_API void ov_get_sky_ground_color(struct _OV3_SUNSKY* sunsky, const double direction[3], float color[3]);
// Direct sun through a portal at a point (into out, left as it was when shadowed): 0 when the sun
// cannot reach the point through the portal, else 1.
OV3_API int ov_daylight_sun_at_point(struct _OV3_DOCUMENT* document, struct _OV3_LIGHT* portal, const double point[3],
                                     const double normal[3], const double toward_portal[3], double out[3],
                                     int ray_flags);
// Prepends a grid of azimuths x altitudes parallel sky lights to the document's lights; 0 for counts
// below 1.
OV3_API int ov_set_sky_array(struct _OV3_DOCUMENT* document, int azimuths, int altitudes);
OV3_API void lt_daylight_test(void);

// ---- Measured distributions ---------------------------------------------------------------------------
OV3_API struct _OV3_GONIOMETRY* ov_new_goniometry(void);
OV3_API void ov_free_goniometry(struct _OV3_GONIOMETRY* distribution);
// Reads a photometric data file into the distribution: 1, or 0 with the distribution unchanged.
OV3_API int ov_read_ies_file(const WCHAR* path, struct _OV3_GONIOMETRY* distribution);
// The normalised candela (0..1) at a horizontal and a vertical angle, radians.
OV3_API double ov_goniometry_candela(const struct _OV3_GONIOMETRY* distribution, double horizontal, double vertical);
// The same for a light, with d the unit direction from the shaded point toward it.
OV3_API double ov_goniometric_factor(const struct _OV3_LIGHT* light, const double d[3]);
