// The toolkit's light: units, photometry, frame and the light record as parameter text with its
// distribution block.
#include "ov3objects/light.h"

#include "core_pending.h"
#include "light_record.h"
#include "ov3/colour.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/goniometry_block.h"
#include "ov3/light.h"
#include "ov3/light_library.h"
#include "ov3/memory.h"
#include "ov3objects/document.h"
#include "ov3objects/param_text.h"
#include "ov3objects/utility.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Each row stores its field's byte offset within _OV3_LIGHT, which is how the text routines reach
// a field from a bare record pointer. The row with a null key ends the table.
#define OV3_LIGHT_FIELD(key, kind, field, chars) {key, kind, static_cast<int>(offsetof(_OV3_LIGHT, field)), chars, 0}
// Every key the record is written under, in the order it is written.
const _OV3_PARAM_DESC kLightTable[] = {
    OV3_LIGHT_FIELD(u"Flags", 1, Flags, 0),
    OV3_LIGHT_FIELD(u"Type", 1, Type, 0),
    OV3_LIGHT_FIELD(u"IdLen", 1, IdLen, 0),
    OV3_LIGHT_FIELD(u"Location", 12, Location, 0),
    OV3_LIGHT_FIELD(u"AxisX", 12, AxisX, 0),
    OV3_LIGHT_FIELD(u"AxisY", 12, AxisY, 0),
    OV3_LIGHT_FIELD(u"AxisZ", 12, AxisZ, 0),
    OV3_LIGHT_FIELD(u"Length", 10, Length, 0),
    OV3_LIGHT_FIELD(u"Width", 10, Width, 0),
    OV3_LIGHT_FIELD(u"Radius", 10, Radius, 0),
    OV3_LIGHT_FIELD(u"Area", 10, Area, 0),
    OV3_LIGHT_FIELD(u"NumSides", 1, NumSides, 0),
    OV3_LIGHT_FIELD(u"V0", 12, V0, 0),
    OV3_LIGHT_FIELD(u"V1", 12, V1, 0),
    OV3_LIGHT_FIELD(u"V2", 12, V2, 0),
    OV3_LIGHT_FIELD(u"V3", 12, V3, 0),
    OV3_LIGHT_FIELD(u"Name", 20, Name, 256),
    OV3_LIGHT_FIELD(u"BrightnessType", 1, BrightnessType, 0),
    OV3_LIGHT_FIELD(u"Flux", 15, Flux, 0),
    OV3_LIGHT_FIELD(u"Intensity", 15, Intensity, 0),
    OV3_LIGHT_FIELD(u"Elec", 15, Elec, 0),
    OV3_LIGHT_FIELD(u"LampType", 1, LampType, 0),
    OV3_LIGHT_FIELD(u"Rheostat", 15, Rheostat, 0),
    OV3_LIGHT_FIELD(u"Luminance", 15, Luminance, 0),
    OV3_LIGHT_FIELD(u"MaxCdPerLm", 15, MaxCdPerLm, 0),
    OV3_LIGHT_FIELD(u"LmPerMaxCd", 15, LmPerMaxCd, 0),
    OV3_LIGHT_FIELD(u"LampColor", 15, LampColor, 0),
    OV3_LIGHT_FIELD(u"Color", 17, Color, 0),
    OV3_LIGHT_FIELD(u"Distribution", 1, Distribution, 0),
    OV3_LIGHT_FIELD(u"Beam", 15, Beam, 0),
    OV3_LIGHT_FIELD(u"Field", 15, Field, 0),
    OV3_LIGHT_FIELD(u"Target", 12, Target, 0),
    OV3_LIGHT_FIELD(u"Exponent", 15, Exponent, 0),
    OV3_LIGHT_FIELD(u"CosField", 15, CosField, 0),
    OV3_LIGHT_FIELD(u"Goniometry Name", 20, GoniometryName, 260),
    OV3_LIGHT_FIELD(u"FalloffExponent", 10, FalloffExponent, 0),
    OV3_LIGHT_FIELD(u"ShadowDarkness", 10, ShadowDarkness, 0),
    OV3_LIGHT_FIELD(u"Accuracy", 10, Accuracy, 0),
    OV3_LIGHT_FIELD(u"SimpleIntensity", 15, SimpleIntensity, 0),
    OV3_LIGHT_FIELD(u"ShadowSamples", 1, ShadowSamples, 0),
    OV3_LIGHT_FIELD(u"ShadowJitter", 15, ShadowJitter, 0),
    OV3_LIGHT_FIELD(u"ShadowSoftness", 15, ShadowSoftness, 0),
    {nullptr, 0, 0, 0, 0},
};
#undef OV3_LIGHT_FIELD

constexpr WCHAR kGoniometryTag[] = u"GONIOMETRY";
constexpr int kTagBytes = 20;         // ten characters, no terminator
constexpr int kStopBytes = 14;        // "STOP" TAB LF NUL
// Three floats at offsets 0, 4 and 8, then three 32-bit integers at 12, 16 and 20: vertical count,
// horizontal count and symmetry.
constexpr int kGoniometryHeader = 24;

// Copying the bytes avoids an unaligned load, since the block starts wherever the parameter text
// happens to end.
float get_f32(const BYTE* at) {
  float v;
  std::memcpy(&v, at, 4);
  return v;
}
int32_t get_i32(const BYTE* at) {
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

}  // namespace

// ---- The record as text and its distribution block --------------------------------------------------
int64_t ov3_goniometry_block_bytes(int32_t vertical, int32_t horizontal) {
  // After the header come the vertical angles, the horizontal angles and one row of vertical
  // values per horizontal angle, four bytes each. With 3 vertical and 2 horizontal angles that is
  // 24 + 4 * (3 + 2 + 6) = 68 bytes. The counts are widened first because 50000 by 50000 would
  // overflow 32 bits.
  return kGoniometryHeader +
         4 * (int64_t(vertical) + int64_t(horizontal) + int64_t(horizontal) * int64_t(vertical));
}

// Returns the number of bytes written, 0 without a light and -1 on failure. Progress is kept in a
// local position, and the buffer's offset is set once everything is written.
int ov3_write_light_record(const _OV3_LIGHT* light, COv3WriteBuffer* buffer) {
  if (!light) return 0;
  const int start = buffer->Offset();
  if (ov3_grow_failed(buffer->Grow(102400))) return -1;
  int position = start;
  if (WriteParamText(kLightTable, light, buffer, &position) < 0) return -1;
  if (WriteParamText(ov3_param_stop, nullptr, buffer, &position) < 0) return -1;
  const _OV3_GONIOMETRY* g = light->Goniometry;
  // A record with no distribution, or with a negative count, ends at the stop line without a tag,
  // which the reader accepts.
  if (g && g->vertical_count >= 0 && g->horizontal_count >= 0) {
    const int32_t v = g->vertical_count, h = g->horizontal_count;
    const int64_t end = int64_t(position) + kTagBytes + ov3_goniometry_block_bytes(v, h);
    if (end > 0x7fffffff) return -1;
    if (end > buffer->BufferSize() && !buffer->Allocate(static_cast<int>(end))) return -1;
    // The address is taken after the possible Allocate, since growing the buffer may move its
    // storage.
    BYTE* p = static_cast<BYTE*>(buffer->Buffer()) + position;
    std::memcpy(p, kGoniometryTag, kTagBytes);
    // A distribution missing its arrays still writes a block of its stated size, as zeros.
    ov_put_goniometry_block(p + kTagBytes, g);
    position = static_cast<int>(end);
  }
  buffer->SetOffset(position);
  return position - start;
}

// Returns the number of bytes consumed, or 0 when the record is unusable. The text fields go
// straight into light before the block is checked, so after a bad block they may be new while the
// distribution is still the previous one.
int ov3_read_light_record(_OV3_LIGHT* light, const void* data, int length) {
  if (!light || !data || length <= 0) return 0;
  const int text = ReadParamText(kLightTable, data, light, length);
  if (text < 0) return 0;
  // The length from ReadParamText is taken to end before the stop line, so the line's 14 bytes are
  // stepped over here, in 64 bits to avoid overflow.
  int64_t count = int64_t(text) + kStopBytes;
  const auto* bytes = static_cast<const BYTE*>(data);
  // The tag needs its ten whole characters inside the record; anything shorter ends the read.
  if (count + kTagBytes > length || std::memcmp(bytes + count, kGoniometryTag, kTagBytes) != 0)
    return static_cast<int>(count > length ? length : count);
  const BYTE* p = bytes + count + kTagBytes;
  const int64_t left = length - (count + kTagBytes);
  if (left < kGoniometryHeader) return 0;
  const int32_t v = get_i32(p + 12), h = get_i32(p + 16);
  // The counts come from the data: they must describe a block inside the record before they size
  // anything.
  if (v < 0 || h < 0 || v > OV3_GONIOMETRY_MAX_ANGLES || h > OV3_GONIOMETRY_MAX_ANGLES) return 0;
  const int64_t block = ov3_goniometry_block_bytes(v, h);
  // With 3 vertical and 2 horizontal angles, 68 bytes must remain. This test is what lets the
  // loops below advance q without checking bounds again.
  if (block > left) return 0;
  // The new distribution is built apart from the record, so a failed allocation leaves the one
  // light already has in place.
  _OV3_GONIOMETRY* g = ov_new_goniometry();
  if (!g) return 0;
  g->lumens = get_f32(p);
  g->max_candela = get_f32(p + 4);
  g->lumens_per_max_cd = get_f32(p + 8);
  g->vertical_count = v;
  g->horizontal_count = h;
  g->symmetry = get_i32(p + 20);
  // At least one element is requested, because an allocator may answer a request for none with
  // null, which would look like a failure here.
  g->vertical_angles = static_cast<float*>(ov_calloc(v ? v : 1, sizeof(float)));
  g->horizontal_angles = static_cast<float*>(ov_calloc(h ? h : 1, sizeof(float)));
  g->rows = static_cast<float**>(ov_calloc(h ? h : 1, sizeof(float*)));
  bool ok = g->vertical_angles && g->horizontal_angles && g->rows;
  const BYTE* q = p + kGoniometryHeader;
  for (int32_t i = 0; ok && i < v; ++i, q += 4) g->vertical_angles[i] = get_f32(q);
  for (int32_t j = 0; ok && j < h; ++j, q += 4) g->horizontal_angles[j] = get_f32(q);
  for (int32_t j = 0; ok && j < h; ++j) {
    ok = (g->rows[j] = static_cast<float*>(ov_calloc(v ? v : 1, sizeof(float)))) != nullptr;
    for (int32_t i = 0; ok && i < v; ++i, q += 4) g->rows[j][i] = get_f32(q);
  }
  if (!ok) {
    ov_free_goniometry(g);
    return 0;
  }
  ov_free_goniometry(light->Goniometry);
  light->Goniometry = g;
  count += kTagBytes + block;
  return static_cast<int>(count);
}

int ov3_lamp_type_ok(int lampType) { return lampType >= 1 && lampType <= 6; }
float ov3_lamp_efficacy(int lampType) { return ov_lamp_efficacy(lampType); }

// ---- Construction ------------------------------------------------------------------------------------
COv3Light::COv3Light(COv3Doc* doc, int autoDelete) {
  Init();
  doc_ = doc;
  auto_delete_ = autoDelete;
}

// The record belongs to this object, while next_ is a plain link and is not deleted here.
COv3Light::~COv3Light() { ov_light_free(light_); }

int COv3Light::Init() {
  // Made the size of a luminaire's light, so that any kind's record can go to the luminaire sheet.
  if (!light_) light_ = static_cast<_OV3_LIGHT*>(ov_calloc(1, sizeof(_OV3_LUMINAIRE_LIGHT)));
  next_ = nullptr;
  return Reset();
}

int COv3Light::Reset() {
  if (!light_) return 0;
  // The distribution is the record's own; zeroing the record must not lose it.
  ov_free_goniometry(light_->Goniometry);
  // Just the _OV3_LIGHT part is cleared; the extra room allocated for a luminaire's light keeps
  // its contents.
  std::memset(light_, 0, sizeof(_OV3_LIGHT));
  _OV3_LIGHT& l = *light_;
  l.Flags = OV3_LIGHT_ON | OV3_LIGHT_VISIBLE;
  l.Type = OV3_LIGHT_SPHERICAL;
  // The default frame is right-handed and looks down: X (1, 0, 0) cross Y (0, -1, 0) gives Z (0,
  // 0, -1). SetAxesFromLocationAndTarget falls back to the same axes, so keep the two in step.
  l.AxisX[0] = 1.0;
  l.AxisY[1] = -1.0;
  l.AxisZ[2] = -1.0;
  l.Length = 1.0;
  l.Width = 1.0;
  l.Radius = 0.0254;
  l.BrightnessType = 1;
  l.Flux = 1700.0f;
  // This is the default flux spread over a full sphere, 1700 / (4 * pi) = 135.2817, so change both
  // together.
  l.Intensity = 135.2817f;
  l.Elec = 100.0f;
  l.LampType = 1;
  l.Rheostat = 1.0f;
  l.Luminance = 1.0f;
  l.LampColor = 5000.0f;
  l.Color[0] = l.Color[1] = l.Color[2] = 1.0f;
  l.Distribution = OV3_DISTRIBUTION_DEFAULT;
  l.Beam = 0.2617994f;
  l.Field = 1.5707964f;
  l.Target[2] = -1.0;
  l.FalloffExponent = 2.0;
  l.ShadowDarkness = 1.0;
  l.Accuracy = 0.8;
  l.SimpleIntensity = 1.0f;
  l.ShadowSamples = 1;
  l.ShadowJitter = 0.2f;
  return 1;
}

double COv3Light::ToCore(double model) const {
  // Without a document, or with one that has no data, lengths pass through unchanged. ToModel
  // makes the same test, so the two conversions stay paired. With a scale of 0.5, a model length
  // of 4 is stored as 2.
  return doc_ && doc_->Data() ? model * doc_->Data()->scale : model;
}
double COv3Light::ToModel(double core) const {
  return doc_ && doc_->Data() ? core * doc_->Data()->inverse_scale : core;
}

// ---- Plain properties --------------------------------------------------------------------------------
int COv3Light::SetLocation(const double p[3]) {
  if (doc_) doc_->ModelToOv(p, light_->Location);
  else std::memcpy(light_->Location, p, sizeof(light_->Location));
  return 1;
}
int COv3Light::Location(double p[3]) {
  if (doc_) doc_->OvToModel(light_->Location, p);
  else std::memcpy(p, light_->Location, sizeof(light_->Location));
  return 1;
}
int COv3Light::SetTarget(const double p[3]) {
  if (doc_) doc_->ModelToOv(p, light_->Target);
  else std::memcpy(light_->Target, p, sizeof(light_->Target));
  // The axes depend on the location too, so set the location first. SetLocation does not re-aim
  // the light, and the axes stay as they were until they are computed again.
  SetAxesFromLocationAndTarget();
  return 1;
}
int COv3Light::Target(double p[3]) {
  if (doc_) doc_->OvToModel(light_->Target, p);
  else std::memcpy(p, light_->Target, sizeof(light_->Target));
  return 1;
}

namespace {
void set_axis(double out[3], const double in[3]) {
  const double length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
  // A zero vector is stored as it is, which avoids dividing by zero. Otherwise (0, 3, 4) becomes
  // (0, 0.6, 0.8).
  for (int a = 0; a < 3; ++a) out[a] = length != 0.0 ? in[a] / length : in[a];
}
}  // namespace

int COv3Light::SetXAxis(const double a[3]) {
  // Each axis setter changes its own axis alone, so a caller who sets them one by one has to keep
  // the three perpendicular.
  set_axis(light_->AxisX, a);
  return 1;
}
int COv3Light::XAxis(double a[3]) {
  std::memcpy(a, light_->AxisX, sizeof(light_->AxisX));
  return 1;
}
int COv3Light::SetYAxis(const double a[3]) {
  set_axis(light_->AxisY, a);
  return 1;
}
int COv3Light::YAxis(double a[3]) {
  std::memcpy(a, light_->AxisY, sizeof(light_->AxisY));
  return 1;
}
int COv3Light::SetZAxis(const double a[3]) {
  set_axis(light_->AxisZ, a);
  return 1;
}
int COv3Light::ZAxis(double a[3]) {
  std::memcpy(a, light_->AxisZ, sizeof(light_->AxisZ));
  return 1;
}

int COv3Light::SetRadius(double r) {
  // Radius, length and width are held in core units. SetCorners reads the stored length and width,
  // so call it again after changing either.
  light_->Radius = ToCore(r);
  return 1;
}
double COv3Light::Radius() { return ToModel(light_->Radius); }
int COv3Light::SetLength(double l) {
  light_->Length = ToCore(l);
  return 1;
}
double COv3Light::Length() { return ToModel(light_->Length); }
int COv3Light::SetWidth(double w) {
  light_->Width = ToCore(w);
  return 1;
}
double COv3Light::Width() { return ToModel(light_->Width); }

int COv3Light::SetDimmer(float d) {
  light_->Rheostat = d;
  return 1;
}
float COv3Light::Dimmer() { return light_->Rheostat; }
int COv3Light::SetOutput(float o) {
  // Output and dimmer share the Rheostat field, so setting one replaces the other.
  // SetDirectNormalIlluminance stores its value there too.
  light_->Rheostat = o;
  return 1;
}
float COv3Light::Output() { return light_->Rheostat; }
int COv3Light::SetLampColor(float k) {
  light_->LampColor = k;
  return 1;
}
float COv3Light::LampColor() { return light_->LampColor; }
int COv3Light::SetLuminance(float v) {
  light_->Luminance = v;
  return 1;
}
float COv3Light::Luminance() { return light_->Luminance; }
int COv3Light::SetFalloffExponent(float e) {
  light_->FalloffExponent = e;
  return 1;
}
float COv3Light::FalloffExponent() { return static_cast<float>(light_->FalloffExponent); }
int COv3Light::SetShadowDarkness(float d) {
  light_->ShadowDarkness = d;
  return 1;
}
float COv3Light::ShadowDarkness() { return static_cast<float>(light_->ShadowDarkness); }
int COv3Light::SetShadowSamples(int n) {
  light_->ShadowSamples = n;
  return 1;
}
int COv3Light::ShadowSamples() { return light_->ShadowSamples; }
int COv3Light::SetShadowJitter(float j) {
  light_->ShadowJitter = j;
  return 1;
}
float COv3Light::ShadowJitter() { return light_->ShadowJitter; }
int COv3Light::SetID(int id) {
  light_->IdLen = id;
  return 1;
}
int COv3Light::ID() { return light_->IdLen; }

namespace {
int set_flag(int32_t& flags, int bit, int on) {
  if (on) flags |= bit;
  else flags &= ~bit;
  return 1;
}
}  // namespace

int COv3Light::SetOn(int on) { return set_flag(light_->Flags, OV3_LIGHT_ON, on); }
int COv3Light::On() { return light_ && (light_->Flags & OV3_LIGHT_ON) ? 1 : 0; }
int COv3Light::SetVisibility(int on) { return set_flag(light_->Flags, OV3_LIGHT_VISIBLE, on); }
int COv3Light::Visibility() { return (light_->Flags & OV3_LIGHT_VISIBLE) ? 1 : 0; }
int COv3Light::SetNoHighlight(int on) { return set_flag(light_->Flags, OV3_LIGHT_NO_HIGHLIGHT, on); }
int COv3Light::NoHighlight() { return (light_->Flags & OV3_LIGHT_NO_HIGHLIGHT) ? 1 : 0; }

int COv3Light::SetName(const WCHAR* name) {
  // Clearing the whole array and copying at most 255 characters leaves the name terminated. A null
  // name gives an empty one.
  std::memset(light_->Name, 0, sizeof(light_->Name));
  for (int i = 0; name && i < 255 && name[i]; ++i) light_->Name[i] = name[i];
  return 1;
}
int COv3Light::Name(WCHAR* name) {
  // The whole array is copied whatever the name's length, so the caller's buffer must have room
  // for all of Name.
  std::memcpy(name, light_->Name, sizeof(light_->Name));
  return 1;
}

int COv3Light::SetColorFilter(const float rgb[3]) {
  CC_to_RGB(rgb, light_->Color);
  return 1;
}
int COv3Light::ColorFilter(float rgb[3]) {
  RGB_to_CC(light_->Color, rgb);
  return 1;
}
int COv3Light::FinalColor(float rgb[3]) {
  float c[3];
  CT_to_RGB(light_->LampColor, c);
  // The filter is multiplied in while both colours are in the record's RGB form; the conversion
  // for the caller comes last.
  for (int i = 0; i < 3; ++i) c[i] *= light_->Color[i];
  RGB_to_CC(c, rgb);
  return 1;
}

int COv3Light::SetBeamAngle(float radians) {
  light_->Beam = radians;
  // The brightness is recomputed from the record, so the new angle has to be stored first.
  // SetFieldAngle keeps the same order.
  ov_get_spot_brightness(light_);
  return 1;
}
float COv3Light::BeamAngle() { return light_->Beam; }
int COv3Light::BeamAngle(float& radians) {
  radians = light_->Beam;
  return 1;
}
int COv3Light::SetFieldAngle(float radians) {
  light_->Field = radians;
  ov_get_spot_brightness(light_);
  return 1;
}
float COv3Light::FieldAngle() { return light_->Field; }
int COv3Light::FieldAngle(float& radians) {
  radians = light_->Field;
  return 1;
}

int COv3Light::SetNext(COv3Light* next) {
  next_ = next;
  return 1;
}
COv3Light* COv3Light::Next() { return next_; }
int COv3Light::AutoDelete() { return auto_delete_; }

// ---- Outputs -----------------------------------------------------------------------------------------
int COv3Light::SetOutputInLumens(float lumens) {
  // Flux is the given value here. The candelas follow from it, then the watts, and the colour
  // intensity comes last, from the updated record.
  light_->BrightnessType = 2;
  light_->Flux = lumens;
  GetMaxCandelasFromFlux();
  GetBrightness();
  ov_get_color_intensity(light_);
  return 1;
}
float COv3Light::OutputInLumens() {
  GetBrightness();
  return light_->Flux;
}
int COv3Light::SetOutputInMaxCandelas(float candelas) {
  // Here the intensity is given, and the flux must be derived from it before GetBrightness can
  // turn flux into watts.
  light_->Intensity = candelas;
  GetFluxFromMaxCandelas();
  GetBrightness();
  ov_get_color_intensity(light_);
  return 1;
}
float COv3Light::OutputInMaxCandelas() {
  GetBrightness();
  return light_->Intensity;
}
int COv3Light::SetOutputInWatts(float watts, int lampType) {
  if (!ov3_lamp_type_ok(lampType)) return 0;
  light_->BrightnessType = 1;
  light_->LampType = lampType;
  light_->Elec = watts;
  light_->Flux = watts * ov3_lamp_efficacy(lampType);
  GetMaxCandelasFromFlux();
  ov_get_color_intensity(light_);
  return 1;
}
float COv3Light::OutputInWatts(int lampType) {
  if (!ov3_lamp_type_ok(lampType)) return 0.0f;
  // This getter changes the record: the lamp type asked about stays selected, and the watts are
  // recomputed for it from the stored flux.
  light_->LampType = lampType;
  GetBrightness();
  return light_->Elec;
}
int COv3Light::SetOutputForSimpleRaytracing(float output) {
  light_->SimpleIntensity = output;
  ov_get_color_intensity(light_);
  return 1;
}
float COv3Light::OutputForSimpleRaytracing() {
  GetBrightness();
  return light_->SimpleIntensity;
}
int COv3Light::GetBrightness() {
  if (!light_ || !ov3_lamp_type_ok(light_->LampType)) return 0;
  light_->Elec = light_->Flux / ov3_lamp_efficacy(light_->LampType);
  return 1;
}
int COv3Light::GetMaxCandelasFromFlux() {
  if (!light_) return 0;
  // k starts at zero, so a call that leaves it unset is handled like a zero factor: the old
  // intensity is kept and 0 is returned. With k at 0.08 candelas per lumen, 1700 lumens give 136
  // candelas.
  double k = 0.0;
  ov_get_cd_per_lm(light_, &k);
  if (k == 0.0) return 0;
  light_->Intensity = static_cast<float>(k * light_->Flux);
  return 1;
}
int COv3Light::GetFluxFromMaxCandelas() {
  if (!light_) return 0;
  double k = 0.0;
  ov_get_cd_per_lm(light_, &k);
  // Zero is ruled out because the flux is found by dividing by k; the old flux then stays.
  if (k == 0.0) return 0;
  light_->Flux = static_cast<float>(light_->Intensity / k);
  return 1;
}
int COv3Light::SetDirectNormalIlluminance(float lux) {
  // Illuminance grows with the fourth power of the output and is 100000 lux at an output of 1. So
  // 6250 lux gives 0.0625 to the power 0.25, which is 0.5. The input must not be negative, as pow
  // then returns NaN.
  return SetOutput(static_cast<float>(std::pow(lux / 100000.0, 0.25)));
}
float COv3Light::DirectNormalIlluminance() {
  const double o = Output();
  return static_cast<float>(o * o * o * o * 100000.0);
}

// ---- Frame -------------------------------------------------------------------------------------------
int COv3Light::SetAxesFromLocationAndTarget() {
  _OV3_LIGHT& l = *light_;
  const double d[3] = {l.Target[0] - l.Location[0], l.Target[1] - l.Location[1], l.Target[2] - l.Location[2]};
  // A target lying on the location gives no direction to normalise, so the default downward frame
  // is used and 0 is returned.
  if (std::fabs(d[0]) < 1e-10 && std::fabs(d[1]) < 1e-10 && std::fabs(d[2]) < 1e-10) {
    const double z[3] = {0, 0, -1}, x[3] = {1, 0, 0}, y[3] = {0, -1, 0};
    std::memcpy(l.AxisZ, z, sizeof z);
    std::memcpy(l.AxisX, x, sizeof x);
    std::memcpy(l.AxisY, y, sizeof y);
    return 0;
  }
  // Z must be in place first, because ov_make_axes builds the X and Y axes from it.
  set_axis(l.AxisZ, d);
  ov_make_axes(l.AxisZ, l.AxisX, l.AxisY, 1e-8);
  return 1;
}
int COv3Light::SetTargetFromAxis() {
  _OV3_LIGHT& l = *light_;
  double d = 0.0;
  for (int a = 0; a < 3; ++a) d += (l.Target[a] - l.Location[a]) * (l.Target[a] - l.Location[a]);
  // The distance is complete before the target is overwritten. With the light at (0, 0, 3), the
  // target at the origin and Z along (1, 0, 0), the distance 3 is kept and the target becomes (3,
  // 0, 3). This needs AxisZ to have unit length.
  d = std::sqrt(d);
  for (int a = 0; a < 3; ++a) l.Target[a] = l.Location[a] + d * l.AxisZ[a];
  return 1;
}

void COv3Light::SetCorners() {
  _OV3_LIGHT& l = *light_;
  l.NumSides = 4;
  for (int a = 0; a < 3; ++a) {
    // The corners run round a rectangle centred on the location, each built from the one before.
    // For length 4, width 2, X (1, 0, 0) and Y (0, 1, 0) about the origin they are (-2, -1), (2,
    // -1), (2, 1) and (-2, 1), all at height 0.
    l.V0[a] = l.Location[a] - l.Length / 2 * l.AxisX[a] - l.Width / 2 * l.AxisY[a];
    l.V1[a] = l.V0[a] + l.Length * l.AxisX[a];
    l.V2[a] = l.V1[a] + l.Width * l.AxisY[a];
    l.V3[a] = l.V2[a] - l.Length * l.AxisX[a];
  }
}

// ---- Kind, life cycle and editing --------------------------------------------------------------------
int COv3Light::Type() {
  // The order of the tests decides. A folder is a luminaire whatever its distribution, and a
  // goniometric distribution wins over the shape, so an area light with one is reported as
  // goniometric.
  const int geometry = light_->Type, distribution = light_->Distribution;
  if (geometry == OV3_LIGHT_FOLDER) return OV3_KIND_LUMINAIRE;
  if (distribution == OV3_DISTRIBUTION_GONIOMETRIC) return OV3_KIND_GONIOMETRIC;
  if (geometry == OV3_LIGHT_PARALLEL) return OV3_KIND_PARALLEL;
  if (geometry == OV3_LIGHT_PORTAL) return OV3_KIND_DAYLIGHT;
  if (geometry == OV3_LIGHT_DISK && distribution == OV3_DISTRIBUTION_SPOT) return OV3_KIND_SPOT;
  // The default distribution is accepted for spherical, cylindrical and area lights, so a light
  // fresh from Reset, which is spherical, is a point light. A disk gets no such allowance and
  // needs the spot distribution.
  const bool plain = distribution == OV3_DISTRIBUTION_DEFAULT;
  if (geometry == OV3_LIGHT_SPHERICAL && (distribution == OV3_DISTRIBUTION_ISOTROPIC || plain)) return OV3_KIND_POINT;
  if (geometry == OV3_LIGHT_CYLINDRICAL && (distribution == OV3_DISTRIBUTION_ISOTROPIC || plain)) return OV3_KIND_LINEAR;
  if (geometry == OV3_LIGHT_AREA && (distribution == OV3_DISTRIBUTION_DIFFUSE || plain)) return OV3_KIND_RECTANGULAR;
  return OV3_KIND_UNKNOWN;
}

int COv3Light::Attach(COv3Doc*) { return 1; }
int COv3Light::PreProcess(COv3Doc*) { return 1; }
int COv3Light::SetArea() { return 1; }
int COv3Light::Edit(HWND) { return 1; }

int COv3Light::RunSheet(const char* sheet, HWND parent, bool restoreOnCancel) {
  // The snapshot is taken in core units, before the conversion below. It copies the Goniometry
  // pointer, not the distribution behind it.
  const _OV3_LIGHT before = *light_;
  _OV3_LIGHT& l = *light_;
  // The sheet shows and edits model units.
  if (doc_) {
    double p[3];
    // From here the record holds model units for these two points, and both exits have to put core
    // units back.
    doc_->OvToModel(l.Location, p);
    std::memcpy(l.Location, p, sizeof p);
    doc_->OvToModel(l.Target, p);
    std::memcpy(l.Target, p, sizeof p);
  }
  const int result = ov3_run_light_sheet(sheet, doc_ ? doc_->Data() : nullptr, parent, light_);
  // Without restoreOnCancel, a cancelled sheet falls through to the conversion below and whatever
  // it changed is kept.
  if (!result && restoreOnCancel) {
    // A distribution the sheet loaded is dropped with the rest of its changes.
    if (l.Goniometry != before.Goniometry) ov_free_goniometry(l.Goniometry);
    // The snapshot already holds core units, so this path skips the conversion back.
    l = before;
    return result;
  }
  if (doc_) {
    double p[3];
    doc_->ModelToOv(l.Location, p);
    std::memcpy(l.Location, p, sizeof p);
    doc_->ModelToOv(l.Target, p);
    std::memcpy(l.Target, p, sizeof p);
  }
  return result;
}

// ---- Serialisation -----------------------------------------------------------------------------------
int COv3Light::Write(COv3WriteBuffer* buffer) { return ov3_write_light_record(light_, buffer); }

int COv3Light::Read(const void* data, int length) {
  const int count = ov3_read_light_record(light_, data, length);
  if (!count) return 0;
  // The colour intensity is derived again, since the record's fields have just been replaced.
  ov_get_color_intensity(light_);
  return count;
}
