// Build tool: writes a UTF-8 string-table source as the UTF-16 little-endian ".uni" file the core
// reads: a byte-order mark, then every line ended by CR LF.
//   uni_writer <source.txt> <target.uni>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: uni_writer <source.txt> <target.uni>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "uni_writer: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string out = u"\xFEFF";
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += utf8_to_utf16(line);
    out += u"\r\n";
  }
  std::string bytes;
  for (char16_t unit : out) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  std::ofstream target(argv[2], std::ios::binary | std::ios::trunc);
  target.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!target) {
    std::fprintf(stderr, "uni_writer: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
