#pragma once
// The two process-wide locks of the views. The view lock guards camera fields, display types and the
// display thread's current document and view; the image lock guards image buffers and display
// rectangles. Both exist from their first use on (navigation and image freeing happen also in a
// process that never starts the display) and live as long as the process.
#include <windows.h>

CRITICAL_SECTION* ov_view_lock();
CRITICAL_SECTION* ov_image_lock();

// Called when the display starts; makes sure both locks exist. Never re-initialises a lock that
// another thread may be holding.
void ov_init_view_locks();

class OvViewLockGuard {
 public:
  explicit OvViewLockGuard(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~OvViewLockGuard() { LeaveCriticalSection(lock_); }
  OvViewLockGuard(const OvViewLockGuard&) = delete;
  OvViewLockGuard& operator=(const OvViewLockGuard&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};
