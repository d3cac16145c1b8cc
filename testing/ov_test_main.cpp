// Shared main of every test program: each process gets a sandbox of its own (a fresh registry file,
// drive folder and data home under a temporary folder) unless the caller already set one, as a child
// process started by a test does to share its parent's registry.
#include "ov_test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
std::string g_sandbox;
bool g_owned = false;
// The variables this main set for the sandbox; a child that must start fresh goes without them.
std::vector<std::string> g_sandbox_vars;
int g_tests_started = 0;

struct CountStarts : ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { ++g_tests_started; }
};

void set_sandbox_var(const char* name, const std::string& value) {
  if (std::getenv(name)) return;
  setenv(name, value.c_str(), 1);
  g_sandbox_vars.push_back(name);
}
}  // namespace

const char* ov_test_sandbox() { return g_sandbox.c_str(); }

std::string ov_test_case_folder() {
  // Numbered by the case's place in the process: paths stay short (a socket's path has a limit).
  const std::string dir = g_sandbox + "/case" + std::to_string(g_tests_started);
  std::filesystem::create_directories(dir);
  return dir;
}

bool ov_test_fresh_process() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const char* alone = std::getenv("OV_TEST_ALONE");
  if (alone && name == alone) return true;
  if (g_tests_started == 1) return true;

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    const std::string key(*e, eq ? eq - *e : std::strlen(*e));
    bool drop = key == "OV_TEST_ALONE";
    for (const auto& var : g_sandbox_vars) drop = drop || key == var;
    if (!drop) env.emplace_back(*e);
  }
  env.push_back("OV_TEST_ALONE=" + name);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=" + name;
  char* argv[] = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};

  const std::string log = g_sandbox + "/alone-" + std::to_string(g_tests_started) + ".log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "could not start a process of its own for " << name;
    return false;
  }
  int status = 0;
  // Only an interrupted wait is repeated: any other failure leaves the status unread.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "lost the process of its own for " << name;
      return false;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream in(log);
    ADD_FAILURE() << name << " failed in a process of its own:\n"
                  << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return false;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CountStarts);
  if (const char* s = std::getenv("OV_TEST_SANDBOX")) {
    g_sandbox = s;
  } else {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ovtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 2;
    g_sandbox = tmpl;
    g_owned = true;
    setenv("OV_TEST_SANDBOX", g_sandbox.c_str(), 1);
    g_sandbox_vars.push_back("OV_TEST_SANDBOX");
  }
  std::filesystem::create_directories(g_sandbox + "/drives/C");
  std::filesystem::create_directories(g_sandbox + "/home");
  set_sandbox_var("OV_REGISTRY", g_sandbox + "/registry.txt");
  set_sandbox_var("OV_DRIVES", g_sandbox + "/drives");
  set_sandbox_var("XDG_DATA_HOME", g_sandbox + "/home");
  // The windows and global atoms this run and the programs it starts share, apart from other runs.
  set_sandbox_var("OV_DESKTOP", g_sandbox + "/desktop");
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

