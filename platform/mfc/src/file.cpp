// CFile over the stand-in's file handles.
#include <afx.h>

// Wraps a Win32 file handle. Open translates the flag bits into CreateFileW arguments, and the
// transfer, position and length calls then work through the handle's own file pointer and throw a
// CFileException on failure. Open instead answers FALSE and fills the caller's exception object,
// if one was given. The stored name serves error reports, and m_bCloseOnDelete decides whether the
// destructor closes the handle.
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

[[noreturn]] void throw_last_error(const std::u16string& name) {
  const LONG err = LONG(GetLastError());
  AfxThrowFileException(CFileException::OsErrorToException(err), err, name.c_str());
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// A handle passed in stays the caller's: the destructor leaves it open, though an explicit Close
// still closes it.
CFile::CFile(HANDLE file) : m_hFile(file), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCWSTR fileName, UINT openFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
  CFileException error;
  if (!CFile::Open(fileName, openFlags, &error))
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName.c_str());
}

CFile::~CFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error) {
  // The record is reset before the null check, so a caller never reads a stale cause.
  if (error) {
    error->m_cause = CFileException::none;
    error->m_lOsError = -1;
    error->m_strFileName = fileName ? fileName : u"";
  }
  if (!fileName) {
    if (error) error->m_cause = CFileException::badPath;
    return FALSE;
  }
  m_hFile = hFileNull;
  m_strFileName = fileName;

  DWORD access = 0;
  switch (openFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
  }
  DWORD share = 0;
  // The flags say what others are denied and FILE_SHARE_* what they are allowed, so shareDenyWrite
  // leaves FILE_SHARE_READ.
  switch (openFlags & 0x70) {
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    default: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
  }
  DWORD creation = OPEN_EXISTING;
  // modeNoTruncate counts only together with modeCreate, where it keeps existing contents; without
  // modeCreate the file must already exist.
  if (openFlags & modeCreate) creation = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

  HANDLE h = CreateFileW(fileName, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) {
      error->m_lOsError = LONG(GetLastError());
      error->m_cause = CFileException::OsErrorToException(error->m_lOsError);
    }
    return FALSE;
  }
  m_hFile = h;
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER pos{};
  if (!SetFilePointerEx(m_hFile, distance, &pos, from)) throw_last_error(m_strFileName);
  return ULONGLONG(pos.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero{};
  LARGE_INTEGER pos{};
  // Moving by zero reports the position without changing it.
  if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT)) throw_last_error(m_strFileName);
  return ULONGLONG(pos.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(m_hFile, &size)) throw_last_error(m_strFileName);
  return ULONGLONG(size.QuadPart);
}

void CFile::SetLength(ULONGLONG newLength) {
  // SetEndOfFile cuts or extends at the file pointer, so the seek must come first; the pointer
  // stays at the new end.
  Seek(LONGLONG(newLength), begin);
  if (!SetEndOfFile(m_hFile)) throw_last_error(m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  DWORD got = 0;
  if (!ReadFile(m_hFile, buffer, count, &got, nullptr)) throw_last_error(m_strFileName);
  return got;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  DWORD written = 0;
  if (!WriteFile(m_hFile, buffer, count, &written, nullptr)) throw_last_error(m_strFileName);
  // A short write that the system reports as success counts as a full disk, with -1 for no system
  // code.
  if (written != count) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName.c_str());
}

void CFile::Flush() {
  if (m_hFile != hFileNull && !FlushFileBuffers(m_hFile)) throw_last_error(m_strFileName);
}

void CFile::Close() {
  BOOL ok = TRUE;
  if (m_hFile != hFileNull) ok = CloseHandle(m_hFile);
  // The name is copied before the members are cleared, so the exception can still carry it while
  // the object is already empty.
  const std::u16string name = m_strFileName;
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.clear();
  if (!ok) throw_last_error(name);
}

// Ignores the result of CloseHandle and throws nothing, which lets the destructor use it.
void CFile::Abort() {
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.clear();
}

void CFile::SetFilePath(LPCWSTR newName) {
  if (!newName) AfxThrowInvalidArgException();
  m_strFileName = newName;
}

std::u16string CFile::GetFileName() const {
  // "C:\dir\a.txt" and "C:a.txt" both give "a.txt"; a trailing separator gives an empty name.
  const size_t cut = m_strFileName.find_last_of(u"\\/:");
  return cut == std::u16string::npos ? m_strFileName : m_strFileName.substr(cut + 1);
}
