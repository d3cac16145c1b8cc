#pragma once
// Item-ID lists of the content-library namespace: made, taken apart and compared. The item record
// and its readers are the extension's (ov4_nse3/ItemData.h), so both modules read one layout.
#include <ov4_nse3/ItemData.h>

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
