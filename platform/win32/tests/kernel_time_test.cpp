/*
 * Checked here are the conversions between calendar dates and file times, the current times
 * against the host's clock and zone, and the calendar seconds under the test clock. File times are
 * compared as single 64-bit counts, which u64 and ft_of join and split. Comparisons with a running
 * clock use bounds, as time passes between two readings.
 */
#include "win32/clock.h"
#include "win32/crt.h"
#include "win32/kernel.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <ctime>

namespace {
// The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
uint64_t u64(const FILETIME& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }
FILETIME ft_of(uint64_t v) { return FILETIME{DWORD(v), DWORD(v >> 32)}; }
// A file time counts steps of 100 nanoseconds.
constexpr uint64_t kTicksPerSecond = 10000000;
}  // namespace

TEST(Time, SystemTimeAndFileTimeConvertBothWays) {
  struct Case {
    SYSTEMTIME st;  // year, month, day of week, day, hour, minute, second, ms
    uint64_t ticks;
  };
  // The count starts at 0 with the year 1601, and 1970 lies 11644473600 seconds later. The dates
  // around the end of February check that 2000 is a leap year and 2100 is not; 789 ms appear as
  // the final 7890000 ticks.
  const Case cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
      {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},
      {{2000, 3, 3, 1, 0, 0, 0, 0}, 125963424000000000ull},
      {{2100, 3, 1, 1, 23, 59, 59, 999}, 157521023999990000ull},
      {{30827, 12, 5, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.st.wYear);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
    EXPECT_EQ(u64(ft), c.ticks);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMinute, c.st.wMinute);
    EXPECT_EQ(back.wSecond, c.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
  }
}

TEST(Time, InvalidDatesAndTimesAreRefused) {
  // The dates include a year before 1601, 31 April and 29 February 2100, which is no leap year;
  // the times are each one past the last valid value.
  const SYSTEMTIME bad[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {2001, 13, 0, 1, 0, 0, 0, 0}, {2001, 0, 0, 1, 0, 0, 0, 0},
      {2001, 4, 0, 31, 0, 0, 0, 0},  {2100, 2, 0, 29, 0, 0, 0, 0}, {2001, 1, 0, 0, 0, 0, 0, 0},
      {2001, 1, 0, 1, 24, 0, 0, 0},  {2001, 1, 0, 1, 0, 60, 0, 0}, {2001, 1, 0, 1, 0, 0, 60, 0},
      {2001, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const SYSTEMTIME& st : bad) {
    FILETIME ft{1, 2};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  // The smallest value with the top bit set, which is negative when read as a signed count.
  FILETIME tooLarge = ft_of(0x8000000000000000ull);
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
}

TEST(Time, CurrentTimesFollowTheHostsClockAndZone) {
  setenv("TZ", "XYZ-2", 1);  // two hours east of UTC, no daylight saving
  // Makes the C library read the changed TZ.
  tzset();
  // time() reads the kernel's coarse clock, which may still show the second before the one the
  // precise clock has reached: compare with the precise clock.
  const auto seconds = [] {
    return time_t(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  };
  // The seconds read before and after enclose the time under test, so the check holds even if a
  // second passes in between.
  time_t before = seconds();
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  time_t after = seconds();
  // Takes off the ticks between 1601 and 1970, which leaves time since the Unix epoch.
  uint64_t unixTicks = u64(now) - 116444736000000000ull;
  EXPECT_GE(unixTicks / kTicksPerSecond, uint64_t(before));
  EXPECT_LE(unixTicks / kTicksPerSecond, uint64_t(after));

  FILETIME local;
  ASSERT_TRUE(FileTimeToLocalFileTime(&now, &local));
  // Exact, because both values come from one reading.
  EXPECT_EQ(u64(local) - u64(now), 2 * 3600 * kTicksPerSecond);

  SYSTEMTIME utc, loc;
  GetSystemTime(&utc);
  GetLocalTime(&loc);
  FILETIME fu, fl;
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &fu));
  ASSERT_TRUE(SystemTimeToFileTime(&loc, &fl));
  // Two separate readings, so the distance from two hours may be a little off either way: it is
  // signed and allowed up to 5 seconds.
  int64_t diff = int64_t(u64(fl) - u64(fu)) - int64_t(2 * 3600 * kTicksPerSecond);
  EXPECT_LT(std::llabs(diff), int64_t(5 * kTicksPerSecond));
}

TEST(Time, CalendarSecondsStartAtTheHostsTimeAndFollowTheTestClock) {
  const bool wasTest = ovw::clock_test_mode();
  ovw::clock_set_test_mode(true);
  __time64_t first = 0;
  const __time64_t now = _time64(&first);
  EXPECT_EQ(now, first);
  EXPECT_LE(std::llabs(int64_t(now) - int64_t(std::time(nullptr))), 2);
  ovw::clock_advance(100000);
  // The clock advances in milliseconds: 100000 are exactly 100 seconds.
  EXPECT_EQ(_time64(nullptr), now + 100);
  ovw::clock_advance(499);
  // Now 100.499 seconds on. With the unknown fraction the clock began with, that is less than 102,
  // so at most 101 whole seconds show.
  EXPECT_LE(_time64(nullptr) - now, 101);
  // The mode is shared, so the one found at the start is put back.
  ovw::clock_set_test_mode(wasTest);
}
