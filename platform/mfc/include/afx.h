#pragma once
// The class library's base classes over the Win32 stand-in: run-time class information, exceptions,
// files and archives. Exceptions are thrown as pointers and released by the catcher with Delete(),
// as the class library's callers expect.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

class CObject;
class CArchive;

// ---- Run-time class information -----------------------------------------------------------------
struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF: the class cannot be serialized
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;
  CRuntimeClass* m_pNextClass;  // the list of serializable classes

  CObject* CreateObject() const;  // null for a class without DECLARE_DYNCREATE / DECLARE_SERIAL
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  // A serializable class by name; null when none is registered under it.
  static CRuntimeClass* FromName(const char* className);
};

// Links a serializable class into the list that CArchive::ReadObject searches.
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* newClass);
};

// A place in a list of the class library: an opaque pointer that the list steps on.
struct __POSITION {};
using POSITION = __POSITION*;

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name) \
 public:                            \
  static CRuntimeClass class##class_name; \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)  \
  DECLARE_DYNCREATE(class_name)     \
  friend CArchive& operator>>(CArchive& ar, class_name*& obj);

#define OV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, create) \
  CRuntimeClass class_name::class##class_name = {#class_name, int(sizeof(class_name)), schema, create, \
                                                  RUNTIME_CLASS(base_class_name), nullptr};           \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  OV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                     \
  CObject* class_name::CreateObject() { return new class_name; }             \
  OV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                             \
  CObject* class_name::CreateObject() { return new class_name; }                          \
  OV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, class_name::CreateObject) \
  static AFX_CLASSINIT ov_init_##class_name(RUNTIME_CLASS(class_name));                   \
  CArchive& operator>>(CArchive& ar, class_name*& obj) {                                  \
    obj = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));             \
    return ar;                                                                            \
  }

class CObject {
 public:
  static CRuntimeClass classCObject;
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;

  BOOL IsKindOf(const CRuntimeClass* cls) const;
  BOOL IsSerializable() const;
  virtual void Serialize(CArchive& ar);

 protected:
  CObject() = default;

 private:
  CObject(const CObject&) = delete;
  void operator=(const CObject&) = delete;
};

// ---- Exceptions ---------------------------------------------------------------------------------
class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
  // Frees an exception that was thrown with new; one made on the stack is left alone.
  void Delete();
  // The text of the error into the caller's buffer; false when there is none.
  virtual BOOL GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext = nullptr) const;
  // Shows the error text in a message box; returns the box's answer.
  virtual int ReportError(UINT type = MB_OK, UINT messageId = 0) const;

  BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext = nullptr) const override;
};

class CInvalidArgException : public CException {
  DECLARE_DYNAMIC(CInvalidArgException)
 public:
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext = nullptr) const override;
};

// A resource the class library needed could not be found or made (a window class, a bitmap).
class CResourceException : public CException {
  DECLARE_DYNAMIC(CResourceException)
 public:
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext = nullptr) const override;
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied, invalidFile,
    removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation, lockViolation, diskFull,
    endOfFile
  };
  explicit CFileException(int cause = none, LONG osError = -1, LPCWSTR fileName = nullptr);
  // The cause that the class library gives a system error code.
  static int OsErrorToException(LONG osError);
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext = nullptr) const override;

  int m_cause;
  LONG m_lOsError;
  std::u16string m_strFileName;
};

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
  explicit CArchiveException(int cause = none, LPCWSTR archiveName = nullptr);
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, UINT* helpContext = nullptr) const override;

  int m_cause;
  std::u16string m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCWSTR fileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCWSTR archiveName = nullptr);

// ---- Files --------------------------------------------------------------------------------------
class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10, archive = 0x20 };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

  static const HANDLE hFileNull;

  CFile();
  explicit CFile(HANDLE file);
  // Opens the file; a failure raises CFileException.
  CFile(LPCWSTR fileName, UINT openFlags);
  ~CFile() override;

  // False on failure, with the cause in *error when given.
  virtual BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  // Cuts or extends the file; the position is left at the new length.
  virtual void SetLength(ULONGLONG newLength);
  virtual UINT Read(void* buffer, UINT count);  // fewer bytes only at the end of the file
  virtual void Write(const void* buffer, UINT count);
  virtual void Flush();
  virtual void Close();
  virtual void Abort();  // closes without raising anything
  virtual void SetFilePath(LPCWSTR newName);
  virtual std::u16string GetFilePath() const { return m_strFileName; }
  virtual std::u16string GetFileName() const;
  HANDLE GetHandle() const { return m_hFile; }
  operator HANDLE() const { return m_hFile; }

  HANDLE m_hFile;

 protected:
  BOOL m_bCloseOnDelete;
  std::u16string m_strFileName;
};

// ---- Archives -----------------------------------------------------------------------------------
// A buffered stream of values over a CFile, little-endian and of fixed widths. Objects are written
// with their class name and schema, and an object written twice is stored once and referred to.
class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  ~CArchive();

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  CFile* GetFile() const { return m_pFile; }

  UINT Read(void* buffer, UINT count);  // fewer bytes only at the end of the file
  void Write(const void* buffer, UINT count);
  void Flush();
  void Close();  // flushes and detaches from the file
  void Abort();  // detaches without writing what is buffered

  void WriteObject(const CObject* obj);
  // Reads an object written by WriteObject; it must be of the class given (or derived from it).
  CObject* ReadObject(const CRuntimeClass* expected);

  CArchive& operator<<(BYTE v) { return put(v); }
  CArchive& operator<<(char v) { return put(v); }
  CArchive& operator<<(bool v) { return put(BYTE(v ? 1 : 0)); }
  CArchive& operator<<(SHORT v) { return put(v); }
  CArchive& operator<<(WORD v) { return put(v); }
  CArchive& operator<<(LONG v) { return put(v); }
  CArchive& operator<<(DWORD v) { return put(v); }
  CArchive& operator<<(LONGLONG v) { return put(v); }
  CArchive& operator<<(ULONGLONG v) { return put(v); }
  CArchive& operator<<(float v) { return put(v); }
  CArchive& operator<<(double v) { return put(v); }

  CArchive& operator>>(BYTE& v) { return get(v); }
  CArchive& operator>>(char& v) { return get(v); }
  CArchive& operator>>(bool& v) {
    BYTE b;
    get(b);
    v = b != 0;
    return *this;
  }
  CArchive& operator>>(SHORT& v) { return get(v); }
  CArchive& operator>>(WORD& v) { return get(v); }
  CArchive& operator>>(LONG& v) { return get(v); }
  CArchive& operator>>(DWORD& v) { return get(v); }
  CArchive& operator>>(LONGLONG& v) { return get(v); }
  CArchive& operator>>(ULONGLONG& v) { return get(v); }
  CArchive& operator>>(float& v) { return get(v); }
  CArchive& operator>>(double& v) { return get(v); }

 private:
  template <class T>
  CArchive& put(T v) {
    Write(&v, sizeof v);
    return *this;
  }
  template <class T>
  CArchive& get(T& v) {
    if (Read(&v, sizeof v) != sizeof v) AfxThrowArchiveException(CArchiveException::endOfFile);
    return *this;
  }
  std::u16string name() const;

  CFile* m_pFile;
  UINT m_nMode;
  std::vector<BYTE> m_buffer;
  size_t m_pos = 0;    // loading: next byte to hand out of the buffer
  size_t m_avail = 0;  // loading: bytes in the buffer
  std::map<const CObject*, DWORD> m_stored;
  std::vector<CObject*> m_loaded;
};

CArchive& operator<<(CArchive& ar, const CObject* obj);
CArchive& operator>>(CArchive& ar, CObject*& obj);

#include <afxstr.h>
