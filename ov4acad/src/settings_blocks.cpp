// The blocks of the settings files the render host reads and writes itself: RENDER (the ray-trace
// settings record), MATERIALS (layer and colour materials), LIGHTS (sun switch, lights by handle,
// zone factors), PLANTS (plant instances by handle) and the EXPOSURE reader. Everything that changes
// the drawing goes to the CAD thread as a host request, one at a time.
#include "ov4acad/light_defaults.h"
#include "ov4acad/settings_files.h"

#include "doc_materials.h"
#include "host_parts.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/settings_lines.h"
#include "ov3/sys.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/light_placement.h"
#include "ov4acad/lights.h"
#include "ov4acad/materials.h"
#include "ov4acad/plants.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/zones.h"
#include "render_windows.h"

#include <cstring>

using ov4::SettingsFields;
using ov4::is_block_end;
using ov4::read_settings_line;
using ov4::settings_integer;
using ov4::settings_number;

namespace {

constexpr int kRayTraceView = 1;
constexpr int kLightsChanged = 0x40;  // document flags: the next ray trace reloads the lights
constexpr int kSunOn = 0x1;           // the document's daylight word: the sun is on
constexpr int kLightOn = 0x10;
constexpr int kParallel = 4;
constexpr int kDaylightSource = 5;
constexpr int kZonesInUse = 0x1;
constexpr int kToneLocked = 0x1;
constexpr int kAssigned = 0x1;  // layer and colour entries taken from a file
constexpr int kLayerNameBytes = 256;
constexpr int kHandleBytes = 64;

// A null on either side compares unequal, even to another null, so an absent field matches no
// keyword. Case counts.
bool equal(const WCHAR* a, const WCHAR* b) { return a && b && u16cmp(a, b) == 0; }


// The old text is freed before the new one is copied, so text must not point into the field being
// replaced.
void replace(WCHAR*& field, const WCHAR* text) {
  ov_free(field);
  field = ov4::dup_wide(text);
}

// The 8-bit text of a field, cut to the buffer.
void narrow(const WCHAR* field, char* out, int bytes) {
  out[0] = 0;
  // A result of 0 is taken as nothing converted and gives an empty string; the last byte is zeroed
  // in any case, so the result is terminated even when the text was cut.
  if (ov_wcstombs(field, out, bytes) == 0) out[0] = 0;
  out[bytes - 1] = 0;
}

std::u16string wide(const char* text) {
  if (!text) return {};
  // Room for 512 characters, though the conversion is given the size in bytes. Null gives an empty
  // string, which the writers can print as it is.
  WCHAR buffer[2 * kLayerNameBytes] = {};
  ov_mbstowcs(text, buffer, int(sizeof(buffer)));
  buffer[2 * kLayerNameBytes - 1] = 0;
  return buffer;
}

const WCHAR* on_off(bool on) { return on ? u"ON" : u"OFF"; }

}  // namespace

// ---- RENDER ---------------------------------------------------------------------------------------

int ac_write_render_block(FILE* file) {
  const ac_rt_settings_record& r = ac_rt_settings;
  // Each line brings its newline in front, so the block stops right after "#END"; whoever writes
  // another block behind it adds the line break first.
  u16fprintf(file, u"#OV3 RENDER");
  u16fprintf(file, u"\nRES=%i\t%i", r.width, r.height);
  u16fprintf(file, u"\nFLAGS=%i", r.flags);
  u16fprintf(file, u"\nPROJECTION=%i", r.projection);
  u16fprintf(file, u"\nASPECT=%f", double(r.aspect));
  u16fprintf(file, u"\nQUALITY=%i", r.quality);
  u16fprintf(file, u"\nREFLECTIONS=%i", r.reflections);
  u16fprintf(file, u"\nREFRACTIONS=%i", r.refractions);
  u16fprintf(file, u"\nNOISE=%f", double(r.jitter));
  u16fprintf(file, u"\nSHADOWS=%f", double(r.shadows));
  u16fprintf(file, u"\nFOCAL DISTANCE=%f", r.focal_distance);
  u16fprintf(file, u"\nFSTOP=%f", double(r.f_stop));
  u16fprintf(file, u"\nACAD=%i", r.viewport);
  u16fprintf(file, u"\nAUTOSAVE=%i", r.autosave_format);
  // The reader passes over a key without a value, so an empty name is not written at all.
  if (r.autosave_name[0]) u16fprintf(file, u"\nFILENAME=%s", r.autosave_name);
  u16fprintf(file, u"\n#END");
  return 1;
}

// Starts at the line after the header. Only the settings named in the block change: a key that is
// absent keeps its present value, and an unknown one is ignored.
int ac_read_render_block(FILE* file) {
  ac_rt_settings_record& r = ac_rt_settings;
  WCHAR line[ov4::kSettingsLineUnits];
  while (read_settings_line(file, line)) {
    if (is_block_end(line)) break;
    SettingsFields fields(line, true);
    const WCHAR* key = fields.next();
    const WCHAR* value = fields.next();
    if (!key || !value) continue;
    // "RES=640\t480" gives the key and then two values. If the second is missing, the width
    // changes and the height stays.
    if (equal(key, u"RES")) {
      r.width = settings_integer(value);
      if (const WCHAR* height = fields.next()) r.height = settings_integer(height);
    } else if (equal(key, u"FLAGS")) {
      r.flags = settings_integer(value);
    } else if (equal(key, u"PROJECTION")) {
      r.projection = settings_integer(value);
    } else if (equal(key, u"ASPECT")) {
      r.aspect = float(settings_number(value));
    } else if (equal(key, u"QUALITY")) {
      r.quality = settings_integer(value);
    } else if (equal(key, u"REFLECTIONS")) {
      r.reflections = settings_integer(value);
    } else if (equal(key, u"REFRACTIONS")) {
      r.refractions = settings_integer(value);
    } else if (equal(key, u"NOISE")) {
      r.jitter = float(settings_number(value));
    } else if (equal(key, u"SHADOWS")) {
      r.shadows = float(settings_number(value));
    } else if (equal(key, u"FOCAL DISTANCE")) {
      r.focal_distance = settings_number(value);
    } else if (equal(key, u"FSTOP")) {
      r.f_stop = float(settings_number(value));
    } else if (equal(key, u"ACAD")) {
      r.viewport = settings_integer(value);
    } else if (equal(key, u"AUTOSAVE")) {
      r.autosave_format = settings_integer(value);
    } else if (equal(key, u"FILENAME")) {
      ac_copy_wstring(value, r.autosave_name, 260);
    }
  }
  return 1;
}

// ---- MATERIALS ------------------------------------------------------------------------------------

int ac_format_materials_block(FILE* file, ac_settings_layer* layers) {
  u16fprintf(file, u"#OV3 MATERIALS");
  // Layers without a material or a library are left out, so a load does not touch them. The
  // converted name is a temporary that lives until the print call is done.
  for (const ac_settings_layer* n = layers; n; n = n->next)
    if (n->material_name && n->material_name[0] && n->library)
      u16fprintf(file, u"\n%s\t%s\t%s", wide(n->layer_name).c_str(), n->material_name, n->library);
  const ac_material_assignment* table = ac_module_colour_table();
  // Colours run from 1 to 255 and are written with three digits behind the mark that sets them
  // apart from layer names: colour 7 becomes "##007".
  for (int c = 1; c <= 255; ++c)
    if (table[c].material_name && table[c].material_name[0] && table[c].library)
      u16fprintf(file, u"\n##%.3i\t%s\t%s", c, table[c].material_name, table[c].library);
  u16fprintf(file, u"\n#END");
  return 1;
}

int ac_parse_materials_block(FILE* file, ac_settings_layer* layers) {
  // Returns before reading a line, so the whole block is still ahead and the caller can skip it.
  // Without layers the colour lines are not applied either.
  if (!layers) return 0;
  ac_material_assignment* table = ac_module_colour_table();
  WCHAR line[ov4::kSettingsLineUnits];
  while (read_settings_line(file, line)) {
    if (is_block_end(line)) break;
    SettingsFields fields(line, false);
    const WCHAR* target = fields.next();
    const WCHAR* material = fields.next();
    WCHAR* library = fields.next();
    // The library is the last of the three fields, so testing it alone rejects incomplete lines.
    if (!library) continue;
    u16upr(library);
    if (target[0] == u'#' && target[1] == u'#') {
      const int colour = settings_integer(target + 2);
      // The number indexes the colour table directly, so anything outside 1 to 255 is dropped.
      if (colour < 1 || colour > 255) continue;
      ac_material_assignment& cell = table[colour];
      cell.flags |= kAssigned;
      replace(cell.material_name, material);
      replace(cell.library, library);
      continue;
    }
    char name[kLayerNameBytes];
    // The settings list keeps layer names as 8-bit text, so the name from the file is converted
    // once and compared in that form. A layer the drawing does not have matches nothing and its
    // line has no effect.
    narrow(target, name, kLayerNameBytes);
    for (ac_settings_layer* n = layers; n; n = n->next)
      if (n->layer_name && std::strcmp(n->layer_name, name) == 0) {
        n->flags |= kAssigned;
        replace(n->material_name, material);
        replace(n->library, library);
        break;
      }
  }
  return 1;
}

namespace {

// The drawing's layers into the settings list and its colour table into the module's table.
void collect_materials() {
  // The list left from an earlier collection goes first, so that the new one holds this drawing's
  // layers only.
  ac_free_settings_layers();
  ac_host_request(200, reinterpret_cast<void*>(&ac_collect_layer_for_settings));
  ac_host_request(1301, ac_module_colour_table());
}

// Held by the material assignment dialog: its lists are the ones files read into and write.
bool g_lists_held = false;

}  // namespace

void ac_hold_material_lists(int on) { g_lists_held = on != 0; }

int ac_read_materials_block(FILE* file) {
  // While the dialog holds the lists, the file changes only them: nothing is sent to the drawing,
  // and the lists are not freed because the dialog is still using them.
  if (g_lists_held) {
    const int read = ac_parse_materials_block(file, ac_settings_layers());
    if (!read) ac_skip_block(file);
    return read;
  }
  // The present state is collected first and the file laid over it, so layers and colours the file
  // does not name go back to the drawing with the values they had.
  collect_materials();
  ac_settings_layer* layers = ac_settings_layers();
  int result = ac_parse_materials_block(file, layers);
  if (result) {
    ac_send_layer_assignments(layers);
    ac_host_request(1300, ac_module_colour_table());
  } else {
    // Nothing to apply to, but the next section of a scheme starts after this block's end.
    ac_skip_block(file);
  }
  ac_free_settings_layers();
  return result;
}

int ac_write_materials_block(FILE* file) {
  // Writes the dialog's lists as they stand, including changes not yet in the drawing, and leaves
  // them allocated.
  if (g_lists_held) return ac_format_materials_block(file, ac_settings_layers());
  collect_materials();
  ac_format_materials_block(file, ac_settings_layers());
  ac_free_settings_layers();
  return 1;
}

// ---- LIGHTS ---------------------------------------------------------------------------------------

ac_light_context* ac_find_light_node(ac_light_context* first, const char* handle) {
  for (ac_light_context* n = first; n; n = n->next)
    if (std::strcmp(n->handle, handle) == 0) return n;
  return nullptr;
}

ac_zone* ac_find_zone(ac_zone_list* list, int number) {
  for (ac_zone* z = list ? list->zones : nullptr; z; z = z->next)
    if (z->id == number) return z;
  return nullptr;
}

namespace {

ac_light_context* collect_lights() {
  // Stays 0, an empty list, if the request delivers nothing. The caller owns the nodes and hands
  // them to ac_free_light_nodes.
  intptr_t head = 0;
  ac_host_request(102, &head);
  return reinterpret_cast<ac_light_context*>(head);
}

void refresh_zones_when_marked() {
  // The mark works once: the scheme code sets it before the lights block, and it is cleared here
  // after the refresh, so later single-block reads use the zones as they are.
  if (!ov4::zone_refresh_mark()) return;
  ac_quiet_host_request(1400, ac_module_zones());
  ov4::zone_refresh_mark() = 0;
}

bool zones_in_use() {
  const ac_zone_list* zones = ac_module_zones();
  return zones && (zones->flags & kZonesInUse);
}

// One light line (after its handle): 1 when the light was changed.
bool apply_light_line(ac_light_context* node, SettingsFields& fields) {
  // The fields are taken in file order: state, mode, then values. The light is not touched until
  // the values its mode needs are all there, so a short line changes nothing, not even the switch.
  const WCHAR* state = fields.next();
  const WCHAR* mode = fields.next();
  // Mode N marks a daylight source, which has no settings to load; its ON or OFF is passed over
  // too.
  if (!state || !mode || equal(mode, u"N")) return false;
  _OV3_LIGHT& light = node->light.core;
  if (equal(mode, u"R")) {
    // Mode R carries one relative factor. The writer repeats it to fill three columns, and only
    // the first is read.
    const WCHAR* relative = fields.next();
    if (!relative) return false;
    light.Rheostat = float(settings_number(relative));
  } else {
    // Each value is asked for only if the one before was there, so testing the third covers all
    // three. A line ending in D, 60, 800, 64 sets Elec 60, Flux 800 and Intensity 64.
    const WCHAR* values[3] = {fields.next(), nullptr, nullptr};
    values[1] = values[0] ? fields.next() : nullptr;
    values[2] = values[1] ? fields.next() : nullptr;
    if (!values[2]) return false;
    light.Elec = float(settings_number(values[0]));
    light.Flux = float(settings_number(values[1]));
    light.Intensity = float(settings_number(values[2]));
  }
  // Any state other than OFF switches the light on.
  if (equal(state, u"OFF")) light.Flags &= ~kLightOn;
  else light.Flags |= kLightOn;
  return true;
}

}  // namespace

int ac_read_lights_block(FILE* file) {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  ac_light_context* lights = collect_lights();
  // Has to come before the zone lines are read, so that their factors are set on refreshed zones.
  refresh_zones_when_marked();
  WCHAR line[ov4::kSettingsLineUnits];
  int result = 1;
  bool first = true, in_zones = false, zone_changed = false;
  while (read_settings_line(file, line)) {
    if (is_block_end(line)) break;
    SettingsFields fields(line, false);
    const WCHAR* head = fields.next();
    // The first line after the header is the sun switch, whatever it holds; the lines of single
    // lights start with the second.
    if (first) {
      first = false;
      if (!head) {
        // An empty first line makes the block invalid, but the loop still runs on to its end, so
        // that the next section of a scheme is found in its place.
        result = 0;
        continue;
      }
      const bool sun = equal(head, u"ON");
      // The bit is flipped only when file and document differ, so an unchanged sun causes no
      // request and no reload of the lights.
      if (doc && sun != ((doc->daylight & kSunOn) != 0)) {
        doc->daylight ^= kSunOn;
        ac_quiet_host_request(401, nullptr);
        ov_document_set_flags(doc, kLightsChanged, true);
      }
      continue;
    }
    if (!head || result == 0) continue;
    // From here to the end of the block the lines are pairs of zone number and factor, not light
    // handles.
    if (equal(head, u"[ZONES]")) {
      in_zones = true;
      continue;
    }
    if (in_zones) {
      const WCHAR* factor = fields.next();
      if (!factor || !zones_in_use()) continue;
      // Zones missing from the drawing are ignored. The changed factors are collected in the
      // module's list and sent together after the loop.
      if (ac_zone* zone = ac_find_zone(ac_module_zones(), settings_integer(head))) {
        zone->dimmer = float(settings_number(factor));
        zone_changed = true;
      }
      continue;
    }
    char handle[kHandleBytes];
    narrow(head, handle, kHandleBytes);
    ac_light_context* node = ac_find_light_node(lights, handle);
    if (!node || !apply_light_line(node, fields)) continue;
    // Sent light by light, while the node is still allocated; the list is freed only after the
    // loop.
    ac_quiet_host_request(105, node);
    if (doc) ov_document_set_flags(doc, kLightsChanged, true);
  }
  ac_free_light_nodes(lights);
  if (zone_changed) {
    ac_quiet_host_request(1401, ac_module_zones());
    if (doc) ov_document_set_flags(doc, kLightsChanged, true);
  }
  return result;
}

int ac_write_lights_block(FILE* file) {
  const _OV3_DOCUMENT* doc = host_get_current_doc();
  u16fprintf(file, u"#OV3 LIGHTS");
  // The reader takes this line by position, so it is written even without a document, as OFF.
  u16fprintf(file, u"\n%s", on_off(doc && (doc->daylight & kSunOn)));
  ac_light_context* lights = collect_lights();
  for (const ac_light_context* n = lights; n; n = n->next) {
    const _OV3_LIGHT& l = n->light.core;
    const std::u16string handle = wide(n->handle);
    const WCHAR* state = on_off(l.Flags & kLightOn);
    // These types are set by a relative factor. It fills all three value columns, so that every
    // light line has six fields.
    if (l.Type == kParallel || l.Type == AC_LIGHT_TYPE_LUMINAIRE) {
      const std::u16string r = u16format(u"%f", double(l.Rheostat));
      u16fprintf(file, u"\n%s\t%s\t%s\t%s\t%s\t%s", handle.c_str(), state, u"R", r.c_str(), r.c_str(), r.c_str());
    } else if (l.Type == kDaylightSource) {
      // The values only hold the columns; the reader stops at the N.
      u16fprintf(file, u"\n%s\t%s\t%s\t%s\t%s\t%s", handle.c_str(), state, u"N", u"1.0", u"1.0", u"1.0");
    } else {
      const std::u16string w = u16format(u"%f", double(l.Elec)), lm = u16format(u"%f", double(l.Flux)),
                           cd = u16format(u"%f", double(l.Intensity));
      u16fprintf(file, u"\n%s\t%s\t%s\t%s\t%s\t%s", handle.c_str(), state, u"D", w.c_str(), lm.c_str(), cd.c_str());
    }
  }
  // Brings marked zones up to date before their factors are written, and before zones_in_use
  // decides whether there is a zone part at all.
  refresh_zones_when_marked();
  if (zones_in_use()) {
    u16fprintf(file, u"\n[ZONES]");
    for (const ac_zone* z = ac_module_zones()->zones; z; z = z->next)
      u16fprintf(file, u"\n%i\t%f", z->id, double(z->dimmer));
  }
  ac_free_light_nodes(lights);
  u16fprintf(file, u"\n#END");
  return 1;
}

// ---- PLANTS ---------------------------------------------------------------------------------------

ac_plant_instance* ac_find_plant_by_handle(ac_plant_instance* first, const WCHAR* handle) {
  for (ac_plant_instance* p = first; p; p = p->next)
    if (equal(p->handle, handle)) return p;
  return nullptr;
}

namespace {

ac_plant_instance* collect_plants() {
  // The list belongs to the caller, who frees it with ac_free_plant_list.
  intptr_t head = 0;
  ac_host_request(705, &head);
  return reinterpret_cast<ac_plant_instance*>(head);
}

}  // namespace

int ac_read_plants_block(FILE* file) {
  ac_plant_instance* plants = collect_plants();
  WCHAR line[ov4::kSettingsLineUnits];
  while (read_settings_line(file, line)) {
    if (is_block_end(line)) break;
    SettingsFields fields(line, false);
    const WCHAR* handle = fields.next();
    const WCHAR* state = fields.next();
    const WCHAR* level = fields.next();
    // The level is the last field, so a line without it is incomplete and is dropped before the
    // plant is looked up.
    if (!level) continue;
    ac_plant_instance* p = ac_find_plant_by_handle(plants, handle);
    if (!p) continue;
    if (equal(state, u"OFF")) p->flags |= AC_PLANT_OFF;
    else p->flags &= ~AC_PLANT_OFF;
    // Both bits are cleared first, so that a plant never ends up with both. Medium has no bit of
    // its own: "M", like any unknown letter, leaves the two clear.
    p->flags &= ~(AC_PLANT_LOD_LOW | AC_PLANT_LOD_HIGH);
    if (equal(level, u"L")) p->flags |= AC_PLANT_LOD_LOW;
    else if (equal(level, u"H")) p->flags |= AC_PLANT_LOD_HIGH;
    p->regenerate = 0;  // the data is rewritten, the symbol kept
    ac_host_request(703, p);
  }
  ac_free_plant_list(plants);
  return 1;
}

int ac_write_plants_block(FILE* file) {
  u16fprintf(file, u"#OV3 PLANTS");
  ac_plant_instance* plants = collect_plants();
  for (const ac_plant_instance* p = plants; p; p = p->next) {
    // The low bit is tested first and wins if both are set; with neither set the level is medium.
    const WCHAR* level = (p->flags & AC_PLANT_LOD_LOW) ? u"L" : (p->flags & AC_PLANT_LOD_HIGH) ? u"H" : u"M";
    u16fprintf(file, u"\n%s\t%s\t%s", p->handle, on_off(!(p->flags & AC_PLANT_OFF)), level);
  }
  ac_free_plant_list(plants);
  u16fprintf(file, u"\n#END");
  return 1;
}

// ---- EXPOSURE -------------------------------------------------------------------------------------

int ac_read_exposure_block(FILE* file, _OV3_DOCUMENT* doc) {
  // A locked view keeps its tone settings. The block is still skipped to its end, so that a scheme
  // can go on with the next section, and the 0 tells the caller that nothing was applied.
  if (!doc || (doc->views[kRayTraceView].tone_flags & kToneLocked)) {
    ac_skip_block(file);
    return 0;
  }
  WCHAR line[ov4::kSettingsLineUnits];
  while (read_settings_line(file, line)) {
    if (is_block_end(line)) break;
    ov_parse_exposure_line(line, doc, &doc->views[kRayTraceView]);
  }
  return 1;
}

// ---- Picking a file for one block -----------------------------------------------------------------

namespace {

// Ties a block's file picker to its header and its two functions, so that one open and one save
// routine serve every kind of file.
struct BlockFile {
  ov4::SettingsPicker picker;
  const WCHAR* header;
  int header_length;
  int (*read)(FILE*);
  int (*write)(FILE*);
};

// The number after the header text is its length in characters and has to change with it: "#OV3
// RENDER" has 11.
const BlockFile kRender{{1320, nullptr, u"rs", 1321, 1322}, u"#OV3 RENDER", 11, ac_read_render_block,
                        ac_write_render_block};
const BlockFile kMaterials{{1640, nullptr, u"ma", 1641, 1642}, u"#OV3 MATERIALS", 14, ac_read_materials_block,
                           ac_write_materials_block};
const BlockFile kLights{{2838, nullptr, u"li", 2820, 2821}, u"#OV3 LIGHTS", 11, ac_read_lights_block,
                        ac_write_lights_block};
const BlockFile kPlants{{3101, u"Plant Setup (*.pl)", u"pl", 3100, 3102}, u"#OV3 PLANTS", 11, ac_read_plants_block,
                        ac_write_plants_block};

int open_block_file(HWND owner, const BlockFile& b) {
  WCHAR path[256];
  const int chosen = ov4::pick_settings_file(owner, b.picker, false, path);
  if (!chosen) return 0;
  FILE* f = ac_wfopen(path, u"rb");
  if (!f) return 0;
  // The readers do not look at the header themselves, so a file of another kind has to be stopped
  // here before any of its lines is applied.
  const bool matches = ov4::settings_header_matches(f, b.header, b.header_length);
  if (matches) b.read(f);
  std::fclose(f);
  // Reports the picker's result for a matching file, not the reader's: a block that applied
  // nothing still counts as opened.
  return matches ? chosen : 0;
}

int save_block_file(HWND owner, const BlockFile& b) {
  WCHAR path[256];
  const int chosen = ov4::pick_settings_file(owner, b.picker, true, path);
  if (!chosen) return 0;
  // Binary mode keeps the C library from translating line ends inside the 16-bit text.
  FILE* f = ac_wfopen(path, u"wb");
  if (!f) return 0;
  b.write(f);
  std::fclose(f);
  return chosen;
}

}  // namespace

int ac_open_render_file(HWND owner) { return open_block_file(owner, kRender); }
int ac_save_render_file(HWND owner) { return save_block_file(owner, kRender); }
int ac_open_materials_file(HWND owner) { return open_block_file(owner, kMaterials); }
int ac_save_materials_file(HWND owner) { return save_block_file(owner, kMaterials); }
int ac_open_lights_file(HWND owner) { return open_block_file(owner, kLights); }
int ac_save_lights_file(HWND owner) { return save_block_file(owner, kLights); }
int ac_open_plants_file(HWND owner) { return open_block_file(owner, kPlants); }
int ac_save_plants_file(HWND owner) { return save_block_file(owner, kPlants); }
