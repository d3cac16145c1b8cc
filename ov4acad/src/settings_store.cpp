#include "ov4acad/settings_store.h"

#include "acdbads.h"
#include "aced.h"
#include "hidden_block.h"
#include "host_parts.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/scene_hooks.h"
#include "resbuf_util.h"
#include "settings_keys.h"

#include <win32/registry.h>
#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace ov4 {

// The reader's state while it walks the key table.
struct SettingsRead {
  _OV3_DOCUMENT* doc;
  ac_doc_settings* s;
  resbuf* chain;
  int keep_axes;
  int last_view_flags;
};

}  // namespace ov4

using ov4::SettingKind;
using ov4::SettingRow;
using ov4::SettingsRead;

namespace {

const WCHAR kInfo[] = u"OV3_INFO";
const WCHAR kMiscKey[] = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous";
constexpr double kPi = 3.1415926535;
constexpr int kLastViewDocFlag = 0x80;  // the document holds a camera view

int g_last_view_flags = 0;
ac_image_sizes g_image_sizes = {{-1, -1}, {-1, -1}, {2000, 500}, {1400, 700}};

std::map<_OV3_DOCUMENT*, ac_doc_settings>& host_records() {
  static std::map<_OV3_DOCUMENT*, ac_doc_settings> m;
  return m;
}

// ---- Steps of the reader after a key -------------------------------------------------------------

void after_scale(SettingsRead& r) {
  // A scale that is not a positive number would make every conversion infinite: it reads as 1.
  if (!(r.doc->scale > 0) || !std::isfinite(r.doc->scale)) r.doc->scale = 1.0;
  r.doc->inverse_scale = 1.0 / r.doc->scale;
}

void after_daylight(SettingsRead& r) { r.doc->daylight &= ~2; }

void after_exposure(SettingsRead& r) {
  _OV3_RENDER_VIEW* v = r.doc->views;
  v[0].tone_scale = v[1].tone_scale = 1.0f;
  v[1].brightness = r.s->default_brightness;
  v[1].contrast = r.s->default_contrast;
  v[1].indirect = r.s->default_indirect;
}

void after_tone(SettingsRead& r) { r.doc->views[1].tone_operator = r.s->default_tone; }

void after_steps(SettingsRead& r) { r.doc->radiosity_steps_copy = r.doc->radiosity_steps; }

// The anti-aliasing threshold that belongs to the quality level.
void after_quality(SettingsRead& r) { set_aa_params_from_quality(r.doc); }

// A cloud count beyond the environment dialog's limit would make that many clouds.
void after_cloud_count(SettingsRead& r) {
  int& n = r.doc->environment.cu_number;
  n = std::clamp(n, 0, OV3_CU_NUMBER_MAX);
}

void after_last_view_projection(SettingsRead& r) { r.doc->views[1].projection = r.doc->views[0].projection; }

void read_last_view(SettingsRead& r);
void after_last_view_flags(SettingsRead& r) { read_last_view(r); }

// ---- The key table ---------------------------------------------------------------------------------

#define DOC(f) [](_OV3_DOCUMENT* d, ac_doc_settings*) -> void* { return &d->f; }
#define ENV(f) DOC(environment.f)
#define HOST(f) [](_OV3_DOCUMENT*, ac_doc_settings* s) -> void* { return &s->f; }
#define SUN(f) [](_OV3_DOCUMENT* d, ac_doc_settings*) -> void* { return d->sunsky ? &d->sunsky->f : nullptr; }

using K = SettingKind;
constexpr unsigned H = ov4::kSettingHost;

const SettingRow kRows[] = {
    // The document.
    {1001, K::Int, DOC(units), {-1}, 0, 0, nullptr, nullptr},
    {1002, K::Real, HOST(unit_factor), {1.0}, 0, H, nullptr, nullptr},
    {1003, K::Real, DOC(scale), {1.0}, 0, 0, after_scale, nullptr},
    {1004, K::Int, HOST(doc_int), {0}, 0, H, nullptr, nullptr},
    {1010, K::Int, DOC(render_method), {0}, 0, 0, nullptr, nullptr},
    {1020, K::Real, HOST(floor_elevation), {0}, 0, H, nullptr, nullptr},
    {1021, K::Real, HOST(light_height), {0}, 0, H, nullptr, nullptr},
    {1022, K::Real, HOST(eye_height), {1.65, 1.651}, 0, H | ov4::kSettingPerScale, nullptr, nullptr},
    {1040, K::Real, DOC(default_break_angle), {0.7}, 0, 0, nullptr, nullptr},
    {1041, K::Int, HOST(int_1041), {0}, 0, H, nullptr, nullptr},
    {1042, K::Real, HOST(facet_tolerance), {-1}, 0, H | ov4::kSettingNoWrite, nullptr, nullptr},
    {1050, K::Real, HOST(real_1050), {0.8}, 0, H, nullptr, nullptr},
    {1051, K::Int, DOC(daylight), {0}, 0, 0, after_daylight, nullptr},
    {1060, K::Float, HOST(default_brightness), {0}, 0, H, nullptr, nullptr},
    {1061, K::Float, HOST(default_contrast), {0.5}, 0, H, nullptr, nullptr},
    {1062, K::Float, HOST(default_indirect), {1.0}, 0, H, after_exposure, nullptr},
    {1070, K::Int, HOST(default_tone), {1}, 0, H, after_tone, nullptr},
    {1105, K::Int, DOC(views[0].projection), {2}, 0, 0, nullptr, nullptr},
    {1100, K::Int, nullptr, {0}, 0, ov4::kSettingNoWrite, after_last_view_flags, nullptr},
    // Motion.
    {1120, K::FloatD, DOC(walk_step), {0.5}, 0, 0, nullptr, nullptr},
    {1121, K::FloatD, DOC(turn_angle), {0.19634954084375}, 0, 0, nullptr, nullptr},
    {1122, K::FloatD, DOC(look_angle), {0.07853981633750001}, 0, 0, nullptr, nullptr},
    {1130, K::FloatD, DOC(dolly_factor), {0.1}, 0, 0, nullptr, nullptr},
    {1131, K::FloatD, DOC(orbit_angle), {0.19634954084375}, 0, 0, nullptr, nullptr},
    {1132, K::FloatD, DOC(tilt_angle), {0.19634954084375}, 0, 0, nullptr, nullptr},
    {1133, K::Float, HOST(speed_factor), {1.0}, 0, H, nullptr, nullptr},
    // Radiosity.
    {1200, K::Int, HOST(radiosity_flags), {0}, 0, H, nullptr, nullptr},
    {1201, K::Int, DOC(radiosity_steps), {100}, 0, 0, after_steps, nullptr},
    {1202, K::Int, DOC(radiosity_steps_copy), {0}, 0, ov4::kSettingNoRead, nullptr, nullptr},
    {1203, K::Int, HOST(radiosity_ints[0]), {15}, 0, H, nullptr, nullptr},
    {1204, K::Int, HOST(radiosity_ints[1]), {16}, 0, H, nullptr, nullptr},
    {1205, K::Real, DOC(radiosity_ambient), {0.9}, 0, 0, nullptr, nullptr},
    {1206, K::Real, DOC(color_bleed), {0.25}, 0, 0, nullptr, nullptr},
    {1210, K::Real, DOC(mesh_params[0]), {2.0}, 0, 0, nullptr, nullptr},
    {1211, K::Real, DOC(mesh_params[1]), {0.5}, 0, 0, nullptr, nullptr},
    {1212, K::Real, DOC(mesh_params[2]), {0.01}, 0, 0, nullptr, nullptr},
    {1213, K::Real, DOC(mesh_params[3]), {0.6}, 0, 0, nullptr, nullptr},
    // Ray tracing.
    {1300, K::Int, DOC(raytrace_flags), {10240}, 0, 0, nullptr, nullptr},
    {1301, K::Int, DOC(image_width), {-1}, 0, 0, nullptr, nullptr},
    {1302, K::Int, DOC(image_height), {-1}, 0, 0, nullptr, nullptr},
    {1303, K::Int, HOST(raytrace_int), {16}, 0, H, nullptr, nullptr},
    {1304, K::Int, DOC(reflection_bounces), {3}, 0, 0, nullptr, nullptr},
    {1305, K::Int, DOC(refraction_bounces), {3}, 0, 0, nullptr, nullptr},
    {1306, K::Real, HOST(raytrace_real), {0.8}, 0, H, nullptr, nullptr},
    {1307, K::Real, DOC(raytrace_ambient), {0.8}, 0, 0, nullptr, nullptr},
    {1308, K::Real, HOST(ambient_second), {0.5}, 0, H, nullptr, nullptr},
    {1311, K::Float, DOC(simple_ambient), {0}, 0, 0, nullptr, nullptr},
    {1310, K::Vec3f, DOC(simple_ambient_color), {1, 1, 1}, 0, 0, nullptr, nullptr},
    // The first jitter value is the one the core traces with.
    {1320, K::Real, DOC(jitter), {0.1}, 0, 0, nullptr, nullptr},
    {1321, K::Real, HOST(noise[0]), {0.1}, 0, H, nullptr, nullptr},
    {1322, K::Real, HOST(noise[1]), {0.1}, 0, H, nullptr, nullptr},
    {1323, K::Real, HOST(noise[2]), {0.1}, 0, H, nullptr, nullptr},
    {1325, K::Int, DOC(quality), {2}, 0, 0, after_quality, nullptr},
    {1326, K::Real, DOC(f_stop), {3.5}, 0, 0, nullptr, nullptr},
    {1327, K::Real, DOC(focal_distance), {3.0}, 0, 0, nullptr, nullptr},
    {1330, K::Int, DOC(reflection_samples), {1}, 0, 0, nullptr, nullptr},
    {1331, K::Float, DOC(reflection_jitter), {0.0675}, 0, 0, nullptr, nullptr},
    {1332, K::Int, DOC(refraction_samples), {1}, 0, 0, nullptr, nullptr},
    {1333, K::Float, DOC(refraction_jitter), {0.0675}, 0, 0, nullptr, nullptr},
    // The environment.
    {1350, K::Int, DOC(env_flags), {0}, 0, 0, nullptr, nullptr},
    {1351, K::Int, ENV(color_mode), {0}, 0, 0, nullptr, nullptr},
    {1352, K::Vec3f, ENV(color), {0.6, 0.6, 0.6}, 0, 0, nullptr, nullptr},
    {1353, K::Vec3f, ENV(lower_color), {0.1, 0.1, 0.1}, 0, 0, nullptr, nullptr},
    {1354, K::Vec3f, ENV(middle_color), {0.3, 0.3, 0.3}, 0, 0, nullptr, nullptr},
    {1355, K::Point, ENV(gradient_angles), {0.785398163375, 0, -0.785398163375}, 0, 0, nullptr, nullptr},
    {1360, K::Real, DOC(ground_height), {0}, 0, 0, nullptr, nullptr},
    {1361, K::OwnedText, DOC(ground_material), {0}, 512, ov4::kSettingIfSet, nullptr, nullptr},
    {1362, K::OwnedText, DOC(ground_library), {0}, 512, ov4::kSettingIfSet, nullptr, nullptr},
    {1365, K::Int, DOC(fog_type), {0}, 0, 0, nullptr, nullptr},
    {1366, K::Vec3f, DOC(fog_color), {0.7, 0.7, 0.7}, 0, 0, nullptr, nullptr},
    {1367, K::Real, DOC(fog_distance), {50, 50}, 0, ov4::kSettingPerScale, nullptr, nullptr},
    {1368, K::Float, DOC(fog_strength), {0.65}, 0, 0, nullptr, nullptr},
    {1370, K::Int, ENV(cloud_flags), {2}, 0, 0, nullptr, nullptr},
    {1371, K::Float, ENV(cloud_rotation), {0}, 0, 0, nullptr, nullptr},
    {1372, K::Vec3f, ENV(cloud_offset), {0, 0, 0}, 0, 0, nullptr, nullptr},
    {1373, K::Int, ENV(cloud_seed), {900}, 0, 0, nullptr, nullptr},
    {1374, K::Vec3f, ENV(cu_color), {1, 1, 1}, 0, 0, nullptr, nullptr},
    {1375, K::Vec3f, ENV(cu_scale), {1, 1, 1}, 0, 0, nullptr, nullptr},
    {1376, K::Int, ENV(cu_number), {300}, 0, 0, after_cloud_count, nullptr},
    {1377, K::Vec3f, ENV(ci_color), {1, 1, 1}, 0, 0, nullptr, nullptr},
    {1378, K::Vec3f, ENV(ci_scale), {1, 1, 1}, 0, 0, nullptr, nullptr},
    {1379, K::Float, ENV(cu_scale_variation), {0.5}, 0, 0, nullptr, nullptr},
    {1357, K::Float, ENV(ci_density), {0.2}, 0, 0, nullptr, nullptr},
    {1358, K::Float, ENV(ci_transparency), {0.1}, 0, 0, nullptr, nullptr},
    {1359, K::Float, ENV(ci_horizon), {0.1}, 0, 0, nullptr, nullptr},
    // The background image.
    {1380, K::Int, ENV(image_flags), {0}, 0, 0, nullptr, nullptr},
    {1381, K::Int, ENV(image_projection), {0}, 0, 0, nullptr, nullptr},
    {1382, K::Text, ENV(image_file), {0}, 260, 0, nullptr, nullptr},
    {1383, K::Float, ENV(image_opacity), {1.0}, 0, 0, nullptr, nullptr},
    {1384, K::Int, ENV(mask_type), {0}, 0, 0, nullptr, nullptr},
    {1385, K::Int, ENV(mask_flags), {0}, 0, 0, nullptr, nullptr},
    {1386, K::Vec3f, ENV(mask_color), {0, 0, 0}, 0, 0, nullptr, nullptr},
    {1387, K::Float, ENV(mask_range), {0.1}, 0, 0, nullptr, nullptr},
    {1388, K::Float, ENV(mask_blur), {0}, 0, 0, nullptr, nullptr},
    {1389, K::Float2, ENV(planar_scale), {1, 1}, 0, 0, nullptr, nullptr},
    {1390, K::Float2, ENV(planar_offset), {0, 0}, 0, 0, nullptr, nullptr},
    {1391, K::Vec3f, ENV(cylindrical_angles), {0.785398163375, -0.785398163375, 0}, 0, 0, nullptr, nullptr},
    {1392, K::Float, ENV(cylindrical_angles[3]), {6.283185307}, 0, 0, nullptr, nullptr},
    {1393, K::Vec3f, ENV(spherical_angles), {1.57079632675, -1.57079632675, 0}, 0, 0, nullptr, nullptr},
    {1394, K::Float, ENV(spherical_angles[3]), {6.283185307}, 0, 0, nullptr, nullptr},
    // The sun and sky.
    {1399, K::Int, SUN(flags), {0}, 0, 0, nullptr, nullptr},
    {1400, K::Point, SUN(sun_direction), {1, -2, -1.5}, 0, 0, nullptr, nullptr},
    {1401, K::Real, SUN(north), {0}, 0, 0, nullptr, nullptr},
    {1402, K::Real, SUN(cloudiness), {0}, 0, 0, nullptr, nullptr},
    {1405, K::Float, SUN(sun_intensity), {1.0}, 0, 0, nullptr, nullptr},
    {1406, K::Float, SUN(sky_intensity), {1.0}, 0, 0, nullptr, nullptr},
    {1410, K::Text, SUN(city), {0}, 256, ov4::kSettingCity, nullptr, nullptr},
    {1411, K::Real, SUN(latitude), {47.6}, 0, 0, nullptr, nullptr},
    {1412, K::Real, SUN(longitude), {-122.3}, 0, 0, nullptr, nullptr},
    {1420, K::Int, SUN(date), {180}, 0, 0, nullptr, nullptr},
    {1421, K::Int, SUN(time), {840}, 0, 0, nullptr, nullptr},
    {1422, K::Real, SUN(time_zone), {-8.0}, 0, 0, nullptr, nullptr},
    {1423, K::Int, SUN(daylight_time), {1}, 0, 0, nullptr, nullptr},
    {1430, K::Float, SUN(sun_color_temp[0]), {5000}, 0, 0, nullptr, nullptr},
    {1431, K::Float, SUN(sun_color_temp[1]), {2000}, 0, 0, nullptr, nullptr},
    {1432, K::Float, SUN(sky_color_temp[0]), {10000}, 0, 0, nullptr, nullptr},
    {1433, K::Float, SUN(sky_color_temp[1]), {3500}, 0, 0, nullptr, nullptr},
    {1434, K::Float, SUN(cloudy_color_temp), {6000}, 0, 0, nullptr, nullptr},
    {1435, K::Vec3f, SUN(sun_rgb), {1, 1, 1}, 0, 0, nullptr, nullptr},
    {1436, K::Vec3f, SUN(sky_rgb), {1, 1, 1}, 0, 0, nullptr, nullptr},
    {1440, K::Float, SUN(azimuth), {kPi}, 0, 0, nullptr, nullptr},
    {1441, K::Float, SUN(altitude), {0.5236}, 0, 0, nullptr, nullptr},
    {1450, K::Real, SUN(soft_shadow), {0}, 0, 0, nullptr, nullptr},
    {1451, K::Int, SUN(shadow_samples), {1}, 0, 0, nullptr, nullptr},
    {1452, K::Float, SUN(shadow_jitter), {0.05}, 0, 0, nullptr, nullptr},
    // Other.
    {1500, K::Int, DOC(season), {1}, 0, 0, nullptr, nullptr},
    {1510, K::Int, HOST(auto_save), {0}, 0, H, nullptr, nullptr},
    {1511, K::Text, HOST(auto_save_name), {0}, 260, H | ov4::kSettingIfSet | ov4::kSettingDropEmpty, nullptr, nullptr},
};

// The last view, read when bit 0 of key 1100 is set and written while the document holds a camera
// view. Its points are read into the view's camera and target and written from their drawing-unit
// copies.
const SettingRow kLastViewRows[] = {
    {1101, K::Point, DOC(views[0].eye), {0, 0, 0}, 0, 0, nullptr, DOC(views[0].model_eye)},
    {1102, K::Point, DOC(views[0].target), {0, 0, 0}, 0, 0, nullptr, DOC(views[0].model_target)},
    {1103, K::Real, DOC(views[0].lens), {35}, 0, 0, nullptr, nullptr},
    {1105, K::Int, DOC(views[0].projection), {2}, 0, 0, after_last_view_projection, nullptr},
    {1106, K::Real, HOST(view_reals[0]), {-1}, 0, H, nullptr, nullptr},
    {1108, K::Real, HOST(view_reals[1]), {1}, 0, H, nullptr, nullptr},
    {1110, K::Int, DOC(views[0].navigation), {1}, 0, 0, nullptr, nullptr},
    {1150, K::Int, HOST(view_int), {1}, 0, H, nullptr, nullptr},
    {1151, K::Vec3f, HOST(view_triple), {0, 0, 0}, 0, H, nullptr, nullptr},
};

#undef DOC
#undef ENV
#undef HOST
#undef SUN

// ---- Items of the drawing --------------------------------------------------------------------------

// A number item of any number kind; a point or text item is none.
bool item_number(const resbuf* r, double* v) {
  if (!r) return false;
  switch (r->restype) {
    case 1070: *v = r->resval.rint; return true;
    case 1071: *v = double(r->resval.rlong); return true;
    case 1040:
    case 1041:
    case 1042: *v = r->resval.rreal; return true;
    default: return false;
  }
}

bool item_point(const resbuf* r, double v[3]) {
  if (!r || r->restype < 1010 || r->restype > 1013) return false;
  std::copy(r->resval.rpoint, r->resval.rpoint + 3, v);
  return true;
}

bool is_brace(const resbuf* r, char16_t c) {
  return r && r->restype == 1002 && r->resval.rstring && r->resval.rstring[0] == c && !r->resval.rstring[1];
}

// The chunks of a string entry, or null when the key has none or its group is broken (a key item
// that is not 1070, an item other than a chunk, a chunk of an impossible length, no closing brace).
const resbuf* text_chunks(int key, resbuf* chain) {
  const resbuf* p = ac_xd_find_group(key, chain);
  if (!p || !is_brace(p->rbnext, u'{')) return nullptr;
  const resbuf* k = p->rbnext->rbnext;
  if (k->restype != 1070) return nullptr;
  const resbuf* r = k->rbnext;
  for (; r && r->restype == 1004; r = r->rbnext) {
    const int n = r->resval.rbinary.clen;
    if (n < 0 || n > 127 || (n > 0 && !r->resval.rbinary.buf)) return nullptr;
  }
  if (!is_brace(r, u'}') || r == k->rbnext) return nullptr;
  return k->rbnext;
}

// The text of a string entry cut to cap - 1 units: 1, or 0 (buf emptied) when absent or broken.
int read_text(int key, resbuf* chain, WCHAR* buf, int cap) {
  buf[0] = 0;
  const resbuf* first = text_chunks(key, chain);
  if (!first) return 0;
  int have = 0;
  for (const resbuf* r = first; r && r->restype == 1004 && have < cap - 1; r = r->rbnext) {
    const int m = std::min(r->resval.rbinary.clen / 2, cap - 1 - have);
    std::memcpy(buf + have, r->resval.rbinary.buf, size_t(m) * 2);
    have += m;
  }
  buf[have] = 0;
  return 1;
}

// Unlinks and releases a string entry ("{" key chunks "}") of the key.
void remove_text(int key, resbuf* chain) {
  resbuf* p = ac_xd_find_group(key, chain);
  if (!p) return;
  resbuf* first = p->rbnext;
  resbuf* last = first;
  for (int depth = 0; last; last = last->rbnext) {
    if (last->restype != 1002) continue;
    depth += is_brace(last, u'}') ? -1 : 1;
    if (depth == 0) break;
  }
  if (!last) {  // an unclosed group runs to the end of the chain
    last = first;
    while (last->rbnext) last = last->rbnext;
  }
  p->rbnext = last->rbnext;
  last->rbnext = nullptr;
  acutRelRb(first);
}

// ---- Fields ------------------------------------------------------------------------------------------

void store_values(const SettingRow& row, void* f, const double v[3]) {
  switch (row.kind) {
    case K::Int: *static_cast<int32_t*>(f) = ov4::int_within_range(v[0]); break;
    case K::Real: *static_cast<double*>(f) = v[0]; break;
    case K::Float: *static_cast<float*>(f) = float(v[0]); break;
    case K::FloatD: *static_cast<double*>(f) = double(float(v[0])); break;
    case K::Point: std::copy(v, v + 3, static_cast<double*>(f)); break;
    case K::Vec3f:
      for (int i = 0; i < 3; ++i) static_cast<float*>(f)[i] = float(v[i]);
      break;
    case K::Float2:
      for (int i = 0; i < 2; ++i) static_cast<float*>(f)[i] = float(v[i]);
      break;
    case K::Text:
    case K::OwnedText: break;
  }
}

void load_values(const SettingRow& row, const void* f, double v[3]) {
  v[0] = v[1] = v[2] = 0;
  switch (row.kind) {
    case K::Int: v[0] = *static_cast<const int32_t*>(f); break;
    case K::Real:
    case K::FloatD: v[0] = *static_cast<const double*>(f); break;
    case K::Float: v[0] = *static_cast<const float*>(f); break;
    case K::Point: std::copy(static_cast<const double*>(f), static_cast<const double*>(f) + 3, v); break;
    case K::Vec3f:
      for (int i = 0; i < 3; ++i) v[i] = static_cast<const float*>(f)[i];
      break;
    case K::Float2:
      for (int i = 0; i < 2; ++i) v[i] = static_cast<const float*>(f)[i];
      break;
    case K::Text:
    case K::OwnedText: break;
  }
}

bool is_text(const SettingRow& row) { return row.kind == K::Text || row.kind == K::OwnedText; }

void put_text(const SettingRow& row, void* f, const WCHAR* text) {
  if (row.kind == K::OwnedText) {
    auto** owned = static_cast<WCHAR**>(f);
    ov_free(*owned);
    *owned = text ? ov_dupestring(text) : nullptr;
    return;
  }
  auto* buf = static_cast<WCHAR*>(f);
  const int n = text ? std::min<int>(int(u16len(text)), row.capacity - 1) : 0;
  if (n) std::memcpy(buf, text, size_t(n) * 2);
  buf[n] = 0;
}

void default_values(const SettingRow& row, const _OV3_DOCUMENT* doc, double v[3]) {
  std::copy(row.dflt, row.dflt + 3, v);
  if (row.flags & ov4::kSettingPerScale) {
    const double metres = ov_is_doc_metric(const_cast<_OV3_DOCUMENT*>(doc)) ? row.dflt[0] : row.dflt[1];
    v[0] = metres / (doc->scale > 0 ? doc->scale : 1.0);
  }
}

void read_row(const SettingRow& row, SettingsRead& r) {
  if (row.flags & ov4::kSettingNoRead) return;
  void* f = row.field ? row.field(r.doc, r.s) : nullptr;
  if (is_text(row)) {
    if (!f) return;
    WCHAR buf[512];
    const int cap = std::min<int>(row.capacity, int(std::size(buf)));
    if (read_text(row.key, r.chain, buf, cap)) put_text(row, f, buf);
    else if (row.flags & ov4::kSettingCity) ac_read_city(buf), put_text(row, f, buf);
    else put_text(row, f, nullptr);
    return;
  }
  double v[3];
  const resbuf* item = ac_xd_find_value(row.key, r.chain);
  bool found = false;
  if (row.kind == K::Point || row.kind == K::Vec3f || row.kind == K::Float2) found = item_point(item, v);
  else found = item_number(item, v);
  if (!found) default_values(row, r.doc, v);
  if (row.key == 1100) r.last_view_flags = ov4::int_within_range(v[0]);
  if (f) store_values(row, f, v);
}

void read_rows(const SettingRow* rows, size_t n, SettingsRead& r) {
  for (size_t i = 0; i < n; ++i) {
    read_row(rows[i], r);
    if (rows[i].after) rows[i].after(r);
  }
}

void read_last_view(SettingsRead& r) {
  _OV3_DOCUMENT* d = r.doc;
  _OV3_RENDER_VIEW& v = d->views[0];
  g_last_view_flags = r.last_view_flags;
  if (!(r.last_view_flags & 1)) {
    r.s->view_int = 1;
    v.projection = d->views[1].projection = 2;
    d->views[1].width = d->views[1].height = 0;
    r.s->view_aspect = -1;
    ov_document_set_flags(d, kLastViewDocFlag, false);
    g_image_sizes = {{-1, -1}, {-1, -1}, {2000, 500}, {1400, 700}};
    return;
  }
  read_rows(kLastViewRows, 7, r);  // 1101 .. 1110
  double dir[3], len = 0;
  for (int i = 0; i < 3; ++i) dir[i] = v.eye[i] - v.target[i], len += dir[i] * dir[i];
  len = std::sqrt(len);
  for (int i = 0; i < 3; ++i) v.back[i] = len != 0 ? dir[i] / len : dir[i];
  if (!r.keep_axes) ov_make_axes(v.back, v.across, v.up, 1e-7);
  const double k = (r.last_view_flags & 2) ? 1.0 : d->inverse_scale;
  for (int i = 0; i < 3; ++i) v.model_eye[i] = v.eye[i] * k, v.model_target[i] = v.target[i] * k;
  read_rows(kLastViewRows + 7, 2, r);  // 1150, 1151
  ov_document_set_flags(d, kLastViewDocFlag, true);
}

// ---- Writing -----------------------------------------------------------------------------------------

void write_row(const SettingRow& row, _OV3_DOCUMENT* doc, ac_doc_settings* s, resbuf* chain) {
  if (row.flags & ov4::kSettingNoWrite) return;
  void* f = (row.write_field ? row.write_field : row.field)(doc, s);
  if (!f) return;
  if (is_text(row)) {
    const WCHAR* text = row.kind == K::OwnedText ? *static_cast<WCHAR**>(f) : static_cast<WCHAR*>(f);
    const bool empty = !text || !text[0];
    const bool set = row.kind == K::OwnedText ? text != nullptr : !empty;
    // A value written only when set leaves no entry behind when it is not: the store is rewritten
    // from what the drawing held, and an old entry would bring a cleared value back on the next read.
    if ((empty && (row.flags & ov4::kSettingDropEmpty)) || (!set && (row.flags & ov4::kSettingIfSet)))
      remove_text(row.key, chain);
    else
      ac_xd_set_string(row.key, chain, text ? text : u"");
    return;
  }
  double v[3];
  load_values(row, f, v);
  resbuf* item = nullptr;
  switch (row.kind) {
    case K::Int: {
      // A 1070 item holds 16 bits: a larger value (up to 100,000 radiosity steps) goes as a 1071
      // item, which every reader of the store takes as well, rather than wrapping to a negative.
      const int value = int(v[0]);
      item = value >= INT16_MIN && value <= INT16_MAX ? acutBuildList(1070, value, RTNONE)
                                                      : acutBuildList(1071, int32_t(value), RTNONE);
      break;
    }
    case K::Real:
    case K::Float:
    case K::FloatD: item = acutBuildList(1040, v[0], RTNONE); break;
    default: item = acutBuildList(1010, v, RTNONE); break;
  }
  ac_xd_set(row.key, chain, item);
}

}  // namespace

// ---- The table's interface -----------------------------------------------------------------------------

std::span<const SettingRow> ov4::settings_rows() { return kRows; }
std::span<const SettingRow> ov4::last_view_rows() { return kLastViewRows; }

const SettingRow* ov4::settings_row(int key) {
  for (auto rows : {settings_rows(), last_view_rows()})
    for (const SettingRow& r : rows)
      if (r.key == key) return &r;
  return nullptr;
}

int ov4::setting_values(const SettingRow& row, _OV3_DOCUMENT* doc, double out[3]) {
  void* f = doc && row.field && !is_text(row) ? row.field(doc, doc_settings(doc)) : nullptr;
  if (!f) return 0;
  load_values(row, f, out);
  return 1;
}

int ov4::set_setting_values(const SettingRow& row, _OV3_DOCUMENT* doc, const double in[3]) {
  void* f = doc && row.field && !is_text(row) ? row.field(doc, doc_settings(doc)) : nullptr;
  if (!f) return 0;
  store_values(row, f, in);
  return 1;
}

const WCHAR* ov4::setting_text(const SettingRow& row, _OV3_DOCUMENT* doc) {
  void* f = doc && row.field && is_text(row) ? row.field(doc, doc_settings(doc)) : nullptr;
  if (!f) return nullptr;
  return row.kind == K::OwnedText ? *static_cast<WCHAR**>(f) : static_cast<WCHAR*>(f);
}

int ov4::set_setting_text(const SettingRow& row, _OV3_DOCUMENT* doc, const WCHAR* text) {
  void* f = doc && row.field && is_text(row) ? row.field(doc, doc_settings(doc)) : nullptr;
  if (!f) return 0;
  put_text(row, f, text);
  return 1;
}

ac_doc_settings* ov4::doc_settings(_OV3_DOCUMENT* doc) {
  auto [it, made] = host_records().try_emplace(doc);
  ac_doc_settings* s = &it->second;
  if (made) {
    *s = ac_doc_settings{};
    s->view_aspect = s->rt_view_aspect = -1;
    for (auto rows : {settings_rows(), last_view_rows()})
      for (const SettingRow& r : rows)
        if ((r.flags & kSettingHost) && !is_text(r)) {
          double v[3];
          default_values(r, doc, v);
          store_values(r, r.field(doc, s), v);
        }
  }
  return s;
}

ac_doc_settings* ac_get_doc_settings(_OV3_DOCUMENT* doc) { return doc ? ov4::doc_settings(doc) : nullptr; }

void ov4::forget_doc_settings(_OV3_DOCUMENT* doc) { host_records().erase(doc); }
ac_image_sizes& ov4::remembered_image_sizes() { return g_image_sizes; }

double ov4::unit_metres(int type) {
  static const double kMetres[] = {1.0, 0.001, 0.01, 0.0254, 0.3048};
  return type >= 0 && type < 5 ? kMetres[type] : 0.0;
}

// ---- The store -------------------------------------------------------------------------------------------

resbuf* ac_get_info_block(void) { return ov4::hidden_block_chain(kInfo, 1000); }

void ov4::read_settings_chain(_OV3_DOCUMENT* doc, resbuf* chain, int keep_axes) {
  SettingsRead r{doc, doc_settings(doc), chain, keep_axes, 0};
  read_rows(kRows, std::size(kRows), r);
  // The last view's aspect follows the default size this read brought.
  if (ov_document_flags(doc) & kLastViewDocFlag)
    r.s->view_aspect = doc->image_width <= 0 ? -1.0 : double(doc->image_height) / doc->image_width;
}

void ov4::write_settings_chain(_OV3_DOCUMENT* doc, resbuf* chain) {
  ac_doc_settings* s = doc_settings(doc);
  for (const SettingRow& row : kRows) write_row(row, doc, s, chain);
  if (ov_document_flags(doc) & kLastViewDocFlag) {
    ac_xd_set(1100, chain, acutBuildList(1070, 3, RTNONE));
    for (const SettingRow& row : kLastViewRows) write_row(row, doc, s, chain);
  }
}

int ac_read_doc(_OV3_DOCUMENT* doc, int keep_axes) {
  if (!doc) return 0;
  resbuf* chain = ac_get_info_block();
  ov4::read_settings_chain(doc, chain, keep_axes);
  acutRelRb(chain);
  return 1;
}

int ac_store_doc(_OV3_DOCUMENT* doc) {
  if (!doc) return 0;
  resbuf* chain = ac_get_info_block();
  if (!chain) return 0;
  ov4::write_settings_chain(doc, chain);
  const int result = ov4::redefine_hidden_block(kInfo, chain);
  acutRelRb(chain);
  return result;
}

int ac_is_last_view_present(void) { return g_last_view_flags & 1; }

int ac_ensure_units(_OV3_DOCUMENT* doc) {
  if (doc && doc->units == -1) {
    ov4::host_parts().choose_units(doc);
    ac_store_doc(doc);
  }
  return 1;
}

int ac_set_document_units(_OV3_DOCUMENT* doc, int type, double factor) {
  const double metres = ov4::unit_metres(type);
  if (!doc || metres == 0) return 0;
  if (!(factor > 0) || !std::isfinite(factor)) factor = 1.0;
  doc->units = type;
  ov4::doc_settings(doc)->unit_factor = factor;
  doc->scale = factor * metres;
  doc->inverse_scale = 1.0 / doc->scale;
  return 1;
}

int ac_reset_background(void) {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  if (!doc) return 0;
  doc->env_flags &= ~(0x1 | 0x80);
  for (_OV3_ENVIRONMENT* env : {&doc->environment, &doc->reflected_environment}) {
    env->image_flags = 0;
    env->image_projection = 0;
    env->image_file[0] = 0;
    env->image_opacity = 1.0f;
    env->mask_type = 0;
    env->mask_flags = 0;
    std::fill(env->mask_color, env->mask_color + 3, 0.0f);
    env->mask_range = 0.1f;
    env->mask_blur = 0.0f;
    env->planar_scale[0] = env->planar_scale[1] = 1.0f;
    env->planar_offset[0] = env->planar_offset[1] = 0.0f;
    const float cylindrical[4] = {float(kPi / 4), float(-kPi / 4), 0.0f, float(2 * kPi)};
    const float spherical[4] = {float(kPi / 2), float(-kPi / 2), 0.0f, float(2 * kPi)};
    std::copy(cylindrical, cylindrical + 4, env->cylindrical_angles);
    std::copy(spherical, spherical + 4, env->spherical_angles);
  }
  ac_store_doc(doc);
  return 1;
}

int ac_read_city(WCHAR* buf) {
  buf[0] = 0;
  HKEY key = nullptr;
  if (ov_RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMiscKey, 0, KEY_READ, &key) != 0) return 1;
  WCHAR text[256] = {};
  DWORD type = 0, size = sizeof text - sizeof(WCHAR);
  if (ov_RegQueryValueEx(key, u"CITY", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) == 0) {
    text[std::min<DWORD>(size / 2, 255)] = 0;
    std::memcpy(buf, text, sizeof text);
  }
  RegCloseKey(key);
  return 1;
}
