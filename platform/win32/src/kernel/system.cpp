// The system's figures (version, processors, memory), the environment, the command line, the
// unhandled-exception filter and the debugger output.
#include "win32/system_version.h"
#include "win32/kernel.h"
#include "win32/text.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <unistd.h>

// Answers system queries from fixed values, sysconf, /proc and the process's own environment. The
// atomics near the top hold settings that the ovw setters store and the query functions read on
// each call, so a changed setting shows at the next query. Memory queries go through a short-lived
// cache whose refill parses /proc and asks GetSystemInfo for the address range. The environment,
// the debug records and the beep records each have their own mutex. Debug text and beeps are kept
// in memory, where ovw functions copy them out or clear them.
extern char** environ;

namespace {
// 0 means no override: GetSystemInfo then asks the host for its online processors.
std::atomic<long> g_processor_count{0};

constexpr DWORD kBuild = 2600;
// The version reported until ovw::set_windows_version replaces it: 5.1 on the NT platform. The
// build number is a constant and does not follow that call.
std::atomic<DWORD> g_major{5}, g_minor{1}, g_platform{VER_PLATFORM_WIN32_NT};

// ---- Memory -------------------------------------------------------------------------------------
std::atomic<double> g_testFreeShare{-1.0};

// Values of "Name:   1234 kB" lines, in bytes; absent names stay 0.
void read_kb_fields(const char* file, std::initializer_list<std::pair<const char*, uint64_t*>> fields) {
  // A file that cannot be opened yields no lines, so the targets keep the caller's values; this is
  // why callers start them at 0.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    for (auto& f : fields) {
      // The name must begin the line and be followed at once by the colon, so "Cached" does not
      // pick up the "SwapCached" line. The number parser skips the blanks and stops before "kB":
      // "MemFree:  2048 kB" stores 2048 * 1024 = 2097152.
      size_t n = std::strlen(f.first);
      if (line.compare(0, n, f.first) == 0 && line.size() > n && line[n] == ':')
        *f.second = std::strtoull(line.c_str() + n + 1, nullptr, 10) * 1024;
    }
  }
}

// ---- Debugger output ----------------------------------------------------------------------------
constexpr size_t kDebugKept = 4096;
std::mutex& debug_lock() {
  // Allocated once and not deleted, so the mutex outlives static destruction and a destructor
  // running at exit can still write debug output. The record queue and the environment lock are
  // held the same way.
  static auto* m = new std::mutex;
  return *m;
}
std::deque<std::u16string>& debug_records() {
  static auto* d = new std::deque<std::u16string>;
  return *d;
}

// Exchanged in one atomic step, so each SetUnhandledExceptionFilter call gets back exactly the
// filter it displaced and can restore it later.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};

// ---- Environment --------------------------------------------------------------------------------
std::mutex& env_lock() {
  static auto* m = new std::mutex;
  return *m;
}

// The name under which the variable is set, matched without regard to case; empty when unset.
std::string env_actual_name(const std::string& name) {
  // An exact match wins over one that differs in case. Callers hold env_lock() across this call
  // and their use of the result, because the scan walks environ, which setenv and unsetenv may
  // rearrange.
  if (std::getenv(name.c_str())) return name;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Comparing the lengths first keeps "PATHEXT=..." from matching "PATH". The result carries the
    // spelling found in the environment, so asking for "PATH" may return "Path".
    if (eq && size_t(eq - *e) == name.size() && strncasecmp(*e, name.c_str(), name.size()) == 0)
      return std::string(*e, name.size());
  }
  return {};
}

// One argument as the platform's command-line parser reads it back: quoted when it holds blanks or
// quotes or is empty, with quotes and the backslashes before them escaped.
void append_quoted(std::string& line, const std::string& arg) {
  if (!line.empty()) line += ' ';
  // Backslashes alone need no quoting: they are special to the parser only in front of a quote, so
  // C:\dir\file goes in unchanged.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    line += arg;
    return;
  }
  line += '"';
  // Counts the run of backslashes not yet written, since how many to write depends on the
  // character that ends the run.
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote each pending backslash is doubled and one more escapes the quote, so a\"b
    // becomes a\\\"b. Before any other character the run is written as it was.
    if (c == '"') line.append(backslashes * 2 + 1, '\\');
    else line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

}  // namespace

// ---- Version and processors ---------------------------------------------------------------------
DWORD GetVersion() {
  // Packs the major version into the low byte, the minor into the next and the build into the high
  // word: 5, 1 and 2600 give 0x0A280105. For the VER_PLATFORM_WIN32_WINDOWS platform the top bit
  // is set instead and the build is left out; callers test that bit to tell the two families
  // apart.
  const DWORD nine = g_platform == VER_PLATFORM_WIN32_WINDOWS ? 0x80000000u : 0;
  return g_major | (g_minor << 8) | (nine ? nine : kBuild << 16);
}

void ovw::set_windows_version(DWORD major, DWORD minor, DWORD platformId) {
  g_major = major;
  g_minor = minor;
  g_platform = platformId;
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller must set the size beforehand, as it tells which of the two structures was passed.
  // The extended fields are written only when the larger size was given, since a plain
  // OSVERSIONINFOW has no room for them.
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  info->dwMajorVersion = g_major;
  info->dwMinorVersion = g_minor;
  info->dwBuildNumber = kBuild;
  info->dwPlatformId = g_platform;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  if (size == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = static_cast<OSVERSIONINFOEXW*>(info);
    ex->wServicePackMajor = 0;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

// A count of zero or less removes the override.
void ovw::kernel_set_processor_count(int n) { g_processor_count.store(n > 0 ? n : 0); }

void GetSystemInfo(LPSYSTEM_INFO info) {
  std::memset(info, 0, sizeof *info);
#if defined(__x86_64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__i386__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
#elif defined(__aarch64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#else
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
  long pageSize = sysconf(_SC_PAGESIZE);
  // The override comes first, then the host's count; the next line turns a failed sysconf (-1)
  // into one processor, so the mask below has at least one bit.
  long cpus = g_processor_count.load() > 0 ? g_processor_count.load() : sysconf(_SC_NPROCESSORS_ONLN);
  if (cpus < 1) cpus = 1;
  info->dwPageSize = DWORD(pageSize > 0 ? pageSize : 4096);
  info->dwAllocationGranularity = 65536;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(0x10000));
  // One below the last 64 KB of a 47-bit address space: 0x7FFFFFFEFFFF. The address is inclusive,
  // so GlobalMemoryStatus adds 1 when it computes the size of the range.
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>((uintptr_t(1) << 47) - 0x10001);
  info->dwNumberOfProcessors = DWORD(cpus);
  // One bit for each processor, so 4 processors give 0xF. From 64 up all bits are set directly,
  // because shifting a 64-bit value by 64 is undefined.
  info->dwActiveProcessorMask = cpus >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << cpus) - 1;
  // Family, model and stepping, where the processor reports them.
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  long family = -1, model = -1, stepping = -1;
  while (std::getline(in, line) && (family < 0 || model < 0 || stepping < 0)) {
    auto value = [&](const char* key, long& out) {
      size_t n = std::strlen(key);
      // Only blanks may stand between the key and the colon, which keeps "model" from matching the
      // "model name" line. The out < 0 test keeps the first value found, so the figures are those
      // of the first processor listed.
      if (out < 0 && line.compare(0, n, key) == 0 && line.find(':') != std::string::npos &&
          line.find_first_not_of(" \t", n) == line.find(':'))
        out = std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
    };
    value("cpu family", family);
    value("model", model);
    value("stepping", stepping);
  }
  if (family >= 0) info->wProcessorLevel = WORD(family);
  // Model in the high byte, stepping in the low one: model 58 and stepping 9 give 0x3A09. Without
  // these lines in cpuinfo the field stays 0 from the memset.
  if (model >= 0 && stepping >= 0) info->wProcessorRevision = WORD((model << 8) | (stepping & 0xff));
}

// ---- Memory -------------------------------------------------------------------------------------
namespace {

// The figures GlobalMemoryStatus reports, as read from /proc. Reading and parsing those files costs
// far more than an allocation, and allocators ask before every block whether memory is short; a
// figure up to a quarter of a second old answers that as well, so the reading is kept that long.
struct MemoryFigures {
  uint64_t memTotal, memAvail, swapTotal, swapFree, vmSize;
  uintptr_t minAddress, maxAddress;
};
constexpr ULONGLONG kMemoryFiguresLifeMs = 250;

MemoryFigures read_memory_figures() {
  uint64_t memTotal = 0, memAvail = 0, memFree = 0, buffers = 0, cached = 0, swapTotal = 0, swapFree = 0;
  read_kb_fields("/proc/meminfo", {{"MemTotal", &memTotal},
                                   {"MemAvailable", &memAvail},
                                   {"MemFree", &memFree},
                                   {"Buffers", &buffers},
                                   {"Cached", &cached},
                                   {"SwapTotal", &swapTotal},
                                   {"SwapFree", &swapFree}});
  if (memAvail == 0) memAvail = memFree + buffers + cached;  // kernels before 3.14
  // Keeps available memory within the total, so that the unsigned subtraction in
  // GlobalMemoryStatus cannot wrap.
  if (memAvail > memTotal) memAvail = memTotal;
  uint64_t vmSize = 0;
  read_kb_fields("/proc/self/status", {{"VmSize", &vmSize}});
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  return {memTotal, memAvail, swapTotal, swapFree, vmSize, reinterpret_cast<uintptr_t>(si.lpMinimumApplicationAddress),
          reinterpret_cast<uintptr_t>(si.lpMaximumApplicationAddress)};
}

MemoryFigures memory_figures() {
  static std::mutex lock;
  static MemoryFigures kept{};
  static ULONGLONG read_at = 0;
  static bool have = false;
  // Held during the read as well, so threads that find the figures stale together wait for one
  // reading and share it.
  std::lock_guard<std::mutex> guard(lock);
  const ULONGLONG now = GetTickCount64();
  // The flag forces the first reading, since a read_at of 0 says nothing about age. After that a
  // reading 249 ms old is reused and one 250 ms old is replaced.
  if (!have || now - read_at >= kMemoryFiguresLifeMs) {
    kept = read_memory_figures();
    read_at = now;
    have = true;
  }
  return kept;
}

}  // namespace

void GlobalMemoryStatus(LPMEMORYSTATUS st) {
  const MemoryFigures f = memory_figures();
  const uint64_t memTotal = f.memTotal, memAvail = f.memAvail, swapTotal = f.swapTotal, swapFree = f.swapFree,
                 vmSize = f.vmSize;

  st->dwLength = sizeof *st;
  st->dwTotalPhys = memTotal;
  st->dwAvailPhys = memAvail;
  // The page file figures stand for the commit limit and what is left of it, which include the
  // physical memory: with no swap they are the physical figures, never 0 of 0.
  st->dwTotalPageFile = memTotal + swapTotal;
  st->dwAvailPageFile = memAvail + swapFree;
  double share = g_testFreeShare.load();
  // A negative share, the initial state, leaves the real figures alone. Otherwise both available
  // figures become that share of their totals, and the load computed below follows: a share of
  // 0.25 gives a load of about 75. The override is applied after the cache, so it takes effect at
  // once.
  if (share >= 0) {
    if (share > 1) share = 1;
    st->dwAvailPhys = SIZE_T(double(st->dwTotalPhys) * share);
    st->dwAvailPageFile = SIZE_T(double(st->dwTotalPageFile) * share);
  }
  st->dwMemoryLoad =
      st->dwTotalPhys ? DWORD((st->dwTotalPhys - st->dwAvailPhys) * 100 / st->dwTotalPhys) : 0;
  st->dwTotalVirtual = f.maxAddress + 1 - f.minAddress;
  // Address space in use is taken from VmSize; a VmSize as large as the range gives 0 rather than
  // wrapping.
  st->dwAvailVirtual = vmSize < st->dwTotalVirtual ? st->dwTotalVirtual - vmSize : 0;
}

void ovw::memory_set_test_free_share(double share) { g_testFreeShare.store(share); }

// ---- Exception filter ---------------------------------------------------------------------------
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  return g_filter.exchange(filter);
}

// ---- Environment --------------------------------------------------------------------------------
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string value;
  {
    // The lock covers both the lookup and the copy into value, because the pointer getenv returns
    // may be invalidated by a later setenv or unsetenv.
    std::lock_guard<std::mutex> lk(env_lock());
    std::string actual = env_actual_name(utf16_to_utf8(name));
    const char* v = actual.empty() ? nullptr : std::getenv(actual.c_str());
    if (!v) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
    value = utf8_to_utf16(v);
  }
  // Too small a buffer is left untouched and the needed size, terminator included, is returned;
  // success returns the length without it. For "abc" a size of 3 returns 4, and a size of 4 copies
  // the text and returns 3.
  if (!buffer || size <= value.size()) return DWORD(value.size() + 1);
  std::memcpy(buffer, value.c_str(), (value.size() + 1) * sizeof(WCHAR));
  if (value.empty()) SetLastError(ERROR_SUCCESS);  // 0 then means "empty", not "missing"
  return DWORD(value.size());
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!name || !*name || u16chr(name, u'=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string n = utf16_to_utf8(name);
  std::lock_guard<std::mutex> lk(env_lock());
  std::string actual = env_actual_name(n);
  // A null value deletes the variable, and deleting one that is not set also succeeds. An empty
  // string is a value and is stored.
  if (!value) {
    if (!actual.empty()) unsetenv(actual.c_str());
    return TRUE;
  }
  // Writes under the spelling already present, so setting "PATH" where "Path" exists changes that
  // entry instead of adding a second one.
  if (setenv(actual.empty() ? n.c_str() : actual.c_str(), utf16_to_utf8(value).c_str(), 1) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

LPWSTR GetCommandLineW() {
  // Built at the first call and kept for the life of the process, so every caller gets the same
  // pointer and must not free it.
  static std::u16string* line = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str(), joined;
    size_t start = 0;
    while (start < all.size()) {
      // Arguments in /proc/self/cmdline each end in a NUL. Two NULs in a row yield an empty
      // argument, which append_quoted writes as "" so that the argument count is preserved.
      size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      append_quoted(joined, all.substr(start, end - start));
      start = end + 1;
    }
    return new std::u16string(utf8_to_utf16(joined));
  }();
  return line->data();
}

void ExitProcess(UINT exitCode) {
  // The platform ends the other threads before anything is torn down; ending here without running
  // the static destructors keeps them from racing threads that are still running.
  std::fflush(nullptr);
  // _Exit does not write out buffered stdio data, hence the flush before it.
  std::_Exit(int(exitCode));
}

// ---- Debugger output ----------------------------------------------------------------------------
void OutputDebugStringW(LPCWSTR text) {
  // Null is recorded as an empty string. Each call adds one record whether or not the text is also
  // echoed to stderr.
  std::u16string s = text ? std::u16string(text) : std::u16string();
  const char* env = std::getenv("OV_DEBUG_OUTPUT");
  if (env && *env) {
    std::string u8 = utf16_to_utf8(s);
    std::fwrite(u8.data(), 1, u8.size(), stderr);
    std::fflush(stderr);
  }
  std::lock_guard<std::mutex> lk(debug_lock());
  auto& d = debug_records();
  d.push_back(std::move(s));
  // Drops the oldest record once there are more than 4096, so a program that logs steadily does
  // not grow the queue without bound.
  if (d.size() > kDebugKept) d.pop_front();
}

void OutputDebugStringA(LPCSTR text) { OutputDebugStringW(ansi_to_utf16(text ? text : "").c_str()); }

std::vector<std::u16string> ovw::debug_output() {
  std::lock_guard<std::mutex> lk(debug_lock());
  // Returns a copy made under the lock, so the caller can walk it while other threads go on
  // writing.
  return {debug_records().begin(), debug_records().end()};
}

void ovw::debug_output_clear() {
  std::lock_guard<std::mutex> lk(debug_lock());
  debug_records().clear();
}

namespace {
std::mutex& beep_lock() {
  static std::mutex lock;
  return lock;
}
std::vector<ovw::BeepRecord>& beep_records() {
  static std::vector<ovw::BeepRecord> records;
  return records;
}
}  // namespace

BOOL Beep(DWORD frequency, DWORD duration) {
  // Makes no sound and does not wait for the duration; the call is only recorded for ovw::beeps.
  std::lock_guard<std::mutex> lk(beep_lock());
  beep_records().push_back({frequency, duration});
  return TRUE;
}

std::vector<ovw::BeepRecord> ovw::beeps() {
  std::lock_guard<std::mutex> lk(beep_lock());
  return beep_records();
}

void ovw::beeps_clear() {
  std::lock_guard<std::mutex> lk(beep_lock());
  beep_records().clear();
}
