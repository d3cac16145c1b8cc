// Version information of a module file: the version record compiled into the module, laid out as
// one block that VerQueryValueW looks into.
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/text.h"

#include <cstring>
#include <string>

namespace {

constexpr DWORD kMagic = 0x4956564F;  // "OVVI"
constexpr size_t kFixedAt = 8;
constexpr size_t kTranslationAt = kFixedAt + sizeof(VS_FIXEDFILEINFO);
constexpr size_t kCountAt = kTranslationAt + 4;
constexpr size_t kEntriesAt = kCountAt + 4;

// [size][magic][fixed part][translation][count] then per entry: key length and value length in
// characters with their terminators (16 bits each), the key, the value.
bool build_block(LPCWSTR fileName, std::string& out) {
  HMODULE h = LoadLibraryW(fileName);
  if (!h) return false;
  const ovw::res::Module* m = ovw::res::module_resources(h);
  const bool has = m && (m->version.file[0] | m->version.file[1] | m->version.file[2] | m->version.file[3]);
  if (has) {
    const ovw::res::Version& v = m->version;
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
    const DWORD translation = DWORD(v.language) | DWORD(v.codePage) << 16;
    const DWORD count = DWORD(v.strings.size());
    std::memcpy(&out[4], &kMagic, 4);
    std::memcpy(&out[kFixedAt], &fixed, sizeof fixed);
    std::memcpy(&out[kTranslationAt], &translation, 4);
    std::memcpy(&out[kCountAt], &count, 4);
    for (const auto& [key, value] : v.strings) {
      const WORD lens[2] = {WORD(key.size() + 1), WORD(value.size() + 1)};
      out.append(reinterpret_cast<const char*>(lens), sizeof lens);
      out.append(reinterpret_cast<const char*>(key.c_str()), (key.size() + 1) * sizeof(WCHAR));
      out.append(reinterpret_cast<const char*>(value.c_str()), (value.size() + 1) * sizeof(WCHAR));
    }
    const DWORD size = DWORD(out.size());
    std::memcpy(&out[0], &size, 4);
  }
  FreeLibrary(h);
  if (!has) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return has;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  std::string block;
  return build_block(fileName, block) ? DWORD(block.size()) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD len, LPVOID data) {
  std::string block;
  if (!data || !build_block(fileName, block)) return FALSE;
  if (len < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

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
  if (path.size() <= prefix.size() + 9 || u16nicmp(path.c_str(), prefix.c_str(), prefix.size()) != 0) return FALSE;
  DWORD translation = 0;
  std::memcpy(&translation, base + kTranslationAt, 4);
  WCHAR table[16];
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
    at = valueAt + size_t(lens[1]) * 2;
    if (at > size) return FALSE;
    if (u16icmp(reinterpret_cast<const WCHAR*>(base + keyAt), key.c_str()) == 0)
      return answer(base + valueAt, UINT(lens[1] - 1));
  }
  return FALSE;
}
