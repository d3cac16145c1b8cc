#pragma once
// Whole blocks through a file handle. One read or write call moves a DWORD's worth at the most, so
// a block is moved in pieces of 1 GiB; true only when every byte was moved.
#include <windows.h>
#include <win32/files.h>

#include <algorithm>
#include <cstdint>

template <class Call, class Byte>
bool ov3_move_whole_block(Call call, HANDLE file, Byte* p, int64_t bytes) {
  while (bytes > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(bytes, 1 << 30));
    DWORD done = 0;
    if (!call(file, p, chunk, &done, nullptr) || done != chunk) return false;
    p += chunk;
    bytes -= chunk;
  }
  return true;
}

inline bool ov3_write_whole(HANDLE file, const void* data, int64_t bytes) {
  return ov3_move_whole_block(WriteFile, file, static_cast<const BYTE*>(data), bytes);
}
inline bool ov3_read_whole(HANDLE file, void* data, int64_t bytes) {
  return ov3_move_whole_block(ReadFile, file, static_cast<BYTE*>(data), bytes);
}
