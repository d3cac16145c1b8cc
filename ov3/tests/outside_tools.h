#pragma once
// Outside programs that judge what the core wrote (image tools, probes, converters), run through
// the shell with the test's own arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Its standard output and error together; the exit status lands in status (-1 when it could not be
// run or did not exit).
inline std::string ov_test_run(const std::string& command, int* status = nullptr) {
  std::string out;
  if (status) *status = -1;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// A tool the test needs is installed by scripts/setup: its absence is a failure, not a skip.
inline void ov_test_require_tool(const char* tool) {
  ASSERT_EQ(0, std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()))
      << tool << " is missing: scripts/setup installs it";
}

// What identify prints of the picture for the format, run without a shell so that no path can
// change the command; the failure and its output when it did not succeed.
inline std::string ov_test_identify(const std::string& format, const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execlp("identify", "identify", "-format", format.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "identify failed: " + out;
  return out;
}
