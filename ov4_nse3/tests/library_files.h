#pragma once
// Content library files written with the library container's own writers, below the sandbox's
// drive.
#include <ov3/library_file.h>
#include <ov3/material_library.h>

#include <win32/files.h>
#include <win32/paths.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace nse_test {

// A library file holding the given keys (folders end in "\"), made by the material library's opener.
inline void write_library(const std::u16string& windowsPath, std::initializer_list<const WCHAR*> keys) {
  std::filesystem::create_directories(std::filesystem::path(ovw_host_path(windowsPath)).parent_path());
  HANDLE file = ov_matfile_open(windowsPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  for (const WCHAR* key : keys) ov_file_insert_record(file, key, nullptr, nullptr);
  CloseHandle(file);
}

}  // namespace nse_test
