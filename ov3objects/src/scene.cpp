// What the document uses of its scene objects: materials and mappings as the document calls them,
// and the sun and environments writing the core document's records.
#include "ov3objects/scene.h"

#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/material_library.h"
#include "ov3objects/document.h"
#include "ov3objects/entity.h"

#include <win32/text.h>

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
_OV3_ENVIRONMENT* COv3Environment::Data() { return &doc_->Data()->environment; }
_OV3_ENVIRONMENT* COv3GlobalReflectedEnv::Data() { return &doc_->Data()->reflected_environment; }

int COv3Environment::SetDefaultClouds() { return ov_set_default_clouds(Data()); }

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
