// The module's version, kept as its version resource: 4.0.1.
#include "ov4acad/lifecycle.h"

#include <win32/modules.h>
#include <win32/resources.h>

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kMajor = 4, kMinor = 0, kBuild = 1;

std::vector<uint8_t> fixed_info() {
  VS_FIXEDFILEINFO v{};
  v.dwSignature = VS_FFI_SIGNATURE;
  v.dwStrucVersion = 0x00010000;
  v.dwFileVersionMS = v.dwProductVersionMS = (kMajor << 16) | kMinor;
  v.dwFileVersionLS = v.dwProductVersionLS = kBuild << 16;
  v.dwFileOS = 0x00040004;  // 32-bit Windows on NT
  v.dwFileType = 2;         // a library
  std::vector<uint8_t> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const ovw::res::Module* ovw_resource_module() {
  static const ovw::res::Module m = [] {
    ovw::res::Module r;
    r.data.push_back({16, VS_VERSION_INFO, fixed_info()});
    return r;
  }();
  return &m;
}

int ov4::read_module_version(const char* file, int version[3]) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(file, &handle);
  if (!size) return 0;
  std::vector<uint8_t> block(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (!GetFileVersionInfoA(file, handle, size, block.data()) ||
      !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &len) || !info)
    return 0;
  version[0] = int(info->dwFileVersionMS >> 16);
  version[1] = int(info->dwFileVersionMS & 0xFFFF);
  version[2] = int(info->dwFileVersionLS >> 16);
  return 1;
}
