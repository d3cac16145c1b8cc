#pragma once
// Mailslot helpers: a server slot of this machine that is created by name and read, and a client
// that writes to a named slot on a given computer ("." this one, "*" every one). Names come wide or
// as 8-bit text in the system code page (the network-rendering programs' form); both reach the
// same slots.
#include <afxwin.h>

class CMailslotServer {
 public:
  CMailslotServer() = default;
  ~CMailslotServer() { Close(); }
  CMailslotServer(const CMailslotServer&) = delete;
  CMailslotServer& operator=(const CMailslotServer&) = delete;

  BOOL Open(const WCHAR* name, DWORD maxMessageSize, DWORD readTimeout, LPSECURITY_ATTRIBUTES sa);
  BOOL Open(const char* name, DWORD maxMessageSize, DWORD readTimeout, LPSECURITY_ATTRIBUTES sa);
  BOOL Close();
  BOOL IsOpen() const { return m_hSlot != INVALID_HANDLE_VALUE; }
  HANDLE GetHandle() const { return m_hSlot; }
  BOOL MessageWaiting() { return GetMessageCount() != 0; }
  DWORD GetMessageCount();
  DWORD GetNextMessageSize();  // 0 when none waits
  DWORD GetMaxMessageSize();
  BOOL SetReadTimeout(DWORD ms);
  BOOL Read(void* buffer, DWORD size, DWORD* bytesRead);
  BOOL GetCreationTime(FILETIME* time);
  BOOL GetLastAccessTime(FILETIME* time);
  BOOL GetLastWriteTime(FILETIME* time);

 private:
  HANDLE m_hSlot = INVALID_HANDLE_VALUE;
};

class CMailslotClient {
 public:
  CMailslotClient() = default;
  ~CMailslotClient() { Close(); }
  CMailslotClient(const CMailslotClient&) = delete;
  CMailslotClient& operator=(const CMailslotClient&) = delete;

  BOOL Open(const WCHAR* computer, const WCHAR* slot, LPSECURITY_ATTRIBUTES sa);
  BOOL Open(const char* computer, const char* slot, LPSECURITY_ATTRIBUTES sa);
  BOOL Write(const void* buffer, DWORD size, DWORD* bytesWritten);
  BOOL Close();
  BOOL IsOpen() const { return m_hSlot != INVALID_HANDLE_VALUE; }

 private:
  HANDLE m_hSlot = INVALID_HANDLE_VALUE;
};
