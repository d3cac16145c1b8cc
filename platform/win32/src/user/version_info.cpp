// Version information of a module file: the version record compiled into the module, laid out as
// one block that VerQueryValueW looks into.
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/paths.h"
#include "win32/text.h"
#include "win32/version_section.h"

#include <fstream>

#include <cstring>
#include <string>

namespace {

// Written by version_block_of and tested by both well_formed and VerQueryValueW, so a block in any
// other layout is turned down before its offsets are used.
constexpr DWORD kMagic = 0x4956564F;  // "OVVI"
constexpr size_t kFixedAt = 8;
// With the 52-byte VS_FIXEDFILEINFO the translation lands at 60, the count at 64 and the first
// entry at 68.
constexpr size_t kTranslationAt = kFixedAt + sizeof(VS_FIXEDFILEINFO);
constexpr size_t kCountAt = kTranslationAt + 4;
constexpr size_t kEntriesAt = kCountAt + 4;
// Bounds what section_block allocates for the name table and for the section itself, whatever
// sizes the file's headers give.
constexpr size_t kBlockCap = size_t(1) << 20;

// [size][magic][fixed part][translation][count] then per entry: key length and value length in
// characters with their terminators (16 bits each), the key, the value.
bool well_formed(const std::string& block) {
  if (block.size() < kEntriesAt) return false;
  DWORD size = 0, magic = 0, count = 0;
  std::memcpy(&size, block.data(), 4);
  std::memcpy(&magic, block.data() + 4, 4);
  std::memcpy(&count, block.data() + kCountAt, 4);
  if (magic != kMagic || size != block.size()) return false;
  size_t at = kEntriesAt;
  for (DWORD i = 0; i < count; ++i) {
    WORD lens[2];
    if (at + 4 > size) return false;
    std::memcpy(lens, block.data() + at, 4);
    // Lengths count the terminator, so even an empty string has length 1. VerQueryValueW subtracts
    // 1 from the value length, which would wrap on 0.
    if (!lens[0] || !lens[1]) return false;
    at += 4 + (size_t(lens[0]) + lens[1]) * 2;
    if (at > size) return false;
  }
  // The entries must fill the block exactly; trailing bytes after the last one fail it as well.
  return at == size;
}

// The module loaded to read the record its resources describe.
bool build_block_by_loading(LPCWSTR fileName, std::string& out) {
  HMODULE h = LoadLibraryW(fileName);
  if (!h) return false;
  const ovw::res::Module* m = ovw::res::module_resources(h);
  const bool has = m && ovw::version_block_of(m->version, out);
  // Only after the block is built: m is the loaded module's record, while out holds its own copy
  // of the bytes.
  FreeLibrary(h);
  return has;
}

// Declared ahead because build_block needs it, while the definition follows the section reader
// further down.
bool block_from_file(const std::string& hostPath, std::string& block);

bool build_block(LPCWSTR fileName, std::string& out) {
  if (!fileName) return false;
  // The section the build gave the file, read without loading it; else the module's own record.
  if (block_from_file(ovw_host_path(fileName), out) || build_block_by_loading(fileName, out)) return true;
  // Set after both attempts, so it replaces any error the load left behind. A null name returns
  // earlier and leaves the last error alone.
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return false;
}

}  // namespace

bool ovw::version_block_of(const res::Version& v, std::string& out) {
  if (!(v.file[0] | v.file[1] | v.file[2] | v.file[3])) return false;
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = 0xFEEF04BD;
  fixed.dwStrucVersion = 0x00010000;
  fixed.dwFileVersionMS = DWORD(v.file[0]) << 16 | v.file[1];
  fixed.dwFileVersionLS = DWORD(v.file[2]) << 16 | v.file[3];
  fixed.dwProductVersionMS = DWORD(v.product[0]) << 16 | v.product[1];
  fixed.dwProductVersionLS = DWORD(v.product[2]) << 16 | v.product[3];
  fixed.dwFileFlagsMask = 0x3F;
  fixed.dwFileOS = 0x00040004;  // VOS_NT_WINDOWS32
  fixed.dwFileType = 2;         // VFT_DLL
  out.assign(kEntriesAt, '\0');
  // Language in the low half, code page in the high half: 0x0409 and 0x04B0 make 0x04B00409.
  // VerQueryValueW splits it the same way to form the table name.
  const DWORD translation = DWORD(v.language) | DWORD(v.codePage) << 16;
  const DWORD count = DWORD(v.strings.size());
  std::memcpy(&out[4], &kMagic, 4);
  std::memcpy(&out[kFixedAt], &fixed, sizeof fixed);
  std::memcpy(&out[kTranslationAt], &translation, 4);
  std::memcpy(&out[kCountAt], &count, 4);
  for (const auto& [key, value] : v.strings) {
    // A key of 11 characters and a value of 3 store 12 and 4, so the entry takes 4 + 16 * 2 = 36
    // bytes.
    const WORD lens[2] = {WORD(key.size() + 1), WORD(value.size() + 1)};
    out.append(reinterpret_cast<const char*>(lens), sizeof lens);
    out.append(reinterpret_cast<const char*>(key.c_str()), (key.size() + 1) * sizeof(WCHAR));
    out.append(reinterpret_cast<const char*>(value.c_str()), (value.size() + 1) * sizeof(WCHAR));
  }
  // The total is known only once the entries are appended; until here the first four bytes are
  // zero.
  const DWORD size = DWORD(out.size());
  std::memcpy(&out[0], &size, 4);
  return true;
}

namespace {

// The section's block from a file read piece by piece: read(offset, size, out) gives exactly those
// bytes or false. Every offset and size from the file is checked against the file's length.
template <class Read>
bool section_block(uint64_t fileSize, Read read, std::string& block) {
  std::string head;
  if (fileSize < 64 || !read(0, 64, head)) return false;
  auto u16 = [](const std::string& b, size_t at) {
    WORD v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return uint64_t(v);
  };
  auto u32 = [](const std::string& b, size_t at) {
    DWORD v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return uint64_t(v);
  };
  auto u64 = [](const std::string& b, size_t at) {
    uint64_t v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
  };
  // ELF, 64-bit, little-endian.
  if (head.compare(0, 4, "\x7F" "ELF") != 0 || head[4] != 2 || head[5] != 1) return false;
  const uint64_t shoff = u64(head, 0x28), entsize = u16(head, 0x3A), count = u16(head, 0x3C), names = u16(head, 0x3E);
  // The order matters: shoff is compared with fileSize first so that the subtraction can't wrap.
  // Both factors come from 16-bit fields, so their product fits in 64 bits. An entry size of at
  // least 64 keeps the reads at +24 and +32 inside each header, and names >= count also rejects an
  // empty table.
  if (entsize < 64 || names >= count || shoff > fileSize || count * entsize > fileSize - shoff) return false;
  std::string headers;
  if (!read(shoff, count * entsize, headers)) return false;
  auto at = [&](uint64_t i) { return size_t(i * entsize); };
  const uint64_t namesOffset = u64(headers, at(names) + 24), namesSize = u64(headers, at(names) + 32);
  if (namesOffset > fileSize || namesSize > fileSize - namesOffset || namesSize > kBlockCap) return false;
  std::string nameTable;
  if (!read(namesOffset, namesSize, nameTable)) return false;
  const std::string wanted(ovw::kVersionSectionName);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t name = u32(headers, at(i));
    // The name needs room for its terminator too. The comparison below includes that terminator,
    // so a longer name that merely starts with the wanted one doesn't match.
    if (name >= namesSize || namesSize - name < wanted.size() + 1) continue;
    if (nameTable.compare(size_t(name), wanted.size() + 1, wanted.c_str(), wanted.size() + 1) != 0) continue;
    const uint64_t offset = u64(headers, at(i) + 24), size = u64(headers, at(i) + 32);
    // The first section with the wanted name decides: if its range or contents fail, the search
    // ends without trying later ones.
    if (offset > fileSize || size > fileSize - offset || size > kBlockCap) return false;
    std::string found;
    if (!read(offset, size, found) || !well_formed(found)) return false;
    block = std::move(found);
    return true;
  }
  return false;
}

bool block_from_file(const std::string& hostPath, std::string& block) {
  // Opened at the end so that tellg gives the file length.
  std::ifstream in(hostPath, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const auto end = in.tellg();
  if (end < 0) return false;
  auto read = [&](uint64_t offset, uint64_t size, std::string& out) {
    out.assign(size_t(size), '\0');
    in.clear();
    in.seekg(std::streamoff(offset));
    in.read(out.data(), std::streamsize(size));
    // A file that became shorter after its length was taken yields fewer bytes, which counts as
    // failure.
    return in.gcount() == std::streamsize(size);
  };
  return section_block(uint64_t(end), read, block);
}

}  // namespace

bool ovw::version_block_from_file_bytes(const std::string& bytes, std::string& block) {
  auto read = [&](uint64_t offset, uint64_t size, std::string& out) {
    // Checked before substr, which would throw on an offset past the end and silently shorten a
    // size that runs over it.
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    out = bytes.substr(size_t(offset), size_t(size));
    return true;
  };
  return section_block(bytes.size(), read, block);
}

// Builds the whole block just to measure it; GetFileVersionInfoW builds it again. Zero means
// failure.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  std::string block;
  return build_block(fileName, block) ? DWORD(block.size()) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD len, LPVOID data) {
  std::string block;
  if (!data || !build_block(fileName, block)) return FALSE;
  // A short buffer gets nothing at all, not a truncated block.
  if (len < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

// Answers point into the caller's block, so they last only as long as it does. Its first 8 bytes
// are read before any check.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* len) {
  if (!block || !subBlock || !buffer) return FALSE;
  auto* base = static_cast<const char*>(block);
  DWORD size = 0, magic = 0;
  std::memcpy(&size, base, 4);
  std::memcpy(&magic, base + 4, 4);
  if (magic != kMagic || size < kEntriesAt) return FALSE;
  const std::u16string path = subBlock;
  auto answer = [&](const void* p, UINT n) {
    *buffer = const_cast<void*>(p);
    if (len) *len = n;
    return TRUE;
  };
  if (path == u"\\" || path.empty()) return answer(base + kFixedAt, sizeof(VS_FIXEDFILEINFO));
  if (u16icmp(path.c_str(), u"\\VarFileInfo\\Translation") == 0) return answer(base + kTranslationAt, 4);
  const std::u16string prefix = u"\\StringFileInfo\\";
  // The 9 are eight hex digits and a backslash. The prefix has 16 characters, so a path needs at
  // least 26, leaving one or more for the key.
  if (path.size() <= prefix.size() + 9 || u16nicmp(path.c_str(), prefix.c_str(), prefix.size()) != 0) return FALSE;
  DWORD translation = 0;
  std::memcpy(&translation, base + kTranslationAt, 4);
  WCHAR table[16];
  // Language first, then code page: 0x04B00409 becomes 040904b0. The comparison ignores case, so
  // 040904B0 matches too.
  wsprintfW(table, u"%04x%04x", translation & 0xFFFF, translation >> 16);
  if (u16nicmp(path.c_str() + prefix.size(), table, 8) != 0 || path[prefix.size() + 8] != u'\\') return FALSE;
  const std::u16string key = path.substr(prefix.size() + 9);
  DWORD count = 0;
  std::memcpy(&count, base + kCountAt, 4);
  size_t at = kEntriesAt;
  for (DWORD i = 0; i < count; ++i) {
    WORD lens[2];
    if (at + 4 > size) return FALSE;
    std::memcpy(lens, base + at, 4);
    const size_t keyAt = at + 4, valueAt = keyAt + size_t(lens[0]) * 2;
    // Moves to the next entry before the check, so the bound covers this entry's key and value
    // before either is touched.
    at = valueAt + size_t(lens[1]) * 2;
    if (at > size) return FALSE;
    // Keys match without regard to case, and the first of several equal keys wins. The length
    // returned is in characters without the terminator, whereas the two fixed answers above give
    // bytes.
    if (u16icmp(reinterpret_cast<const WCHAR*>(base + keyAt), key.c_str()) == 0)
      return answer(base + valueAt, UINT(lens[1] - 1));
  }
  return FALSE;
}
