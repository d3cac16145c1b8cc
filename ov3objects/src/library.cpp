// The library cursor. It keeps only a key and the container offset of that key's node; every call
// opens the file afresh, so each word it reads is checked against the file's length first (the
// file may be damaged or may have changed since the last call) and a sibling chain that comes back
// to a node it visited ends there.
#include "ov3objects/library.h"

#include <cstring>
#include <unordered_set>
#include <utility>

#include "ov3/library_file.h"
#include "ov3/light_library.h"
#include "ov3/material_library.h"
#include "ov3/plant.h"
#include "ov3/strings.h"

namespace {

DWORD le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// Closes the file of one call when the call returns.
struct Opened {
  HANDLE handle;
  ~Opened() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// Bounded reads of words and names from an open library file (which it does not own).
class LibraryFile {
 public:
  explicit LibraryFile(HANDLE file) : file_(file) {
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    size_ = (low == INVALID_FILE_SIZE || high) ? 0 : low;
  }

  // `count` words from the offset on; false unless they lie wholly inside the file, after its header.
  bool words(DWORD offset, DWORD* out, int count) const {
    if (offset < OV_LIBFILE_HEADER_SIZE || uint64_t(offset) + 4ull * count > size_) return false;
    BYTE bytes[40];
    if (SetFilePointer(file_, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    DWORD got = 0;
    if (!ReadFile(file_, bytes, DWORD(4 * count), &got, nullptr) || got != DWORD(4 * count)) return false;
    for (int i = 0; i < count; ++i) out[i] = le32(bytes + 4 * i);
    return true;
  }

  // A stored name of at most `most` characters; false when the string lies outside the file, is
  // longer or holds a backslash (it could not be a component of a key).
  bool name(DWORD offset, WCHAR* out, size_t most) const {
    DWORD head[2];
    if (!words(offset, head, 2)) return false;
    const DWORD bytes = head[1];
    if (bytes % 2 || bytes / 2 > most || uint64_t(offset) + 8 + bytes > size_) return false;
    DWORD got = 0;
    if (bytes && (!ReadFile(file_, out, bytes, &got, nullptr) || got != bytes)) return false;
    out[bytes / 2] = 0;
    for (DWORD i = 0; i < bytes / 2; ++i)
      if (out[i] == u'\\' || out[i] == 0) return false;
    return true;
  }

 private:
  HANDLE file_;
  DWORD size_ = 0;
};

// Follows a sibling chain from `entry` on to the first live node (name word not 0), with its name
// (at most `most` characters); 0 at the end of the chain, at a node outside the file, a damaged
// name or a loop (a node in `seen`, which holds the nodes met before).
DWORD first_live(const LibraryFile& file, DWORD entry, WCHAR* name, size_t most, std::unordered_set<DWORD> seen = {}) {
  while (entry) {
    if (!seen.insert(entry).second) return 0;
    DWORD w[3];
    if (!file.words(entry, w, 3)) return 0;
    if (w[2]) return file.name(w[2], name, most) ? entry : 0;
    entry = w[0];
  }
  return 0;
}

// Where the key's last component starts: just after the "\" before it, scanning back from the
// second-last character (a folder key's own trailing "\" is not the separator).
size_t last_component(const WCHAR* key) {
  size_t length = u16len(key);
  if (length < 2) return 0;
  for (size_t i = length - 1; i > 0; --i)
    if (key[i - 1] == u'\\') return i;
  return 0;
}

bool key_fits(const WCHAR* key) { return u16nlen(key, OV3_LIBRARY_MAX_KEY + 1) <= OV3_LIBRARY_MAX_KEY; }

}  // namespace

COv3Library::COv3Library() = default;

HANDLE COv3Library::OpenForRead() { return ov_libfile_open(path_, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING); }

HANDLE COv3Library::OpenForWrite() {
  return ov_libfile_open(path_, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
}

int COv3Library::Name(WCHAR* buffer) {
  if (!buffer) return 0;
  u16cpy(buffer, path_);
  return 1;
}

int COv3Library::SetName(const WCHAR* path) {
  path_[0] = 0;
  if (path) lstrcpynW(path_, path, MAX_PATH);
  position_ = -1;
  key_[0] = 0;
  modified_ = {};
  return 1;
}

int COv3Library::PointerKey(WCHAR* buffer) {
  if (!buffer) return 0;
  u16cpy(buffer, key_);
  return 1;
}

int COv3Library::PointerEntryName(WCHAR* buffer) {
  if (!buffer) return 0;
  const size_t start = last_component(key_);
  size_t length = u16len(key_ + start);
  if (length && key_[start + length - 1] == u'\\') --length;
  std::memcpy(buffer, key_ + start, length * sizeof(WCHAR));
  buffer[length] = 0;
  return 1;
}

int COv3Library::PointerEntryType() {
  if (position_ <= 0) return OV3_LIBENTRY_NONE;
  if (!key_[0]) return OV3_LIBENTRY_ROOT;
  return key_[u16len(key_) - 1] == u'\\' ? OV3_LIBENTRY_FOLDER : OV3_LIBENTRY_RECORD;
}

int COv3Library::PointerLastModified(FILETIME* time) {
  if (time) *time = modified_;
  return PointerEntryType() == OV3_LIBENTRY_RECORD ? 1 : 0;
}

int COv3Library::PointerSeek(const WCHAR* key) {
  if (!key || !key_fits(key)) {
    position_ = 0;
    key_[0] = 0;
    modified_ = {};
    return 0;
  }
  HANDLE handle = OpenForRead();
  if (handle == INVALID_HANDLE_VALUE) return OV3_LIBRARY_CANNOT_OPEN;
  Opened opened{handle};
  const DWORD found = ov_file_seek(handle, key);
  position_ = int(found);
  if (found && position_ > 0) {
    u16cpy(key_, key);
    SetLastModifiedI(handle);
  } else {
    position_ = 0;
    key_[0] = 0;
    modified_ = {};
  }
  return position_;
}

int COv3Library::PointerNext() {
  const int type = PointerEntryType();
  if (type == OV3_LIBENTRY_NONE || type == OV3_LIBENTRY_ROOT) return 0;
  HANDLE handle = OpenForRead();
  if (handle == INVALID_HANDLE_VALUE) return OV3_LIBRARY_CANNOT_OPEN;
  Opened opened{handle};
  LibraryFile file(handle);
  const DWORD current = ov_file_seek(handle, key_);
  if (!current) {
    position_ = 0;
    key_[0] = 0;
    modified_ = {};
    return 0;
  }
  // The cursor keeps no chain between calls, so a chain that loops back to a sibling before the
  // current one is found by walking the list from its head up to the current node.
  const bool folder = type == OV3_LIBENTRY_FOLDER;
  const size_t start = last_component(key_);
  WCHAR parent_key[OV3_LIBRARY_MAX_KEY + 1];
  u16cpy(parent_key, key_);
  parent_key[start] = 0;
  DWORD parent[5];
  if (!file.words(ov_file_seek(handle, parent_key), parent, 5)) return 0;
  std::unordered_set<DWORD> seen;
  DWORD w[1] = {parent[folder ? 3 : 4]};
  for (DWORD entry = w[0];; entry = w[0]) {
    if (!entry || !seen.insert(entry).second || !file.words(entry, w, 1)) return 0;
    if (entry == current) break;
  }
  const size_t room = OV3_LIBRARY_MAX_KEY - start - (folder ? 1 : 0);
  WCHAR name[OV3_LIBRARY_MAX_KEY + 1];
  const DWORD live = first_live(file, w[0], name, room, std::move(seen));
  if (!live || int(live) <= 0) return 0;
  position_ = int(live);
  u16cpy(key_ + start, name);
  if (folder) u16cat_s(key_, OV3_LIBRARY_MAX_KEY + 1, u"\\");
  SetLastModifiedI(handle);
  return 1;
}

// Makes the first live child of the current folder or root current: through its sub-folder link
// (word 3) or its record link (word 4).
int COv3Library::FirstChild(int word) {
  const int type = PointerEntryType();
  if (type != OV3_LIBENTRY_ROOT && type != OV3_LIBENTRY_FOLDER) return 0;
  HANDLE handle = OpenForRead();
  if (handle == INVALID_HANDLE_VALUE) return OV3_LIBRARY_CANNOT_OPEN;
  Opened opened{handle};
  LibraryFile file(handle);
  DWORD w[5];
  if (!file.words(DWORD(position_), w, 5)) return 0;
  const bool folder = word == 3;
  const size_t start = u16len(key_);
  const size_t used = start + (folder ? 1 : 0);
  if (used >= OV3_LIBRARY_MAX_KEY) return 0;
  WCHAR name[OV3_LIBRARY_MAX_KEY + 1];
  const DWORD live = first_live(file, w[word], name, OV3_LIBRARY_MAX_KEY - used);
  if (!live || int(live) <= 0) return 0;
  position_ = int(live);
  u16cpy(key_ + start, name);
  if (folder) u16cat_s(key_, OV3_LIBRARY_MAX_KEY + 1, u"\\");
  SetLastModifiedI(handle);
  return 1;
}

int COv3Library::PointerFirstChildBranch() { return FirstChild(3); }
int COv3Library::PointerFirstChildLeaf() { return FirstChild(4); }

int COv3Library::PointerParent() {
  const int type = PointerEntryType();
  if (type == OV3_LIBENTRY_NONE || type == OV3_LIBENTRY_ROOT) return 0;
  WCHAR parent[OV3_LIBRARY_MAX_KEY + 1];
  u16cpy(parent, key_);
  parent[last_component(parent)] = 0;
  const int found = PointerSeek(parent);
  return found > 0 ? 1 : found;
}

int COv3Library::DeleteEntry(const WCHAR* key) {
  if (!key || !*key || !key_fits(key)) return 0;
  HANDLE handle = OpenForWrite();
  if (handle == INVALID_HANDLE_VALUE) return OV3_LIBRARY_CANNOT_OPEN;
  const DWORD found = ov_file_seek(handle, key);
  if (found) {
    if (key[u16len(key) - 1] == u'\\')
      ov_file_delete_branch(handle, found);
    else
      ov_file_delete_leaf(handle, found);
  }
  CloseHandle(handle);
  return found ? 1 : 0;
}

int COv3Library::AddFolder(const WCHAR* key) {
  if (!key || !*key || !key_fits(key) || key[u16len(key) - 1] != u'\\') return 0;
  HANDLE handle = OpenForWrite();
  if (handle == INVALID_HANDLE_VALUE) return OV3_LIBRARY_CANNOT_OPEN;
  const DWORD added = ov_file_insert_record(handle, key, nullptr, nullptr);
  CloseHandle(handle);
  return added ? 1 : 0;
}

int COv3Library::Version() {
  HANDLE handle = OpenForRead();
  if (handle == INVALID_HANDLE_VALUE) return OV3_LIBRARY_CANNOT_OPEN;
  const int version = int(ov_file_get_version(handle));
  CloseHandle(handle);
  return version;
}

int COv3Library::Create(int) { return 1; }
int COv3Library::Compress(HWND) { return 1; }

int COv3Library::Backup(const WCHAR* suffix) {
  WCHAR copy[MAX_PATH];
  if (u16snprintf(copy, MAX_PATH, u"%s%s", path_, suffix ? suffix : u"000") < 0) return 0;
  return CopyFileW(path_, copy, FALSE) ? 1 : 0;
}

int COv3Library::SetLastModifiedI(HANDLE handle) {
  modified_ = {};
  if (PointerEntryType() != OV3_LIBENTRY_RECORD || !handle || handle == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  const DWORD low = GetFileSize(handle, &high);
  if (low == INVALID_FILE_SIZE || high) return 0;
  // Bounded reads on a handle the caller keeps open (LibraryFile would close it).
  auto read = [&](DWORD offset, DWORD* out, int count) {
    if (offset < OV_LIBFILE_HEADER_SIZE || uint64_t(offset) + 4ull * count > low) return false;
    BYTE bytes[32];
    if (SetFilePointer(handle, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    DWORD got = 0;
    if (!ReadFile(handle, bytes, DWORD(4 * count), &got, nullptr) || got != DWORD(4 * count)) return false;
    for (int i = 0; i < count; ++i) out[i] = le32(bytes + 4 * i);
    return true;
  };
  DWORD w[8];
  const DWORD at = DWORD(position_);
  if (!read(at, w, 6)) return 0;
  if (w[3] == DWORD(-1)) {
    if (!read(at + 20, w + 6, 2)) return 0;
  } else if (w[4] == DWORD(-1) && w[5] == DWORD(-2)) {
    if (!read(at + 24, w + 6, 2)) return 0;
  } else {
    return 0;
  }
  modified_ = {w[6], w[7]};
  return 1;
}

namespace {

using OpenFn = HANDLE (*)(const WCHAR*, DWORD, DWORD, DWORD);
using PackFn = int (*)(HWND, const WCHAR*);

int create_library(const WCHAR* path, int overwrite, OpenFn open) {
  HANDLE file = open(path, GENERIC_READ | GENERIC_WRITE, 0, overwrite ? CREATE_ALWAYS : CREATE_NEW);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

int compress_library(COv3Library& library, const WCHAR* path, HWND parent, PackFn pack) {
  library.Backup(u"000");
  ov_get_date_during_read(1);
  const int packed = pack(parent, path);
  ov_get_date_during_read(0);
  return packed;
}

}  // namespace

int COv3MaterialLibrary::Create(int overwrite) { return create_library(path_, overwrite, ov_matfile_open); }
int COv3MaterialLibrary::Compress(HWND parent) { return compress_library(*this, path_, parent, ov_pack_matlib); }
int COv3PlantLibrary::Create(int overwrite) { return create_library(path_, overwrite, ov_plantfile_open); }
int COv3PlantLibrary::Compress(HWND parent) { return compress_library(*this, path_, parent, ov_pack_plantlib); }
int COv3LightingLibrary::Create(int overwrite) { return create_library(path_, overwrite, ov_lightfile_open); }
int COv3LightingLibrary::Compress(HWND parent) {
  return compress_library(*this, path_, parent, ov_pack_lightlib);
}
