#pragma once
// The class library's internet classes over the internet module (win32/wininet.h): a session opens
// a URL as a file of lines. Failures raise CInternetException with the module's error code.
#include <afx.h>
#include <win32/wininet.h>

#include <string>

class CInternetException : public CException {
  DECLARE_DYNAMIC(CInternetException)
 public:
  explicit CInternetException(DWORD error) : m_dwError(error) {}
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext = nullptr) const override;

  DWORD m_dwError;
  DWORD_PTR m_dwContext = 0;
};
[[noreturn]] void AfxThrowInternetException(DWORD_PTR context, DWORD error = 0);

// A file read as text lines.
class CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)
 public:
  // The next line without its line break ("\n" or "\r\n"), its bytes taken in the ANSI code page;
  // FALSE at the end.
  virtual BOOL ReadString(CString& line);
};

// A reply of the internet module, read through its handle.
class CInternetFile : public CStdioFile {
  DECLARE_DYNAMIC(CInternetFile)
 public:
  CInternetFile(HINTERNET file, LPCWSTR url, DWORD_PTR context);
  ~CInternetFile() override;
  UINT Read(void* buffer, UINT count) override;
  BOOL ReadString(CString& line) override;
  void Close() override;
  void Abort() override { Close(); }
  operator HINTERNET() const { return m_hInternet; }

 protected:
  HINTERNET m_hInternet;
  DWORD_PTR m_dwContext;

 private:
  std::string m_pending;  // bytes read but not handed out yet
  bool m_bEnd = false;
};

class CHttpFile : public CInternetFile {
  DECLARE_DYNAMIC(CHttpFile)
 public:
  using CInternetFile::CInternetFile;
  BOOL QueryInfoStatusCode(DWORD& status) const;
};

class CInternetSession : public CObject {
  DECLARE_DYNAMIC(CInternetSession)
 public:
  explicit CInternetSession(LPCWSTR agent = nullptr, DWORD_PTR context = 1,
                            DWORD accessType = PRE_CONFIG_INTERNET_ACCESS, LPCWSTR proxyName = nullptr,
                            LPCWSTR proxyBypass = nullptr, DWORD flags = 0);
  ~CInternetSession() override;
  // An http or https URL as a CHttpFile that the caller deletes; raises CInternetException when the
  // server cannot be reached or answers nothing.
  CStdioFile* OpenURL(LPCWSTR url, DWORD_PTR context = 1, DWORD flags = INTERNET_FLAG_TRANSFER_ASCII,
                      LPCWSTR headers = nullptr, DWORD headersLength = 0);
  virtual void Close();
  operator HINTERNET() const { return m_hSession; }

 private:
  HINTERNET m_hSession = nullptr;
  DWORD_PTR m_dwContext;
};
