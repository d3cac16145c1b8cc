#pragma once
// The scene objects a document keeps or hands on: what the document calls of materials and
// mappings, and the sun and environments it owns, which write the core document's records.
#include "ov3objects/base.h"
#include "ov3objects/decal.h"
#include "ov3objects/image_map.h"
#include "ov3objects/light.h"
#include "ov3objects/mapping.h"
#include "ov3objects/material.h"
#include "ov3objects/surface.h"

class COv3Doc;
struct _OV3_ENVIRONMENT;

class COv3View;
class COv3WriteBuffer;

// Characters (terminator included) a ground-plane material or library name is copied out into.
#define OV3_ENV_NAME_CHARS 260

// A document's main environment: background colour or gradient, background image, clouds, haze,
// ground plane, alpha channel, reflection and luminance options. It keeps no settings itself: each
// accessor reads or writes the core document (its environment record and the environment fields
// beside the flags word). Colours go in and come out as display values and are kept linear; every
// setter answers 1.
class OV3OBJ_API COv3Environment : public COv3Base {
 public:
  explicit COv3Environment(COv3Doc* doc);
  ~COv3Environment() override;
  // The settings as parameter text after "Version\t1.0\n" at the start of the buffer (whose offset
  // must be 0): the offset behind the "STOP" line, or -1 when the buffer cannot grow.
  virtual int Write(COv3WriteBuffer* buffer);
  // 1 when a whole text up to its "STOP" line was read (nothing changes otherwise), else 0.
  virtual int Read(const void* text, int length);
  virtual int SetBackgroundBrightness(float brightness);  // stores max(brightness, 0)
  virtual float BackgroundBrightness();
  // 0 automatic sky, 1 one colour, 2 two-colour and 3 three-colour gradient.
  virtual int SetBackgroundColorMode(int mode);
  virtual int BackgroundColorMode();
  virtual int SetBackgroundColor(const float rgb[3]);  // the upper colour
  virtual int BackgroundColor(float rgb[3]);
  virtual int SetBackgroundLowerColor(const float rgb[3]);
  virtual int BackgroundLowerColor(float rgb[3]);
  virtual int SetBackgroundMiddleColor(const float rgb[3]);
  virtual int BackgroundMiddleColor(float rgb[3]);
  virtual int SetBackgroundGradientColorAngles(const float angles[3]);  // radians
  virtual int BackgroundGradientColorAngles(float angles[3]);
  virtual int SetGroundPlaneOn(int on);
  virtual int GroundPlaneOn();
  virtual int SetGroundPlaneHeight(double height);
  virtual double GroundPlaneHeight();
  // The ground's material and library names, kept as copies; the getter copies them out (empty
  // texts when unset) into buffers of OV3_ENV_NAME_CHARS characters, longer names cut.
  virtual int SetGroundPlaneMaterial(const WCHAR* name, const WCHAR* library);
  virtual int GroundPlaneMaterial(WCHAR* name, WCHAR* library);
  virtual int SetCloudsOn(int on);
  virtual int CloudsOn();
  virtual int SetCloudSeed(int seed);
  virtual int CloudSeed();
  virtual int SetCloudRotation(float rotation);
  virtual float CloudRotation();
  virtual int SetCloudFlags(int flags);
  virtual int CloudFlags();
  virtual int SetCloudSheetScale(const float scale[3]);
  virtual int CloudSheetScale(float scale[3]);
  virtual int SetCloudSheetColor(const float rgb[3]);
  virtual int CloudSheetColor(float rgb[3]);
  virtual int SetCloudSheetDensity(float density);
  virtual float CloudSheetDensity();
  virtual int SetCloudSheetTransparency(float transparency);
  virtual float CloudSheetTransparency();
  virtual int SetCloudSheetHorizon(float horizon);
  virtual float CloudSheetHorizon();
  virtual int SetCloud3DScale(const float scale[3]);
  virtual int Cloud3DScale(float scale[3]);
  virtual int SetCloud3DColor(const float rgb[3]);
  virtual int Cloud3DColor(float rgb[3]);
  virtual int SetCloud3DScaleV(float variation);
  virtual float Cloud3DScaleV();
  virtual int SetCloud3DNumber(int number);
  virtual int Cloud3DNumber();
  virtual int SetBackgroundImageOn(int on);
  virtual int BackgroundImageOn();
  virtual int SetHazeOn(int on);
  virtual int HazeOn();
  virtual int SetHazeColorMode(int mode);  // the fog type
  virtual int HazeColorMode();
  // In model units; the document keeps it in core units (times its scale).
  virtual int SetHazeDistance(double distance);
  virtual double HazeDistance();
  virtual int SetHazeStrength(float strength);
  virtual float HazeStrength();
  virtual int SetHazeColor(const float rgb[3]);
  virtual int HazeColor(float rgb[3]);
  virtual int SetAlphaChannelOn(int on);
  virtual int AlphaChannelOn();
  // Whether reflections see the background (the document keeps the opposite switch).
  virtual int SetBackgroundReflectionOn(int on);
  virtual int BackgroundReflectionOn();
  virtual int SetAutoSkyWithoutSunOn(int on);
  virtual int AutoSkyWithoutSunOn();
  virtual int SetCloudsWithoutSunOn(int on);
  virtual int CloudsWithoutSunOn();
  // Lights the scene from the image of a view (kept by the document until switched off or the view
  // is destroyed) at the given intensity; off, or without a view, forgets the view.
  virtual int SetBackgroundLuminanceOn(int on, COv3View* view, float value);
  virtual int BackgroundLuminanceOn();
  virtual int SetBackgroundLuminanceRotation(float rotation);
  virtual float BackgroundLuminanceRotation();
  virtual int SetBackgroundLuminanceTransparency(float transparency);
  virtual float BackgroundLuminanceTransparency();
  virtual int SetBackgroundLuminanceBlur(float blur);
  virtual float BackgroundLuminanceBlur();
  virtual int SetBackgroundLuminanceBlurSamples(int samples);
  virtual int BackgroundLuminanceBlurSamples();
  virtual COv3Doc* Document();

  // The background image map, made on the first call and owned; later calls refresh it from the
  // document first. Null without a core document.
  COv3BackgroundImageMap* BackgroundImageMap();
  // The core record this environment edits.
  _OV3_ENVIRONMENT* Data();

 private:
  COv3Doc* doc_;
  COv3BackgroundImageMap* image_map_ = nullptr;
};

// The environment every reflection sees, for the whole document: the document's reflected
// environment record, switched by its own bits of the document's flags word.
class OV3OBJ_API COv3GlobalReflectedEnv : public COv3Base {
 public:
  explicit COv3GlobalReflectedEnv(COv3Doc* doc);
  ~COv3GlobalReflectedEnv() override;
  virtual int SetBackgroundBrightness(float brightness);
  virtual float BackgroundBrightness();
  virtual int Write(COv3WriteBuffer* buffer);
  virtual int Read(const void* text, int length);
  virtual int SetBackgroundColorMode(int mode);
  virtual int BackgroundColorMode();
  virtual int SetBackgroundColor(const float rgb[3]);
  virtual int BackgroundColor(float rgb[3]);
  virtual int SetBackgroundLowerColor(const float rgb[3]);
  virtual int BackgroundLowerColor(float rgb[3]);
  virtual int SetBackgroundMiddleColor(const float rgb[3]);
  virtual int BackgroundMiddleColor(float rgb[3]);
  virtual int SetBackgroundGradientColorAngles(const float angles[3]);
  virtual int BackgroundGradientColorAngles(float angles[3]);
  virtual int SetCloudsOn(int on);
  virtual int CloudsOn();
  virtual int SetCloudSeed(int seed);
  virtual int CloudSeed();
  virtual int SetCloudRotation(float rotation);
  virtual float CloudRotation();
  virtual int SetCloudFlags(int flags);
  virtual int CloudFlags();
  virtual int SetCloudSheetScale(const float scale[3]);
  virtual int CloudSheetScale(float scale[3]);
  virtual int SetCloudSheetColor(const float rgb[3]);
  virtual int CloudSheetColor(float rgb[3]);
  virtual int SetCloudSheetDensity(float density);
  virtual float CloudSheetDensity();
  virtual int SetCloudSheetTransparency(float transparency);
  virtual float CloudSheetTransparency();
  virtual int SetCloudSheetHorizon(float horizon);
  virtual float CloudSheetHorizon();
  virtual int SetCloud3DScale(const float scale[3]);
  virtual int Cloud3DScale(float scale[3]);
  virtual int SetCloud3DColor(const float rgb[3]);
  virtual int Cloud3DColor(float rgb[3]);
  virtual int SetCloud3DScaleV(float variation);
  virtual float Cloud3DScaleV();
  virtual int SetCloud3DNumber(int number);
  virtual int Cloud3DNumber();
  virtual int SetBackgroundImageOn(int on);
  virtual int BackgroundImageOn();
  virtual COv3Doc* Document();

  // Whether reflections use this environment rather than the main one.
  int SetOn(int on);
  int On();
  COv3BackgroundImageMap* BackgroundImageMap();
  _OV3_ENVIRONMENT* Data();

 private:
  COv3Doc* doc_;
  COv3BackgroundImageMap* image_map_ = nullptr;
};

// A reflected environment of its own, for single objects: it owns its record (made with the
// defaults of a new background image) and has no image map and no brightness.
class OV3OBJ_API COv3LocalReflectedEnv : public COv3Base {
 public:
  explicit COv3LocalReflectedEnv(COv3Doc* doc);
  ~COv3LocalReflectedEnv() override;
  virtual int Write(COv3WriteBuffer* buffer);
  virtual int Read(const void* text, int length);
  virtual int SetBackgroundColorMode(int mode);
  virtual int BackgroundColorMode();
  virtual int SetBackgroundColor(const float rgb[3]);
  virtual int BackgroundColor(float rgb[3]);
  virtual int SetBackgroundLowerColor(const float rgb[3]);
  virtual int BackgroundLowerColor(float rgb[3]);
  virtual int SetBackgroundMiddleColor(const float rgb[3]);
  virtual int BackgroundMiddleColor(float rgb[3]);
  virtual int SetBackgroundGradientColorAngles(const float angles[3]);
  virtual int BackgroundGradientColorAngles(float angles[3]);
  virtual int SetCloudsOn(int on);
  virtual int CloudsOn();
  virtual int SetCloudSeed(int seed);
  virtual int CloudSeed();
  virtual int SetCloudRotation(float rotation);
  virtual float CloudRotation();
  virtual int SetCloudFlags(int flags);
  virtual int CloudFlags();
  virtual int SetCloudSheetScale(const float scale[3]);
  virtual int CloudSheetScale(float scale[3]);
  virtual int SetCloudSheetColor(const float rgb[3]);
  virtual int CloudSheetColor(float rgb[3]);
  virtual int SetCloudSheetDensity(float density);
  virtual float CloudSheetDensity();
  virtual int SetCloudSheetTransparency(float transparency);
  virtual float CloudSheetTransparency();
  virtual int SetCloudSheetHorizon(float horizon);
  virtual float CloudSheetHorizon();
  virtual int SetCloud3DScale(const float scale[3]);
  virtual int Cloud3DScale(float scale[3]);
  virtual int SetCloud3DColor(const float rgb[3]);
  virtual int Cloud3DColor(float rgb[3]);
  virtual int SetCloud3DScaleV(float variation);
  virtual float Cloud3DScaleV();
  virtual int SetCloud3DNumber(int number);
  virtual int Cloud3DNumber();
  virtual int SetBackgroundImageOn(int on);
  virtual int BackgroundImageOn();
  virtual COv3Doc* Document();

  int SetOn(int on);
  int On();
  COv3BackgroundImageMap* BackgroundImageMap();  // always null
  _OV3_ENVIRONMENT* Data();

 private:
  COv3Doc* doc_;
  COv3BackgroundImageMap* image_map_ = nullptr;
  _OV3_ENVIRONMENT* record_;
};

// The document's sun and sky settings: every property lives in the document's sun and sky record
// or its sun mode. Setters answer 1. Colours go in and come out as display values and are kept
// linear.
class OV3OBJ_API COv3Sun : public COv3Base {
 public:
  explicit COv3Sun(COv3Doc* doc);
  ~COv3Sun() override = default;
  // Whether the document is lit by the sun and sky: bit 0 of the document's sun mode. Switching it
  // keeps the mode's other bits (the daylight bit among them).
  virtual int SetOn(int on);
  virtual int On();
  // "Sun:Flags" after "Version\t1.0\n" at the start of the buffer (offset 0): the offset behind
  // the "STOP" line, -1 when the buffer cannot grow, 0 without a sun and sky record.
  virtual int Write(COv3WriteBuffer* buffer);
  // 1 when a whole text up to its "STOP" line was read, else 0 (the record is then unchanged).
  virtual int Read(const void* text, int size);
  virtual int SetFlags(int flags);
  virtual int Flags();
  // The getters from here to SunLongitude answer 0 without a sun and sky record.
  virtual int SetSunIntensity(float intensity);
  virtual float SunIntensity();
  virtual int SetSkyIntensity(float intensity);
  virtual float SkyIntensity();
  virtual int SetSunDate(int dayOfYear);  // counted from 0
  virtual int SunDate();
  virtual int SetSunTime(int minutes);  // after midnight
  virtual int SunTime();
  virtual int SetSunDaylightTime(int on);
  virtual int SunDaylightTime();
  virtual int SetSunTimeZone(double hours);
  virtual double SunTimeZone();
  virtual int SetSunLatitude(double degrees);
  virtual double SunLatitude();
  virtual int SetSunLongitude(double degrees);
  virtual double SunLongitude();
  virtual int SetCloudiness(float cloudiness);
  virtual float Cloudiness();
  virtual int SetSoftShadows(float size);
  virtual float SoftShadows();
  virtual int SetShadowJitter(float jitter);
  virtual float ShadowJitter();
  virtual int SetShadowSamples(int samples);
  virtual int ShadowSamples();
  virtual int SetNorth(float north);
  virtual float North();
  virtual int SetSunColorTempAtNoon(float kelvin);
  virtual float SunColorTempAtNoon();
  virtual int SetSunColorTempAtSunriseSunset(float kelvin);
  virtual float SunColorTempAtSunriseSunset();
  virtual int SetSkyColorTempAtNoon(float kelvin);
  virtual float SkyColorTempAtNoon();
  virtual int SetSkyColorTempAtSunriseSunset(float kelvin);
  virtual float SkyColorTempAtSunriseSunset();
  virtual int SetCloudySkyColorTemp(float kelvin);
  virtual float CloudySkyColorTemp();
  virtual int SetSunRGBColor(const float rgb[3]);
  virtual int SunRGBColor(float rgb[3]);
  virtual int SetSkyRGBColor(const float rgb[3]);
  virtual int SkyRGBColor(float rgb[3]);
  virtual int SetAzimuth(float azimuth);
  virtual float Azimuth();
  virtual int SetAltitude(float altitude);
  virtual float Altitude();

 private:
  COv3Doc* doc_;
};
