// Icons taken out of a resource module by position, as the shell does for file associations.
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/shellapi.h"

#include <algorithm>
#include <vector>

HICON ovw_user_module_icon(HINSTANCE instance, UINT_PTR id, bool cursor);

UINT ExtractIconExW(LPCWSTR file, int index, HICON* large, HICON* small, UINT icons) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A bare name is looked for where the shell looks: the current folder, then the PATH.
  WCHAR found[MAX_PATH];
  const WCHAR* name = file;
  if (SearchPathW(nullptr, file, nullptr, MAX_PATH, found, nullptr)) name = found;
  HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module && name != file) module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 0;
  const ovw::res::Module* m = ovw::res::module_resources(module);
  std::vector<UINT> ids;
  if (m)
    for (const auto& i : m->icons) ids.push_back(i.id);
  std::sort(ids.begin(), ids.end());
  if (index == -1 && !large && !small) {
    FreeLibrary(module);
    return UINT(ids.size());
  }
  size_t first = ids.size();
  if (index >= 0) {
    first = size_t(index);
  } else {
    auto it = std::find(ids.begin(), ids.end(), UINT(-int64_t(index)));
    if (it != ids.end()) {
      first = size_t(it - ids.begin());
      icons = std::min(icons, 1u);
    }
  }
  UINT n = 0;
  for (size_t i = first; i < ids.size() && n < icons; ++i, ++n) {
    if (large) large[n] = ovw_user_module_icon(module, ids[i], false);
    if (small) small[n] = ovw_user_module_icon(module, ids[i], false);
  }
  if (n == 0) FreeLibrary(module);
  return n;
}
