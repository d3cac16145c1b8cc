// Search paths and file finding. Names that scenes and libraries give without a directory are looked
// for through the host, the caller's list, the model's folder, the support folder and the user's
// SEARCH folders (each with all its sub-folders), in that order.
#include "ov3/search_paths.h"

#include <cstring>

#include "core/core_state.h"
#include "files/search_path_lists.h"
#include "ov3/memory.h"
#include "ov3/sys.h"

namespace {

const WCHAR kPathsKey[] = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Paths";

// Value texts: at most 4095 characters are written, 8192 bytes are read.
constexpr int kValueUnits = 4096;

// Kept lists by kind: 0 the support folder, then SEARCH, LIBRARY and OUTPUT. A kind is kept when
// start-up read its registry value; storing a kept kind replaces the list at once.
_OV3_SEARCH_PATH* g_lists[4] = {};
bool g_kept[4] = {};

OV3_FINDFILE_FUNC g_find_hook = nullptr;

const WCHAR* value_name(int kind) {
  switch (kind) {
    case OV_SEARCH_PATH_SEARCH: return u"SEARCH";
    case OV_SEARCH_PATH_LIBRARY: return u"LIBRARY";
    case OV_SEARCH_PATH_OUTPUT: return u"OUTPUT";
    default: return u"UNKNOWN";
  }
}

_OV3_SEARCH_PATH* new_node(const WCHAR* directory, size_t length, int flags) {
  auto* node = static_cast<_OV3_SEARCH_PATH*>(ov_calloc(1, sizeof(_OV3_SEARCH_PATH)));
  if (!node) return nullptr;
  node->directory = static_cast<WCHAR*>(ov_malloc(static_cast<int>((length + 1) * sizeof(WCHAR))));
  if (!node->directory) {
    ov_free(node);
    return nullptr;
  }
  std::memcpy(node->directory, directory, length * sizeof(WCHAR));
  node->directory[length] = 0;
  node->flags = flags;
  return node;
}

bool is_separator(WCHAR c) { return c == u'\\' || c == u'/'; }

// Joins a directory and a name into a path of at most MAX_PATH - 1 units; false when it does not fit.
bool join(WCHAR* out, const WCHAR* directory, const WCHAR* name) {
  return u16snprintf(out, MAX_PATH, u"%s\\%s", directory, name) >= 0;
}

bool is_file(const WCHAR* path) {
  DWORD attributes = ov_GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool search_directory(const WCHAR* directory, int flags, const WCHAR* name, WCHAR* out) {
  WCHAR candidate[MAX_PATH];
  if (join(candidate, directory, name) && is_file(candidate)) {
    u16cpy(out, candidate);
    return true;
  }
  if (!(flags & OV_SEARCH_PATH_RECURSE)) return false;
  WCHAR pattern[MAX_PATH];
  if (!join(pattern, directory, u"*.*")) return false;
  WIN32_FIND_DATAW find;
  HANDLE search = ov_FindFirstFile(pattern, &find);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    if (!(find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || find.cFileName[0] == u'.') continue;
    // A linked folder may lead back to where the walk already is; only real sub-folders are walked.
    if (find.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    // Sub-folders whose path no longer fits are out of reach, which also bounds the depth.
    WCHAR sub[MAX_PATH];
    if (join(sub, directory, find.cFileName)) found = search_directory(sub, flags, name, out);
  } while (!found && ov_FindNextFile(search, &find));
  FindClose(search);
  return found;
}

bool search_list(const _OV3_SEARCH_PATH* list, const WCHAR* name, WCHAR* out) {
  for (; list; list = list->next)
    if (list->directory && search_directory(list->directory, list->flags, name, out)) return true;
  return false;
}

}  // namespace

_OV3_SEARCH_PATH* ov_kept_search_path(int kind) {
  return kind >= 0 && kind < 4 ? g_lists[kind] : nullptr;
}

OV3_API int ov_findfile(_OV3_SEARCH_PATH* list, const WCHAR* name, WCHAR* path) {
  if (!name || !path) return 0;
  const WCHAR* bare = name;
  for (const WCHAR* p = name; *p; ++p)
    if (is_separator(*p) || *p == u':') bare = p + 1;
  if (bare != name && is_file(name)) {
    lstrcpynW(path, name, MAX_PATH);
    return 1;
  }
  if (!*bare) return 0;

  WCHAR found[MAX_PATH];
  if (g_find_hook && g_find_hook(bare, found)) {
    lstrcpynW(path, found, MAX_PATH);
    return 1;
  }
  int host_found = 0;
  if (ov_try_host_findfile(&host_found, bare, found) && host_found) {
    lstrcpynW(path, found, MAX_PATH);
    return 1;
  }
  if (list && search_list(list, bare, found)) {
    u16cpy(path, found);
    return 1;
  }
  const WCHAR* model = ov_host_get_model_path();
  if (model && *model) {
    size_t length = u16len(model);
    if (is_separator(model[length - 1])) --length;
    _OV3_SEARCH_PATH* model_list = new_node(model, length, OV_SEARCH_PATH_RECURSE);
    bool hit = model_list && search_list(model_list, bare, found);
    ov_free_search_path(model_list);
    if (hit) {
      u16cpy(path, found);
      return 1;
    }
  }
  if (search_list(g_lists[0], bare, found) || search_list(g_lists[OV_SEARCH_PATH_SEARCH], bare, found)) {
    u16cpy(path, found);
    return 1;
  }
  return 0;
}

OV3_API int ov_install_new_host_findfile(OV3_FINDFILE_FUNC find) {
  g_find_hook = find;
  return 1;
}

OV3_API int ov_get_search_path_ex(_OV3_SEARCH_PATH** list, int kind) {
  if (!list) return 0;
  HKEY key;
  if (ov_RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPathsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  WCHAR text[kValueUnits] = {};
  DWORD type = 0;
  DWORD size = sizeof(text);
  LONG status = ov_RegQueryValueEx(key, value_name(kind), nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return 0;
  text[kValueUnits - 1] = 0;

  // New nodes go after any the caller's list already holds.
  _OV3_SEARCH_PATH** tail = list;
  while (*tail) tail = &(*tail)->next;
  int flags = kind == OV_SEARCH_PATH_SEARCH ? OV_SEARCH_PATH_RECURSE : 0;
  const WCHAR* p = text;
  while (*p) {
    const WCHAR* end = p;
    while (*end && *end != u';') ++end;
    if (end > p) {
      _OV3_SEARCH_PATH* node = new_node(p, static_cast<size_t>(end - p), flags);
      if (!node) break;
      *tail = node;
      tail = &node->next;
    }
    p = *end ? end + 1 : end;
  }
  return 1;
}

OV3_API int ov_get_search_path(_OV3_SEARCH_PATH** list) { return ov_get_search_path_ex(list, OV_SEARCH_PATH_SEARCH); }

// 1 when the list was stored in the registry, 0 when the key could not be made or written.
OV3_API int ov_save_search_path_ex(_OV3_SEARCH_PATH* list, int kind) {
  if (kind >= OV_SEARCH_PATH_SEARCH && kind <= OV_SEARCH_PATH_OUTPUT && g_kept[kind]) {
    ov_free_search_path(g_lists[kind]);
    g_lists[kind] = ov_dupe_search_path(list);
  }
  // Each directory is followed by ";". A directory that no longer fits is left out whole rather
  // than stored cut, which would name a folder that does not exist.
  WCHAR text[kValueUnits];
  size_t used = 0;
  text[0] = 0;
  for (const _OV3_SEARCH_PATH* node = list; node; node = node->next) {
    if (!node->directory) continue;
    size_t length = u16len(node->directory);
    if (used + length + 1 > kValueUnits - 1) break;
    std::memcpy(text + used, node->directory, length * sizeof(WCHAR));
    used += length;
    text[used++] = u';';
    text[used] = 0;
  }
  HKEY key;
  DWORD disposition = 0;
  WCHAR key_class[] = u"REG_SZ";
  if (ov_RegCreateKeyEx(HKEY_LOCAL_MACHINE, kPathsKey, 0, key_class, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) != ERROR_SUCCESS)
    return 0;
  LONG status = ov_RegSetValueEx(key, value_name(kind), 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>((used + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 1 : 0;
}

OV3_API int ov_save_search_path(_OV3_SEARCH_PATH* list) { return ov_save_search_path_ex(list, OV_SEARCH_PATH_SEARCH); }

OV3_API _OV3_SEARCH_PATH* ov_dupe_search_path(_OV3_SEARCH_PATH* list) {
  _OV3_SEARCH_PATH* copy = nullptr;
  _OV3_SEARCH_PATH** tail = &copy;
  for (; list; list = list->next) {
    const WCHAR* directory = list->directory ? list->directory : u"";
    _OV3_SEARCH_PATH* node = new_node(directory, u16len(directory), list->flags);
    if (!node) {
      ov_free_search_path(copy);
      return nullptr;
    }
    *tail = node;
    tail = &node->next;
  }
  return copy;
}

OV3_API int ov_free_search_path(_OV3_SEARCH_PATH* list) {
  while (list) {
    _OV3_SEARCH_PATH* next = list->next;
    ov_free(list->directory);
    ov_free(list);
    list = next;
  }
  return 1;
}

OV3_API int ov_get_output_path(WCHAR* buffer, int length) {
  if (!buffer || length <= 0) return 0;
  buffer[0] = 0;
  const _OV3_SEARCH_PATH* output = g_lists[OV_SEARCH_PATH_OUTPUT];
  if (!g_kept[OV_SEARCH_PATH_OUTPUT] || !output || !output->directory) return 0;
  lstrcpynW(buffer, output->directory, length);
  return 1;
}

OV3_API int ov_is_valid_directory(const WCHAR* path) {
  if (!path || !*path) return 0;
  WCHAR directory[MAX_PATH];
  lstrcpynW(directory, path, MAX_PATH);
  size_t length = u16len(directory);
  if (is_separator(directory[length - 1])) directory[length - 1] = 0;
  if (!directory[0]) return 0;
  DWORD attributes = ov_GetFileAttributes(directory);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

OV3_API int ov_file_search_directory(int flags, const WCHAR* directory, const WCHAR* pattern,
                                     const WCHAR* extension, OV3_FILE_SEARCH_FUNC callback, void* user) {
  if (!directory || !callback) return 0;
  WCHAR path[MAX_PATH];
  if (u16snprintf(path, MAX_PATH, u"%s%s%s", directory, pattern ? pattern : u"", extension ? extension : u"") < 0)
    return 0;
  WIN32_FIND_DATAW find;
  HANDLE search = ov_FindFirstFile(path, &find);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int result = 1;
  do {
    int r = callback(directory, &find, user);
    if (r == -1) {
      FindClose(search);
      return -1;
    }
    result |= r;
  } while ((flags & 1) && ov_FindNextFile(search, &find));
  FindClose(search);
  return result;
}

OV3_API int ov_init_search_paths(const WCHAR* support_dir, int mode) {
  ov_term_search_paths();
  if (support_dir && *support_dir) {
    size_t length = u16len(support_dir);
    if (is_separator(support_dir[length - 1])) --length;
    g_lists[0] = new_node(support_dir, length, OV_SEARCH_PATH_RECURSE);
  }
  if (mode != 0)
    for (int kind = OV_SEARCH_PATH_SEARCH; kind <= OV_SEARCH_PATH_OUTPUT; ++kind)
      g_kept[kind] = ov_get_search_path_ex(&g_lists[kind], kind) != 0;
  return 1;
}

OV3_API int ov_term_search_paths(void) {
  for (int kind = 0; kind < 4; ++kind) {
    ov_free_search_path(g_lists[kind]);
    g_lists[kind] = nullptr;
    g_kept[kind] = false;
  }
  return 1;
}
