// The library's assertion box and trace line.
#include "nkt/diagnostics.h"

#include <cstdarg>
#include <cstring>
#include <string>

int NKTAssertFailed(const CNKTString& expression, const char* file, int line) {
  const char* name = file ? file : "";
  if (const char* slash = std::strrchr(name, '\\')) name = slash + 1;
  // The platform's convention: %S takes the narrow forms.
  const std::u16string text =
      u16format(u"NKTLIB DEBUG ASSERTION FAILED\n\nASSERT(%S)\n\n%S : Line %d", expression.Ansi(), name, line);
  MessageBoxW(nullptr, text.c_str(), u"NKTLib Assert", MB_ICONWARNING | MB_OK);
  return 1;
}

void NKTTrace(const WCHAR* format, ...) {
  // A wide format with the platform's meaning of %s, unlike CNKTString::Format.
  va_list args;
  va_start(args, format);
  const std::u16string text = u16vformat(format ? format : u"", args);
  va_end(args);
  OutputDebugStringW(u"NKT_TRACE: ");
  OutputDebugStringW(text.c_str());
  OutputDebugStringW(u"\n");
}
