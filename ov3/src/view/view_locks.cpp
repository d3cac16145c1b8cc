#include "view/view_locks.h"

namespace {
struct ProcessLock {
  CRITICAL_SECTION section;
  ProcessLock() { InitializeCriticalSection(&section); }
};
}  // namespace

// Function-local statics: made on first use from any thread, never destroyed, so a thread that is
// still running at exit never finds its lock gone.
CRITICAL_SECTION* ov_view_lock() {
  static ProcessLock* lock = new ProcessLock;
  return &lock->section;
}

CRITICAL_SECTION* ov_image_lock() {
  static ProcessLock* lock = new ProcessLock;
  return &lock->section;
}

void ov_init_view_locks() {
  ov_view_lock();
  ov_image_lock();
}
