#pragma once
// Item-ID lists of the content-library namespace made from names: a library item under the root
// of its content type, the first primitive light of an object type, and the library name and
// path read back. The lists start at the namespace's root item; they are freed with Delete.
#include <browser2/PidlMgr.h>

class COV4SSPidlMgr {
 public:
  // The root of the content type (0 materials, 1 lights, 5 plants), the library and the item's
  // path inside it (folders separated by '\'); null for an empty library or item.
  static ITEMIDLIST* GetFullyQualifiedPidl(int contentType, const WCHAR* library, const WCHAR* item);
  // The lighting root's primitive light of the object type (16 to 23); null for another type.
  static ITEMIDLIST* GetFullyQualifiedPidl(int objectType);
  static void Delete(ITEMIDLIST* list);
  // FALSE (out empty) for a list that is no library item.
  static BOOL GetLibraryName(const ITEMIDLIST* list, WCHAR* out);
  static BOOL GetLibraryPath(const ITEMIDLIST* list, WCHAR* out);
};
