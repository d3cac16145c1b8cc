// The module's version, kept as its version resource: 4.0.1.
#include "ov4acad/lifecycle.h"

#include <win32/modules.h>
#include <win32/resources.h>

#include <vector>

namespace {

ovw::res::Module resources() {
  ovw::res::Module r;
  r.version.file[0] = r.version.product[0] = 4;
  r.version.file[1] = r.version.product[1] = 0;
  r.version.file[2] = r.version.product[2] = 1;
  return r;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

int ov4::read_module_version(const char* file, int version[3]) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(file, &handle);
  // With no version resource to read the result is 0 and the caller's array is untouched.
  if (!size) return 0;
  std::vector<uint8_t> block(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  // info points into block, so the numbers are copied out before the buffer goes.
  if (!GetFileVersionInfoA(file, handle, size, block.data()) ||
      !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &len) || !info)
    return 0;
  // Each DWORD packs two 16-bit numbers: 0x00040000 gives 4 and 0. The fourth number is not
  // returned.
  version[0] = int(info->dwFileVersionMS >> 16);
  version[1] = int(info->dwFileVersionMS & 0xFFFF);
  version[2] = int(info->dwFileVersionLS >> 16);
  return 1;
}
