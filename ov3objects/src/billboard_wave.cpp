// The billboard rectangle and the wave: plain values, and the wave's core record in core units.
#include "ov3objects/billboard_wave.h"

#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/waves.h"
#include "ov3objects/document.h"
#include "vectors.h"

#include <cstring>

// ---- COv3ViewDependentPlane -------------------------------------------------------------------------
COv3ViewDependentPlane::COv3ViewDependentPlane(COv3Doc* doc) : COv3Entity(doc) {}

// The getters copy into an array the caller provides, which must have room for three doubles, and
// answer 1.
int COv3ViewDependentPlane::UpVector(double out[3]) {
  ov3_copy3(out, up_);
  return 1;
}
int COv3ViewDependentPlane::SetUpVector(const double v[3]) {
  // Directions go through ov3_store_unit, while the origin and offset are copied exactly as given.
  ov3_store_unit(v, up_);
  return 1;
}
int COv3ViewDependentPlane::AcrossVector(double out[3]) {
  ov3_copy3(out, across_);
  return 1;
}
int COv3ViewDependentPlane::SetAcrossVector(const double v[3]) {
  ov3_store_unit(v, across_);
  return 1;
}
int COv3ViewDependentPlane::Origin(double out[3]) {
  ov3_copy3(out, origin_);
  return 1;
}
int COv3ViewDependentPlane::SetOrigin(const double p[3]) {
  ov3_copy3(origin_, p);
  return 1;
}
int COv3ViewDependentPlane::Offset(double out[3]) {
  ov3_copy3(out, offset_);
  return 1;
}
int COv3ViewDependentPlane::SetOffset(const double p[3]) {
  ov3_copy3(offset_, p);
  return 1;
}
double COv3ViewDependentPlane::Width() { return width_; }
int COv3ViewDependentPlane::SetWidth(double width) {
  width_ = width;
  return 1;
}
double COv3ViewDependentPlane::Height() { return height_; }
int COv3ViewDependentPlane::SetHeight(double height) {
  height_ = height;
  return 1;
}

// ---- COv3Wave ---------------------------------------------------------------------------------------
int COv3Wave::Name(WCHAR* out) {
  // Copies the whole array whatever the name's length, so the caller's buffer must be as large as
  // name_ itself.
  std::memcpy(out, name_, sizeof(name_));
  return 1;
}
int COv3Wave::SetName(const WCHAR* name) {
  // Keeps at most 255 characters and then the terminator, so a longer name is cut and name_ needs
  // room for 256. A null name stores an empty one.
  int n = 0;
  if (name)
    for (; n < 255 && name[n]; ++n) name_[n] = name[n];
  name_[n] = 0;
  return 1;
}
int COv3Wave::Location(double out[3]) {
  ov3_copy3(out, location_);
  return 1;
}
int COv3Wave::SetLocation(const double p[3]) {
  ov3_copy3(location_, p);
  return 1;
}
double COv3Wave::Wavelength() { return wavelength_; }
int COv3Wave::SetWavelength(float wavelength) {
  wavelength_ = wavelength;
  return 1;
}
float COv3Wave::Amplitude() { return amplitude_; }
int COv3Wave::SetAmplitude(float amplitude) {
  amplitude_ = amplitude;
  return 1;
}
float COv3Wave::Damping() { return damping_; }
int COv3Wave::SetDamping(float damping) {
  damping_ = damping;
  return 1;
}
float COv3Wave::Phase() { return phase_; }
int COv3Wave::SetPhase(float phase) {
  phase_ = phase;
  return 1;
}
COv3Wave* COv3Wave::Next() { return next_; }
int COv3Wave::SetNext(COv3Wave* next) {
  next_ = next;
  return 1;
}

// Builds a new record on each call from the settings as they stand; later changes to the wave do
// not reach it. The memory comes from the document's geometry pool, so the record goes when that
// pool is freed and must not be freed alone. The link to the next wave is not carried over.
void* COv3Wave::LoadWaveInternal(COv3Doc* doc) {
  if (!doc) return nullptr;
  auto* wave = static_cast<_OV3_WAVE*>(ov_new_initialized_object(doc->Data()->group_a.memory, sizeof(_OV3_WAVE)));
  if (!wave) return nullptr;
  wave->kind = kind_;
  doc->ModelToOv(location_, wave->center);
  const double w = doc->Scale() * wavelength_;
  // Frequency is the reciprocal of the wavelength in core units: a scale of 2 and a wavelength of
  // 4 give w = 8 and a frequency of 0.125. A zero, negative or tiny wavelength takes the fixed
  // 1e12 instead of a division by almost nothing.
  wave->frequency = w >= 1e-10 ? 1.0 / w : 1e12;
  wave->amplitude = amplitude_;
  // Damping is the share lost and decay the share kept: 0.25 becomes 0.75, and no damping becomes
  // 1.
  wave->decay = 1.0f - damping_;
  wave->phase = phase_;
  return wave;
}
