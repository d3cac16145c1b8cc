#pragma once
// The zip wrapper: the zip modules "ZIPDLL.DLL" and "UNZDLL.DLL", loaded at run time, pack files
// into an archive and unpack an archive into a folder. The UI plug-in calls it with wide texts, the
// worker plug-in and the system report with 8-bit (ANSI) texts.
#include <win32/types.h>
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
  BOOL AddFiles(const char* archive, const char* const* files, int count);
  // Extracts every entry into the folder. The module is told the folder in its record: the
  // process's current folder, which other threads may be using, is never changed.
  BOOL ExtractFiles(const WCHAR* archive, const WCHAR* folder);
  BOOL ExtractAll(const char* archive, const char* folder);

  void ReleaseParams(ZipParams& params);
  void ReleaseParams(UnzipParams& params);

 private:
  // Both text forms meet here, as 8-bit heap copies the records own.
  BOOL AddAnsiFiles(char* archive, char** files, int count);
  BOOL ExtractAnsi(char* archive, char* folder);

  DWORD m_dwLastError = 0;
  HMODULE m_hZipDll = nullptr;
  HMODULE m_hUnzipDll = nullptr;
  ZipDllExecFn m_ZipDllExec = nullptr;
  UnzDllExecFn m_UnzipDllExec = nullptr;
  GetZipDllVersionFn m_GetZipDllVersion = nullptr;
  GetUnzDllVersionFn m_GetUnzipDllVersion = nullptr;
};
