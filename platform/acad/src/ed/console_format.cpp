// The command line's printf: the runtime's conversions, and "%q0", a real in the drawing's current
// linear units and precision (LUNITS, LUPREC), as a listing shows coordinates. A width pads it on
// the left ("-" on the right); the conversion's own precision gives way to the drawing's.
#include "ed_internal.h"

#include "acdbads.h"

#include <win32/text.h>

#include <cstdarg>
#include <cstdint>

namespace ovacad {

std::u16string console_format(const ACHAR* format, va_list ap) {
  std::u16string out;
  const std::u16string f = format;
  size_t i = 0;
  while (i < f.size()) {
    if (f[i] != u'%') {
      out += f[i++];
      continue;
    }
    // One conversion: flags, width, precision, length, type.
    const size_t start = i++;
    while (i < f.size() && std::u16string_view(u"-+ #0").find(f[i]) != std::u16string_view::npos) ++i;
    int starWidth = 0;
    bool hasStarWidth = false, hasStarPrec = false;
    int starPrec = 0;
    if (i < f.size() && f[i] == u'*') hasStarWidth = true, starWidth = va_arg(ap, int), ++i;
    while (i < f.size() && f[i] >= u'0' && f[i] <= u'9') ++i;
    if (i < f.size() && f[i] == u'.') {
      ++i;
      if (i < f.size() && f[i] == u'*') hasStarPrec = true, starPrec = va_arg(ap, int), ++i;
      while (i < f.size() && f[i] >= u'0' && f[i] <= u'9') ++i;
    }
    int longs = 0;
    bool wide64 = false;
    while (i < f.size() && std::u16string_view(u"hlLzjtI").find(f[i]) != std::u16string_view::npos) {
      if (f[i] == u'l') ++longs;
      if (f[i] == u'z' || f[i] == u'j' || f[i] == u't') wide64 = true;
      if (f[i] == u'I' && i + 2 < f.size() && f[i + 1] == u'6' && f[i + 2] == u'4') wide64 = true, i += 2;
      ++i;
    }
    if (i >= f.size()) {
      out += f.substr(start);
      break;
    }
    const char16_t type = f[i++];
    std::u16string conversion = f.substr(start, i - start);
    auto piece = [&](auto value) {
      if (hasStarWidth && hasStarPrec) out += u16format(conversion.c_str(), starWidth, starPrec, value);
      else if (hasStarWidth) out += u16format(conversion.c_str(), starWidth, value);
      else if (hasStarPrec) out += u16format(conversion.c_str(), starPrec, value);
      else out += u16format(conversion.c_str(), value);
    };
    switch (type) {
      case u'%': out += u'%'; break;
      case u'q': {
        // "%q0": the width of the conversion, the drawing's units for the rest.
        if (i < f.size() && f[i] >= u'0' && f[i] <= u'9') ++i;
        const double v = va_arg(ap, double);
        ACHAR text[256] = {};
        if (acdbRToS(v, -1, -1, text) != RTNORM) text[0] = 0;
        std::u16string w = text;
        const std::u16string flags = conversion.substr(1);
        const bool left = flags.find(u'-') != std::u16string::npos;
        size_t k = 0;
        while (k < flags.size() && std::u16string_view(u"-+ #0").find(flags[k]) != std::u16string_view::npos) ++k;
        size_t width = hasStarWidth ? size_t(std::max(0, starWidth)) : 0;
        while (k < flags.size() && flags[k] >= u'0' && flags[k] <= u'9') width = width * 10 + size_t(flags[k++] - u'0');
        if (w.size() < width) w = left ? w + std::u16string(width - w.size(), u' ') : std::u16string(width - w.size(), u' ') + w;
        out += w;
        break;
      }
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': case u'c':
        if (wide64 || longs >= 2) piece(va_arg(ap, long long));
        else piece(va_arg(ap, int));
        break;
      case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A':
        piece(va_arg(ap, double));
        break;
      case u'n': (void)va_arg(ap, void*); break;
      default: piece(va_arg(ap, void*)); break;  // strings and pointers
    }
  }
  return out;
}

}  // namespace ovacad
