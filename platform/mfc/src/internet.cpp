// The internet classes over the internet module.
#include <afxinet.h>

#include <algorithm>
#include <cstring>

// Opens URLs through a WinINet session and reads the reply as a file. OpenURL returns a new
// CHttpFile that the caller must delete. ReadString fetches blocks and leaves the bytes after the
// line in m_pending, which Read empties before asking the network, so the two can be mixed.
// Failures throw a heap-allocated CInternetException with the caller's context.
IMPLEMENT_DYNAMIC(CInternetException, CException)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CInternetFile, CStdioFile)
IMPLEMENT_DYNAMIC(CHttpFile, CInternetFile)
IMPLEMENT_DYNAMIC(CInternetSession, CObject)

BOOL CInternetException::GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  if (!error || !maxError) return FALSE;
  const std::u16string text = u16format(u"Internet error %u.", unsigned(m_dwError));
  lstrcpynW(error, text.c_str(), int(maxError));
  return TRUE;
}

void AfxThrowInternetException(DWORD_PTR context, DWORD error) {
  // An error of zero means the thread's last error, so such a call must directly follow the failed
  // one.
  auto* e = new CInternetException(error ? error : GetLastError());
  e->m_dwContext = context;
  throw e;
}

BOOL CStdioFile::ReadString(CString& line) {
  line.Empty();
  std::string bytes;
  char c;
  // Tells an empty line, which answers TRUE, from the end of the file, where not even a newline
  // was read.
  bool any = false;
  while (Read(&c, 1) == 1) {
    any = true;
    if (c == '\n') break;
    bytes += c;
  }
  if (!any) return FALSE;
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  line = CString(bytes.c_str());
  return TRUE;
}

CInternetFile::CInternetFile(HINTERNET file, LPCWSTR url, DWORD_PTR context) : m_hInternet(file), m_dwContext(context) {
  m_strFileName = url ? url : u"";
}

CInternetFile::~CInternetFile() { Close(); }

UINT CInternetFile::Read(void* buffer, UINT count) {
  UINT done = 0;
  auto* out = static_cast<char*>(buffer);
  if (!m_pending.empty()) {
    done = UINT(std::min<size_t>(count, m_pending.size()));
    std::memcpy(out, m_pending.data(), done);
    m_pending.erase(0, done);
  }
  // InternetReadFile may deliver less than asked, so the loop goes on until the buffer is full or
  // a read brings nothing.
  while (done < count && m_hInternet) {
    DWORD got = 0;
    if (!InternetReadFile(m_hInternet, out + done, count - done, &got)) AfxThrowInternetException(m_dwContext);
    if (got == 0) break;
    done += got;
  }
  return done;
}

BOOL CInternetFile::ReadString(CString& line) {
  line.Empty();
  if (!m_hInternet) return FALSE;
  // Read in blocks and keep what follows the line for the next call.
  for (;;) {
    const size_t nl = m_pending.find('\n');
    // At the end of the data, a last line without a newline is still delivered.
    if (nl != std::string::npos || m_bEnd) {
      if (nl == std::string::npos && m_pending.empty()) return FALSE;
      // With "ab\r\ncd" pending, nl is 3: the line becomes "ab" and "cd" waits for the next call.
      std::string bytes = m_pending.substr(0, nl);
      m_pending.erase(0, nl == std::string::npos ? m_pending.size() : nl + 1);
      if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
      line = CString(bytes.c_str());
      return TRUE;
    }
    char block[4096];
    DWORD got = 0;
    if (!InternetReadFile(m_hInternet, block, sizeof block, &got)) AfxThrowInternetException(m_dwContext);
    if (got == 0)
      m_bEnd = true;
    else
      m_pending.append(block, got);
  }
}

void CInternetFile::Close() {
  if (m_hInternet) InternetCloseHandle(m_hInternet);
  // Clearing the handle lets the destructor call this again after an explicit Close.
  m_hInternet = nullptr;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& status) const {
  DWORD size = sizeof status;
  // The number flag makes the status arrive as a DWORD instead of text, matching the size given.
  return HttpQueryInfoW(m_hInternet, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
}

CInternetSession::CInternetSession(LPCWSTR agent, DWORD_PTR context, DWORD accessType, LPCWSTR proxyName,
                                   LPCWSTR proxyBypass, DWORD flags)
    : m_dwContext(context) {
  m_hSession = InternetOpenW(agent, accessType, proxyName, proxyBypass, flags);
  // A constructed session therefore starts out with a valid handle.
  if (!m_hSession) AfxThrowInternetException(context);
}

CInternetSession::~CInternetSession() { Close(); }

CStdioFile* CInternetSession::OpenURL(LPCWSTR url, DWORD_PTR context, DWORD flags, LPCWSTR headers, DWORD headersLength) {
  HINTERNET file = InternetOpenUrlW(m_hSession, url, headers, headersLength, flags, context);
  if (!file) AfxThrowInternetException(context);
  return new CHttpFile(file, url, context);
}

void CInternetSession::Close() {
  if (m_hSession) InternetCloseHandle(m_hSession);
  m_hSession = nullptr;
}
