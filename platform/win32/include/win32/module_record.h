#pragma once
// The record of module loads: every LoadLibrary call of the process, in order, with the name as the
// caller gave it and whether a module came back. Tests read it to see what was loaded and when.
#include "types.h"

#include <string>
#include <vector>

namespace ovw {

struct ModuleLoad {
  std::u16string name;  // as given to LoadLibraryW / LoadLibraryExW
  bool loaded = false;
};
std::vector<ModuleLoad> module_load_record();
void module_load_record_clear();

}  // namespace ovw
