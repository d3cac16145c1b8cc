// The library files of a content type, read from the namespace's root folder of the type: the
// folder answers each library's file in its fifth column.
#include <shellsupport/OV4SSLibraryEnumerator.h>

#include "OV4NSEPidlMgr.h"

#include <win32/shobjidl.h>
#include <win32/text.h>

#include <algorithm>
#include <cstring>
#include <string>

// Nothing is read yet; the list stays empty until Reset is called with a content type.
COV4SSLibraryEnumerator::COV4SSLibraryEnumerator(BOOL includeInternal) : m_bIncludeInternal(includeInternal) {}

COV4SSLibraryEnumerator::~COV4SSLibraryEnumerator() { COV4SSLibraryEnumerator::DeleteAllStrings(); }

// Reads the libraries of one content type and puts the cursor at the start. A type other than 0, 1
// or 5 is refused and leaves the earlier list and cursor as they were. TRUE does not promise that
// any library was found.
BOOL COV4SSLibraryEnumerator::Reset(int contentType) {
  OV4SS_TRACE();
  if (contentType != 0 && contentType != 1 && contentType != 5) return FALSE;
  m_nContentType = contentType;
  DeleteAllStrings();
  PopulateStringArray();
  m_cursor = 0;
  return TRUE;
}

// The string stays owned by this object and is valid until the next Reset or DeleteAllStrings. All
// the overloads step through this one, so they share a single cursor; null marks the end.
WCHAR* COV4SSLibraryEnumerator::GetNextPath() { return m_cursor < m_paths.size() ? m_paths[m_cursor++] : nullptr; }

BOOL COV4SSLibraryEnumerator::GetNextPath(CString& out) {
  const WCHAR* path = GetNextPath();
  if (!path) return FALSE;
  out = path;
  return TRUE;
}

BOOL COV4SSLibraryEnumerator::GetNextPath(WCHAR* out, DWORD size) {
  const WCHAR* path = GetNextPath();
  if (!path) return FALSE;
  // A null or zero-sized buffer still uses up the path and returns TRUE. Otherwise the copy is cut
  // to fit and terminated; the size is capped because lstrcpynW takes a signed int.
  if (out && size) lstrcpynW(out, path, int(std::min<DWORD>(size, 0x7FFFFFFF)));
  return TRUE;
}

BOOL COV4SSLibraryEnumerator::GetNextPath(char* out, DWORD size) {
  const WCHAR* path = GetNextPath();
  if (!path) return FALSE;
  if (out && size) {
    // The first call measures the text with its terminator. It is converted whole and then copied,
    // because WideCharToMultiByte fails on a short buffer while lstrcpynA cuts: "C:\a" into 3
    // bytes gives "C:".
    const int n = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(size_t(n > 0 ? n : 1), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, path, -1, ansi.data(), n, nullptr, nullptr);
    lstrcpynA(out, ansi.c_str(), int(std::min<DWORD>(size, 0x7FFFFFFF)));
  }
  return TRUE;
}

BOOL COV4SSLibraryEnumerator::DeleteAllStrings() {
  for (WCHAR* path : m_paths) delete[] path;
  m_paths.clear();
  m_cursor = 0;
  return TRUE;
}

// Returns a new[] copy, which DeleteAllStrings frees with delete[]; null text becomes an empty
// string.
WCHAR* COV4SSLibraryEnumerator::GetAllocatedString(const WCHAR* text) {
  const size_t n = text ? u16len(text) : 0;
  auto* copy = new WCHAR[n + 1];
  if (n) std::memcpy(copy, text, n * sizeof(WCHAR));
  copy[n] = 0;
  return copy;
}

BOOL COV4SSLibraryEnumerator::PopulateStringArray() {
  OV4SS_TRACE();
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator))) return FALSE;
  IShellFolder* desktop = nullptr;
  IShellFolder* root = nullptr;
  IEnumIDList* items = nullptr;
  // Empty library and item names are skipped when the name is built, so this is the root folder of
  // the content type itself.
  ITEMIDLIST* rootList = COV4NSEPidlMgr().GetFullyQualifiedPidl(m_nContentType, u"", u"");
  // The namespace marks the internal libraries hidden: they come only with hidden items.
  const SHCONTF flags = SHCONTF_FOLDERS | (m_bIncludeInternal ? SHCONTF_INCLUDEHIDDEN : 0);
  if (rootList && SUCCEEDED(SHGetDesktopFolder(&desktop)) &&
      SUCCEEDED(desktop->BindToObject(rootList, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&root))) &&
      SUCCEEDED(root->EnumObjects(nullptr, flags, &items)) && items) {
    IShellFolder2* details = nullptr;
    // If the folder lacks this interface, details stays null and the items are walked and freed
    // without adding paths.
    root->QueryInterface(IID_IShellFolder2, reinterpret_cast<void**>(&details));
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &item, &fetched) == S_OK) {
      SHELLDETAILS column{};
      // Columns count from zero, so 4 is the fifth.
      if (details && SUCCEEDED(details->GetDetailsOf(item, 4, &column))) {
        WCHAR path[MAX_PATH] = {};
        if (SUCCEEDED(StrRetToBufW(&column.str, item, path, MAX_PATH))) m_paths.push_back(GetAllocatedString(path));
      }
      // Each item is a separate shell allocation and is freed whether or not its path could be
      // read.
      allocator->Free(item);
    }
    if (details) details->Release();
  }
  // Reached after success and failure alike; the null checks cover the steps that never ran.
  if (items) items->Release();
  if (root) root->Release();
  if (desktop) desktop->Release();
  if (rootList) allocator->Free(rootList);
  allocator->Release();
  return TRUE;
}
