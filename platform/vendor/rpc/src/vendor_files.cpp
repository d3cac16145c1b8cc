/*
 * Turns 8-bit Windows path text into UTF-16, maps that to a host path and passes it to the content
 * reader; an empty path fails without a read.
 */
#include "vendor_files.h"

#include <windows.h>

namespace rpc_vendor {

std::string host_path(const char* windowsPath) {
  if (!windowsPath || !*windowsPath) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, windowsPath, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string wide(size_t(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, windowsPath, -1, wide.data(), n);
  // Passing -1 made the count include the terminator, which is dropped here.
  wide.resize(size_t(n - 1));
  return ovw_host_path(wide);
}

bool load(const char* windowsPath, rpc_content::ContentFile& out) {
  const std::string path = host_path(windowsPath);
  return !path.empty() && rpc_content::read_file(path, out);
}

}  // namespace rpc_vendor
