// The library-file container: file primitives, the folder tree, the in-order walk, deletion and
// packing. Files are opened per operation; every link read from a file is checked against the
// file's length before it is followed, and every list and walk remembers what it visited, so a
// damaged or hostile library reads as "not found" instead of looping or reading past its end.
#include "ov3/library_file.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/core_state.h"
#include "ov3/dialogs.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"
#include "util/little_endian.h"

namespace {

const char kSignature[] = "OV_LIBFILE";

const FILETIME* g_stamp = nullptr;  // time stamp for new records; null = now
int g_capture = 0;
FILETIME g_captured = {};

// ---- Raw access -------------------------------------------------------------------------------------

DWORD file_size(HANDLE file) {
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE || high) return 0;  // libraries address at most 4 GB with 32-bit offsets
  return low;
}

bool read_at(HANDLE file, DWORD position, void* buffer, DWORD bytes) {
  if (SetFilePointer(file, LONG(position), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD got = 0;
  return ReadFile(file, buffer, bytes, &got, nullptr) && got == bytes;
}

bool write_at(HANDLE file, DWORD position, const void* buffer, DWORD bytes) {
  if (SetFilePointer(file, LONG(position), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD put = 0;
  return WriteFile(file, buffer, bytes, &put, nullptr) && put == bytes;
}

bool write_dword_at(HANDLE file, DWORD position, DWORD value) {
  BYTE bytes[4];
  ov_put_le32(bytes, value);
  return write_at(file, position, bytes, 4);
}

// A chunk of that many bytes at the offset lies wholly inside the file and after the header.
bool fits(DWORD size, DWORD offset, uint64_t bytes) {
  return offset >= OV_LIBFILE_ROOT_OFFSET && uint64_t(offset) + bytes <= size;
}

// Reads `count` words of a node that is `node_bytes` long; false when the node is not inside the file.
bool read_words(HANDLE file, DWORD size, DWORD offset, DWORD node_bytes, DWORD* words, int count) {
  if (!fits(size, offset, node_bytes)) return false;
  BYTE bytes[40];
  if (!read_at(file, offset, bytes, DWORD(count) * 4)) return false;
  for (int i = 0; i < count; ++i) words[i] = ov_le32(bytes + 4 * i);
  return true;
}

struct FolderNode {
  DWORD next, parent, name, sub, rec;
};
bool read_folder(HANDLE file, DWORD size, DWORD offset, FolderNode* node) {
  DWORD w[5];
  if (!read_words(file, size, offset, OV_LIBFILE_FOLDER_SIZE, w, 5)) return false;
  *node = {w[0], w[1], w[2], w[3], w[4]};
  return true;
}

// A record's links (next, parent, name); both layouts begin alike and are at least 36 bytes long.
bool read_record_links(HANDLE file, DWORD size, DWORD offset, DWORD* next, DWORD* name) {
  DWORD w[3];
  if (!read_words(file, size, offset, OV_LIBFILE_RECORD_V3_SIZE, w, 3)) return false;
  *next = w[0];
  *name = w[2];
  return true;
}

// Reads a stored name of at most max_chars - 1 characters into buffer; false when the string chunk
// is not inside the file.
bool read_name(HANDLE file, DWORD size, DWORD offset, WCHAR* buffer, int max_chars) {
  buffer[0] = 0;
  DWORD head[2];
  if (!read_words(file, size, offset, 8, head, 2)) return false;
  if (!fits(size, offset, 8ull + head[1])) return false;
  DWORD bytes = head[1] & ~1u;
  DWORD most = DWORD(max_chars - 1) * 2;
  if (bytes > most) bytes = most;
  if (bytes && !read_at(file, offset + 8, buffer, bytes)) return false;
  buffer[bytes / 2] = 0;
  return true;
}

// ---- Lists ------------------------------------------------------------------------------------------

// Where a name stands in a sorted sibling list.
struct ListPlace {
  bool ok = true;     // false: the list is damaged (a link outside the file, or a loop)
  DWORD found = 0;    // the live entry of that name
  DWORD before = 0;   // the insertion point: the last entry visited before the stop, 0 = list head
};

ListPlace find_in_list(HANDLE file, DWORD size, DWORD head, const WCHAR* sought, int kind) {
  ListPlace place;
  std::unordered_set<DWORD> seen;
  WCHAR name[OV_LIBFILE_MAX_NAME];
  for (DWORD entry = head; entry;) {
    if (!seen.insert(entry).second) {
      place.ok = false;
      return place;
    }
    DWORD next = 0, name_offset = 0;
    bool read = false;
    if (kind == OV_CHUNK_RECORD) {
      read = read_record_links(file, size, entry, &next, &name_offset);
    } else {
      FolderNode node;
      read = read_folder(file, size, entry, &node);
      next = node.next;
      name_offset = node.name;
    }
    if (!read) {
      place.ok = false;
      return place;
    }
    if (name_offset) {
      if (!read_name(file, size, name_offset, name, OV_LIBFILE_MAX_NAME)) {
        place.ok = false;
        return place;
      }
      int order = u16icmp(sought, name);
      if (order == 0) {
        place.found = entry;
        return place;
      }
      if (order < 0) return place;
    }
    place.before = entry;
    entry = next;
  }
  return place;
}

// The word that links an entry into its list: the predecessor's next word, or the list head in the
// parent folder (sub-folders at +12, records at +16).
DWORD link_word(DWORD parent, DWORD before, int kind) {
  if (before) return before;
  return parent + (kind == OV_CHUNK_RECORD ? 16 : 12);
}

FILETIME new_stamp() {
  if (g_stamp) return *g_stamp;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return now;
}

DWORD root_of(HANDLE file, DWORD size) {
  DWORD root = ov_file_get_offset(file, OV_LIBFILE_AT_ROOT);
  return fits(size, root, OV_LIBFILE_FOLDER_SIZE) ? root : 0;
}

DWORD append_string(HANDLE file, const WCHAR* text) { return ov_file_add_string(file, text); }

DWORD append_folder(HANDLE file, DWORD next, DWORD parent, DWORD name, DWORD sub, DWORD rec) {
  BYTE node[OV_LIBFILE_FOLDER_SIZE];
  DWORD w[5] = {next, parent, name, sub, rec};
  for (int i = 0; i < 5; ++i) ov_put_le32(node + 4 * i, w[i]);
  return ov_file_add_chunk(file, OV_CHUNK_FOLDER, node, 0, OV_LIBFILE_FOLDER_SIZE);
}

DWORD append_record(HANDLE file, DWORD next, DWORD parent, DWORD name) {
  BYTE node[OV_LIBFILE_RECORD_SIZE] = {};
  FILETIME stamp = new_stamp();
  DWORD w[10] = {next, parent, name, 0, DWORD(-1), DWORD(-2), stamp.dwLowDateTime, stamp.dwHighDateTime, 0, 0};
  for (int i = 0; i < 10; ++i) ov_put_le32(node + 4 * i, w[i]);
  return ov_file_add_chunk(file, OV_CHUNK_RECORD, node, 0, OV_LIBFILE_RECORD_SIZE);
}

// Cuts what a failed insert appended, so the file is as it was before.
void truncate_to(HANDLE file, DWORD size) {
  if (SetFilePointer(file, LONG(size), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) SetEndOfFile(file);
}

bool header_is_library(HANDLE file) {
  DWORD size = file_size(file);
  if (size < OV_LIBFILE_HEADER_SIZE + OV_LIBFILE_FOLDER_SIZE) return false;
  BYTE header[OV_LIBFILE_AT_DELETED + 4];
  if (!read_at(file, 0, header, sizeof(header))) return false;
  if (ov_le32(header) != OV_LIBFILE_HEADER_SIZE) return false;
  if (std::memcmp(header + OV_LIBFILE_AT_SIGNATURE, kSignature, sizeof(kSignature)) != 0) return false;
  DWORD version = ov_le32(header + OV_LIBFILE_AT_VERSION);
  if (version != 3 && version != 4) return false;
  return fits(size, ov_le32(header + OV_LIBFILE_AT_ROOT), OV_LIBFILE_FOLDER_SIZE);
}

}  // namespace

// ---- File access ----------------------------------------------------------------------------------

OV3_API BOOL ov_backup_libfile(const WCHAR* path) {
  // Before start-up has set the home folder there is nowhere to keep backups (a relative
  // "common\backup" would land wherever the process happens to run).
  if (!path || !*path || !ov_home_dir[0]) return FALSE;
  WCHAR folder[MAX_PATH];
  if (u16snprintf(folder, MAX_PATH, u"%scommon", ov_home_dir) < 0) return FALSE;
  ov_CreateDirectory(folder, nullptr);
  if (u16cat_s(folder, MAX_PATH, u"\\backup") != 0) return FALSE;
  ov_CreateDirectory(folder, nullptr);
  const WCHAR* name = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':') name = p + 1;
  WCHAR copy[MAX_PATH];
  if (u16snprintf(copy, MAX_PATH, u"%s\\%s", folder, name) < 0) return FALSE;
  return ov_CopyFile(path, copy, FALSE);
}

OV3_API HANDLE ov_libfile_open(const WCHAR* path, DWORD access, DWORD share, DWORD disposition) {
  if (!path) return INVALID_HANDLE_VALUE;
  if (access & GENERIC_WRITE) ov_backup_libfile(path);
  HANDLE file = ov_CreateFile(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  // An empty file is a library about to be made; anything else must look like one.
  if (file_size(file) != 0 && !header_is_library(file)) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  return file;
}

namespace {
// Reads `bytes` bytes at the current position; the value is 0 when they could not all be read.
BOOL read_here(HANDLE file, BYTE* out, DWORD bytes) {
  DWORD got = 0;
  if (ReadFile(file, out, bytes, &got, nullptr) && got == bytes) return TRUE;
  std::memset(out, 0, bytes);
  return FALSE;
}
}  // namespace

OV3_API BOOL ov_file_read_dword(HANDLE file, DWORD* value) {
  BYTE bytes[4];
  BOOL ok = read_here(file, bytes, 4);
  if (value) *value = ov_le32(bytes);
  return ok;
}

OV3_API BOOL ov_file_read_short(HANDLE file, short* value) {
  BYTE bytes[2];
  BOOL ok = read_here(file, bytes, 2);
  if (value) *value = short(ov_le16(bytes));
  return ok;
}

OV3_API BOOL ov_file_read_word(HANDLE file, WORD* value) {
  BYTE bytes[2];
  BOOL ok = read_here(file, bytes, 2);
  if (value) *value = WORD(ov_le16(bytes));
  return ok;
}

OV3_API BOOL ov_file_write_dword(HANDLE file, DWORD value) {
  BYTE bytes[4];
  ov_put_le32(bytes, value);
  DWORD put = 0;
  return WriteFile(file, bytes, 4, &put, nullptr) && put == 4;
}

OV3_API BOOL ov_file_write_word(HANDLE file, WORD value) {
  BYTE bytes[2];
  ov_put_le16(bytes, value);
  DWORD put = 0;
  return WriteFile(file, bytes, 2, &put, nullptr) && put == 2;
}

OV3_API DWORD ov_file_get_offset(HANDLE file, DWORD position) {
  BYTE bytes[4];
  return read_at(file, position, bytes, 4) ? ov_le32(bytes) : 0;
}

OV3_API DWORD ov_file_increment_dword(HANDLE file, DWORD position) {
  DWORD value = ov_file_get_offset(file, position) + 1;
  write_dword_at(file, position, value);
  return value;
}

OV3_API DWORD ov_file_add_chunk(HANDLE file, int kind, const void* data, int, int size) {
  DWORD bytes = 0;
  switch (kind) {
    case OV_CHUNK_FOLDER: bytes = OV_LIBFILE_FOLDER_SIZE; break;
    case OV_CHUNK_RECORD: bytes = OV_LIBFILE_RECORD_SIZE; break;
    case OV_CHUNK_STRING: bytes = 8 + ov_le32(static_cast<const BYTE*>(data) + 4); break;
    case OV_CHUNK_DATA:
      if (size < 0) return 0;
      bytes = DWORD(size);
      break;
    default: return 0;
  }
  DWORD end = SetFilePointer(file, 0, nullptr, FILE_END);
  if (end == INVALID_SET_FILE_POINTER || uint64_t(end) + bytes > 0xFFFFFFFFull) return 0;
  DWORD put = 0;
  if (bytes && (!data || !WriteFile(file, data, bytes, &put, nullptr) || put != bytes)) {
    truncate_to(file, end);
    return 0;
  }
  return end;
}

OV3_API DWORD ov_file_add_string(HANDLE file, const WCHAR* text) {
  if (!text) text = u"";
  size_t chars = u16nlen(text, OV_LIBFILE_MAX_NAME);
  std::vector<BYTE> chunk(8 + chars * 2);
  ov_put_le32(chunk.data(), 0);
  ov_put_le32(chunk.data() + 4, DWORD(chars * 2));
  for (size_t i = 0; i < chars; ++i) ov_put_le16(chunk.data() + 8 + 2 * i, text[i]);
  return ov_file_add_chunk(file, OV_CHUNK_STRING, chunk.data(), 0, 0);
}

OV3_API int ov_file_read_string(HANDLE file, DWORD offset, WCHAR* buffer, int buffer_bytes) {
  if (!buffer || buffer_bytes < 2) return 0;
  buffer[0] = 0;
  DWORD size = file_size(file);
  // String chunks also sit in the scratch files of document blocks (plant definitions), which start
  // with one zero word instead of a library header: any place after that word may hold one.
  BYTE words[8];
  if (offset < 4 || uint64_t(offset) + 8 > size || !read_at(file, offset, words, 8)) return 0;
  const DWORD head[2] = {ov_le32(words), ov_le32(words + 4)};
  if (uint64_t(offset) + 8 + head[1] > size) return 0;
  DWORD bytes = head[1];
  if (bytes > DWORD(buffer_bytes - 1)) bytes = DWORD(buffer_bytes - 1);
  bytes &= ~1u;  // end at the last whole character
  if (bytes && !read_at(file, offset + 8, buffer, bytes)) return 0;
  buffer[bytes / 2] = 0;
  return int(head[1]);
}

OV3_API int ov_file_delete_chunk(HANDLE, DWORD) { return 1; }
OV3_API int ov_file_delete_string(HANDLE, DWORD) { return 1; }
OV3_API int ov_file_delete_record(HANDLE, DWORD) { return 1; }

OV3_API int ov_file_write_header(HANDLE file, const WCHAR* root_name) {
  BYTE block[OV_LIBFILE_HEADER_SIZE + OV_LIBFILE_FOLDER_SIZE] = {};
  ov_put_le32(block, OV_LIBFILE_HEADER_SIZE);
  std::memcpy(block + OV_LIBFILE_AT_SIGNATURE, kSignature, sizeof(kSignature) - 1);
  // The root name is stored as single bytes, like the signature.
  for (int i = 0; root_name && root_name[i] && i < 63; ++i) block[OV_LIBFILE_AT_ROOT_NAME + i] = BYTE(root_name[i]);
  ov_put_le32(block + OV_LIBFILE_AT_VERSION, OV_LIBFILE_VERSION);
  ov_put_le32(block + OV_LIBFILE_AT_ROOT, OV_LIBFILE_ROOT_OFFSET);
  if (!write_at(file, 0, block, sizeof(block))) return 0;
  return 1;
}

OV3_API DWORD ov_file_get_version(HANDLE file) { return ov_file_get_offset(file, OV_LIBFILE_AT_VERSION); }

// ---- Keys and seeking ------------------------------------------------------------------------------

OV3_API int ov_file_parse_key(WCHAR* key, WCHAR** rest) {
  if (!key || !*key) {
    if (rest) *rest = key;
    return 0;
  }
  WCHAR* p = key;
  while (*p && *p != u'\\') ++p;
  if (rest) *rest = p;
  if (*p) {
    *p = 0;
    return 1;
  }
  return 2;
}

namespace {

// Seeks a key from the root: the record, or the folder for an empty rest; 0 when a part is missing
// or the file is damaged on the way.
DWORD seek_key(HANDLE file, DWORD size, const WCHAR* key) {
  if (!key) return 0;
  if (u16nlen(key, OV_LIBFILE_MAX_KEY + 1) > OV_LIBFILE_MAX_KEY) return 0;
  WCHAR copy[OV_LIBFILE_MAX_KEY + 1];
  u16cpy(copy, key);
  DWORD folder = root_of(file, size);
  if (!folder) return 0;
  WCHAR* part = copy;
  for (;;) {
    WCHAR* rest = nullptr;
    int kind = ov_file_parse_key(part, &rest);
    if (kind == 0) return folder;
    FolderNode node;
    if (!read_folder(file, size, folder, &node)) return 0;
    if (kind == 1) {
      ListPlace place = find_in_list(file, size, node.sub, part, OV_CHUNK_FOLDER);
      if (!place.found) return 0;
      folder = place.found;
      part = rest + 1;
    } else {
      return find_in_list(file, size, node.rec, part, OV_CHUNK_RECORD).found;
    }
  }
}

}  // namespace

OV3_API DWORD ov_file_seek(HANDLE file, const WCHAR* key) { return seek_key(file, file_size(file), key); }

OV3_API DWORD ov_library_seek(const WCHAR* path, const WCHAR* key) {
  HANDLE file = ov_libfile_open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD found = ov_file_seek(file, key);
  CloseHandle(file);
  return found;
}

// ---- Inserting --------------------------------------------------------------------------------------

OV3_API DWORD ov_file_insert_node(HANDLE file, const WCHAR* name, DWORD parent, int kind) {
  if (!name) return 0;
  DWORD size = file_size(file);
  FolderNode node;
  if (!read_folder(file, size, parent, &node)) return 0;
  int list_kind = kind == OV_CHUNK_RECORD ? OV_CHUNK_RECORD : OV_CHUNK_FOLDER;
  ListPlace place = find_in_list(file, size, list_kind == OV_CHUNK_RECORD ? node.rec : node.sub, name, list_kind);
  if (!place.ok) return 0;
  if (place.found && list_kind == OV_CHUNK_FOLDER) return place.found;
  DWORD before = place.found ? place.found : place.before;
  DWORD link = link_word(parent, before, list_kind);
  DWORD next = ov_file_get_offset(file, link);
  DWORD name_offset = append_string(file, name);
  DWORD entry = 0;
  if (name_offset)
    entry = list_kind == OV_CHUNK_RECORD ? append_record(file, next, parent, name_offset)
                                         : append_folder(file, next, parent, name_offset, 0, 0);
  if (!entry) {
    truncate_to(file, size);
    return 0;
  }
  if (place.found) ov_file_delete_leaf(file, place.found);
  if (!write_dword_at(file, link, entry)) return 0;
  return entry;
}

OV3_API DWORD ov_file_insert_record(HANDLE file, const WCHAR* key, OV3_LIBFILE_WRITER writer, void* user) {
  if (!key || !*key || u16nlen(key, OV_LIBFILE_MAX_KEY + 1) > OV_LIBFILE_MAX_KEY) return 0;
  const DWORD size = file_size(file);
  DWORD parent = root_of(file, size);
  if (!parent) return 0;

  WCHAR copy[OV_LIBFILE_MAX_KEY + 1];
  u16cpy(copy, key);
  WCHAR* part = copy;

  // Nothing is linked until every new chunk (and the record's data) is in the file, so a failed
  // write leaves the tree as it was: the new nodes form a chain hanging off no existing link.
  DWORD attach_link = 0;  // the word that will point at the first new node
  DWORD attach_next = 0;  // what that word points at now
  DWORD replaced = 0;     // a live record of the same name, marked deleted once the new one is in
  DWORD first_new = 0;
  DWORD chain_word = 0;   // in a new folder: the list head word the next new node goes into
  DWORD result = 0;
  auto fail = [&]() -> DWORD {
    truncate_to(file, size);
    return 0;
  };

  for (;;) {
    WCHAR* rest = nullptr;
    int kind = ov_file_parse_key(part, &rest);
    if (kind == 0) {
      result = parent;  // the key ended with "\": its folders only
      break;
    }
    if (u16len(part) > OV_LIBFILE_MAX_NAME) return fail();
    int list_kind = kind == 1 ? OV_CHUNK_FOLDER : OV_CHUNK_RECORD;
    if (!first_new) {
      FolderNode node;
      if (!read_folder(file, size, parent, &node)) return fail();
      ListPlace place = find_in_list(file, size, kind == 1 ? node.sub : node.rec, part, list_kind);
      if (!place.ok) return fail();
      if (kind == 1 && place.found) {
        parent = place.found;
        part = rest + 1;
        continue;
      }
      DWORD before = place.found ? place.found : place.before;
      attach_link = link_word(parent, before, list_kind);
      attach_next = ov_file_get_offset(file, attach_link);
      replaced = place.found;
    } else {
      chain_word = parent + (kind == 1 ? 12 : 16);
    }
    DWORD name_offset = append_string(file, part);
    if (!name_offset) return fail();
    DWORD next = first_new ? 0 : attach_next;
    DWORD entry = kind == 1 ? append_folder(file, next, parent, name_offset, 0, 0)
                            : append_record(file, next, parent, name_offset);
    if (!entry) return fail();
    if (first_new) {
      if (!write_dword_at(file, chain_word, entry)) return fail();
    } else {
      first_new = entry;
    }
    result = entry;
    if (kind == 2) {
      // The writer stores the data while the record is not yet reachable.
      if (writer && !writer(file, entry, user)) return fail();
      break;
    }
    parent = entry;
    part = rest + 1;
  }

  if (!first_new) return result;  // only existing folders were named
  if (!write_dword_at(file, attach_link, first_new)) return fail();
  if (replaced) ov_file_delete_leaf(file, replaced);
  return result;
}

OV3_API void* ov_file_read_record(HANDLE file, const WCHAR* key, OV3_LIBFILE_READER reader) {
  if (!key || !*key) return nullptr;
  size_t length = u16len(key);
  if (key[length - 1] == u'\\') return nullptr;  // names a folder
  DWORD size = file_size(file);
  DWORD record = seek_key(file, size, key);
  if (!record) return nullptr;
  DWORD w[8] = {};
  if (!read_words(file, size, record, OV_LIBFILE_RECORD_V3_SIZE, w, 7)) return nullptr;
  bool short_layout = w[3] == DWORD(-1);
  DWORD data = short_layout ? w[4] : w[3];
  if (g_capture) {
    g_captured = {};
    if (short_layout) {
      g_captured = {w[5], w[6]};
    } else if (read_words(file, size, record, OV_LIBFILE_RECORD_SIZE, w, 8)) {
      g_captured = {w[6], w[7]};
    }
  }
  // A record whose data never got written, or points outside the file, has nothing to read.
  if (!fits(size, data, 1)) return nullptr;
  return reader ? reader(file, data) : nullptr;
}

OV3_API int ov_file_set_filetime(const FILETIME* stamp) {
  g_stamp = stamp;
  return 1;
}

OV3_API int ov_get_date_during_read(int on) {
  g_capture = on;
  return 1;
}

OV3_API FILETIME ov_get_captured_date(void) { return g_captured; }

// ---- Deleting ---------------------------------------------------------------------------------------

OV3_API int ov_file_delete_leaf(HANDLE file, DWORD entry) {
  write_dword_at(file, entry + 8, 0);
  return int(ov_file_increment_dword(file, OV_LIBFILE_AT_DELETED));
}

OV3_API int ov_file_delete_branch(HANDLE file, DWORD entry) { return ov_file_delete_leaf(file, entry); }

OV3_API int ov_file_delete_node(HANDLE file, DWORD parent, DWORD entry, int kind) {
  DWORD size = file_size(file);
  int list_kind = kind == OV_CHUNK_RECORD ? OV_CHUNK_RECORD : OV_CHUNK_FOLDER;
  DWORD link = parent + (list_kind == OV_CHUNK_RECORD ? 16 : 12);
  if (!fits(size, parent, OV_LIBFILE_FOLDER_SIZE)) return 0;
  std::unordered_set<DWORD> seen;
  for (DWORD current = ov_file_get_offset(file, link); current; current = ov_file_get_offset(file, current)) {
    if (!seen.insert(current).second || !fits(size, current, list_kind == OV_CHUNK_RECORD ? 36 : 20)) return 0;
    if (current == entry) return write_dword_at(file, link, ov_file_get_offset(file, entry)) ? 1 : 0;
    link = current;
  }
  return 0;
}

OV3_API int ov_libfile_delete_record(const WCHAR* path, const WCHAR* key) {
  HANDLE file = ov_libfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  int result = -1;
  if (key && *key && key[u16len(key) - 1] != u'\\') {
    DWORD record = ov_file_seek(file, key);
    if (record) result = ov_file_delete_leaf(file, record);
  }
  CloseHandle(file);
  return result;
}

OV3_API int ov_libfile_delete_folder(const WCHAR* path, const WCHAR* key) {
  HANDLE file = ov_libfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  int result = -1;
  size_t length = key ? u16nlen(key, OV_LIBFILE_MAX_KEY) : 0;
  if (length && length < OV_LIBFILE_MAX_KEY) {
    WCHAR folder_key[OV_LIBFILE_MAX_KEY + 1];
    u16cpy(folder_key, key);
    if (folder_key[length - 1] != u'\\') u16cat(folder_key, u"\\");
    DWORD folder = ov_file_seek(file, folder_key);
    DWORD root = root_of(file, file_size(file));
    if (folder && folder != root) {
      ov_file_delete_branch(file, folder);
      result = 1;
    }
  }
  CloseHandle(file);
  return result;
}

OV3_API int ov_file_list_folder(HANDLE file, DWORD folder, OV3_LIBFILE_CHILD_FN fn, void* user) {
  const DWORD size = file_size(file);
  FolderNode node;
  if (!fn || !read_folder(file, size, folder, &node)) return 0;
  WCHAR name[OV_LIBFILE_MAX_NAME];
  std::unordered_set<DWORD> seen;
  for (DWORD entry = node.sub; entry;) {
    FolderNode child;
    if (!seen.insert(entry).second || !read_folder(file, size, entry, &child)) return 0;
    if (child.name) {
      if (!read_name(file, size, child.name, name, OV_LIBFILE_MAX_NAME)) return 0;
      if (!fn(user, OV_CHUNK_FOLDER, name, child.sub, child.rec)) return 1;
    }
    entry = child.next;
  }
  for (DWORD entry = node.rec; entry;) {
    DWORD next = 0, name_offset = 0;
    if (!seen.insert(entry).second || !read_record_links(file, size, entry, &next, &name_offset)) return 0;
    if (name_offset) {
      if (!read_name(file, size, name_offset, name, OV_LIBFILE_MAX_NAME)) return 0;
      if (!fn(user, OV_CHUNK_RECORD, name, 0, 0)) return 1;
    }
    entry = next;
  }
  return 1;
}

// ---- The in-order walk ------------------------------------------------------------------------------

namespace {

// Walks without recursion: one frame per open folder holds the next sub-folder to visit and the
// length of its key prefix. Every entry is visited once; coming back to one means the file loops.
struct WalkFrame {
  DWORD next_sub;
  size_t prefix;
};

class Walker {
 public:
  Walker(HANDLE file, void* user, OV3_LIBFILE_WALK_FN record_fn, OV3_LIBFILE_WALK_FN folder_fn)
      : file_(file), size_(file_size(file)), user_(user), record_fn_(record_fn), folder_fn_(folder_fn) {}

  int run(DWORD folder, const WCHAR* prefix) {
    key_ = prefix ? prefix : u"";
    if (key_.size() > OV_LIBFILE_WALK_KEY) return 0;
    if (!open_folder(folder)) return 0;
    while (!frames_.empty()) {
      WalkFrame& frame = frames_.back();
      DWORD sub = frame.next_sub;
      if (!sub) {
        frames_.pop_back();
        continue;
      }
      key_.resize(frame.prefix);
      FolderNode node;
      if (!seen_.insert(sub).second || !read_folder(file_, size_, sub, &node)) return 0;
      frame.next_sub = node.next;
      if (!node.name) continue;  // deleted, with everything below it
      WCHAR name[OV_LIBFILE_WALK_KEY + 1];
      if (!read_name(file_, size_, node.name, name, OV_LIBFILE_WALK_KEY + 1)) return 0;
      if (!name[0]) continue;
      // Keys beyond the walk's buffer are outside the format; such a branch is left out.
      if (frame.prefix + u16len(name) + 1 > OV_LIBFILE_WALK_KEY) continue;
      key_ += name;
      key_ += u'\\';
      if (folder_fn_ && !folder_fn_(file_, user_, key_.c_str())) return 0;
      if (!open_folder(sub)) return 0;
    }
    return 1;
  }

 private:
  // Reports the folder's records and pushes a frame for its sub-folders; false stops the walk.
  bool open_folder(DWORD folder) {
    FolderNode node;
    if (!read_folder(file_, size_, folder, &node)) return false;
    size_t prefix = key_.size();
    for (DWORD record = node.rec; record;) {
      DWORD next = 0, name_offset = 0;
      if (!seen_.insert(record).second || !read_record_links(file_, size_, record, &next, &name_offset)) return false;
      record = next;
      if (!name_offset) continue;
      WCHAR name[OV_LIBFILE_WALK_KEY + 1];
      if (!read_name(file_, size_, name_offset, name, OV_LIBFILE_WALK_KEY + 1)) return false;
      if (!name[0] || prefix + u16len(name) > OV_LIBFILE_WALK_KEY) continue;
      key_.resize(prefix);
      key_ += name;
      if (record_fn_ && !record_fn_(file_, user_, key_.c_str())) return false;
    }
    key_.resize(prefix);
    frames_.push_back({node.sub, prefix});
    return true;
  }

  HANDLE file_;
  DWORD size_;
  void* user_;
  OV3_LIBFILE_WALK_FN record_fn_;
  OV3_LIBFILE_WALK_FN folder_fn_;
  std::u16string key_;
  std::vector<WalkFrame> frames_;
  std::unordered_set<DWORD> seen_;
};

}  // namespace

OV3_API int ov_libfile_in_order_read_ex(HANDLE file, void* user, DWORD folder, const WCHAR* prefix,
                                        OV3_LIBFILE_WALK_FN record_fn, OV3_LIBFILE_WALK_FN folder_fn) {
  Walker walker(file, user, record_fn, folder_fn);
  return walker.run(folder, prefix);
}

OV3_API int ov_libfile_in_order_read(HANDLE file, void* user, DWORD folder, const WCHAR* prefix,
                                     OV3_LIBFILE_WALK_FN record_fn) {
  return ov_libfile_in_order_read_ex(file, user, folder, prefix, record_fn, nullptr);
}

// ---- Packing ----------------------------------------------------------------------------------------

namespace {

// Folders are copied as they are met, so a live folder that holds no record survives the pack.
int copy_folder(HANDLE, void* target, const WCHAR* key) {
  return ov_file_insert_record(static_cast<HANDLE>(target), key, nullptr, nullptr) != 0;
}

}  // namespace

OV3_API int ov_libfile_pack(const WCHAR* path, const WCHAR* root_name, OV3_LIBFILE_WALK_FN record_fn, HWND window) {
  if (!path) return 0;
  const HWND no_window = reinterpret_cast<HWND>(INVALID_HANDLE_VALUE);
  if (window != no_window) {
    _OV3_STRING_TABLE table = ov_main_string_table();
    if (ov_MessageBox(window, ov_get_message(table, 3401), ov_get_message(table, 3400), MB_YESNO) != IDYES)
      return 0;
  }
  HANDLE library = ov_libfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  if (library == INVALID_HANDLE_VALUE) return 0;

  // The work file: the library's drive, directory and name with the extension ".temp".
  WCHAR work_path[MAX_PATH];
  lstrcpynW(work_path, path, MAX_PATH);
  WCHAR* dot = nullptr;
  for (WCHAR* p = work_path; *p; ++p) {
    if (*p == u'.') dot = p;
    if (*p == u'\\' || *p == u'/') dot = nullptr;
  }
  if (dot) *dot = 0;
  if (u16cat_s(work_path, MAX_PATH, u".temp") != 0) {
    CloseHandle(library);
    return 0;
  }
  HANDLE work = ov_CreateFile(work_path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (work == INVALID_HANDLE_VALUE) {
    CloseHandle(library);
    return 0;
  }
  int walked = ov_file_write_header(work, root_name);

  bool has_window = window && window != no_window;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  HWND notify = ov_create_notify_box(has_window ? window : nullptr, ov_get_message(ov_main_string_table(), 3402));
  if (has_window) EnableWindow(window, FALSE);

  if (walked) {
    DWORD root = root_of(library, file_size(library));
    walked = root && ov_libfile_in_order_read_ex(library, work, root, u"", record_fn, copy_folder);
  }
  bool flushed = walked && FlushFileBuffers(work);

  if (has_window) EnableWindow(window, TRUE);
  if (notify) ov_close_notify_box(notify);
  SetCursor(previous);
  CloseHandle(work);
  CloseHandle(library);

  // The library is replaced only by a complete new file; otherwise it stays as it was.
  int replaced = flushed && MoveFileExW(work_path, path, MOVEFILE_REPLACE_EXISTING) ? 1 : 0;
  if (!replaced) ov_DeleteFile(work_path);
  return replaced;
}
