#pragma once
// Outside programs that judge what the core wrote (image tools, probes, converters), run through
// the shell with the test's own arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ov_test_programs.h"

// A tool the test needs is installed by scripts/setup: its absence is a failure, not a skip.
inline void ov_test_require_tool(const char* tool) {
  ASSERT_EQ(0, std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()))
      << tool << " is missing: scripts/setup installs it";
}

// What identify prints of the picture for the format; the failure and its output when it did not
// succeed.
inline std::string ov_test_identify(const std::string& format, const std::string& path) {
  int status = 0;
  const std::string out = ov_test_exec({"identify", "-format", format, path}, &status);
  if (status != 0) return "identify failed: " + out;
  return out;
}
