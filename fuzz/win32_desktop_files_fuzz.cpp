// The desktop's shared files as the window layer reads them, on arbitrary text: the global atom
// table and another process's list of top-level windows (published under the parent process, which
// lives while the fuzzer runs). Atoms are added, found, named and deleted over the table; the windows
// are listed, found by class and title, and read.
#include <win32/global_atoms.h>
#include <win32/user.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string desktop() {
  static const std::string folder = [] {
    char tmpl[] = "/tmp/ovfuzz-desktop-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    setenv("OV_DESKTOP", made, 1);
    setenv("OV_COMPUTERNAME", "FUZZ", 1);
    return std::string(made) + "/fuzz";
  }();
  return folder;
}

// The parent's start time as the window layer checks it against a published file.
std::string parent_start() {
  std::ifstream in("/proc/" + std::to_string(getppid()) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i)
    if (i == 22) return field;
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = desktop();
  GlobalFindAtomW(u"x");  // makes the folder
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(folder + "/atoms", std::ios::binary | std::ios::trunc) << bytes;
  const ATOM a = GlobalAddAtomW(u"C:\\Images\\hall.ovi");
  WCHAR name[300];
  GlobalGetAtomNameW(a, name, 300);
  for (unsigned atom = 0xC000; atom < 0xC010; ++atom) GlobalGetAtomNameW(ATOM(atom), name, 300);
  GlobalDeleteAtom(a);
  std::ofstream(folder + "/" + std::to_string(getppid()), std::ios::binary | std::ios::trunc)
      << parent_start() << "\n" << bytes;
  HWND found = FindWindowW(u"OV4_Editor", nullptr);
  if (found) {
    GetWindowTextW(found, name, 300);
    IsIconic(found);
  }
  EnumWindows([](HWND h, LPARAM) -> BOOL { return GetWindowTextLengthW(h) >= 0; }, 0);
  return 0;
}
