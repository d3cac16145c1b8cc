#pragma once
// The end of a test that started the core: shut down, and the flags that start-up sets and shut-down
// keeps put back as a process that never started the core holds them, so that the next test's
// start-up (or its lack of one) decides alone what that test sees.
#include "core/core_state.h"
#include "ov3/core.h"

inline void ov_test_end_core() {
  ov_term();
  ov_hostfuncs_on = 0;
  ov_toolkit_host = 0;
  ov_toolkit_in_acad_flag = 0;
}
