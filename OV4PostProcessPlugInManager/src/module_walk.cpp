// Finding the effect modules: every file named "*.pep" in a folder tree is loaded, depth first in
// the order the searches return the entries, so that the modules' factories register in that order.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "chain_state.h"

namespace {

constexpr size_t kPathChars = 260;  // a path and its terminator

bool is_folder(const WIN32_FIND_DATAA& entry) { return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool effect_module(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot && std::strcmp(dot + 1, "pep") == 0;
}

// One folder being searched.
struct Level {
  std::string folder;
  HANDLE search;
};

HANDLE open_search(const std::string& folder, WIN32_FIND_DATAA& entry) {
  const std::string pattern = folder + "\\*.*";
  if (pattern.size() >= kPathChars) return INVALID_HANDLE_VALUE;
  return FindFirstFileA(pattern.c_str(), &entry);
}

}  // namespace

bool COV4PlugInManager::LoadPlugInDLLs(const char* folder) {
  if (!folder) return false;
  std::string root = folder;
  if (root.size() >= kPathChars) return false;
  WIN32_FIND_DATAA entry;
  HANDLE probe = FindFirstFileA(root.c_str(), &entry);
  if (probe != INVALID_HANDLE_VALUE) {
    FindClose(probe);
    if (!is_folder(entry)) return false;
  } else if (_access(root.c_str(), 0) != 0) {
    return false;
  }
  if (!root.empty() && root.back() == '\\') root.pop_back();

  // Depth first without recursion: one open search per folder on the way down.
  std::vector<Level> levels;
  HANDLE search = open_search(root, entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  levels.push_back({root, search});
  bool have = true;
  while (!levels.empty()) {
    if (!have) {
      FindClose(levels.back().search);
      levels.pop_back();
      if (levels.empty()) break;
      have = FindNextFileA(levels.back().search, &entry) != FALSE;
      continue;
    }
    const std::string path = levels.back().folder + "\\" + entry.cFileName;
    // A path longer than the platform's buffers (for a folder: with its search pattern) is passed
    // over rather than cut.
    if (path.size() < kPathChars) {
      if (!is_folder(entry)) {
        if (effect_module(entry.cFileName)) LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      } else if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0 &&
                 strcasecmp(entry.cFileName, "backup") != 0 &&
                 !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && path.size() + 4 < kPathChars) {
        // A linked folder is never entered: a link to a folder above would make the walk endless.
        HANDLE inner = open_search(path, entry);
        if (inner == INVALID_HANDLE_VALUE) {
          for (const Level& level : levels) FindClose(level.search);
          return false;
        }
        levels.push_back({path, inner});
        continue;  // entry now holds the inner folder's first entry
      }
    }
    have = FindNextFileA(levels.back().search, &entry) != FALSE;
  }
  return true;
}
