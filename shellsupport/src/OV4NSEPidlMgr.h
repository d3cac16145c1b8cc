#pragma once
// The namespace's item record read inside the library (the layout is the extension's, in
// ov4_nse3/ItemData.h), over the utility library's list handling.
#include <nkt/file_utils.h>
#include <ov4_nse3/ItemData.h>

class COV4NSEPidlMgr : public CNKTPidlMgr {
 public:
  virtual ~COV4NSEPidlMgr() {}

  BYTE* GetDataPointer(const ITEMIDLIST* item);
  BOOL IsOV4Pidl(const ITEMIDLIST* item);
  int GetLibraryType(const ITEMIDLIST* item);
  int GetObjectType(const ITEMIDLIST* item);
  BOOL IsLeafOrPrimLight(const ITEMIDLIST* list);
  ITEMIDLIST* GetPointerToRoot(const ITEMIDLIST* list);
  void getPidlPath(const ITEMIDLIST* list, WCHAR* out, UINT max);
  // library and path hold 260 characters.
  BOOL GetLibraryNameAndPath(const ITEMIDLIST* list, WCHAR* library, WCHAR* path);
  ITEMIDLIST* GetFullyQualifiedPidl();
  ITEMIDLIST* GetFullyQualifiedPidl(int contentType, const WCHAR* library, const WCHAR* item);
  ITEMIDLIST* GetFullyQualifiedPidl(int objectType);
};

// The namespace's parse name, without and with its closing backslash.
extern const WCHAR kNamespaceRoot[];
extern const WCHAR kNamespacePrefix[];
