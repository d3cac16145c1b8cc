#pragma once
// For tests of waits: returns once n threads are blocked in a wait on the object behind h, so a
// test acts on a waiting thread by the protocol rather than after a pause.
#include "kernel/kernel_internal.h"

#include <gtest/gtest.h>

#include <thread>

inline void await_waiters(HANDLE h, size_t n) {
  auto obj = std::dynamic_pointer_cast<ovw::Waitable>(ovw::handle_lookup(reinterpret_cast<uintptr_t>(h)));
  ASSERT_TRUE(obj);
  for (;;) {
    {
      std::lock_guard<std::mutex> lk(ovw::kernel_lock());
      if (obj->waiters.size() >= n) return;
    }
    std::this_thread::yield();
  }
}
