// The update check against a server on the loopback: the query it sends, what it takes from the
// reply, the dialling setting around the request, and the ways it ends without a reply.
#include <browser2/OV4.h>
#include <browser2/OV4UpdateCheck.h>
#include <gtest/gtest.h>
#include <nkt/registry.h>

#include "ov_test_http.h"

#include <atomic>

namespace {

using Server = ovtest::LoopbackHttpServer;
// Per-user Internet settings; EnableAutodial and GlobalUserOffline are both written under this
// path.
const WCHAR kInternetSettings[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Stores the machine values that the check builds its query from, then sets EnableAutodial to 1,
// so that a check which leaves it at 0 shows up afterwards.
void install(const std::string& server, bool withLanguage = true) {
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"VersionDate", u"2010-03-01");
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", u"1031");
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"Version", u"4.0 SP1");
  // The ampersand here and the blank in Version force the query to escape its values.
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"VersionType", u"Trial&Edu");
  if (withLanguage) reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"Language", u"Deutsch");
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, OV4_UPDATE_SERVER_VALUE,
                  CString(server.c_str()).GetString());
  reg.WriteDWORD(HKEY_CURRENT_USER, kInternetSettings, u"EnableAutodial", 1);
}

// Starts from 99, which is neither of the values the tests expect, so a read that leaves v alone
// fails the comparison.
DWORD autodial() {
  DWORD v = 99;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kInternetSettings, u"EnableAutodial", v);
  return v;
}

}  // namespace

TEST(UpdateCheck, QueryAndReply) {
  std::atomic<DWORD> dialDuringRequest{99};
  Server server([&](const Server::Request&) {
    dialDuringRequest = autodial();
    // The flag comes twice, first 1 and then 0, among lines the check must pick out or skip.
    return Server::Reply{200, "NEW_BUILD_AVAILBLE=1\r\nBUTTON_CAPTION=Neue Version verfuegbar\r\n"
                              "INFO_URL_SMALL_PAGE=http://x/small\r\nNEW_BUILD_AVAILBLE=0\r\nunrelated line\r\n"};
  });
  // The stored address ends in a slash here and has none in the later tests; the expected target
  // still begins with a single one.
  install(server.base() + "/");
  COV4UpdateCheck check;
  ASSERT_TRUE(check.Check());
  EXPECT_TRUE(check.IsNewBuildAvailable());  // a later 0 does not clear it
  EXPECT_EQ(check.GetButtonCaption(), CString(u"Neue Version verfuegbar"));
  EXPECT_EQ(check.GetInfoUrlSmallPage(), CString(u"http://x/small"));
  EXPECT_TRUE(check.GetInfoUrl().IsEmpty());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Language goes out as keylanguage, LanguageID as language and VersionDate as build; "4.0 SP1"
  // becomes 4.0%20SP1 and "Trial&Edu" becomes Trial%26Edu.
  EXPECT_EQ(requests[0].target,
            "/sr/auto_sr.asp?product=Orvista&version=4.0%20SP1&keylanguage=Deutsch&language=1031"
            "&installtype=Trial%26Edu&build=2010-03-01");
  EXPECT_EQ(requests[0].headers.at("user-agent"), "OV4 Check For Updates");
  // Dialling was off while the server was answering and is back at its former 1 once Check() has
  // returned.
  EXPECT_EQ(dialDuringRequest.load(), 0u);
  EXPECT_EQ(autodial(), 1u);

  CString manual;
  ASSERT_TRUE(check.GetManualQueryUrl(manual));
  // The path must follow the base directly: for a base of 21 characters Find gives 21, while a
  // doubled slash would give 22 and a missing path -1.
  EXPECT_EQ(manual.Find(u"/sr/sr.asp?product=Orvista&version=4.0%20SP1"), CString(server.base().c_str()).GetLength());
}

TEST(UpdateCheck, FlagOnlyFromANumberNotZero) {
  struct Case {
    const WCHAR* line;
    bool flag;
  } cases[] = {{u"NEW_BUILD_AVAILBLE=1", true}, {u"NEW_BUILD_AVAILBLE=0", false},
               {u"NEW_BUILD_AVAILBLE=x", false}, {u"NEW_BUILD_AVAILBLE=", false}, {u"NEW_BUILD_AVAILBLE=12abc", true}};
  for (const Case& c : cases) {
    // A new object for every case, because a flag once set is not cleared by a later line.
    COV4UpdateCheck check;
    check.ParseReplyLine(c.line);
    EXPECT_EQ(check.IsNewBuildAvailable(), c.flag) << CString(c.line).GetNarrow();
  }
}

// Offline, an error page, a refused connection and a server that hangs up are no answer; the
// dialling setting comes back each time. Without "Language" nothing is asked at all.
TEST(UpdateCheck, NoAnswerLeavesDiallingAsItWas) {
  Server server([](const Server::Request& r) {
    // The error page carries a line that would set the flag, so the status has to be judged before
    // the body counts.
    if (r.target.find("/gone/") == 0) return Server::Reply{404, "NEW_BUILD_AVAILBLE=1\r\n"};
    return Server::Reply{-1, ""};
  });
  const std::string refused = "http://127.0.0.1:" + std::to_string(Server::closed_port());
  for (const std::string& base : {server.base() + "/gone", refused, server.base()}) {
    // Also puts EnableAutodial back to 1, so a pass does not inherit what the one before left.
    install(base);
    COV4UpdateCheck check;
    EXPECT_FALSE(check.Check()) << base;
    EXPECT_FALSE(check.IsNewBuildAvailable()) << base;
    EXPECT_EQ(autodial(), 1u) << base;
  }
  // The error page and the hang-up reached the server, one request apiece, so neither is tried
  // again; the refused connection went to another port.
  EXPECT_EQ(server.requests().size(), 2u);

  install(server.base());
  // The offline setting stops the check before it sends anything: the count stays at 2.
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, kInternetSettings, u"GlobalUserOffline", 1);
  COV4UpdateCheck offline;
  EXPECT_FALSE(offline.Check());
  EXPECT_EQ(autodial(), 1u);
  EXPECT_EQ(server.requests().size(), 2u);
  // Cleared again, so that the missing language is what stops the next check.
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, kInternetSettings, u"GlobalUserOffline", 0);

  CNKTRegistry().DeleteValue(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"Language");
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, kInternetSettings, u"EnableAutodial", 1);
  COV4UpdateCheck noLanguage;
  EXPECT_FALSE(noLanguage.Check());
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(autodial(), 1u);
}

TEST(UpdateCheck, EnabledUnlessSwitchedOff) {
  COV4UpdateCheck check;
  EXPECT_TRUE(check.IsEnabled());
  // Starts at 0, so the 1 below must come from the registry: asking IsEnabled() has stored the
  // default there.
  DWORD v = 0;
  ASSERT_TRUE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_REG_ROOT_KEY, u"EnableCheckForUpdates", v));
  EXPECT_EQ(v, 1u);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_REG_ROOT_KEY, u"EnableCheckForUpdates", 0);
  // The same object sees the change, so the setting is read at each call and not kept from the
  // first.
  EXPECT_FALSE(check.IsEnabled());
}
