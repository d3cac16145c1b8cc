#pragma once
// Item-ID lists of the content-library namespace: the extension builds, tests, compares and names
// them. Every list it returns comes from the shell allocator and belongs to the caller, who frees
// it with Delete.
#include <ov4_nse3/ItemData.h>

#include <win32/shlobj.h>
#include <nkt/wide_string.h>

#include <windows.h>

// The namespace junction: My Computer, then the extension's class.
inline constexpr const WCHAR* kJunctionPath = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}";

class CPidlMgr {
 public:
  CPidlMgr();
  ~CPidlMgr();
  CPidlMgr(const CPidlMgr&) = delete;
  CPidlMgr& operator=(const CPidlMgr&) = delete;

  void Delete(LPITEMIDLIST list);
  LPITEMIDLIST GetNextItem(LPCITEMIDLIST list);
  LPITEMIDLIST Copy(LPCITEMIDLIST list);
  UINT GetSize(LPCITEMIDLIST list);
  // The first item's data; null for null or an empty list.
  BYTE* GetDataPointer(LPCITEMIDLIST list);
  LPITEMIDLIST GetLastItem(LPCITEMIDLIST list);
  UINT GetPidlLength(LPCITEMIDLIST list);
  LPITEMIDLIST Concatenate(LPCITEMIDLIST first, LPCITEMIDLIST second);
  // All items but the last; null for null.
  LPITEMIDLIST Truncate(LPCITEMIDLIST list);
  // A one-item list of the i-th item (from 0); null past the end.
  LPITEMIDLIST GetSimplePidl(LPCITEMIDLIST list, int i);

  MYPIDLTYPE getType(LPCITEMIDLIST list);  // of the last item; 4 when there is no data
  MYOBJECTTYPE GetObjectType(LPCITEMIDLIST item);  // OT_NONE for a null or empty item
  MYLIBRARYTYPE GetLibraryType(LPCITEMIDLIST item);
  BOOL IsOV4Pidl(LPCITEMIDLIST item);
  BOOL IsFolder(LPCITEMIDLIST list);
  LPITEMIDLIST GetPointerToRoot(LPCITEMIDLIST list);

  LPITEMIDLIST createItem(LPCITEMIDLIST parent, const WCHAR* text, MYPIDLTYPE kind, const WIN32_FIND_DATAW& find,
                          MYLIBRARYTYPE contentType, MYOBJECTTYPE objectType);
  BOOL getItemText(LPCITEMIDLIST item, WCHAR* out, UINT size, BOOL translate);
  BOOL TranslateContentName(LPCITEMIDLIST item, WCHAR* text, UINT size);
  BOOL getPidlPath(LPCITEMIDLIST list, WCHAR* out, UINT size, BOOL translate);
  BOOL getItemStorageType(LPCITEMIDLIST item, WCHAR* out, UINT size);
  BOOL GetDateModified(LPCITEMIDLIST item, FILETIME* time);
  BOOL GetDateModified(LPCITEMIDLIST item, WCHAR* out, UINT size);
  BOOL GetLibraryNameAndPath(LPCITEMIDLIST list, WCHAR* library, WCHAR* path);
  // The library file of the list's library, found in the library folders; empty and FALSE when
  // not found.
  BOOL GetPathToLibrary(LPCITEMIDLIST list, WCHAR* out, UINT length);
  LPITEMIDLIST GetPidlFromPath(const WCHAR* path, BOOL makeEntry);
  // -1, 0 or 1: folders before files, then by the column (the low 16 bits of the sort parameter).
  int Compare(LPARAM column, LPCITEMIDLIST first, LPCITEMIDLIST second);
  // The list's text path, built for the trace log only.
  void PrintPidlPath(LPCITEMIDLIST list);

 private:
  IMalloc* m_pMalloc = nullptr;
  LPITEMIDLIST allocate_list(const BYTE* items, UINT bytes);
};

// The root folder's name of a content type; empty for -1 and the types without a root name.
CNKTString GetRootFolderName(int type);
// The namespace path of a content type's root folder (ANSI), always TRUE.
BOOL GetPathToContentRoot(char* out, int type);
// The list's untranslated text path parsed by a new root folder of the namespace: the list as the
// folder finds it now (the caller's), or null when it does not.
LPITEMIDLIST GetRefreshedPidl(LPCITEMIDLIST list);
