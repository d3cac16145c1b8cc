// Build tool: writes the installation's machine values into the registry file that OV_REGISTRY
// names, through the registry itself, so the file is in the registry's own form.
//   registry_writer <list.txt> <installation root folder> <build date> [<CAD program>]
// The list (UTF-8): "[key]" lines open a key under HKEY_LOCAL_MACHINE, "name = text" lines set a
// string value of the last key ("name = dword:N" a 32-bit value, N decimal; the name "@" is the
// key's default value), lines starting with ";" and blank lines are skipped. In a text,
// %ROOT% becomes the root's Windows name, %CAD_PROGRAM% the CAD program's Windows name (only when
// one is given), %BUILD_DATE% the build date and %INSTALL_TIME% the
// local time the tool runs at, as "month/day/year hour:minute:second" (two digits each, four for
// the year), the form the loader compares its last run with. Anything else (a value
// before any key, an unknown %NAME%) stops the tool before it writes anything, so a mistake in the
// list fails the build instead of leaving a value out.
#include <windows.h>
#include <win32/paths.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::u16string key, name, text;
  bool dword = false;
  DWORD number = 0;
};

// "dword:N": the 32-bit value N (decimal, 0 to 4294967295); false for any other text after "dword:".
bool dword_value(const std::string& text, bool& isDword, DWORD& number) {
  isDword = text.rfind("dword:", 0) == 0;
  if (!isDword) return true;
  const std::string digits = text.substr(6);
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long v = std::strtoull(digits.c_str(), nullptr, 10);
  if (v > 0xFFFFFFFFull) return false;
  number = DWORD(v);
  return true;
}

std::string trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The text with its placeholders put in; false for a "%" that starts no known placeholder.
std::string install_time() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char text[32] = {};
  strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
  return text;
}

struct Placeholders {
  std::string root, date, cadProgram;
};

bool expand(const std::string& text, const Placeholders& with, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    const size_t end = text.find('%', i + 1);
    if (end == std::string::npos) return false;
    const std::string name = text.substr(i + 1, end - i - 1);
    if (name == "ROOT") out += with.root;
    else if (name == "CAD_PROGRAM" && !with.cadProgram.empty()) out += with.cadProgram;
    else if (name == "BUILD_DATE") out += with.date;
    else if (name == "INSTALL_TIME") out += install_time();
    else return false;
    i = end + 1;
  }
  return true;
}

bool read_list(const char* path, const Placeholders& with, std::vector<Entry>& entries) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "registry_writer: cannot read %s\n", path);
    return false;
  }
  std::u16string key;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
      key = utf8_to_utf16(line.substr(1, line.size() - 2));
      continue;
    }
    const size_t equals = line.find('=');
    std::string name = equals == std::string::npos ? std::string() : trim(line.substr(0, equals));
    std::string text;
    Entry e;
    if (key.empty() || name.empty() || !expand(trim(line.substr(equals + 1)), with, text) ||
        !dword_value(text, e.dword, e.number)) {
      std::fprintf(stderr, "registry_writer: %s:%d: not a key, a value of a key, or a known %%NAME%%\n", path, number);
      return false;
    }
    e.key = key;
    e.name = name == "@" ? std::u16string() : utf8_to_utf16(name);
    e.text = utf8_to_utf16(text);
    entries.push_back(e);
  }
  return true;
}

bool write_value(const Entry& e) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, e.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const WCHAR* name = e.name.empty() ? nullptr : e.name.c_str();  // the key's default value
  const LSTATUS status =
      e.dword ? RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&e.number), sizeof e.number)
              : RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(e.text.c_str()),
                               DWORD((e.text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: registry_writer <list.txt> <installation root folder> <build date> [<CAD program>]\n");
    return 2;
  }
  // Never the user's own registry: the file to write must be named.
  const char* file = std::getenv("OV_REGISTRY");
  if (!file || !*file) {
    std::fprintf(stderr, "registry_writer: OV_REGISTRY names no registry file\n");
    return 2;
  }
  std::vector<Entry> entries;
  const Placeholders with{utf16_to_utf8(ovw_windows_path(argv[2])), argv[3],
                          argc == 5 ? utf16_to_utf8(ovw_windows_path(argv[4])) : std::string()};
  if (!read_list(argv[1], with, entries)) return 1;
  for (const Entry& e : entries) {
    if (!write_value(e)) {
      std::fprintf(stderr, "registry_writer: cannot write %s\n", file);
      return 1;
    }
  }
  return 0;
}
