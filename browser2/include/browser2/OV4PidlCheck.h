#pragma once
// The check of an item-ID list read back from the user settings before it goes to the shell.
#include <cstddef>
#include <cstdint>

// Whether the bytes hold an item-ID list whose item sizes chain to its terminating zero inside
// them.
inline bool OV4IsWellFormedPidl(const uint8_t* bytes, size_t size) {
  if (!bytes) return false;
  size_t at = 0;
  for (;;) {
    if (size < 2 || at > size - 2) return false;
    const size_t cb = size_t(bytes[at]) | size_t(bytes[at + 1]) << 8;
    if (cb == 0) return true;
    if (cb < 2) return false;
    at += cb;
  }
}
