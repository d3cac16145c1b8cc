// printf-style formatting into UTF-16 with the platform's meaning of the string and character
// conversions, and the window API's wsprintf. Numbers go through the C library's snprintf on a narrow
// format, so digits and rounding are the C library's.
#include "text_internal.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using ovw::text::FormatMode;

// Expands a UTF-16 printf format into a growing string, then copies the result into the caller's
// buffer under the limits of the entry point used. format_into parses each directive into a
// Directive and hands it to an append function, which takes its argument from the shared argument
// list; numbers are printed by snprintf, while text, characters and pointers are padded by pad_to.
// FormatMode selects the default width of string arguments and the smaller wsprintf syntax. The
// order of argument reads must match the format, since a skipped or extra read shifts the ones
// after it.
enum class Size { Default, Short, Long, Wide, LongLong, Int64, Int32, PtrSize };

struct Directive {
  std::string flags;  // as given, for the narrow format
  bool left = false;
  bool zero = false;
  int width = 0;
  // -1 means that no precision was given, which differs from 0: %.0s prints an empty string, %s
  // the whole one.
  int precision = -1;
  Size size = Size::Default;
};

int read_number(const char16_t*& p) {
  long long v = 0;
  while (*p >= u'0' && *p <= u'9') {
    v = v * 10 + (*p++ - u'0');
    // Clamping on every digit keeps v * 10 far inside long long, however many digits the format
    // has.
    if (v > INT_MAX) v = INT_MAX;
  }
  return static_cast<int>(v);
}

// The width is a minimum: a longer body is appended whole. Zero fill applies to text as well, so
// %05s with "ab" gives 000ab.
void pad_to(std::u16string& out, const std::u16string& body, const Directive& dir) {
  const size_t width = dir.width > 0 ? static_cast<size_t>(dir.width) : 0;
  const size_t fill = width > body.size() ? width - body.size() : 0;
  if (dir.left) {
    out += body;
    out.append(fill, u' ');
  } else {
    out.append(fill, dir.zero ? u'0' : u' ');
    out += body;
  }
}

// Runs the C library's snprintf on a narrow format and appends its ASCII result.
template <class T>
void append_c_format(std::u16string& out, const Directive& dir, const char* lengthMod, char conv, T value) {
  std::string narrow = "%" + dir.flags;
  if (dir.width > 0) narrow += std::to_string(dir.width);
  if (dir.precision >= 0) narrow += "." + std::to_string(dir.precision);
  narrow += lengthMod;
  narrow += conv;
  // The first call only measures, so the buffer fits whatever width and precision ask for. It
  // needs one extra char for the terminator, which the resize below drops again.
  const int n = std::snprintf(nullptr, 0, narrow.c_str(), value);
  if (n < 0) return;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), narrow.c_str(), value);
  text.resize(static_cast<size_t>(n));
  out.append(text.begin(), text.end());
}

// Whether a string or character conversion takes a narrow argument: 'S'/'C' take the other width
// than 's'/'c'; h forces narrow, l and w force wide.
bool narrow_argument(char16_t conv, Size size, const FormatMode& mode) {
  if (size == Size::Short) return true;
  if (size == Size::Long || size == Size::Wide) return false;
  const bool upper = conv == u'S' || conv == u'C';
  // For a wide format, 's' gives false != false, so the argument is wide, and 'S' gives true, so
  // it is narrow; with narrow_default set the two swap.
  return upper != mode.narrow_default;
}

bool is_64bit(Size size) {
  return size == Size::LongLong || size == Size::Int64 || size == Size::PtrSize;
}

// Size::Long reads 32 bits here, as LONG and DWORD are 32 bits wide on the platform. The value is
// then widened and always printed with "ll", so one narrow format serves all sizes.
void append_integer(std::u16string& out, const Directive& dir, char conv, va_list& args) {
  const bool isSigned = conv == 'd' || conv == 'i';
  if (isSigned) {
    long long v = is_64bit(dir.size) ? va_arg(args, long long) : va_arg(args, int);
    // A short arrives promoted to int, so the upper bits are cut off here: %hd with 40000 prints
    // -25536.
    if (dir.size == Size::Short) v = static_cast<short>(v);
    append_c_format(out, dir, "ll", conv, v);
  } else {
    // Reading as unsigned before widening fills with zeros, so %x with -1 prints ffffffff and not
    // sixteen digits.
    unsigned long long v = is_64bit(dir.size) ? va_arg(args, unsigned long long) : va_arg(args, unsigned);
    if (dir.size == Size::Short) v = static_cast<unsigned short>(v);
    append_c_format(out, dir, "ll", conv, v);
  }
}

void append_string(std::u16string& out, const Directive& dir, bool narrow, va_list& args) {
  std::u16string body;
  // The limit counts source units, bytes for a narrow string. The bounded length functions stop
  // there, so a string with a precision needs no terminator within that many units.
  const size_t limit = dir.precision >= 0 ? static_cast<size_t>(dir.precision) : SIZE_MAX;
  if (narrow) {
    const char* s = va_arg(args, const char*);
    if (!s) s = "(null)";
    body = ansi_to_utf16(std::string_view(s, strnlen(s, limit)));
  } else {
    const char16_t* s = va_arg(args, const char16_t*);
    if (!s) s = u"(null)";
    body.assign(s, u16nlen(s, limit));
  }
  pad_to(out, body, dir);
}

void append_char(std::u16string& out, const Directive& dir, bool narrow, va_list& args) {
  const int v = va_arg(args, int);
  const char16_t unit = narrow ? ovw::text::cp1252_to_unit(static_cast<unsigned char>(v)) : static_cast<char16_t>(v);
  pad_to(out, std::u16string(1, unit), dir);
}

// Pointers print as the platform prints them: all digits of the pointer's width, upper case.
void append_pointer(std::u16string& out, const Directive& dir, va_list& args) {
  const void* p = va_arg(args, const void*);
  char digits[2 * sizeof(void*) + 1];
  std::snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  Directive plain = dir;
  // The digits already fill the pointer's width, so extra width is filled with spaces even if the
  // format has the 0 flag. With 64-bit pointers 0x1A2B prints as 0000000000001A2B.
  plain.zero = false;
  pad_to(out, std::u16string(digits, digits + std::strlen(digits)), plain);
}

Size read_size(const char16_t*& p) {
  switch (*p) {
    case u'h': ++p; return Size::Short;
    case u'w': ++p; return Size::Wide;
    case u'z': ++p; return Size::PtrSize;
    case u'l':
      ++p;
      if (*p == u'l') {
        ++p;
        return Size::LongLong;
      }
      return Size::Long;
    case u'I':
      if (p[1] == u'6' && p[2] == u'4') {
        p += 3;
        return Size::Int64;
      }
      if (p[1] == u'3' && p[2] == u'2') {
        p += 3;
        return Size::Int32;
      }
      ++p;
      return Size::PtrSize;
    default:
      return Size::Default;
  }
}

}  // namespace

namespace ovw::text {

void format_into(std::u16string& out, const char16_t* fmt, va_list args, FormatMode mode) {
  va_list ap;
  // The append functions take the list by reference so that their reads advance it for the next
  // directive. The copy is a true va_list, whereas the parameter may be a decayed array pointer
  // that cannot bind to that reference; it is released by va_end below.
  va_copy(ap, args);
  for (const char16_t* p = fmt; *p;) {
    if (*p != u'%') {
      out += *p++;
      continue;
    }
    const char16_t* start = p++;
    Directive dir;
    for (;; ++p) {
      const char16_t f = *p;
      if (f == u'-') dir.left = true;
      else if (f == u'0') dir.zero = true;
      else if (f == u'#' || (!mode.window_api && (f == u'+' || f == u' '))) {}
      else break;
      dir.flags += static_cast<char>(f);
    }
    if (*p == u'*' && !mode.window_api) {
      ++p;
      dir.width = va_arg(ap, int);
      if (dir.width < 0) {
        // A negative width from the arguments means left alignment.
        dir.left = true;
        dir.flags += '-';
        // INT_MIN has no positive counterpart in int, so it is clamped rather than negated.
        dir.width = dir.width == INT_MIN ? INT_MAX : -dir.width;
      }
    } else {
      dir.width = read_number(p);
    }
    if (*p == u'.') {
      ++p;
      if (*p == u'*' && !mode.window_api) {
        ++p;
        dir.precision = va_arg(ap, int);
        // A negative precision from the arguments counts as none given.
        if (dir.precision < 0) dir.precision = -1;
      } else {
        dir.precision = read_number(p);
      }
    }
    if (dir.left) dir.zero = false;
    dir.size = read_size(p);
    const char16_t conv = *p;
    if (!conv) {
      out.append(start, p);  // a directive cut off by the end of the format
      break;
    }
    ++p;
    switch (conv) {
      case u'%':
        out += u'%';
        break;
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o':
        append_integer(out, dir, static_cast<char>(conv), ap);
        break;
      case u'e': case u'E': case u'f': case u'g': case u'G': case u'a':
        // The window API has no floating-point conversions: the letter itself is printed and no
        // argument is consumed.
        if (mode.window_api) {
          out += conv;
          break;
        }
        append_c_format(out, dir, "", static_cast<char>(conv), va_arg(ap, double));
        break;
      case u's': case u'S':
        append_string(out, dir, narrow_argument(conv, dir.size, mode), ap);
        break;
      case u'c': case u'C':
        append_char(out, dir, narrow_argument(conv, dir.size, mode), ap);
        break;
      case u'p':
        append_pointer(out, dir, ap);
        break;
      default:
        out += conv;
        break;
    }
  }
  va_end(ap);
}

}  // namespace ovw::text

namespace {

constexpr size_t kWindowApiLimit = 1024;  // wsprintf writes at most this many units, terminator included

template <class Ch>
int copy_limited(Ch* buf, const std::basic_string<Ch>& text) {
  const size_t n = std::min(text.size(), kWindowApiLimit - 1);
  std::memcpy(buf, text.data(), n * sizeof(Ch));
  buf[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

// Returns the length without the terminator, or -1 when the text does not fit. With cap 4, "abcd"
// leaves "abc" and a terminator in the buffer and returns -1; with cap 5 it returns 4.
int u16vsnprintf(WCHAR* buf, size_t cap, const WCHAR* fmt, va_list args) {
  if (!fmt || (!buf && cap)) {
    return -1;
  }
  std::u16string text;
  ovw::text::format_into(text, fmt, args, {});
  if (!buf) return text.size() > INT_MAX ? -1 : static_cast<int>(text.size());  // size query
  if (text.size() < cap && text.size() <= INT_MAX) {
    std::memcpy(buf, text.data(), text.size() * sizeof(WCHAR));
    buf[text.size()] = 0;
    return static_cast<int>(text.size());
  }
  if (cap > 0) {
    std::memcpy(buf, text.data(), (cap - 1) * sizeof(WCHAR));
    buf[cap - 1] = 0;
  }
  return -1;
}

int u16snprintf(WCHAR* buf, size_t cap, const WCHAR* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = u16vsnprintf(buf, cap, fmt, args);
  va_end(args);
  return n;
}

std::u16string u16vformat(const WCHAR* fmt, va_list args) {
  std::u16string text;
  if (fmt) ovw::text::format_into(text, fmt, args, {});
  return text;
}

std::u16string u16format(const WCHAR* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::u16string text = u16vformat(fmt, args);
  va_end(args);
  return text;
}

// There is no capacity parameter, so the caller's buffer must have room for the text and its
// terminator, up to kWindowApiLimit units.
int wvsprintfW(LPWSTR buf, LPCWSTR fmt, va_list args) {
  if (!buf || !fmt) return 0;
  std::u16string text;
  ovw::text::format_into(text, fmt, args, {false, true});
  return copy_limited(buf, text);
}

int wsprintfW(LPWSTR buf, LPCWSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = wvsprintfW(buf, fmt, args);
  va_end(args);
  return n;
}

int wvsprintfA(LPSTR buf, LPCSTR fmt, va_list args) {
  if (!buf || !fmt) return 0;
  std::u16string text;
  // The format is widened so that one parser serves both variants; narrow_default then makes %s
  // read bytes, and the result is converted back before it is cut to the limit.
  ovw::text::format_into(text, ansi_to_utf16(fmt).c_str(), args, {true, true});
  return copy_limited(buf, utf16_to_ansi(text));
}

int wsprintfA(LPSTR buf, LPCSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = wvsprintfA(buf, fmt, args);
  va_end(args);
  return n;
}
