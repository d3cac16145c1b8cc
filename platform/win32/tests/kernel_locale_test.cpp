// The native language names of the locale texts.
#include "win32/errors.h"
#include "win32/winnls.h"

#include <gtest/gtest.h>

#include <string>

TEST(LocaleInfo, NativeLanguageNamesOfTheShippedLanguages) {
  WCHAR name[260] = {};
  EXPECT_EQ(GetLocaleInfoW(1033, LOCALE_SNATIVELANGNAME, name, 260), 8);
  EXPECT_EQ(std::u16string(name), u"English");
  EXPECT_EQ(GetLocaleInfoW(1031, LOCALE_SNATIVELANGNAME, name, 260), 8);
  EXPECT_EQ(std::u16string(name), u"Deutsch");
  EXPECT_EQ(GetLocaleInfoW(1031, LOCALE_SNATIVELANGNAME, nullptr, 0), 8);  // the size needed

  // An unknown locale (a file name that is no number gives 0), or a buffer too short.
  for (LCID unknown : {0u, 1036u, 9999u}) {
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(unknown, LOCALE_SNATIVELANGNAME, name, 260), 0) << unknown;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(1033, LOCALE_SNATIVELANGNAME, name, 7), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}
