// Mailslot helpers over the system's mailslots.
#include <browser2/Mailslots.h>

#include <nkt/wide_string.h>
#include <win32/mailslots.h>
#include <win32/text.h>

// Wraps the two ends of a system mailslot: the server creates the slot and reads messages, the
// client opens an existing slot and writes them. Each end owns one handle in m_hSlot, and
// INVALID_HANDLE_VALUE there means closed. Open first closes what was open and gives up if that
// fails; the other calls do nothing and report failure, or 0, while the handle is closed. The char
// overloads convert their names and use the wide ones.
BOOL CMailslotServer::Open(const WCHAR* name, DWORD maxMessageSize, DWORD readTimeout, LPSECURITY_ATTRIBUTES sa) {
  if (!Close()) return FALSE;
  CNKTString path;
  path.Format(u"\\\\.\\mailslot\\%S", name ? name : u"");
  m_hSlot = CreateMailslotW(path, maxMessageSize, readTimeout, sa);
  if (m_hSlot == INVALID_HANDLE_VALUE) {
    ::GetLastError();  // read and dropped: the caller only learns that it failed
    return FALSE;
  }
  return TRUE;
}

BOOL CMailslotServer::Open(const char* name, DWORD maxMessageSize, DWORD readTimeout, LPSECURITY_ATTRIBUTES sa) {
  const std::u16string wide = ansi_to_utf16(name ? name : "");
  return Open(wide.c_str(), maxMessageSize, readTimeout, sa);
}

// Closing a closed slot succeeds. The handle is forgotten even when CloseHandle fails, so it is
// not closed twice.
BOOL CMailslotServer::Close() {
  if (!IsOpen()) return TRUE;
  const BOOL closed = CloseHandle(m_hSlot);
  m_hSlot = INVALID_HANDLE_VALUE;
  return closed;
}

// 0 stands for an empty slot as well as for a closed one or a failed query.
DWORD CMailslotServer::GetMessageCount() {
  DWORD count = 0;
  if (!IsOpen() || !GetMailslotInfo(m_hSlot, nullptr, nullptr, &count, nullptr)) return 0;
  return count;
}

DWORD CMailslotServer::GetNextMessageSize() {
  DWORD next = 0;
  if (!IsOpen() || !GetMailslotInfo(m_hSlot, nullptr, &next, nullptr, nullptr)) return 0;
  // The system reports an empty slot with a special value that has all bits set; passed on, it
  // would look like a huge message.
  return next == MAILSLOT_NO_MESSAGE ? 0 : next;
}

DWORD CMailslotServer::GetMaxMessageSize() {
  DWORD maxSize = 0;
  if (!IsOpen() || !GetMailslotInfo(m_hSlot, &maxSize, nullptr, nullptr, nullptr)) return 0;
  return maxSize;
}

BOOL CMailslotServer::SetReadTimeout(DWORD ms) { return IsOpen() && SetMailslotInfo(m_hSlot, ms); }

// A message is read whole: if the buffer is smaller than the message, ReadFile fails, so
// GetNextMessageSize should be asked first. An empty slot makes the call wait for the read
// timeout.
BOOL CMailslotServer::Read(void* buffer, DWORD size, DWORD* bytesRead) {
  return IsOpen() && ReadFile(m_hSlot, buffer, size, bytesRead, nullptr);
}

BOOL CMailslotServer::GetCreationTime(FILETIME* time) {
  return IsOpen() && GetFileTime(m_hSlot, time, nullptr, nullptr);
}

BOOL CMailslotServer::GetLastAccessTime(FILETIME* time) {
  return IsOpen() && GetFileTime(m_hSlot, nullptr, time, nullptr);
}

BOOL CMailslotServer::GetLastWriteTime(FILETIME* time) {
  return IsOpen() && GetFileTime(m_hSlot, nullptr, nullptr, time);
}

// A computer name of "." means this machine. OPEN_EXISTING makes the call fail unless a server has
// created the slot, and FILE_SHARE_READ is needed because the server holds the reading side.
BOOL CMailslotClient::Open(const WCHAR* computer, const WCHAR* slot, LPSECURITY_ATTRIBUTES sa) {
  if (!Close()) return FALSE;
  CNKTString path;
  path.Format(u"\\\\%S\\mailslot\\%S", computer ? computer : u"", slot ? slot : u"");
  m_hSlot = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return IsOpen();
}

BOOL CMailslotClient::Open(const char* computer, const char* slot, LPSECURITY_ATTRIBUTES sa) {
  const std::u16string wideComputer = ansi_to_utf16(computer ? computer : ""), wideSlot = ansi_to_utf16(slot ? slot : "");
  return Open(wideComputer.c_str(), wideSlot.c_str(), sa);
}

BOOL CMailslotClient::Write(const void* buffer, DWORD size, DWORD* bytesWritten) {
  return IsOpen() && WriteFile(m_hSlot, buffer, size, bytesWritten, nullptr);
}

BOOL CMailslotClient::Close() {
  if (!IsOpen()) return TRUE;
  const BOOL closed = CloseHandle(m_hSlot);
  m_hSlot = INVALID_HANDLE_VALUE;
  return closed;
}
