#pragma once
// What the file readers' fuzzers share: a sandbox for the stand-ins (drive folders, registry file,
// data home) made once a process and removed at its end, and each input written to a file in it,
// because the readers take a path as the system's own callers give them one.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <string>
#include <unistd.h>

#include <windows.h>

#include "win32/clock.h"

namespace ovfuzz {

inline std::string& sandbox() {
  static std::string dir;
  return dir;
}

inline void remove_sandbox() {
  std::error_code ec;
  if (!sandbox().empty()) std::filesystem::remove_all(sandbox(), ec);
}

// Sandboxes of runs that ended without their exit handlers (a crash, a time-out, a memory limit end
// a fuzzer at once) go when the next run starts: each is named after its process.
inline void remove_stale_sandboxes(const std::filesystem::path& temp) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ovfuzz-", 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + 7, nullptr, 10);
    if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
  }
}

// Call from LLVMFuzzerInitialize, before the stand-ins first look at their environment. One folder
// a process holds everything the stand-ins and the readers make (drives, registry, data home, the
// temporary folder); it is removed when the process ends.
inline void init() {
  if (!sandbox().empty()) return;
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  remove_stale_sandboxes(temp);
  std::string tmpl = (temp / ("ovfuzz-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) std::abort();
  sandbox() = tmpl;
  std::filesystem::create_directories(tmpl + "/drives/C");
  std::filesystem::create_directories(tmpl + "/home");
  std::filesystem::create_directories(tmpl + "/tmp");
  setenv("OV_DRIVES", (tmpl + "/drives").c_str(), 1);
  setenv("OV_REGISTRY", (tmpl + "/registry.txt").c_str(), 1);
  setenv("XDG_DATA_HOME", (tmpl + "/home").c_str(), 1);
  setenv("TMPDIR", (tmpl + "/tmp").c_str(), 1);
  std::atexit(remove_sandbox);
  // Waits of the readers (a busy file's retries) pass on the stand-in's clock, not in real time.
  ovw::clock_set_test_mode(true);
}

// A host path in the sandbox, for readers that take host paths.
inline std::string host_file(const std::string& name) { return sandbox() + "/" + name; }

// Writes the input as C:\<name> and gives that Windows path.
inline std::u16string write_input(const char* name, const uint8_t* data, size_t size) {
  const std::string host = sandbox() + "/drives/C/" + name;
  FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  std::u16string path = u"C:\\";
  for (const char* p = name; *p; ++p) path += char16_t(*p);
  return path;
}

}  // namespace ovfuzz
