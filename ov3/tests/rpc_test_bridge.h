#pragma once
// Stages one of the test content bridges as the core's bridge: copied as libov3rpc.so into a bin
// folder of the test's sandbox, at which the core is pointed.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "core/core_state.h"
#include "ov_test_env.h"

namespace ov_test {

inline std::string core_bin_dir() { return std::string(ov_test_sandbox()) + "/corebin"; }

// Points the core's bin folder at the sandbox's and, when given, stages that bridge there.
inline void stage_bridge(const char* built = nullptr) {
  std::filesystem::create_directories(core_bin_dir());
  lstrcpynW(ov_bin_dir, (ovw_windows_path(core_bin_dir()) + u"\\").c_str(), OV3_DIR_CHARS);
  if (built)
    std::filesystem::copy_file(built, core_bin_dir() + "/libov3rpc.so",
                               std::filesystem::copy_options::overwrite_existing);
}

// The bridge the core loaded from its bin folder, or null when it is not loaded.
inline void* loaded_bridge(const std::string& path = core_bin_dir() + "/libov3rpc.so") {
  return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

template <class Fn>
Fn bridge_probe(const char* name) {
  void* module = loaded_bridge();
  return module ? reinterpret_cast<Fn>(dlsym(module, name)) : nullptr;
}

}  // namespace ov_test
