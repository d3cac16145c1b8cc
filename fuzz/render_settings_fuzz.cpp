// The render settings reader on an arbitrary extended-data list of the application "Orvista3":
// the bytes become items (key-like integers, reals, points, braces, binary chunks of any length,
// strings), the reader fills a render document from them, the writer puts every key back into the
// same list and the reader reads that again.
#include "fuzz_input.h"

#include "acdbads.h"
#include "adscodes.h"
#include "ov3/document.h"
#include "ov4acad/settings_store.h"
#include "settings_keys.h"

#include <cstring>

namespace {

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

resbuf* next_item(Bytes& in) {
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
    case 5: return acutBuildList(1002, u"}", RTNONE);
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  resbuf* chain = acutBuildList(-3, 1001, u"Orvista3", RTNONE);
  resbuf* tail = chain->rbnext;
  for (int i = 0; i < 4096 && in.n; ++i) {
    resbuf* item = next_item(in);
    if (!item) break;
    tail = tail->rbnext = item;
  }
  _OV3_DOCUMENT* doc = ov_open_document();
  if (doc) {
    const int keep_axes = size ? data[0] & 1 : 0;
    ov4::read_settings_chain(doc, chain, keep_axes);
    ov4::write_settings_chain(doc, chain);
    ov4::read_settings_chain(doc, chain, keep_axes);
    ov4::forget_doc_settings(doc);
    ov_close_document(doc);
  }
  acutRelRb(chain);
  return 0;
}
