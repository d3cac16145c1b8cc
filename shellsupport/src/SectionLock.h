#pragma once
// Holds a critical section for a scope.
#include <win32/kernel.h>

struct Hold {
  CRITICAL_SECTION* cs;
  explicit Hold(CRITICAL_SECTION* c) : cs(c) { EnterCriticalSection(cs); }
  ~Hold() { LeaveCriticalSection(cs); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
};
