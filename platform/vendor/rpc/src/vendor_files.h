#pragma once
// How the vendor stand-ins reach a content file named by 8-bit Windows path text.
#include <string>

#include "rpc_content_file.h"

namespace rpc_vendor {
// The host path of a Windows path in the ANSI code page (empty for null or empty text).
std::string host_path(const char* windowsPath);
// Reads and checks the content file; false when it is missing or malformed.
bool load(const char* windowsPath, rpc_content::ContentFile& out);
}  // namespace rpc_vendor
