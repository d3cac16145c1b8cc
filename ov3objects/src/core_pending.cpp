// Stand-ins for core services the toolkit calls ahead of the core offering them (core_pending.h).
#include "core_pending.h"

#include <cmath>
#include <cstring>

#include <windows.h>

namespace {
int g_no_caching = 1;

// A core entry point found by name: the core's own first, then one the program exports.
template <class Fn>
Fn core_entry(const char* name) {
  FARPROC f = nullptr;
  if (HMODULE core = GetModuleHandleW(u"ov3core")) f = GetProcAddress(core, name);
  if (!f) f = GetProcAddress(nullptr, name);
  Fn fn = nullptr;
  static_assert(sizeof fn == sizeof f);
  std::memcpy(&fn, &f, sizeof fn);
  return fn;
}
}  // namespace

int ov_set_no_bitmap_caching(int off) {
  g_no_caching = off;
  return 1;
}
int ov_no_bitmap_caching() { return g_no_caching; }
int ov3_run_light_sheet(const char* name, _OV3_DOCUMENT* document, HWND parent, _OV3_LIGHT* light) {
  auto sheet = core_entry<OV3_LIGHT_SHEET_FN>(name);
  return sheet ? sheet(document, parent, light) : 0;
}
