#pragma once
// Windows Sockets as far as the system asks for names: starting and stopping the library, this
// machine's host name and the addresses of a host name. A machine simulated with OV_COMPUTERNAME has
// a host name of that name in lower case and an address of its own in 127.0.0.0/8 made from the name,
// so that programs standing for several machines on one host tell each other apart; other names
// resolve as the host resolves them. The host's own functions of these names are replaced by the
// stand-in's where this header is included.
#include "types.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
using LPWSADATA = WSADATA*;
using HOSTENT = hostent;
using IN_ADDR = in_addr;
#define SOCKET_ERROR (-1)
#define WSANOTINITIALISED 10093
#define WSAEFAULT 10014
#define WSAHOST_NOT_FOUND 11001

// 0 on success; versions above 2.2 are answered with 2.2.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();

namespace ovw {
// Without a started library both fail with WSANOTINITIALISED, as on the platform.
int ws_gethostname(char* name, int size);
hostent* ws_gethostbyname(const char* name);  // one result per thread, as on the platform
// The 127.0.0.0/8 address of a simulated machine's name (never the network or broadcast address).
in_addr simulated_machine_address(const std::string& machineName);
}  // namespace ovw

#define gethostname ovw::ws_gethostname
#define gethostbyname ovw::ws_gethostbyname
