#pragma once
// What the shell shows of a file, folder or item ID list: its place in the system's icon lists
// (one of small, one of large icons, shared by the whole process and never destroyed), its
// display name, type name and attributes; and the kind of a drive.
//  - Icons of the system lists: 0 a file, 1 a closed folder, 2 an open folder, 3 a drive's root,
//    4 the desktop.
//  - A mapped drive (a folder of the drive root) is fixed; a letter without one has no root.
#include "shell.h"
#include "shlobj.h"

#define SHGFI_LARGEICON 0x000000000
#define SHGFI_SMALLICON 0x000000001
#define SHGFI_OPENICON 0x000000002
#define SHGFI_PIDL 0x000000008
#define SHGFI_USEFILEATTRIBUTES 0x000000010
#define SHGFI_ICON 0x000000100
#define SHGFI_DISPLAYNAME 0x000000200
#define SHGFI_TYPENAME 0x000000400
#define SHGFI_ATTRIBUTES 0x000000800
#define SHGFI_SYSICONINDEX 0x000004000

// Attributes a folder may report beyond the common ones.
#ifndef SFGAO_LINK
#define SFGAO_LINK 0x00010000
#endif
#ifndef SFGAO_SHARE
#define SFGAO_SHARE 0x00020000
#endif
#ifndef SFGAO_GHOSTED
#define SFGAO_GHOSTED 0x00008000
#endif
#ifndef SFGAO_REMOVABLE
#define SFGAO_REMOVABLE 0x02000000
#endif

struct SHFILEINFOW {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  WCHAR szDisplayName[260];
  WCHAR szTypeName[80];
};

// path is a file path, or with SHGFI_PIDL an absolute item ID list. With SHGFI_SYSICONINDEX the
// answer is the system list (small or large as flags say) and iIcon the item's index; otherwise
// TRUE. 0 when the item does not exist (and SHGFI_USEFILEATTRIBUTES is not given) or info is
// missing.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD fileAttributes, SHFILEINFOW* info, UINT infoSize, UINT flags);

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6
// The kind of the drive of root ("X:\" or "X:"); the current drive for null.
UINT GetDriveTypeW(LPCWSTR root);
