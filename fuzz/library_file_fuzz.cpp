// Library containers from outside: a mutated file is opened, walked, seeked, read, written to and
// packed. None of it may read past the file, loop or crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library_fuzz.h"
#include "ov3/library_file.h"

namespace {

// The result is a marker, not an address: setting the low bit keeps it non-null even when the word
// read is 0 (0 gives 1, 8 gives 9), so it must never be dereferenced or freed. Since word starts
// at 0, a read that stores nothing also gives 1.
void* first_bytes(HANDLE file, DWORD data) {
  DWORD word = 0;
  SetFilePointer(file, LONG(data), nullptr, FILE_BEGIN);
  ov_file_read_dword(file, &word);
  return reinterpret_cast<void*>(uintptr_t(word) | 1);
}
// The read's result is ignored, so the insert is tried whether or not the source record could be
// read.
int copy_record(HANDLE source, void* target, const WCHAR* key) {
  ov_file_read_record(source, key, first_bytes);
  return ov_file_insert_record(static_cast<HANDLE>(target), key, nullptr, nullptr) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ov_fuzz_init_drives();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ov_fuzz_write_file("C:\\fuzz.mlib", data, size)) return 0;
  HANDLE file = ov_libfile_open(u"C:\\fuzz.mlib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const std::vector<std::u16string> keys = ov_fuzz_library_keys(file, true);
  for (const std::u16string& key : keys) {
    ov_file_seek(file, key.c_str());
    ov_file_read_record(file, key.c_str(), first_bytes);
  }
  ov_file_seek(file, u"a\\b\\c");
  CloseHandle(file);

  // Share mode 0 asks for sole access, which an earlier handle still open on the file would deny,
  // hence the close just before.
  file = ov_libfile_open(u"C:\\fuzz.mlib", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  if (file != INVALID_HANDLE_VALUE) {
    ov_file_insert_record(file, u"A\\b", nullptr, nullptr);
    // Inserts a key the walk already met, so the duplicate path runs as well as the new key above.
    if (!keys.empty()) ov_file_insert_record(file, keys.front().c_str(), nullptr, nullptr);
    CloseHandle(file);
  }
  ov_libfile_pack(u"C:\\fuzz.mlib", u"MATERIAL", copy_record, reinterpret_cast<HWND>(INVALID_HANDLE_VALUE));
  return 0;
}
