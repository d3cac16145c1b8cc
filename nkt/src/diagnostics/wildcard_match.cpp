// Wildcard matching of file names: '?' never stands for the dot, so "?.bmp" keeps to one-letter names.
#include "nkt/diagnostics.h"

bool NKTWildcardMatch(const WCHAR* pattern, const WCHAR* text) {
  if (!pattern || !text) return false;
  while (*text) {
    if (*pattern == u'*') {
      while (*pattern == u'*') ++pattern;
      if (!*pattern) return true;
      for (; *text; ++text)
        if (NKTWildcardMatch(pattern, text)) return true;
      return false;
    }
    if (*pattern == u'?') {
      if (*text == u'.') return false;
    } else {
      WCHAR a[2] = {*pattern, 0}, b[2] = {*text, 0};
      if (!*pattern || u16icmp(a, b) != 0) return false;
    }
    ++pattern;
    ++text;
  }
  while (*pattern == u'*') ++pattern;
  return *pattern == 0;
}
