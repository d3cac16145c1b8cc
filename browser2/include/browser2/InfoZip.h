#pragma once
// The zip wrapper: the zip modules "ZIPDLL.DLL" and "UNZDLL.DLL", loaded at run time, pack files
// into an archive one call at a time and unpack an archive into a folder.
#include <afxwin.h>
#include <zip_params.h>

// The modules' messages: an error (code not 0) is shown in a box with the module's text. Returns 0.
extern "C" DWORD DefaultZipCallback(ZipCallbackRecord* record);

class CInfoZip {
 public:
  // Last error codes.
  enum { kCannotLoad = 1, kMissingEntry = 2, kNotReady = 3 };

  CInfoZip();
  virtual ~CInfoZip();
  CInfoZip(const CInfoZip&) = delete;
  CInfoZip& operator=(const CInfoZip&) = delete;

  BOOL InitializeZip();
  BOOL InitializeUnzip();
  BOOL Initialize();  // the zip side, then the unzip side when that worked
  BOOL GetInitialized() const { return GetInitializedZip() && GetInitializedUnzip(); }
  BOOL GetInitializedZip() const { return m_hZipDll && m_ZipDllExec && m_GetZipDllVersion; }
  BOOL GetInitializedUnzip() const { return m_hUnzipDll && m_UnzipDllExec && m_GetUnzipDllVersion; }
  BOOL FinalizeZip();
  BOOL FinalizeUnzip();
  BOOL Finalize();

  DWORD GetZipDllVersion();  // 0 and last error 3 while the zip side is not ready
  DWORD GetUnzipDllVersion();
  void SetLastError(DWORD code) { m_dwLastError = code; }
  DWORD GetLastError() const { return m_dwLastError; }

  void SetDefaultValues(ZipParams& params);
  void SetDefaultValues(UnzipParams& params);
  BOOL Execute(ZipParams* params);  // FALSE when the zip side is not ready; the module's result unused
  BOOL Execute(UnzipParams* params);

  // Adds the files to the archive (made when missing, grown otherwise); TRUE when the module added
  // exactly count files.
  BOOL AddFiles(const WCHAR* archive, const WCHAR* const* files, int count);
  // Extracts every entry into the folder, made current meanwhile; the current folder is restored.
  BOOL ExtractFiles(const WCHAR* archive, const WCHAR* folder);

  void ReleaseParams(ZipParams& params);
  void ReleaseParams(UnzipParams& params);

 private:
  DWORD m_dwLastError = 0;
  HMODULE m_hZipDll = nullptr;
  HMODULE m_hUnzipDll = nullptr;
  ZipDllExecFn m_ZipDllExec = nullptr;
  UnzDllExecFn m_UnzipDllExec = nullptr;
  GetZipDllVersionFn m_GetZipDllVersion = nullptr;
  GetUnzDllVersionFn m_GetUnzipDllVersion = nullptr;
};
