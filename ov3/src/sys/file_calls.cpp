// Wrappers of the remaining file calls that take text, and the stdio opener of the codecs and
// settings texts.
#include "ov3/sys_calls.h"
#include "sys/narrow.h"

OV3_API BOOL ov_DeleteFile(LPCWSTR name) {
  OvTextArg file(name, 1024);
  return DeleteFileW(file.get());
}

OV3_API BOOL ov_CopyFile(LPCWSTR existing, LPCWSTR copy, BOOL fail_if_exists) {
  OvTextArg from(existing, 256);
  OvTextArg to(copy, 256);
  return CopyFileW(from.get(), to.get(), fail_if_exists);
}

OV3_API BOOL ov_CreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  OvTextArg folder(path, 260);
  return CreateDirectoryW(folder.get(), security);
}

OV3_API FILE* ov_open_file(const WCHAR* name, const WCHAR* mode) {
  OvTextArg file(name, 512);
  OvTextArg how(mode, 32);
  return _wfopen(file.get(), how.get());
}
