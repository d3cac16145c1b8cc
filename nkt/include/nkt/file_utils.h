#pragma once
// Path and file helpers, so that no user of the library parses paths by hand. Paths are Windows
// paths with backslash separators; fixed buffers hold MAX_PATH wide characters. The path-string
// functions never fail: missing parts give empty strings. File-system operations answer only
// through their result; shell operations run silent and without questions.
//
// The path functions take wide C strings (a CNKTString or CString converts to one) and return
// CNKTString.
#include "nkt/delimited_string.h"
#include "nkt/wide_string.h"

#include <windows.h>

// ---- Path strings -----------------------------------------------------------------------------------
CNKTString NKTGetFileName(const WCHAR* path);       // after the last '\'; the whole path without one
CNKTString NKTGetFileExtension(const WCHAR* path);  // after the file name's last '.'
CNKTString NKTGetFileTitle(const WCHAR* path);      // the file name up to its last '.'
CNKTString NKTGetFolder(const WCHAR* path);         // before the last '\'; empty without one
CNKTString NKTGetDrive(const WCHAR* path);          // "C" for "C:..."; else empty
CNKTString NKTWithoutTrailingBackslash(const WCHAR* path);
void NKTRemoveTrailingBackslash(CNKTString& path);  // removes one trailing '\'
// The nine characters \ : * ? " < > | / are not allowed in a file name.
bool NKTIsValidFileName(const WCHAR* name);
CNKTString NKTMakeValidFileName(const WCHAR* name);  // each of them becomes '_'
bool NKTIsUNCPath(const WCHAR* path);

// ---- File system ------------------------------------------------------------------------------------
// Something matches the path (wildcards honoured) and it is not a folder.
bool NKTIsExistingFile(const WCHAR* path);
bool NKTFileExists(const WCHAR* path);
bool NKTDirectoryExists(const WCHAR* path);
// What may be handed to the shell to open without starting a program: an address (http://,
// https://, mailto:) or an existing file, named exactly (no wildcards), that the system would not
// run as a program or script.
bool NKTIsSafeToOpen(const WCHAR* target);
// The path itself when no file has it; else the first free "base (n).ext".
CNKTString NKTMakeUniqueFileName(const WCHAR* path);
// Looks for name in folder, then for its title with each of the alternative extensions, then in the
// subfolders (those whose names begin with '.' are never entered) down to depth levels below.
bool NKTFindFileInTree(const WCHAR* folder, const WCHAR* name, CNKTString& found,
                       CNKTDelimitedString* alternativeExtensions, int depth);
// The same search under the name the plug-ins' file finders call it by.
inline bool NKTFindFileInFolderTree(const WCHAR* folder, const WCHAR* name, CNKTString& found,
                                    CNKTDelimitedString* alternativeExtensions, int depth) {
  return NKTFindFileInTree(folder, name, found, alternativeExtensions, depth);
}
// Creates the folder and its missing parents; false when it already exists.
bool NKTCreateFolderPath(const WCHAR* path);
// Copies when the destination is missing or older; true only when the copy was made.
bool NKTCopyFileIfNewer(const WCHAR* source, const WCHAR* destination);
// A new empty file "nkt<n>.tmp" in the temporary folder.
bool NKTGetTempFileName(CNKTString& path);
bool NKTDeleteFile(const WCHAR* path);
// The three shell operations refuse paths of MAX_PATH characters or more, which the shell's fixed
// buffers cannot hold.
bool NKTDeleteFileShell(const WCHAR* path, HWND owner);
bool NKTCopyFileShell(const WCHAR* source, const WCHAR* destination, HWND owner);
bool NKTMoveFileShell(const WCHAR* source, const WCHAR* destination, HWND owner);
bool NKTClearReadOnly(const WCHAR* path);
// True when the folder is missing or no file can be made in it.
bool NKTIsFolderReadOnly(const WCHAR* folder);
// True when opening the file fails with access denied or a logon failure.
bool NKTIsAccessDenied(const WCHAR* path, bool forWriting);

// ---- Special folders ---------------------------------------------------------------------------------
// The library's own folder ids: the shell's id + 0x10000, read from the registry.
#define NKT_FOLDER_PERSONAL 0x10005
#define NKT_FOLDER_DESKTOPDIRECTORY 0x10010
#define NKT_FOLDER_COMMON_APPDATA 0x10023
#define NKT_FOLDER_PROGRAM_FILES_COMMON 0x1002B
// Fills buffer (MAX_PATH units, always terminated) for the four ids above; false, buffer untouched,
// otherwise. window and create are not used.
bool NKTGetSpecialFolderPath(HWND window, WCHAR* buffer, int folder, bool create);

// ---- Shell dialogs and names --------------------------------------------------------------------------
// The folder-browse dialog with folder shown selected at the start; on true, folder is the chosen
// folder's path. newStyle asks for the resizable dialog with an edit box that validates.
bool NKTBrowseForFolder(HWND owner, const WCHAR* title, CNKTString& folder, bool newStyle);
// The shell attributes (SFGAO_ bits) of the list's last item; 0 for an empty list or when the item
// or its parent folder cannot be reached.
ULONG NKTGetPidlAttributes(LPCITEMIDLIST list);
HRESULT NKTStrRetToBufA(STRRET* name, LPCITEMIDLIST item, char* buffer, UINT size);

// ---- Item-ID lists ---------------------------------------------------------------------------------
// Lists the manager makes come from CoTaskMemAlloc; the caller frees them with Delete.
class CNKTPidlMgr {
 public:
  void Delete(LPITEMIDLIST list);
  LPITEMIDLIST GetNextItem(LPCITEMIDLIST list);
  LPITEMIDLIST Copy(LPCITEMIDLIST list);
  UINT GetSize(LPCITEMIDLIST list);
  LPITEMIDLIST GetLastItem(LPCITEMIDLIST list);
  LPITEMIDLIST Concatenate(LPCITEMIDLIST first, LPCITEMIDLIST second);
  int GetCount(LPCITEMIDLIST list);
  LPITEMIDLIST CopyParent(LPCITEMIDLIST list);  // null for at most one item
  LPITEMIDLIST CopyItem(LPCITEMIDLIST list, int index);  // null when index is out of range
  LPITEMIDLIST GetDesktopPidl();
  bool IsDesktop(LPCITEMIDLIST list);
  LPITEMIDLIST PidlFromPath(const WCHAR* path, HWND owner);  // the absolute list, or null
};
