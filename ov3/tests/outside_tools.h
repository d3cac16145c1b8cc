#pragma once
// Outside programs that judge what the core wrote (image tools, probes, converters), run through
// the shell with the test's own arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
