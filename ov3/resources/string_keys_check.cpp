// Build tool: every "^^" key a resource module's dialog templates and menus show, and every key the
// given program sources write, has its entry in the string table source its texts come from. A key
// without one would show "???" where a caption belongs; the build stops on it instead.
//   string_keys_check <strings.uni.txt> <resource module> [source files ...]
#include <windows.h>

#include <win32/paths.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_file(const char* path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = bool(in);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The numbers of the entries of a table source: lines that begin with "[NNNNN]".
std::set<long> table_numbers(const std::string& source) {
  std::set<long> numbers;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 3 || line[0] != '[') continue;
    size_t end = line.find(']');
    if (end == std::string::npos || end == 1 || line.find_first_not_of("0123456789", 1) != end) continue;
    numbers.insert(std::stol(line.substr(1, end - 1)));
  }
  return numbers;
}

// The key's number when the text is a key ("^^" and at least one digit), else -1.
long key_of(const std::u16string& text) {
  if (text.size() < 3 || text[0] != u'^' || text[1] != u'^' || text[2] < u'0' || text[2] > u'9') return -1;
  long number = 0;
  for (size_t i = 2; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && number < 100000000; ++i)
    number = number * 10 + (text[i] - u'0');
  return number;
}

struct Check {
  const std::set<long>& table;
  const char* table_name;
  int missing = 0;
  void text(const std::u16string& shown, const std::string& where) {
    const long key = key_of(shown);
    if (key < 0 || table.count(key)) return;
    std::fprintf(stderr, "%s: key %ld (\"%s\") has no entry in %s\n", where.c_str(), key, utf16_to_utf8(shown).c_str(),
                 table_name);
    ++missing;
  }
  void menu(const std::vector<ovw::res::MenuItem>& items, const std::string& where) {
    for (const ovw::res::MenuItem& item : items) {
      text(item.text, where);
      menu(item.items, where);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: string_keys_check <strings.uni.txt> <resource module> [sources ...]\n");
    return 2;
  }
  bool ok = false;
  const std::string source = read_file(argv[1], &ok);
  if (!ok) {
    std::fprintf(stderr, "string_keys_check: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::set<long> table = table_numbers(source);
  std::string table_name = argv[1];
  table_name = table_name.substr(table_name.find_last_of('/') + 1);
  Check check{table, table_name.c_str()};

  HMODULE module = LoadLibraryW(ovw_windows_path(argv[2]).c_str());
  const ovw::res::Module* resources = module ? ovw::res::module_resources(module) : nullptr;
  if (!resources) {
    std::fprintf(stderr, "string_keys_check: %s is no resource module\n", argv[2]);
    if (module) FreeLibrary(module);
    return 1;
  }
  const std::string name = std::string(argv[2]).substr(std::string(argv[2]).find_last_of('/') + 1);
  for (const ovw::res::Dialog& d : resources->dialogs) {
    const std::string where = name + ": dialog " + std::to_string(d.id);
    check.text(d.caption, where);
    for (const ovw::res::Control& c : d.controls) check.text(c.text, where + " control " + std::to_string(c.id));
  }
  for (const ovw::res::Menu& m : resources->menus) check.menu(m.items, name + ": menu " + std::to_string(m.id));
  FreeLibrary(module);

  // Keys written in the program's own literals ("^^3450Main", a page's title) are shown the same way:
  // a quote, two carets and a digit begin one, the next quote ends it.
  for (int i = 3; i < argc; ++i) {
    const std::string code = read_file(argv[i], &ok);
    if (!ok) {
      std::fprintf(stderr, "string_keys_check: cannot read %s\n", argv[i]);
      return 1;
    }
    for (size_t at = code.find("\"^^"); at != std::string::npos; at = code.find("\"^^", at + 3)) {
      if (at + 3 >= code.size() || code[at + 3] < '0' || code[at + 3] > '9') continue;
      const size_t end = code.find('"', at + 1);
      if (end == std::string::npos) break;
      const size_t line = size_t(std::count(code.begin(), code.begin() + long(at), '\n')) + 1;
      check.text(utf8_to_utf16(code.substr(at + 1, end - at - 1)), std::string(argv[i]) + ":" + std::to_string(line));
    }
  }
  return check.missing ? 1 : 0;
}
