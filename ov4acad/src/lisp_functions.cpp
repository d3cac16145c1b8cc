// The render host's AutoLISP functions other than the decal pair: keyed values on entities and on
// the settings block, the render camera, layer and colour materials, light and plant tags, scheme
// files and the module's switches, with the one error report they share.
#include "lisp_functions.h"

#include "acdbads.h"
#include "aced.h"
#include "hidden_block.h"
#include "host_parts.h"
#include "render_windows.h"
#include "ov3/colour.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/raytrace.h"
#include "ov3/screen_frustum.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/materials.h"
#include "ov4acad/model_load.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/xdata.h"

#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace ov4 {
namespace {

const WCHAR kInfoBlock[] = u"OV3_INFO";
constexpr double kGamma = 2.2, kInverseGamma = 0.45454545;
constexpr int kMessageUnits = 255;
constexpr int kSolutionFlag = 0x2;  // document flag: a radiosity solution is loaded
constexpr int kCameraFlag = 0x80;   // document flag: the document holds a camera view

// ---- Arguments ----------------------------------------------------------------------------------

bool is_point(int type) { return type == RT3DPOINT || type == RTPOINT; }

// Takes the next argument when it has the type: 0, or the error code (1 missing, 2 other type).
int take(const resbuf*& p, int type, const resbuf** out) {
  if (!p) return 1;
  if (p->restype != type && !(type == RT3DPOINT && is_point(p->restype))) return 2;
  *out = p;
  p = p->rbnext;
  return 0;
}

void point_of(const resbuf* r, double out[3]) {
  out[0] = r->resval.rpoint[0];
  out[1] = r->resval.rpoint[1];
  out[2] = r->restype == RTPOINT ? 0.0 : r->resval.rpoint[2];
}

int count(const resbuf* p) {
  int n = 0;
  for (; p; p = p->rbnext) ++n;
  return n;
}

// The first argument as an integer, or false (missing or another type).
bool int_arg(int* out) {
  const resbuf* a = acedGetArgs();
  if (!a || a->restype != RTSHORT) return false;
  *out = a->resval.rint;
  return true;
}

// Text for the host's 8-bit interfaces: false when it has more than max_bytes bytes or a
// character the code page lacks (it would name something else).
bool to_code_page(const WCHAR* text, size_t max_bytes, std::string& out) {
  out = utf16_to_ansi(text);
  return out.size() <= max_bytes && ansi_to_utf16(out) == std::u16string_view(text);
}

bool fits(const WCHAR* text, int max_units) { return lstrlenW(text) <= max_units; }

// Runs the exit step on every way out of a handler that ran the entry step.
struct Entered {
  Entered() { enter_ov(); }
  ~Entered() { leave_ov(); }
  Entered(const Entered&) = delete;
  Entered& operator=(const Entered&) = delete;
};

// ---- The error message --------------------------------------------------------------------------

// The message from its format: the first integer conversion takes the code and the string
// conversions the code's text and the extra text, in that order; "%%" is a percent sign and any
// other conversion is kept as written, so a format read from the string file cannot reach for
// arguments that are not there.
std::u16string format_message(const WCHAR* format, int code, const WCHAR* text, const WCHAR* extra) {
  std::u16string out;
  bool code_used = false;
  int texts_used = 0;
  for (const WCHAR* f = format; *f; ++f) {
    if (*f != u'%') {
      out += *f;
      continue;
    }
    const WCHAR c = f[1];
    if (c == u'%') {
      out += u'%';
      ++f;
    } else if ((c == u'i' || c == u'd') && !code_used) {
      out += utf8_to_utf16(std::to_string(code));
      code_used = true;
      ++f;
    } else if ((c == u's' || c == u'S') && texts_used < 2) {
      out += texts_used++ == 0 ? text : extra;
      ++f;
    } else {
      out += u'%';
    }
  }
  return out;
}

bool errors_suppressed() {
  resbuf* v = nullptr;
  acedGetSym(u"ov_suppress_error", &v);
  const bool on = v && ((v->restype == RTSHORT && v->resval.rint != 0) || (v->restype == RTLONG && v->resval.rlong != 0));
  acutRelRb(v);
  return on;
}

// ---- Keyed values -------------------------------------------------------------------------------

double clamp(double v, const ac_key_row& k, int i) {
  if ((k.flags & kKeyClampMin) && v < k.minimum[i]) v = k.minimum[i];
  if ((k.flags & kKeyClampMax) && v > k.maximum[i]) v = k.maximum[i];
  return v;
}

// Sets the value into the chain by the key's kind; false when the value has another kind.
bool set_value(const ac_key_row& k, const resbuf* value, resbuf* chain) {
  switch (k.kind) {
    case RTSHORT: {
      if (value->restype != RTSHORT) return false;
      const double v = clamp(value->resval.rint, k, 0);
      return ac_xd_set(k.key, chain, acutBuildList(1070, short(int(v)), RTNONE));
    }
    case RTREAL:
      if (value->restype != RTREAL) return false;
      return ac_xd_set(k.key, chain, acutBuildList(1040, clamp(value->resval.rreal, k, 0), RTNONE));
    case RTSTR:
      if (value->restype != RTSTR) return false;
      return ac_xd_set_string(k.key, chain, value->resval.rstring ? value->resval.rstring : u"");
    default: {
      if (!is_point(value->restype)) return false;
      double p[3];
      point_of(value, p);
      for (int i = 0; i < 3; ++i) {
        p[i] = clamp(p[i], k, i);
        if (k.flags & kKeyGamma) p[i] = std::pow(p[i], kGamma);
      }
      return ac_xd_set(k.key, chain, acutBuildList(k.group_code, p, RTNONE));
    }
  }
}

// The entity of the first argument and its "Orvista3" data: 0, or the error code.
int read_entity(const resbuf*& p, ads_name ent, resbuf** chain) {
  const resbuf* e = nullptr;
  if (const int c = take(p, RTENAME, &e)) return c;
  ads_name_set(e->resval.rlname, ent);
  *chain = acdbEntGetX(ent, RegappRb());
  return *chain ? 0 : 5;
}

// The key argument's row: 0, or the error code.
int read_key(const resbuf*& p, const ac_key_row** row) {
  const resbuf* k = nullptr;
  if (const int c = take(p, RTSHORT, &k)) return c;
  *row = ac_find_key(k->resval.rint);
  return *row ? 0 : 4;
}

// (ename key value) set on the entity, or on the settings block when block is set (its record
// redefined and the document's settings read again, the caller inside the entry and exit steps).
// True when set; otherwise the error is reported and *answer holds the handler's result.
bool keyed_set(const resbuf* p, bool block, int* answer) {
  ads_name ent;
  resbuf* chain = nullptr;
  const ac_key_row* k = nullptr;
  int code = read_entity(p, ent, &chain);
  if (!code) code = read_key(p, &k);
  if (!code && !p) code = 1;
  if (!code && !set_value(*k, p, chain)) code = 2;
  if (!code) {
    const bool written = block ? redefine_hidden_block(kInfoBlock, chain) == 1 : acdbEntMod(chain) == RTNORM;
    if (!written) code = 5;
  }
  acutRelRb(chain);
  if (code) {
    *answer = ac_lisp_error(code);
    return false;
  }
  if (block) {
    // The document follows what was written (its view keeps its axes) before the key's action
    // runs, so that the action's result (the units' scale) is not read over again.
    if (_OV3_DOCUMENT* doc = host_get_current_doc()) ac_read_doc(doc, 1);
    if (k->after_set) k->after_set();
  } else if (k->after_set) {
    Entered in;
    k->after_set();
  }
  *answer = acedRetT();
  return true;
}

int keyed_get(const resbuf* p) {
  ads_name ent;
  resbuf* chain = nullptr;
  const ac_key_row* k = nullptr;
  int code = read_entity(p, ent, &chain);
  if (!code) code = read_key(p, &k);
  if (code) {
    acutRelRb(chain);
    return ac_lisp_error(code);
  }
  int answer = RTNORM;
  switch (k->kind) {
    case RTSHORT: {
      int v = 0;
      answer = ac_xd_get_int(k->key, chain, &v, 0) ? acedRetInt(v) : acedRetNil();
      break;
    }
    case RTREAL: {
      double v = 0;
      answer = ac_xd_get_real(k->key, chain, &v, 0) ? acedRetReal(v) : acedRetNil();
      break;
    }
    case RTSTR: {
      WCHAR text[512];
      answer = ac_xd_get_string(k->key, chain, text, 512) ? acedRetStr(text) : acedRetNil();
      break;
    }
    default: {
      static const double kOrigin[3] = {0, 0, 0};
      double v[3];
      if (!ac_xd_get_point(k->key, chain, v, kOrigin)) {
        answer = acedRetNil();
        break;
      }
      // A drawing may hold a negative component, which has no gamma-encoded value.
      if (k->flags & kKeyGamma)
        for (double& c : v) c = c > 0 ? std::pow(c, kInverseGamma) : 0.0;
      answer = acedRetPoint(v);
      break;
    }
  }
  acutRelRb(chain);
  return answer;
}

// ---- Tags ---------------------------------------------------------------------------------------

bool is_insert(resbuf* chain) {
  for (const resbuf* r = chain; r; r = r->rbnext)
    if (r->restype == 0) return r->resval.rstring && lstrcmpW(r->resval.rstring, u"INSERT") == 0;
  return false;
}

// (ename on) tags a block reference for the application, or removes the tag; the render host's
// own key follows (lights: 2000 made 1 when not above 0, -1 when off; plants: 3199 1 or 0).
int tag(const WCHAR* app, bool light) {
  const resbuf* p = acedGetArgs();
  const resbuf *e = nullptr, *on = nullptr;
  int code = take(p, RTENAME, &e);
  if (!code) code = take(p, RTSHORT, &on);
  if (code) return ac_lisp_error(code);
  resbuf* chain = acdbEntGetX(e->resval.rlname, RegappRb());
  if (!chain) return ac_lisp_error(5);
  if (!is_insert(chain)) {
    acutRelRb(chain);
    return ac_lisp_error(12);
  }
  const bool tagged = on->resval.rint != 0;
  const auto set_int = [&](int key, int v) { ac_xd_set(key, chain, acutBuildList(1070, short(v), RTNONE)); };
  if (light) {
    int kind = 0;
    if (!tagged) set_int(2000, -1);
    else if (!ac_xd_get_int(2000, chain, &kind, 0) || kind <= 0) set_int(2000, 1);
  } else {
    set_int(3199, tagged ? 1 : 0);
  }
  acdbRegApp(app);
  // The application's data replaces what the entity held of it; none removes it.
  ac_rb_append(chain, tagged ? acutBuildList(1001, app, 1070, 2000, 1070, 1, RTNONE) : acutBuildList(1001, app, RTNONE));
  const int written = acdbEntMod(chain);
  acutRelRb(chain);
  return written == RTNORM ? acedRetT() : ac_lisp_error(5);
}

// ---- Materials ----------------------------------------------------------------------------------

// The host reads a layer's names into buffers of 1023 and 255 characters, terminator included:
// longer names would come back cut.
constexpr size_t kLayerBytes = 255;
constexpr int kMaterialUnits = 1022, kLibraryUnits = 254;

int answer_pair(const WCHAR* material, const WCHAR* library) {
  resbuf* list = acutBuildList(RTSTR, material ? material : u"", RTSTR, library ? library : u"", RTNONE);
  const int r = acedRetList(list);
  acutRelRb(list);
  return r;
}

}  // namespace

// ---- The error report ---------------------------------------------------------------------------

int ac_lisp_error(int code, const WCHAR* extra) {
  const WCHAR* format = ac_text(5700);
  const WCHAR* text = ac_text(5700 + code);
  std::u16string message = format_message(format ? format : u"%i: %s %s", code, text ? text : u"", extra ? extra : u"");
  if (message.size() > kMessageUnits) message.resize(kMessageUnits);
  resbuf* m = acutBuildList(RTSTR, message.c_str(), RTNONE);
  acedPutSym(u"ov_errormsg", m);
  acutRelRb(m);
  resbuf* c = acutBuildList(RTSHORT, short(code), RTNONE);
  acedPutSym(u"ov_errorcode", c);
  acutRelRb(c);
  if (!errors_suppressed()) acutPrintf(u"\n%s\n", message.c_str());
  return acedRetNil();
}

// ---- Settings and keyed values ------------------------------------------------------------------

int ads_ov3_setent() {
  const resbuf* args = acedGetArgs();
  if (!args) return ac_lisp_error(1);
  int answer = RTNORM;
  keyed_set(args, false, &answer);
  return answer;
}

int ads_ov3_getent() {
  const resbuf* args = acedGetArgs();
  if (!args) return ac_lisp_error(1);
  return keyed_get(args);
}

int ads_ov3_setvar() {
  resbuf* args = acedGetArgs();
  if (!args) return ac_lisp_error(1);
  Entered in;
  ac_ignore_changes(1);
  int answer = RTNORM;
  ads_name rec;
  if (acdbTblObjName(u"BLOCK", kInfoBlock, rec) != RTNORM) {
    answer = ac_lisp_error(5);
  } else {
    resbuf block{};
    block.restype = RTENAME;
    ads_name_set(rec, block.resval.rlname);
    block.rbnext = args;
    keyed_set(&block, true, &answer);
  }
  ac_ignore_changes(0);
  return answer;
}

int ads_ov3_getvar() {
  resbuf* args = acedGetArgs();
  if (!args) return ac_lisp_error(1);
  Entered in;
  ac_ignore_changes(1);
  ac_store_doc(host_get_current_doc());
  ac_ignore_changes(0);
  ads_name rec;
  if (acdbTblObjName(u"BLOCK", kInfoBlock, rec) != RTNORM) return ac_lisp_error(5);
  resbuf block{};
  block.restype = RTENAME;
  ads_name_set(rec, block.resval.rlname);
  block.rbnext = args;
  return keyed_get(&block);
}

// ---- The render camera --------------------------------------------------------------------------

int ads_ov3_setview() {
  const resbuf* p = acedGetArgs();
  const resbuf *camera = nullptr, *target = nullptr, *r = nullptr;
  int code = take(p, RT3DPOINT, &camera);
  if (!code) code = take(p, RT3DPOINT, &target);
  double lens = 35.0, twist = 0.0;
  int projection = 2;
  if (!code && p) code = take(p, RTREAL, &r), lens = code ? lens : r->resval.rreal;
  if (!code && p) code = take(p, RTSHORT, &r), projection = code ? projection : r->resval.rint;
  if (!code && p) code = take(p, RTREAL, &r), twist = code ? twist : r->resval.rreal;
  if (code) return ac_lisp_error(code);
  Entered in;
  _OV3_DOCUMENT* doc = host_get_current_doc();
  if (!doc) return acedRetNil();
  _OV3_RENDER_VIEW& v = doc->views[0];
  ov4::render_window_flags().view_changed.store(1);
  point_of(camera, v.model_eye);
  point_of(target, v.model_target);
  double length = 0;
  for (int i = 0; i < 3; ++i) {
    v.eye[i] = v.model_eye[i] * doc->scale - doc->origin[i];
    v.target[i] = v.model_target[i] * doc->scale - doc->origin[i];
    v.back[i] = v.eye[i] - v.target[i];
    length += v.back[i] * v.back[i];
  }
  length = std::sqrt(length);
  if (length != 0)
    for (double& c : v.back) c /= length;
  ov_make_axes(v.back, v.across, v.up, 1e-7);
  v.lens = lens;
  v.projection = doc->views[1].projection = projection;
  if (twist != 0) {
    const double c = std::cos(twist), s = std::sin(twist);
    for (int i = 0; i < 3; ++i) {
      const double x = v.across[i], y = v.up[i];
      v.across[i] = x * c - y * s;
      v.up[i] = x * s + y * c;
    }
  }
  ov_document_set_flags(doc, kCameraFlag, true);
  ac_ignore_changes(1);
  ac_store_doc(doc);
  ac_ignore_changes(0);
  view_reread_mark() = 1;
  return acedRetT();
}

int ads_ov3_getview() {
  Entered in;
  const _OV3_DOCUMENT* doc = host_get_current_doc();
  if (!doc) return acedRetNil();
  const _OV3_RENDER_VIEW& v = doc->views[0];
  double dir[3], length = 0;
  for (int i = 0; i < 3; ++i) dir[i] = v.model_eye[i] - v.model_target[i], length += dir[i] * dir[i];
  length = std::sqrt(length);
  if (length != 0)
    for (double& c : dir) c /= length;
  double a[3], b[3];
  ov_make_axes(dir, a, b, 1e-9);
  const double twist = std::atan2(a[0] * v.up[0] + a[1] * v.up[1] + a[2] * v.up[2],
                                  b[0] * v.up[0] + b[1] * v.up[1] + b[2] * v.up[2]);
  resbuf* list = acutBuildList(RT3DPOINT, v.model_eye, RT3DPOINT, v.model_target, RTREAL, v.lens, RTSHORT,
                               short(doc->views[1].projection), RTREAL, twist, RTNONE);
  const int r = acedRetList(list);
  acutRelRb(list);
  return r;
}

// ---- Layer and colour materials -----------------------------------------------------------------

int ads_ov3_set_layermat() {
  const resbuf* p = acedGetArgs();
  if (count(p) < 3) return ac_lisp_error(1);
  const resbuf *layer = nullptr, *material = nullptr, *library = nullptr;
  int code = take(p, RTSTR, &layer);
  if (!code) code = take(p, RTSTR, &material);
  if (!code) code = take(p, RTSTR, &library);
  std::string layer8;
  if (!code && (!to_code_page(layer->resval.rstring, kLayerBytes, layer8) ||
                !fits(material->resval.rstring, kMaterialUnits) || !fits(library->resval.rstring, kLibraryUnits)))
    code = 2;
  if (code) return ac_lisp_error(code);
  Entered in;
  // A layer the drawing does not have cannot be read.
  if (!host_attach_material_to_layer(layer8.c_str(), material->resval.rstring, library->resval.rstring))
    return ac_lisp_error(5);
  return acedRetT();
}

int ads_ov3_get_layermat() {
  const resbuf* p = acedGetArgs();
  const resbuf* layer = nullptr;
  int code = take(p, RTSTR, &layer);
  std::string layer8;
  if (!code && !to_code_page(layer->resval.rstring, kLayerBytes, layer8)) code = 2;
  if (code) return ac_lisp_error(code);
  Entered in;
  WCHAR material[kMaterialUnits + 1] = u"", library[kLibraryUnits + 1] = u"";
  if (!host_get_layer_material(layer8.c_str(), material, library)) material[0] = library[0] = 0;
  return answer_pair(material, library);
}

int ads_ov3_setcolor() {
  const resbuf* p = acedGetArgs();
  if (count(p) < 3) return ac_lisp_error(1);
  const resbuf *index = nullptr, *material = nullptr, *library = nullptr;
  int code = take(p, RTSHORT, &index);
  if (!code) code = take(p, RTSTR, &material);
  if (!code) code = take(p, RTSTR, &library);
  if (!code && (index->resval.rint < 1 || index->resval.rint > 255)) code = 4;
  if (!code && (!fits(material->resval.rstring, kMaterialUnits) || !fits(library->resval.rstring, kLibraryUnits)))
    code = 2;
  if (code) return ac_lisp_error(code);
  Entered in;
  ac_material_assignment table[256] = {};
  host_get_color_table(table);
  ac_material_assignment& cell = table[index->resval.rint];
  ov_free(cell.material_name);
  ov_free(cell.library);
  cell.material_name = ov_dupestring(material->resval.rstring);
  cell.library = ov_dupestring(library->resval.rstring);
  const int saved = host_save_color_table(table);
  for (ac_material_assignment& c : table) {
    ov_free(c.material_name);
    ov_free(c.library);
  }
  return saved ? acedRetT() : ac_lisp_error(5);
}

int ads_ov3_getcolor() {
  const resbuf* p = acedGetArgs();
  const resbuf* index = nullptr;
  int code = take(p, RTSHORT, &index);
  if (!code && (index->resval.rint < 1 || index->resval.rint > 255)) code = 2;
  if (code) return ac_lisp_error(code);
  Entered in;
  ac_material_assignment table[256] = {};
  host_get_color_table(table);
  const ac_material_assignment& cell = table[index->resval.rint];
  const int r = answer_pair(cell.material_name, cell.library);
  for (ac_material_assignment& c : table) {
    ov_free(c.material_name);
    ov_free(c.library);
  }
  return r;
}

// ---- Tags ---------------------------------------------------------------------------------------

int ads_ov3_taglight() { return tag(u"OV3_LIGHT", true); }
int ads_ov3_tagplant() { return tag(u"OV3_PLANT", false); }

// ---- Switches and document values ---------------------------------------------------------------

int ads_ov3_force_reload() {
  int v = 0;
  if (int_arg(&v)) force_reload_switch() = v != 0;
  return acedRetNil();
}

int ads_ov3_select_objects() {
  int v = 0;
  if (int_arg(&v)) {
    // The selection made last is the one the passes take.
    ads_name previous;
    if (v != 0 && acedSSGet(u"_P", nullptr, nullptr, nullptr, previous) == RTNORM) {
      ac_set_render_selection(1, previous);
    } else {
      ac_set_render_selection(v != 0, nullptr);
    }
  }
  return acedRetNil();
}

int ads_ov3_loadscheme() {
  const resbuf* p = acedGetArgs();
  const resbuf *file = nullptr, *sections = nullptr;
  int code = take(p, RTSTR, &file);
  if (!code) code = take(p, RTSHORT, &sections);
  std::string name8;
  if (!code && !to_code_page(file->resval.rstring, 255, name8)) code = 2;
  if (code) return ac_lisp_error(code);
  const auto read = host_parts().read_scheme;
  if (!read) return acedRetNil();
  FILE* f = ac_wfopen(file->resval.rstring, u"rb");
  if (!f) return acedRetNil();
  int done = 0;
  {
    Entered in;
    done = read(f, sections->resval.rint);
  }
  std::fclose(f);
  return done ? acedRetT() : acedRetNil();
}

int ads_ov3_savescheme() {
  const resbuf* p = acedGetArgs();
  const resbuf* file = nullptr;
  int code = take(p, RTSTR, &file);
  std::string name8;
  if (!code && !to_code_page(file->resval.rstring, 511, name8)) code = 2;
  if (code) return ac_lisp_error(code);
  const auto write = host_parts().write_scheme;
  if (!write) return acedRetNil();
  FILE* f = ac_wfopen(file->resval.rstring, u"wb");
  if (!f) return acedRetNil();
  int done = 0;
  {
    Entered in;
    done = write(f);
  }
  return std::fclose(f) == 0 && done ? acedRetT() : acedRetNil();
}

int ads_ov3_lock_toneop() {
  int v = 0;
  int_arg(&v);
  Entered in;
  if (_OV3_DOCUMENT* doc = host_get_current_doc()) {
    if (v == 1) doc->views[1].tone_flags |= 0x1;
    else doc->views[1].tone_flags &= ~0x1;
  }
  return acedRetT();
}

int ads_ov3_ignore_changes() {
  int v = 0;
  int_arg(&v);
  ac_ignore_changes(v != 0 ? 1 : 0);
  return acedRetT();
}

int ads_ov3_version() {
  const int* v = module_version();
  resbuf* list = acutBuildList(RTSHORT, short(v[0]), RTSHORT, short(v[1]), RTSHORT, short(v[2]), RTNONE);
  const int r = acedRetList(list);
  acutRelRb(list);
  return r;
}

int ads_ov3_method() {
  int v = 0;
  if (!int_arg(&v)) return acedRetNil();
  Entered in;
  _OV3_DOCUMENT* doc = host_get_current_doc();
  if (!doc) return acedRetNil();
  doc->render_method = std::clamp(v, 0, 2);
  control_refresh_flag() = 1;
  return acedRetInt(doc->render_method);
}

int ads_ov3_gamma() {
  const resbuf* a = acedGetArgs();
  if (!a || a->restype != RTREAL) return acedRetNil();
  // The display tables follow the value handed over, so they get the one that is kept.
  ov_change_simple_rt_gamma(a->resval.rreal < 1.0 ? 1.0 : a->resval.rreal);
  return acedRetReal(ov_simple_rt_gamma());
}

int ads_ov3_frame() {
  const resbuf* a = acedGetArgs();
  Entered in;
  _OV3_DOCUMENT* doc = host_get_current_doc();
  if (!a) return doc ? acedRetInt(doc->frame) : acedRetNil();
  if (a->restype != RTSHORT || !doc) return acedRetNil();
  doc->frame = std::max<int>(a->resval.rint, 0);
  return acedRetT();
}

int ads_ov3_calibration_mode() {
  int v = 0;
  if (!int_arg(&v)) return acedRetNil();
  ov_set_calibration_frame(std::clamp(v, 0, 1));
  return acedRetT();
}

int ads_toneop() {
  int v = 0;
  if (!int_arg(&v)) return acedRetNil();
  Entered in;
  _OV3_DOCUMENT* doc = host_get_current_doc();
  if (!doc) return acedRetNil();
  doc->views[0].tone_operator = doc->views[1].tone_operator = v;
  return acedRetInt(doc->views[1].tone_operator);
}

int ads_use_screen_buffer() {
  int v = 0;
  if (!int_arg(&v)) return acedRetNil();
  return acedRetInt(ov_use_screen_buffer(v));
}

int ads_ov3_ov2convert() {
  Entered in;
  const _OV3_DOCUMENT* doc = host_get_current_doc();
  if (doc && (ov_document_flags(doc) & kSolutionFlag)) return ac_lisp_error(11);
  int preset = 0;
  conversion_preset() = int_arg(&preset) ? preset : 0;
  if (const auto run = host_parts().run_dialog_session) run(12);
  return acedRetVoid();
}

}  // namespace ov4
