#pragma once
// The internet module "wininet.dll": HTTP and HTTPS GET requests over libcurl, synchronous. A URL is
// fetched whole when it is opened (replies above 16 MB are refused), then read from memory. No
// cache is kept, so every request goes to the server (INTERNET_FLAG_RELOAD asks nothing more). The
// preconfigured access takes the proxy from the usual environment variables; direct access uses
// none.
#include "types.h"

using HINTERNET = void*;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3
#define PRE_CONFIG_INTERNET_ACCESS INTERNET_OPEN_TYPE_PRECONFIG

#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_TRANSFER_ASCII 0x00000001u
#define INTERNET_FLAG_TRANSFER_BINARY 0x00000002u
#define INTERNET_FLAG_DONT_CACHE 0x04000000u

#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_INTERNAL_ERROR 12004
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_RESET 12031
#define ERROR_HTTP_HEADER_NOT_FOUND 12150
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018

extern "C" {
// agent: the User-Agent of every request of the session.
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags);
// Null with the last error when the server cannot be reached or the reply does not come whole; an
// HTTP error status is a reply like any other (see HttpQueryInfoW). headers: extra request lines,
// "\r\n"-separated; headersLength (DWORD)-1 when zero-terminated.
HINTERNET InternetOpenUrlW(HINTERNET session, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR context);
// Up to toRead bytes of the reply; *read 0 at its end.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD toRead, LPDWORD read);
// HTTP_QUERY_STATUS_CODE with HTTP_QUERY_FLAG_NUMBER: the status as a DWORD; without the flag as text.
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index);
BOOL InternetCloseHandle(HINTERNET handle);
// The user's offline switch: the DWORD "GlobalUserOffline" under HKEY_CURRENT_USER
// "Software\Microsoft\Windows\CurrentVersion\Internet Settings" present and not 0.
BOOL InetIsOffline(DWORD flags);
}
