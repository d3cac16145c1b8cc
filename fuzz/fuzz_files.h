#pragma once
// What the file fuzzers share: a private drive folder for the Win32 stand-in, and the input written
// to a file on it.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Points drive C: at a fresh temporary folder (once per process).
inline void ov_fuzz_init_drives() {
  char pattern[] = "/tmp/ov_fuzz_XXXXXX";
  const char* root = mkdtemp(pattern);
  if (!root) std::abort();
  std::filesystem::create_directories(std::string(root) + "/C");
  setenv("OV_DRIVES", root, 1);
  setenv("OV_REGISTRY", (std::string(root) + "/registry").c_str(), 1);
}

// Writes the bytes to a Windows path on the drives; false when it could not.
inline bool ov_fuzz_write_file(const char* windows_path, const uint8_t* data, size_t size) {
  std::string host = std::string(getenv("OV_DRIVES")) + "/" + windows_path[0] + "/" + (windows_path + 3);
  FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}
