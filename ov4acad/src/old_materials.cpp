// The import of the previous generation's material tables: the table chosen, read in the order of
// its material names through the xBase kit, and each material filled into the old record form the
// core's library converter reads.
#include "ov4acad/old_materials.h"

#include "codebase/table.h"
#include "ov3/dialogs.h"
#include "ov3/material_library.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"

#include <win32/commdlg.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/text.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

codebase::Kit g_kit;
// Five records: a material uses the first, a blend the first two.
_OV3_OLD_MATERIAL g_records[5];

using codebase::Table;

long integer(const Table& t, const char* name) {
  const long v = t.integer(t.field(name));
  return v < 0 ? v + 256 : v;  // the fields hold byte values
}
float real(const Table& t, const char* name) {
  const double v = t.real(t.field(name));
  return v == v ? float(std::clamp(v, -1e30, 1e30)) : 0.0f;
}

void colour(const Table& t, const char* name, float out[3]) {
  const codebase::Field* f = t.field(name);
  const uint8_t* raw = t.raw(f);
  for (int c = 0; c < 3; ++c) out[c] = raw && c < f->length ? raw[c] / 255.0f : 0.0f;
}

// At most 31 characters of the field, without trailing blanks.
void text(const Table& t, const char* name, char out[32]) {
  char buffer[32] = {};
  t.text(t.field(name), buffer, sizeof buffer);
  size_t n = std::strlen(buffer);
  while (n > 0 && buffer[n - 1] == ' ') --n;
  std::memset(out, 0, 32);
  std::memcpy(out, buffer, n);
}

void fill(const Table& t, _OV3_OLD_MATERIAL* r) {
  text(t, "NAME", r->name);
  colour(t, "DIFF", r->color);
  colour(t, "SPEC", r->specular_color);
  colour(t, "TRANS", r->transparency_color);
  colour(t, "GLOW", r->luminous_color);
  colour(t, "HL", r->reflection_color);
  const uint8_t* shine = t.raw(t.field("SHINE"));
  r->highlight_spread = shine ? float(shine[0]) : 0.0f;
  r->ior = real(t, "IOR");
  r->atten = real(t, "B_MISC1");
  // Fine and coarse granularity.
  const long fine = integer(t, "FINE");
  r->rubble_on = fine != 0 ? 1 : 0;
  r->rubble_height = fine != 0 ? float(fine * 0.005) : 0.0f;
  const long coarse = integer(t, "COURSE");
  r->sandpaper_on = coarse != 0 ? 2 : 0;
  r->sandpaper_grain = coarse != 0 ? real(t, "COURSE_SCA") : 1.0f;
  r->sandpaper_height = coarse != 0 ? float(coarse * 0.005) : 0.0f;
  // The picture.
  text(t, "BITMAP", r->image_name);
  float strength = float(integer(t, "B_STRENGTH")) / 100.0f;
  r->image_strength = strength;
  r->image_tile[0] = real(t, "B_X");
  if (r->image_tile[0] == 0.0f) {
    r->image_kind = r->mask_flags = 0;
    r->key_range = 0.0f;
    return;
  }
  r->image_tile[1] = real(t, "B_Y");
  const long type = integer(t, "B_TYPE");
  int kind = int(type & 0x1F);
  kind = kind == 0 ? 4 : kind == 1 ? 8 : kind == 2 ? 16 : kind;
  r->mask_flags = int((type >> 7) & 1) | int(((type >> 6) & 1) << 1);
  const long bump1 = integer(t, "BUMP1"), bump2 = integer(t, "BUMP2");
  const float first = bump1 != 32 ? float(bump1) / 100.0f : ((kind & 0x8) ? strength : 0.0f);
  const float second = bump2 != 32 ? float(bump2 - 100) / 100.0f : ((kind & 0x10) ? strength : 0.0f);
  if (!(kind & 0x4)) strength = 0.0f;
  if (strength > 0.0f) kind = 4;
  if (first > 0.0f) kind |= 0x8;
  if (second != 0.0f) kind |= 0x10;
  r->image_strength = strength;
  r->image_transparency = first;
  r->image_relief = second;
  r->image_kind = kind;
  r->key_range = float(integer(t, "EXCLUDE_S")) / 255.0f;
  static const char* const kExclusions[6] = {"EXCLUDE1", "EXCLUDE2", "EXCLUDE3", "EXCLUDE4", "EXCLUDE5", "EXCLUDE6"};
  for (int i = 0; i < 5; ++i) colour(t, kExclusions[i], r->preset_keys[i]);
  colour(t, kExclusions[5], r->key_color);
}

// The blend fields of a material's first row.
void fill_blend(const Table& t, _OV3_OLD_MATERIAL* r) {
  r->kind = int(integer(t, "RULE"));
  r->texture_param = 1.0f - float(integer(t, "WEIGHT")) / 400.0f;
  r->texture_size[0] = real(t, "XSCALE");
  r->texture_size[1] = real(t, "YSCALE");
  r->texture_size[2] = real(t, "ZSCALE");
  r->texture_a = float(integer(t, "BLEND")) / 100.0f;
  r->texture_b = float(integer(t, "TURB")) / 20.0f;
}

}  // namespace

void ac_init_old_material_reader(void) { codebase::kit_init(&g_kit); }

_OV3_OLD_MATERIAL* ac_next_old_material(void* table, int first) {
  auto* t = static_cast<Table*>(table);
  if (!t) return nullptr;
  if (first) {
    if (!t->top()) return nullptr;
  } else {
    // On to the first row of the next material.
    do {
      if (!t->skip()) return nullptr;
    } while (integer(*t, "ID") != 0);
  }
  std::memset(g_records, 0, sizeof g_records);
  fill(*t, &g_records[0]);
  fill_blend(*t, &g_records[0]);
  const int rule = g_records[0].kind;
  if (rule >= 1 && rule <= 3) {
    // The second component is the row after; a table ending there leaves it a plain default.
    if (t->skip()) fill(*t, &g_records[1]);
    g_records[0].components[0] = &g_records[0];
    g_records[0].components[1] = &g_records[1];
  }
  return &g_records[0];
}

std::unique_ptr<Table> ac_open_old_material_table(const std::string& host_path) {
  std::unique_ptr<Table> table = Table::open(host_path);
  if (!table) return nullptr;
  // Rows in the order of their names and then their numbers, deleted rows left out. The order is
  // kept in memory: no index file is written, and one the old library has is left as it is.
  const std::vector<codebase::TagSpec> tags = {
      {"NAME_TAG", "NAME+ID", ".NOT.DELETED()", 25, 0},
      {"PRIMARY", "NAME", ".NOT.DELETED().AND.ID='", 25, 0},
  };
  if (!table->index(tags) || !table->select_tag("NAME_TAG")) return nullptr;
  return table;
}

int ac_convert_old_material_table(HWND parent, const char* path, const char* ext) {
  if (!path) return 0;
  const std::string file = std::string(path) + (ext ? ext : ".MLB");
  WCHAR wide[MAX_PATH * 2] = {};
  ov_mbstowcs(file.c_str(), wide, int(sizeof wide));
  std::unique_ptr<Table> table = ac_open_old_material_table(ovw_host_path(wide));
  if (!table) return 0;
  // The library is proposed under the table's own name.
  std::string stem = path;
  const size_t slash = stem.find_last_of("\\/");
  if (slash != std::string::npos) stem.erase(0, slash + 1);
  WCHAR old_name[MAX_PATH] = {};
  ov_mbstowcs(stem.c_str(), old_name, int(sizeof old_name));
  WCHAR made[OV3_NAME_CHARS] = {};
  ov_convert_material_library(parent, old_name, table.get(), ac_next_old_material, made);
  return 1;
}

int ac_import_old_material_library(HWND parent) {
  std::u16string filter = ac_text(1444) ? ac_text(1444) : u"";
  filter += char16_t(0);
  filter += u"*.mlb";
  filter += char16_t(0);
  filter += char16_t(0);
  WCHAR chosen[MAX_PATH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = parent;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = chosen;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = ac_text(1445);
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_LONGNAMES;
  if (!ov_GetOpenFileName(&ofn)) return 0;
  char path[MAX_PATH * 2] = {};
  ov_wcstombs(chosen, path, int(sizeof path));
  std::string full = path, ext;
  const size_t slash = full.find_last_of("\\/");
  const size_t dot = full.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    ext = full.substr(dot);
    full.erase(dot);
  }
  // The old generation wrote 8.3 names: a longer name or one with a blank is none of its tables.
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  if (name.size() > 8 || name.find(' ') != std::string::npos) {
    MessageBoxW(parent, ac_text(1426), ac_text(1425), MB_OK | MB_ICONWARNING);
    return 0;
  }
  return ac_convert_old_material_table(parent, full.c_str(), ext.empty() ? nullptr : ext.c_str());
}
