// The user's name and the host names of simulated machines.
#include "win32/errors.h"
#include "win32/account.h"
#include "win32/winsock2.h"

#include <gtest/gtest.h>

#include <pwd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

TEST(MachineNames, UserNameIsTheLoginName) {
  char name[256];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  EXPECT_STREQ(name, getpwuid(getuid())->pw_name);
  EXPECT_EQ(size, std::strlen(name) + 1);
  // The failing call replaces the size with the one needed, terminator included, which equals the
  // size reported by the successful call.
  DWORD small = 1;
  EXPECT_FALSE(GetUserNameA(name, &small));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small, size);
}

TEST(MachineNames, EachSimulatedMachineHasItsOwnLoopbackAddress) {
  char host[64];
  EXPECT_EQ(gethostname(host, sizeof host), SOCKET_ERROR);  // before WSAStartup
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));

  std::set<std::string> addresses;
  // The names differ in case on purpose: the host name is reported in lower case, so NODE-A
  // becomes node-a, while lookups accept either form.
  for (const char* machine : {"NODE-A", "node-b", "MILL"}) {
    SCOPED_TRACE(machine);
    setenv("OV_COMPUTERNAME", machine, 1);
    ASSERT_EQ(gethostname(host, sizeof host), 0);
    std::string lowered = machine;
    for (char& c : lowered) c = char(std::tolower(c));
    EXPECT_EQ(std::string(host), lowered);
    hostent* h = gethostbyname(host);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->h_addr_list[0], nullptr);
    in_addr a;
    // Copied out because later lookups may reuse the storage behind the returned pointer.
    std::memcpy(&a, h->h_addr_list[0], sizeof a);
    const std::string dotted = inet_ntoa(a);
    EXPECT_EQ(dotted.rfind("127.", 0), 0u) << dotted;
    EXPECT_NE(dotted, "127.0.0.0");
    EXPECT_NE(dotted, "127.255.255.255");
    addresses.insert(dotted);
    EXPECT_EQ(gethostbyname(machine)->h_addr_list[0][3], h->h_addr_list[0][3]);  // any case
    hostent* self = gethostbyname("");  // the empty name is this machine
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->h_addr_list[0][3], h->h_addr_list[0][3]);
  }
  // The set drops duplicates, so three entries mean that no two machines share an address.
  EXPECT_EQ(addresses.size(), 3u);
  // The last machine's name needs 5 bytes with its terminator, and only 3 are offered.
  EXPECT_EQ(gethostname(host, 3), SOCKET_ERROR);  // "mill" does not fit
  EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
  unsetenv("OV_COMPUTERNAME");
  // With no simulated name set, there is still a host name to report.
  ASSERT_EQ(gethostname(host, sizeof host), 0);
  EXPECT_GT(std::strlen(host), 0u);
  // One startup is matched by one cleanup; the second has nothing left to end and fails.
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

}  // namespace
