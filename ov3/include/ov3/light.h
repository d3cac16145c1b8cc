#pragma once
// The core's light record: one fixed layout for every light kind, the render lights made from a
// host's description and the folders of a light tree alike.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_GONIOMETRY;
struct _OV3_SUNSKY;
struct _OV3_DOCUMENT;
struct _OV3_LIGHT;

// (light, point) -> how finely a receiving point should sample the light.
typedef int (*OV3_LIGHT_SAMPLE_COUNT_FN)(struct _OV3_LIGHT* light, const double* point);
// (light, point, first of `count` sample records 232 bytes apart, count) -> fills the samples.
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
