#pragma once
// Files in the test's sandbox as the host sees them: a path inside it, and a file's bytes read and
// written whole.
#include "ov_test_env.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ov_test {

inline std::string sandbox(const std::string& name) { return std::string(ov_test_sandbox()) + "/" + name; }

// A file on drive C: of the sandbox, as the host names it and as the system does (ASCII names).
inline std::string host(const std::string& name) { return std::string(ov_test_sandbox()) + "/drives/C/" + name; }
inline std::u16string win(const char* name) {
  std::u16string s = u"C:\\";
  for (const char* c = name; *c; ++c) s.push_back(static_cast<char16_t>(*c));
  return s;
}

// The file's bytes; none when it cannot be read.
inline std::vector<unsigned char> load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file with the bytes.
inline void save(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace ov_test
