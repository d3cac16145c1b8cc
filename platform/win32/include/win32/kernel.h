#pragma once
// Kernel calls of the Win32 stand-in: threads, events, mutexes, semaphores and waits, critical
// sections, interlocked operations, time, the system's figures, the environment and debugger output.
// Threads are real threads; every object is reached through the stand-in's handle table.
#include "types.h"
#include "errors.h"

#include <pthread.h>

#include <cstdint>
#include <string>
#include <vector>

// ---- Threads ------------------------------------------------------------------------------------
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

// The run-time library's thread calls. _beginthread's handle closes itself when the thread ends;
// it returns (uintptr_t)-1 on failure. _beginthreadex returns 0 on failure, and the caller closes
// its handle.
uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* arg);
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* arg,
                         unsigned initFlag, unsigned* threadId);
[[noreturn]] void _endthreadex(unsigned exitCode);

HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID arg, DWORD flags, LPDWORD threadId);
[[noreturn]] void ExitThread(DWORD exitCode);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);  // STILL_ACTIVE while it runs
DWORD ResumeThread(HANDLE thread);                        // previous suspend count, or (DWORD)-1
BOOL SetThreadPriority(HANDLE thread, int priority);      // recorded; the host's priority stays
int GetThreadPriority(HANDLE thread);
DWORD GetCurrentThreadId();
HANDLE GetCurrentThread();  // a pseudo handle that names the calling thread in every thread call
DWORD GetCurrentProcessId();

// ---- Events, mutexes, semaphores, waits ---------------------------------------------------------
// A name makes the object shared within the process: creating it again gives a new handle to the
// same object and sets ERROR_ALREADY_EXISTS.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL PulseEvent(HANDLE event);  // releases the threads waiting now (one for auto-reset), then resets
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES sa, LONG initialCount, LONG maximumCount, LPCWSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
BOOL CloseHandle(HANDLE h);

// ---- Critical sections --------------------------------------------------------------------------
// Usable as a static or global record: initialise before first use, delete after the last.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);   // recursive for its owner
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);

// ---- Interlocked operations (full barriers, on 32-bit LONG and on pointers) ---------------------
inline LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;  // the value found, whether or not it was replaced
}
inline PVOID InterlockedExchangePointer(PVOID volatile* p, PVOID v) {
  return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* p, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// ---- Time ---------------------------------------------------------------------------------------
#ifndef OV_LARGE_INTEGER_DEFINED
#define OV_LARGE_INTEGER_DEFINED
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
#endif
using PLARGE_INTEGER = LARGE_INTEGER*;

void Sleep(DWORD milliseconds);  // on the stand-in's clock (see clock.h); INFINITE never returns
DWORD GetTickCount();            // milliseconds since the system started, wrapping at 2^32
ULONGLONG GetTickCount64();
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);  // on the same clock, in microseconds
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void GetSystemTime(LPSYSTEMTIME st);  // UTC
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTimeAsFileTime(LPFILETIME ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);  // wDayOfWeek is ignored
BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local);  // with today's UTC offset

// ---- System -------------------------------------------------------------------------------------
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 1

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXW : OSVERSIONINFOW {
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;

// The system reports itself as the NT family, version 5.1 (build 2600).
DWORD GetVersion();  // low byte major, next byte minor, high word build; high bit clear for NT
BOOL GetVersionExW(LPOSVERSIONINFOW info);  // dwOSVersionInfoSize must name one of the two records

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF
#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_AMD_X8664 8664

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
void GetSystemInfo(LPSYSTEM_INFO info);  // this machine's processors and page size

// Memory figures from the kernel. The page file figures are the commit figures they stand for on
// the platform: physical memory plus swap, total and available.
struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;  // percent of physical memory in use
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;
void GlobalMemoryStatus(LPMEMORYSTATUS status);

// Structured exceptions do not exist here; the filter is kept so that the code that installs and
// restores it behaves as written.
struct CONTEXT;
struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  PVOID ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[15];
};
struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  CONTEXT* ContextRecord;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;
using LPEXCEPTION_POINTERS = EXCEPTION_POINTERS*;
using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS*);
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// Environment names match without regard to case, as on the platform.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);  // a null value removes the variable
LPWSTR GetCommandLineW();  // the program's arguments as one line, quoted as the platform parses them
[[noreturn]] void ExitProcess(UINT exitCode);
// Recorded for tests; also written to stderr when OV_DEBUG_OUTPUT is set to a nonempty value.
void OutputDebugStringW(LPCWSTR text);
// The ANSI form: the text in the ANSI code page, recorded in its wide form beside the others.
void OutputDebugStringA(LPCSTR text);

// Nothing sounds here: each beep is recorded for tests to read. TRUE.
BOOL Beep(DWORD frequency, DWORD duration);

namespace ovw {
struct BeepRecord {
  DWORD frequency = 0;
  DWORD duration = 0;
};
std::vector<BeepRecord> beeps();  // oldest first
void beeps_clear();
// The texts given to OutputDebugStringW, oldest first (the most recent 4096 are kept).
std::vector<std::u16string> debug_output();
void debug_output_clear();
// Test hook: GlobalMemoryStatus reports this share (0..1) of the physical memory and of the page
// file as available; a negative share returns to the kernel's figures.
void memory_set_test_free_share(double share);
// Test hook: GetSystemInfo reports n processors; 0 returns to the machine's own count.
void kernel_set_processor_count(int n);
}  // namespace ovw
