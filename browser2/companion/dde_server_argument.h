#pragma once
// The companion program's one argument: the panel's window handle in decimal.
#include <cstdint>

// True with the handle when the text is a non-zero decimal number of at most 64 bits and nothing
// else.
inline bool OV4ParseDDEServerArgument(const char* text, uint64_t& handle) {
  if (!text || !*text) return false;
  uint64_t value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    const uint64_t digit = uint64_t(*c - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (value == 0) return false;
  handle = value;
  return true;
}
