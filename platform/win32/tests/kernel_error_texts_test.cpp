// The system's texts of error codes, as programs show them in their messages.
#include "win32/errors.h"
#include "win32/heap.h"

#include <gtest/gtest.h>

#include <string>

TEST(ErrorTexts, SystemTextsInTheCallersBufferOrAllocated) {
  WCHAR buf[128];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buf, 128, nullptr);
  EXPECT_EQ(std::u16string(buf), u"Access is denied.\r\n");
  // 17 characters of text plus the carriage return and line feed; the terminator is not counted.
  EXPECT_EQ(n, 19u);
  // With the width mask the text comes back without its closing line break.
  n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr, ERROR_SHARING_VIOLATION, 0, buf,
                     128, nullptr);
  EXPECT_EQ(std::u16string(buf), u"The process cannot access the file because it is being used by another process.");

  LPWSTR text = nullptr;
  // With the allocate flag the buffer argument is the address of a pointer that receives the
  // block, hence the cast; the caller releases it with LocalFree.
  n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_FILE_NOT_FOUND, 0,
                     reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"The system cannot find the file specified.\r\n");
  EXPECT_EQ(n, std::u16string(text).size());
  EXPECT_EQ(LocalFree(text), nullptr);
}

TEST(ErrorTexts, FailuresSayWhy) {
  WCHAR buf[8];
  // Each row gives the flags, the message code, the buffer size in characters and the last error
  // expected. The access-denied text has 19 characters, so 8 are too few.
  struct Case {
    DWORD flags, code, size, error;
  } cases[] = {
      {FORMAT_MESSAGE_FROM_SYSTEM, 424242, 8, ERROR_MR_MID_NOT_FOUND},
      {FORMAT_MESSAGE_FROM_SYSTEM, ERROR_ACCESS_DENIED, 8, ERROR_INSUFFICIENT_BUFFER},
      // A text with an insert needs arguments unless inserts are left alone.
      {FORMAT_MESSAGE_FROM_SYSTEM, ERROR_BAD_EXE_FORMAT, 8, ERROR_INVALID_PARAMETER},
      {FORMAT_MESSAGE_FROM_STRING, 0, 8, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that an error left by the row before cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(FormatMessageW(c.flags, nullptr, c.code, 0, buf, c.size, nullptr), 0u) << c.code;
    EXPECT_EQ(GetLastError(), c.error) << c.code;
  }
  WCHAR big[64];
  // With inserts ignored the %1 stays in the text as it is and no arguments are needed.
  EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_BAD_EXE_FORMAT, 0,
                           big, 64, nullptr),
            0u);
  EXPECT_EQ(std::u16string(big), u"%1 is not a valid Win32 application.\r\n");
}
