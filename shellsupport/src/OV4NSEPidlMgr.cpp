// The namespace's item-ID lists read and made by name through the shell.
#include "OV4NSEPidlMgr.h"

#include <shellsupport/OV4ShellUtilities.h>

#include <win32/shobjidl.h>
#include <win32/text.h>

#include <algorithm>
#include <string>

const WCHAR kNamespaceRoot[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}";
const WCHAR kNamespacePrefix[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\";

namespace {

using ov4item::cb_of;
using ov4item::field;
using ov4item::next_of;

// Turns a parse name into an absolute item list through the desktop folder. The caller owns the
// result; null means the name could not be resolved.
ITEMIDLIST* parse(const std::u16string& text) {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
  // ParseDisplayName takes a writable buffer, so it is given a copy.
  std::u16string name = text;
  LPITEMIDLIST list = nullptr;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &list, nullptr))) list = nullptr;
  desktop->Release();
  return list;
}

}  // namespace

BYTE* COV4NSEPidlMgr::GetDataPointer(const ITEMIDLIST* item) {
  return item ? const_cast<BYTE*>(ov4item::data_of(item)) : nullptr;
}

BOOL COV4NSEPidlMgr::IsOV4Pidl(const ITEMIDLIST* item) { return ov4item::has_signature(item); }

int COV4NSEPidlMgr::GetLibraryType(const ITEMIDLIST* item) {
  DWORD type = LT_NONE;
  field(item, ov4item::kLibrary, type);
  return int(type);
}

int COV4NSEPidlMgr::GetObjectType(const ITEMIDLIST* item) {
  DWORD type = OT_NONE;
  // A zero size is the list's terminator, which carries no record to read; it yields OT_NONE.
  if (item && cb_of(item) != 0) field(item, ov4item::kObject, type);
  return int(type);
}

// Judges the whole list by its last item: a leaf, or a type within the primitive light range, both
// ends included.
BOOL COV4NSEPidlMgr::IsLeafOrPrimLight(const ITEMIDLIST* list) {
  DWORD object = 0;
  return field(ov4item::last_of(list), ov4item::kObject, object) &&
         (object == OT_LEAF || (object >= OT_FIRST_PRIMITIVE_LIGHT && object <= OT_LAST_PRIMITIVE_LIGHT));
}

// Skips the shell's own leading items up to the first one with the namespace's signature. The
// result points into list and is not a copy, so it must not be freed and lives no longer than
// list.
ITEMIDLIST* COV4NSEPidlMgr::GetPointerToRoot(const ITEMIDLIST* list) {
  for (LPCITEMIDLIST p = list; p && cb_of(p) != 0; p = next_of(p))
    if (ov4item::has_signature(p)) return const_cast<ITEMIDLIST*>(p);
  return nullptr;
}

void COV4NSEPidlMgr::getPidlPath(const ITEMIDLIST* list, WCHAR* out, UINT max) {
  if (!list || !out) return;
  std::u16string path;
  for (LPCITEMIDLIST p = list; cb_of(p) != 0; p = next_of(p)) {
    if (p != list) path += u'\\';
    DWORD stored = 0;
    field(p, ov4item::kTextLength, stored);
    const std::u16string text = ov4item::wide_text_of(p);
    // Each item's text is cut to the smallest of max, its stored length and its real length. So
    // max bounds single items, not the joined path.
    path += text.substr(0, std::min<size_t>({size_t(max), size_t(stored), text.size()}));
  }
  // Every caller's buffer holds MAX_PATH characters: the joined text is kept inside it.
  lstrcpynW(out, path.c_str(), MAX_PATH);
}

// The joined path reads root, library, then the rest. "Materials\Metals\Steel\Brushed" has
// backslashes at 9 and 16, so the library is the 6 characters from 10, "Metals", and the path is
// "Steel\Brushed". A list that ends at the root item has no library and gives FALSE.
BOOL COV4NSEPidlMgr::GetLibraryNameAndPath(const ITEMIDLIST* list, WCHAR* library, WCHAR* path) {
  const ITEMIDLIST* root = GetPointerToRoot(list);
  if (!root || !library || !path) return FALSE;
  WCHAR full[MAX_PATH] = {};
  getPidlPath(root, full, MAX_PATH);
  const std::u16string text = full;
  const size_t first = text.find(u'\\');
  if (first == std::u16string::npos) return FALSE;
  const size_t second = text.find(u'\\', first + 1);
  lstrcpynW(library, text.substr(first + 1, second == std::u16string::npos ? std::u16string::npos : second - first - 1).c_str(),
            MAX_PATH);
  std::u16string inner;
  if (second != std::u16string::npos) {
    inner = text.substr(second + 1);
    // A closing backslash marks anything but a leaf, so a folder "Steel" comes back as "Steel\".
    // For the library itself the path stays empty.
    if (GetObjectType(ov4item::last_of(root)) != OT_LEAF) inner += u'\\';
  }
  lstrcpynW(path, inner.c_str(), MAX_PATH);
  return TRUE;
}

ITEMIDLIST* COV4NSEPidlMgr::GetFullyQualifiedPidl() { return parse(kNamespaceRoot); }

ITEMIDLIST* COV4NSEPidlMgr::GetFullyQualifiedPidl(int contentType, const WCHAR* library, const WCHAR* item) {
  std::u16string text = kNamespacePrefix;
  // Content types 0, 1 and 5 map to the root names 0, 2 and 1; for other types no root name is
  // added.
  const int root = contentType == 0 ? 0 : contentType == 1 ? 2 : contentType == 5 ? 1 : -1;
  if (root >= 0) text += COV4ShellUtilities::GetNSE_WString(root);
  if (library && *library) text += std::u16string(u"\\") + library;
  if (item && *item) text += std::u16string(u"\\") + item;
  // Refused rather than cut, since a shortened name could resolve to a different item.
  if (text.size() >= MAX_PATH) return nullptr;
  return parse(text);
}

// Searches the root folder of content type 1 for the first non-folder item of the given object
// type and returns its absolute list, which the caller frees. Null means no match or a failed
// step.
ITEMIDLIST* COV4NSEPidlMgr::GetFullyQualifiedPidl(int objectType) {
  ITEMIDLIST* root = GetFullyQualifiedPidl(1, nullptr, nullptr);
  if (!root) return nullptr;
  IShellFolder* desktop = nullptr;
  IShellFolder* lights = nullptr;
  IEnumIDList* items = nullptr;
  ITEMIDLIST* found = nullptr;
  if (SUCCEEDED(SHGetDesktopFolder(&desktop)) &&
      SUCCEEDED(desktop->BindToObject(root, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&lights))) &&
      SUCCEEDED(lights->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &items)) && items) {
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    while (!found && items->Next(1, &item, &fetched) == S_OK) {
      if (IsOV4Pidl(item) && GetObjectType(item) == objectType) found = Concatenate(root, item);
      Delete(item);
    }
  }
  // Each pointer starts as null, so whichever step failed, exactly what was obtained is released.
  if (items) items->Release();
  if (lights) lights->Release();
  if (desktop) desktop->Release();
  Delete(root);
  return found;
}
