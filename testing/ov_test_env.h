#pragma once
#include <string>

// The per-process sandbox folder that the shared test main made (registry file, drives, data home).
const char* ov_test_sandbox();

// A folder of the running test case's own under the sandbox, made on the first ask: the cases of a
// suite share one process, and with it the sandbox.
std::string ov_test_case_folder();

// For a test of state that a process sets up once and keeps (a library loaded at most once, a first
// start-up): true when the test may run here because it is the first test of this process, or this
// process was started to run it alone. Otherwise the test is run in a child process of this program
// with a sandbox of its own, its outcome becomes this test's, and the caller returns at once:
//   OV_TEST_IN_FRESH_PROCESS();
bool ov_test_fresh_process();
#define OV_TEST_IN_FRESH_PROCESS() \
  do {                             \
    if (!ov_test_fresh_process()) return; \
  } while (0)
