// The account's user name: a simulated user first, else the process's login name, with the
// platform's buffer rules.
#include "win32/account.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/text.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

TEST(Account, UserNameIsTheSimulatedOneElseTheLoginName) {
  unsetenv("OV_USERNAME");
  WCHAR name[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(name, &size));
  const passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(utf16_to_utf8(name), me->pw_name);
  EXPECT_EQ(size, DWORD(std::string(me->pw_name).size() + 1));  // with the terminator

  setenv("OV_USERNAME", "Anna", 1);
  DWORD small = 4;
  EXPECT_FALSE(GetUserNameW(name, &small));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small, 5u);
  ASSERT_TRUE(GetUserNameW(name, &small));
  EXPECT_EQ(std::u16string(name), u"Anna");
  EXPECT_EQ(small, 5u);
  EXPECT_FALSE(GetUserNameW(name, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  unsetenv("OV_USERNAME");
}
