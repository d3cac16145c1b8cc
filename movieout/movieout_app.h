#pragma once
// The video encoder as a program: its arguments in, its exit code out (1 when an encoding failed).
#include <string>
#include <vector>

int MovieOutRun(const std::vector<std::string>& args);
