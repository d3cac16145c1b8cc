// The internet module against a server on the loopback: what the request carries, the reply read
// back whole, the status, connections that fail, and the user's offline switch.
#include "ov_test_http.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/registry.h"
#include "win32/text.h"
#include "win32/wininet.h"

#include <gtest/gtest.h>

namespace {

// Ends on a failed read or on a successful one of zero bytes, which marks the end of the reply.
// The buffer is not null-terminated, so the count has to go along with it. The 21-byte page of the
// first test fills it exactly three times if each read is full, and only a further, empty read
// shows the end.
std::string read_all(HINTERNET file) {
  std::string out;
  char buffer[7];  // small, so the reply comes in several reads
  DWORD got = 0;
  while (InternetReadFile(file, buffer, sizeof buffer, &got) && got) out.append(buffer, got);
  return out;
}

// The number flag has the status stored as a DWORD instead of text, so the size passed in is that
// of a DWORD.
DWORD status_of(HINTERNET file) {
  DWORD status = 0, size = sizeof status;
  EXPECT_TRUE(HttpQueryInfoW(file, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
  return status;
}

}  // namespace

TEST(Wininet, GetWithAgentStatusAndBody) {
  ovtest::LoopbackHttpServer server([](const ovtest::LoopbackHttpServer::Request& r) {
    if (r.target == "/missing") return ovtest::LoopbackHttpServer::Reply{404, "not here"};
    return ovtest::LoopbackHttpServer::Reply{200, "KEY=value\r\nSECOND=2\r\n"};
  });
  HINTERNET session = InternetOpenW(u"Test Agent 1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  ASSERT_TRUE(session);
  const std::u16string url = utf8_to_utf16(server.base() + "/page.asp?a=1&b=x%20y");
  HINTERNET file = InternetOpenUrlW(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_ASCII, 1);
  ASSERT_TRUE(file);
  EXPECT_EQ(status_of(file), 200u);
  EXPECT_EQ(read_all(file), "KEY=value\r\nSECOND=2\r\n");
  EXPECT_TRUE(InternetCloseHandle(file));
  // The first close ended the handle, so closing it again has to fail.
  EXPECT_FALSE(InternetCloseHandle(file));

  const std::u16string missing = utf8_to_utf16(server.base() + "/missing");
  // A length of -1 means the extra headers are null-terminated and are measured by the call.
  HINTERNET notFound = InternetOpenUrlW(session, missing.c_str(), u"X-Extra: 1\r\n", DWORD(-1), 0, 1);
  ASSERT_TRUE(notFound);  // an error status is still a reply
  EXPECT_EQ(status_of(notFound), 404u);
  WCHAR text[8];
  // The size is in bytes, not characters: 16 here, while "404" with its terminator takes 8.
  DWORD size = sizeof text;
  ASSERT_TRUE(HttpQueryInfoW(notFound, HTTP_QUERY_STATUS_CODE, text, &size, nullptr));
  EXPECT_EQ(std::u16string(text), u"404");
  InternetCloseHandle(notFound);
  InternetCloseHandle(session);

  // The requests are listed in the order they were made, so index 0 is the page and index 1 the
  // missing one. Header names are looked up in lower case, though X-Extra was sent in mixed case.
  // The target still holds %20, so the escape was neither decoded nor escaped again.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/page.asp?a=1&b=x%20y");
  EXPECT_EQ(requests[0].headers.at("user-agent"), "Test Agent 1");
  EXPECT_EQ(requests[1].headers.at("x-extra"), "1");
}

// Each kind of failure has its own error code. GetLastError is read straight after the failed
// call, before another call can replace the value.
TEST(Wininet, FailuresOpenNothing) {
  HINTERNET session = InternetOpenW(u"Agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  const std::u16string refused = utf8_to_utf16("http://127.0.0.1:" + std::to_string(ovtest::LoopbackHttpServer::closed_port()) + "/");
  EXPECT_FALSE(InternetOpenUrlW(session, refused.c_str(), nullptr, 0, 0, 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_CANNOT_CONNECT));
  // Unlike the closed port above, this server can be connected to but gives no usable reply, so
  // the expected error is a reset and not a failure to connect.
  ovtest::LoopbackHttpServer silent([](const ovtest::LoopbackHttpServer::Request&) {
    return ovtest::LoopbackHttpServer::Reply{-1, ""};
  });
  const std::u16string hangUp = utf8_to_utf16(silent.base() + "/");
  EXPECT_FALSE(InternetOpenUrlW(session, hangUp.c_str(), nullptr, 0, 0, 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_CONNECTION_RESET));
  EXPECT_FALSE(InternetOpenUrlW(session, u"file:///etc/passwd", nullptr, 0, 0, 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
  EXPECT_FALSE(InternetOpenUrlW(session, u"no url", nullptr, 0, 0, 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_INVALID_URL));
  EXPECT_FALSE(InternetReadFile(session, nullptr, 0, nullptr));  // a session is no request
  InternetCloseHandle(session);
}

// The switch is a per-user registry value, and each call must see its current state: the answer
// changes right after a write, while the key is still open. The first check needs the value to be
// absent or zero at the start, and the test ends by writing zero, so later code finds the switch
// off.
TEST(Wininet, OfflineSwitch) {
  EXPECT_FALSE(InetIsOffline(0));
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  DWORD on = 1;
  RegSetValueExW(k, u"GlobalUserOffline", 0, REG_DWORD, reinterpret_cast<BYTE*>(&on), sizeof on);
  EXPECT_TRUE(InetIsOffline(0));
  DWORD off = 0;
  RegSetValueExW(k, u"GlobalUserOffline", 0, REG_DWORD, reinterpret_cast<BYTE*>(&off), sizeof off);
  EXPECT_FALSE(InetIsOffline(0));
  RegCloseKey(k);
}
