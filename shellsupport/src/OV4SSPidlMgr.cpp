// The host programs' facade over the namespace's list reader: a fresh reader for every call.
#include <shellsupport/OV4SSPidlMgr.h>

#include "OV4NSEPidlMgr.h"

#include <win32/text.h>

#include <string>

namespace {


// Reads both parts into buffers of the MAX_PATH size GetLibraryNameAndPath requires, then hands
// out the one asked for. out must hold MAX_PATH characters too, and is left untouched when FALSE
// is returned.
BOOL name_or_path(const ITEMIDLIST* list, WCHAR* out, bool name) {
  WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
  if (!out || !COV4NSEPidlMgr().GetLibraryNameAndPath(list, library, path)) return FALSE;
  lstrcpynW(out, name ? library : path, MAX_PATH);
  return TRUE;
}

// Converts with the calling thread's ANSI code page. Null and empty text both give an empty
// string, which GetFullyQualifiedPidl treats as a part to leave out.
std::u16string wide_of(const char* text) {
  if (!text || !*text) return std::u16string();
  WCHAR wide[MAX_PATH] = {};
  MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide, MAX_PATH);
  // A text too long for the buffer may be left without a terminator, so the last place is set to
  // zero before the string is built.
  wide[MAX_PATH - 1] = 0;
  return wide;
}

}  // namespace

// Null is answered here with null and is not passed to the reader.
ITEMIDLIST* COV4SSPidlMgr::Copy(const ITEMIDLIST* list) { return list ? COV4NSEPidlMgr().Copy(list) : nullptr; }
void COV4SSPidlMgr::Delete(ITEMIDLIST* list) {
  if (list) COV4NSEPidlMgr().Delete(list);
}
ITEMIDLIST* COV4SSPidlMgr::Truncate(const ITEMIDLIST* list) { return list ? COV4NSEPidlMgr().CopyParent(list) : nullptr; }
// Unlike Copy and Truncate, this passes null lists straight on to the reader.
ITEMIDLIST* COV4SSPidlMgr::Concatenate(const ITEMIDLIST* first, const ITEMIDLIST* second) {
  return COV4NSEPidlMgr().Concatenate(first, second);
}
ITEMIDLIST* COV4SSPidlMgr::GetSingleItem(const ITEMIDLIST* list, int index) { return COV4NSEPidlMgr().CopyItem(list, index); }
ITEMIDLIST* COV4SSPidlMgr::NextItem(const ITEMIDLIST* list) { return COV4NSEPidlMgr().GetNextItem(list); }
ITEMIDLIST* COV4SSPidlMgr::LastItem(const ITEMIDLIST* list) { return COV4NSEPidlMgr().GetLastItem(list); }
// The result points into the caller's list, so it outlives the temporary reader but must not be
// freed on its own.
ITEMIDLIST* COV4SSPidlMgr::GetPointerToOV4Root(const ITEMIDLIST* list) { return COV4NSEPidlMgr().GetPointerToRoot(list); }
DWORD COV4SSPidlMgr::SizeInBytes(const ITEMIDLIST* list) { return list ? COV4NSEPidlMgr().GetSize(list) : 0; }
// A null list counts as having no items, just as its size above is 0 bytes.
DWORD COV4SSPidlMgr::NumberOfItems(const ITEMIDLIST* list) { return list ? DWORD(COV4NSEPidlMgr().GetCount(list)) : 0; }
BOOL COV4SSPidlMgr::IsOV4Pidl(const ITEMIDLIST* list) { return COV4NSEPidlMgr().IsOV4Pidl(list); }
BOOL COV4SSPidlMgr::IsLeafOrPrimitiveLightSource(const ITEMIDLIST* list) { return COV4NSEPidlMgr().IsLeafOrPrimLight(list); }
int COV4SSPidlMgr::GetObjectType(const ITEMIDLIST* list) { return COV4NSEPidlMgr().GetObjectType(list); }
int COV4SSPidlMgr::GetLibraryType(const ITEMIDLIST* list) { return COV4NSEPidlMgr().GetLibraryType(list); }

BOOL COV4SSPidlMgr::GetLibraryName(const ITEMIDLIST* list, WCHAR* out) { return name_or_path(list, out, true); }
// On failure out keeps its old value. The local buffer needs no initial value because it is read
// only after name_or_path has filled it.
BOOL COV4SSPidlMgr::GetLibraryName(const ITEMIDLIST* list, CString& out) {
  WCHAR text[MAX_PATH];
  if (!name_or_path(list, text, true)) return FALSE;
  out = text;
  return TRUE;
}
// Failure shows as an empty string here; use one of the BOOL overloads where the two must be told
// apart.
CString COV4SSPidlMgr::GetLibraryName(const ITEMIDLIST* list) {
  CString out;
  GetLibraryName(list, out);
  return out;
}
BOOL COV4SSPidlMgr::GetLibraryPath(const ITEMIDLIST* list, WCHAR* out) { return name_or_path(list, out, false); }
// Same contract as the name, but TRUE with an empty string is possible: that is what a list ending
// at the library itself gives.
BOOL COV4SSPidlMgr::GetLibraryPath(const ITEMIDLIST* list, CString& out) {
  WCHAR text[MAX_PATH];
  if (!name_or_path(list, text, false)) return FALSE;
  out = text;
  return TRUE;
}
CString COV4SSPidlMgr::GetLibraryPath(const ITEMIDLIST* list) {
  CString out;
  GetLibraryPath(list, out);
  return out;
}

// Returns TRUE in every case. For a null list out is not written, so the caller should initialise
// it; otherwise it must hold MAX_PATH characters.
BOOL COV4SSPidlMgr::GetPidlPath(const ITEMIDLIST* list, WCHAR* out) {
  COV4NSEPidlMgr().getPidlPath(list, out, MAX_PATH);
  return TRUE;
}
BOOL COV4SSPidlMgr::GetPidlPath(const ITEMIDLIST* list, CString& out) {
  // Zeroed because getPidlPath writes nothing for a null list; the result is then an empty string.
  WCHAR text[MAX_PATH] = {};
  COV4NSEPidlMgr().getPidlPath(list, text, MAX_PATH);
  out = text;
  return TRUE;
}
CString COV4SSPidlMgr::GetPidlPath(const ITEMIDLIST* list) {
  CString out;
  GetPidlPath(list, out);
  return out;
}

// Null or empty library and item names are left out of the parse name, so the same call reaches a
// root folder, a library or an item. The caller frees the list.
ITEMIDLIST* COV4SSPidlMgr::GetFullyQualifiedPidl(int contentType, const WCHAR* library, const WCHAR* item) {
  return COV4NSEPidlMgr().GetFullyQualifiedPidl(contentType, library, item);
}
ITEMIDLIST* COV4SSPidlMgr::GetFullyQualifiedPidl(int contentType, const char* library, const char* item) {
  // The wide strings are named locals so that the pointers taken from them stay valid through the
  // call.
  const std::u16string wideLibrary = wide_of(library), wideItem = wide_of(item);
  return COV4NSEPidlMgr().GetFullyQualifiedPidl(contentType, wideLibrary.c_str(), wideItem.c_str());
}
// Finds an item by its object type through a folder search, whereas the overload without arguments
// resolves the namespace root by name.
ITEMIDLIST* COV4SSPidlMgr::GetFullyQualifiedPidl(int objectType) { return COV4NSEPidlMgr().GetFullyQualifiedPidl(objectType); }
ITEMIDLIST* COV4SSPidlMgr::GetFullyQualifiedPidl() { return COV4NSEPidlMgr().GetFullyQualifiedPidl(); }
