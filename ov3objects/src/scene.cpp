// What the document uses of its scene objects: materials and mappings as the document calls them,
// and the sun and environments writing the core document's records.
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

COv3Material::~COv3Material() { free_material(record_); }
const WCHAR* COv3Material::Name() { return name_; }
int COv3Material::SetName(const WCHAR* name) {
  lstrcpynW(name_, name ? name : u"", 512);
  return 1;
}
const WCHAR* COv3Material::Library() { return library_; }
int COv3Material::SetLibrary(const WCHAR* library) {
  lstrcpynW(library_, library ? library : u"", 512);
  return 1;
}
_OV3_MATERIAL* COv3Material::Data() { return record_; }
int COv3Material::SetData(_OV3_MATERIAL* record, int freeOld) {
  if (freeOld && record_ != record) free_material(record_);
  record_ = record;
  return 1;
}
int COv3Material::Write(COv3WriteBuffer*, int) { return 0; }
int COv3Material::Load() {
  _OV3_MATERIAL* loaded = ov_load_material_from_library(name_, library_);
  if (!loaded) return 0;
  SetData(loaded, 1);
  return 1;
}
int COv3Material::GetAverageSurface(COv3Surface* surface) {
  if (!record_ || !surface) return 0;
  if (!record_->Surface && !ov_make_average_surface(record_)) return 0;
  return surface->Init(record_->Surface);
}
_OV3_MAPPING* COv3Mapping::Data() { return nullptr; }
int COv3Mapping::Write(COv3WriteBuffer*) { return 0; }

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

// ---- The background image map ---------------------------------------------------------------------

_OV3_ENVIRONMENT* COv3BackgroundImageMap::record() { return environment_->Data(); }

int COv3BackgroundImageMap::FileName(WCHAR* out) {
  if (!out) return 0;
  lstrcpynW(out, record()->image_file, 260);
  return out[0] ? 1 : 0;
}
int COv3BackgroundImageMap::SetFileName(const WCHAR* name) {
  lstrcpynW(record()->image_file, name ? name : u"", 260);
  return 1;
}
#define OV3_MAP_VALUE(Get, Set, Type, field) \
  Type COv3BackgroundImageMap::Get() { return record()->field; } \
  int COv3BackgroundImageMap::Set(Type value) { record()->field = value; return 1; }
#define OV3_MAP_ARRAY(Get, Set, n, field)                          \
  int COv3BackgroundImageMap::Get(float out[n]) {                  \
    std::memcpy(out, record()->field, n * sizeof(float));            \
    return 1;                                                      \
  }                                                                \
  int COv3BackgroundImageMap::Set(const float v[n]) {              \
    std::memcpy(record()->field, v, n * sizeof(float));              \
    return 1;                                                      \
  }
OV3_MAP_VALUE(Flags, SetFlags, int, image_flags)
OV3_MAP_VALUE(Projection, SetProjection, int, image_projection)
OV3_MAP_VALUE(Opacity, SetOpacity, float, image_opacity)
OV3_MAP_VALUE(MaskType, SetMaskType, int, mask_type)
OV3_MAP_VALUE(MaskFlags, SetMaskFlags, int, mask_flags)
OV3_MAP_VALUE(MaskRange, SetMaskRange, float, mask_range)
OV3_MAP_VALUE(MaskBlur, SetMaskBlur, float, mask_blur)
OV3_MAP_ARRAY(PlanarScale, SetPlanarScale, 2, planar_scale)
OV3_MAP_ARRAY(PlanarOffset, SetPlanarOffset, 2, planar_offset)
OV3_MAP_ARRAY(CylindricalProjectionAngles, SetCylindricalProjectionAngles, 4, cylindrical_angles)
OV3_MAP_ARRAY(SphericalProjectionAngles, SetSphericalProjectionAngles, 4, spherical_angles)
OV3_MAP_ARRAY(MaskColor, SetMaskColor, 3, mask_color)
#undef OV3_MAP_VALUE
#undef OV3_MAP_ARRAY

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
