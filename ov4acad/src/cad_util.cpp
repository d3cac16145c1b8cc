/*
 * Wraps the AutoCAD calls that the rest of the module uses for prompts, entities, layers, system
 * variables and block inserts, and keeps the table of replaceable functions, g_parts. The table is
 * filled from defaults and then handed to each installer, and the helpers below reach dialogs,
 * settings and the drawing scale through it. Picks are made in user coordinates and handed back in
 * world coordinates. Saved system variables, the rectangle being dragged, the message table and
 * the base mesh size live in single static slots, so a save must be followed by its restore before
 * the next save.
 */
#include "ov4acad/cad_util.h"

#include "acdbads.h"
#include "ov4acad/batch_jobs.h"
#include "ov4acad/batch_runner.h"
#include "ov4acad/sun_studies.h"
#include "ov4acad/diagnostic_run.h"
#include "ov4acad/clip_planes.h"
#include "ov4acad/reactors.h"
#include "ov4acad/views.h"
#include "ov4acad/binary_data.h"
#include "ov4acad/custom_capture.h"
#include "ov4acad/panorama_entity.h"
#include "ov4acad/panorama_dialogs.h"
#include "ov4acad/panorama_render.h"
#include "acdocman.h"
#include "aced.h"
#include "dbmain.h"
#include "control_menus.h"
#include "host_parts.h"
#include "ov4acad/settings_files.h"
#include "analysis_page.h"
#include "launcher_page.h"
#include "radiosity_run.h"
#include "rt_driver.h"
#include "viewport_image.h"
#include "render_windows.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/model_load.h"
#include "ov4acad/old_materials.h"
#include "ov4acad/previous_drawings.h"
#include "ov4acad/scene_export.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"
#include "ov4acad/zones.h"
#include "ov4acad/lights_dialog.h"
#include "ov4acad/search_paths_dialog.h"
#include "ov4acad/spherical_settings.h"
#include "ov4acad/statistics_sheet.h"
#include "ov4acad/walkabout.h"
#include "settings_keys.h"
#include "ov3/strings.h"
#include "ov3/sys.h"

#include <win32/files.h>
#include <win32/user.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Lengths and normal components below this count as zero in the picks. It is an absolute limit in
// drawing units and does not scale with the model.
constexpr double kTiny = 1e-10;
constexpr int kFacetTolKey = 1042;
constexpr int kMeshParamKey = 1210;  // 1210..1212
constexpr int kFloorElevationKey = 1020;

const WCHAR** g_strings = nullptr;
// Written by ac_compute_mesh_sizes and zero until that has run. There is one value for the module,
// not one for each document.
double g_base_mesh = 0;

// ---- The module's own stand-in for parts still to come ---------------------------------------

// The settings of the current render document by key, through the settings store's table.
double current_setting(int key, double dflt) {
  // A setting may hold up to three values and this gives the first. A key without a row, or a row
  // whose values cannot be had, gives the caller's default.
  const ov4::SettingRow* row = ov4::settings_row(key);
  double v[3];
  return row && ov4::setting_values(*row, host_get_current_doc(), v) ? v[0] : dflt;
}

// Defaults are set first and the installers run after them, so an installer's assignment wins over
// a default for the same member. The result reaches g_parts only when this function returns, so
// whatever has to end up in the table must be written to p.
ov4::HostParts memory_parts() {
  ov4::HostParts p{};
  p.doc_real = current_setting;
  // The value goes in as the first of three with the other two zero. A key that has no row is
  // ignored without any sign to the caller.
  p.set_doc_real = [](int key, double value) {
    const double v[3] = {value, 0, 0};
    if (const ov4::SettingRow* row = ov4::settings_row(key)) ov4::set_setting_values(*row, host_get_current_doc(), v);
  };
  // With no current document the scale is 1, so sizes multiplied by it stay in drawing units.
  p.drawing_scale = [] {
    const _OV3_DOCUMENT* doc = host_get_current_doc();
    return doc ? doc->scale : 1.0;
  };
  p.height_dialog = [](const WCHAR* title, double* height) {
    return ac_ask_elevation(adsw_acadMainWnd(), height, title);
  };
  // size must have room for two doubles; the dialog gets a pointer to each of them separately.
  p.height_size_dialog = [](const WCHAR* title, double* height, double* size) {
    return ac_ask_elevation_and_dimensions_default(adsw_acadMainWnd(), height, &size[0], &size[1], title);
  };
  p.read_drawing_settings = [](_OV3_DOCUMENT* doc) { ac_read_doc(doc, 0); };
  p.read_lighting_zones = [](_OV3_DOCUMENT*) { ac_init_zones(); };
  p.entered_document = [](_OV3_DOCUMENT*) {};
  p.register_classes = [] {
    ac_register_binary_data_class();
    ov_init_panorama_object();
  };
  p.unregister_classes = [] {
    ac_unregister_binary_data_class();
    ov_remove_panorama_object();
  };
  p.inserts_to_panoramas = ov4::inserts_to_panoramas;
  p.panoramas_to_inserts = ov4::panoramas_to_inserts;
  p.control_command = [] {};
  p.set_reactors = [] { ov_acad_set_reactors(); };
  p.remove_reactors = ov_acad_remove_reactors;
  p.choose_units = [](_OV3_DOCUMENT* doc) { return ac_choose_units(adsw_acadMainWnd(), doc); };
  p.free_module_records = [] { ac_free_capture_records(); };
  p.init_table_reader = ac_init_old_material_reader;
  p.import_old_material_library = [](HWND window) { ac_import_old_material_library(window); };
  p.export_scene = ac_tarnik_export;
  // Views and clipping planes.
  p.get_current_view = ac_current_view_for_scene;
  p.get_name_view_params = ac_named_view_for_scene;
  p.get_clip_planes_ss = ac_select_clip_planes;
  // The windows are looked up in host_parts() at the time of the call, not in p, so dialogs
  // entered after this table was built are found too. A number without an entry gives IDCANCEL,
  // which a caller sees as a cancelled dialog. Testing e.open skips page entries, whose dialog
  // number is 0.
  p.loop_dialog = [](int number, HWND parent) {
    for (const ov4::HostParts::WindowEntry& e : ov4::host_parts().windows)
      if (e.open && e.loop_dialog == number) return e.open(parent);
    return IDCANCEL;
  };
  // Testing e.procedure skips the loop dialogs, whose template is 0. Null means that no page with
  // this template has been entered.
  p.page_procedure = [](int template_id) -> DLGPROC {
    for (const ov4::HostParts::WindowEntry& e : ov4::host_parts().windows)
      if (e.procedure && e.page_template == template_id) return e.procedure;
    return nullptr;
  };
  ov4::install_control_window(p);
  ov4::install_render_windows(p);
  ov4::install_control_menus(p);
  ov4::install_viewport_image(p);
  ov4::install_rt_settings(p);
  ov4::install_settings_files(p);
  ov4::install_rt_page(p);
  ov4::install_rt_driver(p);
  ov4::install_radiosity_run(p);
  ov4::install_panorama_dialogs(p);
  ov4::install_lights_dialog(p);
  ov4::install_analysis_page(p);
  ov4::install_panorama_render(p);
  ov4::install_material_assignment(p);
  ov4::install_plant_dialogs(p);
  ov4::install_object_properties_sheet(p);
  ov4::install_launcher_page(p);
  ov4::install_animation_paths(p);
  ov4::install_animation_list(p);
  // Batch jobs: the batch command and the control window's jobs dialog.
  ov4::install_batch_runner(p);
  // Sun studies: the control window's list of them and their rendering.
  ov4::install_sun_studies(p);
  // The diagnostic run's steps.
  ov4::install_diagnostic_run(p);
  // The control window's options, statistics and outside-program dialogs.
  ov4::install_search_paths_dialog(p);
  ov4::install_statistics_sheet(p);
  ov4::install_spherical_settings(p);
  ov4::install_walkabout(p);
  return p;
}

// Built during static initialisation, so memory_parts and the installers it calls run before any
// command does.
ov4::HostParts g_parts = memory_parts();

// ---- Helpers -------------------------------------------------------------------------------

size_t wlen(const WCHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Compares unit by unit, with no regard to language or case, and gives -1, 0 or 1. The terminator
// takes part in the comparison, so "ab" sorts before "abc".
int wcmp(const WCHAR* a, const WCHAR* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

// 8-bit text widened into the whole buffer, cut to N - 1 units and always terminated.
template <size_t N>
void widen(const char* text, WCHAR (&buf)[N]) {
  buf[0] = 0;
  if (text) ov_mbstowcs(text, buf, int(sizeof buf));
  buf[N - 1] = 0;
}

// Codes 0 and 1 are AutoCAD's world and user coordinate systems. The 0 passed to acedTrans marks
// the input as a point, not a displacement, so the origin of the user system is taken into
// account.
int trans(const double* pt, int from, int to, double* out) {
  resbuf f{}, t{};
  f.restype = t.restype = RTSHORT;
  f.resval.rint = short(from);
  t.resval.rint = short(to);
  return acedTrans(pt, &f, &t, 0, out);
}

// A pick is often started from a dialog, so AutoCAD's window is brought forward first to receive
// the mouse and the keyboard. The new line keeps the prompt apart from earlier text.
void to_front_and_newline() {
  SetForegroundWindow(adsw_acadMainWnd());
  ac_print_newline();
}

// A message on its own line.
void say(int n) { acutPrintf(u"\n%s\n", ac_text(n)); }

// A variable may arrive as a short or a long, and each sits in its own member of the result union.
// On failure the result is 0 and *out keeps what it had, so callers set their default beforehand.
int get_short(const ACHAR* name, int* out) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM) return 0;
  *out = r.restype == RTLONG ? int(r.resval.rlong) : r.resval.rint;
  return 1;
}

int set_short(const ACHAR* name, int v) {
  resbuf r{};
  r.restype = RTSHORT;
  r.resval.rint = short(v);
  return acedSetVar(name, &r);
}

// Accepts a variable that comes back as an integer as well as a real one. On failure *out is left
// alone, which is how ac_compute_mesh_sizes keeps its default of 0.5.
int get_real(const ACHAR* name, double* out) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM) return 0;
  *out = r.restype == RTSHORT ? r.resval.rint : r.resval.rreal;
  return 1;
}

int get_point(const ACHAR* name, double* out) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM) return 0;
  std::memcpy(out, r.resval.rpoint, 3 * sizeof(double));
  return 1;
}

// ---- System variables ----------------------------------------------------------------------

enum : int { kSaveOnly = 1, kRestoreByCommand = 2 };
// One variable held during CAD input. A row with kSaveOnly is recorded but not forced, and
// kRestoreByCommand puts the value back through the command of the same name. Integers are kept as
// doubles too, which holds them exactly.
struct SysvarEntry {
  const char16_t* name;
  int flags;
  int type;  // 5003 integer, 5001 real
  double forced;
  double saved;
};
SysvarEntry ac_sysvar_table[] = {
    {u"CVPORT", kSaveOnly | kRestoreByCommand, RTSHORT, 0, 0},
    {u"WORLDVIEW", 0, RTSHORT, 1, 0},
    {u"REGENMODE", 0, RTSHORT, 1, 0},
    {u"UCSFOLLOW", 0, RTSHORT, 0, 0},
    {u"OSMODE", 0, RTSHORT, 0, 0},
    {u"EXPERT", 0, RTSHORT, 4, 0},
    {u"THICKNESS", 0, RTREAL, 0.0, 0},
};

int g_saved_orthomode = 0, g_saved_osmode = 0, g_saved_cmdecho = 0;

// The old value must be read before the new one is written. Each variable has one slot, so setting
// it twice before restoring would leave the first of the two new values in the slot and lose the
// user's own.
int set_saving(const ACHAR* name, int* slot, int v) {
  get_short(name, slot);
  set_short(name, v);
  return 1;
}

// ---- Layers --------------------------------------------------------------------------------

AcDbLayerTableRecord* open_layer(const WCHAR* name, AcDb::OpenMode mode) {
  ads_name en;
  AcDbObjectId id;
  AcDbLayerTableRecord* rec = nullptr;
  if (!name || acdbTblObjName(u"LAYER", name, en) != RTNORM || acdbGetObjectId(id, en) != Acad::eOk) return nullptr;
  return acdbOpenObject(rec, id, mode) == Acad::eOk ? rec : nullptr;
}

// ---- Rectangle drag ------------------------------------------------------------------------

struct DragState {
  double corner[4][3];
  double first[3];
  bool shown = false;
} g_drag;

// Colour -1 makes acedGrDraw invert the pixels, so drawing the same lines a second time erases
// them. The corners must therefore stay unchanged between the two calls, and shown flips with each
// call.
void draw_rectangle() {
  for (int i = 0; i < 4; ++i) acedGrDraw(g_drag.corner[i], g_drag.corner[(i + 1) % 4], -1, 0);
  g_drag.shown = !g_drag.shown;
}

int drag_rectangle(ads_point pt, ads_matrix) {
  // The old outline is erased while g_drag.corner still holds its corners; copying the new ones
  // first would leave the old lines on screen.
  if (g_drag.shown) draw_rectangle();
  const double* f = g_drag.first;
  // The corners go round the outline in order. With the first point (0,0,0) and the cursor at
  // (4,3,0) they are (0,0,0), (4,0,0), (4,3,0) and (0,3,0).
  double c[4][3] = {{f[0], f[1], f[2]}, {pt[0], f[1], f[2]}, {pt[0], pt[1], pt[2]}, {f[0], pt[1], f[2]}};
  std::memcpy(g_drag.corner, c, sizeof c);
  draw_rectangle();
  return RTNONE;  // the selection does not move
}

}  // namespace


ov4::HostParts& ov4::host_parts() { return g_parts; }

namespace {
// The entry of that dialog number or page template, else a free one; null when the table is full.
ov4::HostParts::WindowEntry* window_slot(ov4::HostParts& parts, int number, int template_id) {
  ov4::HostParts::WindowEntry* free = nullptr;
  for (ov4::HostParts::WindowEntry& e : parts.windows) {
    // An entry is in use when either function pointer is set, so an entry written with both null
    // would count as free again.
    const bool used = e.open || e.procedure;
    if (used && e.loop_dialog == number && e.page_template == template_id) return &e;
    if (!used && !free) free = &e;
  }
  return free;
}
}  // namespace

// Entering a number that is already there replaces its function and takes no second slot. False
// means that the table is full and nothing was entered.
bool ov4::enter_loop_dialog(HostParts& parts, int number, int (*open)(HWND parent)) {
  HostParts::WindowEntry* e = window_slot(parts, number, 0);
  if (!e) return false;
  *e = {number, 0, open, nullptr};
  return true;
}

bool ov4::enter_method_page(HostParts& parts, int template_id, DLGPROC procedure) {
  HostParts::WindowEntry* e = window_slot(parts, 0, template_id);
  if (!e) return false;
  *e = {0, template_id, nullptr, procedure};
  return true;
}

// Rebuilds the table from defaults and installers, dropping whatever was changed or entered since.
// It is assigned in place, so references from host_parts() remain valid.
void ov4::reset_host_parts() {
  g_parts = memory_parts();
}

// The pointer is kept and the table is not copied, so it must stay alive as long as texts are
// asked for.
void ov4::set_string_table(const WCHAR** table) { g_strings = table; }
const WCHAR** ov4::string_table() { return g_strings; }

// ---- Texts and printing ------------------------------------------------------------------------

const WCHAR* ac_text(int n) { return ov_get_message(g_strings, n); }

// The text goes through "%s" so that a percent sign in it is printed and not read as a format.
int ac_print(const WCHAR* text) { return acutPrintf(u"%s", text ? text : u""); }
int ac_print_newline(void) { return acutPrintf(u"\n"); }
int ac_print_text(const WCHAR* text) {
  ac_print(text);
  return 1;
}

// Null on either side counts as empty text. The 8-bit side is cut to 1024 units, so a longer text
// can never equal its full wide form.
int ac_compare_cwtext(const char* a, const WCHAR* b) {
  WCHAR wide[1025];
  widen(a, wide);
  return wcmp(wide, b ? b : u"");
}

// capacity counts units including the terminator: with 4, "12345" becomes "123". The result is
// always terminated, and memmove allows source and destination to overlap. A null dst or a
// capacity of zero or less writes nothing.
WCHAR* ac_copy_wstring(const WCHAR* src, WCHAR* dst, int capacity) {
  if (!dst || capacity <= 0) return dst;
  size_t n = src ? wlen(src) : 0;
  if (n > size_t(capacity - 1)) n = size_t(capacity - 1);
  if (n) std::memmove(dst, src, n * sizeof(WCHAR));
  dst[n] = 0;
  return dst;
}

// ---- Entities and drawing data -----------------------------------------------------------------

resbuf* ac_entity_summary(const ads_name ent, const resbuf* apps) {
  resbuf* all = acdbEntGetX(ent, apps);
  if (!all) return nullptr;
  const resbuf *type = nullptr, *layer = nullptr;
  int visibility = 0, colour = 256;  // absent groups: visible, by layer
  resbuf* xdata = nullptr;
  resbuf* before = nullptr;
  for (resbuf* r = all; r; before = r, r = r->rbnext) {
    // The chain is cut in front of the extended data, so that the part from here on can move to
    // the new list without being released along with the rest.
    if (r->restype == -3) {
      xdata = r;
      if (before) before->rbnext = nullptr;
      break;
    }
    if (r->restype == 0 && !type) type = r;
    else if (r->restype == 8 && !layer) layer = r;
    else if (r->restype == 60) visibility = r->resval.rint;
    else if (r->restype == 62) colour = r->resval.rint;
  }
  // The type and layer strings still belong to the old list, so that list may be released only
  // after this call has copied them.
  resbuf* out = acutBuildList(-1, ent, RTDXF0, type ? type->resval.rstring : u"", 8,
                              layer ? layer->resval.rstring : u"0", 60, visibility, 62, colour, RTNONE);
  if (out && xdata) ac_rb_append(out, xdata);
  else if (xdata) acutRelRb(xdata);
  if (xdata == all) all = nullptr;
  acutRelRb(all);
  return out;
}

int ac_get_object_id(AcDbObjectId* id, const ads_name ent) {
  return id && acdbGetObjectId(*id, ent) == Acad::eOk ? 1 : 0;
}

// The caller closes the entity. Null covers both a name that has no object and an entity that
// cannot be opened in the wanted mode.
AcDbEntity* ac_open_entity(const ads_name ent, bool for_write) {
  AcDbObjectId id;
  AcDbEntity* e = nullptr;
  if (acdbGetObjectId(id, ent) != Acad::eOk ||
      acdbOpenAcDbEntity(e, id, for_write ? AcDb::kForWrite : AcDb::kForRead) != Acad::eOk)
    return nullptr;
  return e;
}

// On success the entity is closed here, so the caller must not use the pointer for access again.
// If the append fails the entity is deleted here; if the block table or the record cannot be
// opened, it is left as it was.
int ac_append_to_model_space(AcDbEntity* ent) {
  AcDbBlockTable* table = nullptr;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) {
    acedAlert(u"Failed to get block table!");
    return 0;
  }
  AcDbSymbolTableRecord* rec = nullptr;
  const Acad::ErrorStatus es = table->getAt(u"*Model_Space", rec, AcDb::kForWrite);
  table->close();
  AcDbBlockTableRecord* space = es == Acad::eOk ? AcDbBlockTableRecord::cast(rec) : nullptr;
  if (!space) {
    // The record may have been opened and still fail the cast, and then it has to be closed here.
    if (rec) rec->close();
    acedAlert(u"Failed to get block table record!");
    return 0;
  }
  if (space->appendAcDbEntity(ent) != Acad::eOk) {
    space->close();
    acedAlert(u"Failed to append entity!");
    delete ent;
    return 0;
  }
  space->close();
  ent->close();
  return 1;
}

int ac_layer_is_locked(const WCHAR* layer) {
  AcDbLayerTableRecord* rec = open_layer(layer, AcDb::kForRead);
  if (!rec) return 0;
  const int locked = rec->isLocked() ? 1 : 0;
  rec->close();
  return locked;
}

int ac_set_layer_locked(const WCHAR* layer, int locked) {
  AcDbLayerTableRecord* rec = open_layer(layer, AcDb::kForWrite);
  if (!rec) return 0;
  rec->setIsLocked(locked != 0);
  rec->close();
  return 1;
}

int ac_delete_entity(const ads_name ent) {
  resbuf* data = acdbEntGet(ent);
  if (!data) return 0;
  const resbuf* layer = data;
  while (layer && layer->restype != 8) layer = layer->rbnext;
  const WCHAR* name = layer ? layer->resval.rstring : nullptr;
  // An entity on a locked layer cannot be erased: the layer is opened for the erase only.
  const int locked = ac_layer_is_locked(name);
  if (locked) ac_set_layer_locked(name, 0);
  acdbEntDel(ent);
  if (locked) ac_set_layer_locked(name, 1);
  // name points into this list, so the list must live until the layer has been locked again.
  acutRelRb(data);
  return 1;
}

int ov_delete_object(const ads_name ent) { return ac_delete_entity(ent); }

int ac_tag_view_dependent(const ads_name ent) {
  resbuf* data = acdbEntGet(ent);
  if (!data) return 0;
  // A drawing's data can name only applications it has registered.
  acdbRegApp(u"OV3_VIEW_DEPENDENT_PLANE");
  ac_rb_append(data, acutBuildList(-3, 1001, u"OV3_VIEW_DEPENDENT_PLANE", 1070, 8000, 1070, 1, RTNONE));
  acdbEntMod(data);
  acutRelRb(data);
  return 1;
}

// The default of -1 stands for a missing key, so a stored 0 counts as present and a negative value
// as absent.
int ac_has_content_key(resbuf* chain) {
  int v = -1;
  ac_xd_get_int(8000, chain, &v, -1);
  return v >= 0 ? 1 : 0;
}

// Key 8001 must be exactly 1, and key 8000 must be present as well.
int ac_is_rpc(resbuf* chain) {
  if (!ac_has_content_key(chain)) return 0;
  int v = 0;
  ac_xd_get_int(8001, chain, &v, 0);
  return v == 1 ? 1 : 0;
}

// Writes the minimum corner to box[0..2] and the maximum to box[3..5]. The box is zeroed first, so
// on failure the caller finds zeros and not old values.
int ac_entity_extents(const ads_name ent, double* box) {
  for (int i = 0; i < 6; ++i) box[i] = 0;
  AcDbEntity* e = ac_open_entity(ent);
  if (!e) return 0;
  AcDbExtents x;
  const bool ok = e->getGeomExtents(x) == Acad::eOk;
  e->close();
  if (!ok) return 0;
  const AcGePoint3d lo = x.minPoint(), hi = x.maxPoint();
  const double v[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
  std::memcpy(box, v, sizeof v);
  return 1;
}

int ac_is_3d_solid(const ads_name ent) {
  AcDbEntity* e = ac_open_entity(ent);
  if (!e) return 0;
  // Asking for derivation, not for the same class, lets classes derived from AcDb3dSolid count as
  // solids.
  const int solid = e->isA()->isDerivedFrom(AcDb3dSolid::desc()) ? 1 : 0;
  e->close();
  return solid;
}

HWND ac_doc_window(void) { return adsw_acadDocWnd(); }

int ac_display_model(_OV3_DOCUMENT* document, INT_PTR a, int (*item)(_OV3_DRAW_ITEM*), int (*branch)(_OV3_DRAW_ITEM*),
                     INT_PTR user) {
  return ov_display_model(document, 0, a, item, branch, user);
}

// ---- Coordinates and input ---------------------------------------------------------------------

int ac_ucs_to_wcs_point(const double* pt, double* result) { return trans(pt, 1, 0, result); }
int ac_init_get(int options, const WCHAR* keywords) { return acedInitGet(options, keywords); }
int ac_get_point(const double* base, const WCHAR* prompt, double* result) {
  return acedGetPoint(base, prompt, result);
}

// req->point is in world coordinates on the way in and on the way out. acedGetPoint works in user
// coordinates, so the base point is converted before the pick and the result after it. A cancelled
// pick leaves req->point unchanged.
int ac_pick_point(ac_pick_request* req) {
  to_front_and_newline();
  double base[3], p[3];
  if (req->use_base_point) trans(req->point, 0, 1, base);
  if (acedGetPoint(req->use_base_point ? base : nullptr, req->prompt, p) != RTNORM) return 0;
  ac_ucs_to_wcs_point(p, req->point);
  return 1;
}

int ac_pick_location(ac_pick_request* req) {
  if (!ac_pick_point(req)) return 0;
  // The test is on the world height here. If the user system lies 5 above the world, a point
  // picked at user height 0 has world height 5 and keeps it, while the direction and size picks
  // would put default_height in its place.
  if (req->point[2] == 0) req->point[2] = req->default_height;
  g_parts.height_dialog(ac_text(2919), &req->point[2]);
  return 1;
}

namespace {
// The location of the direction and size picks: the height test is made on the user point.
int pick_user_point(ac_pick_request* req, double user[3], bool* at_zero) {
  to_front_and_newline();
  double base[3];
  if (req->use_base_point) trans(req->point, 0, 1, base);
  if (acedGetPoint(req->use_base_point ? base : nullptr, req->prompt, user) != RTNORM) return 0;
  *at_zero = user[2] == 0;
  ac_ucs_to_wcs_point(user, req->point);
  return 1;
}
}  // namespace

int ac_pick_location_and_direction(ac_pick_request* req) {
  double user[3];
  bool at_zero = false;
  if (!pick_user_point(req, user, &at_zero)) return 0;
  // The direction is asked from the user point, since the prompt works in user coordinates. If it
  // is cancelled the result is 0, but req->point already holds the newly picked location.
  if (acedGetOrient(user, req->prompt2, &req->angle) != RTNORM) return 0;
  if (at_zero) req->point[2] = req->default_height;
  g_parts.height_dialog(ac_text(2922), &req->point[2]);
  return 1;
}

int ac_pick_location_and_size(ac_pick_request* req) {
  double user[3];
  bool at_zero = false;
  if (!pick_user_point(req, user, &at_zero)) return 0;
  if (at_zero) req->point[2] = req->default_height;
  g_parts.height_size_dialog(req->prompt, &req->point[2], req->size);
  return 1;
}

// Takes an origin and two further points, asking for all three again until they span a plane. The
// outputs are written only on success. The third point gives the x axis, so lengths[0] belongs to
// it and lengths[1] to the second point.
int ac_pick_plane(const WCHAR* prompt0, const WCHAR* prompt1, const WCHAR* prompt2, double points[3][3],
                  double lengths[2], double normal[3], double x_axis[3], double y_axis[3]) {
  to_front_and_newline();
  for (;;) {
    double u[3][3], w[3][3];
    if (acedGetPoint(nullptr, prompt0, u[0]) != RTNORM) return 0;
    if (acedGetPoint(u[0], prompt1, u[1]) != RTNORM) return 0;
    if (acedGetPoint(u[0], prompt2, u[2]) != RTNORM) return 0;
    for (int i = 0; i < 3; ++i) ac_ucs_to_wcs_point(u[i], w[i]);
    double d1[3], d2[3];
    for (int k = 0; k < 3; ++k) d1[k] = w[1][k] - w[0][k], d2[k] = w[2][k] - w[0][k];
    const double l1 = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
    const double l2 = std::sqrt(d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2]);
    if (l1 < kTiny || l2 < kTiny) {
      say(2916);
      continue;
    }
    // The normal is d2 × d1. For world points (0,0,0), (0,2,0) and (3,0,0), n is (0,0,6), the
    // normal (0,0,1), the x axis (1,0,0), the y axis (0,1,0) and the lengths 3 and 2.
    const double n[3] = {d2[1] * d1[2] - d2[2] * d1[1], d2[2] * d1[0] - d2[0] * d1[2], d2[0] * d1[1] - d2[1] * d1[0]};
    // Three points on one line give a zero cross product, and dividing by its length would fail.
    if (std::fabs(n[0]) < kTiny && std::fabs(n[1]) < kTiny && std::fabs(n[2]) < kTiny) {
      say(2919);
      continue;
    }
    const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    std::memcpy(points, w, sizeof w);
    lengths[0] = l2;
    lengths[1] = l1;
    for (int k = 0; k < 3; ++k) normal[k] = n[k] / ln, x_axis[k] = d2[k] / l2;
    // The cross product of two perpendicular unit vectors has length 1 already, so y needs no
    // division. The three axes form a right-handed system.
    y_axis[0] = normal[1] * x_axis[2] - normal[2] * x_axis[1];
    y_axis[1] = normal[2] * x_axis[0] - normal[0] * x_axis[2];
    y_axis[2] = normal[0] * x_axis[1] - normal[1] * x_axis[0];
    return 1;
  }
}

// Gives the unit vector from the first point to the second in world coordinates. Two points that
// coincide have no direction, so both are asked for again.
int ac_pick_direction(const WCHAR* prompt1, const WCHAR* prompt2, double direction[3]) {
  to_front_and_newline();
  for (;;) {
    double a[3], b[3], wa[3], wb[3];
    if (acedGetPoint(nullptr, prompt1, a) != RTNORM) return 0;
    if (acedGetPoint(nullptr, prompt2, b) != RTNORM) return 0;
    ac_ucs_to_wcs_point(a, wa);
    ac_ucs_to_wcs_point(b, wb);
    const double d[3] = {wb[0] - wa[0], wb[1] - wa[1], wb[2] - wa[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (l < kTiny) {
      say(2919);
      continue;
    }
    for (int k = 0; k < 3; ++k) direction[k] = d[k] / l;
    return 1;
  }
}

int ac_drag_rectangle(const double* first, const char* prompt, const ads_name ss, double* result) {
  WCHAR wide[1025];
  widen(prompt, wide);
  std::memcpy(g_drag.first, first, sizeof g_drag.first);
  // With all corners on the first point and shown false, the first callback has nothing to erase.
  for (auto& c : g_drag.corner) std::memcpy(c, first, sizeof c);
  g_drag.shown = false;
  const int status = acedDragGen(ss, wide, 0, drag_rectangle, result);
  // The selection set is released here whatever the outcome, so the caller must not use or free it
  // afterwards.
  acedSSFree(ss);
  // The last outline is still on screen when the drag ends, and drawing it once more removes it.
  if (g_drag.shown) draw_rectangle();
  return status;
}

// A nonzero direction reads the text into the distance, and zero writes the distance as text. The
// unit -1 means the drawing's current linear units. On failure the target becomes 0 or "0.0", so
// it always holds something usable, and the result is 0.
int ac_distance_text(ac_distance_record* rec) {
  if (rec->direction) {
    if (acdbDisToF(rec->text, -1, rec->distance) == RTNORM) return 1;
    *rec->distance = 0;
    return 0;
  }
  if (acdbRToS(*rec->distance, -1, rec->precision, rec->text) == RTNORM) return 1;
  // Capacity 4 is just enough for the three characters and the terminator.
  ac_copy_wstring(u"0.0", rec->text, 4);
  return 0;
}

int ac_dist_to_f(const char* text, int unit, double* value) {
  WCHAR wide[513];
  widen(text, wide);
  return acdbDisToF(wide, unit, value);
}

int ac_get_dist(const double* base, const char* prompt, double* value) {
  WCHAR wide[513];
  widen(prompt, wide);
  return acedGetDist(base, wide, value);
}

int ac_ent_sel(const char* prompt, ads_name ent, double* pick) {
  WCHAR wide[1025];
  widen(prompt, wide);
  return acedEntSel(wide, ent, pick);
}

// Meant to be called for every message of the dialog; it acts on WM_INITDIALOG and returns 0 for
// the others.
int ac_show_floor_elevation(HWND dialog, UINT message) {
  if (message != WM_INITDIALOG) return 0;
  WCHAR text[256] = u"";
  acdbRToS(g_parts.doc_real(kFloorElevationKey, 0), -1, -1, text);
  SetDlgItemTextW(dialog, 1233, text);
  return 1;
}

// ---- Guards ------------------------------------------------------------------------------------

int ac_set_orthomode(int value) { return set_saving(u"ORTHOMODE", &g_saved_orthomode, value); }
int ac_restore_orthomode(void) { return set_short(u"ORTHOMODE", g_saved_orthomode), 1; }
int ac_set_osmode(int value) { return set_saving(u"OSMODE", &g_saved_osmode, value); }
int ac_restore_osmode(void) { return set_short(u"OSMODE", g_saved_osmode), 1; }
int ac_set_cmdecho(int value) { return set_saving(u"CMDECHO", &g_saved_cmdecho, value); }
int ac_restore_cmdecho(void) { return set_short(u"CMDECHO", g_saved_cmdecho), 1; }

// Must be followed by ac_restore_sysvars before it is called again. A second save would record the
// forced values, such as OSMODE 0, as if they were the user's.
int ac_save_sysvars(void) {
  for (SysvarEntry& v : ac_sysvar_table) {
    resbuf r{};
    if (acedGetVar(v.name, &r) != RTNORM) continue;
    if (v.type == RTSHORT) {
      v.saved = r.resval.rint;
      if (!(v.flags & kSaveOnly)) set_short(v.name, int(v.forced));
    } else {
      v.saved = r.resval.rreal;
      if (!(v.flags & kSaveOnly)) {
        resbuf f{};
        f.restype = RTREAL;
        f.resval.rreal = v.forced;
        acedSetVar(v.name, &f);
      }
    }
  }
  return 1;
}

int ac_restore_sysvars(void) {
  for (const SysvarEntry& v : ac_sysvar_table) {
    if (v.type == RTSHORT && (v.flags & kRestoreByCommand)) {
      // The underscore asks for the command's global name in any language version, and the dot for
      // the built-in command even if it has been redefined. CVPORT is the first row, so its
      // viewport is current again before UCSFOLLOW, which AutoCAD keeps for each viewport, is
      // written.
      const std::u16string cmd = std::u16string(u"_.") + v.name;
      acedCommand(RTSTR, cmd.c_str(), RTSHORT, int(v.saved), RTNONE);
    } else if (v.type == RTSHORT) {
      set_short(v.name, int(v.saved));
    } else {
      resbuf f{};
      f.restype = RTREAL;
      f.resval.rreal = v.saved;
      acedSetVar(v.name, &f);
    }
  }
  return 1;
}

int ac_begin_cad_input(int mode) {
  // Comes first so that EXPERT is already 4 when the UCS is saved below; at that level AutoCAD
  // does not ask before replacing a saved UCS of the same name.
  ac_save_sysvars();
  acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_S", RTSTR, u"OV3_ENTRY", RTNONE);
  int view_mode = 0;
  get_short(u"VIEWMODE", &view_mode);
  if (mode == 1) {
    acedCommand(RTSTR, u"_.UCS", RTSTR, u"_SAVE", RTSTR, u"OV3", RTNONE);
    // Bit 1 of VIEWMODE is set while a perspective view is active.
    if (view_mode & 1) {
      // Points cannot be picked in a perspective view: work in the world's plan view.
      ac_print_newline();
      ac_print(ac_text(2700));
      acedCommand(RTSTR, u"_.UCS", RTSTR, u"", RTNONE);
      acedCommand(RTSTR, u"_.PLAN", RTSTR, u"", RTNONE);
    }
  }
  g_parts.remove_doc_image();
  return 1;
}

// A nonzero restore_view also restores the UCS named OV3, which ac_begin_cad_input saves in mode 1
// only, so the two arguments belong together.
int ac_end_cad_input(int restore_view) {
  ac_restore_sysvars();
  if (restore_view) {
    acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_R", RTSTR, u"OV3_ENTRY", RTNONE);
    acedCommand(RTSTR, u"_.UCS", RTSTR, u"_RESTORE", RTSTR, u"OV3", RTNONE);
  }
  return 1;
}

// ---- Other -------------------------------------------------------------------------------------

int ac_insert_block(const WCHAR* block, const WCHAR* file, const double* point, double sx, double sy, double sz,
                    int pause_for_rotation, ads_name result) {
  std::u16string arg = block;
  // The form name=file makes INSERT take the block's definition from that file, even if the
  // drawing already has a block of that name.
  if (file) arg += u"=" + std::u16string(file);
  char text[256];
  // The leading asterisk marks the coordinates as world coordinates, so the current UCS does not
  // move the block. The point (1,2,0) becomes "*1.000000,2.000000,0.000000".
  snprintf(text, sizeof text, "*%f,%f,%f", point[0], point[1], point[2]);
  const std::u16string where(text, text + std::strlen(text));
  const int status = acedCommand(RTSTR, u"_.INSERT", RTSTR, arg.c_str(), RTSTR, where.c_str(), RTSTR, u"_X",
                                 RTREAL, sx, RTREAL, sy, RTREAL, sz, RTSTR, pause_for_rotation ? u"\\" : u"",
                                 RTNONE);
  // The new insert is the last entity in the drawing, but only after a successful command;
  // otherwise result is left untouched.
  if (status == RTNORM && result) acdbEntLast(result);
  return status;
}

// Derives the faceting tolerance and the mesh sizes from the drawing's extents and stores them as
// settings. The tolerance stays in drawing units, while the mesh sizes are multiplied by the
// drawing scale.
int ac_compute_mesh_sizes(double* tolerance) {
  double hi[3] = {0, 0, 0}, lo[3] = {0, 0, 0}, f = 0.5;
  get_point(u"EXTMAX", hi);
  get_point(u"EXTMIN", lo);
  const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
  const double g = std::max(dx, std::max(dy, dz));
  // For a cube of side 10 and FACETRES 0.5, the tolerance is 10 * 0.1 / 50 = 0.02.
  get_real(u"FACETRES", &f);
  *tolerance = g * 0.1 / (f * 100);
  g_parts.set_doc_real(kFacetTolKey, *tolerance);
  const double s = g_parts.drawing_scale();
  const double x = dx * s, y = dy * s, z = dz * s;
  // The square root of a sixtieth of the box's surface area. The same cube at scale 1 has an area
  // of 600, so r is about 3.16 and the three settings become about 6.32, 1.58 and 0.032.
  const double r = std::sqrt((2 * x * y + 2 * x * z + 2 * y * z) / 60);
  g_base_mesh = r;
  g_parts.set_doc_real(kMeshParamKey, 2 * r);
  g_parts.set_doc_real(kMeshParamKey + 1, 0.5 * r);
  g_parts.set_doc_real(kMeshParamKey + 2, 0.01 * r);
  return 1;
}

double ac_base_mesh_size(void) { return g_base_mesh; }

FILE* ac_wfopen(const WCHAR* name, const WCHAR* mode) {
  const int os = ov_get_os_version();
  // The Windows 9x family does not support the wide file calls, so there the name and mode are
  // converted to 8-bit text for fopen.
  if (os != OV_OS_WIN9X && os != OV_OS_WIN32S) return _wfopen(name, mode);
  char name8[512], mode8[32];
  ov_wcstombs(name, name8, sizeof name8);
  ov_wcstombs(mode, mode8, sizeof mode8);
  return fopen(name8, mode8);
}
