// Shared main of every test program: each process gets a sandbox of its own (a fresh registry file,
// drive folder and data home under a temporary folder) unless the caller already set one, as a child
// process started by a test does to share its parent's registry.
#include "ov_test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
std::string g_sandbox;
bool g_owned = false;
}

const char* ov_test_sandbox() { return g_sandbox.c_str(); }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (const char* s = std::getenv("OV_TEST_SANDBOX")) {
    g_sandbox = s;
  } else {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ovtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 2;
    g_sandbox = tmpl;
    g_owned = true;
    setenv("OV_TEST_SANDBOX", g_sandbox.c_str(), 1);
  }
  std::filesystem::create_directories(g_sandbox + "/drives/C");
  std::filesystem::create_directories(g_sandbox + "/home");
  if (!std::getenv("OV_REGISTRY")) setenv("OV_REGISTRY", (g_sandbox + "/registry.txt").c_str(), 1);
  if (!std::getenv("OV_DRIVES")) setenv("OV_DRIVES", (g_sandbox + "/drives").c_str(), 1);
  if (!std::getenv("XDG_DATA_HOME")) setenv("XDG_DATA_HOME", (g_sandbox + "/home").c_str(), 1);
  int rc = RUN_ALL_TESTS();
  if (g_owned && !std::getenv("OV_TEST_KEEP")) {
    std::error_code ec;
    std::filesystem::remove_all(g_sandbox, ec);
  }
  return rc;
}

// Mesa's off-screen renderer keeps a framebuffer record for every size it was made current at, in a
// list it frees only when the library is unloaded; LeakSanitizer reports those at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

