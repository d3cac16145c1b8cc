#pragma once
// A scratch file for records that the core writes and reads only through files (meshes, plant
// definitions): made exclusively under a name no other caller holds, in the system's temporary
// folder, and removed with its handle whatever path the caller leaves by.
#include <windows.h>

#include <cstdint>

class COv3ScratchFile {
 public:
  // prefix: the first three characters of the file's name.
  explicit COv3ScratchFile(const WCHAR* prefix);
  ~COv3ScratchFile();
  COv3ScratchFile(const COv3ScratchFile&) = delete;
  COv3ScratchFile& operator=(const COv3ScratchFile&) = delete;

  bool Ok() const { return file_ != INVALID_HANDLE_VALUE; }
  HANDLE Handle() const { return file_; }
  // Writes the four zero bytes that every block's file starts with, then the block's bytes, so that
  // positions inside the block are positions in the file. True when all were written.
  bool Fill(const void* data, int length);
  // The file's length in bytes, or -1.
  int64_t Size();
  // Reads bytes bytes from position at into out. True when all were read.
  bool ReadAt(int64_t at, void* out, int64_t bytes);

 private:
  WCHAR path_[MAX_PATH] = {};
  HANDLE file_ = INVALID_HANDLE_VALUE;
};
