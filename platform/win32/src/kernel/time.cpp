// Tick counts and performance counters run on the stand-in's one clock; calendar time is the
// host's wall clock. File times count 100-nanosecond intervals since 1 January 1601 (UTC).
#include "win32/clock.h"
#include "win32/kernel.h"
#include "win32/crt.h"

#include "kernel_internal.h"

#include <chrono>
#include <ctime>

namespace {

// Converts between three forms of time: tick counts from the ovw clock, 64-bit file times, and
// calendar fields. Wall-clock calls start at now_ticks, and calendar fields are worked out by
// splitting ticks into whole days and a rest, with the two civil-date helpers doing the day
// arithmetic in both directions. Local times are UTC ticks shifted by the host's current offset.
// Tick counts add a boot offset, fixed at first use, to the clock's milliseconds.
constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kTicksPerDay = 86400LL * 1000 * kTicksPerMs;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDays1601To1970 = 134774;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end. For 1970-01-01 this gives year 1969, era 4, year of era 369, day of
  // year 306 and day of era 135080; 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down and keep the
  // year of era within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Takes out the leap days passed so far in the 400-year era, so that dividing by 365 gives the
  // year of era without slipping at a year's end.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March as 0, so 9 is December and 10 is January; January and February
  // then get the year added back below.
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

uint64_t to_u64(const FILETIME& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }
// The value goes through two 32-bit halves rather than a pointer cast, as FILETIME need not have
// the alignment of a 64-bit integer.
void from_u64(uint64_t v, FILETIME& ft) {
  ft.dwLowDateTime = DWORD(v);
  ft.dwHighDateTime = DWORD(v >> 32);
}

// The wall clock now, in file-time ticks.
uint64_t now_ticks() {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // One microsecond is 10 ticks.
  return uint64_t(kDays1601To1970 * kTicksPerDay + int64_t(us) * 10);
}

void ticks_to_system_time(uint64_t ticks, SYSTEMTIME& st) {
  int64_t days = int64_t(ticks / uint64_t(kTicksPerDay));
  uint64_t rest = ticks % uint64_t(kTicksPerDay);
  int64_t y;
  unsigned m, d;
  civil_from_days(days - kDays1601To1970, y, m, d);
  st.wYear = WORD(y);
  st.wMonth = WORD(m);
  st.wDay = WORD(d);
  // Sunday is 0, so day 0 must give 1. 1970-01-01 is day 134774, and 134775 % 7 = 4, a Thursday.
  st.wDayOfWeek = WORD((days + 1) % 7);  // 1601-01-01 was a Monday
  uint64_t ms = rest / kTicksPerMs;
  st.wHour = WORD(ms / 3600000);
  st.wMinute = WORD(ms / 60000 % 60);
  st.wSecond = WORD(ms / 1000 % 60);
  st.wMilliseconds = WORD(ms % 1000);
}

// The host's offset of local time from UTC now, in seconds.
int64_t local_offset_seconds() {
  time_t t = time(nullptr);
  struct tm lt;
  localtime_r(&t, &lt);
  // Positive east of UTC and inclusive of daylight saving time if it is in force now.
  return lt.tm_gmtoff;
}

// Milliseconds the system had been running when the process started: tick counts are "since the
// system started" on the platform, and code treats a tick count near 0 as "never".
uint64_t boot_offset_ms() {
  static const uint64_t offset = [] {
    struct timespec boot;
    clock_gettime(CLOCK_BOOTTIME, &boot);
    int64_t up = int64_t(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000;
    // Subtracting the clock's reading leaves the uptime at the clock's zero: 5000 ms up with the
    // clock at 200 gives 4800. A clock ahead of the uptime gives 0 instead of a wrapped value.
    int64_t sinceStart = int64_t(ovw::clock_now_ms());
    return uint64_t(up > sinceStart ? up - sinceStart : 0);
  }();
  return offset;
}

}  // namespace

void Sleep(DWORD milliseconds) {
  if (milliseconds == INFINITE) {
    std::unique_lock<std::mutex> lk(ovw::kernel_lock());
    std::condition_variable cv;
    ovw::clock_wait(lk, cv, ovw::kNoDeadline, [] { return false; });  // never returns
  }
  ovw::clock_sleep(milliseconds);
}

ULONGLONG GetTickCount64() { return boot_offset_ms() + ovw::clock_now_ms(); }

// Keeps the low 32 bits, so the count wraps to 0 about every 49.7 days. Unsigned differences
// between two counts stay right across one wrap.
DWORD GetTickCount() { return DWORD(GetTickCount64()); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  count->QuadPart = LONGLONG(ovw::clock_now_us());
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // Must match the unit of QueryPerformanceCounter, which counts microseconds.
  frequency->QuadPart = 1000000;
  return TRUE;
}

void GetSystemTimeAsFileTime(LPFILETIME ft) { from_u64(now_ticks(), *ft); }

void GetSystemTime(LPSYSTEMTIME st) { ticks_to_system_time(now_ticks(), *st); }

void GetLocalTime(LPSYSTEMTIME st) {
  ticks_to_system_time(uint64_t(int64_t(now_ticks()) + local_offset_seconds() * 1000 * kTicksPerMs), *st);
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  // File times with the top bit set are refused, which keeps the value within the signed 64-bit
  // range.
  if (!ft || !st || (ft->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ticks_to_system_time(to_u64(*ft), *st);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  static const unsigned kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The leap test adds one day to February only, so 29 February passes for 2000 and fails for
  // 1900. The day of the week is not looked at.
  if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > kDaysIn[st->wMonth - 1] + (st->wMonth == 2 && leap(st->wYear)) ||
      st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Shifts the 1970-based day count to 1601, so 1601-01-01 00:00 becomes file time 0.
  int64_t days = days_from_civil(st->wYear, st->wMonth, st->wDay) + kDays1601To1970;
  int64_t ms = ((int64_t(st->wHour) * 60 + st->wMinute) * 60 + st->wSecond) * 1000 + st->wMilliseconds;
  from_u64(uint64_t(days * kTicksPerDay + ms * kTicksPerMs), *ft);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
  if (!ft || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The offset is the one in force now, not the one at the given date, so a summer time converted
  // in winter gets the winter offset.
  int64_t v = int64_t(to_u64(*ft)) + local_offset_seconds() * 1000 * kTicksPerMs;
  // A time close to 1601 can fall below 0 west of UTC; that is an error, as a file time cannot be
  // negative.
  if (v < 0 || (to_u64(*ft) >> 63)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  from_u64(uint64_t(v), *local);
  return TRUE;
}

__time64_t _time64(__time64_t* out) {
  // Milliseconds since 1970 at the clock's zero, fixed at the first call.
  static const int64_t base = int64_t(now_ticks() / uint64_t(kTicksPerMs)) - kDays1601To1970 * 86400LL * 1000 -
                              int64_t(ovw::clock_now_ms());
  // Seconds advance with the ovw clock from the fixed base, so changes made to the host's wall
  // clock after the first call do not show here.
  const __time64_t seconds = __time64_t((base + int64_t(ovw::clock_now_ms())) / 1000);
  if (out) *out = seconds;
  return seconds;
}
