// Wrappers of the calls that read metafiles by name.
#include "ov3/sys_calls.h"
#include "sys/narrow.h"

OV3_API HENHMETAFILE ov_GetEnhMetaFile(LPCWSTR name) {
  OvTextArg file(name, 512);
  return GetEnhMetaFileW(file.get());
}

OV3_API HMETAFILE ov_GetMetaFile(LPCWSTR name) {
  OvTextArg file(name, 512);
  return GetMetaFileW(file.get());
}
