// The order of two texts as the system's locale comparison gives it.
#include "ov3/sys_calls.h"
#include "sys/narrow.h"

OV3_API int ov_CompareString(LCID locale, DWORD flags, LPCWSTR a, int count_a, LPCWSTR b, int count_b) {
  OvTextArg ta(a, 1024), tb(b, 1024);
  return CompareStringW(locale, flags, ta.get(), count_a, tb.get(), count_b);
}
