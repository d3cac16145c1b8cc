// Library containers from outside: a mutated file is opened, walked, seeked, read, written to and
// packed. None of it may read past the file, loop or crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "ov3/library_file.h"

namespace {

std::vector<std::u16string> g_keys;
int note(HANDLE, void*, const WCHAR* key) {
  if (g_keys.size() < 64) g_keys.emplace_back(key);
  return 1;
}
void* first_bytes(HANDLE file, DWORD data) {
  DWORD word = 0;
  SetFilePointer(file, LONG(data), nullptr, FILE_BEGIN);
  ov_file_read_dword(file, &word);
  return reinterpret_cast<void*>(uintptr_t(word) | 1);
}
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
  g_keys.clear();
  ov_libfile_in_order_read_ex(file, nullptr, ov_file_seek(file, u""), u"", note, note);
  for (const std::u16string& key : g_keys) {
    ov_file_seek(file, key.c_str());
    ov_file_read_record(file, key.c_str(), first_bytes);
  }
  ov_file_seek(file, u"a\\b\\c");
  CloseHandle(file);

  file = ov_libfile_open(u"C:\\fuzz.mlib", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  if (file != INVALID_HANDLE_VALUE) {
    ov_file_insert_record(file, u"A\\b", nullptr, nullptr);
    if (!g_keys.empty()) ov_file_insert_record(file, g_keys.front().c_str(), nullptr, nullptr);
    CloseHandle(file);
  }
  ov_libfile_pack(u"C:\\fuzz.mlib", u"MATERIAL", copy_record, reinterpret_cast<HWND>(INVALID_HANDLE_VALUE));
  return 0;
}
