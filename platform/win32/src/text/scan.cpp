// swscanf on UTF-16 text: d i u x X o, f e E g G a, s c [set], n, '*' to skip, widths and the
// sizes h l ll I64 w. As in the platform's wide scanf, %s/%c/%[ store wide text unless h or S/C.
#include "text_internal.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace {

// Matches UTF-16 text against a scanf-style format and stores the results through the caller's
// pointers. The main function moves one cursor through the format and one through the input; for a
// conversion it cuts out a field, converts it and advances the input by what was consumed. The
// parsing helpers take the format cursor by reference and leave it past what they read, so they
// must run in the order the format is written: size prefix, conversion letter, then set. The
// storing helpers share one argument list by reference, so a stored value uses up one argument.
enum class Width { Default, Short, Long, LongLong, Wide };

Width read_width_prefix(const WCHAR*& f) {
  if (*f == u'h') {
    ++f;
    return Width::Short;
  }
  if (*f == u'w') {
    ++f;
    return Width::Wide;
  }
  if (*f == u'l' || *f == u'L') {
    ++f;
    if (*f == u'l') {
      ++f;
      return Width::LongLong;
    }
    return Width::Long;
  }
  if (f[0] == u'I' && f[1] == u'6' && f[2] == u'4') {
    f += 3;
    return Width::LongLong;
  }
  return Width::Default;
}

// A scan set "[...]" with '^' negation, ']' first taken literally and a-z ranges.
struct ScanSet {
  std::u16string items;
  bool negated = false;
  // An "a-z" item needs two more units after it, so a '-' at the end of the set is compared
  // literally. A range skips three units in total: two here and one by the loop's own step.
  bool contains(WCHAR c) const {
    bool found = false;
    for (size_t i = 0; i < items.size() && !found; ++i) {
      if (i + 2 < items.size() && items[i + 1] == u'-') {
        found = c >= items[i] && c <= items[i + 2];
        i += 2;
      } else {
        found = c == items[i];
      }
    }
    return found != negated;
  }
};

// Expects f just after the '['. False means the format ended before the closing ']', and the
// caller then stops scanning.
bool read_scan_set(const WCHAR*& f, ScanSet& set) {
  if (*f == u'^') {
    set.negated = true;
    ++f;
  }
  if (*f == u']') set.items += *f++;
  while (*f && *f != u']') set.items += *f++;
  if (!*f) return false;
  ++f;
  return true;
}

void store_text(va_list& ap, bool narrow, const std::u16string& text, bool terminate) {
  if (narrow) {
    char* d = va_arg(ap, char*);
    const std::string bytes = utf16_to_ansi(text);
    bytes.copy(d, bytes.size());
    if (terminate) d[bytes.size()] = 0;
  } else {
    WCHAR* d = va_arg(ap, WCHAR*);
    text.copy(d, text.size());
    if (terminate) d[text.size()] = 0;
  }
}

template <class T>
void store_as(va_list& ap, T value) {
  *va_arg(ap, T*) = value;
}

}  // namespace

int u16vsscanf(const WCHAR* s, const WCHAR* fmt, va_list args) {
  if (!s || !fmt) return EOF;
  // Where va_list is an array type, a parameter of that type is really a pointer and would not
  // bind to the helpers' va_list&; this local copy does.
  va_list ap;
  va_copy(ap, args);
  const WCHAR* in = s;
  const WCHAR* f = fmt;
  int assigned = 0;
  int conversions = 0;
  bool inputFailure = false;
  while (*f) {
    if (u16isspace(*f)) {
      while (u16isspace(*f)) ++f;
      while (u16isspace(*in)) ++in;
      continue;
    }
    if (*f != u'%' || f[1] == u'%') {
      if (*f == u'%') {
        ++f;
        while (u16isspace(*in)) ++in;
      }
      if (*in != *f) {
        inputFailure = !*in;
        break;
      }
      ++in;
      ++f;
      continue;
    }
    ++f;
    const bool suppress = *f == u'*';
    if (suppress) ++f;
    // Zero stands for no width, and the parsed value is held to INT_MAX.
    size_t width = 0;
    while (*f >= u'0' && *f <= u'9') width = std::min<size_t>(width * 10 + (*f++ - u'0'), INT_MAX);
    const Width size = read_width_prefix(f);
    const WCHAR conv = *f;
    if (!conv) break;
    ++f;
    // Handled before the end-of-input test, so %n still stores its offset when the input is used
    // up; it counts neither as a conversion nor as an assignment.
    if (conv == u'n') {
      if (!suppress) store_as<int>(ap, static_cast<int>(in - s));
      continue;
    }
    ScanSet set;
    if (conv == u'[' && !read_scan_set(f, set)) break;
    if (conv != u'c' && conv != u'[') {
      while (u16isspace(*in)) ++in;
    }
    if (!*in) {
      inputFailure = true;
      break;
    }
    // The field: at most width units of the input (the whole rest when no width is given).
    const size_t avail = u16nlen(in, width ? width : SIZE_MAX);
    // The number parsers stop at a terminator, not at a width, so they get a bounded copy: "%2d"
    // on "1234" sees "12" and leaves "34" for the next conversion.
    const std::u16string field(in, avail);
    WCHAR* end = nullptr;
    bool matched = true;
    switch (conv) {
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': {
        const int base = conv == u'd' || conv == u'u' ? 10 : conv == u'i' ? 0 : conv == u'o' ? 8 : 16;
        const unsigned long long v = conv == u'u' || conv == u'x' || conv == u'X' || conv == u'o'
                                         ? u16toull(field.c_str(), &end, base)
                                         : static_cast<unsigned long long>(u16toll(field.c_str(), &end, base));
        matched = end != field.c_str();
        // Long stores an int because long has 32 bits on this platform. "%hd" on "70000" stores
        // 70000 - 65536 = 4464.
        if (matched && !suppress) {
          // Narrower targets keep the low bits, as the platform's scanf does.
          if (size == Width::Short) store_as<short>(ap, static_cast<short>(v));
          else if (size == Width::LongLong) store_as<long long>(ap, static_cast<long long>(v));
          else store_as<int>(ap, static_cast<int>(v));
        }
        break;
      }
      case u'f': case u'e': case u'E': case u'g': case u'G': case u'a': {
        const double v = u16tod(field.c_str(), &end);
        matched = end != field.c_str();
        if (matched && !suppress) {
          if (size == Width::Long || size == Width::LongLong) store_as<double>(ap, v);
          else store_as<float>(ap, static_cast<float>(v));
        }
        break;
      }
      case u's': case u'S': case u'c': case u'C': case u'[': {
        size_t n = 0;
        if (conv == u'c' || conv == u'C') {
          n = width ? width : 1;
          if (avail < n) {
            inputFailure = avail == 0;
            matched = false;
          }
        } else if (conv == u'[') {
          while (n < avail && set.contains(field[n])) ++n;
          // A set must match at least one unit. %s needs no such test: white space was skipped and
          // input remains, so n is at least 1.
          matched = n > 0;
        } else {
          while (n < avail && !u16isspace(field[n])) ++n;
        }
        end = const_cast<WCHAR*>(field.c_str()) + n;
        if (matched && !suppress) {
          const bool upper = conv == u'S' || conv == u'C';
          // %hs and plain %S store narrow text; %s, %ls, %lS and %wS store wide text.
          const bool narrow = size == Width::Short || (upper && size != Width::Long && size != Width::Wide);
          store_text(ap, narrow, field.substr(0, n), conv != u'c' && conv != u'C');
        }
        break;
      }
      default:
        matched = false;
        break;
    }
    if (!matched) break;
    in += end - field.c_str();
    ++conversions;
    if (!suppress) ++assigned;
  }
  va_end(ap);
  // Suppressed conversions count here too: "%*d %d" on "5" runs out of input after one conversion
  // and returns 0, not EOF.
  return inputFailure && conversions == 0 ? EOF : assigned;
}

int u16sscanf(const WCHAR* s, const WCHAR* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = u16vsscanf(s, fmt, args);
  va_end(args);
  return n;
}
