// The registry trees the report writes out: keys, values of every type and size, and the video
// driver's chain of keys, made from the input under the roots the report dumps.
#include "SystemReportWriter.h"
#include "fuzz_input.h"

#include <nkt/registry.h>
#include <win32/registry.h>
#include <win32/text.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

namespace {

// Each record: a path length, the path (the key below the root, '\' separated), a value name
// length, the name, a type byte, a data length and the data.
struct Reader {
  const uint8_t* p;
  size_t left;
  bool take(size_t n, std::string& out) {
    if (n > left) return false;
    out.assign(reinterpret_cast<const char*>(p), n);
    p += n;
    left -= n;
    return true;
  }
  bool byte(uint8_t& b) {
    if (!left) return false;
    b = *p++;
    --left;
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
  const char16_t* bases[] = {u"Software\\Halvek\\Orvista\\", u"Software\\Autodesk\\AutoCAD\\",
                             u"Hardware\\DeviceMap\\Video\\", u"System\\CurrentControlSet\\"};
  Reader in{data, size};
  for (int records = 0; records < 32; ++records) {
    uint8_t which = 0, pathLength = 0, nameLength = 0, type = 0, dataLength = 0;
    std::string path, name, bytes;
    if (!in.byte(which) || !in.byte(pathLength) || !in.take(pathLength, path) || !in.byte(nameLength) ||
        !in.take(nameLength, name) || !in.byte(type) || !in.byte(dataLength) || !in.take(dataLength, bytes))
      break;
    const std::u16string key = std::u16string(bases[(which >> 1) & 3]) + ansi_to_utf16(path);
    HKEY opened = nullptr;
    if (RegCreateKeyExW(roots[which & 1], key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
      continue;
    RegSetValueExW(opened, ansi_to_utf16(name).c_str(), 0, type % 12, reinterpret_cast<const BYTE*>(bytes.data()),
                   DWORD(bytes.size()));
    RegCloseKey(opened);
  }
  CSystemReportWriter writer("C:\\fuzz.ov4report");
  writer.WriteRegistrySection();
  writer.WriteVideoDriverSection();
  CNKTRegistry registry;
  for (HKEY root : roots)
    for (const char16_t* base : {u"Software\\Halvek", u"Software\\Autodesk", u"Hardware", u"System"})
      registry.DeleteKey(root, base);
  return 0;
}
