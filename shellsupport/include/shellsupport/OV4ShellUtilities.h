#pragma once
// The host programs' ways into the content-library namespace of ov4_nse3 through the shell: the
// roots' parse names and lists, display names, thumbnails, making a material from an image, the
// thumbnail settings and cache, the library search paths, an Explorer window on a root, the
// installation folder and the extension's own texts (bound by name in "ov4_nse3.dll").
#include <shellsupport/OV4ShellSupport.h>

#include <afxstr.h>
#include <win32/shlobj.h>
#include <win32/shobjidl.h>

#include <string>

class OV4SS_EXPORT COV4ShellUtilities {
 public:
  COV4ShellUtilities() {}
  virtual ~COV4ShellUtilities() {}
  COV4ShellUtilities(const COV4ShellUtilities&) = default;
  COV4ShellUtilities& operator=(const COV4ShellUtilities&) = default;

  // Runs the extension's image-to-material handler (its first command) on the file, as Explorer's
  // menu does; TRUE when it made a material, whose "Library\Name" it wrote (copied into
  // materialOut, 260 characters, when given).
  static BOOL ConvertImageToMaterial(const WCHAR* imageFile, HWND owner, WCHAR* materialOut);
  // The parse name of the content type's root (0 materials, 1 lights, 5 plants), of the namespace
  // itself for -1 (ending in a backslash), "" for any other type.
  static CString GetRootPath(int contentType);
  static std::string GetRootPathA(int contentType);  // in the ANSI code page
  static ITEMIDLIST* GetRootPidl(int contentType);
  static ITEMIDLIST* GetPidlFromPath(const WCHAR* path);
  static ITEMIDLIST* GetPidlFromPath(const char* path);
  // out holds 260 characters.
  static BOOL GetStringFromPidl(const ITEMIDLIST* item, DWORD nameFlags, WCHAR* out);
  // The item's thumbnail of the size from its parent folder's extractor; the caller owns it.
  static BOOL ExtractThumbnailImage(const ITEMIDLIST* item, HBITMAP& bitmap, int width, int height);
  static int ThumbnailQuality();
  // Writes the quality and answers the value it replaced.
  static int SetThumbnailQuality(int quality);
  // "LIBRARY" for 2, "SEARCH" for any other value: the user's, else the machine's, else "".
  static BOOL GetSemicolonDelimitedPaths(int which, CString& paths);
  // At most size characters with the terminator; FALSE when the text was cut.
  static BOOL GetSemicolonDelimitedPaths(int which, WCHAR* paths, DWORD size);
  static BOOL GetSemicolonDelimitedPaths(int which, char* paths, DWORD size);
  // The user's value only.
  static BOOL SetSemicolonDelimitedPaths(int which, const char* paths);
  static BOOL SetSemicolonDelimitedPaths(int which, const WCHAR* paths);
  static BOOL OpenExplorerWindow(int contentType);
  // An Explorer window on the item list (the folder class's explore verb, a normal window);
  // Explorer reports its own failures. The list stays the caller's.
  static void ExploreItemList(ITEMIDLIST* list);
  // The extension's text of the id; "???" without the extension or its export.
  static const WCHAR* GetNSE_WString(int id);
  static const char* GetNSE_String(int id);
  // Deletes the files (not the folders) of the extension's thumbnail cache.
  static BOOL HoseThumbnailImageCache();
  static CString GetInstallPath();
  static CString GetLightPath();
  // The namespace's root folder; the caller releases it.
  static IShellFolder* GetLibrariesFolder();
};
