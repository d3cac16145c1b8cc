// Host names and addresses of Windows Sockets, with machines simulated by OV_COMPUTERNAME.
#include "text/ascii_case.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/winsock2.h"

#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#undef gethostname
#undef gethostbyname

using ovw::ascii_lower;

namespace {

// Counts successful WSAStartup calls not yet matched by WSACleanup, for the whole process; the
// name calls below refuse to work while it is zero.
std::atomic<int> g_started{0};
// Set on failure only: a call that succeeds leaves the earlier error in place.
thread_local int t_lastError = 0;

std::string simulated_name() {
  const char* env = std::getenv("OV_COMPUTERNAME");
  return env && *env ? ascii_lower(env) : std::string();
}

// The per-thread result of a lookup: the record and what it points to.
struct HostResult {
  hostent entry{};
  std::string name;
  in_addr address{};
  // The second slot stays null and ends the list, as readers of h_addr_list expect.
  char* addresses[2] = {nullptr, nullptr};
  char* aliases[1] = {nullptr};
};
// The next lookup on the same thread overwrites this record, so a caller must copy what it wants
// to keep.
thread_local HostResult t_result;

}  // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  if (!data) return WSAEFAULT;
  std::memset(data, 0, sizeof *data);
  const WORD supported = MAKEWORD(2, 2);
  // The low byte is the major version. A request for 1.1 is answered with 1.1, while 2.2 or 3.0 is
  // answered with 2.2.
  data->wVersion = (LOBYTE(versionRequested) > 2 || (LOBYTE(versionRequested) == 2 && HIBYTE(versionRequested) >= 2))
                       ? supported
                       : versionRequested;
  data->wHighVersion = supported;
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  ++g_started;
  return 0;
}

int WSACleanup() {
  int n = g_started.load();
  // A failed exchange reloads n, so when two threads race for the last count one takes it and the
  // other sees 0 and fails; the count cannot go negative.
  while (n > 0 && !g_started.compare_exchange_weak(n, n - 1)) {
  }
  if (n <= 0) {
    t_lastError = WSANOTINITIALISED;
    return SOCKET_ERROR;
  }
  return 0;
}

int WSAGetLastError() { return t_lastError; }

// The address follows from the name alone, so separate processes agree on it without sharing a
// table. Two names may hash to the same address.
in_addr ovw::simulated_machine_address(const std::string& machineName) {
  uint32_t h = 2166136261u;  // FNV-1a over the name in lower case
  for (char c : ascii_lower(machineName)) h = (h ^ uint8_t(c)) * 16777619u;
  const uint32_t host = h % (0xFFFFFEu - 1) + 1;  // 127.0.0.1 .. 127.255.255.254, never .0.0.0 or .255.255.255
  in_addr a{};
  a.s_addr = htonl((127u << 24) | host);
  return a;
}

int ovw::ws_gethostname(char* name, int size) {
  if (g_started.load() <= 0) {
    t_lastError = WSANOTINITIALISED;
    return SOCKET_ERROR;
  }
  std::string host = simulated_name();
  if (host.empty()) {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) {
      t_lastError = WSAEFAULT;
      return SOCKET_ERROR;
    }
    host = buffer;
  }
  // The size must leave room for the terminator: a name of 4 characters needs a size of 5.
  if (!name || size <= 0 || host.size() >= size_t(size)) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  std::memcpy(name, host.c_str(), host.size() + 1);
  return 0;
}

hostent* ovw::ws_gethostbyname(const char* name) {
  if (g_started.load() <= 0) {
    t_lastError = WSANOTINITIALISED;
    return nullptr;
  }
  if (!name) {
    t_lastError = WSAEFAULT;
    return nullptr;
  }
  // The empty name is this machine, as the platform answers it.
  char self[256] = {};
  if (!*name) {
    if (ws_gethostname(self, int(sizeof self)) != 0) return nullptr;
    name = self;
  }
  HostResult& r = t_result;
  const std::string simulated = simulated_name();
  if (!simulated.empty() && ascii_lower(name) == simulated) {
    r.name = simulated;
    r.address = simulated_machine_address(simulated);
  } else {
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) {
      t_lastError = WSAHOST_NOT_FOUND;
      return nullptr;
    }
    r.name = found->ai_canonname ? found->ai_canonname : name;
    r.address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }
  // The pointers are set after r.name has its final value, because assigning the string can move
  // its buffer.
  r.addresses[0] = reinterpret_cast<char*>(&r.address);
  r.entry.h_name = r.name.data();
  r.entry.h_aliases = r.aliases;
  r.entry.h_addrtype = AF_INET;
  r.entry.h_length = sizeof(in_addr);
  r.entry.h_addr_list = r.addresses;
  return &r.entry;
}
