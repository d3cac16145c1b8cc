#pragma once
// Extended data of the application "Orvista3" made from a fuzzer's bytes: key-like integers, reals,
// points, braces, binary chunks of any length, strings and another application's name, as another
// program may have left them.
#include "acdbads.h"
#include "adscodes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ovfuzz {

struct Bytes {
  const uint8_t* p;
  size_t n;
  bool take(void* out, size_t k) {
    if (n < k) return false;
    std::memcpy(out, p, k);
    p += k, n -= k;
    return true;
  }
};

inline resbuf* next_item(Bytes& in) {
  uint8_t op = 0;
  if (!in.take(&op, 1)) return nullptr;
  switch (op % 9) {
    case 0: {
      int16_t v = 0;
      in.take(&v, 2);
      return acutBuildList(1070, int(v), RTNONE);
    }
    case 1: {
      int32_t v = 0;
      in.take(&v, 4);
      return acutBuildList(1071, v, RTNONE);
    }
    case 2: {
      double v = 0;
      in.take(&v, 8);
      return acutBuildList(1040, v, RTNONE);
    }
    case 3: {
      double v[3] = {};
      in.take(v, sizeof v);
      return acutBuildList(1010 + op / 9 % 4, v, RTNONE);
    }
    case 4: return acutBuildList(1002, u"{", RTNONE);
    case 5:
      // Now and then another application's name: its section follows ours in a chain fetched for
      // several applications.
      if (op / 9 % 8 == 7) return acutBuildList(1001, u"OTHERAPP", RTNONE);
      return acutBuildList(1002, u"}", RTNONE);
    case 6:
    case 7: {
      uint8_t len = 0;
      in.take(&len, 1);
      char buf[255] = {};
      const size_t k = std::min<size_t>(len, in.n);
      in.take(buf, k);
      ads_binary b{short(k), buf};
      return acutBuildList(1004, &b, RTNONE);
    }
    default: {
      uint8_t len = 0;
      in.take(&len, 1);
      char16_t text[256] = {};
      const size_t k = std::min<size_t>(len, in.n / 2);
      in.take(text, 2 * k);
      for (size_t i = 0; i < k; ++i)
        if (!text[i]) text[i] = u'?';
      return acutBuildList(1000, text, RTNONE);
    }
  }
}

// The bytes as a chain -3, 1001 "Orvista3", items (at most 4096); the caller releases it.
inline resbuf* keyed_chain(Bytes& in) {
  resbuf* chain = acutBuildList(-3, 1001, u"Orvista3", RTNONE);
  resbuf* tail = chain->rbnext;
  for (int i = 0; i < 4096 && in.n; ++i) {
    resbuf* item = next_item(in);
    if (!item) break;
    tail = tail->rbnext = item;
  }
  return chain;
}

}  // namespace ovfuzz
