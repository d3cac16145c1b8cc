#pragma once
// One file path taken apart: folder, file name, base name and extension, in wide and 8-bit forms.
// A separator is '\' or '/'; where the path holds a '\', only backslashes count. Every getter
// copies into a caller's buffer of at least MAX_PATH characters; a path longer than MAX_PATH - 1
// characters is cut there.
#include <windows.h>

class CFileMgr {
 public:
  explicit CFileMgr(const WCHAR* path);
  explicit CFileMgr(const char* path);  // ANSI code page
  virtual ~CFileMgr();

  void SetPath(const WCHAR* path);
  void SetPath(const char* path);
  // Something (a file or a folder) is found under the path.
  BOOL FileExists();
  BOOL GetFullPath(char* out);
  // The text after the path's last '.'; FALSE (out untouched) without one.
  BOOL GetFileExtension(WCHAR* out);
  BOOL GetFileExtension(char* out);
  // After the last separator; the wide form gives the whole path without one, the 8-bit form
  // FALSE (out untouched).
  BOOL GetFileName(WCHAR* out);
  BOOL GetFileName(char* out);
  // Up to and including the last separator; empty and FALSE without one.
  BOOL GetPathOnly(WCHAR* out);
  BOOL GetPathOnly(char* out);
  // The parent folder (one trailing separator dropped first) with its separator.
  BOOL UpOneLevel(WCHAR* out);
  // The file name without its extension.
  BOOL GetJustFileName(WCHAR* out);
  BOOL GetJustFileName(char* out);

 private:
  int last_separator() const;
  WCHAR m_path[MAX_PATH];
};
