#pragma once
// The per-process sandbox folder that the shared test main made (registry file, drives, data home).
const char* ov_test_sandbox();
