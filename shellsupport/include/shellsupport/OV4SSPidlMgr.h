#pragma once
// Reading the content-library namespace's item-ID lists without the extension: the facade the host
// programs call. Lists it returns are the caller's, freed with Delete.
#include <shellsupport/OV4ShellSupport.h>

#include <afxstr.h>
#include <win32/shlobj.h>

class OV4SS_EXPORT COV4SSPidlMgr {
 public:
  COV4SSPidlMgr(const COV4SSPidlMgr&) {}
  COV4SSPidlMgr& operator=(const COV4SSPidlMgr&) { return *this; }

  static ITEMIDLIST* Copy(const ITEMIDLIST* list);
  static void Delete(ITEMIDLIST* list);
  static ITEMIDLIST* Truncate(const ITEMIDLIST* list);
  static ITEMIDLIST* Concatenate(const ITEMIDLIST* first, const ITEMIDLIST* second);
  static ITEMIDLIST* GetSingleItem(const ITEMIDLIST* list, int index);
  static ITEMIDLIST* NextItem(const ITEMIDLIST* list);
  static ITEMIDLIST* LastItem(const ITEMIDLIST* list);
  static ITEMIDLIST* GetPointerToOV4Root(const ITEMIDLIST* list);
  static DWORD SizeInBytes(const ITEMIDLIST* list);
  static DWORD NumberOfItems(const ITEMIDLIST* list);
  static BOOL IsOV4Pidl(const ITEMIDLIST* list);
  static BOOL IsLeafOrPrimitiveLightSource(const ITEMIDLIST* list);
  static int GetObjectType(const ITEMIDLIST* list);
  static int GetLibraryType(const ITEMIDLIST* list);
  // out holds 260 characters.
  static BOOL GetLibraryName(const ITEMIDLIST* list, WCHAR* out);
  static BOOL GetLibraryName(const ITEMIDLIST* list, CString& out);
  static CString GetLibraryName(const ITEMIDLIST* list);
  static BOOL GetLibraryPath(const ITEMIDLIST* list, WCHAR* out);
  static BOOL GetLibraryPath(const ITEMIDLIST* list, CString& out);
  static CString GetLibraryPath(const ITEMIDLIST* list);
  static BOOL GetPidlPath(const ITEMIDLIST* list, WCHAR* out);
  static BOOL GetPidlPath(const ITEMIDLIST* list, CString& out);
  static CString GetPidlPath(const ITEMIDLIST* list);
  // The namespace's list of the item (folders in item separated by '\'), parsed by the shell; an
  // empty or null library or item is left out.
  static ITEMIDLIST* GetFullyQualifiedPidl(int contentType, const WCHAR* library, const WCHAR* item);
  static ITEMIDLIST* GetFullyQualifiedPidl(int contentType, const char* library, const char* item);
  // The lights root's first item of the object type (the primitive lights are 16 to 23).
  static ITEMIDLIST* GetFullyQualifiedPidl(int objectType);
  // The namespace's root.
  static ITEMIDLIST* GetFullyQualifiedPidl();

 private:
  COV4SSPidlMgr() {}
  virtual ~COV4SSPidlMgr() {}
};
