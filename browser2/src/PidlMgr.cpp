// Item-ID lists of the content-library namespace.
#include <browser2/OV4.h>
#include <browser2/PidlMgr.h>

#include <win32/kernel.h>
#include <win32/objidl.h>
#include <win32/winnls.h>
#include <win32/text.h>

#include <cstring>
#include <string>

namespace {

using ov4item::cb_of;
using ov4item::data_of;
using ov4item::data_size;
using ov4item::field;
using ov4item::has_signature;
using ov4item::kKind;
using ov4item::kLibrary;
using ov4item::kObject;
using ov4item::kTextLength;
using ov4item::kTimeHigh;
using ov4item::kTimeLow;
using ov4item::next_of;

// Copies a run of whole items into a fresh CoTaskMemAlloc block and closes it with three zero
// bytes, the first two of which form the zero-size item that ends a list. With bytes at 0 the
// result is a valid empty list, not null; null means the allocation failed. The caller owns the
// block and releases it through Delete.
LPITEMIDLIST new_list(const BYTE* items, UINT bytes) {
  auto* out = static_cast<BYTE*>(CoTaskMemAlloc(bytes + 3));
  if (!out) return nullptr;
  if (bytes) memcpy(out, items, bytes);
  memset(out + bytes, 0, 3);
  return reinterpret_cast<LPITEMIDLIST>(out);
}

}  // namespace

void CPidlMgr::Delete(LPITEMIDLIST list) {
  OV4_TRACE();
  ILFree(list);
}
// The result points into the same list, so it must not be freed on its own and dies with the list.
LPITEMIDLIST CPidlMgr::GetNextItem(LPCITEMIDLIST list) {
  OV4_TRACE();
  return list ? ILGetNext(list) : nullptr;
}
LPITEMIDLIST CPidlMgr::Copy(LPCITEMIDLIST list) {
  OV4_TRACE();
  return ILClone(list);
}
UINT CPidlMgr::GetSize(LPCITEMIDLIST list) {
  OV4_TRACE();
  return ILGetSize(list);
}
LPITEMIDLIST CPidlMgr::GetLastItem(LPCITEMIDLIST list) {
  OV4_TRACE();
  return ILFindLastID(list);
}
LPITEMIDLIST CPidlMgr::Concatenate(LPCITEMIDLIST first, LPCITEMIDLIST second) {
  OV4_TRACE();
  return ILCombine(first, second);
}

// The result is a view into the caller's list with const cast away, so writing through it changes
// that list in place.
BYTE* CPidlMgr::GetDataPointer(LPCITEMIDLIST list) {
  OV4_TRACE();
  return list ? const_cast<BYTE*>(data_of(list)) : nullptr;
}

// Steps from item to item until the zero-size terminator, which is not counted; null and an empty
// list both give 0.
UINT CPidlMgr::GetPidlLength(LPCITEMIDLIST list) {
  OV4_TRACE();
  UINT n = 0;
  for (LPCITEMIDLIST p = list; p && cb_of(p) != 0; p = next_of(p)) ++n;
  return n;
}

// Copies the bytes that lie before the last item. With items of 20 and 30 bytes the last one
// starts at offset 20, so 20 bytes are copied and terminated. A list of one item, or an empty one,
// yields an empty list rather than null.
LPITEMIDLIST CPidlMgr::Truncate(LPCITEMIDLIST list) {
  OV4_TRACE();
  if (!list) return nullptr;
  LPCITEMIDLIST last = ov4item::last_of(list);
  const UINT bytes = last ? UINT(reinterpret_cast<const BYTE*>(last) - reinterpret_cast<const BYTE*>(list)) : 0;
  return new_list(reinterpret_cast<const BYTE*>(list), bytes);
}

// Copies the single item at zero-based index n into a list of its own. The terminator is tested
// only on items being stepped over, so for a list of two items n = 1 gives the second item, n = 2
// an empty list and n = 3 null.
LPITEMIDLIST CPidlMgr::GetSimplePidl(LPCITEMIDLIST list, int n) {
  OV4_TRACE();
  if (!list || n < 0) return nullptr;
  LPCITEMIDLIST p = list;
  for (int i = 0; i < n; ++i) {
    if (cb_of(p) == 0) return nullptr;
    p = next_of(p);
  }
  return new_list(reinterpret_cast<const BYTE*>(p), cb_of(p));
}

// Tests the item that list points at and does not search further; GetPointerToRoot is the one that
// walks the list.
BOOL CPidlMgr::IsOV4Pidl(LPCITEMIDLIST list) {
  OV4_TRACE();
  return has_signature(list);
}

// Describes the last item of the list. The preset 4 is what callers get when the field cannot be
// read.
tagMYPIDLTYPE CPidlMgr::getType(LPCITEMIDLIST list) {
  OV4_TRACE();
  DWORD kind = 4;
  field(ov4item::last_of(list), kKind, kind);
  return tagMYPIDLTYPE(kind);
}

// Reads the item that list points at, not the last one as getType does, so for a longer list the
// caller chooses the item by the pointer it passes. Null and empty lists give LT_NONE.
tagMYLIBRARYTYPE CPidlMgr::GetLibraryType(LPCITEMIDLIST list) {
  OV4_TRACE();
  DWORD library = LT_NONE;
  if (list && cb_of(list) != 0) field(list, kLibrary, library);
  return tagMYLIBRARYTYPE(library);
}

// Like GetLibraryType this looks at the first item, whereas IsFolder and IsLeafOrPrimLight look at
// the last; 5 is the answer when there is nothing to read.
tagMYOBJECTTYPE CPidlMgr::GetObjectType(LPCITEMIDLIST list) {
  OV4_TRACE();
  DWORD object = 5;
  if (list && cb_of(list) != 0) field(list, kObject, object);
  return tagMYOBJECTTYPE(object);
}

// The success of field has to be tested first: object starts at 0, which lies inside the accepted
// range, so an unreadable item would otherwise count as a folder.
BOOL CPidlMgr::IsFolder(LPCITEMIDLIST list) {
  OV4_TRACE();
  DWORD object = 0;
  return field(ov4item::last_of(list), kObject, object) && object <= 2;
}

BOOL CPidlMgr::IsLeafOrPrimLight(LPCITEMIDLIST list) {
  OV4_TRACE();
  DWORD object = 0;
  return field(ov4item::last_of(list), kObject, object) &&
         (object == OT_LEAF || (object >= OT_FIRST_PRIMITIVE_LIGHT && object <= OT_LAST_PRIMITIVE_LIGHT));
}

// Returns the first item that carries the signature, as a pointer into the caller's list and not a
// copy. It must not be freed, and it is null when no item qualifies.
LPITEMIDLIST CPidlMgr::GetPointerToRoot(LPCITEMIDLIST list) {
  OV4_TRACE();
  for (LPCITEMIDLIST p = list; p && cb_of(p) != 0; p = next_of(p))
    if (has_signature(p)) return const_cast<LPITEMIDLIST>(p);
  return nullptr;
}

// Gives the text of the first item and returns FALSE only for a null list. With size 8, a stored
// length of 6 and the text "abc", n is 3: three characters are copied and positions 3 to 5 become
// zero. With size 4 and ten characters, four are copied and nothing terminates them, so callers
// must not assume a terminator.
BOOL CPidlMgr::getItemText(LPCITEMIDLIST list, WCHAR* out, UINT size) {
  OV4_TRACE();
  if (size) out[0] = 0;
  if (!list) return FALSE;
  const std::u16string text = cb_of(list) ? ov4item::wide_text_of(list) : std::u16string();
  DWORD stored = 0;
  field(list, kTextLength, stored);
  const size_t n = std::min<size_t>({size_t(size), size_t(stored), text.size()});
  // A bounded copy: the rest of the count is zeros, no terminator when the count is used up.
  for (size_t i = 0; i < std::min<size_t>(size, stored); ++i) out[i] = i < n ? text[i] : u'\0';
  if (n < size) out[n] = 0;
  return TRUE;
}

// Joins the item texts with backslashes, starting at the signed item so that anything in front of
// it is left out. A list without such an item still returns TRUE, with an empty string.
BOOL CPidlMgr::getPidlPath(LPCITEMIDLIST list, WCHAR* out, UINT size) {
  OV4_TRACE();
  if (size) out[0] = 0;
  if (!list) return FALSE;
  std::u16string path;
  bool first = true;
  for (LPCITEMIDLIST p = GetPointerToRoot(list); p && cb_of(p) != 0; p = next_of(p)) {
    if (!first) path += u'\\';
    first = false;
    DWORD stored = 0;
    field(p, kTextLength, stored);
    const std::u16string text = ov4item::wide_text_of(p);
    path += text.substr(0, std::min<size_t>({size_t(size), size_t(stored), text.size()}));
  }
  // The whole path is cut at the buffer, its terminator included.
  if (size) lstrcpynW(out, path.c_str(), int(std::min<UINT>(size, 0x7FFFFFFF)));
  return TRUE;
}

// Printing is sound even for a null list, because getPidlPath empties the buffer before it tests
// the list.
void CPidlMgr::PrintPidlPath(LPCITEMIDLIST list) {
  OV4_TRACE();
  WCHAR path[MAX_PATH];
  getPidlPath(list, path, MAX_PATH);
  OV4_TRACE_AS(path);
}

// Splits the joined path after its first and second components: "Root\Lib\A\B" gives library "Lib"
// and path "A\B\", or "A\B" when the last item is a leaf. Both buffers must hold MAX_PATH
// characters. A path with no second component returns FALSE and leaves them untouched.
BOOL CPidlMgr::GetLibraryNameAndPath(LPCITEMIDLIST list, WCHAR* library, WCHAR* path) {
  OV4_TRACE();
  if (!GetPointerToRoot(list)) return FALSE;
  WCHAR full[MAX_PATH];
  getPidlPath(list, full, MAX_PATH);
  const std::u16string p = full;
  const size_t first = p.find(u'\\');
  if (first == std::u16string::npos) return FALSE;
  const std::u16string afterRoot = p.substr(first + 1);
  const size_t second = afterRoot.find(u'\\');
  std::u16string inner;
  if (second == std::u16string::npos) {
    lstrcpynW(library, afterRoot.c_str(), MAX_PATH);
  } else {
    lstrcpynW(library, afterRoot.substr(0, second).c_str(), MAX_PATH);
    inner = afterRoot.substr(second + 1);
    DWORD object = 0;
    field(ov4item::last_of(list), kObject, object);
    if (object != OT_LEAF) inner += u'\\';
  }
  lstrcpynW(path, inner.c_str(), MAX_PATH);
  return TRUE;
}

// Sorts null or empty lists after the others and treats two of them as equal. Folders come before
// files, judged by the last item; otherwise the paths decide, ignoring case and compared as cut to
// MAX_PATH.
int CPidlMgr::Compare(LPCITEMIDLIST first, LPCITEMIDLIST second) {
  OV4_TRACE();
  const bool a = first && cb_of(first) != 0, b = second && cb_of(second) != 0;
  if (!a || !b) return a == b ? 0 : (a ? -1 : 1);
  const tagMYPIDLTYPE ka = getType(first), kb = getType(second);
  if (ka == PT_FOLDER && kb == PT_FILE) return -1;
  if (ka == PT_FILE && kb == PT_FOLDER) return 1;
  WCHAR pa[MAX_PATH], pb[MAX_PATH];
  getPidlPath(first, pa, MAX_PATH);
  getPidlPath(second, pb, MAX_PATH);
  const int c = lstrcmpiW(pa, pb);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

BOOL CPidlMgr::getItemStorageType(LPCITEMIDLIST list, WCHAR* out, UINT size) {
  OV4_TRACE();
  if (!list) return FALSE;
  const DWORD library = GetLibraryType(list), object = GetObjectType(list);
  // The string number is the sum of both choices: library 5 with object 1 gives 1 + 40 = 41.
  // Values not listed contribute 0.
  const int base = library == 1 ? 2 : library == 5 ? 1 : library == 7 ? 3 : 0;
  const int offset = object == 0 ? 30 : object == 1 ? 40 : object == 2 ? 50 : object == 4 ? 60 : 0;
  if (size == 0) return TRUE;
  out[0] = 0;
  if (g_pOV4) lstrcpynW(out, g_pOV4->GetOV4String(base + offset, false).Wide(), int(std::min<UINT>(size, 0x7FFFFFFF)));
  return TRUE;
}

BOOL CPidlMgr::GetDateModified(LPCITEMIDLIST list, WCHAR* out, UINT size) {
  OV4_TRACE();
  if (size) out[0] = 0;
  if (!list || cb_of(list) == 0) return FALSE;
  const DWORD object = GetObjectType(list);
  FILETIME written{};
  // Only objects 4 and 1 carry a date here, and a time whose halves are both zero counts as
  // absent.
  if ((object != 4 && object != 1) || !field(list, kTimeLow, written.dwLowDateTime) ||
      !field(list, kTimeHigh, written.dwHighDateTime) || (written.dwLowDateTime == 0 && written.dwHighDateTime == 0))
    return FALSE;
  // The formatting functions print the fields as given, so the stored time has to be made local
  // first.
  FILETIME local{};
  SYSTEMTIME st{};
  if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &st)) return FALSE;
  WCHAR date[MAX_PATH] = {}, time[MAX_PATH] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &st, nullptr, date, MAX_PATH);
  GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &st, nullptr, time, MAX_PATH);
  const std::u16string text = std::u16string(date) + u" " + time;
  if (size) lstrcpynW(out, text.c_str(), int(std::min<UINT>(size, 0x7FFFFFFF)));
  return TRUE;
}

// The first parameter is ignored. The size is computed from the same narrow text, kind and find
// data that write receives, so these arguments must stay alike in both calls. A null text counts
// as empty, and the caller owns the result.
LPITEMIDLIST CPidlMgr::createItem(LPCITEMIDLIST, const WCHAR* text, tagMYPIDLTYPE kind, const WIN32_FIND_DATAW& find,
                                  tagMYLIBRARYTYPE library, tagMYOBJECTTYPE object) {
  OV4_TRACE();
  const std::string narrow = CNKTString(text ? text : u"").Ansi();
  const UINT bytes = ov4item::allocation_size(narrow, kind, find);
  if (!bytes) return nullptr;
  auto* item = static_cast<BYTE*>(CoTaskMemAlloc(bytes));
  if (!item) return nullptr;
  memset(item, 0, bytes);
  ov4item::write(item, bytes, narrow, kind, find, library, object);
  return reinterpret_cast<LPITEMIDLIST>(item);
}
