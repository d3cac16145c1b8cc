/*
 * Turns bytes into Base64 text and back, with CNKTString as the text side. Encode builds the new
 * characters apart from the target and then copies them in behind any text that is to be kept.
 * Decode gathers usable characters in fours, turns each four into a 24-bit number and writes up to
 * three bytes from it. Neither keeps anything between calls.
 */
#include "nkt/base64.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int value_of(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // Padding counts as zero bits so that it takes its place in a group, while -1 makes Decode skip
  // the character.
  if (c == '=') return 0;
  return -1;
}

}  // namespace

bool CNKTBase64::Encode(const BYTE* data, UINT size, CNKTString& text, bool append) {
  const int kept = append ? text.GetLength() : 0;
  // Half as much again plus 4 covers the 4:3 growth and the terminator: 10 bytes give 19, and 17
  // are needed. The 64-bit sum cannot overflow before the check.
  const long long room = kept + (static_cast<long long>(size) * 150 + 50) / 100 + 4;
  if (room > 0x7FFFFFF0LL) return false;
  std::u16string tail;
  tail.reserve(size_t(size) / 3 * 4 + 4);
  UINT i = 0;
  for (; i + 3 <= size; i += 3) {
    const UINT v = UINT(data[i]) << 16 | UINT(data[i + 1]) << 8 | data[i + 2];
    tail += char16_t(kAlphabet[v >> 18 & 63]);
    tail += char16_t(kAlphabet[v >> 12 & 63]);
    tail += char16_t(kAlphabet[v >> 6 & 63]);
    tail += char16_t(kAlphabet[v & 63]);
  }
  if (size - i == 1) {
    // A single byte 77 gives the indexes 19 and 16, hence "TQ==".
    const UINT v = UINT(data[i]) << 16;
    tail += char16_t(kAlphabet[v >> 18 & 63]);
    tail += char16_t(kAlphabet[v >> 12 & 63]);
    tail += u"==";
  } else if (size - i == 2) {
    const UINT v = UINT(data[i]) << 16 | UINT(data[i + 1]) << 8;
    tail += char16_t(kAlphabet[v >> 18 & 63]);
    tail += char16_t(kAlphabet[v >> 12 & 63]);
    tail += char16_t(kAlphabet[v >> 6 & 63]);
    tail += u'=';
  }
  WCHAR* buf = text.GetBuffer(int(room));
  std::memcpy(buf + kept, tail.c_str(), (tail.size() + 1) * sizeof(WCHAR));
  text.ReleaseBuffer();
  return true;
}

// With a null out the bytes are only counted.
int CNKTBase64::Decode(BYTE* out, const CNKTString& text) {
  int values[4];
  bool pad[4];
  int have = 0;
  int total = 0;
  int perGroup = 3;
  auto flush = [&](int n) {
    const UINT v = UINT(values[0]) << 18 | UINT(values[1]) << 12 | UINT(values[2]) << 6 | UINT(values[3]);
    const BYTE bytes[3] = {BYTE(v >> 16), BYTE(v >> 8), BYTE(v)};
    if (out) std::memcpy(out + total, bytes, size_t(n));
    total += n;
  };
  const WCHAR* t = text.Wide();
  for (int i = 0, len = text.GetLength(); i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i] & 0xFF);
    if (c >= 0x80) continue;
    const int v = value_of(c);
    if (v < 0) continue;
    values[have] = v;
    pad[have] = c == '=';
    if (++have < 4) continue;
    have = 0;
    // Padding lowers the yield for this group and later ones: "TQ==" sets it to 1.
    if (perGroup == 3 && pad[3]) perGroup = pad[2] ? 1 : 2;
    flush(perGroup);
  }
  // A last group cut short gives the whole bytes its characters hold (2 characters: 1 byte, 3: 2),
  // never more than the text can carry.
  if (have >= 2) {
    for (int k = have; k < 4; ++k) values[k] = 0;
    int n = have - 1;
    // Padding in the cut group is not data: "TQ=" holds 3 characters but gives 1 byte.
    if (pad[have - 1]) n = pad[have - 2] ? n - 2 : n - 1;
    if (perGroup < n) n = perGroup;
    if (n > 0) flush(n);
  }
  return total;
}
