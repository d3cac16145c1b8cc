// Which file a library name means: the host's own search, then the support folder, the LIBRARY
// folders and, when asked, the support folder's "internal\" folder.
#include <cstring>

#include "core/core_state.h"
#include "files/search_path_lists.h"
#include "ov3/library_file.h"
#include "ov3/search_paths.h"
#include "ov3/sys.h"

namespace {

OV3_LIBFILE_SEARCH_FN g_search = nullptr;

// The host's callback hands the find record as an untyped pointer.
struct HostForward {
  OV3_LIBFILE_FOUND_FN callback;
  void* user;
};
int forward_to_caller(const WCHAR* folder, const void* find, void* context) {
  auto* forward = static_cast<HostForward*>(context);
  return forward->callback(folder, static_cast<WIN32_FIND_DATAW*>(const_cast<void*>(find)), forward->user);
}

// Searches one directory (ending in "\"); true when the callback stopped the search (found).
bool search_in(const WCHAR* directory, const WCHAR* pattern, const WCHAR* extension, OV3_LIBFILE_FOUND_FN callback,
               void* user, int* result) {
  int r = ov_file_search_directory(1, directory, pattern, extension, callback, user);
  if (r == -1) return true;
  *result |= r;
  return false;
}

}  // namespace

OV3_API int ov_install_new_lib_search(OV3_LIBFILE_SEARCH_FN search) {
  g_search = search;
  return 1;
}

OV3_API int ov_libfile_search_ex(const WCHAR* pattern, const WCHAR* extension, OV3_LIBFILE_FOUND_FN callback,
                                 void* user, int internal) {
  if (!callback) return 0;
  int result = 0;
  bool skip_folders = false;
  int host = 0;
  bool asked = false;
  if (g_search) {
    host = g_search(pattern, extension, callback, user);
    asked = true;
  } else {
    HostForward forward{callback, user};
    asked = ov_try_host_search_for_lib_files(&host, pattern, extension, forward_to_caller, &forward) != 0;
  }
  if (asked) {
    if (host == -1) return 1;
    if (host == -2) {
      skip_folders = true;
      result |= 1;
    } else {
      result |= host;
    }
  }

  if (!skip_folders) {
    if (ov_support_dir[0] && search_in(ov_support_dir, pattern, extension, callback, user, &result)) return 1;
    for (const _OV3_SEARCH_PATH* node = ov_kept_search_path(OV_SEARCH_PATH_LIBRARY); node; node = node->next) {
      if (!node->directory || !node->directory[0]) continue;
      WCHAR directory[MAX_PATH];
      if (u16snprintf(directory, MAX_PATH, u"%s\\", node->directory) < 0) continue;
      size_t length = u16len(directory);
      if (length >= 2 && directory[length - 2] == u'\\') directory[length - 1] = 0;  // already ended with "\"
      // The support folder was searched already, however the list spells it.
      if (u16icmp(directory, ov_support_dir) == 0) continue;
      if (search_in(directory, pattern, extension, callback, user, &result)) return 1;
    }
  }
  if (internal && ov_support_dir[0]) {
    WCHAR directory[MAX_PATH];
    if (u16snprintf(directory, MAX_PATH, u"%sinternal\\", ov_support_dir) >= 0 &&
        search_in(directory, pattern, extension, callback, user, &result))
      return 1;
  }
  return result;
}

OV3_API int ov_libfile_search(const WCHAR* pattern, const WCHAR* extension, OV3_LIBFILE_FOUND_FN callback,
                              void* user) {
  return ov_libfile_search_ex(pattern, extension, callback, user, 0);
}

OV3_API int ov_libfile_take_first(const WCHAR* directory, WIN32_FIND_DATAW* find, void* path_buffer) {
  auto* path = static_cast<WCHAR*>(path_buffer);
  if (u16snprintf(path, MAX_PATH, u"%s%s", directory, find->cFileName) < 0) return 0;
  return -1;
}
