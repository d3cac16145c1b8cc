// The sun and environments a document owns, writing the core document's records.
#include "ov3objects/scene.h"

#include "ov3/background.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/material_library.h"
#include "ov3objects/document.h"
#include "ov3objects/entity.h"
#include "ov3objects/view.h"

#include <win32/text.h>

#include <cstring>

COv3Environment::COv3Environment(COv3Doc* doc) : doc_(doc) {}
COv3Environment::~COv3Environment() { delete image_map_; }
_OV3_ENVIRONMENT* COv3Environment::Data() { return &doc_->Data()->environment; }
_OV3_ENVIRONMENT* COv3GlobalReflectedEnv::Data() { return &doc_->Data()->reflected_environment; }

int COv3Environment::SetDefaultClouds() { return ov_set_default_clouds(Data()); }

// ---- Switches and settings of an environment ------------------------------------------------------

namespace {
void copy3(float* to, const float* from) { std::memcpy(to, from, 3 * sizeof(float)); }
}  // namespace

int COv3Environment::FlagBit(int mainBit) { return mainBit; }

int COv3GlobalReflectedEnv::FlagBit(int mainBit) {
  switch (mainBit) {
    case OV3_ENV_IMAGE: return OV3_ENV_REFLECTED_IMAGE;
    case OV3_ENV_CLOUDS: return OV3_ENV_REFLECTED_CLOUDS;
    case OV3_ENV_LUMINANCE: return OV3_ENV_REFLECTED_LUMINANCE;
    default: return mainBit;  // the alpha channel is the document's
  }
}

int COv3Environment::Switch(int mainBit) {
  _OV3_DOCUMENT* d = doc_ ? doc_->Data() : nullptr;
  return d && (d->env_flags & FlagBit(mainBit)) ? 1 : 0;
}

int COv3Environment::SetSwitch(int mainBit, int on) {
  _OV3_DOCUMENT* d = doc_ ? doc_->Data() : nullptr;
  if (!d) return 0;
  if (on) d->env_flags |= FlagBit(mainBit);
  else d->env_flags &= ~FlagBit(mainBit);
  return 1;
}

int COv3Environment::AlphaChannelOn() { return Switch(OV3_ENV_ALPHA); }
int COv3Environment::SetAlphaChannelOn(int on) { return SetSwitch(OV3_ENV_ALPHA, on); }
int COv3Environment::BackgroundImageOn() { return Switch(OV3_ENV_IMAGE); }
int COv3Environment::SetBackgroundImageOn(int on) { return SetSwitch(OV3_ENV_IMAGE, on); }
int COv3Environment::CloudsOn() { return Switch(OV3_ENV_CLOUDS); }
int COv3Environment::SetCloudsOn(int on) { return SetSwitch(OV3_ENV_CLOUDS, on); }
int COv3Environment::BackgroundLuminanceOn() { return Switch(OV3_ENV_LUMINANCE); }

COv3BackgroundImageMap* COv3Environment::BackgroundImageMap() {
  _OV3_ENVIRONMENT* e = doc_ && doc_->Data() ? Data() : nullptr;
  if (!e) return nullptr;
  if (!image_map_) image_map_ = new COv3BackgroundImageMap(this);
  // The settings may have changed in the document since the map was last handed out.
  image_map_->Update();
  return image_map_;
}

int COv3Environment::SetBackgroundLuminanceOn(int on, COv3View* view, float intensity) {
  _OV3_ENVIRONMENT* e = doc_ && doc_->Data() ? Data() : nullptr;
  if (!e) return 0;
  e->luminance_view = view ? view->Data() : nullptr;
  e->luminance_intensity = intensity;
  // Without an image there is nothing to light the scene with.
  return SetSwitch(OV3_ENV_LUMINANCE, on && e->luminance_view);
}

#define OV3_ENV_SETTER(Name, Type, field)                          \
  int COv3Environment::Name(Type value) {                          \
    _OV3_ENVIRONMENT* e = doc_ && doc_->Data() ? Data() : nullptr; \
    if (!e) return 0;                                              \
    e->field = value;                                              \
    return 1;                                                      \
  }
#define OV3_ENV_SETTER3(Name, field)                               \
  int COv3Environment::Name(const float v[3]) {                    \
    _OV3_ENVIRONMENT* e = doc_ && doc_->Data() ? Data() : nullptr; \
    if (!e) return 0;                                              \
    copy3(e->field, v);                                            \
    return 1;                                                      \
  }
OV3_ENV_SETTER(SetBackgroundLuminanceRotation, float, luminance_rotation)
OV3_ENV_SETTER(SetBackgroundLuminanceTransparency, float, luminance_transparency)
OV3_ENV_SETTER(SetBackgroundLuminanceBlur, float, luminance_blur)
OV3_ENV_SETTER(SetBackgroundLuminanceBlurSamples, int, luminance_blur_samples)
OV3_ENV_SETTER(SetBackgroundColorMode, int, color_mode)
OV3_ENV_SETTER(SetCloudSeed, int, cloud_seed)
OV3_ENV_SETTER(SetCloudRotation, float, cloud_rotation)
OV3_ENV_SETTER(SetCloudFlags, int, cloud_flags)
OV3_ENV_SETTER(SetCloudSheetDensity, float, ci_density)
OV3_ENV_SETTER(SetCloudSheetTransparency, float, ci_transparency)
OV3_ENV_SETTER(SetCloudSheetHorizon, float, ci_horizon)
OV3_ENV_SETTER(SetCloud3DVerticalScale, float, cu_scale_variation)
OV3_ENV_SETTER(SetCloud3DNumber, int, cu_number)
OV3_ENV_SETTER3(SetBackgroundColor, color)
OV3_ENV_SETTER3(SetLowerBackgroundColor, lower_color)
OV3_ENV_SETTER3(SetMiddleBackgroundColor, middle_color)
OV3_ENV_SETTER3(SetCloudSheetScale, ci_scale)
OV3_ENV_SETTER3(SetCloudSheetColor, ci_color)
OV3_ENV_SETTER3(SetCloud3DScale, cu_scale)
OV3_ENV_SETTER3(SetCloud3DColor, cu_color)
#undef OV3_ENV_SETTER
#undef OV3_ENV_SETTER3

int COv3Environment::SetGradientColorAngles(const float angles[3]) {
  _OV3_ENVIRONMENT* e = doc_ && doc_->Data() ? Data() : nullptr;
  if (!e) return 0;
  for (int i = 0; i < 3; ++i) e->gradient_angles[i] = angles[i];
  return 1;
}

int COv3GlobalReflectedEnv::On() { return Switch(OV3_ENV_REFLECTED); }
int COv3GlobalReflectedEnv::SetOn(int on) { return SetSwitch(OV3_ENV_REFLECTED, on); }

COv3Sun::COv3Sun(COv3Doc* doc) : doc_(doc) {}
int COv3Sun::SetOn(int on) {
  if (on) doc_->Data()->daylight |= 0x1;
  else doc_->Data()->daylight &= ~0x1;
  return 1;
}
int COv3Sun::On() { return doc_->Data()->daylight & 0x1; }
int COv3Sun::SetDate(int day) {
  doc_->Data()->sunsky->date = day;
  return 1;
}
int COv3Sun::SetTime(int minutes) {
  doc_->Data()->sunsky->time = minutes;
  return 1;
}
int COv3Sun::SetDaylightSaving(int on) {
  doc_->Data()->sunsky->daylight_time = on;
  return 1;
}
int COv3Sun::SetTimeZone(double hours) {
  doc_->Data()->sunsky->time_zone = hours;
  return 1;
}
int COv3Sun::SetLatitude(double degrees) {
  doc_->Data()->sunsky->latitude = degrees;
  return 1;
}
int COv3Sun::SetLongitude(double degrees) {
  doc_->Data()->sunsky->longitude = degrees;
  return 1;
}
int COv3Sun::SetSunColorTemperature(float noon, float rise) {
  doc_->Data()->sunsky->sun_color_temp[0] = noon;
  doc_->Data()->sunsky->sun_color_temp[1] = rise;
  return 1;
}
int COv3Sun::SetSunIntensity(float intensity) {
  doc_->Data()->sunsky->sun_intensity = intensity;
  return 1;
}
int COv3Sun::SetSkyIntensity(float intensity) {
  doc_->Data()->sunsky->sky_intensity = intensity;
  return 1;
}
