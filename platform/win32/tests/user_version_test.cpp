/*
 * Checks how a module's version record is read: its size is asked for first, then the block is
 * filled, then values are looked up in it by path. The lookups return pointers into the block, so
 * the buffer has to stay alive while they are used. The second test covers modules and data that
 * hold no record.
 */
#include "win32/errors.h"
#include "win32/resources.h"

#include <gtest/gtest.h>

#include <vector>

TEST(VersionInfo, FixedPartTranslationAndStringsOfAModule) {
  // Starts nonzero, so that the zero expected below proves the call wrote to it.
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeW(u"ovusertestres", &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  // A buffer one byte short is refused with an error, not filled in part.
  EXPECT_FALSE(GetFileVersionInfoW(u"ovusertestres", 0, size - 1, block.data()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(GetFileVersionInfoW(u"ovusertestres", 0, size, block.data()));

  void* p = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &p, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, (2u << 16) | 7u);
  EXPECT_EQ(fixed->dwFileVersionLS, (300u << 16) | 9u);
  EXPECT_EQ(fixed->dwProductVersionMS, (2u << 16) | 7u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &p, &len));
  EXPECT_EQ(len, 4u);
  // These two words, written as four hex digits each, form the table name 040704e4 used in the
  // string lookup below.
  EXPECT_EQ(static_cast<const WORD*>(p)[0], 0x0407);
  EXPECT_EQ(static_cast<const WORD*>(p)[1], 0x04e4);

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040704e4\\InternalName", &p, &len));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(p)), u"ovusertestres");
  // Counted in characters, without the terminating null.
  EXPECT_EQ(len, 13u);
  // Another table or an entry the record lacks is not there.
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\InternalName", &p, &len));
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040704e4\\CompanyName", &p, &len));
}

TEST(VersionInfo, AModuleWithoutARecordOrAMissingFileHasNone) {
  DWORD handle = 0;
  EXPECT_EQ(GetFileVersionInfoSizeW(u"ovwin32", &handle), 0u);
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\nowhere\\missing.dll", &handle), 0u);
  BYTE junk[64] = {};
  void* p = nullptr;
  UINT len = 0;
  EXPECT_FALSE(VerQueryValueW(junk, u"\\", &p, &len));
}
