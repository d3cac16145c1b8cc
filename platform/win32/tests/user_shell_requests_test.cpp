// Opening documents and help is recorded, never carried out.
#include "win32/shellapi.h"

#include <gtest/gtest.h>

// Checks that ShellExecuteW, ShellExecuteExW and WinHelpW put accepted requests in logs that tests
// can read back, and refuse malformed ones without logging them. Shell and help requests have
// separate logs that persist between calls, so the shell tests clear theirs to keep the exact
// counts valid.
TEST(ShellRequests, ShellExecuteRecordsTheRequestAndKeepsNullApartFromEmpty) {
  HWND owner = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
  HINSTANCE r = ShellExecuteW(owner, u"open", u"C:\\a b\\readme.txt & del x", nullptr, u"", 1);
  EXPECT_GT(reinterpret_cast<INT_PTR>(r), 32);
  auto log = ovw::shell_requests();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(owner, log[0].owner);
  EXPECT_EQ(u"open", log[0].operation);
  EXPECT_EQ(u"C:\\a b\\readme.txt & del x", log[0].file);
  // A null argument and an empty one both leave no text, so the has flags tell them apart:
  // parameters was null, directory was u"".
  EXPECT_FALSE(log[0].hasParameters);
  EXPECT_TRUE(log[0].hasDirectory);
  EXPECT_EQ(u"", log[0].directory);
  EXPECT_EQ(1, log[0].showCommand);

  // A request without a file fails as the platform's "file not found" and is not recorded.
  EXPECT_EQ(SE_ERR_FNF, reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, nullptr, nullptr, nullptr, 1)));
  EXPECT_EQ(1u, ovw::shell_requests().size());
  ovw::shell_requests_clear();
  EXPECT_TRUE(ovw::shell_requests().empty());
}

TEST(ShellRequests, WinHelpRecordsCommandDataAndKeyword) {
  EXPECT_TRUE(WinHelpW(nullptr, u"C:\\help\\Orvista.hlp", HELP_CONTEXT, 2300));
  // For HELP_KEY the data argument is a pointer to the keyword, which the log is expected to hold
  // as text.
  EXPECT_TRUE(WinHelpW(nullptr, u"C:\\help\\Orvista.hlp", HELP_KEY, reinterpret_cast<ULONG_PTR>(u"sun")));
  EXPECT_TRUE(WinHelpW(nullptr, nullptr, HELP_QUIT, 0));
  // An empty file name is refused here, while the null one above passes with HELP_QUIT. Hence
  // three entries from four calls.
  EXPECT_FALSE(WinHelpW(nullptr, u"", HELP_CONTEXT, 1));
  auto log = ovw::help_requests();
  ASSERT_EQ(3u, log.size());
  EXPECT_EQ(u"C:\\help\\Orvista.hlp", log[0].file);
  EXPECT_EQ(static_cast<UINT>(HELP_CONTEXT), log[0].command);
  EXPECT_EQ(2300u, log[0].data);
  EXPECT_EQ(static_cast<UINT>(HELP_KEY), log[1].command);
  EXPECT_EQ(u"sun", log[1].keyword);
  EXPECT_EQ(static_cast<UINT>(HELP_QUIT), log[2].command);
}

TEST(ShellRequests, ShellExecuteExRecordsItsItemListAndClass) {
  ovw::shell_requests_clear();
  const BYTE list[] = {4, 0, 'a', 'b', 0, 0};
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_IDLIST | SEE_MASK_CLASSNAME;
  info.lpVerb = u"explore";
  info.lpIDList = const_cast<BYTE*>(list);
  info.lpClass = u"folder";
  info.nShow = 1;
  ASSERT_TRUE(ShellExecuteExW(&info));
  EXPECT_GT(reinterpret_cast<INT_PTR>(info.hInstApp), 32);
  auto log = ovw::shell_requests();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(u"explore", log[0].operation);
  EXPECT_EQ(u"folder", log[0].className);
  // The structure has no length field for the list, yet all six bytes must be recorded, closing
  // zeros included.
  EXPECT_EQ(std::vector<BYTE>(list, list + sizeof list), log[0].idList);
  EXPECT_EQ(u"", log[0].file);

  // Neither a file nor a list (a list without its mask bit does not count), or a wrong size.
  info.fMask = SEE_MASK_CLASSNAME;
  // lpIDList is still set from the first call; only its mask bit is gone.
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(SE_ERR_FNF, reinterpret_cast<INT_PTR>(info.hInstApp));
  info.fMask = SEE_MASK_IDLIST;
  // The list bit is back, which leaves the size as the only reason to fail. The count below stays
  // 1 because neither refused call was logged.
  info.cbSize = 12;
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(1u, ovw::shell_requests().size());
  ovw::shell_requests_clear();
}
