#pragma once
// What the animation module's fuzzers share: the input read as bytes and doubles (zero past its
// end), and message boxes answered at once.
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace kiswfuzz {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  double real() {
    double v = 0;
    if (at + sizeof v <= size) std::memcpy(&v, data + at, sizeof v);
    at += sizeof v;
    return v;
  }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  bool more() const { return at < size; }
};

inline void answer_boxes_once() {
  static const bool quiet = [] {
    ovw::msgbox_set_responder([](const ovw::MsgBoxRecord&) { return IDOK; });
    return true;
  }();
  (void)quiet;
}

}  // namespace kiswfuzz
