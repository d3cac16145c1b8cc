// Entry names and file patterns of the zip modules.
#include "entry_names.h"

#include <cctype>

namespace ovzip {

bool entry_relative_path(std::string_view name, std::string& relative, bool& folder) {
  relative.clear();
  folder = false;
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  auto sep = [](char c) { return c == '/' || c == '\\'; };
  if (sep(name[0])) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive, with or without its separator
  folder = sep(name.back());
  size_t start = 0;
  while (start < name.size()) {
    size_t end = start;
    while (end < name.size() && !sep(name[end])) ++end;
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (!relative.empty()) relative += '/';
      relative.append(part);
    }
    start = end + 1;
  }
  // A drive may also hide behind dropped "." parts (".\C:x").
  if (relative.size() >= 2 && relative[1] == ':') return false;
  return !relative.empty();
}

bool pattern_matches(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") pattern = "*";
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  // Greedy match that remembers only the last '*': each position of the name is revisited at most
  // once per star, so the cost stays linear in the number of stars times the name's length.
  size_t s = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (s < pattern.size() && (pattern[s] == '?' || (pattern[s] != '*' && same(pattern[s], name[n])))) {
      ++s;
      ++n;
    } else if (s < pattern.size() && pattern[s] == '*') {
      star = s++;
      resume = n;
    } else if (star != std::string_view::npos) {
      s = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (s < pattern.size() && pattern[s] == '*') ++s;
  return s == pattern.size();
}

}  // namespace ovzip
