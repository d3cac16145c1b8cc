// Conversions between UTF-16 and the two byte encodings the system meets: the ANSI code page, which
// here is Windows-1252, and UTF-8.
#include "text_internal.h"

#include <cstring>

namespace {

// 0x80..0x9F of Windows-1252. The five bytes the code page leaves undefined map to the C1 control of
// the same value, both ways, so every byte survives a round trip.
const char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t kReplacement = 0xFFFD;

enum class Page { Ansi, Utf8, Unsupported };

Page page_of(UINT codePage) {
  switch (codePage) {
    case CP_ACP: case CP_THREAD_ACP: case CP_1252: return Page::Ansi;
    case CP_UTF8: return Page::Utf8;
    default: return Page::Unsupported;
  }
}

// Decodes one UTF-8 sequence at s[0..n). Returns the units used; cp gets the code point, or -1 for
// an invalid sequence, which then covers its maximal valid prefix (at least one byte), so that each
// broken piece becomes one replacement character.
size_t decode_utf8(const unsigned char* s, size_t n, long& cp) {
  const unsigned char b = s[0];
  cp = -1;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) len = 2;
  else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;          // overlong
    if (b == 0xED) hi = 0x9F;          // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;          // overlong
    if (b == 0xF4) hi = 0x8F;          // beyond U+10FFFF
  } else {
    return 1;
  }
  long v = b & (0xFF >> (len + 1));
  for (size_t i = 1; i < len; ++i) {
    if (i >= n) return i;
    const unsigned char c = s[i];
    if (c < (i == 1 ? lo : 0x80) || c > (i == 1 ? hi : 0xBF)) return i;
    v = (v << 6) | (c & 0x3F);
  }
  cp = v;
  return len;
}

void append_code_point(std::u16string& out, long cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Whole-input decoders; invalid reports whether a replacement was needed.
std::u16string decode(Page page, const char* src, size_t n, bool& invalid) {
  std::u16string out;
  out.reserve(n);
  invalid = false;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  if (page == Page::Ansi) {
    for (size_t i = 0; i < n; ++i) out += ovw::text::cp1252_to_unit(s[i]);
    return out;
  }
  for (size_t i = 0; i < n;) {
    long cp;
    i += decode_utf8(s + i, n - i, cp);
    if (cp < 0) invalid = true;
    append_code_point(out, cp < 0 ? kReplacement : cp);
  }
  return out;
}

void append_utf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string encode_utf8(const char16_t* s, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    unsigned long c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;  // a lone surrogate has no UTF-8 form
    }
    append_utf8(out, c);
  }
  return out;
}

std::string encode_ansi(const char16_t* s, size_t n, char defaultChar, bool& usedDefault) {
  std::string out;
  out.reserve(n);
  usedDefault = false;
  for (size_t i = 0; i < n; ++i) {
    const int b = ovw::text::unit_to_cp1252(s[i]);
    if (b < 0) usedDefault = true;
    out += b < 0 ? defaultChar : static_cast<char>(b);
  }
  return out;
}

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Copies a finished conversion out, or reports the size it needs.
template <class Ch, class Str>
int deliver(const Str& text, Ch* dst, int dstLen) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) return fail(ERROR_INVALID_PARAMETER);
  const int need = static_cast<int>(text.size());
  if (dstLen == 0) return need;
  if (need > dstLen) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(dst, text.data(), text.size() * sizeof(Ch));
  return need;
}

}  // namespace

namespace ovw::text {

char16_t cp1252_to_unit(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : b; }

int unit_to_cp1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[i] == c) return 0x80 + i;
  return -1;
}

}  // namespace ovw::text

UINT GetACP() { return CP_1252; }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen) {
  const Page page = page_of(codePage);
  if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst) || page == Page::Unsupported)
    return fail(ERROR_INVALID_PARAMETER);
  const DWORD allowed = page == Page::Utf8 ? MB_ERR_INVALID_CHARS : (MB_PRECOMPOSED | MB_ERR_INVALID_CHARS);
  if (flags & ~allowed) return fail(ERROR_INVALID_FLAGS);
  const size_t n = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
  bool invalid;
  const std::u16string text = decode(page, src, n, invalid);
  if (invalid && (flags & MB_ERR_INVALID_CHARS)) return fail(ERROR_NO_UNICODE_TRANSLATION);
  return deliver(text, dst, dstLen);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  const Page page = page_of(codePage);
  if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst) || page == Page::Unsupported)
    return fail(ERROR_INVALID_PARAMETER);
  // UTF-8 has a form for everything, so it takes neither a default character nor its flag.
  if (page == Page::Utf8 && (defaultChar || usedDefaultChar)) return fail(ERROR_INVALID_PARAMETER);
  const DWORD allowed = page == Page::Utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  if (flags & ~allowed) return fail(ERROR_INVALID_FLAGS);
  const size_t n = srcLen == -1 ? u16len(src) + 1 : static_cast<size_t>(srcLen);
  std::string text;
  if (page == Page::Utf8) {
    text = encode_utf8(src, n);
  } else {
    bool used;
    text = encode_ansi(src, n, defaultChar ? *defaultChar : '?', used);
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  }
  return deliver(text, dst, dstLen);
}

std::string utf16_to_utf8(std::u16string_view s) { return encode_utf8(s.data(), s.size()); }

std::u16string utf8_to_utf16(std::string_view s) {
  bool invalid;
  return decode(Page::Utf8, s.data(), s.size(), invalid);
}

std::string utf16_to_ansi(std::u16string_view s) {
  bool used;
  return encode_ansi(s.data(), s.size(), '?', used);
}

std::u16string ansi_to_utf16(std::string_view s) {
  bool invalid;
  return decode(Page::Ansi, s.data(), s.size(), invalid);
}
