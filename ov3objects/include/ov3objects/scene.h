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

class COv3Environment;

// One of the document's environments: its settings live in the core document's record, its
// switches in the document's environment flags (the reflected environment has its own bits).
class OV3OBJ_API COv3Environment : public COv3Base {
 public:
  explicit COv3Environment(COv3Doc* doc);
  ~COv3Environment() override;
  virtual _OV3_ENVIRONMENT* Data();
  // Cloud settings as a new document has them.
  virtual int SetDefaultClouds();
  // The rendering's alpha channel (one switch of the document).
  virtual int AlphaChannelOn();
  virtual int SetAlphaChannelOn(int on);
  // The environment's background image map (owned by the environment); null without a record.
  virtual COv3BackgroundImageMap* BackgroundImageMap();
  virtual int BackgroundImageOn();
  virtual int SetBackgroundImageOn(int on);
  // The image-based background luminance: the view that holds the image (null for none) and its
  // intensity, rotation, transparency and blur.
  virtual int SetBackgroundLuminanceOn(int on, COv3View* view, float intensity);
  virtual int BackgroundLuminanceOn();
  virtual int SetBackgroundLuminanceRotation(float rotation);
  virtual int SetBackgroundLuminanceTransparency(float transparency);
  virtual int SetBackgroundLuminanceBlur(float blur);
  virtual int SetBackgroundLuminanceBlurSamples(int samples);
  // Background colours (0..1 each), colour mode and gradient angles (radians).
  virtual int SetBackgroundColor(const float rgb[3]);
  virtual int SetLowerBackgroundColor(const float rgb[3]);
  virtual int SetMiddleBackgroundColor(const float rgb[3]);
  virtual int SetBackgroundColorMode(int mode);
  virtual int SetGradientColorAngles(const float angles[3]);
  // Clouds: the switch, then their parameters.
  virtual int CloudsOn();
  virtual int SetCloudsOn(int on);
  virtual int SetCloudSeed(int seed);
  virtual int SetCloudRotation(float rotation);
  virtual int SetCloudFlags(int flags);
  virtual int SetCloudSheetScale(const float scale[3]);
  virtual int SetCloudSheetColor(const float rgb[3]);
  virtual int SetCloudSheetDensity(float density);
  virtual int SetCloudSheetTransparency(float transparency);
  virtual int SetCloudSheetHorizon(float horizon);
  virtual int SetCloud3DScale(const float scale[3]);
  virtual int SetCloud3DColor(const float rgb[3]);
  virtual int SetCloud3DVerticalScale(float scale);
  virtual int SetCloud3DNumber(int number);

  COv3Doc* Document() { return doc_; }

 protected:
  // The document's flag of a switch: the main environment's bit, or the reflected one's.
  virtual int FlagBit(int mainBit);
  int Switch(int mainBit);
  int SetSwitch(int mainBit, int on);
  COv3Doc* doc_;

 private:
  COv3BackgroundImageMap* image_map_ = nullptr;
};

// The environment seen only in reflections.
class OV3OBJ_API COv3GlobalReflectedEnv : public COv3Environment {
 public:
  explicit COv3GlobalReflectedEnv(COv3Doc* doc) : COv3Environment(doc) {}
  _OV3_ENVIRONMENT* Data() override;
  virtual int On();
  virtual int SetOn(int on);

 protected:
  int FlagBit(int mainBit) override;
};

// The document's sun: its settings live in the core document's sun and sky record.
class OV3OBJ_API COv3Sun : public COv3Base {
 public:
  explicit COv3Sun(COv3Doc* doc);
  ~COv3Sun() override = default;
  // Whether the document is lit by the sun and sky: bit 0 of the document's sun mode. Switching it
  // keeps the mode's other bits (the daylight bit among them).
  virtual int SetOn(int on);
  virtual int On();
  virtual int SetDate(int dayOfYear);
  virtual int SetTime(int minutes);
  virtual int SetDaylightSaving(int on);
  virtual int SetTimeZone(double hours);
  virtual int SetLatitude(double degrees);
  virtual int SetLongitude(double degrees);
  virtual int SetSunColorTemperature(float noon, float rise);
  virtual int SetSunIntensity(float intensity);
  virtual int SetSkyIntensity(float intensity);

 private:
  COv3Doc* doc_;
};
