#pragma once
// Core operations the toolkit binds by name when it calls them, rather than at load time: the core's
// editors that a core built without its dialogs lacks, and that a host program may supply itself.
#include <windows.h>

// The core's export of that name, else the host program's own; null when neither has it.
FARPROC ov3_core_entry(const char* name);

template <class Fn>
Fn ov3_core_entry_as(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(ov3_core_entry(name)));
}
