// Wildcard matching of file names: '?' never stands for the dot, so "?.bmp" keeps to one-letter names.
#include "nkt/diagnostics.h"

// One pass with a single fallback point: each '*' remembers where the pattern resumes and how much
// text it has swallowed; a mismatch lets the last '*' swallow one character more. A later '*' never
// needs an earlier one to give back what it took, so this finds every match that trying every split
// finds, in time proportional to pattern x text at worst rather than exponential in the stars.
bool NKTWildcardMatch(const WCHAR* pattern, const WCHAR* text) {
  if (!pattern || !text) return false;
  const WCHAR* p = pattern;
  const WCHAR* t = text;
  const WCHAR* starPattern = nullptr;  // just after the last '*' met
  const WCHAR* starText = nullptr;     // where its run would end next
  auto same = [](WCHAR pc, WCHAR tc) {
    if (pc == u'?') return tc != u'.';
    const WCHAR a[2] = {pc, 0}, b[2] = {tc, 0};
    return u16icmp(a, b) == 0;
  };
  while (*t) {
    if (*p == u'*') {
      while (*p == u'*') ++p;
      if (!*p) return true;
      starPattern = p;
      starText = t;
      continue;
    }
    if (*p && same(*p, *t)) {
      ++p;
      ++t;
      continue;
    }
    if (!starPattern) return false;
    p = starPattern;
    t = ++starText;
  }
  while (*p == u'*') ++p;
  return *p == 0;
}
