// CompareStringW on the one order the stand-in knows: the same word order as lstrcmpW.
#include "text_internal.h"


#include <string>

namespace {

// A counted piece of text as a terminated string; the count stops at a terminator inside it too.
bool take(LPCWSTR s, int count, std::u16string& out) {
  if (!s || count < -1) return false;
  if (count == -1) out = s;
  else out.assign(s, u16nlen(s, size_t(count)));
  return true;
}

}  // namespace

int CompareStringW(LCID /*locale: one order for every locale*/, DWORD flags, LPCWSTR a, int countA, LPCWSTR b, int countB) {
  if (flags & ~DWORD(NORM_IGNORECASE)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::u16string sa, sb;
  if (!take(a, countA, sa) || !take(b, countB, sb)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int r = (flags & NORM_IGNORECASE) ? lstrcmpiW(sa.c_str(), sb.c_str()) : lstrcmpW(sa.c_str(), sb.c_str());
  return r < 0 ? CSTR_LESS_THAN : (r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL);
}
