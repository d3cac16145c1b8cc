// Wild-card matching of the platform's patterns, case ignored.
#include "db_internal.h"
#include "acdbads.h"

#include <win32/text.h>

namespace {

// Tests a string against comma-separated wild-card alternatives. acutWcMatch cuts out each
// alternative, takes off a leading "~" and passes the rest to match, which walks the string and
// asks one to compare a single character with a single pattern element. Since one moves its
// pattern pointer even when the comparison fails, match hands it a copy and keeps the result only
// on success.
bool one(const char16_t*& p, const char16_t* pend, char16_t c);

// Matches s against the single pattern [p, pend) (no commas at this level).
bool match(const char16_t* s, const char16_t* p, const char16_t* pend) {
  // Iterative with one backtrack point for '*', so long names cannot exhaust the stack.
  const char16_t* starP = nullptr;
  const char16_t* starS = nullptr;
  while (true) {
    if (p < pend && *p == u'*') {
      starP = ++p;
      starS = s;
      continue;
    }
    if (!*s) {
      while (p < pend && *p == u'*') ++p;
      if (p == pend) return true;
    } else if (p < pend) {
      const char16_t* q = p;
      if (one(q, pend, *s)) {
        p = q;
        ++s;
        continue;
      }
    }
    // On a mismatch the latest star swallows one more character and matching restarts after it:
    // "*ab" on "aab" fails with the star empty, then succeeds once it takes the first "a".
    if (!starP || !*starS) return false;
    p = starP;
    s = ++starS;
  }
}

bool one(const char16_t*& p, const char16_t* pend, char16_t c) {
  const char16_t u = u16toupper(c);
  switch (*p) {
    case u'#': ++p; return c >= u'0' && c <= u'9';
    case u'@': ++p; return u16isalpha(c);
    case u'.': ++p; return !u16isalnum(c);
    case u'?': ++p; return true;
    case u'`':
      if (p + 1 < pend) {
        p += 2;
        return u16toupper(p[-1]) == u;
      }
      ++p;
      return c == u'`';
    case u'[': {
      const char16_t* q = p + 1;
      bool negate = false;
      if (q < pend && *q == u'~' && q + 1 < pend && q[1] != u']') negate = true, ++q;
      bool hit = false;
      // A "]" directly after the opening is a member of the set, not its end.
      bool first = true;
      while (q < pend && (*q != u']' || first)) {
        first = false;
        if (q + 2 < pend && q[1] == u'-' && q[2] != u']') {
          if (u >= u16toupper(q[0]) && u <= u16toupper(q[2])) hit = true;
          q += 3;
        } else {
          if (u16toupper(*q) == u) hit = true;
          ++q;
        }
      }
      if (q >= pend) {  // no closing bracket: '[' is itself
        ++p;
        return c == u'[';
      }
      p = q + 1;
      return hit != negate;
    }
    default: ++p; return u16toupper(p[-1]) == u;
  }
}

}  // namespace

int acutWcMatch(const ACHAR* string, const ACHAR* pattern) {
  if (!string || !pattern) return RTERROR;
  const char16_t* p = pattern;
  while (true) {
    // Alternatives are separated by unescaped commas outside brackets.
    const char16_t* e = p;
    // A comma inside brackets is a set member, so "[,;]" stays one alternative.
    bool inSet = false;
    while (*e && (inSet || *e != u',')) {
      if (*e == u'`' && e[1]) ++e;
      else if (*e == u'[') inSet = true;
      else if (*e == u']') inSet = false;
      ++e;
    }
    const char16_t* b = p;
    bool negate = false;
    if (b < e && *b == u'~') negate = true, ++b;
    const bool m = match(string, b, e);
    // A negated alternative succeeds when its pattern does not match: "~A*" accepts "B1".
    if (m != negate) return RTNORM;
    if (!*e) return RTERROR;
    p = e + 1;
  }
}
