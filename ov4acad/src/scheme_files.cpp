// Scheme files: the seven settings blocks one after another, found by their position, and the
// dialog in which a user chooses the sections a load applies.
#include "ov4acad/settings_files.h"

#include "host_parts.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/exposure.h"
#include "ov3/sunsky_data.h"
#include "ov3/sys_calls.h"
#include "ov3/dialogs.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/scene_hooks.h"
#include "render_windows.h"
#include "ov4acad/units.h"

namespace {

constexpr int kRayTraceView = 1;
constexpr int kSchemeDialog = 184;
constexpr int kSchemeHelp = 1570;

int g_zone_refresh = 0;
int g_section_mask = AC_SCHEME_ALL;

const ov4::SettingsPicker kSchemePicker{3220, nullptr, u"sc", 3222, 3221};

// The sections in the file's order, with the check box of each in dialog 184.
struct Section {
  int bit;
  int box;
};
constexpr Section kSections[] = {
    {AC_SCHEME_MATERIALS, 1380}, {AC_SCHEME_LIGHTS, 1177},   {AC_SCHEME_PLANTS, 1014}, {AC_SCHEME_ENVIRONMENT, 1013},
    {AC_SCHEME_EXPOSURE, 1015},  {AC_SCHEME_SUNSKY, 1179}, {AC_SCHEME_RENDER, 1185},
};


// A section that has nothing to go into is passed over.
int passed_over(FILE* file) {
  ac_skip_block(file);
  return 0;
}

// One selected section, after its header line: its reader's result.
int read_section(FILE* file, int bit, _OV3_DOCUMENT* doc) {
  switch (bit) {
    case AC_SCHEME_MATERIALS: return ac_read_materials_block(file);
    case AC_SCHEME_LIGHTS:
      ov4::zone_refresh_mark() = 1;
      return ac_read_lights_block(file);
    case AC_SCHEME_PLANTS: return ac_read_plants_block(file);
    case AC_SCHEME_ENVIRONMENT: return doc ? ov_read_environment_config_info(file, doc) : passed_over(file);
    case AC_SCHEME_EXPOSURE: return ac_read_exposure_block(file, doc);
    case AC_SCHEME_SUNSKY: return doc && doc->sunsky ? read_sunsky_config_info(file, doc) : passed_over(file);
    case AC_SCHEME_RENDER:
      if (!doc) return passed_over(file);
      ac_load_rt_settings(doc);
      return ac_apply_render_block(file, doc);
  }
  return 0;
}

// The sections whose settings live in the document and are then written into the drawing.
bool stored_in_drawing(int bit) {
  return bit == AC_SCHEME_ENVIRONMENT || bit == AC_SCHEME_EXPOSURE || bit == AC_SCHEME_SUNSKY ||
         bit == AC_SCHEME_RENDER;
}

class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }

 private:
  HCURSOR previous_;
};

void check_box(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

int boxes_mask(HWND dialog) {
  int mask = 0;
  for (const Section& s : kSections)
    if (IsDlgButtonChecked(dialog, s.box) == BST_CHECKED) mask |= s.bit;
  return mask;
}

}  // namespace

int& ov4::zone_refresh_mark() { return g_zone_refresh; }
int& ov4::scheme_section_mask() { return g_section_mask; }

int ac_read_scheme(FILE* file, int mask) {
  WaitCursor wait;
  _OV3_DOCUMENT* doc = host_get_current_doc();
  for (const Section& s : kSections) {
    if (!(mask & s.bit)) {
      if (!ac_skip_block(file)) return 0;
      continue;
    }
    // A selected section the file does not have applies nothing.
    WCHAR header[ov4::kSettingsLineUnits];
    if (!ov4::read_settings_line(file, header)) return 0;
    const int read = read_section(file, s.bit, doc);
    if (read == 1 && stored_in_drawing(s.bit)) ac_quiet_host_request(401, nullptr);
  }
  return 1;
}

int ac_write_scheme_blocks(FILE* file) {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  ac_write_materials_block(file);
  u16fprintf(file, u"\n");
  ov4::zone_refresh_mark() = 1;
  ac_write_lights_block(file);
  u16fprintf(file, u"\n");
  ac_write_plants_block(file);
  u16fprintf(file, u"\n");
  if (doc) save_environment_config_info(file, doc);
  return 1;
}

int ac_write_scheme(FILE* file) {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  ac_write_scheme_blocks(file);
  if (!doc) return 1;
  u16fprintf(file, u"\n");
  save_exposure_config_info(file, doc, &doc->views[kRayTraceView]);
  u16fprintf(file, u"\n");
  // A document without sun and sky settings still gets its section, so that the ones after it stay
  // in their places.
  if (doc->sunsky) save_sunsky_config_info(file, doc);
  else u16fprintf(file, u"#OV3 SUNSKY\n#END");
  u16fprintf(file, u"\n");
  ac_save_render_block(file, doc);
  return 1;
}

int ac_save_scheme_file(HWND owner) {
  WCHAR path[256];
  const int chosen = ov4::pick_settings_file(owner, kSchemePicker, true, path);
  if (!chosen) return 0;
  FILE* f = ac_wfopen(path, u"wb");
  if (!f) return chosen;
  ac_write_scheme(f);
  std::fclose(f);
  return 1;
}

int ac_open_scheme_file(HWND owner) {
  WCHAR path[260];
  if (!ov4::pick_settings_file(owner, kSchemePicker, false, path)) return 0;
  return ac_load_scheme_file_ex(owner, path, 1);
}

namespace {

// Forces ".sc" on the path and reads the file with the mask given, or (mask below 0) with the kept
// mask, after the section dialog when asked.
int load_scheme(HWND owner, WCHAR* path, bool ask, int mask) {
  ov4::force_settings_extension(path, 260, u"sc");
  FILE* f = ac_wfopen(path, u"rb");
  if (!f) return 0;
  if (ask && !ac_choose_scheme_sections(owner)) {
    std::fclose(f);
    return 0;
  }
  const int read = ac_read_scheme(f, mask < 0 ? g_section_mask : mask);
  std::fclose(f);
  return read;
}

}  // namespace

int ac_load_scheme_file_ex(HWND owner, WCHAR* path, int ask) { return load_scheme(owner, path, ask != 0, -1); }

int ac_load_scheme_file(WCHAR* path, int mask) { return load_scheme(nullptr, path, false, mask); }

INT_PTR CALLBACK ac_scheme_sections_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      ov_center_window(dialog);
      ov_init_window_text(dialog, ov4::string_table());
      for (const Section& s : kSections) check_box(dialog, s.box, g_section_mask & s.bit);
      EnableWindow(GetDlgItem(dialog, IDOK), g_section_mask & AC_SCHEME_ALL ? TRUE : FALSE);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          g_section_mask = boxes_mask(dialog);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case 9: ov_help(kSchemeHelp); return TRUE;
        default:
          if (HIWORD(wparam) == BN_CLICKED)
            EnableWindow(GetDlgItem(dialog, IDOK), boxes_mask(dialog) ? TRUE : FALSE);
          return TRUE;
      }
  }
  return FALSE;
}

int ac_choose_scheme_sections(HWND owner) {
  return DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kSchemeDialog), owner, ac_scheme_sections_proc, 0) == 1
             ? 1
             : 0;
}

void ov4::install_settings_files(HostParts& parts) {
  parts.open_render_file = ac_open_render_file;
  parts.save_render_file = ac_save_render_file;
  parts.read_render_block = ac_read_render_block;
  parts.write_render_block = ac_write_render_block;
  parts.read_scheme = ac_read_scheme;
  parts.write_scheme = ac_write_scheme_blocks;
  parts.open_scheme_file = [](HWND window) { ac_open_scheme_file(window); };
}
