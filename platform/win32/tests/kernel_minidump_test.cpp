// The minidump writer: the file reads back as the platform's layout, with this process's modules
// and the exception's code, thread and address.
#include "win32/dbghelp.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/paths.h"
#include "win32/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A dump file's bytes with little-endian readers. Offsets count from the start of the file, as the
// RVAs stored in it do, so a value read can be used directly as the next offset.
struct Dump {
  std::vector<unsigned char> b;
  uint32_t u32(size_t at) const {
    // A bad offset in the file throws and fails the test instead of reading past the vector.
    if (at + 4 > b.size()) throw std::out_of_range("past the end");
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  }
  uint64_t u64(size_t at) const { return u32(at) | uint64_t(u32(at + 4)) << 32; }
  // Strings are stored as a 32-bit length in bytes followed by UTF-16 units, so a length of 8
  // gives four characters.
  std::u16string text(size_t at) const {
    std::u16string s;
    const uint32_t bytes = u32(at);
    for (uint32_t i = 0; i < bytes; i += 2) s += char16_t(b.at(at + 4 + i) | b.at(at + 5 + i) << 8);
    return s;
  }
  // The stream of that type: its RVA and size; false when the directory has none.
  bool stream(uint32_t type, uint32_t& rva, uint32_t& size) const {
    // The header holds the stream count at 8 and the directory's offset at 12; each directory
    // entry is 12 bytes: type, size, offset.
    for (uint32_t i = 0; i < u32(8); ++i) {
      const size_t e = u32(12) + i * 12;
      if (u32(e) == type) {
        size = u32(e + 4);
        rva = u32(e + 8);
        // A stream that would reach past the end of the file counts as not found.
        return rva + size <= this->b.size();
      }
    }
    return false;
  }
};

// Writes a dump through the Windows calls and reads it back through the host's path for the same
// file. The handle is closed first, so that the finished file is read.
Dump write_dump(PMINIDUMP_EXCEPTION_INFORMATION info) {
  const std::u16string path = u"C:\\crash.dmp";
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), f, MiniDumpNormal, info, nullptr, nullptr));
  CloseHandle(f);
  std::ifstream in(ovw_host_path(path), std::ios::binary);
  Dump d;
  d.b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return d;
}

// Its address is sure to lie inside the module that holds this test's code.
void marker() {}

}  // namespace

TEST(MiniDump, ExceptionModulesAndSystemReadBack) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = 0x80000003u;
  record.ExceptionAddress = reinterpret_cast<PVOID>(&marker);
  record.NumberParameters = 1;
  record.ExceptionInformation[0] = 0x1234;
  EXCEPTION_POINTERS pointers{&record, nullptr};
  MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), &pointers, FALSE};
  const Dump d = write_dump(&info);
  ASSERT_GE(d.b.size(), 32u);
  EXPECT_EQ(std::memcmp(d.b.data(), "MDMP", 4), 0);
  // Only the low 16 bits are the format's version; the high ones are left to the writer.
  EXPECT_EQ(d.u32(4) & 0xFFFF, MINIDUMP_VERSION);
  // Exception, system information and module list; the directory follows the 32-byte header
  // directly.
  EXPECT_EQ(d.u32(8), 3u);
  EXPECT_EQ(d.u32(12), 32u);

  uint32_t rva = 0, size = 0;
  ASSERT_TRUE(d.stream(ExceptionStream, rva, size));
  // Thread id and padding 8, exception record 152, location of the thread context 8. The record
  // starts at 8, so its address field is at 24, its parameter count at 32 and its first parameter
  // at 40.
  EXPECT_EQ(size, 168u);
  EXPECT_EQ(d.u32(rva), GetCurrentThreadId());
  EXPECT_EQ(d.u32(rva + 8), 0x80000003u);
  EXPECT_EQ(d.u64(rva + 24), reinterpret_cast<uintptr_t>(&marker));
  EXPECT_EQ(d.u32(rva + 32), 1u);
  EXPECT_EQ(d.u64(rva + 40), 0x1234u);

  ASSERT_TRUE(d.stream(SystemInfoStream, rva, size));
  EXPECT_EQ(size, 56u);
  EXPECT_EQ(d.u32(rva) & 0xFFFF, 9u);  // x64
  EXPECT_GE(d.b[rva + 6], 1u);         // processors
  EXPECT_EQ(d.u32(rva + 20), DWORD(VER_PLATFORM_WIN32_NT));

  // The module holding this test's code is listed by its Windows path, around the marker.
  ASSERT_TRUE(d.stream(ModuleListStream, rva, size));
  const uint32_t count = d.u32(rva);
  // A 32-bit count, then 108 bytes for each module: base address at 0, image size at 8, offset of
  // the name at 20.
  EXPECT_EQ(size, 4 + count * 108);
  char exe[4096] = {};
  // readlink writes no terminator; the zeroed array and the byte held back supply it.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t m = rva + 4 + i * 108;
    if (d.text(d.u32(m + 20)) != ovw_windows_path(exe)) continue;
    found = true;
    const uint64_t at = reinterpret_cast<uintptr_t>(&marker);
    // The marker must lie in the half-open range from the base to base plus size.
    EXPECT_LE(d.u64(m), at);
    EXPECT_LT(at, d.u64(m) + d.u32(m + 8));
  }
  EXPECT_TRUE(found);
}

TEST(MiniDump, WithoutExceptionAndOnlyThisProcess) {
  const Dump d = write_dump(nullptr);
  // Without exception information that stream is left out of the directory, not written empty.
  EXPECT_EQ(d.u32(8), 2u);
  uint32_t rva = 0, size = 0;
  EXPECT_FALSE(d.stream(ExceptionStream, rva, size));
  EXPECT_TRUE(d.stream(ModuleListStream, rva, size));
  HANDLE f = CreateFileW(u"C:\\other.dmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A process id that is not this process's own is refused, even with this process's handle.
  EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId() + 1, f, MiniDumpNormal, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  CloseHandle(f);
}
