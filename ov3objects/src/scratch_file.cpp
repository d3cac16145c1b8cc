// Scratch files of the toolkit's file-framed records (scratch_file.h).
#include "scratch_file.h"

#include <win32/files.h>

COv3ScratchFile::COv3ScratchFile(const WCHAR* prefix) {
  WCHAR folder[MAX_PATH];
  // The name is taken by creating the file exclusively; it is then opened as that very file, never
  // created again, so nothing placed under the name meanwhile is written through.
  if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, prefix, 0, path_)) {
    path_[0] = 0;
    return;
  }
  file_ = CreateFileW(path_, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    DeleteFileW(path_);
    path_[0] = 0;
  }
}

COv3ScratchFile::~COv3ScratchFile() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  if (path_[0]) DeleteFileW(path_);
}

bool COv3ScratchFile::Fill(const void* data, int length) {
  if (!Ok() || length < 0 || (length > 0 && !data)) return false;
  const BYTE zero[4] = {};
  DWORD done = 0;
  if (!WriteFile(file_, zero, 4, &done, nullptr) || done != 4) return false;
  if (length == 0) return true;
  return WriteFile(file_, data, static_cast<DWORD>(length), &done, nullptr) && done == static_cast<DWORD>(length);
}

int64_t COv3ScratchFile::Size() {
  LARGE_INTEGER size{};
  if (!Ok() || !GetFileSizeEx(file_, &size)) return -1;
  return size.QuadPart;
}

bool COv3ScratchFile::ReadAt(int64_t at, void* out, int64_t bytes) {
  if (!Ok() || at < 0 || bytes < 0 || at > 0x7fffffff || bytes > 0xffffffffLL) return false;
  if (SetFilePointer(file_, static_cast<LONG>(at), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD done = 0;
  return ReadFile(file_, out, static_cast<DWORD>(bytes), &done, nullptr) && done == static_cast<DWORD>(bytes);
}
