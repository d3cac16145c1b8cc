#pragma once
// The record every item of the content-library namespace carries, shared by the extension (its only
// writer) and every module that reads its item-ID lists. An item is its 16-bit size `cb` followed
// by the data below, all integers 32-bit little-endian, offsets from the start of the data:
//
//   0 signature "*QX*" (UTF-16) and its zero   12 kind (MYPIDLTYPE)   16 content type (MYLIBRARYTYPE)
//   20 object type (MYOBJECTTYPE)   24 size high   28 size low   32 attributes   36 time low
//   40 time high (a UTC FILETIME)   44 text length (bytes with the zero)   48 type-word length
//   52 text (ANSI code page, zero-terminated), then the type word ("Root", "Folder", "File", no
//   zero), then 3 zero bytes. `cb` = 58 + strlen(text) + strlen(type word).
//
// Lists arrive from other processes (drag and drop, the shell), so every reader here stays inside
// the size the item gives, and an item whose text and type word do not fit inside it is no item of
// this namespace: it has no signature and no text.
#include <win32/files.h>
#include <win32/shell.h>
#include <windows.h>

#include <cstring>
#include <string>

enum tagMYPIDLTYPE : int { PT_ROOT = 0, PT_FOLDER = 1, PT_FILE = 2 };
enum tagMYLIBRARYTYPE : int {
  LT_MATERIALS = 0,
  LT_LIGHTS = 1,
  LT_OBJECTS = 2,
  LT_CONTENT = 4,
  LT_PLANTS = 5,
  LT_FAVORITES = 6,
  LT_ROOTFILE1 = 7,
  LT_ROOTFILE2 = 8,
  LT_IMAGES = 9,
  LT_NONE = 255
};
enum tagMYOBJECTTYPE : int {
  OT_ROOTFOLDER = 0,
  OT_LIBRARY = 1,
  OT_FOLDER = 2,
  OT_LEAF = 4,
  OT_NONE = 5,  // never stored: what a null or empty item answers
  OT_FIRST_PRIMITIVE_LIGHT = 16,
  OT_LAST_PRIMITIVE_LIGHT = 23
};
using MYPIDLTYPE = tagMYPIDLTYPE;
using MYLIBRARYTYPE = tagMYLIBRARYTYPE;
using MYOBJECTTYPE = tagMYOBJECTTYPE;

// One item's record as read from its bytes.
struct MYPIDLDATA {
  DWORD type = 0;  // MYPIDLTYPE as stored
  DWORD libraryType = 0;
  DWORD objectType = 0;
  DWORD sizeHigh = 0, sizeLow = 0;
  DWORD attributes = 0;
  FILETIME time{};
  std::string text;      // up to its zero, within its stored length
  std::string typeWord;  // as stored
};

namespace ov4item {

constexpr UINT kSignature = 0, kKind = 12, kLibrary = 16, kObject = 20, kSizeHigh = 24, kSizeLow = 28,
               kAttributes = 32, kTimeLow = 36, kTimeHigh = 40, kTextLength = 44, kTypeLength = 48, kText = 52;
constexpr UINT kPadding = 3;
inline constexpr char16_t kSignatureText[5] = {u'*', u'Q', u'X', u'*', 0};

inline UINT cb_of(LPCITEMIDLIST item) {
  USHORT cb = 0;
  std::memcpy(&cb, item, sizeof cb);
  return cb;
}
inline LPCITEMIDLIST next_of(LPCITEMIDLIST item) {
  return reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE*>(item) + cb_of(item));
}
// The data bytes that the item's size covers.
inline UINT data_size(LPCITEMIDLIST item) {
  const UINT cb = cb_of(item);
  return cb > 2 ? cb - 2 : 0;
}
inline const BYTE* data_of(LPCITEMIDLIST item) { return reinterpret_cast<const BYTE*>(item) + 2; }

// A 32-bit field, when the item holds it.
inline bool field(LPCITEMIDLIST item, UINT offset, DWORD& out) {
  if (!item || offset + 4 > data_size(item)) return false;
  std::memcpy(&out, data_of(item) + offset, 4);
  return true;
}

// The text and the type word lie inside the item (checked in 64 bits: the lengths are anyone's).
inline bool lengths_fit(LPCITEMIDLIST item) {
  DWORD text = 0, type = 0;
  if (!field(item, kTextLength, text) || !field(item, kTypeLength, type)) return false;
  return static_cast<unsigned long long>(kText) + text + type <= data_size(item);
}

inline bool has_signature(LPCITEMIDLIST item) {
  return item && cb_of(item) != 0 && data_size(item) >= sizeof kSignatureText &&
         std::memcmp(data_of(item) + kSignature, kSignatureText, sizeof kSignatureText) == 0 && lengths_fit(item);
}

// The stored text up to its zero; empty for an item whose lengths do not fit.
inline std::string text_of(LPCITEMIDLIST item) {
  if (!item || !lengths_fit(item)) return std::string();
  DWORD stored = 0;
  field(item, kTextLength, stored);
  const char* text = reinterpret_cast<const char*>(data_of(item) + kText);
  size_t n = 0;
  while (n < stored && text[n]) ++n;
  return std::string(text, n);
}

// The stored text in the system's code page, widened.
inline std::u16string wide_text_of(LPCITEMIDLIST item) {
  const std::string narrow = text_of(item);
  if (narrow.empty()) return std::u16string();
  const int n = MultiByteToWideChar(CP_ACP, 0, narrow.data(), int(narrow.size()), nullptr, 0);
  std::u16string wide(size_t(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, narrow.data(), int(narrow.size()), wide.data(), n);
  return wide;
}

// The last item of a list; null for an empty list.
inline LPCITEMIDLIST last_of(LPCITEMIDLIST list) {
  if (!list || cb_of(list) == 0) return nullptr;
  LPCITEMIDLIST last = list;
  for (LPCITEMIDLIST p = next_of(list); cb_of(p) != 0; p = next_of(p)) last = p;
  return last;
}

// The whole record of an item that carries the signature; false for anything else.
inline bool read(LPCITEMIDLIST item, MYPIDLDATA& out) {
  if (!has_signature(item)) return false;
  DWORD textLength = 0, typeLength = 0;
  field(item, kKind, out.type);
  field(item, kLibrary, out.libraryType);
  field(item, kObject, out.objectType);
  field(item, kSizeHigh, out.sizeHigh);
  field(item, kSizeLow, out.sizeLow);
  field(item, kAttributes, out.attributes);
  field(item, kTimeLow, out.time.dwLowDateTime);
  field(item, kTimeHigh, out.time.dwHighDateTime);
  field(item, kTextLength, textLength);
  field(item, kTypeLength, typeLength);
  out.text = text_of(item);
  out.typeWord.assign(reinterpret_cast<const char*>(data_of(item) + kText + textLength), typeLength);
  return true;
}

inline const char* type_word(MYPIDLTYPE kind) { return kind == PT_ROOT ? "Root" : kind == PT_FOLDER ? "Folder" : "File"; }

// Bytes of the allocation for an item: its `cb` plus the list terminator and slack, all zero. A
// root item also reserves (zero, unused) room for the find record's two names. 0 when the item
// would not fit a 16-bit size.
inline UINT allocation_size(const std::string& text, MYPIDLTYPE kind, const WIN32_FIND_DATAW& find) {
  unsigned long long c = text.size() + 1 + std::strlen(type_word(kind)) + 1;
  if (kind == PT_ROOT) {
    auto len = [](const WCHAR* s, size_t cap) {
      size_t n = 0;
      while (n < cap && s[n]) ++n;
      return n;
    };
    c += len(find.cFileName, MAX_PATH) + 1 + len(find.cAlternateFileName, 14) + 1;
  }
  return c + 56 > 0xFFFF ? 0 : UINT(c + 62);
}

// Writes one item, field by field, into a zeroed block of allocation_size bytes.
inline void write(BYTE* block, UINT allocation, const std::string& text, MYPIDLTYPE kind, const WIN32_FIND_DATAW& find,
                  MYLIBRARYTYPE library, MYOBJECTTYPE object) {
  const USHORT cb = USHORT(allocation - 6);
  std::memcpy(block, &cb, 2);
  BYTE* data = block + 2;
  auto put = [&](UINT offset, DWORD v) { std::memcpy(data + offset, &v, 4); };
  const char* word = type_word(kind);
  const DWORD wordLength = DWORD(std::strlen(word));
  std::memcpy(data + kSignature, kSignatureText, sizeof kSignatureText);
  put(kKind, DWORD(kind));
  put(kLibrary, DWORD(library));
  put(kObject, DWORD(object));
  put(kSizeHigh, find.nFileSizeHigh);
  put(kSizeLow, find.nFileSizeLow);
  put(kAttributes, find.dwFileAttributes);
  put(kTimeLow, find.ftLastWriteTime.dwLowDateTime);
  put(kTimeHigh, find.ftLastWriteTime.dwHighDateTime);
  put(kTextLength, DWORD(text.size() + 1));
  put(kTypeLength, wordLength);
  std::memcpy(data + kText, text.c_str(), text.size() + 1);
  std::memcpy(data + kText + text.size() + 1, word, wordLength);
}

// Replaces the stored time of an item made by write().
inline void set_time(BYTE* block, const FILETIME& time) {
  std::memcpy(block + 2 + kTimeLow, &time.dwLowDateTime, 4);
  std::memcpy(block + 2 + kTimeHigh, &time.dwHighDateTime, 4);
}

}  // namespace ov4item
