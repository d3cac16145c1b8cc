// Language ids from the stored setting and from the string tables' file names.
#include <browser2/OV4LanguageIds.h>

#include <climits>
#include <string_view>

// Turns text into a language id: leading blanks are skipped, a sign is allowed, and reading stops
// at the first non-digit. Text without digits gives 0. A file name is read through the last four
// characters before its extension.
int OV4LanguageIdFromText(const WCHAR* text) {
  if (!text) return 0;
  std::u16string_view t(text);
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || (t[i] >= u'\t' && t[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  long long value = 0;
  for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
    value = value * 10 + (t[i] - u'0');
    if (value > (long long)INT_MAX + 1) value = (long long)INT_MAX + 1;  // saturates; never overflows
  }
  // The cap is INT_MAX + 1, whose negative is INT_MIN; it is handled apart because the positive
  // value does not fit an int.
  if (negative) return value > INT_MAX ? INT_MIN : int(-value);
  return value > INT_MAX ? INT_MAX : int(value);
}

int OV4LanguageIdFromFileName(const WCHAR* fileName) {
  if (!fileName) return 0;
  std::u16string_view name(fileName);
  const size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  if (name.size() < 4) return 0;
  // A name such as Strings1033.txt gives 1033.
  const std::u16string last(name.substr(name.size() - 4));
  return OV4LanguageIdFromText(last.c_str());
}
