#pragma once
// What the file fuzzers share: a private drive folder for the Win32 stand-in (the sandbox of
// fuzz_input.h), and the input written to a file on it.
#include "fuzz_input.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Points drive C: at the process's sandbox (made once per process, removed at its end).
inline void ov_fuzz_init_drives() { ovfuzz::init(); }

// Writes the bytes to a Windows path on the drives; false when it could not.
inline bool ov_fuzz_write_file(const char* windows_path, const uint8_t* data, size_t size) {
  std::string host = std::string(getenv("OV_DRIVES")) + "/" + windows_path[0] + "/" + (windows_path + 3);
  FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}
