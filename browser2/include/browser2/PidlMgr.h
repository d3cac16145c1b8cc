#pragma once
// Item-ID lists of the content-library namespace: made, taken apart and compared. An item of the
// namespace is its 16-bit size followed by its data: the signature "*QX*" (UTF-16, with its zero),
// kind, library type, object type, file size, attributes, last-write time, the lengths of its text
// and type word, then the text (8-bit, with its zero) and the type word. Lists come from drag and
// drop, so no field is read beyond the size its item gives.
#include <windows.h>
#include <win32/files.h>
#include <win32/shell.h>

enum tagMYPIDLTYPE : int { PT_ROOT = 0, PT_FOLDER = 1, PT_FILE = 2 };
enum tagMYLIBRARYTYPE : int { LT_MATERIALS = 0, LT_LIGHTS = 1, LT_CONTENT = 4, LT_PLANTS = 5, LT_IMAGES = 9, LT_NONE = 255 };
enum tagMYOBJECTTYPE : int { OT_ROOTFOLDER = 0, OT_LEAF = 4, OT_FIRST_PRIMITIVE_LIGHT = 16, OT_LAST_PRIMITIVE_LIGHT = 23 };

class CPidlMgr {
 public:
  CPidlMgr() {}
  ~CPidlMgr() {}

  void Delete(LPITEMIDLIST list);
  LPITEMIDLIST GetNextItem(LPCITEMIDLIST list);
  LPITEMIDLIST Copy(LPCITEMIDLIST list);
  UINT GetSize(LPCITEMIDLIST list);
  LPITEMIDLIST GetLastItem(LPCITEMIDLIST list);
  LPITEMIDLIST Concatenate(LPCITEMIDLIST first, LPCITEMIDLIST second);

  // The first item's data; null for a null list.
  BYTE* GetDataPointer(LPCITEMIDLIST list);
  UINT GetPidlLength(LPCITEMIDLIST list);
  // All items but the last; one item item or none gives an empty list.
  LPITEMIDLIST Truncate(LPCITEMIDLIST list);
  // Only the item at index n; empty when n is the terminator; null when the list ends before.
  LPITEMIDLIST GetSimplePidl(LPCITEMIDLIST list, int n);
  BOOL IsOV4Pidl(LPCITEMIDLIST list);
  tagMYPIDLTYPE getType(LPCITEMIDLIST list);
  tagMYLIBRARYTYPE GetLibraryType(LPCITEMIDLIST list);
  tagMYOBJECTTYPE GetObjectType(LPCITEMIDLIST list);
  BOOL IsFolder(LPCITEMIDLIST list);
  BOOL IsLeafOrPrimLight(LPCITEMIDLIST list);
  // The first item with the signature; null when none.
  LPITEMIDLIST GetPointerToRoot(LPCITEMIDLIST list);
  BOOL getItemText(LPCITEMIDLIST list, WCHAR* out, UINT size);
  // The texts from the root item on, joined by '\'; cut to the buffer.
  BOOL getPidlPath(LPCITEMIDLIST list, WCHAR* out, UINT size);
  void PrintPidlPath(LPCITEMIDLIST list);
  BOOL GetLibraryNameAndPath(LPCITEMIDLIST list, WCHAR* library, WCHAR* path);
  // Folders sort before files, then by path without regard to case; a list without data sorts
  // after one with data, and two such lists are equal.
  int Compare(LPCITEMIDLIST first, LPCITEMIDLIST second);
  BOOL getItemStorageType(LPCITEMIDLIST list, WCHAR* out, UINT size);
  BOOL GetDateModified(LPCITEMIDLIST list, WCHAR* out, UINT size);
  LPITEMIDLIST createItem(LPCITEMIDLIST parent, const WCHAR* text, tagMYPIDLTYPE kind, const WIN32_FIND_DATAW& find,
                          tagMYLIBRARYTYPE library, tagMYOBJECTTYPE object);
};
