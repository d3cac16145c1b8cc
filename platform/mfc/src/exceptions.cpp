// The class library's exceptions and the calls that raise them.
#include <afx.h>

#include <string>

// Defines what each exception tells the user and how it is raised. The AfxThrow calls throw heap
// objects by pointer, so a handler catches a pointer and releases it with Delete. ReportError
// shows the text that the virtual GetErrorMessage supplies; file and archive exceptions look
// theirs up by cause and put the file name in. OsErrorToException turns a system error into such a
// cause.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

BOOL copy_message(const std::u16string& text, LPWSTR error, UINT maxError, UINT* helpContext) {
  if (helpContext) *helpContext = 0;
  // There is nowhere to write; the help context is cleared all the same.
  if (!error || maxError == 0) return FALSE;
  // Cuts the text to maxError - 1 characters and ends it with a null: for "Out of memory." a
  // maxError of 4 gives "Out".
  lstrcpynW(error, text.c_str(), int(maxError));
  return TRUE;
}

// The text of a cause from its table, with the file's name in place of %s.
template <size_t N>
BOOL cause_message(const char16_t* const (&texts)[N], int cause, int fallback, const std::u16string& fileName,
                   LPWSTR error, UINT maxError, UINT* helpContext) {
  // A cause outside the table would read past it, so it takes the fallback row: with 8 texts,
  // causes 0 to 7 are used as they are, while -1 or 8 gives the fallback.
  const int row = (cause >= 0 && cause < int(N)) ? cause : fallback;
  const std::u16string name = fileName.empty() ? u"an unnamed file" : fileName;
  return copy_message(u16format(texts[row], name.c_str()), error, maxError, helpContext);
}

}  // namespace

// Handlers call this instead of delete, since an object with m_bAutoDelete off, such as a static
// one, must not be freed.
void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

// No text by default; the buffer is still emptied, so a caller that ignores the FALSE does not
// show garbage.
BOOL CException::GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  if (error && maxError) error[0] = 0;
  return FALSE;
}

int CException::ReportError(UINT type, UINT) const {
  WCHAR text[512];
  // Classes without their own text answer FALSE, and the box would otherwise be empty.
  if (!GetErrorMessage(text, _countof(text))) lstrcpyW(text, u"No error message is available.");
  return MessageBoxW(nullptr, text, nullptr, type);
}

BOOL CMemoryException::GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext) const {
  return copy_message(u"Out of memory.", error, maxError, helpContext);
}

BOOL CInvalidArgException::GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext) const {
  return copy_message(u"Encountered an improper argument.", error, maxError, helpContext);
}

BOOL CResourceException::GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext) const {
  return copy_message(u"A required resource was unavailable.", error, maxError, helpContext);
}

CFileException::CFileException(int cause, LONG osError, LPCWSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName ? fileName : u"") {}

// Several system errors share a cause, so detail is lost here: a file that exists already becomes
// accessDenied. Codes not listed give genericException.
int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_ACCESS: return invalidFile;
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
  }
}

BOOL CFileException::GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext) const {
  // Rows are indexed by cause, so their order must match the enumeration: cause 2 with a.txt gives
  // "a.txt was not found." A new cause needs its row at the same place.
  static const char16_t* const kTexts[] = {
      u"No error occurred.",
      u"An unspecified error occurred while accessing %s.",
      u"%s was not found.",
      u"%s contains an incorrect path.",
      u"%s could not be opened because there are too many open files.",
      u"Access to %s was denied.",
      u"An incorrect file handle was associated with %s.",
      u"%s could not be removed because it is the current directory.",
      u"%s could not be created because the directory is full.",
      u"Seek failed on %s.",
      u"A hardware I/O error was reported while accessing %s.",
      u"A sharing violation occurred while accessing %s.",
      u"A locking violation occurred while locking %s.",
      u"Disk full while accessing %s.",
      u"An attempt was made to access %s past its end.",
  };
  return cause_message(kTexts, m_cause, genericException, m_strFileName, error, maxError, helpContext);
}

CArchiveException::CArchiveException(int cause, LPCWSTR archiveName)
    : m_cause(cause), m_strFileName(archiveName ? archiveName : u"") {}

BOOL CArchiveException::GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext) const {
  // Indexed by cause in the same way, but with rows of its own: 3 here is access past the end,
  // while in the file table it is an incorrect path.
  static const char16_t* const kTexts[] = {
      u"No error occurred.",
      u"An unexpected error occurred while reading %s.",
      u"An attempt was made to write to the reading %s.",
      u"An attempt was made to access %s past its end.",
      u"An attempt was made to read from the writing %s.",
      u"%s has a bad format.",
      u"%s contained an unexpected object.",
      u"%s contains an incorrect schema.",
  };
  return cause_message(kTexts, m_cause, genericException, m_strFileName, error, maxError, helpContext);
}

void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowFileException(int cause, LONG osError, LPCWSTR fileName) {
  throw new CFileException(cause, osError, fileName);
}
void AfxThrowArchiveException(int cause, LPCWSTR archiveName) {
  throw new CArchiveException(cause, archiveName);
}
