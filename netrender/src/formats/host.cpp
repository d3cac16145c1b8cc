// The local machine's names and address, and mailslot paths.
#include <netrender/host.h>

#include <win32/account.h>
#include <win32/errors.h>
#include <win32/mailslots.h>
#include <win32/winsock2.h>

#include <cstring>
#include <vector>

std::string NRSlotPath(const char* machine, const char* slot) {
  return std::string("\\\\") + machine + "\\mailslot\\" + slot;
}

std::string NRLocalIpText() {
  std::string ip;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return ip;
  char host[256] = {};
  if (gethostname(host, sizeof host) == 0) {
    if (hostent* h = gethostbyname(host); h && h->h_addr_list && h->h_addr_list[0]) {
      in_addr address;
      std::memcpy(&address, h->h_addr_list[0], sizeof address);
      ip = inet_ntoa(address);
    }
  }
  WSACleanup();
  return ip;
}

std::string NRLocalComputerName() {
  // The name is asked for at its length: a buffer of the platform's usual limit would leave a name
  // of that many characters out.
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  std::vector<char> buffer(size);
  if (!GetComputerNameA(buffer.data(), &size)) {
    if (GetLastError() != ERROR_BUFFER_OVERFLOW || size == 0) return {};
    buffer.assign(size, 0);
    if (!GetComputerNameA(buffer.data(), &size)) return {};
  }
  return std::string(buffer.data());
}

bool NRLocalUserName(std::string& name) {
  char user[257] = {};
  DWORD size = sizeof user;
  if (!GetUserNameA(user, &size)) return false;
  name = user;
  return true;
}
