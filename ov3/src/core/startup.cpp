// Start-up and shut-down of the core, and the host's callback switches.
#include "core/core_state.h"
#include "display/gl_module.h"
#include "ov3/lighting_library.h"
#include "ov3/material_browser.h"
#include "ov3/plant_editor.h"
#include "ov3/plant_previewer.h"
#include "ov3/previewer.h"
#include "image/display_palette.h"
#include "image/gamma.h"
#include "materials/random_vectors.h"
#include "ov3/core.h"
#include "ov3/bitmap.h"
#include "ov3/sampler.h"
#include "ov3/shading.h"
#include "ov3/search_paths.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "radiosity/radfile_internal.h"

OV3_STATE _OV3_HOST_CALLBACKS ov_host;
OV3_STATE std::atomic<int> ov_hostfuncs_on{0};
OV3_STATE int ov_toolkit_host = 0;
OV3_STATE int ov_toolkit_in_acad_flag = 0;
OV3_STATE int ov_simple_mode = 0;
OV3_STATE int ov_display_bits = 0;
OV3_STATE int ov_terminated = 0;
OV3_STATE HMODULE ov_resource_module = nullptr;
OV3_STATE CRITICAL_SECTION ov_ambient_lock;

OV3_STATE WCHAR ov_home_dir[OV3_DIR_CHARS];
OV3_STATE WCHAR ov_second_dir[OV3_DIR_CHARS];
OV3_STATE WCHAR ov_help_dir[OV3_DIR_CHARS];
OV3_STATE WCHAR ov_bin_dir[OV3_DIR_CHARS];
OV3_STATE WCHAR ov_support_dir[OV3_DIR_CHARS];
OV3_STATE WCHAR ov_string_dir[OV3_DIR_CHARS];

namespace {

bool g_ambient_lock_ready = false;

// Directories arrive from hosts and the registry; anything longer than a path buffer is cut, never
// written past it.
void copy_dir(WCHAR* dir, const WCHAR* value) { lstrcpynW(dir, value ? value : u"", OV3_DIR_CHARS); }

void join_dir(WCHAR* dir, const WCHAR* base, const WCHAR* tail) {
  copy_dir(dir, base);
  u16cat_s(dir, OV3_DIR_CHARS, tail);
}

void bind_host_callbacks(HMODULE host) {
  ov_host = _OV3_HOST_CALLBACKS{};
  if (!host) return;
#define OV3_BIND_HOST(result, name, params) \
  ov_host.name = ov_proc_as<decltype(ov_host.name)>(GetProcAddress(host, #name));
  OV3_HOST_CALLBACK_LIST(OV3_BIND_HOST)
#undef OV3_BIND_HOST
}

int screen_bits_per_pixel() {
  HDC screen = GetDC(nullptr);
  int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return bits;
}

}  // namespace

// The core's own modules live in its bin directory and are loaded from there by full path only, so
// that a library of the same name planted anywhere else is never picked up.
HMODULE ov_load_core_module(const WCHAR* file_name) {
  WCHAR path[OV3_DIR_CHARS];
  join_dir(path, ov_bin_dir, file_name);
  return LoadLibraryW(path);
}

int ov_init_ex(const WCHAR* home_dir, const WCHAR* second_dir, const WCHAR* help_dir, HMODULE host,
               const WCHAR* support_dir, const WCHAR* bin_dir, const WCHAR* string_dir, int mode) {
  if (mode == OV3_INIT_TOOLKIT) {
    ov_hostfuncs_on = 1;
    ov_toolkit_host = 1;
  }
  if (ov_init_os() == OV_OS_WIN32S) return 0;

  bind_host_callbacks(host);

  copy_dir(ov_home_dir, home_dir);
  copy_dir(ov_second_dir, second_dir);
  if (bin_dir) copy_dir(ov_bin_dir, bin_dir);
  else join_dir(ov_bin_dir, ov_home_dir, u"common\\bin\\");
  if (support_dir) copy_dir(ov_support_dir, support_dir);
  else join_dir(ov_support_dir, ov_home_dir, u"common\\support\\");
  copy_dir(ov_string_dir, string_dir ? string_dir : ov_support_dir);
  if (help_dir) copy_dir(ov_help_dir, help_dir);

  WCHAR strings_path[OV3_DIR_CHARS];
  join_dir(strings_path, ov_string_dir, u"ov3.uni");
  // A repeated start-up reloads over the first; the table it replaces is the core's own to free.
  _OV3_STRING_TABLE previous = ov_main_string_table();
  ov_set_main_string_table(ov_create_string_table(strings_path, OV_STRING_TABLE_SLOTS, 1));
  if (previous && previous != ov_main_string_table()) ov_free_string_table(previous, OV_STRING_TABLE_SLOTS);

  // The rich-edit control is the platform's own and is found by name; neither failure stops start-up.
  LoadLibraryW(u"RichEd20.dll");
  ov_resource_module = ov_load_core_module(u"ov3res.dll");

  ov_init_search_paths(ov_support_dir, mode);
  ov_build_gamma_tables();

  if (mode == OV3_INIT_GL3 || mode == OV3_INIT_GL4) {
    WCHAR gl_path[OV3_DIR_CHARS];
    join_dir(gl_path, ov_bin_dir, mode == OV3_INIT_GL3 ? u"ov3gl.dll" : u"ov4gl.dll");
    if (!ov_bind_gl_module(gl_path)) MessageBoxW(nullptr, u"gl not loaded", u"", MB_OK);
  } else if (mode == OV3_INIT_TOOLKIT) {
    ov_gl.gl_palette = ov_core_palette;
    ov_core_palette(nullptr, 0, nullptr);
  }

  ov_display_bits = screen_bits_per_pixel();
  if (ov_display_bits <= 16) ov_init_dither_tables();

  ov_init_noise_table();

  // A repeated start-up must not re-initialise a lock that a radiosity thread may hold.
  if (!g_ambient_lock_ready) {
    InitializeCriticalSection(&ov_ambient_lock);
    g_ambient_lock_ready = true;
  }
  // A start-up after a shut-down (a second toolkit in the same program) made new tables and bound
  // the host again: the next shut-down must release them and unbind that host too.
  ov_terminated = 0;
  return 1;
}

int ov_init(const WCHAR* home_dir, const WCHAR* second_dir, const WCHAR* help_dir, HMODULE host) {
  return ov_init_ex(home_dir, second_dir, help_dir, host, nullptr, nullptr, nullptr, OV3_INIT_GL3);
}

int ov_term(void) {
  if (ov_terminated) return 0;
  ov_free_string_table(ov_main_string_table(), OV_STRING_TABLE_SLOTS);
  ov_set_main_string_table(nullptr);
  ov_free_noise_table();
  ov_term_search_paths();
  ov_term_material_ui();
  ov_term_lighting_library();
  ov_free_temp_bitmaps();
  ov_free_thread_lighting();
  ov_free_thread_samplers();
  ov_term_dialog_previewers();
  ov_term_plant_ui();
  ov_plant_previewer_release();
  ov_radfile_term();
  ov_vrml_term();
  // The host is free to go once it has shut the core down, while the core may stay loaded for
  // another module: no callback may lead into a host that has been unloaded. Every call through
  // an empty slot gives the neutral answer.
  bind_host_callbacks(nullptr);
  // Modules stay loaded and the ambient lock stays initialised.
  ov_terminated = 1;
  return 1;
}

int ov_enable_hostfuncs(int on) {
  ov_hostfuncs_on = on;
  return 1;
}

int ov_toolkit_in_acad(HMODULE module) {
  ov_toolkit_in_acad_flag = 1;
  ov_host.host_progress =
      module ? ov_proc_as<decltype(ov_host.host_progress)>(GetProcAddress(module, "host_progress")) : nullptr;
  return 1;
}

int ov_is_toolkit_in_acad(void) { return ov_toolkit_in_acad_flag; }
