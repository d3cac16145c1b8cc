// The minidump writer: the layout of the platform's dump files, filled from this process.
#include "win32/dbghelp.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/paths.h"
#include "win32/text.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Little-endian fields appended to a growing file image; offsets are the file's RVAs.
struct Image {
  std::vector<unsigned char> bytes;
  DWORD size() const { return DWORD(bytes.size()); }
  void u8(unsigned v) { bytes.push_back(static_cast<unsigned char>(v)); }
  void u16(unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 0xFF);
  }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) u8(unsigned((v >> (8 * i)) & 0xFF));
  }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  void put32(DWORD at, uint32_t v) {
    // Overwrites bytes that are already there and does not grow the image, so the field must have
    // been appended as a placeholder first.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
  }
  // A MINIDUMP_STRING: its length in bytes without the terminator, then the UTF-16 text and a 0.
  DWORD string(const std::u16string& s) {
    // The returned offset is that of the length field. "ab" stores the length 4 and then 6 bytes
    // of text and terminator, 10 in all, which is why align4 follows later.
    const DWORD at = size();
    u32(DWORD(s.size() * 2));
    for (char16_t c : s) u16(c);
    u16(0);
    return at;
  }
  void align4() {
    while (bytes.size() % 4) u8(0);
  }
};

struct LoadedModule {
  uint64_t base = 0;
  uint64_t size = 0;
  std::string path;
};

std::vector<LoadedModule> loaded_modules() {
  std::vector<LoadedModule> out;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        // The module spans from its lowest to its highest loaded address, gaps included. Segments
        // at 0 to 0x1000 and 0x3000 to 0x3800 give a size of 0x3800.
        uint64_t low = UINT64_MAX, high = 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& p = info->dlpi_phdr[i];
          if (p.p_type != PT_LOAD) continue;
          low = std::min<uint64_t>(low, p.p_vaddr);
          high = std::max<uint64_t>(high, p.p_vaddr + p.p_memsz);
        }
        // Returning 0 skips this module and continues the walk; another value would end it.
        if (low == UINT64_MAX) return 0;
        LoadedModule m;
        m.base = info->dlpi_addr + low;
        m.size = high - low;
        m.path = info->dlpi_name ? info->dlpi_name : "";
        if (m.path.empty()) {  // the program itself
          char exe[PATH_MAX];
          const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
          if (n <= 0) return 0;
          // readlink writes no terminator, so the length it returned must be used.
          m.path.assign(exe, size_t(n));
        }
        if (m.path[0] != '/') return 0;  // the kernel's virtual object
        static_cast<std::vector<LoadedModule>*>(data)->push_back(m);
        return 0;
      },
      &out);
  return out;
}

constexpr DWORD kHeaderSize = 32;
constexpr DWORD kDirectoryEntrySize = 12;
constexpr DWORD kModuleSize = 108;

}  // namespace

BOOL MiniDumpWriteDump(HANDLE, DWORD processId, HANDLE file, MINIDUMP_TYPE,
                       PMINIDUMP_EXCEPTION_INFORMATION exceptionParam,
                       PMINIDUMP_USER_STREAM_INFORMATION userStreamParam,
                       PMINIDUMP_CALLBACK_INFORMATION callbackParam) {
  // The data is read straight from this process, so another process id cannot be served. User
  // streams and callbacks are refused rather than silently dropped.
  if (processId != GetCurrentProcessId() || userStreamParam || callbackParam) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Without a complete chain of pointers to a record the dump is still written, only without the
  // exception stream.
  const bool withException = exceptionParam && exceptionParam->ExceptionPointers &&
                             exceptionParam->ExceptionPointers->ExceptionRecord;
  // Must equal the number of directory_entry calls below, because it fixes the space for the
  // directory. One entry more would overwrite the start of the first stream.
  const DWORD streams = withException ? 3 : 2;

  Image img;
  img.u32(MINIDUMP_SIGNATURE);
  img.u32(MINIDUMP_VERSION);
  img.u32(streams);
  img.u32(kHeaderSize);  // the directory follows the header
  img.u32(0);            // checksum
  img.u32(DWORD(std::time(nullptr)));
  img.u64(MiniDumpNormal);
  const DWORD directory = img.size();
  // Reserved now and filled in as each stream ends. Three streams take 36 bytes, so the first one
  // starts at offset 68.
  img.zeros(streams * kDirectoryEntrySize);
  DWORD entry = 0;
  auto directory_entry = [&](DWORD type, DWORD rva) {
    const DWORD at = directory + entry++ * kDirectoryEntrySize;
    img.put32(at, type);
    // The size is whatever was appended since rva. The call must therefore come right after the
    // stream's last field, before any string or padding that does not belong to it.
    img.put32(at + 4, img.size() - rva);
    img.put32(at + 8, rva);
  };

  // System information: x64, the processors the system reports, the version it reports.
  SYSTEM_INFO si{};
  GetSystemInfo(&si);
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  const DWORD sysInfo = img.size();
  img.u16(9);  // PROCESSOR_ARCHITECTURE_AMD64
  img.u16(si.wProcessorLevel);
  img.u16(si.wProcessorRevision);
  // The field is one byte wide, so the count is capped instead of wrapping to a small number.
  img.u8(std::min<DWORD>(si.dwNumberOfProcessors, 255));
  img.u8(VER_NT_WORKSTATION);
  img.u32(version.dwMajorVersion);
  img.u32(version.dwMinorVersion);
  img.u32(version.dwBuildNumber);
  img.u32(version.dwPlatformId);
  const DWORD csdRvaAt = img.size();
  img.u32(0);  // service-pack text, placed after the stream
  img.u16(0);  // suite mask
  img.u16(0);
  img.zeros(24);  // processor features
  directory_entry(SystemInfoStream, sysInfo);
  // The text lies outside the stream, whose size is already recorded, and only its offset is
  // patched in.
  img.put32(csdRvaAt, img.string(version.szCSDVersion));
  img.align4();

  // The module list, then the modules' names.
  const std::vector<LoadedModule> modules = loaded_modules();
  const DWORD moduleList = img.size();
  img.u32(DWORD(modules.size()));
  for (const LoadedModule& m : modules) {
    img.u64(m.base);
    // The field has 32 bits, so a larger module is recorded with the largest value.
    img.u32(DWORD(std::min<uint64_t>(m.size, UINT32_MAX)));
    img.u32(0);  // checksum
    img.u32(0);  // time stamp
    img.u32(0);  // name RVA, set below
    // The fields above take 24 bytes; the padding brings the entry to exactly 108, which the
    // offset arithmetic for the names relies on.
    img.zeros(kModuleSize - 24);  // version information, CodeView and misc records, reserved
  }
  directory_entry(ModuleListStream, moduleList);
  for (size_t i = 0; i < modules.size(); ++i) {
    const DWORD nameAt = img.string(ovw_windows_path(modules[i].path));
    // Skips the 4-byte count and the earlier entries to reach the name field, 20 bytes into its
    // entry. For the second module that is moduleList + 4 + 108 + 20.
    img.put32(moduleList + 4 + DWORD(i) * kModuleSize + 20, nameAt);
  }
  img.align4();

  if (withException) {
    const EXCEPTION_RECORD& r = *exceptionParam->ExceptionPointers->ExceptionRecord;
    const DWORD exception = img.size();
    img.u32(exceptionParam->ThreadId);
    img.u32(0);
    img.u32(r.ExceptionCode);
    img.u32(r.ExceptionFlags);
    img.u64(reinterpret_cast<uintptr_t>(r.ExceptionRecord));
    img.u64(reinterpret_cast<uintptr_t>(r.ExceptionAddress));
    // Limits the count to the 15 slots of the record, so a larger number cannot lead to reading
    // past the array.
    const DWORD count = std::min<DWORD>(r.NumberParameters, 15);
    img.u32(count);
    img.u32(0);
    // All 15 slots are written whatever the count, since the stream has a fixed layout; unused
    // ones are 0.
    for (DWORD i = 0; i < 15; ++i) img.u64(i < count ? r.ExceptionInformation[i] : 0);
    img.u32(0);  // thread context: no bytes
    img.u32(0);
    directory_entry(ExceptionStream, exception);
  }

  DWORD written = 0;
  // The image is complete before the file is touched, and a short write counts as failure.
  if (!WriteFile(file, img.bytes.data(), img.size(), &written, nullptr) || written != img.size()) return FALSE;
  return TRUE;
}
