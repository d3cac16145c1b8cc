#pragma once
// The platform's fixed-width integer names. Boolean is a 32-bit integer: a class that files one
// writes four bytes, not a C++ bool.
#include <cstdint>

namespace Adesk {
using Int8 = int8_t;
using UInt8 = uint8_t;
using Int16 = int16_t;
using UInt16 = uint16_t;
using Int32 = int32_t;
using UInt32 = uint32_t;
using Int64 = int64_t;
using Boolean = int32_t;
using LongPtr = intptr_t;
using ULongPtr = uintptr_t;
constexpr Boolean kFalse = 0;
constexpr Boolean kTrue = 1;
}  // namespace Adesk
