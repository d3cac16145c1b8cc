// The locale's own texts: the native language names of the languages the product ships.
#include "win32/errors.h"
#include "win32/winnls.h"

#include <string_view>

namespace {
struct NativeName {
  LCID locale;
  std::u16string_view name;
};
constexpr NativeName kNames[] = {{1033, u"English"}, {1031, u"Deutsch"}};
}  // namespace

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR out, int size) {
  const std::u16string_view* name = nullptr;
  // The mask drops the sort order above the language id: 0x10407 becomes 0x0407, which is 1031. An
  // unknown locale and an unsupported type both leave name null and fail alike.
  for (const NativeName& n : kNames)
    if (n.locale == (locale & 0xFFFF) && (type & ~LOCALE_NOUSEROVERRIDE) == LOCALE_SNATIVELANGNAME) name = &n.name;
  if (!name || size < 0 || (size > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Counts the terminator, so "Deutsch" needs 8; size 0 only asks for this number.
  const int needed = int(name->size()) + 1;
  if (size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  name->copy(out, name->size());
  out[name->size()] = 0;
  return needed;
}
