// Automation strings on the C library's heap: a 32-bit byte count, the characters and a terminator.
#include "win32/oleauto.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPrefix = sizeof(UINT);

BSTR make(LPCOLESTR text, UINT length) {
  const size_t bytes = size_t(length) * sizeof(OLECHAR);
  if (bytes > 0xFFFFFFF0u) return nullptr;  // the prefix holds 32 bits
  auto* base = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!base) return nullptr;
  const UINT count = UINT(bytes);
  std::memcpy(base, &count, kPrefix);
  auto* s = reinterpret_cast<BSTR>(base + kPrefix);
  if (text) std::memcpy(s, text, bytes);
  s[length] = 0;
  return s;
}

unsigned char* base_of(BSTR s) { return reinterpret_cast<unsigned char*>(s) - kPrefix; }

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
  if (!text) return nullptr;
  UINT n = 0;
  while (text[n]) ++n;
  return make(text, n);
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) { return make(text, length); }

BOOL SysReAllocStringLen(BSTR* bstr, LPCOLESTR text, UINT length) {
  if (!bstr) return FALSE;
  BSTR made = make(text, length);  // made before the old one goes: the text may lie inside it
  if (!made) return FALSE;
  SysFreeString(*bstr);
  *bstr = made;
  return TRUE;
}

void SysFreeString(BSTR bstr) {
  if (bstr) std::free(base_of(bstr));
}

UINT SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  UINT count;
  std::memcpy(&count, base_of(bstr), kPrefix);
  return count;
}

UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

