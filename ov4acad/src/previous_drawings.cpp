// Conversion of drawings of the previous product generation: its "RT_QZT" keyed values read, the
// current generation's settings, layer materials, light records, object properties, decals, waves
// and plant records written. Runs on the CAD thread as host request 800.
#include "ov4acad/previous_drawings.h"

#include "acdbads.h"
#include "aced.h"
#include "host_parts.h"
#include "render_windows.h"
#include "keyed_values.h"
#include "lisp_functions.h"
#include "resbuf_util.h"
#include "settings_keys.h"
#include "ov3/dialogs.h"
#include "ov3/decal.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/material.h"
#include "ov3/material_library.h"
#include "ov3/memory.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/lights.h"
#include "ov4acad/materials.h"
#include "ov4acad/object_properties.h"
#include "ov4acad/plants.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"

#include <win32/kernel.h>
#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307;
constexpr double kPi = 3.1415926535;
// Metres per inch, for old lengths kept in inches: 12 becomes 0.3048.
constexpr double kInch = 0.0254;
constexpr short kControl = 1002;
constexpr int kOldLayerGroup = 10000;
constexpr int kOldDecalGroup = 12000;
constexpr int kOldWaveGroup = 20000;
constexpr int kPlantMark = 900;
const WCHAR kDefaultLibrary[] = u"OV2_VELMORAD";
const char* const kLightBlocks[] = {"LT_POINT", "LT_SPOT", "LT_TSPOT", "LT_RECT", "LT_LINE", "LT_DIR"};

// ---- Module state ---------------------------------------------------------------------------------

ac_missing_library* g_missing = nullptr;
_OV3_PROGRESS g_progress{};

// The filter every read of old data uses: one application name, static storage.
resbuf* old_filter() {
  // The node is static and shared, so callers pass it to acdbEntGetX but must not release it or
  // hand it to Selection, which releases its filter.
  static char16_t name[] = u"RT_QZT";
  static resbuf filter{};
  if (filter.restype != RTSTR) {
    filter.restype = RTSTR;
    filter.resval.rstring = name;
    acdbRegApp(name);
  }
  return &filter;
}

// ---- Small helpers --------------------------------------------------------------------------------

bool same_ascii(const char* a, const char* b) {
  // Stops at the first difference or at the end of either text. The last comparison is then true
  // only if both ended together, so "LT_SPOT" does not match "LT_SPOTS".
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

bool is_light_block(const char* base) {
  for (const char* n : kLightBlocks)
    if (same_ascii(base, n)) return true;
  return false;
}

bool begins_rt(const char* base) {
  // The tests run left to right and stop at the first mismatch, so a text shorter than three
  // characters is not read past its closing 0.
  return std::toupper(static_cast<unsigned char>(base[0])) == 'R' &&
         std::toupper(static_cast<unsigned char>(base[1])) == 'T' && base[2] == '_';
}

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// A value of the old data: a number of any kind, a point, a text.
bool old_real(int key, resbuf* old, double* out) {
  const resbuf* r = ac_xd_find_value(key, old);
  return r && ov4::item_number(r, out);
}
bool is_point(const resbuf* r) { return r && acdbGroupCodeToType(r->restype) == RT3DPOINT; }
bool old_point(int key, resbuf* old, double* out) {
  const resbuf* r = ac_xd_find_value(key, old);
  if (!is_point(r)) return false;
  std::copy(r->resval.rpoint, r->resval.rpoint + 3, out);
  return true;
}
bool is_text(const resbuf* r) {
  return r && r->restype != kControl && acdbGroupCodeToType(r->restype) == RTSTR && r->resval.rstring;
}
const WCHAR* old_text(int key, resbuf* old) {
  const resbuf* r = ac_xd_find_value(key, old);
  return is_text(r) ? r->resval.rstring : nullptr;
}
bool old_int(int key, resbuf* old, int* out) {
  const resbuf* r = ac_xd_find_value(key, old);
  return r && acdbGroupCodeToType(r->restype) != RTSTR && ov4::item_int(r, out);
}

// An entity's own group (below the extended data).
const resbuf* group(resbuf* chain, int code) { return ov4::ac_rb_assoc(chain, code); }

void base_name_of(resbuf* chain, char* out, int size) {
  const resbuf* g = group(chain, 2);
  ac_base_block_name(g && is_text(g) ? g->resval.rstring : u"", out, size);
}

bool is_insert(resbuf* chain) {
  const resbuf* t = group(chain, 0);
  return t && is_text(t) && lstrcmpiW(t->resval.rstring, u"INSERT") == 0;
}

// "OV2_" and the path's file name without folder and extension (upper-cased when asked); the
// default library without a path.
std::u16string library_name(const WCHAR* path, bool upper) {
  if (!path) return kDefaultLibrary;
  // The text after the last separator is the file name, and only its last extension goes:
  // "C:\lib\Wood.v1.mat" gives "OV2_Wood.v1". A null path means the default library, while an
  // empty one gives just "OV2_".
  const WCHAR* file = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':') file = p + 1;
  std::u16string name(file);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  if (upper)
    for (char16_t& c : name)
      if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  name = u"OV2_" + name;
  // Cut to 259 characters so that name and closing 0 fit the 260-character library fields.
  if (name.size() > 259) name.resize(259);
  return name;
}

// A library the core's search cannot open goes on the missing list, once.
void note_library(const std::u16string& name) {
  ac_missing_library** tail = &g_missing;
  // Walks the links rather than the nodes, so that tail ends on the empty link where a new entry
  // goes. The search ignores case, and a library already listed is not looked up again.
  for (; *tail; tail = &(*tail)->next)
    if (lstrcmpiW((*tail)->name, name.c_str()) == 0) return;
  HANDLE h = ov_matlib_open(name.c_str());
  if (h && h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return;
  }
  auto* node = static_cast<ac_missing_library*>(ov_calloc(1, sizeof(ac_missing_library)));
  if (!node) return;
  lstrcpynW(node->name, name.c_str(), 260);
  *tail = node;
}

// ---- Selections -----------------------------------------------------------------------------------

struct Selection {
  ads_name ss{};
  int32_t count = 0;
  explicit Selection(resbuf* filter) {
    if (acedSSGet(u"_X", nullptr, nullptr, filter, ss) != RTNORM || acedSSLength(ss, &count) != RTNORM) count = 0;
    acutRelRb(filter);
  }
  ~Selection() {
    if (count) acedSSFree(ss);
  }
  bool entity(int32_t i, ads_name out) { return acedSSName(ss, i, out) == RTNORM; }
};

resbuf* all_but_symbols() {
  // Skips inserts of light, RT_ and camera symbols by the start of their names. A name with a
  // drawing prefix, such as "A|LT_SPOT", passes, so Walker tests the base name again before it
  // enters a definition.
  return acutBuildList(-4, u"<AND", -4, u"<NOT", 2, u"LT_*", -4, u"NOT>", -4, u"<NOT", 2, u"RT_*", -4, u"NOT>", -4,
                       u"<NOT", 2, u"OV_CAM$$", -4, u"NOT>", -4, u"AND>", RTNONE);
}

// The old data of the last "RT_DEFS$$" insert, or null.
resbuf* settings_holder() {
  Selection s(acutBuildList(RTDXF0, u"INSERT", 2, u"RT_DEFS$$", RTNONE));
  ads_name e;
  // The last insert in the set is used when there are several. The chain belongs to the caller,
  // who must release it.
  if (!s.count || !s.entity(s.count - 1, e)) return nullptr;
  return acdbEntGetX(e, old_filter());
}

// ---- Progress -------------------------------------------------------------------------------------

void show_progress() {
  // The dialog handle is read atomically, and the window is updated only once it exists. The host
  // display gets the same state either way.
  if (__atomic_load_n(&g_progress.dialog, __ATOMIC_ACQUIRE)) ov_set_progress_window(&g_progress);
  ov4::host_parts().show_progress(&g_progress);
}

void progress_title(int message) {
  lstrcpynW(g_progress.caption, ac_text(message) ? ac_text(message) : u"", 256);
  g_progress.bar.fraction = 0;
  lstrcpynW(g_progress.bar.text, u"0%", 64);
  show_progress();
}

void progress_at(int32_t i, int32_t n) {
  // Item 1 of 4 gives 0.25 and the text "25%"; a count of 0 gives 0 and avoids the division.
  g_progress.bar.fraction = n > 0 ? clamp01(double(i) / double(n)) : 0;
  u16snprintf(g_progress.bar.text, 64, u"%.0f%%", g_progress.bar.fraction * 100);
  show_progress();
}

void open_progress() {
  std::memset(&g_progress, 0, sizeof g_progress);
  g_progress.parent = ov4::host_parts().control_window();
  if (ov_progress_window(&g_progress)) ov_set_progress_window(&g_progress);
}

void close_progress() {
  // The finished state is stored before the window is updated, so the update already sees it.
  __atomic_store_n(&g_progress.state, LONG(OV3_PROGRESS_DONE), __ATOMIC_RELEASE);
  if (__atomic_load_n(&g_progress.dialog, __ATOMIC_ACQUIRE)) ov_set_progress_window(&g_progress);
}

// ---- Walks over entities and block definitions ------------------------------------------------------

// Walks the entities of a selection (with progress) and, before an insert the rule lets through,
// the entities of its block definition. A block's definition is walked once per step: walking it
// again writes the same values, and a drawing whose blocks insert one another must still end.
// Definitions nested deeper than any drawing needs are left alone (the walk recurses).
struct Walker {
  static constexpr int kMaxDepth = 256;
  bool (*recurse)(resbuf* old);  // with the insert's old data
  int (*visit)(const ads_name e, resbuf* own, resbuf* old);
  // Names of definitions already entered. The set lives as long as the Walker, so each conversion
  // step starts afresh.
  std::set<std::u16string> walked;
  int converted = 0;
  int depth = 0;

  void entity(const ads_name e) {
    resbuf* own = acdbEntGet(e);
    if (!own) return;
    resbuf* old = acdbEntGetX(e, old_filter());
    if (is_insert(own)) {
      char base[512];
      base_name_of(own, base, sizeof base);
      const resbuf* name = group(own, 2);
      // Inserting into walked comes last on purpose. A definition refused by the rule or by the
      // depth limit is not marked as walked, so another insert can still reach it.
      if (base[0] && !is_light_block(base) && !begins_rt(base) && recurse(old) && is_text(name) &&
          depth < kMaxDepth && walked.insert(name->resval.rstring).second) {
        ++depth;
        definition(name->resval.rstring);
        --depth;
      }
    }
    // The definition's entities are visited before the insert itself. Both chains stay alive
    // through the visit and are released here, so visitors must not release or keep them.
    if (old) converted += visit(e, own, old);
    acutRelRb(old);
    acutRelRb(own);
  }

  void definition(const WCHAR* block) {
    resbuf* rec = acdbTblSearch(u"BLOCK", block, 0);
    const resbuf* first = rec ? group(rec, -2) : nullptr;
    ads_name e, next;
    bool more = first != nullptr;
    // The entity name is copied out before the record that holds it is released. acdbEntNext then
    // steps through the definition and fails after its last entity, which ends the loop.
    if (more) ads_name_set(first->resval.rlname, e);
    acutRelRb(rec);
    while (more) {
      entity(e);
      more = acdbEntNext(e, next) == RTNORM;
      ads_name_set(next, e);
    }
  }

  int run(int title) {
    Selection s(all_but_symbols());
    if (!s.count) return 0;
    progress_title(title);
    for (int32_t i = 0; i < s.count; ++i) {
      progress_at(i, s.count);
      ads_name e;
      if (s.entity(i, e)) entity(e);
    }
    return converted;
  }
};

// ---- Object data --------------------------------------------------------------------------------------

// The items of an old keyed group between its "{ key" and its "}" (or the section's end).
struct GroupItems {
  const resbuf* at = nullptr;
  explicit GroupItems(int key, resbuf* old) {
    // Steps over the group's opening to its first item. The cursor points into the old chain,
    // which must outlive this object.
    if (const resbuf* p = ac_xd_find_group(key, old)) at = p->rbnext->rbnext->rbnext;
    end_check();
  }
  void end_check() {
    // A brace or the next application name ends the group. From then on at is null, and the
    // readers below answer zeros.
    if (at && (at->restype == kControl || at->restype == 1001)) at = nullptr;
  }
  const resbuf* peek() const { return at; }
  const resbuf* take() {
    const resbuf* r = at;
    if (at) at = at->rbnext, end_check();
    return r;
  }
  double real() {
    // An item of the wrong type is not consumed: the field reads as 0 and the item waits for the
    // next reader. The same holds for integer and point.
    double v = 0;
    if (at && ov4::item_number(at, &v)) take();
    else v = 0;
    return v;
  }
  int integer() {
    int v = 0;
    if (at && acdbGroupCodeToType(at->restype) != RTSTR && ov4::item_int(at, &v)) take();
    else v = 0;
    return v;
  }
  void point(double* out) {
    if (is_point(at)) std::copy(at->resval.rpoint, at->resval.rpoint + 3, out), take();
    else out[0] = out[1] = out[2] = 0;
  }
};

bool convert_waves(resbuf* old, resbuf* own) {
  GroupItems g(kOldWaveGroup, old);
  ac_wave* first = nullptr;
  ac_wave** tail = &first;
  // Each round consumes at least the 1011 point that let it in, so the loop ends. The fields
  // follow in stored order, and a missing number reads as 0.
  while (g.peek() && g.peek()->restype == 1011) {
    ac_wave* w = ac_new_wave();
    if (!w) break;
    lstrcpynW(w->name, ac_text(3612) ? ac_text(3612) : u"", 256);
    g.point(w->location);
    // The old amplitude is scaled by 5 and held to 0..1: 0.1 becomes 0.5, and values from 0.2 up
    // become 1. Damping is the complement of the old value, so 0.25 becomes 0.75.
    w->amplitude = float(clamp01(g.real() * 5));
    w->wavelength = g.real() * kInch;
    w->damping = float(clamp01(1 - g.real()));
    w->phase = float(g.real());
    *tail = w;
    tail = &w->next;
  }
  if (!first) return false;
  ac_store_wave_list(first, own);
  ac_free_wave_list(first);
  return true;
}

void set_mask(_OV3_MASK& mask, int selector, const double* colour, int range) {
  // Selector 0 means no mask. Otherwise the tests run in order, so 0x20, the stored colour, wins
  // over the fixed ones: 0x1 black, 0x2 white, 0x4 red, 0x8 green, 0x10 blue. A range of 51
  // becomes 0.2.
  if (selector == 0) return;
  mask.type = 1;
  mask.range = float(range / 255.0);
  float c[3] = {0, 0, 0};
  if (selector & 0x20) {
    for (int i = 0; i < 3; ++i) c[i] = float(colour[i]);
  } else if (selector & 0x1) {
  } else if (selector & 0x2) {
    c[0] = c[1] = c[2] = 1;
  } else if (selector & 0x4) {
    c[0] = 1;
  } else if (selector & 0x8) {
    c[1] = 1;
  } else if (selector & 0x10) {
    c[2] = 1;
  }
  std::copy(c, c + 3, mask.key_color);
}

bool convert_decals(resbuf* old, resbuf* own) {
  GroupItems g(kOldDecalGroup, old);
  _OV3_DECAL* first = nullptr;
  _OV3_DECAL** tail = &first;
  // A decal starts with its picture path, so the loop runs while the next item is a text. The
  // reads below follow the stored order, and each moves the cursor, so changing their order would
  // shift the fields after them.
  while (is_text(g.peek())) {
    _OV3_DECAL* d = ac_new_decal();
    if (!d) break;
    lstrcpynW(d->picture.path, g.take()->resval.rstring, OV3_IMAGE_PATH_CHARS);
    lstrcpynW(d->image_map->file_name, d->picture.path, OV3_MAT_IMAGE_PATH_CHARS);
    // Old strengths are whole percentages: 80 becomes 0.8.
    d->Strength = float(g.integer() * 0.01);
    d->kt = float(g.integer() * 0.01);
    d->Bump = float(g.integer() * 0.01);
    g.point(d->U);
    g.point(d->V);
    g.point(d->N);
    g.point(d->origin);
    double s[3];
    g.point(s);
    for (int i = 0; i < 3; ++i) {
      // Turns axis and size into a corner position: origin 1 0 0, U 1 0 0 and width 2 give 3 0 0.
      d->width_point[i] = d->origin[i] + d->U[i] * s[0];
      d->height_point[i] = d->origin[i] + d->V[i] * s[1];
    }
    d->azimuth_start = g.real();
    d->azimuth_stop = g.real();
    d->altitude_start = g.real();
    d->altitude_stop = g.real();
    d->height = g.real();
    d->radius = g.real();
    // Skips one stored item that has no use here; without this, projection would read the wrong
    // item.
    g.take();
    const int projection = g.integer();
    d->projection = projection == 2 ? OV3_DECAL_CYLINDRICAL : projection == 3 ? OV3_DECAL_SPHERICAL : OV3_DECAL_PLANAR;
    if (g.integer() == 1) d->flags |= OV3_DECAL_INSIDE;
    const int selector = g.integer();
    double colour[3];
    g.point(colour);
    // Selector and colour are read in statements of their own, because C++ does not fix the order
    // in which arguments are evaluated. The range is the one read left inside the call.
    set_mask(*d->image_map->mask, selector, colour, g.integer());
    // On a cylinder the height runs along N, so this replaces the point set from V above. It has
    // to wait until height and projection have been read.
    if (d->projection == OV3_DECAL_CYLINDRICAL)
      for (int i = 0; i < 3; ++i) d->height_point[i] = d->origin[i] + d->N[i] * d->height;
    *tail = d;
    tail = &d->next;
  }
  if (!first) return false;
  ac_store_decal_list(first, own);
  ov_free_decal_list(first, 1);
  return true;
}

void cross(const double* a, const double* b, double* out) {
  // Writes straight into out, so out must not be a or b.
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

int object_data(const ads_name e, resbuf*, resbuf* old) {
  resbuf* own = acdbEntGetX(e, RegappRb());
  if (!own) return 0;
  bool written = false;
  double o[3];
  if (old_point(200, old, o)) {
    // The axes are preset because old_point leaves them alone when a key is missing. Only offset,
    // z and x are stored; v serves to find z as u cross v.
    double u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, z[3];
    old_point(201, old, u);
    old_point(203, old, v);
    cross(u, v, z);
    ov4::set_point(OV4_KEY_OBJ_MAPPING_OFFSET, own, o, 1011);
    ov4::set_point(OV4_KEY_OBJ_MAPPING_Z_AXIS, own, z, 1013);
    ov4::set_point(OV4_KEY_OBJ_MAPPING_X_AXIS, own, u, 1013);
    ov4::set_int(OV4_KEY_OBJ_MAPPING_TYPE, own, 1);
    ov4::set_int(OV4_KEY_OBJ_X_AXIS_MARKER, own, 1);
    written = true;
  }
  int flags = 0;
  // Flag 0x400 in the old data keeps the old material from being carried over. Such an entity
  // still counts as converted in the return value.
  const bool kept_material = old_int(140, old, &flags) && (flags & 0x400);
  const WCHAR* material = old_text(110, old);
  if (!kept_material && material) {
    const std::u16string library = library_name(old_text(120, old), false);
    ov4::set_int(OV4_KEY_OBJ_MATERIAL_ASSIGNMENT, own, OV4_MATERIAL_EXPLICIT);
    ac_xd_set_string(OV4_KEY_OBJ_MATERIAL_LIBRARY, own, library.c_str());
    ac_xd_set_string(OV4_KEY_OBJ_MATERIAL_NAME, own, material);
    note_library(library);
    written = true;
  }
  // The operator |= evaluates its right side even when written is already true, so waves and
  // decals are both converted. The entity is stored once, after all its values are set.
  written |= convert_waves(old, own);
  written |= convert_decals(old, own);
  if (written) acdbEntMod(own);
  acutRelRb(own);
  return written || kept_material ? 1 : 0;
}

// ---- Plants ---------------------------------------------------------------------------------------------

int plant(const ads_name e, resbuf* own, resbuf* old) {
  const WCHAR* mark = old_text(kPlantMark, old);
  if (!is_insert(own) || !mark) return 0;
  ac_plant_instance p{};
  std::u16string name(mark);
  // The mark carries one extra character at its end, which is dropped, along with the blanks
  // before it: "Red Oak 1" becomes "Red Oak".
  if (!name.empty()) name.pop_back();
  while (!name.empty() && name.back() == u' ') name.pop_back();
  lstrcpynW(p.plant_name, name.c_str(), 512);
  // With this flag host_edit_plant keeps the drawing's existing block and does not grow a new
  // symbol.
  p.flags = AC_PLANT_TAGGED_BLOCK;
  lstrcpynW(p.library, library_name(old_text(903, old), false).c_str(), 260);
  double height = 0;
  // The old value is in inches: 6 gives 0.1524, the same as the default for a missing value.
  p.diameter = old_real(910, old, &height) ? height * kInch : 0.1524;
  int kind = 0;
  p.tile_type = old_int(944, old, &kind) && kind != 0 ? 3 : 4;
  double s[3] = {0, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
  old_point(940, old, s);
  old_point(941, old, u);
  old_point(942, old, v);
  for (int i = 0; i < 3; ++i) {
    // Corners are relative to points[0], which stays 0 0 0. With the default axes and a size of 4
    // by 3 they are 4 0 0, 4 3 0 and 0 3 0; a triangle leaves the last one at zero.
    p.points[1][i] = u[i] * s[0];
    p.points[2][i] = u[i] * s[0] + v[i] * s[1];
    if (p.tile_type == 4) p.points[3][i] = v[i] * s[1];
  }
  p.x_axis[0] = 1;
  p.z_axis[2] = 1;
  // What the old data has no value for takes the plant keys' defaults.
  p.season = 3;
  p.seed = 1;
  p.foliage_density = 1;
  p.scale_value = 1;
  ads_name_set(e, p.ename);
  return ac_tag_plant(&p) == 1 ? 1 : 0;
}

// ---- Lights ---------------------------------------------------------------------------------------------

// acos of a value held to -1..1; false (nothing set) for a value that is not a number.
bool angle_of(double cosine, double* out) {
  // Tested first, because the clamp below would not reliably catch a value that is not a number.
  if (std::isnan(cosine)) return false;
  *out = std::acos(std::max(-1.0, std::min(1.0, cosine)));
  return true;
}

int light(const ads_name e, resbuf* own, resbuf* old, const char* base) {
  ac_light light;
  std::memset(&light, 0, sizeof light);
  // own comes from acdbEntGet, so the groups for scale, position and normal are read from it,
  // while the light's old values come from old.
  ac_read_light_xdata(&light, own);  // no light keys on the plain entity: the defaults
  _OV3_LIGHT& l = light.core;
  const double scale = ov4::doc_scale();
  const resbuf* sx = group(own, 41);
  const resbuf* sy = group(own, 42);
  double v = 0;
  if (same_ascii(base, "LT_POINT")) {
    l.Type = OV3_LIGHT_SPHERICAL;
    l.Radius = 0.0254;
  } else if (same_ascii(base, "LT_SPOT") || same_ascii(base, "LT_TSPOT")) {
    l.Type = OV3_LIGHT_DISK;
    l.Distribution = 2;
    l.Radius = 0.0635;
    double a = 0;
    if (same_ascii(base, "LT_SPOT")) {
      // The old value is the exponent n of a cosine falloff, and the beam angle is where cos^n
      // drops to one half. An exponent of 2 gives acos(0.7071), 45 degrees; 1 gives 60. The other
      // spot type stores the cosines of beam and field directly.
      if (old_real(130, old, &v) && angle_of(std::pow(0.5, 1 / v), &a)) l.Beam = float(a);
    } else {
      if (old_real(131, old, &v) && angle_of(v, &a)) l.Beam = float(a);
      if (old_real(132, old, &v) && angle_of(v, &a)) l.Field = float(a), l.CosField = float(std::cos(a));
    }
  } else if (same_ascii(base, "LT_LINE")) {
    l.Type = OV3_LIGHT_CYLINDRICAL;
    l.Distribution = 1;
    l.Radius = 0.0127;
    // The insert's scale gives the size, and the absolute value covers mirrored inserts. At a
    // document scale of 0.0254, a factor of 2 gives 1.2192, and from 2.5 up the limit 1.524
    // applies.
    if (sx) l.Length = std::min(std::fabs(sx->resval.rreal) * 24 * scale, 1.524);
    l.Width = 0.0127;
  } else if (same_ascii(base, "LT_RECT")) {
    l.Type = OV3_LIGHT_AREA;
    l.Distribution = 6;
    l.Radius = 0.0254;
    if (sx) l.Length = std::fabs(sx->resval.rreal) * 24 * scale;
    if (sy) l.Width = std::fabs(sy->resval.rreal) * 12 * scale;
  } else {
    // Light blocks without a branch above, such as LT_DIR, are left unconverted.
    return 0;
  }
  l.Flags = (l.Flags | 0xC0) & ~0x20;
  int on = 1;
  // A light without key 99 keeps its default flag; a value that is present but is not the integer
  // 1 clears it.
  if (ac_xd_find_value(99, old) && (!old_int(99, old, &on) || on != 1)) l.Flags &= ~0x10;
  const resbuf* at = group(own, 10);
  const resbuf* ext = group(own, 210);
  double z[3] = {0, 0, 1};
  if (is_point(ext)) std::copy(ext->resval.rpoint, ext->resval.rpoint + 3, z);
  if (is_point(at)) {
    resbuf from{}, to{};
    from.restype = RT3DPOINT;
    std::copy(z, z + 3, from.resval.rpoint);
    to.restype = RTSHORT;
    to.resval.rint = 0;
    // Group 10 is in the coordinates set by the insert's normal, and passing that normal as the
    // source takes it to world. If this fails, the point is used as stored.
    if (acedTrans(at->resval.rpoint, &from, &to, 0, l.Location) != RTNORM)
      std::copy(at->resval.rpoint, at->resval.rpoint + 3, l.Location);
  }
  double c[3];
  if (old_point(100, old, c))
    for (int i = 0; i < 3; ++i) l.Color[i] = float(c[i]);
  // Without an old direction the light points against the insert's normal: 0 0 1 gives 0 0 -1.
  // ov_make_axes builds the other two axes from AxisZ, so the direction must be settled first.
  if (!old_point(102, old, l.AxisZ))
    for (int i = 0; i < 3; ++i) l.AxisZ[i] = -z[i];
  ov_make_axes(l.AxisZ, l.AxisX, l.AxisY, 0.0001);
  if (old_real(110, old, &v)) {
    l.Elec = float(v);
    // Flux follows from the old value at 17 per unit: 100 gives 1700.
    l.Flux = float(17 * v);
  }
  if (const WCHAR* name = old_text(200, old)) lstrcpynW(l.Name, name, 256);
  old_point(101, old, l.Target);
  // The insert must be tagged before it is read again, because the light's values are stored in
  // the chain fetched after the tagging.
  if (!tag_insert_as_light(e)) return 0;
  resbuf* data = acdbEntGetX(e, RegappRb());
  if (!data) return 0;
  store_basic_light_info(&light, data);
  acdbEntMod(data);
  acutRelRb(data);
  return 1;
}

// ---- Environment ----------------------------------------------------------------------------------------

void set_values(int key, const double* v) {
  if (const ov4::SettingRow* row = ov4::settings_row(key)) ov4::set_setting_values(*row, host_get_current_doc(), v);
}
void get_values(int key, double* v) {
  // Zeroed first, so a key without a settings row reads as 0 and not as garbage.
  v[0] = v[1] = v[2] = 0;
  if (const ov4::SettingRow* row = ov4::settings_row(key)) ov4::setting_values(*row, host_get_current_doc(), v);
}
void set_int_setting(int key, int value) {
  const double v[3] = {double(value), 0, 0};
  set_values(key, v);
}
int int_setting(int key) {
  double v[3];
  get_values(key, v);
  return int(v[0]);
}
void set_text_setting(int key, const WCHAR* text) {
  if (const ov4::SettingRow* row = ov4::settings_row(key)) ov4::set_setting_text(*row, host_get_current_doc(), text);
}

void degammaed(int key, const double* colour) {
  float c[3] = {float(colour[0]), float(colour[1]), float(colour[2])};
  ov_degamma_color(c);
  const double v[3] = {c[0], c[1], c[2]};
  set_values(key, v);
}

// The spherical background's corners: the heights and the centre angle, and the angle it spans.
void spherical_corners(resbuf* old, int image_flags) {
  double c0[3], c1[3];
  // Infinite or undefined angles are refused here, since they would spoil the turn count below.
  const bool corners = old_point(553, old, c0) && old_point(554, old, c1) && std::isfinite(c0[0]) &&
                       std::isfinite(c1[0]);
  double a0 = corners ? c0[0] : 0;
  const double a1 = corners ? c1[0] : 0;
  if (corners) {
    // a0 lowered by whole turns until it is no longer above a1, counted at once.
    if (a1 < a0) a0 -= std::ceil((a0 - a1) / kTwoPi) * kTwoPi;
    // Repeats one turn in case rounding left a0 just above a1. Worked through: a0 = 5 and a1 = 1
    // need one turn, so a0 becomes -1.283, the centre -0.142 and the span 2.283.
    if (a1 < a0) a0 -= kTwoPi;
    double m = (a0 + a1) / 2;
    if (m > kPi) m -= kTwoPi;
    const double v[3] = {c1[1], c0[1], m};
    set_values(1393, v);
  }
  int n = 0;
  // With image flag 0x2 the span comes from a repeat count instead of the corners: a count of 4
  // gives 1.5708, a quarter turn. A missing or non-positive count leaves the setting alone.
  if (image_flags & 0x2) {
    if (old_int(558, old, &n) && n > 0) {
      const double v[3] = {kTwoPi / n, 0, 0};
      set_values(1394, v);
    }
  } else if (corners) {
    const double v[3] = {a1 - a0, 0, 0};
    set_values(1394, v);
  }
}

}  // namespace

// ---- Base block name ----------------------------------------------------------------------------------

void ac_base_block_name(const WCHAR* name, char* out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  if (!name) return;
  std::vector<char> text(size_t(lstrlenW(name)) * 4 + 8, 0);
  if (!ov_wcstombs(name, text.data(), int(text.size()))) text[0] = 0;
  text.back() = 0;
  const int n = int(std::strlen(text.data()));
  int from = 0;
  // Searches from the end for the last prefix separator, so "A|LT_SPOT" and "HOUSE$0$LT_SPOT" both
  // give "LT_SPOT". A name that ends in $ gives an empty base name, and Walker does not enter such
  // a block.
  for (int i = n - 1; i >= 0; --i) {
    const char c = text[size_t(i)];
    const bool between = i > 0 && i + 1 < n && text[size_t(i) - 1] == '$' && text[size_t(i) + 1] == '$';
    if (c == '|' || (c == '$' && i > 0 && !between)) {
      from = i + 1;
      break;
    }
  }
  std::strncpy(out, text.data() + from, size_t(size) - 1);
  // strncpy writes no closing 0 when it has to cut the text, so it is set here.
  out[size - 1] = 0;
}

const ac_missing_library* ac_missing_libraries(void) { return g_missing; }

void ac_free_missing_libraries(void) {
  while (g_missing) {
    ac_missing_library* next = g_missing->next;
    ov_free(g_missing);
    g_missing = next;
  }
}

// ---- Steps --------------------------------------------------------------------------------------------

int ac_convert_units(void) {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  if (!doc) return 0;
  resbuf* holder = settings_holder();
  double v = 0, scale = kInch;
  // A value that is not a positive number has no scale of its own: the default stays.
  if (holder && old_real(150, holder, &v) && v > 0 && std::isfinite(v)) {
    // An old value of 100000 gives 0.0254 and 50000 gives 0.0508.
    const double s = (1 / (v * 0.00001)) * kInch;
    if (s > 0 && std::isfinite(s)) scale = s;
  }
  const int found = holder ? 1 : 0;
  acutRelRb(holder);
  static const double kScales[5] = {1.0, 0.001, 0.01, 0.0254, 0.3048};
  int code = 0;
  double factor = scale;
  for (int i = 0; i < 5; ++i)
    if (scale == kScales[i]) code = i, factor = 1;
  doc->units = code;
  doc->scale = scale;
  doc->inverse_scale = 1 / scale;
  ov4::doc_settings(doc)->unit_factor = factor;
  return found;
}

int ac_convert_layer_materials(void) {
  resbuf* holder = settings_holder();
  if (!holder) return 0;
  struct Job {
    std::string layer;
    std::u16string material, library;
  };
  std::vector<Job> jobs;
  GroupItems g(kOldLayerGroup, holder);
  for (;;) {
    const resbuf* items[3] = {g.peek(), nullptr, nullptr};
    // The group holds triples of layer, material and library. The first incomplete triple ends the
    // reading, since the items after it could no longer be matched up.
    if (!is_text(items[0])) break;
    g.take();
    items[1] = g.take();
    items[2] = g.take();
    if (!is_text(items[1]) || !is_text(items[2])) break;
    // The lookup serves only to skip layers that the drawing no longer has. An empty material name
    // is skipped as well, before its library could be reported as missing.
    if (resbuf* layer = acdbTblSearch(u"LAYER", items[0]->resval.rstring, 0)) {
      acutRelRb(layer);
      if (items[1]->resval.rstring[0]) {
        std::vector<char> name(size_t(lstrlenW(items[0]->resval.rstring)) * 4 + 8, 0);
        ov_wcstombs(items[0]->resval.rstring, name.data(), int(name.size()));
        name.back() = 0;
        const std::u16string library = library_name(items[2]->resval.rstring, true);
        note_library(library);
        jobs.push_back({name.data(), items[1]->resval.rstring, library});
      }
    }
  }
  acutRelRb(holder);
  // The assignments point into the strings of jobs and at one another, so this starts after the
  // last push_back, and list gets its full size at once. Growing either vector later would leave
  // dangling pointers.
  std::vector<ac_material_assignment> list(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    list[i].flags = OV4_ASSIGN_APPLY | OV4_ASSIGN_ONLY_IF_NONE;
    list[i].name = jobs[i].layer.data();
    list[i].material_name = jobs[i].material.data();
    list[i].library = jobs[i].library.data();
    list[i].next = i + 1 < jobs.size() ? &list[i + 1] : nullptr;
  }
  if (!list.empty()) ac_apply_layer_materials(list.data());
  return jobs.empty() ? 0 : 1;
}

int ac_convert_lights(void) {
  // Covers inserts found by the selection itself; block definitions are not walked for lights.
  Selection s(acutBuildList(-4, u"<AND", RTDXF0, u"INSERT", 2, u"LT_*", -4, u"AND>", RTNONE));
  if (!s.count) return 0;
  progress_title(1442);
  int converted = 0;
  for (int32_t i = 0; i < s.count; ++i) {
    progress_at(i, s.count);
    ads_name e;
    if (!s.entity(i, e)) continue;
    resbuf* own = acdbEntGet(e);
    resbuf* old = own ? acdbEntGetX(e, old_filter()) : nullptr;
    if (own && old) {
      char base[512];
      base_name_of(own, base, sizeof base);
      converted += light(e, own, old, base);
    }
    acutRelRb(old);
    acutRelRb(own);
  }
  return converted;
}

int ac_convert_object_data(void) {
  // The rule keeps the walk out of the blocks of old plants, so the parts of a plant symbol are
  // not converted one by one. An insert without old data is entered.
  Walker w{[](resbuf* old) { return !old || !ac_xd_find_value(kPlantMark, old); }, object_data, {}, 0, 0};
  return w.run(1443);
}

int ac_convert_plants(void) {
  Walker w{[](resbuf* old) { return !old || !ac_xd_find_value(kPlantMark, old); }, plant, {}, 0, 0};
  return w.run(1446);
}

int ac_convert_environment(void) {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  resbuf* old = doc ? settings_holder() : nullptr;
  if (!old) return 0;
  // 8 stands in for a missing key. It has none of the bits 0x1, 0x2 and 0x4 tested below, so such
  // a drawing gets just the solid background colour.
  int s = 8;
  old_int(501, old, &s);
  double c[3];
  if (s & 0x2) {
    set_int_setting(1351, int_setting(1351) | 0x2);
    if (old_point(520, old, c)) degammaed(1352, c);
    if (old_point(521, old, c)) degammaed(1353, c);
    double g[3];
    // The present values are loaded first, so a missing old one keeps what the document has. The
    // middle value is then the mean: 0.2 and 0.8 give 0.5.
    get_values(1355, g);
    old_real(526, old, &g[0]);
    old_real(525, old, &g[2]);
    g[1] = (g[0] + g[2]) / 2;
    set_values(1355, g);
  } else {
    set_int_setting(1351, int_setting(1351) | 0x1);
    double solid[3] = {0.196, 0.6, 0.8};
    old_point(500, old, solid);
    degammaed(1352, solid);
  }
  if (s & 0x1) {
    set_int_setting(1350, int_setting(1350) | 0x1);
    if (const WCHAR* file = old_text(550, old)) set_text_setting(1382, file);
    double opacity = 0;
    if (old_real(551, old, &opacity)) {
      const double v[3] = {opacity * 0.01, 0, 0};
      set_values(1383, v);
    }
    // Replaces the low three bits and keeps the rest. Old bits 0x10, 0x20 and 0x40 become 0x1, 0x2
    // and 0x4, so 0x21 gives flag 0x2 and projection 2, and spherical_corners then looks for the
    // repeat count.
    int flags = int_setting(1380) & ~0x7;
    if (s & 0x10) flags |= 0x1;
    if (s & 0x20) flags |= 0x2;
    if (s & 0x40) flags |= 0x4;
    set_int_setting(1380, flags);
    const int projection = s & 0x10 ? 0 : 2;
    set_int_setting(1381, projection);
    if (projection == 2) spherical_corners(old, flags);
  }
  if (s & 0x4) {
    set_int_setting(1350, int_setting(1350) | 0x8);
    double h[3] = {0, 0, 0};
    get_values(1360, h);
    old_real(585, old, &h[0]);
    set_values(1360, h);
    set_text_setting(1362, library_name(old_text(581, old), false).c_str());
    const WCHAR* material = old_text(580, old);
    set_text_setting(1361, material ? material : u"");
  }
  acutRelRb(old);
  return 1;
}

// ---- The conversion -----------------------------------------------------------------------------------

namespace {

INT_PTR CALLBACK steps_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // The position of a control in this list is its bit in the answer, so the order must match the
  // AC_CONVERT_ values. With the first and third checked, the word is 1 + 4 = 5.
  static const int kControls[5] = {1449, 1450, 1451, 1013, 1014};
  switch (msg) {
    case WM_INITDIALOG:
      // The caller's int is reached through this pointer when OK is pressed; Cancel leaves it
      // untouched.
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      ov_center_window(dlg);
      ov_init_window_text(dlg, ov4::string_table());
      for (int id : kControls) CheckDlgButton(dlg, id, BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: {
          int word = 0;
          for (int i = 0; i < 5; ++i)
            if (IsDlgButtonChecked(dlg, kControls[i]) == BST_CHECKED) word |= 1 << i;
          *reinterpret_cast<int*>(GetWindowLongPtrW(dlg, DWLP_USER)) = word;
          EndDialog(dlg, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        case 9: ov_help(1100); return TRUE;
      }
      break;
  }
  return FALSE;
}

INT_PTR CALLBACK missing_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      ov_center_window(dlg);
      ov_init_window_text(dlg, ov4::string_table());
      for (const ac_missing_library* m = g_missing; m; m = m->next)
        SendDlgItemMessageW(dlg, 1240, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m->name));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 1);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

int ac_convert_previous_drawing(HWND parent) {
  // Called for its side effect: it registers the old application name, so the reads that filter on
  // it work.
  old_filter();
  acdbRegApp(u"Orvista3");
  int word = ov4::conversion_preset();
  int result = 0;
  if (word) {
    // A preset skips the dialog and is cleared at once, so it applies to a single run.
    ov4::conversion_preset() = 0;
  } else {
    result = ov_DialogBoxParam(ov4::resource_module(), 182, parent, steps_proc, reinterpret_cast<LPARAM>(&word)) == 1;
    if (!result) word = 0;
  }
  if (word) {
    // Comes before the steps because the lights take their sizes from the document's scale. It
    // runs whichever steps were chosen.
    ac_convert_units();
    open_progress();
    if (word & AC_CONVERT_LAYER_MATERIALS) ac_convert_layer_materials();
    if (word & AC_CONVERT_LIGHTS) ac_convert_lights();
    if (word & AC_CONVERT_OBJECT_DATA) ac_convert_object_data();
    if (word & AC_CONVERT_ENVIRONMENT) ac_convert_environment();
    if (word & AC_CONVERT_PLANTS) ac_convert_plants();
    // The units and environment settings were changed in the document object, so it is stored
    // once, after the last step.
    ac_store_doc(host_get_current_doc());
  }
  if (g_missing) {
    ov_DialogBoxParam(ov4::resource_module(), 205, parent, missing_proc, 0);
    ac_free_missing_libraries();
  }
  return result;
}

int ac_run_conversion_request(HWND window) {
  HWND main = adsw_acadMainWnd();
  // Both states are noted before they are changed, so that the end can restore them as found.
  // Meanwhile the main window is enabled for the dialogs it will own, and the calling window is
  // blocked.
  const BOOL main_enabled = main ? IsWindowEnabled(main) : FALSE;
  const BOOL window_enabled = window ? IsWindowEnabled(window) : FALSE;
  if (main) EnableWindow(main, TRUE);
  if (window) EnableWindow(window, FALSE);
  const int result = ac_host_request(800, main);
  // ac_convert_previous_drawing opens the progress window but does not close it, so that is done
  // here, after the request returns.
  close_progress();
  if (main) EnableWindow(main, main_enabled);
  if (window) EnableWindow(window, window_enabled);
  return result;
}
