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

// Data offsets of an item's fields.
constexpr UINT kSignature = 0, kKind = 12, kLibrary = 16, kObject = 20, kSizeHigh = 24, kSizeLow = 28,
               kAttributes = 32, kTimeLow = 36, kTimeHigh = 40, kTextLength = 44, kTypeLength = 48, kText = 52;
const char16_t kSignatureText[5] = {u'*', u'Q', u'X', u'*', 0};

UINT cb_of(LPCITEMIDLIST item) {
  USHORT cb = 0;
  memcpy(&cb, item, sizeof cb);
  return cb;
}

LPCITEMIDLIST next_of(LPCITEMIDLIST item) {
  return reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE*>(item) + cb_of(item));
}

// The data bytes of an item that its size covers.
UINT data_size(LPCITEMIDLIST item) {
  const UINT cb = cb_of(item);
  return cb > 2 ? cb - 2 : 0;
}
const BYTE* data_of(LPCITEMIDLIST item) { return reinterpret_cast<const BYTE*>(item) + 2; }

// A 32-bit field of the item, when the item holds it.
bool field(LPCITEMIDLIST item, UINT offset, DWORD& out) {
  if (!item || offset + 4 > data_size(item)) return false;
  memcpy(&out, data_of(item) + offset, 4);
  return true;
}

bool has_signature(LPCITEMIDLIST item) {
  return item && cb_of(item) != 0 && data_size(item) >= sizeof kSignatureText &&
         memcmp(data_of(item) + kSignature, kSignatureText, sizeof kSignatureText) == 0;
}

LPCITEMIDLIST last_item(LPCITEMIDLIST list) {
  if (!list || cb_of(list) == 0) return nullptr;
  LPCITEMIDLIST last = list;
  for (LPCITEMIDLIST p = next_of(list); cb_of(p) != 0; p = next_of(p)) last = p;
  return last;
}

// The item's text as stored (8-bit, up to its zero), within the item and its stored length.
std::string item_text(LPCITEMIDLIST item) {
  DWORD stored = 0;
  if (!field(item, kTextLength, stored) || data_size(item) <= kText) return std::string();
  const UINT room = data_size(item) - kText;
  const char* text = reinterpret_cast<const char*>(data_of(item) + kText);
  size_t n = 0;
  while (n < room && n < stored && text[n]) ++n;
  return std::string(text, n);
}

std::u16string wide_text(LPCITEMIDLIST item) {
  const std::string narrow = item_text(item);
  if (narrow.empty()) return std::u16string();
  const int n = MultiByteToWideChar(CP_ACP, 0, narrow.data(), int(narrow.size()), nullptr, 0);
  std::u16string wide(size_t(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, narrow.data(), int(narrow.size()), wide.data(), n);
  return wide;
}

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

BYTE* CPidlMgr::GetDataPointer(LPCITEMIDLIST list) {
  OV4_TRACE();
  return list ? const_cast<BYTE*>(data_of(list)) : nullptr;
}

UINT CPidlMgr::GetPidlLength(LPCITEMIDLIST list) {
  OV4_TRACE();
  UINT n = 0;
  for (LPCITEMIDLIST p = list; p && cb_of(p) != 0; p = next_of(p)) ++n;
  return n;
}

LPITEMIDLIST CPidlMgr::Truncate(LPCITEMIDLIST list) {
  OV4_TRACE();
  if (!list) return nullptr;
  LPCITEMIDLIST last = last_item(list);
  const UINT bytes = last ? UINT(reinterpret_cast<const BYTE*>(last) - reinterpret_cast<const BYTE*>(list)) : 0;
  return new_list(reinterpret_cast<const BYTE*>(list), bytes);
}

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

BOOL CPidlMgr::IsOV4Pidl(LPCITEMIDLIST list) {
  OV4_TRACE();
  return has_signature(list);
}

tagMYPIDLTYPE CPidlMgr::getType(LPCITEMIDLIST list) {
  OV4_TRACE();
  DWORD kind = 4;
  field(last_item(list), kKind, kind);
  return tagMYPIDLTYPE(kind);
}

tagMYLIBRARYTYPE CPidlMgr::GetLibraryType(LPCITEMIDLIST list) {
  OV4_TRACE();
  DWORD library = LT_NONE;
  if (list && cb_of(list) != 0) field(list, kLibrary, library);
  return tagMYLIBRARYTYPE(library);
}

tagMYOBJECTTYPE CPidlMgr::GetObjectType(LPCITEMIDLIST list) {
  OV4_TRACE();
  DWORD object = 5;
  if (list && cb_of(list) != 0) field(list, kObject, object);
  return tagMYOBJECTTYPE(object);
}

BOOL CPidlMgr::IsFolder(LPCITEMIDLIST list) {
  OV4_TRACE();
  DWORD object = 0;
  return field(last_item(list), kObject, object) && object <= 2;
}

BOOL CPidlMgr::IsLeafOrPrimLight(LPCITEMIDLIST list) {
  OV4_TRACE();
  DWORD object = 0;
  return field(last_item(list), kObject, object) &&
         (object == OT_LEAF || (object >= OT_FIRST_PRIMITIVE_LIGHT && object <= OT_LAST_PRIMITIVE_LIGHT));
}

LPITEMIDLIST CPidlMgr::GetPointerToRoot(LPCITEMIDLIST list) {
  OV4_TRACE();
  for (LPCITEMIDLIST p = list; p && cb_of(p) != 0; p = next_of(p))
    if (has_signature(p)) return const_cast<LPITEMIDLIST>(p);
  return nullptr;
}

BOOL CPidlMgr::getItemText(LPCITEMIDLIST list, WCHAR* out, UINT size) {
  OV4_TRACE();
  if (size) out[0] = 0;
  if (!list) return FALSE;
  const std::u16string text = cb_of(list) ? wide_text(list) : std::u16string();
  DWORD stored = 0;
  field(list, kTextLength, stored);
  const size_t n = std::min<size_t>({size_t(size), size_t(stored), text.size()});
  // A bounded copy: the rest of the count is zeros, no terminator when the count is used up.
  for (size_t i = 0; i < std::min<size_t>(size, stored); ++i) out[i] = i < n ? text[i] : u'\0';
  if (n < size) out[n] = 0;
  return TRUE;
}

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
    const std::u16string text = wide_text(p);
    path += text.substr(0, std::min<size_t>({size_t(size), size_t(stored), text.size()}));
  }
  // The whole path is cut at the buffer, its terminator included.
  if (size) lstrcpynW(out, path.c_str(), int(std::min<UINT>(size, 0x7FFFFFFF)));
  return TRUE;
}

void CPidlMgr::PrintPidlPath(LPCITEMIDLIST list) {
  OV4_TRACE();
  WCHAR path[MAX_PATH];
  getPidlPath(list, path, MAX_PATH);
  OV4_TRACE_AS(path);
}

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
    field(last_item(list), kObject, object);
    if (object != OT_LEAF) inner += u'\\';
  }
  lstrcpynW(path, inner.c_str(), MAX_PATH);
  return TRUE;
}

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
  if ((object != 4 && object != 1) || !field(list, kTimeLow, written.dwLowDateTime) ||
      !field(list, kTimeHigh, written.dwHighDateTime) || (written.dwLowDateTime == 0 && written.dwHighDateTime == 0))
    return FALSE;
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

LPITEMIDLIST CPidlMgr::createItem(LPCITEMIDLIST, const WCHAR* text, tagMYPIDLTYPE kind, const WIN32_FIND_DATAW& find,
                                  tagMYLIBRARYTYPE library, tagMYOBJECTTYPE object) {
  OV4_TRACE();
  const char* type = kind == PT_ROOT ? "Root" : kind == PT_FOLDER ? "Folder" : "File";
  const std::string narrow = CNKTString(text ? text : u"").Ansi();
  const UINT typeLength = UINT(strlen(type));
  UINT n = UINT(narrow.size() + 1) + typeLength + 1;
  // A root item keeps room for the find data's names; that room stays zero.
  if (kind == PT_ROOT) n += UINT(lstrlenW(find.cFileName) + 1) + UINT(lstrlenW(find.cAlternateFileName) + 1);
  if (n + 56 > 0xFFFF) return nullptr;
  auto* item = static_cast<BYTE*>(CoTaskMemAlloc(n + 62));
  if (!item) return nullptr;
  memset(item, 0, n + 62);
  const USHORT cb = USHORT(n + 56);
  memcpy(item, &cb, 2);
  BYTE* data = item + 2;
  auto put = [&](UINT offset, DWORD v) { memcpy(data + offset, &v, 4); };
  memcpy(data + kSignature, kSignatureText, sizeof kSignatureText);
  put(kKind, DWORD(kind));
  put(kTextLength, DWORD(narrow.size() + 1));
  put(kLibrary, DWORD(library));
  put(kObject, DWORD(object));
  memcpy(data + kText, narrow.c_str(), narrow.size() + 1);
  put(kTypeLength, typeLength);
  memcpy(data + kText + narrow.size() + 1, type, typeLength);
  put(kSizeHigh, find.nFileSizeHigh);
  put(kSizeLow, find.nFileSizeLow);
  put(kAttributes, find.dwFileAttributes);
  put(kTimeLow, find.ftLastWriteTime.dwLowDateTime);
  put(kTimeHigh, find.ftLastWriteTime.dwHighDateTime);
  return reinterpret_cast<LPITEMIDLIST>(item);
}
