// The sun and environments a document owns, and reflected environments of single objects: typed
// access to the core document's records and their parameter text.
#include "ov3objects/scene.h"

#include "ov3/background.h"
#include "ov3/colour.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/tone.h"
#include "ov3objects/document.h"
#include "ov3objects/view.h"
#include "param_record.h"

#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Null for a missing document and for one without a core document; the accessors below turn that
// into a result of 0.
_OV3_DOCUMENT* core_of(COv3Doc* doc) { return doc ? doc->Data() : nullptr; }

// ---- Fields of an environment record ------------------------------------------------------------
template <class T, class V>
int set_field(_OV3_ENVIRONMENT* e, T _OV3_ENVIRONMENT::*field, V value) {
  // Shared by the plain setters: the pointer to member picks the field, the cast fits the value to
  // the field's type, and 0 tells the caller there was no record to write to.
  if (!e) return 0;
  e->*field = static_cast<T>(value);
  return 1;
}
// Without a record the answer is a zero of the field's type, which a caller cannot tell from a
// stored zero.
template <class T>
T get_field(_OV3_ENVIRONMENT* e, T _OV3_ENVIRONMENT::*field) {
  return e ? e->*field : T();
}
// Colours: display values outside, linear ones in the record.
int set_color(float* to, const float* display) {
  // The conversion goes from display to linear values on the way in and back in get_color, so a
  // colour read back may differ from the one set by rounding.
  if (!to || !display) return 0;
  CC_to_RGB(display, to);
  return 1;
}
int get_color(const float* from, float* display) {
  if (!from || !display) return 0;
  RGB_to_CC(from, display);
  return 1;
}
// The pointer to member names a whole array of three. A null record is passed on as a null target,
// which the two-argument form refuses.
int set_color(_OV3_ENVIRONMENT* e, float (_OV3_ENVIRONMENT::*field)[3], const float* display) {
  return set_color(e ? e->*field : nullptr, display);
}
int get_color(_OV3_ENVIRONMENT* e, float (_OV3_ENVIRONMENT::*field)[3], float* display) {
  return get_color(e ? e->*field : nullptr, display);
}
// Copies three values as they are. It serves the cloud scales; colours must go through set_color,
// or display values would land in a linear field.
int set3(_OV3_ENVIRONMENT* e, float (_OV3_ENVIRONMENT::*field)[3], const float* v) {
  if (!e || !v) return 0;
  std::copy_n(v, 3, e->*field);
  return 1;
}
int get3(_OV3_ENVIRONMENT* e, float (_OV3_ENVIRONMENT::*field)[3], float* v) {
  if (!e || !v) return 0;
  std::copy_n(e->*field, 3, v);
  return 1;
}
// The angles have helpers of their own because they are kept as doubles in the parameter text and
// cross this interface as floats. Reading narrows them, so a value that came from a text can lose
// digits.
int set_angles(_OV3_ENVIRONMENT* e, const float* v) {
  if (!e || !v) return 0;
  for (int i = 0; i < 3; ++i) e->gradient_angles[i] = v[i];
  return 1;
}
int get_angles(_OV3_ENVIRONMENT* e, float* v) {
  if (!e || !v) return 0;
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(e->gradient_angles[i]);
  return 1;
}
// The bit is a mask, not a bit number, and the rest of the word is left alone. That matters
// because the document's word is shared by the main and the reflected environment.
int set_bit(int* word, int bit, int on) {
  if (!word) return 0;
  if (on) *word |= bit;
  else *word &= ~bit;
  return 1;
}
// Gives exactly 1 or 0 whatever the mask, and 0 when there is no word.
int get_bit(const int* word, int bit) { return word && (*word & bit) ? 1 : 0; }

// ---- Parameter text -----------------------------------------------------------------------------
// Bits of a reflected environment of its own in its record's flags word.
constexpr int kLocalImage = 0x1;
constexpr int kLocalClouds = 0x4;
// The whole word goes into the text as "LocEnv:Flags", so changing one of these values would
// change what stored texts mean.
constexpr int kLocalOn = 0x40;

// The values an environment's parameter text holds, gathered from wherever they live, so that a
// text is read whole into a copy and only a complete one reaches the document.
struct EnvText {
  // Filled only where the environment has a flags word; the global reflected one leaves it 0 and
  // has no key for it.
  int flags;
  int mode;
  float color0[3], color1[3], color2[3];
  double angles[3];
  double gp_height;
  // Who owns these two texts depends on the direction. For writing they are the document's own
  // pointers, only borrowed. For reading they start null and receive new copies, which read_env
  // either hands to the document or frees.
  WCHAR* gp_name;
  WCHAR* gp_library;
  int fog_type;
  float fog_color[3];
  double fog_distance;
  float fog_strength;
  int cloud_flags;
  float cloud_rotation;
  float cloud_offset[3];
  int cloud_seed;
  float cu_color[3], cu_scale[3];
  float cu_scale_v;
  int cu_count;
  float ci_color[3], ci_scale[3];
  float ci_density, ci_transparency, ci_horizon;
  int image_flags, image_projection;
  WCHAR image_name[260];
  float image_opacity;
  int mask_type, mask_flags;
  float mask_color[3];
  float mask_sensitivity, mask_blend;
  float planar_scale[2], planar_offset[2];
  float cylindrical[4], spherical[4];
};

// Selects the prefix and the set of keys in EnvTable.
enum class EnvKind { Main, Global, Local };
enum Scope { kAll, kFlags, kMainOnly };  // kFlags: main and local tables

// One key without its prefix. The offset is into EnvText, not into the core's record, so one list
// serves all three kinds of environment.
struct EnvKey {
  const char16_t* name;
  int kind;
  size_t offset;
  int max_length;
  Scope scope;
};

// Takes the offset from the field's name and sets no maximum length. The image name, an array
// inside the struct, is written out below because it needs its 260 characters stated.
#define OV3_KEY(name, kind, field, scope) {name, kind, offsetof(EnvText, field), 0, scope}
// The kind has to fit the field, since values are read and written through a bare offset: 1 goes
// with int, 10 with double, 12 with three doubles, 15 to 18 with one to four floats, 20 with text
// held in place and 21 with a text pointer. A wrong kind would spill into the neighbouring field.
// Of the 39 keys the main environment has all, a local one 32 (no ground plane or fog) and the
// global one 31 (no flags either).
const EnvKey kEnvKeys[] = {
    OV3_KEY(u"Flags", 1, flags, kFlags),
    OV3_KEY(u"Background Mode", 1, mode, kAll),
    OV3_KEY(u"Background Color0", 17, color0, kAll),
    OV3_KEY(u"Background Color1", 17, color1, kAll),
    OV3_KEY(u"Background Color2", 17, color2, kAll),
    OV3_KEY(u"Background Angles", 12, angles, kAll),
    OV3_KEY(u"GP Height", 10, gp_height, kMainOnly),
    OV3_KEY(u"GP Material Name", 21, gp_name, kMainOnly),
    OV3_KEY(u"GP Material Lib", 21, gp_library, kMainOnly),
    OV3_KEY(u"Fog Type", 1, fog_type, kMainOnly),
    OV3_KEY(u"Fog Color", 17, fog_color, kMainOnly),
    OV3_KEY(u"Fog Distance", 10, fog_distance, kMainOnly),
    OV3_KEY(u"Fog Strength", 15, fog_strength, kMainOnly),
    OV3_KEY(u"Cloud Flags", 1, cloud_flags, kAll),
    OV3_KEY(u"Cloud Rotation", 15, cloud_rotation, kAll),
    OV3_KEY(u"Cloud Offset", 17, cloud_offset, kAll),
    OV3_KEY(u"Cloud Seed", 1, cloud_seed, kAll),
    OV3_KEY(u"Cloud Cumulus Color", 17, cu_color, kAll),
    OV3_KEY(u"Cloud Cumulus Scale", 17, cu_scale, kAll),
    OV3_KEY(u"Cloud Cumulus Scale +/-", 15, cu_scale_v, kAll),
    OV3_KEY(u"Cloud Cumulus Count", 1, cu_count, kAll),
    OV3_KEY(u"Cloud Cirrus Color", 17, ci_color, kAll),
    OV3_KEY(u"Cloud Cirrus Scale", 17, ci_scale, kAll),
    OV3_KEY(u"Cloud Cirrus Density", 15, ci_density, kAll),
    OV3_KEY(u"Cloud Cirrus Transparency", 15, ci_transparency, kAll),
    OV3_KEY(u"Cloud Cirrus Horizon", 15, ci_horizon, kAll),
    OV3_KEY(u"Image Flags", 1, image_flags, kAll),
    OV3_KEY(u"Image Projection", 1, image_projection, kAll),
    {u"Image Name", 20, offsetof(EnvText, image_name), 260, kAll},
    OV3_KEY(u"Image Opacity", 15, image_opacity, kAll),
    OV3_KEY(u"Image Mask Type", 1, mask_type, kAll),
    OV3_KEY(u"Image Mask Flags", 1, mask_flags, kAll),
    OV3_KEY(u"Image Mask Color", 17, mask_color, kAll),
    OV3_KEY(u"Image Mask Sensitivity", 15, mask_sensitivity, kAll),
    OV3_KEY(u"Image Mask Blend", 15, mask_blend, kAll),
    OV3_KEY(u"Image Planar Scale", 16, planar_scale, kAll),
    OV3_KEY(u"Image Planar Offset", 16, planar_offset, kAll),
    OV3_KEY(u"Image Cylindrical Angles", 18, cylindrical, kAll),
    OV3_KEY(u"Image Spherical Angles", 18, spherical, kAll),
};
#undef OV3_KEY

// The table of one class: its prefix on every name, the keys its environment has, in stored order.
struct EnvTable {
  // Owns the prefixed names that the descriptors point to, so it must live as long as they do and
  // must not change once they are made.
  std::vector<std::u16string> names;
  std::vector<_OV3_PARAM_DESC> desc;
  explicit EnvTable(EnvKind kind) {
    const std::u16string prefix = kind == EnvKind::Main ? u"Env:" : kind == EnvKind::Global ? u"RefEnv:" : u"LocEnv:";
    for (const EnvKey& k : kEnvKeys) {
      if (k.scope == kMainOnly && kind != EnvKind::Main) continue;
      if (k.scope == kFlags && kind == EnvKind::Global) continue;
      // All names are added before the first descriptor takes a pointer. A growing vector moves
      // its strings, and the characters of a short one lie inside the string object, so pointers
      // taken in this loop could go stale.
      names.push_back(prefix + k.name);
    }
    size_t n = 0;
    for (const EnvKey& k : kEnvKeys) {
      // Must skip the same keys as the loop above: n counts only the names kept, and a difference
      // would pair names with the wrong fields.
      if ((k.scope == kMainOnly && kind != EnvKind::Main) || (k.scope == kFlags && kind == EnvKind::Global)) continue;
      desc.push_back({names[n++].c_str(), k.kind, static_cast<int>(k.offset), k.max_length, 0});
    }
    // The entry with a null name ends the table.
    desc.push_back({nullptr, 0, 0, 0, 0});
  }
};
const _OV3_PARAM_DESC* env_table(EnvKind kind) {
  // Each table is built once, at the first call, and lives until the program ends, so the pointer
  // handed out stays valid. The statics are never copied; a copy's descriptors would still point
  // at the first one's names.
  static const EnvTable main(EnvKind::Main), global(EnvKind::Global), local(EnvKind::Local);
  return (kind == EnvKind::Main ? main : kind == EnvKind::Global ? global : local).desc.data();
}

// Copies the part that all three kinds share. It must match scatter field by field: one missing
// here would be written as 0, and one missing there would be lost on reading. The brightness and
// luminance settings are in neither, so the text does not carry them.
void gather(EnvText& t, const _OV3_ENVIRONMENT& e) {
  t.mode = e.color_mode;
  std::copy_n(e.color, 3, t.color0);
  std::copy_n(e.lower_color, 3, t.color1);
  std::copy_n(e.middle_color, 3, t.color2);
  std::copy_n(e.gradient_angles, 3, t.angles);
  t.cloud_flags = e.cloud_flags;
  t.cloud_rotation = e.cloud_rotation;
  std::copy_n(e.cloud_offset, 3, t.cloud_offset);
  t.cloud_seed = e.cloud_seed;
  std::copy_n(e.cu_color, 3, t.cu_color);
  std::copy_n(e.cu_scale, 3, t.cu_scale);
  t.cu_scale_v = e.cu_scale_variation;
  t.cu_count = e.cu_number;
  std::copy_n(e.ci_color, 3, t.ci_color);
  std::copy_n(e.ci_scale, 3, t.ci_scale);
  t.ci_density = e.ci_density;
  t.ci_transparency = e.ci_transparency;
  t.ci_horizon = e.ci_horizon;
  t.image_flags = e.image_flags;
  t.image_projection = e.image_projection;
  std::copy_n(e.image_file, 260, t.image_name);
  // The record's array is copied whole, and the last character is made a terminator in case the
  // name filled it.
  t.image_name[259] = 0;
  t.image_opacity = e.image_opacity;
  t.mask_type = e.mask_type;
  t.mask_flags = e.mask_flags;
  std::copy_n(e.mask_color, 3, t.mask_color);
  t.mask_sensitivity = e.mask_range;
  t.mask_blend = e.mask_blur;
  std::copy_n(e.planar_scale, 2, t.planar_scale);
  std::copy_n(e.planar_offset, 2, t.planar_offset);
  std::copy_n(e.cylindrical_angles, 4, t.cylindrical);
  std::copy_n(e.spherical_angles, 4, t.spherical);
}

// The way back from gather, for the record alone; read_env deals with the flags word, the ground
// plane and the fog. It overwrites the whole shared part, so the EnvText has to be complete.
void scatter(const EnvText& t, _OV3_ENVIRONMENT& e) {
  e.color_mode = t.mode;
  std::copy_n(t.color0, 3, e.color);
  std::copy_n(t.color1, 3, e.lower_color);
  std::copy_n(t.color2, 3, e.middle_color);
  std::copy_n(t.angles, 3, e.gradient_angles);
  e.cloud_flags = t.cloud_flags;
  e.cloud_rotation = t.cloud_rotation;
  std::copy_n(t.cloud_offset, 3, e.cloud_offset);
  e.cloud_seed = t.cloud_seed;
  std::copy_n(t.cu_color, 3, e.cu_color);
  std::copy_n(t.cu_scale, 3, e.cu_scale);
  e.cu_scale_variation = t.cu_scale_v;
  e.cu_number = t.cu_count;
  std::copy_n(t.ci_color, 3, e.ci_color);
  std::copy_n(t.ci_scale, 3, e.ci_scale);
  e.ci_density = t.ci_density;
  e.ci_transparency = t.ci_transparency;
  e.ci_horizon = t.ci_horizon;
  e.image_flags = t.image_flags;
  e.image_projection = t.image_projection;
  std::copy_n(t.image_name, 260, e.image_file);
  e.image_opacity = t.image_opacity;
  e.mask_type = t.mask_type;
  e.mask_flags = t.mask_flags;
  std::copy_n(t.mask_color, 3, e.mask_color);
  e.mask_range = t.mask_sensitivity;
  e.mask_blur = t.mask_blend;
  std::copy_n(t.planar_scale, 2, e.planar_scale);
  std::copy_n(t.planar_offset, 2, e.planar_offset);
  std::copy_n(t.cylindrical, 4, e.cylindrical_angles);
  std::copy_n(t.spherical, 4, e.spherical_angles);
}

// The whole of one environment's text: the record, its flags word, and for the main environment the
// ground plane and haze fields of the document.
struct EnvPlace {
  // Chooses the key table. It has to agree with the two pointers below: the main environment
  // passes both, the local one its flags only and the global one neither.
  EnvKind kind;
  _OV3_ENVIRONMENT* record;
  int* flags;             // null for the global reflected environment, whose text has no flags
  _OV3_DOCUMENT* document;  // the main environment's ground plane and haze; null otherwise
};

void gather(EnvText& t, const EnvPlace& p) {
  // Everything is cleared first, so the parts a kind does not have are 0 and its name pointers
  // null.
  t = EnvText{};
  gather(t, *p.record);
  if (p.flags) t.flags = *p.flags;
  if (_OV3_DOCUMENT* d = p.document) {
    t.gp_height = d->ground_height;
    // Pointers, not copies: this is enough for writing, but they must not be freed or kept through
    // the EnvText.
    t.gp_name = d->ground_material;
    t.gp_library = d->ground_library;
    t.fog_type = d->fog_type;
    std::copy_n(d->fog_color, 3, t.fog_color);
    t.fog_distance = d->fog_distance;
    t.fog_strength = d->fog_strength;
  }
}

int write_env(const EnvPlace& p, COv3WriteBuffer* buffer) {
  // Returns 0 without a record or a buffer; otherwise the result is the record writer's own.
  if (!p.record || !buffer) return 0;
  EnvText t;
  gather(t, p);
  return ov3_write_versioned_record(env_table(p.kind), &t, buffer);
}

int read_env(const EnvPlace& p, const void* text, int length) {
  if (!p.record) return 0;
  EnvText t;
  // The copy starts from the values in force, so a key the text does not set leaves the document's
  // value as it was.
  gather(t, p);
  // The texts read are new copies; the document's own stay until the whole text has been read.
  t.gp_name = t.gp_library = nullptr;
  const int read = ReadParamText(env_table(p.kind), text, &t, length);
  // Nothing has reached the document yet, so failure only needs the new name copies freed,
  // whichever of them were read. A result of 0 counts as failure here too.
  if (read <= 0) {
    ov_free(t.gp_name);
    ov_free(t.gp_library);
    return 0;
  }
  // From here on nothing can fail, so the document never ends up with half a text.
  scatter(t, *p.record);
  if (p.flags) *p.flags = t.flags;
  if (_OV3_DOCUMENT* d = p.document) {
    d->ground_height = t.gp_height;
    // A null pointer means the text held no name, and the document keeps its own. Otherwise the
    // old text is freed and the new one changes owner, so t must not free it later.
    if (t.gp_name) {
      ov_free(d->ground_material);
      d->ground_material = t.gp_name;
    }
    if (t.gp_library) {
      ov_free(d->ground_library);
      d->ground_library = t.gp_library;
    }
    d->fog_type = t.fog_type;
    std::copy_n(t.fog_color, 3, d->fog_color);
    d->fog_distance = t.fog_distance;
    d->fog_strength = t.fog_strength;
  }
  // A plain success mark, not the number of bytes read.
  return 1;
}

// Copies a kept name out; an unset one comes out empty.
void copy_name(WCHAR* to, const WCHAR* from) {
  // A null target is skipped, so a caller may ask for just one of two names. Otherwise the target
  // needs room for OV3_ENV_NAME_CHARS characters; a longer name is cut and still terminated.
  if (!to) return;
  lstrcpynW(to, from ? from : u"", OV3_ENV_NAME_CHARS);
}

}  // namespace

// ---- Accessors every environment class has, over its own record and flags word ------------------
// `Word()` is the class's flags word (null without a document) and kImage/kClouds its bits.
#define OV3_ENV_COMMON(C, WORD, IMAGE_BIT, CLOUDS_BIT)                                                               \
  COv3Doc* C::Document() { return doc_; }                                                                            \
  int C::SetBackgroundColorMode(int mode) { return set_field(Data(), &_OV3_ENVIRONMENT::color_mode, mode); }        \
  int C::BackgroundColorMode() { return get_field(Data(), &_OV3_ENVIRONMENT::color_mode); }                         \
  int C::SetBackgroundColor(const float rgb[3]) { return set_color(Data(), &_OV3_ENVIRONMENT::color, rgb); }        \
  int C::BackgroundColor(float rgb[3]) { return get_color(Data(), &_OV3_ENVIRONMENT::color, rgb); }                 \
  int C::SetBackgroundLowerColor(const float rgb[3]) { return set_color(Data(), &_OV3_ENVIRONMENT::lower_color, rgb); } \
  int C::BackgroundLowerColor(float rgb[3]) { return get_color(Data(), &_OV3_ENVIRONMENT::lower_color, rgb); }      \
  int C::SetBackgroundMiddleColor(const float rgb[3]) { return set_color(Data(), &_OV3_ENVIRONMENT::middle_color, rgb); } \
  int C::BackgroundMiddleColor(float rgb[3]) { return get_color(Data(), &_OV3_ENVIRONMENT::middle_color, rgb); }    \
  int C::SetBackgroundGradientColorAngles(const float angles[3]) { return set_angles(Data(), angles); }              \
  int C::BackgroundGradientColorAngles(float angles[3]) { return get_angles(Data(), angles); }                       \
  int C::SetCloudsOn(int on) { return set_bit(WORD, CLOUDS_BIT, on); }                                               \
  int C::CloudsOn() { return get_bit(WORD, CLOUDS_BIT); }                                                            \
  int C::SetCloudSeed(int seed) { return set_field(Data(), &_OV3_ENVIRONMENT::cloud_seed, seed); }                  \
  int C::CloudSeed() { return get_field(Data(), &_OV3_ENVIRONMENT::cloud_seed); }                                   \
  int C::SetCloudRotation(float rotation) { return set_field(Data(), &_OV3_ENVIRONMENT::cloud_rotation, rotation); } \
  float C::CloudRotation() { return get_field(Data(), &_OV3_ENVIRONMENT::cloud_rotation); }                         \
  int C::SetCloudFlags(int flags) { return set_field(Data(), &_OV3_ENVIRONMENT::cloud_flags, flags); }              \
  int C::CloudFlags() { return get_field(Data(), &_OV3_ENVIRONMENT::cloud_flags); }                                 \
  int C::SetCloudSheetScale(const float scale[3]) { return set3(Data(), &_OV3_ENVIRONMENT::ci_scale, scale); }      \
  int C::CloudSheetScale(float scale[3]) { return get3(Data(), &_OV3_ENVIRONMENT::ci_scale, scale); }               \
  int C::SetCloudSheetColor(const float rgb[3]) { return set_color(Data(), &_OV3_ENVIRONMENT::ci_color, rgb); }     \
  int C::CloudSheetColor(float rgb[3]) { return get_color(Data(), &_OV3_ENVIRONMENT::ci_color, rgb); }              \
  int C::SetCloudSheetDensity(float v) { return set_field(Data(), &_OV3_ENVIRONMENT::ci_density, v); }              \
  float C::CloudSheetDensity() { return get_field(Data(), &_OV3_ENVIRONMENT::ci_density); }                         \
  int C::SetCloudSheetTransparency(float v) { return set_field(Data(), &_OV3_ENVIRONMENT::ci_transparency, v); }    \
  float C::CloudSheetTransparency() { return get_field(Data(), &_OV3_ENVIRONMENT::ci_transparency); }               \
  int C::SetCloudSheetHorizon(float v) { return set_field(Data(), &_OV3_ENVIRONMENT::ci_horizon, v); }              \
  float C::CloudSheetHorizon() { return get_field(Data(), &_OV3_ENVIRONMENT::ci_horizon); }                         \
  int C::SetCloud3DScale(const float scale[3]) { return set3(Data(), &_OV3_ENVIRONMENT::cu_scale, scale); }         \
  int C::Cloud3DScale(float scale[3]) { return get3(Data(), &_OV3_ENVIRONMENT::cu_scale, scale); }                  \
  int C::SetCloud3DColor(const float rgb[3]) { return set_color(Data(), &_OV3_ENVIRONMENT::cu_color, rgb); }        \
  int C::Cloud3DColor(float rgb[3]) { return get_color(Data(), &_OV3_ENVIRONMENT::cu_color, rgb); }                 \
  int C::SetCloud3DScaleV(float v) { return set_field(Data(), &_OV3_ENVIRONMENT::cu_scale_variation, v); }          \
  float C::Cloud3DScaleV() { return get_field(Data(), &_OV3_ENVIRONMENT::cu_scale_variation); }                     \
  int C::SetCloud3DNumber(int number) { return set_field(Data(), &_OV3_ENVIRONMENT::cu_number, number); }           \
  int C::Cloud3DNumber() { return get_field(Data(), &_OV3_ENVIRONMENT::cu_number); }                                \
  int C::SetBackgroundImageOn(int on) { return set_bit(WORD, IMAGE_BIT, on); }                                       \
  int C::BackgroundImageOn() { return get_bit(WORD, IMAGE_BIT); }

// The main and the global reflected environment both keep their switches in this one word of the
// document, under different bits. Without a core document it is null, which set_bit and get_bit
// answer with 0.
#define OV3_DOC_WORD (core_of(doc_) ? &core_of(doc_)->env_flags : nullptr)
// Cannot be null, as the constructor throws when there is no record.
#define OV3_LOCAL_WORD (&record_->local_flags)

// ---- The main environment -----------------------------------------------------------------------

COv3Environment::COv3Environment(COv3Doc* doc) : doc_(doc) {}
// The image map is made on demand by BackgroundImageMap and belongs to this object; pointers
// handed out end here.
COv3Environment::~COv3Environment() { delete image_map_; }

_OV3_ENVIRONMENT* COv3Environment::Data() {
  // The record is part of the core document, so the pointer is fetched anew at each call and
  // nothing is kept here.
  _OV3_DOCUMENT* d = core_of(doc_);
  return d ? &d->environment : nullptr;
}

// Defines the shared accessors for this class. They go through its Data(), so it is the record
// returned there that decides what they change.
OV3_ENV_COMMON(COv3Environment, OV3_DOC_WORD, OV3_ENV_IMAGE, OV3_ENV_CLOUDS)

int COv3Environment::Write(COv3WriteBuffer* buffer) {
  _OV3_DOCUMENT* d = core_of(doc_);
  // Only the main environment passes the document itself, which brings the ground plane and the
  // fog into its text.
  return d ? write_env({EnvKind::Main, &d->environment, &d->env_flags, d}, buffer) : 0;
}
int COv3Environment::Read(const void* text, int length) {
  _OV3_DOCUMENT* d = core_of(doc_);
  return d ? read_env({EnvKind::Main, &d->environment, &d->env_flags, d}, text, length) : 0;
}

int COv3Environment::SetBackgroundBrightness(float brightness) {
  // Negative values are stored as 0: -0.5 becomes 0, while 1.5 stays as it is.
  return set_field(Data(), &_OV3_ENVIRONMENT::brightness, std::max(brightness, 0.0f));
}
float COv3Environment::BackgroundBrightness() { return get_field(Data(), &_OV3_ENVIRONMENT::brightness); }

int COv3Environment::SetGroundPlaneOn(int on) { return set_bit(OV3_DOC_WORD, OV3_ENV_GROUND, on); }
int COv3Environment::GroundPlaneOn() { return get_bit(OV3_DOC_WORD, OV3_ENV_GROUND); }
int COv3Environment::SetGroundPlaneHeight(double height) {
  _OV3_DOCUMENT* d = core_of(doc_);
  if (!d) return 0;
  d->ground_height = height;
  return 1;
}
double COv3Environment::GroundPlaneHeight() {
  _OV3_DOCUMENT* d = core_of(doc_);
  return d ? d->ground_height : 0.0;
}
int COv3Environment::SetGroundPlaneMaterial(const WCHAR* name, const WCHAR* library) {
  _OV3_DOCUMENT* d = core_of(doc_);
  if (!d) return 0;
  // Copies first: the caller may hand back the document's own texts.
  WCHAR* newName = name ? ov_dupestring(name) : nullptr;
  WCHAR* newLibrary = library ? ov_dupestring(library) : nullptr;
  ov_free(d->ground_material);
  ov_free(d->ground_library);
  d->ground_material = newName;
  d->ground_library = newLibrary;
  return 1;
}
int COv3Environment::GroundPlaneMaterial(WCHAR* name, WCHAR* library) {
  // Both targets are written even without a document: they come out empty and the result is 0.
  _OV3_DOCUMENT* d = core_of(doc_);
  copy_name(name, d ? d->ground_material : nullptr);
  copy_name(library, d ? d->ground_library : nullptr);
  return d ? 1 : 0;
}

int COv3Environment::SetHazeOn(int on) { return set_bit(OV3_DOC_WORD, OV3_ENV_HAZE, on); }
int COv3Environment::HazeOn() { return get_bit(OV3_DOC_WORD, OV3_ENV_HAZE); }
int COv3Environment::SetHazeColorMode(int mode) {
  _OV3_DOCUMENT* d = core_of(doc_);
  if (!d) return 0;
  d->fog_type = mode;
  return 1;
}
int COv3Environment::HazeColorMode() {
  _OV3_DOCUMENT* d = core_of(doc_);
  return d ? d->fog_type : 0;
}
// The document measures in core units: model units times its scale.
int COv3Environment::SetHazeDistance(double distance) {
  _OV3_DOCUMENT* d = core_of(doc_);
  if (!d) return 0;
  // At a scale of 0.0254 a distance of 100 is stored as 2.54 and read back as 100. The parameter
  // text carries the stored value, so it is in core units too.
  d->fog_distance = distance * doc_->Scale();
  return 1;
}
double COv3Environment::HazeDistance() {
  _OV3_DOCUMENT* d = core_of(doc_);
  if (!d) return 0.0;
  const double scale = doc_->Scale();
  // A scale of 0 cannot be divided by; the stored value then goes out as it is.
  return scale != 0.0 ? d->fog_distance / scale : d->fog_distance;
}
int COv3Environment::SetHazeStrength(float strength) {
  _OV3_DOCUMENT* d = core_of(doc_);
  if (!d) return 0;
  d->fog_strength = strength;
  return 1;
}
float COv3Environment::HazeStrength() {
  _OV3_DOCUMENT* d = core_of(doc_);
  return d ? d->fog_strength : 0.0f;
}
int COv3Environment::SetHazeColor(const float rgb[3]) {
  _OV3_DOCUMENT* d = core_of(doc_);
  return set_color(d ? d->fog_color : nullptr, rgb);
}
int COv3Environment::HazeColor(float rgb[3]) {
  _OV3_DOCUMENT* d = core_of(doc_);
  return get_color(d ? d->fog_color : nullptr, rgb);
}

int COv3Environment::SetAlphaChannelOn(int on) { return set_bit(OV3_DOC_WORD, OV3_ENV_ALPHA, on); }
int COv3Environment::AlphaChannelOn() { return get_bit(OV3_DOC_WORD, OV3_ENV_ALPHA); }
// The document keeps the opposite switch, so turning reflection on clears the bit, and a word of 0
// means that the background is reflected.
int COv3Environment::SetBackgroundReflectionOn(int on) {
  return set_bit(OV3_DOC_WORD, OV3_ENV_NO_BACKGROUND_REFLECTION, !on);
}
int COv3Environment::BackgroundReflectionOn() {
  // Not simply the negation of get_bit: without a document that would answer 1, where this gives 0
  // like the other switches.
  int* word = OV3_DOC_WORD;
  return word && !(*word & OV3_ENV_NO_BACKGROUND_REFLECTION) ? 1 : 0;
}
int COv3Environment::SetAutoSkyWithoutSunOn(int on) { return set_bit(OV3_DOC_WORD, OV3_ENV_AUTO_SKY, on); }
int COv3Environment::AutoSkyWithoutSunOn() { return get_bit(OV3_DOC_WORD, OV3_ENV_AUTO_SKY); }
int COv3Environment::SetCloudsWithoutSunOn(int on) { return set_bit(OV3_DOC_WORD, OV3_ENV_CLOUDS_WITHOUT_SUN, on); }
int COv3Environment::CloudsWithoutSunOn() { return get_bit(OV3_DOC_WORD, OV3_ENV_CLOUDS_WITHOUT_SUN); }

int COv3Environment::SetBackgroundLuminanceOn(int on, COv3View* view, float value) {
  // Switching on takes a view as well; with on set but no view the setting is switched off, and
  // the result is 1 in both cases.
  _OV3_DOCUMENT* d = core_of(doc_);
  if (!d) return 0;
  _OV3_ENVIRONMENT& e = d->environment;
  if (on && view) {
    d->env_flags |= OV3_ENV_LUMINANCE;
    _OV3_RENDER_VIEW* record = view->Data();
    // Only a pointer to the view's record is kept, so that record has to stay alive as long as the
    // setting is on.
    e.luminance_view = record;
    e.luminance_intensity = value;
    // The record gets the view's current projection before it is handed on for the tone operator,
    // which would otherwise be given the earlier one.
    record->projection = view->Projection();
    ov_get_raytrace_tone_op(record, record->image);
  } else {
    d->env_flags &= ~OV3_ENV_LUMINANCE;
    // Drops the pointer along with the bit, so no reference to the view is left. The intensity
    // keeps its last value.
    e.luminance_view = nullptr;
  }
  return 1;
}
int COv3Environment::BackgroundLuminanceOn() { return get_bit(OV3_DOC_WORD, OV3_ENV_LUMINANCE); }
int COv3Environment::SetBackgroundLuminanceRotation(float v) {
  return set_field(Data(), &_OV3_ENVIRONMENT::luminance_rotation, v);
}
float COv3Environment::BackgroundLuminanceRotation() { return get_field(Data(), &_OV3_ENVIRONMENT::luminance_rotation); }
int COv3Environment::SetBackgroundLuminanceTransparency(float v) {
  return set_field(Data(), &_OV3_ENVIRONMENT::luminance_transparency, v);
}
float COv3Environment::BackgroundLuminanceTransparency() {
  return get_field(Data(), &_OV3_ENVIRONMENT::luminance_transparency);
}
int COv3Environment::SetBackgroundLuminanceBlur(float v) { return set_field(Data(), &_OV3_ENVIRONMENT::luminance_blur, v); }
float COv3Environment::BackgroundLuminanceBlur() { return get_field(Data(), &_OV3_ENVIRONMENT::luminance_blur); }
int COv3Environment::SetBackgroundLuminanceBlurSamples(int v) {
  return set_field(Data(), &_OV3_ENVIRONMENT::luminance_blur_samples, v);
}
int COv3Environment::BackgroundLuminanceBlurSamples() {
  return get_field(Data(), &_OV3_ENVIRONMENT::luminance_blur_samples);
}

COv3BackgroundImageMap* COv3Environment::BackgroundImageMap() {
  // Checked at each call, before a map already made is handed out. The map belongs to this object
  // and the caller must not delete it.
  if (!Data()) return nullptr;
  if (!image_map_) {
    image_map_ = new COv3BackgroundImageMap(this);  // reads the document as it is made
    return image_map_;
  }
  // The settings may have changed in the document since the map was last handed out.
  image_map_->Update();
  return image_map_;
}

// ---- The global reflected environment -----------------------------------------------------------

COv3GlobalReflectedEnv::COv3GlobalReflectedEnv(COv3Doc* doc) : doc_(doc) {}
COv3GlobalReflectedEnv::~COv3GlobalReflectedEnv() { delete image_map_; }

_OV3_ENVIRONMENT* COv3GlobalReflectedEnv::Data() {
  _OV3_DOCUMENT* d = core_of(doc_);
  // A second record in the same core document, next to the main one; changes to one do not touch
  // the other.
  return d ? &d->reflected_environment : nullptr;
}

// The same accessors with the reflected bits, so clouds or an image can be on in reflections and
// off in the visible background.
OV3_ENV_COMMON(COv3GlobalReflectedEnv, OV3_DOC_WORD, OV3_ENV_REFLECTED_IMAGE, OV3_ENV_REFLECTED_CLOUDS)

int COv3GlobalReflectedEnv::Write(COv3WriteBuffer* buffer) {
  _OV3_DOCUMENT* d = core_of(doc_);
  // No flags word and no document are passed: the text has no "RefEnv:Flags" key, and the switches
  // of this environment travel in the document's word, which the main environment writes.
  return d ? write_env({EnvKind::Global, &d->reflected_environment, nullptr, nullptr}, buffer) : 0;
}
int COv3GlobalReflectedEnv::Read(const void* text, int length) {
  _OV3_DOCUMENT* d = core_of(doc_);
  return d ? read_env({EnvKind::Global, &d->reflected_environment, nullptr, nullptr}, text, length) : 0;
}
int COv3GlobalReflectedEnv::SetBackgroundBrightness(float brightness) {
  return set_field(Data(), &_OV3_ENVIRONMENT::brightness, std::max(brightness, 0.0f));
}
float COv3GlobalReflectedEnv::BackgroundBrightness() { return get_field(Data(), &_OV3_ENVIRONMENT::brightness); }
// The switch is in the document's word, not in the record, so Read of this class does not change
// it.
int COv3GlobalReflectedEnv::SetOn(int on) { return set_bit(OV3_DOC_WORD, OV3_ENV_REFLECTED, on); }
int COv3GlobalReflectedEnv::On() { return get_bit(OV3_DOC_WORD, OV3_ENV_REFLECTED); }

COv3BackgroundImageMap* COv3GlobalReflectedEnv::BackgroundImageMap() {
  if (!Data()) return nullptr;
  // A new map reads its settings while it is made, so only one made earlier needs the update
  // below.
  if (!image_map_) {
    image_map_ = new COv3BackgroundImageMap(this);
    return image_map_;
  }
  image_map_->Update();
  return image_map_;
}

// ---- A reflected environment of its own ---------------------------------------------------------

COv3LocalReflectedEnv::COv3LocalReflectedEnv(COv3Doc* doc)
    : doc_(doc), record_(static_cast<_OV3_ENVIRONMENT*>(ov_calloc(1, sizeof(_OV3_ENVIRONMENT)))) {
  // The other methods use the record without a check, so an object without one must not come into
  // being.
  if (!record_) throw std::bad_alloc();
  // What a new background image starts with; everything else is 0.
  record_->image_opacity = 1.0f;
  record_->mask_range = 0.1f;
  record_->image_projection = 2;
  // Radians: 45 and -45 degrees, then 0 and a full turn. The spherical set below differs in its
  // first two values, 90 and -90 degrees. The order of the four is also the order in the parameter
  // text.
  const float cylindrical[4] = {float(kPi / 4), float(-kPi / 4), 0.0f, float(2 * kPi)};
  const float spherical[4] = {float(kPi / 2), float(-kPi / 2), 0.0f, float(2 * kPi)};
  std::copy_n(cylindrical, 4, record_->cylindrical_angles);
  std::copy_n(spherical, 4, record_->spherical_angles);
}
COv3LocalReflectedEnv::~COv3LocalReflectedEnv() { ov_free(record_); }

// This record belongs to the object and not to a document, so it is there even when the document
// is null, and it goes with the object.
_OV3_ENVIRONMENT* COv3LocalReflectedEnv::Data() { return record_; }

OV3_ENV_COMMON(COv3LocalReflectedEnv, OV3_LOCAL_WORD, kLocalImage, kLocalClouds)

int COv3LocalReflectedEnv::Write(COv3WriteBuffer* buffer) {
  // The flags word is a field of the record itself but is passed separately, because the shared
  // copying in gather and scatter leaves it out.
  return write_env({EnvKind::Local, record_, &record_->local_flags, nullptr}, buffer);
}
int COv3LocalReflectedEnv::Read(const void* text, int length) {
  return read_env({EnvKind::Local, record_, &record_->local_flags, nullptr}, text, length);
}
// The cleared record starts with this bit at 0, so a new environment is off, with neither image
// nor clouds, until it is switched on.
int COv3LocalReflectedEnv::SetOn(int on) { return set_bit(OV3_LOCAL_WORD, kLocalOn, on); }
int COv3LocalReflectedEnv::On() { return get_bit(OV3_LOCAL_WORD, kLocalOn); }
COv3BackgroundImageMap* COv3LocalReflectedEnv::BackgroundImageMap() { return image_map_; }

#undef OV3_ENV_COMMON
#undef OV3_DOC_WORD
#undef OV3_LOCAL_WORD

// ---- The sun --------------------------------------------------------------------------------------

namespace {
// Null without a core document and also when the document has no sun and sky record; the accessors
// below treat both the same.
_OV3_SUNSKY* sunsky_of(COv3Doc* doc) {
  _OV3_DOCUMENT* d = core_of(doc);
  return d ? d->sunsky : nullptr;
}
template <class T, class V>
int set_sun(COv3Doc* doc, T _OV3_SUNSKY::*field, V value) {
  // The counterpart of set_field for the sun's record. It stores the value without a range check
  // and returns 0 when there is no record.
  _OV3_SUNSKY* s = sunsky_of(doc);
  if (!s) return 0;
  s->*field = static_cast<T>(value);
  return 1;
}
template <class T>
T get_sun(COv3Doc* doc, T _OV3_SUNSKY::*field) {
  // As with get_field, a missing record reads as 0.
  _OV3_SUNSKY* s = sunsky_of(doc);
  return s ? s->*field : T();
}
struct SunText {
  // The only value in the sun's text. Intensities, date, place and colours are not part of this
  // record, so Read leaves them unchanged.
  int32_t flags;
};
const _OV3_PARAM_DESC kSunTable[] = {{u"Sun:Flags", 1, offsetof(SunText, flags), 0, 0}, {nullptr, 0, 0, 0, 0}};
}  // namespace

COv3Sun::COv3Sun(COv3Doc* doc) : doc_(doc) {}

// The switch is a bit of the document's daylight word, not of the sun's flags. It therefore works
// without a sun and sky record, and is not part of the text Write makes.
int COv3Sun::SetOn(int on) {
  _OV3_DOCUMENT* d = core_of(doc_);
  return d ? set_bit(&d->daylight, 0x1, on) : 0;
}
int COv3Sun::On() {
  _OV3_DOCUMENT* d = core_of(doc_);
  return d ? d->daylight & 0x1 : 0;
}

int COv3Sun::Write(COv3WriteBuffer* buffer) {
  // Needs the record itself, unlike On: a document without one writes nothing and gives 0.
  _OV3_SUNSKY* s = sunsky_of(doc_);
  if (!s || !buffer) return 0;
  SunText t{s->flags};
  return ov3_write_versioned_record(kSunTable, &t, buffer);
}

int COv3Sun::Read(const void* text, int size) {
  _OV3_SUNSKY* s = sunsky_of(doc_);
  if (!s) return 0;
  // Starts from the present flags and reads into a copy, so a text without the key changes nothing
  // and a failed read leaves the record alone.
  SunText t{s->flags};
  const int read = ReadParamText(kSunTable, text, &t, size);
  if (read < 0) return 0;  // a text that ends before its "STOP" line is no sun record
  s->flags = t.flags;
  return read;
}

// Replaces the whole word; to change one flag, a caller reads Flags first and puts the other bits
// back.
int COv3Sun::SetFlags(int flags) { return set_sun(doc_, &_OV3_SUNSKY::flags, flags); }
int COv3Sun::Flags() { return get_sun(doc_, &_OV3_SUNSKY::flags); }
int COv3Sun::SetSunIntensity(float v) { return set_sun(doc_, &_OV3_SUNSKY::sun_intensity, v); }
float COv3Sun::SunIntensity() { return get_sun(doc_, &_OV3_SUNSKY::sun_intensity); }
int COv3Sun::SetSkyIntensity(float v) { return set_sun(doc_, &_OV3_SUNSKY::sky_intensity, v); }
float COv3Sun::SkyIntensity() { return get_sun(doc_, &_OV3_SUNSKY::sky_intensity); }
// Setters for date, time and place store their own field and nothing else: the azimuth and
// altitude below are not worked out again here.
int COv3Sun::SetSunDate(int day) { return set_sun(doc_, &_OV3_SUNSKY::date, day); }
int COv3Sun::SunDate() { return get_sun(doc_, &_OV3_SUNSKY::date); }
int COv3Sun::SetSunTime(int minutes) { return set_sun(doc_, &_OV3_SUNSKY::time, minutes); }
int COv3Sun::SunTime() { return get_sun(doc_, &_OV3_SUNSKY::time); }
int COv3Sun::SetSunDaylightTime(int on) { return set_sun(doc_, &_OV3_SUNSKY::daylight_time, on); }
int COv3Sun::SunDaylightTime() { return get_sun(doc_, &_OV3_SUNSKY::daylight_time); }
int COv3Sun::SetSunTimeZone(double hours) { return set_sun(doc_, &_OV3_SUNSKY::time_zone, hours); }
double COv3Sun::SunTimeZone() { return get_sun(doc_, &_OV3_SUNSKY::time_zone); }
int COv3Sun::SetSunLatitude(double degrees) { return set_sun(doc_, &_OV3_SUNSKY::latitude, degrees); }
double COv3Sun::SunLatitude() { return get_sun(doc_, &_OV3_SUNSKY::latitude); }
int COv3Sun::SetSunLongitude(double degrees) { return set_sun(doc_, &_OV3_SUNSKY::longitude, degrees); }
double COv3Sun::SunLongitude() { return get_sun(doc_, &_OV3_SUNSKY::longitude); }
int COv3Sun::SetCloudiness(float v) { return set_sun(doc_, &_OV3_SUNSKY::cloudiness, v); }
// The cast brings the stored value to the interface's float; the soft shadows and the north angle
// are handled the same way.
float COv3Sun::Cloudiness() { return static_cast<float>(get_sun(doc_, &_OV3_SUNSKY::cloudiness)); }
int COv3Sun::SetSoftShadows(float v) { return set_sun(doc_, &_OV3_SUNSKY::soft_shadow, v); }
float COv3Sun::SoftShadows() { return static_cast<float>(get_sun(doc_, &_OV3_SUNSKY::soft_shadow)); }
int COv3Sun::SetShadowJitter(float v) { return set_sun(doc_, &_OV3_SUNSKY::shadow_jitter, v); }
float COv3Sun::ShadowJitter() { return get_sun(doc_, &_OV3_SUNSKY::shadow_jitter); }
int COv3Sun::SetShadowSamples(int v) { return set_sun(doc_, &_OV3_SUNSKY::shadow_samples, v); }
int COv3Sun::ShadowSamples() { return get_sun(doc_, &_OV3_SUNSKY::shadow_samples); }
int COv3Sun::SetNorth(float v) { return set_sun(doc_, &_OV3_SUNSKY::north, v); }
float COv3Sun::North() { return static_cast<float>(get_sun(doc_, &_OV3_SUNSKY::north)); }

namespace {
// The temperatures are kept in pairs, one for the sun and one for the sky. The index is not
// checked, so callers must pass 0 or 1.
int set_temp(COv3Doc* doc, float (_OV3_SUNSKY::*pair)[2], int i, float v) {
  _OV3_SUNSKY* s = sunsky_of(doc);
  if (!s) return 0;
  (s->*pair)[i] = v;
  return 1;
}
float get_temp(COv3Doc* doc, float (_OV3_SUNSKY::*pair)[2], int i) {
  _OV3_SUNSKY* s = sunsky_of(doc);
  return s ? (s->*pair)[i] : 0.0f;
}
}  // namespace

// In both pairs index 0 is noon and index 1 sunrise and sunset; the setter and the getter of a
// value have to use the same one.
int COv3Sun::SetSunColorTempAtNoon(float k) { return set_temp(doc_, &_OV3_SUNSKY::sun_color_temp, 0, k); }
float COv3Sun::SunColorTempAtNoon() { return get_temp(doc_, &_OV3_SUNSKY::sun_color_temp, 0); }
int COv3Sun::SetSunColorTempAtSunriseSunset(float k) { return set_temp(doc_, &_OV3_SUNSKY::sun_color_temp, 1, k); }
float COv3Sun::SunColorTempAtSunriseSunset() { return get_temp(doc_, &_OV3_SUNSKY::sun_color_temp, 1); }
int COv3Sun::SetSkyColorTempAtNoon(float k) { return set_temp(doc_, &_OV3_SUNSKY::sky_color_temp, 0, k); }
float COv3Sun::SkyColorTempAtNoon() { return get_temp(doc_, &_OV3_SUNSKY::sky_color_temp, 0); }
int COv3Sun::SetSkyColorTempAtSunriseSunset(float k) { return set_temp(doc_, &_OV3_SUNSKY::sky_color_temp, 1, k); }
float COv3Sun::SkyColorTempAtSunriseSunset() { return get_temp(doc_, &_OV3_SUNSKY::sky_color_temp, 1); }
// A single value, not a pair, so it goes through set_sun.
int COv3Sun::SetCloudySkyColorTemp(float k) { return set_sun(doc_, &_OV3_SUNSKY::cloudy_color_temp, k); }
float COv3Sun::CloudySkyColorTemp() { return get_sun(doc_, &_OV3_SUNSKY::cloudy_color_temp); }

// Goes through the same conversion as the environment's colours: display values here, linear ones
// in the record. It returns 0 for a missing record as well as for a null colour.
int COv3Sun::SetSunRGBColor(const float rgb[3]) {
  _OV3_SUNSKY* s = sunsky_of(doc_);
  return set_color(s ? s->sun_rgb : nullptr, rgb);
}
// On failure the caller's array is left as it was, so the result has to be checked before the
// colour is used.
int COv3Sun::SunRGBColor(float rgb[3]) {
  _OV3_SUNSKY* s = sunsky_of(doc_);
  return get_color(s ? s->sun_rgb : nullptr, rgb);
}
int COv3Sun::SetSkyRGBColor(const float rgb[3]) {
  _OV3_SUNSKY* s = sunsky_of(doc_);
  return set_color(s ? s->sky_rgb : nullptr, rgb);
}
int COv3Sun::SkyRGBColor(float rgb[3]) {
  _OV3_SUNSKY* s = sunsky_of(doc_);
  return get_color(s ? s->sky_rgb : nullptr, rgb);
}
// Stored as given, with no wrapping or limits applied.
int COv3Sun::SetAzimuth(float v) { return set_sun(doc_, &_OV3_SUNSKY::azimuth, v); }
float COv3Sun::Azimuth() { return get_sun(doc_, &_OV3_SUNSKY::azimuth); }
int COv3Sun::SetAltitude(float v) { return set_sun(doc_, &_OV3_SUNSKY::altitude, v); }
float COv3Sun::Altitude() { return get_sun(doc_, &_OV3_SUNSKY::altitude); }
