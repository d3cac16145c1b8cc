// Core operations bound by name (core_entry.h).
#include "core_entry.h"

FARPROC ov3_core_entry(const char* name) {
  if (HMODULE core = GetModuleHandleW(u"ov3core.dll"))
    if (FARPROC proc = GetProcAddress(core, name)) return proc;
  return GetProcAddress(GetModuleHandleW(nullptr), name);
}
