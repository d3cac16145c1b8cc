// Entry names come from the archive, which anyone may have made: whatever the name, a path that is
// accepted stays below the target folder.
#include "entry_names.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string relative;
  bool folder = false;
  if (ovzip::entry_relative_path(input, relative, folder)) {
    if (relative.empty() || relative[0] == '/' || relative.find('\\') != std::string::npos ||
        relative.find('\0') != std::string::npos || (relative.size() >= 2 && relative[1] == ':'))
      std::abort();
    size_t start = 0;
    while (start <= relative.size()) {
      size_t end = relative.find('/', start);
      if (end == std::string::npos) end = relative.size();
      const std::string part = relative.substr(start, end - start);
      if (part.empty() || part == "." || part == "..") std::abort();
      start = end + 1;
    }
  }
  // The first line as a pattern, the rest as a name.
  const size_t nl = input.find('\n');
  if (nl != std::string::npos) (void)ovzip::pattern_matches(input.substr(0, nl), input.substr(nl + 1));
  return 0;
}
