#pragma once
// The shell's file operations, special folders and item-ID lists.
//  - Special folders are real folders under the drives of the path mapping. Where the platform
//    keeps them in the registry (the Explorer "User Shell Folders" and "Shell Folders" values, and
//    the program-files values under CurrentVersion), they are read from there; a folder that has no
//    value yet gets its usual place (C:\Users\<user>\Documents, C:\ProgramData ...), which is then
//    written to those values and created, so later readers of the registry find it.
//  - Item-ID lists: the desktop is the empty list; a file-system folder is one item for its drive
//    root ("C:\") followed by one item for each folder name. An item holds its 16-bit byte count,
//    then its name in UTF-16 with a terminator. Lists come from CoTaskMemAlloc.
//  - File operations act on the host files at once. Questions (replace, delete, make a folder) are
//    asked through MessageBoxW unless FOF_NOCONFIRMATION (or FOF_NOCONFIRMMKDIR for folders)
//    answers them; a "no" cancels the operation. Wildcards match the entries of the folder they
//    name, without going into subfolders. There is no recycle bin here: FOF_ALLOWUNDO deletes
//    as any delete does.
#include "types.h"

// ---- Task memory ------------------------------------------------------------------------------------
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);  // null is accepted

// ---- Item-ID lists ----------------------------------------------------------------------------------
#pragma pack(push, 1)
struct SHITEMID {
  USHORT cb;  // bytes of the item, the count included
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
#pragma pack(pop)
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using PCUITEMID_CHILD = const ITEMIDLIST*;

void ILFree(LPITEMIDLIST list);                                 // null is accepted
LPITEMIDLIST ILGetNext(LPCITEMIDLIST item);                     // null at the terminator or for null
LPITEMIDLIST ILClone(LPCITEMIDLIST list);                       // null for null
UINT ILGetSize(LPCITEMIDLIST list);                             // bytes with the terminator; 0 for null
LPITEMIDLIST ILFindLastID(LPCITEMIDLIST list);                  // the list itself when it is empty
LPITEMIDLIST ILCombine(LPCITEMIDLIST first, LPCITEMIDLIST second);  // either may be null

// ---- Special folders -----------------------------------------------------------------------------
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROFILE 0x0028
#define CSIDL_PROGRAM_FILES_COMMON 0x002b
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// The folder's path (MAX_PATH units) without trailing backslash; E_INVALIDARG for an unknown id.
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* list);
// The file-system path of a list (the desktop's is the desktop folder); FALSE for other lists.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path);
// "C:\Windows".
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);

// ---- File operations -----------------------------------------------------------------------------
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
#define FOF_NOCOPYSECURITYATTRIBS 0x0800
#define FOF_NORECURSION 0x1000
using FILEOP_FLAGS = WORD;

struct SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  LPCWSTR pFrom;  // names, each terminated, the list ended by a second terminator
  LPCWSTR pTo;    // the same; one name unless FOF_MULTIDESTFILES
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCWSTR lpszProgressTitle;
};
using LPSHFILEOPSTRUCTW = SHFILEOPSTRUCTW*;

// Copies, moves, renames or deletes files and whole folders (wildcards in the source names are
// honoured). 0 on success; otherwise a system error code (ERROR_CANCELLED when a question was
// answered no, which also sets fAnyOperationsAborted).
int SHFileOperationW(LPSHFILEOPSTRUCTW operation);

// ---- Change notifications ----------------------------------------------------------------------
#define SHCNE_RENAMEITEM 0x00000001
#define SHCNE_CREATE 0x00000002
#define SHCNE_DELETE 0x00000004
#define SHCNE_MKDIR 0x00000008
#define SHCNE_RMDIR 0x00000010
#define SHCNE_UPDATEDIR 0x00001000
#define SHCNE_UPDATEITEM 0x00002000
#define SHCNF_IDLIST 0x0000
#define SHCNF_DWORD 0x0003
#define SHCNF_PATHW 0x0005
#define SHCNF_TYPE 0x00FF
#define SHCNF_FLUSH 0x1000

#define SHCNE_ATTRIBUTES 0x00000800
#define SHCNE_RENAMEFOLDER 0x00020000
#define SHCNE_ALLEVENTS 0x7FFFFFFF

// Every notification is recorded (item lists and paths copied) for tests, and delivered to the
// windows registered for it (SHChangeNotifyRegister).
void SHChangeNotify(LONG event, UINT flags, LPCVOID item1, LPCVOID item2);

#define SHCNRF_InterruptLevel 0x0001
#define SHCNRF_ShellLevel 0x0002
#define SHCNRF_RecursiveInterrupt 0x1000
#define SHCNRF_NewDelivery 0x8000
struct SHChangeNotifyEntry {
  LPCITEMIDLIST pidl;  // null or empty: the desktop
  BOOL fRecursive;
};
// A window told of the events (a mask of SHCNE_*) on items inside the entries' folders (directly
// inside, or anywhere below when recursive), by the message: wParam points at the two absolute item
// lists of the notification (a path given is parsed; null when there was none), lParam is the event.
// The lists live only while the message is handled. A window of the notifying thread gets it at
// once; another thread's window gets it when it takes it in time (SendMessageTimeoutW, 5 seconds).
// Answers the registration's id, 0 when nothing was registered (no window, no message or entry,
// or only SHCNRF_NewDelivery, which is not offered here).
ULONG SHChangeNotifyRegister(HWND window, int sources, LONG events, UINT message, int entries,
                             const SHChangeNotifyEntry* entry);
BOOL SHChangeNotifyDeregister(ULONG id);

// The user's Explorer settings the shell's views follow: here the showing of hidden files (the
// user's "Hidden" value under Explorer's "Advanced" key: 1 shows them).
#define SSF_SHOWALLOBJECTS 0x00000001
struct SHELLFLAGSTATE {
  BOOL fShowAllObjects : 1;
  BOOL fShowExtensions : 1;
  BOOL fNoConfirmRecycle : 1;
  BOOL fShowSysFiles : 1;
  BOOL fShowCompColor : 1;
  BOOL fDoubleClickInWebView : 1;
  BOOL fDesktopHTML : 1;
  BOOL fWin95Classic : 1;
  BOOL fDontPrettyPath : 1;
  BOOL fShowAttribCol : 1;
  BOOL fMapNetDrvBtn : 1;
  BOOL fShowInfoTip : 1;
  BOOL fHideIcons : 1;
  UINT fRestFlags : 3;
};
using LPSHELLFLAGSTATE = SHELLFLAGSTATE*;
// Fills the members the mask names; the others are left as they were.
void SHGetSettings(LPSHELLFLAGSTATE state, DWORD mask);

// ---- Path tests ----------------------------------------------------------------------------------
BOOL PathIsUNCW(LPCWSTR path);        // "\\server..." and "\\?\UNC\..."
BOOL PathIsDirectoryW(LPCWSTR path);  // FILE_ATTRIBUTE_DIRECTORY for a folder, else FALSE

#include <string>
#include <vector>

namespace ovw {
struct ChangeNotice {
  LONG event = 0;
  UINT flags = 0;
  std::vector<BYTE> list1, list2;  // the item lists' bytes with their terminators (SHCNF_IDLIST)
  std::u16string path1, path2;     // SHCNF_PATHW
  DWORD_PTR value1 = 0, value2 = 0;  // SHCNF_DWORD: the pointers' values
};
std::vector<ChangeNotice> change_notices();  // oldest first
void change_notices_clear();
}  // namespace ovw
