// Item-ID lists of the content-library namespace.
#include "PidlMgr.h"

#include "LibraryControl.h"
#include "MyOv3Toolkit.h"
#include "NseHelpers.h"
#include "NseTrace.h"
#include "Registration.h"
#include "Settings.h"
#include "ov4_nse3.h"

#include <win32/kernel.h>
#include <win32/messagebox.h>
#include <win32/text.h>
#include <win32/winnls.h>

#include <algorithm>
#include <cstring>
#include <string>

using ov4item::cb_of;
using ov4item::field;
using ov4item::next_of;

namespace {

// `size` counts the ending zero: with 4, "Plants" becomes "Pla". A size of 0 writes nothing, and
// larger sizes are capped because lstrcpynW takes a signed count.
void copy_out(const std::u16string& text, WCHAR* out, UINT size) {
  if (size) lstrcpynW(out, text.c_str(), int(std::min<UINT>(size, 0x7FFFFFFF)));
}

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int compare_times(const FILETIME& a, const FILETIME& b) {
  // Both halves are joined into one 64-bit number, since the low half alone wraps about every
  // seven minutes.
  const unsigned long long x = (unsigned long long)a.dwHighDateTime << 32 | a.dwLowDateTime;
  const unsigned long long y = (unsigned long long)b.dwHighDateTime << 32 | b.dwLowDateTime;
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

CPidlMgr::CPidlMgr() {
  if (FAILED(SHGetMalloc(&m_pMalloc)) || !m_pMalloc) {
    // The manager stays usable in part: allocate_list and createItem return null without the
    // allocator, while the IL functions do not go through this pointer.
    m_pMalloc = nullptr;
    MessageBoxW(nullptr, u"Pidl manager could not be created.", theApp.GetNSEString(70000), MB_OK | MB_ICONERROR);
  }
}

CPidlMgr::~CPidlMgr() {
  if (m_pMalloc) m_pMalloc->Release();
}

// Copies whole items and adds the two zero bytes that end an item-ID list, so 0 bytes give a valid
// empty list. The memory comes from the shell's allocator, which is what Delete frees to; the
// caller owns the result.
LPITEMIDLIST CPidlMgr::allocate_list(const BYTE* items, UINT bytes) {
  if (!m_pMalloc) return nullptr;
  auto* out = static_cast<BYTE*>(m_pMalloc->Alloc(bytes + 2));
  if (!out) return nullptr;
  if (bytes) std::memcpy(out, items, bytes);
  std::memset(out + bytes, 0, 2);
  return reinterpret_cast<LPITEMIDLIST>(out);
}

// ILFree accepts null, so callers may delete a list without testing it first.
void CPidlMgr::Delete(LPITEMIDLIST list) { ILFree(list); }
LPITEMIDLIST CPidlMgr::GetNextItem(LPCITEMIDLIST list) { return list ? ILGetNext(list) : nullptr; }
LPITEMIDLIST CPidlMgr::Copy(LPCITEMIDLIST list) { return ILClone(list); }
UINT CPidlMgr::GetSize(LPCITEMIDLIST list) { return ILGetSize(list); }
// The result points into `list`: it must not be deleted and is good only as long as the list
// lives. Copy and Concatenate, in contrast, return new lists that the caller must delete.
LPITEMIDLIST CPidlMgr::GetLastItem(LPCITEMIDLIST list) { return ILFindLastID(list); }
LPITEMIDLIST CPidlMgr::Concatenate(LPCITEMIDLIST first, LPCITEMIDLIST second) { return ILCombine(first, second); }

BYTE* CPidlMgr::GetDataPointer(LPCITEMIDLIST list) {
  if (!list || cb_of(list) == 0) return nullptr;
  return const_cast<BYTE*>(ov4item::data_of(list));
}

UINT CPidlMgr::GetPidlLength(LPCITEMIDLIST list) {
  UINT n = 0;
  for (LPCITEMIDLIST p = list; p && cb_of(p) != 0; p = next_of(p)) ++n;
  return n;
}

// The last item's distance from the start is the number of bytes to keep. With items of 20 and 30
// bytes, the last begins at 20, so the first 20 bytes are copied and ended anew. A list of one
// item gives an empty list, not null.
LPITEMIDLIST CPidlMgr::Truncate(LPCITEMIDLIST list) {
  if (!list) return nullptr;
  LPCITEMIDLIST last = ov4item::last_of(list);
  const UINT bytes = last ? UINT(reinterpret_cast<const BYTE*>(last) - reinterpret_cast<const BYTE*>(list)) : 0;
  return allocate_list(reinterpret_cast<const BYTE*>(list), bytes);
}

// Counts from 0. The end mark is tested before each step, so an index past the last item gives
// null instead of walking beyond the list.
LPITEMIDLIST CPidlMgr::GetSimplePidl(LPCITEMIDLIST list, int i) {
  if (!list || i < 0) return nullptr;
  LPCITEMIDLIST p = list;
  for (int k = 0; k < i; ++k) {
    if (cb_of(p) == 0) return nullptr;
    p = next_of(p);
  }
  if (cb_of(p) == 0) return nullptr;
  return allocate_list(reinterpret_cast<const BYTE*>(p), cb_of(p));
}

MYPIDLTYPE CPidlMgr::getType(LPCITEMIDLIST list) {
  // This value stays when the last item holds no readable kind.
  DWORD kind = 4;
  field(ov4item::last_of(list), ov4item::kKind, kind);
  return MYPIDLTYPE(kind);
}

// Looks at the very item it is given, unlike getType and IsFolder, which go to the last one. A
// caller with a whole list must pass its last item, or the answer is about the first.
MYOBJECTTYPE CPidlMgr::GetObjectType(LPCITEMIDLIST item) {
  DWORD object = OT_NONE;
  if (item && cb_of(item) != 0) field(item, ov4item::kObject, object);
  return MYOBJECTTYPE(object);
}

MYLIBRARYTYPE CPidlMgr::GetLibraryType(LPCITEMIDLIST item) {
  DWORD library = LT_NONE;
  if (item && cb_of(item) != 0) field(item, ov4item::kLibrary, library);
  return MYLIBRARYTYPE(library);
}

BOOL CPidlMgr::IsOV4Pidl(LPCITEMIDLIST item) { return ov4item::has_signature(item); }

BOOL CPidlMgr::IsFolder(LPCITEMIDLIST list) {
  DWORD object = 0;
  // Relies on the numeric order of the object types: whatever is numbered up to OT_FOLDER counts
  // as a folder. Keep this in mind when adding a type.
  return field(ov4item::last_of(list), ov4item::kObject, object) && object <= OT_FOLDER;
}

// An absolute list starts with the shell's own items, such as those leading to the namespace's
// junction; the first item with the signature ends that part. The result points into `list`, so it
// must not be deleted.
LPITEMIDLIST CPidlMgr::GetPointerToRoot(LPCITEMIDLIST list) {
  for (LPCITEMIDLIST p = list; p && cb_of(p) != 0; p = next_of(p))
    if (ov4item::has_signature(p)) return const_cast<LPITEMIDLIST>(p);
  return nullptr;
}

LPITEMIDLIST CPidlMgr::createItem(LPCITEMIDLIST parent, const WCHAR* text, MYPIDLTYPE kind, const WIN32_FIND_DATAW& find,
                                  MYLIBRARYTYPE contentType, MYOBJECTTYPE objectType) {
  if (!m_pMalloc) return nullptr;
  const std::string narrow = CNKTString(text ? text : u"").Ansi();
  // The size and the later write must be given the same text, kind and find data, or the item
  // would not match its allocation.
  const UINT bytes = ov4item::allocation_size(narrow, kind, find);
  if (!bytes) return nullptr;
  auto* item = static_cast<BYTE*>(m_pMalloc->Alloc(bytes));
  if (!item) return nullptr;
  std::memset(item, 0, bytes);
  ov4item::write(item, bytes, narrow, kind, find, contentType, objectType);
  // An entry's date is its own inside the library, not the library file's.
  if (objectType == OT_LEAF) {
    FILETIME time{};
    // The item must be fully written by now, because its date is looked up through the absolute
    // list of parent and item. If no date is found, the time stays zero, which GetDateModified
    // takes as no date. The combined list serves only this lookup.
    LPITEMIDLIST combined = Concatenate(parent, reinterpret_cast<LPITEMIDLIST>(item));
    if (combined) CLibraryControl::GetItemData(combined, &time, 1);
    ov4item::set_time(item, time);
    Delete(combined);
  }
  return reinterpret_cast<LPITEMIDLIST>(item);
}

BOOL CPidlMgr::getItemText(LPCITEMIDLIST item, WCHAR* out, UINT size, BOOL translate) {
  if (!item) return FALSE;
  if (size) out[0] = 0;
  DWORD stored = 0;
  // An item whose stored lengths do not fit still gives TRUE, with an empty text.
  if (!ov4item::lengths_fit(item) || !field(item, ov4item::kTextLength, stored)) return TRUE;
  const std::u16string text = ov4item::wide_text_of(item);
  // At most min(text length, size) characters: the zero goes with them when they cover it.
  const size_t count = std::min<size_t>(stored, size);
  for (size_t i = 0; i < count; ++i) out[i] = i < text.size() ? text[i] : u'\0';
  if (translate) {
    const DWORD object = GetObjectType(item);
    // Root folders are left out: only the names of libraries, folders and entries go through the
    // dictionary.
    if (object == OT_LIBRARY || object == OT_FOLDER || object == OT_LEAF) TranslateContentName(item, out, size);
  }
  return TRUE;
}

BOOL CPidlMgr::TranslateContentName(LPCITEMIDLIST, WCHAR* text, UINT size) {
  CNKTContentDictionary* dictionary = theApp.GetTranslationDictionary();
  // TRUE here means that nothing was to be done, FALSE below that the dictionary has no such name.
  // The text is unchanged in both cases.
  if (GetUserDWORDValue(u"TranslateContentNames", 1) == 0 || !dictionary) return TRUE;
  std::u16string key;
  // The size bounds the loop because getItemText may pass a full buffer that has no ending zero.
  for (UINT i = 0; i < size && text[i]; ++i) key += text[i];
  const CNKTString translated = dictionary->Lookup(key.c_str());
  if (translated.IsEmpty()) return FALSE;
  copy_out(translated.Wide(), text, size);
  return TRUE;
}

// Joins the names from the first item of this namespace to the last, for example
// "Plants\MyLib\Trees\Oak"; the shell's items before it are skipped. A list without items of this
// namespace gives TRUE and an empty path. Callers that go on to parse the path or find a file by
// it pass FALSE for `translate`, since translated names are for display.
BOOL CPidlMgr::getPidlPath(LPCITEMIDLIST list, WCHAR* out, UINT size, BOOL translate) {
  if (!list) return FALSE;
  std::u16string path;
  bool first = true;
  for (LPCITEMIDLIST p = GetPointerToRoot(list); p && cb_of(p) != 0; p = next_of(p)) {
    // One character more than getItemText is told of: it may fill all MAX_PATH characters without
    // a zero, and this last one then ends the text.
    WCHAR text[MAX_PATH + 1] = {};
    getItemText(p, text, MAX_PATH, translate);
    if (!first) path += u'\\';
    first = false;
    path += text;
  }
  if (size) out[0] = 0;
  copy_out(path, out, size);
  return TRUE;
}

BOOL CPidlMgr::getItemStorageType(LPCITEMIDLIST item, WCHAR* out, UINT size) {
  if (!item) return FALSE;
  const DWORD library = GetLibraryType(item), object = GetObjectType(item);
  // The string's number is the sum of a content part and an object part: a plant folder has 1 + 50
  // = 51, a material library 0 + 40 = 40.
  const int base = library == LT_LIGHTS ? 2 : library == LT_PLANTS ? 1 : library == LT_ROOTFILE1 ? 3 : 0;
  const int offset = object == OT_ROOTFOLDER ? 30 : object == OT_LIBRARY ? 40 : object == OT_FOLDER ? 50 : object == OT_LEAF ? 60 : 0;
  copy_out(theApp.GetNSEString(base + offset), out, size);
  return TRUE;
}

BOOL CPidlMgr::GetDateModified(LPCITEMIDLIST item, FILETIME* time) {
  if (!item || !time || cb_of(item) == 0) return FALSE;
  const DWORD object = GetObjectType(item);
  FILETIME stored{};
  // Only libraries and entries carry a date. A stored time of zero means that none was found when
  // the item was made.
  if ((object != OT_LIBRARY && object != OT_LEAF) || !field(item, ov4item::kTimeLow, stored.dwLowDateTime) ||
      !field(item, ov4item::kTimeHigh, stored.dwHighDateTime) || (stored.dwLowDateTime == 0 && stored.dwHighDateTime == 0))
    return FALSE;
  return FileTimeToLocalFileTime(&stored, time);
}

BOOL CPidlMgr::GetDateModified(LPCITEMIDLIST item, WCHAR* out, UINT size) {
  if (size) out[0] = 0;
  FILETIME local{};
  SYSTEMTIME st{};
  if (!GetDateModified(item, &local) || !FileTimeToSystemTime(&local, &st)) return FALSE;
  WCHAR date[MAX_PATH] = {}, time[MAX_PATH] = {};
  // The flag keeps to the locale's standard formats, leaving out the user's own changes to them.
  GetDateFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &st, nullptr, date, MAX_PATH);
  GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &st, nullptr, time, MAX_PATH);
  copy_out(std::u16string(date) + u" " + time, out, size);
  return TRUE;
}

// The first name, the content root, is dropped, the second is the library and the rest is the path
// inside it. "Plants\MyLib\Trees\Oak" gives "MyLib" and "Trees\Oak" for an entry; the folder
// "Plants\MyLib\Trees" gives "Trees\", and the library itself an empty path. A content root alone
// gives FALSE and leaves both buffers untouched. Each buffer must hold MAX_PATH characters.
BOOL CPidlMgr::GetLibraryNameAndPath(LPCITEMIDLIST list, WCHAR* library, WCHAR* path) {
  if (!GetPointerToRoot(list)) return FALSE;
  WCHAR full[MAX_PATH] = {};
  getPidlPath(list, full, MAX_PATH, FALSE);
  const std::u16string p = full;
  const size_t first = p.find(u'\\');
  if (first == std::u16string::npos) return FALSE;
  const size_t second = p.find(u'\\', first + 1);
  std::u16string inner;
  copy_out(p.substr(first + 1, second == std::u16string::npos ? std::u16string::npos : second - first - 1), library,
           MAX_PATH);
  if (second != std::u16string::npos) {
    inner = p.substr(second + 1);
    if (GetObjectType(ov4item::last_of(list)) != OT_LEAF) inner += u'\\';
  }
  copy_out(inner, path, MAX_PATH);
  return TRUE;
}

LPITEMIDLIST CPidlMgr::GetPidlFromPath(const WCHAR* path, BOOL makeEntry) {
  if (!path) return nullptr;
  const std::u16string prefix = std::u16string(kJunctionPath) + u"\\";
  std::u16string full = path;
  // Paths are taken with or without the junction in front. Afterwards there is at least the
  // prefix's backslash, so the search for the last one below cannot fail.
  if (full.compare(0, prefix.size(), prefix) != 0) full = prefix + full;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
  // The text is passed by value because ParseDisplayName wants a buffer it may write to.
  auto parse = [&](std::u16string text) -> LPITEMIDLIST {
    LPITEMIDLIST list = nullptr;
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr))) return nullptr;
    return list;
  };
  LPITEMIDLIST result = parse(full);
  if (!result && makeEntry) {
    const size_t slash = full.rfind(u'\\');
    // The entry does not exist yet, so its folder is parsed instead and an item is made for the
    // name. Only a list results; nothing is written to a library. The new item takes over the
    // folder's library type.
    if (LPITEMIDLIST folder = parse(full.substr(0, slash))) {
      std::u16string name = full.substr(slash + 1);
      const size_t dot = name.rfind(u'.');
      // The text from the last dot on is taken as an extension: "Oak.mat" becomes the entry "Oak".
      if (dot != std::u16string::npos) name.resize(dot);
      WIN32_FIND_DATAW none{};
      LPITEMIDLIST entry = createItem(folder, name.c_str(), PT_FILE, none, GetLibraryType(ov4item::last_of(folder)), OT_LEAF);
      // Concatenate makes a list of its own, so both parts are freed after it.
      if (entry) result = Concatenate(folder, entry);
      Delete(entry);
      Delete(folder);
    }
  }
  desktop->Release();
  return result;
}

int CPidlMgr::Compare(LPARAM column, LPCITEMIDLIST first, LPCITEMIDLIST second) {
  LPCITEMIDLIST a = ov4item::last_of(first), b = ov4item::last_of(second);
  if (!a || !b) return 1;
  const MYPIDLTYPE ka = getType(first), kb = getType(second);
  // Folders come before files whatever the column is, so the texts are compared only within the
  // same kind.
  if (ka == PT_FOLDER && kb == PT_FILE) return -1;
  if (ka == PT_FILE && kb == PT_FOLDER) return 1;
  WCHAR ta[MAX_PATH] = {}, tb[MAX_PATH] = {};
  // The shell may put flags in the upper half of the value; only the lower 16 bits are the column.
  switch (column & 0xFFFF) {
    case 0:
      // Translated names are compared, so the order agrees with the names on display.
      getPidlPath(first, ta, MAX_PATH, TRUE);
      getPidlPath(second, tb, MAX_PATH, TRUE);
      return sign(lstrcmpiW(ta, tb));
    case 2:
      getItemStorageType(a, ta, MAX_PATH);
      getItemStorageType(b, tb, MAX_PATH);
      return sign(lstrcmpiW(ta, tb));
    case 3: {
      // An item without a date leaves its time at zero and so sorts before those with one.
      FILETIME fa{}, fb{};
      GetDateModified(a, &fa);
      GetDateModified(b, &fb);
      return compare_times(fa, fb);
    }
    case 4:
      // The first item alone decides what is compared. Library paths are searched for through the
      // toolkit and botanical names are read from the plants, so this column costs more than the
      // others. Items without such a text compare as empty.
      if (GetObjectType(a) == OT_LIBRARY) {
        GetPathToLibrary(first, ta, MAX_PATH);
        GetPathToLibrary(second, tb, MAX_PATH);
      } else {
        GetBotanicalName(first, ta);
        GetBotanicalName(second, tb);
      }
      return sign(lstrcmpiW(ta, tb));
    default:
      return 0;
  }
}

BOOL CPidlMgr::GetPathToLibrary(LPCITEMIDLIST list, WCHAR* out, UINT length) {
  if (!out || !length) return FALSE;
  // Emptied first, so a caller that ignores the result, as Compare does, finds an empty text after
  // a failure.
  out[0] = 0;
  WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
  if (!GetLibraryNameAndPath(list, library, path)) return FALSE;
  const DWORD type = GetLibraryType(ov4item::last_of(list));
  // Types other than lights and plants are looked for as material libraries: "MyLib" becomes
  // "MyLib.mlib".
  const WCHAR* extension = type == LT_LIGHTS ? u".llib" : type == LT_PLANTS ? u".plib" : u".mlib";
  WCHAR found[MAX_PATH] = {};
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  if (!toolkit || !toolkit->Ov4FindLibraryFile((std::u16string(library) + extension).c_str(), found)) return FALSE;
  copy_out(found, out, length);
  return TRUE;
}

void CPidlMgr::PrintPidlPath(LPCITEMIDLIST list) {
  if (!NseTraceLog().IsEnabled()) return;
  WCHAR path[MAX_PATH] = {};
  getPidlPath(list, path, MAX_PATH, FALSE);
  NSE_TRACE();
}

// The string numbers are those that getItemStorageType uses as its content part: 0 materials, 1
// plants, 2 lights. An unknown type gives an empty name here, whereas GetPathToContentRoot falls
// back to materials.
CNKTString GetRootFolderName(int type) {
  switch (type) {
    case LT_MATERIALS: return theApp.GetNSEString(0);
    case LT_LIGHTS: return theApp.GetNSEString(2);
    case LT_PLANTS: return theApp.GetNSEString(1);
    default: return CNKTString();
  }
}

// No size is passed, so the caller's buffer must hold the whole path in the ANSI code page with
// its zero; GetSavedLocation gives it twice MAX_PATH bytes.
BOOL GetPathToContentRoot(char* out, int type) {
  const int id = type == LT_LIGHTS ? 2 : type == LT_PLANTS ? 1 : 0;
  const CNKTString path = CNKTString(kJunctionPath) + u"\\" + theApp.GetNSEString(id);
  const std::string narrow = path.Ansi();
  std::memcpy(out, narrow.c_str(), narrow.size() + 1);
  return TRUE;
}

// The path starts at the content root, so the new list is relative to the namespace's root folder,
// not to the desktop. The caller owns it. Null is returned when the path no longer parses, for
// example because the item is gone.
LPITEMIDLIST GetRefreshedPidl(LPCITEMIDLIST list) {
  CPidlMgr pidls;
  WCHAR path[MAX_PATH * 4] = {};
  if (!list || !pidls.getPidlPath(list, path, MAX_PATH * 4, FALSE)) return nullptr;
  // A new root folder of the namespace, made as the shell makes it, parses the path afresh.
  IClassFactory* factory = nullptr;
  // The factory is asked for in this module directly, without a lookup of the class in the
  // registry.
  if (FAILED(NseAtlModule().GetClassObject(CLSID_Ov4Nse3Junction, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
    return nullptr;
  IShellFolder* root = nullptr;
  const HRESULT made = factory->CreateInstance(nullptr, IID_IShellFolder, reinterpret_cast<void**>(&root));
  factory->Release();
  if (FAILED(made) || !root) return nullptr;
  LPITEMIDLIST parsed = nullptr;
  if (FAILED(root->ParseDisplayName(nullptr, nullptr, path, nullptr, &parsed, nullptr))) parsed = nullptr;
  root->Release();
  return parsed;
}
