// A program the tests start: it writes its further arguments, joined by blanks, into the file its
// first argument names (a Windows path).
#include <win32/paths.h>
#include <win32/text.h>

#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string text;
  for (int i = 2; i < argc; ++i) text += std::string(i > 2 ? " " : "") + argv[i];
  std::ofstream out(ovw_host_path(utf8_to_utf16(argv[1])), std::ios::binary | std::ios::trunc);
  out << text;
  return out ? 0 : 1;
}
