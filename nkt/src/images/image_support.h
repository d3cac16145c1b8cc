#pragma once
// The image-support library as the bitmap's operations reach it: one module for the process, its
// functions looked up by name at each use.
#include <windows.h>

// The module, or null when none is loaded.
HMODULE nkt_image_support_module();
// The named function of the loaded module, or null (no module, or no such function).
template <class Fn>
Fn nkt_image_support_function(const char* name) {
  HMODULE module = nkt_image_support_module();
  FARPROC proc = module ? GetProcAddress(module, name) : nullptr;
  // Through void(*)() so the compiler accepts the by-name binding the platform does.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}
