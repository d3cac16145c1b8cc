/*
 * Keeps each light's record as keyed extended data on its block insert and turns that data into an
 * ac_light and back. Reading runs from an entity's group chain through ac_read_light_xdata, which
 * has defaults for missing keys. Writing runs through edit_light, which fills the chain, fits the
 * insert to the light and hands the chain back to AutoCAD. Sizes are stored in drawing units and
 * held in core units. An insert must carry the light tag before it can be read as a light, and
 * photometric data sits in a separate binary block on the same entity.
 */
#include "ov4acad/lights.h"

#include "acdbads.h"
#include "aced.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/goniometry_block.h"
#include "ov3/light_library.h"
#include "ov3/matrix.h"
#include "ov3/memory.h"
#include "ov3/search_paths.h"
#include "ov4acad/binary_data.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/model_load.h"
#include "ov4acad/zones.h"
#include "keyed_values.h"
#include "light_blocks.h"
#include "resbuf_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

using ov4::doc_inverse_scale;
using ov4::doc_scale;
using ov4::set_int;
using ov4::set_point;
using ov4::set_real;

namespace {

// Names the application that owns the tag. Tagging, untagging and the search for lights all rely
// on this one string, and drawings already saved contain it.
const WCHAR kTagApp[] = u"OV3_LIGHT";
const WCHAR kIesKey[] = u"OV3_IES";
// The first text is written for a light whose name is empty; the second is given to a light read
// without a name.
constexpr int kEmptyNameText = 2825;
constexpr int kMissingNameText = 2927;

// While this is nonzero, ac_read_light_xdata takes the stored X axis as it is and skips the marker
// test.
int g_tagging_read = 0;

// ---- Keys ---------------------------------------------------------------------------------------

enum Key {
  // These numbers are stored in drawings next to their values, so changing one would make the data
  // of existing drawings unreadable under that key.
  kType = 2000, kName = 2001, kFlags = 2002, kLocation = 2003, kRadius = 2004, kLength = 2005, kWidth = 2006,
  kBrightnessType = 2010, kFlux = 2011, kLampType = 2012, kIntensity = 2013, kElec = 2014, kRheostat = 2015,
  kLumRheostat = 2016, kLuminance = 2017, kLuminaireName = 2020, kSecondSource = 2021, kSourceOffset = 2022,
  kLuminaireLib = 2024, kLampColor = 2030, kColor = 2031, kTarget = 2050, kAzimuth = 2051, kAltitude = 2052,
  kIesObject = 2069, kDistribution = 2070, kBeam = 2071, kField = 2072, kGoniometryName = 2073,
  kLegacyGoniometry = 2074, kAxisZ = 2075, kAxisX = 2076, kAxisMarker = 2077, kOutputSimple = 2078,
  kObstructed = 2080, kAccuracy = 2090, kFalloff = 2095, kShadowDarkness = 2096, kShadowSamples = 2097,
  kShadowJitter = 2098, kShadowSoftness = 2099, kZone = 2100, kMaterialAssignment = 3010,
  kMaterialLibrary = 3011, kMaterialName = 3012,
};


using ov4::set_point;
// Widens a float vector, such as the light's colour, for the version that takes doubles.
void set_point(int key, resbuf* chain, const float* p, int code) {
  const double d[3] = {p[0], p[1], p[2]};
  set_point(key, chain, d, code);
}

// Works through r so that out may be the same array as a or b.
void cross(const double a[3], const double b[3], double out[3]) {
  const double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  std::copy(r, r + 3, out);
}
double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Group -1 holds the entity's own name, which AutoCAD puts into chains it returns. A chain without
// it gives null, and the binary data then can't be reached.
ads_name* chain_entity(resbuf* chain, ads_name out) {
  resbuf* r = ov4::ac_rb_assoc(chain, -1);
  if (!r) return nullptr;
  ads_name_set(r->resval.rlname, out);
  return reinterpret_cast<ads_name*>(out);
}

using ov4::set_entity_group;

// ---- Photometric data ---------------------------------------------------------------------------

uint32_t get_u32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
// The bits are assembled as a little-endian integer and copied, which avoids an unaligned read
// through a float pointer.
float get_f32(const BYTE* p) {
  const uint32_t u = get_u32(p);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

// The byte length the counts make; 0 for counts no distribution has.
uint64_t goniometry_length(int64_t v, int64_t h) {
  if (v < 1 || h < 1 || v > OV3_GONIOMETRY_MAX_ANGLES || h > OV3_GONIOMETRY_MAX_ANGLES) return 0;
  // Six header values of 4 bytes, then both angle lists and one candela value per angle pair: 3
  // vertical and 2 horizontal angles make 24 + 4 * (3 + 2 + 6) = 68 bytes. The limit on the counts
  // and the 64-bit arithmetic keep the product from overflowing.
  return 24 + 4 * uint64_t(v + h + v * h);
}

// A distribution with zeroed arrays of the given counts, from the core's allocator.
_OV3_GONIOMETRY* new_goniometry(int v, int h) {
  _OV3_GONIOMETRY* g = ov_new_goniometry();
  if (!g) return nullptr;
  // The counts are set before the arrays are made, so that ov_free_goniometry gets a consistent
  // object if an allocation fails part way.
  g->vertical_count = v;
  g->horizontal_count = h;
  g->vertical_angles = static_cast<float*>(ov_calloc(v, sizeof(float)));
  g->horizontal_angles = static_cast<float*>(ov_calloc(h, sizeof(float)));
  g->rows = static_cast<float**>(ov_calloc(h, sizeof(float*)));
  bool ok = g->vertical_angles && g->horizontal_angles && g->rows;
  // The row table comes zeroed, so after a failure the rows not yet reached are null.
  for (int j = 0; ok && j < h; ++j) ok = (g->rows[j] = static_cast<float*>(ov_calloc(v, sizeof(float)))) != nullptr;
  if (!ok) {
    ov_free_goniometry(g);
    return nullptr;
  }
  return g;
}

// The light takes ownership of g and the old distribution is freed, so the caller must not free or
// reuse either.
void replace_goniometry(ac_light* light, _OV3_GONIOMETRY* g) {
  ov_free_goniometry(light->core.Goniometry);
  light->core.Goniometry = g;
}

// ---- Reading ------------------------------------------------------------------------------------

void read_id(ac_light* light, resbuf* chain) {
  // Group 5 is the entity's handle, a short hexadecimal string. It is narrowed to bytes and cut to
  // leave room for the closing zero; without a handle the light keeps the id it had.
  const resbuf* h = ov4::ac_rb_assoc(chain, 5);
  if (!h || !h->resval.rstring) return;
  int n = 0;
  for (const WCHAR* s = h->resval.rstring; *s && n < int(sizeof light->core.IdData) - 1; ++s) light->core.IdData[n++] = BYTE(*s);
  light->core.IdData[n] = 0;
  light->core.IdLen = n;
}

// Assignment 3 is the value ac_set_light_materials writes. With another value the flag is cleared,
// and the material name and library in the light stay as they were.
void read_material_override(ac_light* light, resbuf* chain) {
  int assignment = 0;
  ac_xd_get_int(kMaterialAssignment, chain, &assignment, 0);
  if (assignment == 3) {
    light->core.Flags |= AC_LIGHT_MATERIAL_OVERRIDE;
    ac_xd_get_wstring(kMaterialName, chain, light->LuminaireMaterial, u"", 512);
    ac_xd_get_wstring(kMaterialLibrary, chain, light->LuminaireMaterialLibrary, u"", 260);
  } else {
    light->core.Flags &= ~AC_LIGHT_MATERIAL_OVERRIDE;
  }
}

}  // namespace

// Returns a reference, so that code elsewhere can switch the mode on around a read; it has to set
// it back itself.
int& ov4::light_tagging_read() { return g_tagging_read; }

// ---- Photometric byte block -------------------------------------------------------------------------

int32_t ac_goniometry_bytes(const _OV3_GONIOMETRY* g, BYTE* out) {
  // Called twice by ac_store_ies_data: first with a null out to learn the size, then with a buffer
  // of that size. A null distribution, or counts outside the limits, gives 0.
  if (!g) return 0;
  const int v = g->vertical_count, h = g->horizontal_count;
  const uint64_t bytes = goniometry_length(v, h);
  if (!bytes || bytes > 0x7FFFFFFF) return 0;
  if (out) ov_put_goniometry_block(out, g);
  return int32_t(bytes);
}

_OV3_GONIOMETRY* ac_goniometry_from_bytes(const BYTE* bytes, int32_t length) {
  if (!bytes || length < 24) return nullptr;
  // Layout of the block: lumens at 0, largest candela at 4, their ratio at 8, the counts at 12 and
  // 16, symmetry at 20, and the arrays from 24 on.
  const int32_t v = int32_t(get_u32(bytes + 12)), h = int32_t(get_u32(bytes + 16));
  // The counts are trusted only when they make exactly the block's length.
  if (goniometry_length(v, h) != uint64_t(length)) return nullptr;
  _OV3_GONIOMETRY* g = new_goniometry(v, h);
  if (!g) return nullptr;
  g->lumens = get_f32(bytes);
  g->max_candela = get_f32(bytes + 4);
  g->lumens_per_max_cd = get_f32(bytes + 8);
  g->symmetry = int32_t(get_u32(bytes + 20));
  // One pointer walks through the vertical angles, the horizontal angles and then the rows, one
  // row per horizontal angle. The order of these loops is the file format.
  const BYTE* p = bytes + 24;
  for (int i = 0; i < v; ++i, p += 4) g->vertical_angles[i] = get_f32(p);
  for (int j = 0; j < h; ++j, p += 4) g->horizontal_angles[j] = get_f32(p);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < v; ++i, p += 4) g->rows[j][i] = get_f32(p);
  return g;
}

// The block goes straight onto the entity rather than into the chain, so the chain must come from
// an entity already in the drawing. Having nothing to store isn't an error, and the result is 1
// then too.
int ac_store_ies_data(const _OV3_GONIOMETRY* goniometry, resbuf* chain) {
  ads_name ent;
  const int32_t n = ac_goniometry_bytes(goniometry, nullptr);
  if (!n || !chain_entity(chain, ent)) return 1;
  std::vector<BYTE> block(static_cast<size_t>(n));
  ac_goniometry_bytes(goniometry, block.data());
  ac_write_binary_data_to_entity(ent, kIesKey, n, block.data());
  return 1;
}

// Reads the size, then the bytes, and insists that both calls agree on the length. The light's
// present distribution is replaced after the new one has been built, so a failure leaves it in
// place.
int ac_read_ies_data(ac_light* light, resbuf* chain) {
  ads_name ent;
  if (!chain_entity(chain, ent)) return 0;
  const int32_t n = ac_read_binary_data_from_entity(ent, kIesKey, nullptr);
  if (n <= 0) return 0;
  std::vector<BYTE> block(static_cast<size_t>(n));
  if (ac_read_binary_data_from_entity(ent, kIesKey, block.data()) != n) return 0;
  _OV3_GONIOMETRY* g = ac_goniometry_from_bytes(block.data(), n);
  if (!g) return 0;
  replace_goniometry(light, g);
  return 1;
}

// Reads the older form, in which the distribution is a list of numbers in the extended data. The
// values are collected and checked before anything is allocated, and the light keeps its
// distribution on failure.
int ac_read_legacy_goniometry(ac_light* light, resbuf* chain) {
  const resbuf* open = ac_xd_find_group(kLegacyGoniometry, chain);
  if (!open) return 0;
  // The group's values up to its "}"; a nested group, another application or the chain's end
  // before it makes the group malformed.
  std::vector<double> items;
  const resbuf* r = open->rbnext->rbnext->rbnext;
  for (;; r = r->rbnext) {
    // Group 1001 starts another application's data, so reaching it means the group was never
    // closed.
    if (!r || r->restype == 1001) return 0;
    if (r->restype == 1002) {
      if (r->resval.rstring && r->resval.rstring[0] == u'}' && !r->resval.rstring[1]) break;
      return 0;
    }
    double v = 0;
    if (!ov4::item_number(r, &v)) return 0;
    items.push_back(v);
  }
  // Six header values come before the arrays: three photometric figures, the two counts and the
  // symmetry.
  if (items.size() < 6) return 0;
  // The counts must be whole and make exactly the items the group holds; the symmetry, like them,
  // must be an int.
  int v = 0, h = 0, symmetry = 0;
  // Comparing the converted count with the original rejects fractions such as 3.5. The total must
  // fit as well: 3 vertical and 2 horizontal angles need 6 + 3 + 2 + 6 = 17 items.
  if (!ov4::real_to_int(items[3], &v) || !ov4::real_to_int(items[4], &h) || !ov4::real_to_int(items[5], &symmetry) ||
      v != items[3] || h != items[4] || v < 1 || h < 1 || v > OV3_GONIOMETRY_MAX_ANGLES ||
      h > OV3_GONIOMETRY_MAX_ANGLES || 6 + size_t(v) + size_t(h) + size_t(v) * size_t(h) != items.size())
    return 0;
  _OV3_GONIOMETRY* g = new_goniometry(v, h);
  if (!g) return 0;
  g->lumens = float(items[0]);
  g->max_candela = float(items[1]);
  g->lumens_per_max_cd = float(items[2]);
  g->symmetry = symmetry;
  size_t at = 6;
  for (int i = 0; i < v; ++i) g->vertical_angles[i] = float(items[at++]);
  for (int j = 0; j < h; ++j) g->horizontal_angles[j] = float(items[at++]);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < v; ++i) g->rows[j][i] = float(items[at++]);
  replace_goniometry(light, g);
  return 1;
}

// ---- The light record -------------------------------------------------------------------------------

int ac_read_light_xdata(ac_light* light, resbuf* chain) {
  _OV3_LIGHT& l = light->core;
  const double s = doc_scale();
  read_id(light, chain);
  ac_xd_get_int(kType, chain, &l.Type, 1);
  ac_xd_get_wstring(kName, chain, l.Name, u"", 256);
  if (!l.Name[0]) ac_copy_wstring(ac_text(kMissingNameText), l.Name, 256);
  // Location falls back to the value already in the light, so the caller must have set the light
  // up first, as read_light_list does with setup_default_light_params.
  ac_xd_get_point(kLocation, chain, l.Location, l.Location);
  int flags = 48;
  ac_xd_get_int(kFlags, chain, &flags, 48);
  // The lower 16 bits are kept, the same part that store_basic_light_info writes.
  l.Flags = flags & 0xFFFF;
  // Sizes are kept in drawing units, so that scaling the insert in the drawing scales them.
  if (ac_xd_get_real(kRadius, chain, &l.Radius, 0.1)) l.Radius *= s;
  // The default is already in core units, so the factor is applied to a stored size alone: at a
  // scale of 0.001, a stored 1200 becomes 1.2, while a missing length stays 1.2.
  if (ac_xd_get_real(kLength, chain, &l.Length, 1.2)) l.Length *= s;
  if (ac_xd_get_real(kWidth, chain, &l.Width, 0.6)) l.Width *= s;
  ac_xd_get_int(kBrightnessType, chain, &l.BrightnessType, 2);
  ac_xd_get_float(kFlux, chain, &l.Flux, 1700);
  ac_xd_get_int(kLampType, chain, &l.LampType, 1);
  ac_xd_get_float(kIntensity, chain, &l.Intensity, 135.2817016281);
  ac_xd_get_float(kElec, chain, &l.Elec, 100);
  ac_xd_get_float(kRheostat, chain, &l.Rheostat, 1);
  ac_xd_get_float(kLuminance, chain, &l.Luminance, 1);
  static const double kZero[3] = {0, 0, 0};
  ac_xd_get_point(kSourceOffset, chain, light->SourceOffset, kZero);
  ac_xd_get_wstring(kLuminaireName, chain, light->LuminaireName, u"", 512);
  ac_xd_get_wstring(kLuminaireLib, chain, light->LuminaireLib, u"", 260);
  ac_xd_get_float(kLampColor, chain, &l.LampColor, 3500);
  static const double kWhite[3] = {1, 1, 1};
  ac_xd_get_vec3f(kColor, chain, l.Color, kWhite);
  int ies_object = 0;
  ac_xd_get_int(kIesObject, chain, &ies_object, 0);
  ac_xd_get_int(kDistribution, chain, &l.Distribution, 1);
  ac_xd_get_float(kBeam, chain, &l.Beam, 0.26179938779915);
  ac_xd_get_float(kField, chain, &l.Field, 1.57079632675);
  // CosField isn't stored and has to follow Field. The default Field is half of pi, which gives a
  // cosine of about 0.
  l.CosField = float(std::cos(l.Field));
  if (l.Distribution == OV3_DISTRIBUTION_GONIOMETRIC) {
    // 1 stands for the binary block and 0, also the default, for the older list. With another
    // value the light keeps the distribution it already has.
    if (ies_object == 1) ac_read_ies_data(light, chain);
    else if (ies_object == 0) ac_read_legacy_goniometry(light, chain);
    ac_xd_get_wstring(kGoniometryName, chain, l.GoniometryName, u"", 256);
  }
  static const double kUp[3] = {0, 0, 1}, kEast[3] = {1, 0, 0};
  ac_xd_get_point(kAxisZ, chain, l.AxisZ, kUp);
  ac_xd_get_point(kAxisX, chain, l.AxisX, kEast);
  // Without a stored target the light aims one unit along its Z axis, so Location and AxisZ must
  // be read before this.
  const double aim[3] = {l.Location[0] + l.AxisZ[0], l.Location[1] + l.AxisZ[1], l.Location[2] + l.AxisZ[2]};
  ac_xd_get_point(kTarget, chain, l.Target, aim);
  if (!g_tagging_read) {
    // Drawings written before the marker stored the opposite X axis.
    int marker = 0;
    ac_xd_get_int(kAxisMarker, chain, &marker, 0);
    if (!marker)
      for (double& c : l.AxisX) c = -c;
  }
  // Y isn't stored. It is computed after the possible flip of X, so the three axes stay
  // right-handed in both cases.
  cross(l.AxisZ, l.AxisX, l.AxisY);
  ac_xd_get_float(kOutputSimple, chain, &light->OutputForSimpleRaytracing, 1);
  ac_xd_get_float(kObstructed, chain, &l.Obstructed, 0);
  ac_xd_get_real(kAccuracy, chain, &l.Accuracy, 0.8);
  ac_xd_get_real(kFalloff, chain, &l.FalloffExponent, 2);
  ac_xd_get_real(kShadowDarkness, chain, &l.ShadowDarkness, 1);
  ac_xd_get_int(kShadowSamples, chain, &l.ShadowSamples, 1);
  ac_xd_get_float(kShadowJitter, chain, &l.ShadowJitter, 0.125);
  ac_xd_get_float(kShadowSoftness, chain, &l.ShadowSoftness, 0);
  ac_xd_get_int(kZone, chain, &light->ZoneID, 0);
  int second = 0;
  ac_xd_get_int(kSecondSource, chain, &second, 0);
  read_material_override(light, chain);
  if (l.Type == OV3_LIGHT_PARALLEL) {
    ac_xd_get_real(kAzimuth, chain, &l.Azimuth, 2.356194490125);
    ac_xd_get_real(kAltitude, chain, &l.Altitude, 0.785398163375);
  }
  // 2 tells the caller that a second source is stored; ac_luminaire_second_source can then read it
  // from the same chain.
  return second ? 2 : 1;
}

// Changes the chain alone: the caller must pass it to acdbEntMod, as edit_light does. The
// exception is the photometric data, which ac_store_ies_data writes to the entity directly.
int store_basic_light_info(const ac_light* light, resbuf* chain) {
  const _OV3_LIGHT& l = light->core;
  const double u = doc_inverse_scale();
  set_int(kType, chain, l.Type);
  ac_xd_set_string(kName, chain, l.Name[0] ? l.Name : ac_text(kEmptyNameText));
  // An empty luminaire name or library isn't written, so a value already in the chain stays there.
  if (light->LuminaireName[0]) ac_xd_set_string(kLuminaireName, chain, light->LuminaireName);
  if (light->LuminaireLib[0]) ac_xd_set_string(kLuminaireLib, chain, light->LuminaireLib);
  // The group code decides how AutoCAD treats a value when the insert is edited: 1011 points move
  // with it, 1041 distances scale with it, and 1013 directions turn with it. The colour uses plain
  // 1010, which stays untouched.
  set_point(kLocation, chain, l.Location, 1011);
  set_int(kFlags, chain, l.Flags & 0xFFFF);
  set_real(kRadius, chain, l.Radius * u, 1041);
  set_real(kLength, chain, l.Length * u, 1041);
  set_real(kWidth, chain, l.Width * u, 1041);
  set_int(kBrightnessType, chain, l.BrightnessType);
  set_real(kFlux, chain, l.Flux);
  set_int(kLampType, chain, l.LampType);
  set_real(kIntensity, chain, l.Intensity);
  set_real(kElec, chain, l.Elec);
  set_real(kRheostat, chain, l.Rheostat);
  set_real(kLuminance, chain, l.Luminance);
  set_real(kLampColor, chain, l.LampColor);
  set_point(kColor, chain, l.Color, 1010);
  set_point(kTarget, chain, l.Target, 1011);
  if (l.Type == OV3_LIGHT_PARALLEL) {
    set_real(kAzimuth, chain, l.Azimuth);
    set_real(kAltitude, chain, l.Altitude);
  }
  set_int(kDistribution, chain, l.Distribution);
  set_real(kBeam, chain, l.Beam);
  set_real(kField, chain, l.Field);
  if (l.Goniometry) {
    set_int(kIesObject, chain, 1);
    ac_store_ies_data(l.Goniometry, chain);
    ac_xd_set_string(kGoniometryName, chain, l.GoniometryName);
  }
  set_point(kAxisZ, chain, l.AxisZ, 1013);
  set_point(kAxisX, chain, l.AxisX, 1013);
  // Says that X is stored in the present sense. Without it the next read would flip AxisX.
  set_int(kAxisMarker, chain, 1);
  set_real(kOutputSimple, chain, light->OutputForSimpleRaytracing);
  set_real(kObstructed, chain, l.Obstructed);
  set_real(kAccuracy, chain, l.Accuracy);
  set_real(kFalloff, chain, l.FalloffExponent);
  set_real(kShadowDarkness, chain, l.ShadowDarkness);
  set_int(kShadowSamples, chain, l.ShadowSamples);
  set_real(kShadowJitter, chain, l.ShadowJitter);
  set_real(kShadowSoftness, chain, l.ShadowSoftness);
  set_int(kZone, chain, light->ZoneID);
  return 1;
}

int ac_set_lum_rheostat(resbuf* chain, double rheostat) {
  set_real(kLumRheostat, chain, rheostat);
  return 1;
}

// The 3 is what read_material_override looks for; without it the two strings would be ignored when
// the light is read.
int ac_set_light_materials(resbuf* chain, const ac_light* light) {
  set_int(kMaterialAssignment, chain, 3);
  ac_xd_set_string(kMaterialName, chain, light->LuminaireMaterial);
  ac_xd_set_string(kMaterialLibrary, chain, light->LuminaireMaterialLibrary);
  return 1;
}

// ---- Block and axes -----------------------------------------------------------------------------------

int adjust_light_block(const ac_light* light, resbuf* chain) {
  // Fits the insert to the light. The orientation goes into groups 50, 210 and 10, and the size
  // into the scale factors 41 to 43. The changes stay in the chain until the caller hands it to
  // acdbEntMod.
  const _OV3_LIGHT& l = light->core;
  const bool tagged = l.Flags & AC_LIGHT_TAGGED_BLOCK, upside_down = l.Flags & AC_LIGHT_UPSIDE_DOWN;
  if (!(tagged && l.Type == OV3_LIGHT_PORTAL)) {
    double e[3], x0[3], y0[3];
    for (int i = 0; i < 3; ++i) e[i] = upside_down ? l.AxisZ[i] : -l.AxisZ[i];
    ov_make_axes(e, x0, y0, 0.01);
    // The block's rotation is the angle from x0 to AxisX about e. The atan2 measures x0 from AxisX
    // about AxisZ, and as e is usually -AxisZ the two reversals cancel. With e up, x0 (1, 0, 0),
    // AxisX (0, 1, 0) and AxisY (1, 0, 0), t is 90 degrees. Upside down, e equals AxisZ and the
    // sign must change.
    const double t = std::atan2(dot(x0, l.AxisY), dot(x0, l.AxisX));
    set_entity_group(chain, acutBuildList(50, upside_down ? -t : t, RTNONE));
    set_entity_group(chain, acutBuildList(210, e, RTNONE));
    resbuf from{}, to{};
    from.restype = RTSHORT;
    from.resval.rint = 0;
    to.restype = RT3DPOINT;
    std::copy(e, e + 3, to.resval.rpoint);
    double p[3];
    // The insertion point is stored in the system of the extrusion, so it has to be recomputed for
    // e even when the light hasn't moved.
    if (acedTrans(l.Location, &from, &to, 0, p) == RTNORM) set_entity_group(chain, acutBuildList(10, p, RTNONE));
  }
  // A tagged block is the user's own drawing and not a light symbol, so its scale factors are left
  // alone.
  if (tagged) return 1;
  const double u = doc_inverse_scale();
  double v[3];
  switch (l.Type) {
    case OV3_LIGHT_SPHERICAL:
    case OV3_LIGHT_DISK: v[0] = v[1] = v[2] = l.Radius * u; break;
    case OV3_LIGHT_AREA:
    case OV3_LIGHT_PORTAL: v[0] = l.Length * u, v[1] = l.Width * u, v[2] = u; break;
    case OV3_LIGHT_CYLINDRICAL: v[0] = l.Length * u, v[1] = v[2] = l.Radius * u; break;
    default: return 1;
  }
  for (int i = 0; i < 3; ++i) {
    // A negative factor means the insert is mirrored, and that must survive a change of size: an
    // old -2 with a new size of 3 becomes -3.
    const resbuf* old = ov4::ac_rb_assoc(chain, 41 + i);
    const double sign = old && old->resval.rreal < 0 ? -1.0 : 1.0;
    set_entity_group(chain, acutBuildList(41 + i, sign * v[i], RTNONE));
  }
  return 1;
}

// The way back from adjust_light_block: takes extrusion and rotation from the entity and derives
// the light's three axes. It is needed after the user has rotated an insert, because the drawing
// then knows the orientation and the light doesn't.
int ac_light_axes_from_insert(const ads_name ent, ac_light* light) {
  _OV3_LIGHT& l = light->core;
  resbuf* chain = acdbEntGetX(ent, nullptr);
  // An insert without group 210 or 50 has the standard extrusion and no rotation, hence these
  // start values.
  double e[3] = {0, 0, 1}, r = 0;
  if (const resbuf* x = ov4::ac_rb_assoc(chain, 210)) std::copy(x->resval.rpoint, x->resval.rpoint + 3, e);
  if (const resbuf* a = ov4::ac_rb_assoc(chain, 50)) r = a->resval.rreal;
  acutRelRb(chain);
  double x0[3], y0[3], z[3];
  ov_make_axes(e, x0, y0, 0.01);
  const bool upside_down = l.Flags & AC_LIGHT_UPSIDE_DOWN;
  for (int i = 0; i < 3; ++i) z[i] = (l.Type == OV3_LIGHT_PORTAL || upside_down) ? e[i] : -e[i];
  // z may be the opposite of e, so y0 is rebuilt from z and x0 to keep the system right-handed.
  cross(z, x0, y0);
  double m[16] = {};
  // A turn by r about e equals a turn by -r about -e, so the sign follows the choice of z.
  fill_rotation_matrix(z, upside_down ? r : -r, m);
  for (int i = 0; i < 3; ++i) {
    l.AxisX[i] = m[4 * i] * x0[0] + m[4 * i + 1] * x0[1] + m[4 * i + 2] * x0[2];
    l.AxisY[i] = m[4 * i] * y0[0] + m[4 * i + 1] * y0[1] + m[4 * i + 2] * y0[2];
    l.AxisZ[i] = z[i];
  }
  return 1;
}

// Turns a light just read into the luminaire's second source. It builds on the location, axes,
// sizes and distribution that ac_read_light_xdata has filled in, and changes the light in place,
// so a second call would shift Location again.
int ac_luminaire_second_source(ac_light* light, resbuf* chain) {
  _OV3_LIGHT& l = light->core;
  ac_xd_get_int(kSecondSource, chain, &l.Type, 2);
  double o[3];
  static const double kZero[3] = {0, 0, 0};
  ac_xd_get_point(kSourceOffset, chain, o, kZero);
  // The offset's Y and Z are turned round for a luminaire that isn't upside down; X is the same in
  // both cases.
  if (!(l.Flags & AC_LIGHT_UPSIDE_DOWN)) o[1] = -o[1], o[2] = -o[2];
  for (int i = 0; i < 3; ++i) l.Location[i] += o[0] * l.AxisX[i] + o[1] * l.AxisY[i] + o[2] * l.AxisZ[i];
  // The flux follows the distribution: a rheostat of 0.5 with 1700 lumens gives 850. Without a
  // distribution the source gives no light.
  l.Flux = l.Goniometry ? l.Rheostat * l.Goniometry->lumens : 0.0f;
  l.BrightnessType = 2;
  if (l.Type == OV3_LIGHT_AREA) {
    l.NumSides = 4;
    for (int i = 0; i < 3; ++i) {
      // The corners go round the rectangle: -X -Y, then +X -Y, +X +Y and -X +Y, each found from
      // the one before by adding or subtracting a full side.
      l.V0[i] = l.Location[i] - l.Length / 2 * l.AxisX[i] - l.Width / 2 * l.AxisY[i];
      l.V1[i] = l.V0[i] + l.Length * l.AxisX[i];
      l.V2[i] = l.V1[i] + l.Width * l.AxisY[i];
      l.V3[i] = l.V2[i] - l.Length * l.AxisX[i];
    }
    l.Area = l.Length * l.Width;
  }
  return 1;
}

// ---- Tags, block files and writing back --------------------------------------------------------------

int tag_insert_as_light(const ads_name ent) {
  resbuf* chain = acdbEntGet(ent);
  if (!chain) return 0;
  // AutoCAD refuses extended data of an unregistered application, so this must come before
  // acdbEntMod. Registering a name a second time does no harm, so the result isn't looked at.
  acdbRegApp(kTagApp);
  // The pair 2000 and 1 is the type key with a value. It is the least ac_get_basic_light_info
  // accepts, so a freshly tagged insert already reads as a light with defaults.
  ac_rb_append(chain, acutBuildList(-3, 1001, kTagApp, 1070, 2000, 1070, 1, RTNONE));
  acdbEntMod(chain);
  acutRelRb(chain);
  return 1;
}

int untag_insert_as_light(const ads_name ent) {
  resbuf* chain = acdbEntGet(ent);
  if (!chain) return 0;
  // An application without data groups removes that application's data.
  ac_rb_append(chain, acutBuildList(-3, 1001, kTagApp, RTNONE));
  acdbEntMod(chain);
  acutRelRb(chain);
  return 1;
}

// Gives -1 for an entity that isn't a light, otherwise the 1 or 2 of ac_read_light_xdata. The type
// key is tested first, because the reader fills in defaults and would turn any entity into a
// light.
int ac_get_basic_light_info(ac_light* light, const ads_name ent) {
  resbuf* chain = acdbEntGetX(ent, RegappRb());
  int type = -1;
  if (!chain || !ac_xd_get_int(kType, chain, &type, -1) || type < 0) {
    acutRelRb(chain);
    return -1;
  }
  const int r = ac_read_light_xdata(light, chain);
  acutRelRb(chain);
  return r;
}

// On success the path comes back without its last four characters, so a file lt_spot.dwg gives a
// path ending in lt_spot. If the file isn't found the built path, extension included, is still
// returned along with a 0.
int ac_find_light_block_file(const WCHAR* name, WCHAR* path) {
  std::u16string built = std::u16string(ov4::support_folder()) + u"lights\\" + name + u".dwg";
  WCHAR found[MAX_PATH];
  if (ov_findfile(nullptr, built.c_str(), found)) {
    const size_t n = std::char_traits<char16_t>::length(found);
    found[n >= 4 ? n - 4 : 0] = 0;
    ac_copy_wstring(found, path, MAX_PATH);
    return 1;
  }
  ac_copy_wstring(built.c_str(), path, MAX_PATH);
  return 0;
}

namespace {

int insert_light_block(const WCHAR* block, const WCHAR* drawing, const double* at, double scale, ads_name out) {
  return ov4::insert_light_symbol(block, drawing, at, scale, scale, scale, 0, out);
}

// The symbol a goniometric light's geometry wants, as AutoCAD keeps block names.
const WCHAR* goniometric_block(int type) {
  switch (type) {
    case OV3_LIGHT_SPHERICAL: return u"OV3_LT_POINT";
    case OV3_LIGHT_CYLINDRICAL: return u"OV3_LT_LINEAR";
    case OV3_LIGHT_AREA: return u"OV3_LT_AREA";
    case OV3_LIGHT_DISK: return u"OV3_LT_SPOT";
    default: return nullptr;
  }
}

// Ignores case, since block names are inserted in both lower and upper case here. The final
// comparison holds just when both texts end together, so a prefix doesn't match.
bool same_text(const WCHAR* a, const WCHAR* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towupper(*a) != std::towupper(*b)) return false;
  return *a == *b;
}

// A goniometric light whose geometry no longer matches its symbol gets the matching one in place of
// its insert, tagged.
void swap_goniometric_block(ac_light* light, ads_name ent) {
  resbuf* chain = acdbEntGet(ent);
  const resbuf* name = ov4::ac_rb_assoc(chain, 2);
  const WCHAR* want = goniometric_block(light->core.Type);
  // Settled before the chain is released, because name points into it.
  const bool mismatch = name && name->resval.rstring && !(want && same_text(name->resval.rstring, want));
  acutRelRb(chain);
  if (!mismatch) return;
  const double u = doc_inverse_scale();
  ads_name fresh;
  int status;
  switch (light->core.Type) {
    case OV3_LIGHT_AREA: status = insert_light_block(u"ov3_lt_area", u"lt_area", light->core.Location, u, fresh); break;
    case OV3_LIGHT_CYLINDRICAL:
      status = insert_light_block(u"ov3_lt_linear", u"lt_linear", light->core.Location, u, fresh);
      break;
    case OV3_LIGHT_DISK: status = insert_light_block(u"ov3_lt_spot", u"lt_spot", light->core.Location, 0.1 * u, fresh); break;
    default: status = insert_light_block(u"ov3_lt_point", u"lt_point", light->core.Location, 0.1 * u, fresh); break;
  }
  // The new symbol is made before the old insert is deleted, so a failed insert leaves the light
  // in the drawing. On success ent names the new entity, and callers must go on with that one.
  if (status != RTNORM) return;
  acdbEntDel(ent);
  tag_insert_as_light(fresh);
  ads_name_set(fresh, ent);
}

}  // namespace

// Writes the whole light to its insert. The symbol swap must come before the chain is fetched,
// since it may replace ent, and the new insert has nothing but a tag until the record is stored
// below. Tagged blocks and toolkit requests keep their insert.
int edit_light(ac_light* light, ads_name ent) {
  _OV3_LIGHT& l = light->core;
  if (l.Distribution == OV3_DISTRIBUTION_GONIOMETRIC && !ac_toolkit_request() && !(l.Flags & AC_LIGHT_TAGGED_BLOCK))
    swap_goniometric_block(light, ent);
  resbuf* chain = acdbEntGetX(ent, RegappRb());
  if (!chain) return 0;
  store_basic_light_info(light, chain);
  adjust_light_block(light, chain);
  if (l.Type == OV3_LIGHT_PORTAL && (l.Flags & AC_LIGHT_TAGGED_BLOCK)) {
    const resbuf* kind = ov4::ac_rb_assoc(chain, 0);
    const bool solid = kind && kind->resval.rstring && same_text(kind->resval.rstring, u"3DSOLID");
    int flags = 0;
    // Key 3000 starts at 1 for a solid and 0 otherwise when it is missing. The 0x400 bit is then
    // added, and bits already stored are kept.
    ac_xd_get_int(3000, chain, &flags, solid ? 1 : 0);
    set_int(3000, chain, flags | 0x400);
  }
  acdbEntMod(chain);
  acutRelRb(chain);
  return 1;
}

// ---- Light lists ---------------------------------------------------------------------------------------

namespace {

// Builds a linked list from the core's allocator, which the caller then owns. An entity that can't
// be fetched is skipped, and running out of memory ends the list early with the lights read so
// far.
ac_light_context* read_light_list(const ads_name ss, bool with_handles) {
  int32_t n = 0;
  acedSSLength(ss, &n);
  ac_light_context* head = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    ads_name ent;
    if (acedSSName(ss, i, ent) != RTNORM) continue;
    auto* c = static_cast<ac_light_context*>(ov_calloc(1, sizeof(ac_light_context)));
    if (!c) break;
    ads_name_set(ent, c->ename);
    // Defaults go in before the read, as some fields fall back to what the light already holds. An
    // entity without light data stays in the list with these defaults.
    setup_default_light_params(&c->light);
    ac_get_basic_light_info(&c->light, ent);
    if (with_handles) {
      // One byte is left out of the copy, so the zeroed memory from ov_calloc always ends the
      // handle.
      std::memcpy(c->handle, c->light.core.IdData, std::min<size_t>(sizeof c->handle - 1, size_t(c->light.core.IdLen)));
    }
    c->next = head;  // the list runs in the reverse of the selection's order
    head = c;
  }
  return head;
}

}  // namespace

// Searches the whole drawing by the tag's application name, so an untagged insert isn't found. The
// result is 1 when at least one light was read; otherwise the list pointer is 0.
int ac_read_all_lights(intptr_t* arg) {
  resbuf* filter = acutBuildList(-3, 1001, kTagApp, RTNONE);
  ads_name ss;
  const int found = acedSSGet(u"_X", nullptr, nullptr, filter, ss);
  acutRelRb(filter);
  if (found != RTNORM) {
    *arg = 0;
    return 0;
  }
  ac_light_context* list = read_light_list(ss, true);
  acedSSFree(ss);
  *arg = reinterpret_cast<intptr_t>(list);
  return list ? 1 : 0;
}

// Unlike ac_read_all_lights this returns 1 for an empty list too, so callers must test the
// pointer. The selection set stays the caller's to free, and the handles are left empty.
int ac_read_selected_lights(const ads_name ss, intptr_t* arg) {
  *arg = reinterpret_cast<intptr_t>(read_light_list(ss, false));
  return 1;
}

int ac_set_sun_and_sky(_OV3_DOCUMENT* doc) { return ov_set_sun_and_sky(doc); }

// A null document is accepted and changes nothing; the result is 1 either way.
int ac_set_daylight_method(_OV3_DOCUMENT* doc) {
  if (doc) doc->daylight = 4;
  return 1;
}
