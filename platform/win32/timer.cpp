/*
 * Implements the Win32 clock and calendar calls on POSIX clocks. The performance counter and the
 * millisecond timers read CLOCK_MONOTONIC. The calendar calls all go through NowFileTime, which
 * gives either the pinned value in g_calendarNow or CLOCK_REALTIME converted to 100-ns units since
 * 1601. Conversions between FILETIME, SYSTEMTIME and Unix seconds go through one 64-bit value,
 * using gmtime_r, timegm and localtime_r. The pin flag, the pinned value and the counter switch
 * are atomics, so tests and automation can change them from any thread.
 */
#include "platform/win32/timer.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/win32/error.h"

namespace {
// While false, QueryPerformanceCounter and QueryPerformanceFrequency both write 0 and return
// FALSE.
std::atomic<bool> g_counterAvailable{true};
// The pinned calendar clock in 100-ns units (FILETIME value), valid while g_calendarPinned.
std::atomic<bool> g_calendarPinned{false};
std::atomic<int64_t> g_calendarNow{0};

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

int64_t MonotonicNanoseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int64_t FileTimeValue(const FILETIME& t) {
  // Joins the two 32-bit halves. A value with the top bit of dwHighDateTime set comes out
  // negative, which FileTimeToSystemTime refuses.
  return (int64_t)(((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime);
}

FILETIME FileTimeOf(int64_t v) {
  FILETIME t;
  t.dwLowDateTime = (DWORD)((uint64_t)v & 0xffffffffu);
  t.dwHighDateTime = (DWORD)((uint64_t)v >> 32);
  return t;
}

int64_t NowFileTime() {
  if (g_calendarPinned) return g_calendarNow;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // Nanoseconds are truncated to 100-ns units. For example, tv_sec 1 and tv_nsec 250 give 10000000
  // + 2 + kEpochDifference.
  return (int64_t)ts.tv_sec * 10000000LL + ts.tv_nsec / 100 + kEpochDifference;
}

void SystemTimeFromFileTimeValue(int64_t v, SYSTEMTIME* out) {
  int64_t unix100 = v - kEpochDifference;
  int64_t secs = unix100 / 10000000LL;
  int64_t rem = unix100 % 10000000LL;
  // Floor division for instants before 1970. For unix100 = -1, C++ gives secs 0 and rem -1; the
  // fix-up makes secs -1 and rem 9999999, which is 23:59:59.999 on 1969-12-31.
  if (rem < 0) {
    rem += 10000000LL;
    secs -= 1;
  }
  time_t tt = (time_t)secs;
  tm parts;
  gmtime_r(&tt, &parts);
  out->wYear = (WORD)(parts.tm_year + 1900);
  out->wMonth = (WORD)(parts.tm_mon + 1);
  out->wDayOfWeek = (WORD)parts.tm_wday;
  out->wDay = (WORD)parts.tm_mday;
  out->wHour = (WORD)parts.tm_hour;
  out->wMinute = (WORD)parts.tm_min;
  out->wSecond = (WORD)parts.tm_sec;
  // 100-ns units to milliseconds, truncating: 9999999 becomes 999.
  out->wMilliseconds = (WORD)(rem / 10000);
}
}  // namespace

void Win32_SetPerformanceCounterAvailable(bool available) { g_counterAvailable = available; }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  count->QuadPart = g_counterAvailable ? MonotonicNanoseconds() : 0;
  return g_counterAvailable ? TRUE : FALSE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  frequency->QuadPart = g_counterAvailable ? 1000000000LL : 0;
  return g_counterAvailable ? TRUE : FALSE;
}

DWORD timeGetTime() { return (DWORD)(uint64_t)(MonotonicNanoseconds() / 1000000LL); }
DWORD GetTickCount() { return timeGetTime(); }

void Sleep(DWORD milliseconds) {
  // Splits the delay into seconds and nanoseconds: 1500 becomes {1, 500000000}.
  timespec ts{(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L};
  // nanosleep writes the time still left into ts, so a sleep interrupted by a signal resumes with
  // only the rest. Any other error ends the sleep early.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  if (time) *time = FileTimeOf(NowFileTime());
}

void GetSystemTime(SYSTEMTIME* time) {
  if (time) SystemTimeFromFileTimeValue(NowFileTime(), time);
}

void GetLocalTime(SYSTEMTIME* time) {
  if (!time) return;
  // Local time is UTC shifted by the zone offset that FileTimeToLocalFileTime looks up.
  FILETIME utc = FileTimeOf(NowFileTime()), local;
  FileTimeToLocalFileTime(&utc, &local);
  SystemTimeFromFileTimeValue(FileTimeValue(local), time);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* in, FILETIME* out) {
  // Only the field ranges are checked here; wDayOfWeek is not read at all.
  if (!in || !out || in->wMonth < 1 || in->wMonth > 12 || in->wDay < 1 || in->wDay > 31 ||
      in->wHour > 23 || in->wMinute > 59 || in->wSecond > 59 || in->wMilliseconds > 999 ||
      in->wYear < 1601) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  tm parts{};
  parts.tm_year = in->wYear - 1900;
  parts.tm_mon = in->wMonth - 1;
  parts.tm_mday = in->wDay;
  parts.tm_hour = in->wHour;
  parts.tm_min = in->wMinute;
  parts.tm_sec = in->wSecond;
  // timegm reads the fields as UTC. For example, 1970-01-01 00:00:00.500 gives secs 0, so the
  // result is 5000000 + kEpochDifference.
  time_t secs = timegm(&parts);
  *out = FileTimeOf((int64_t)secs * 10000000LL + (int64_t)in->wMilliseconds * 10000LL +
                    kEpochDifference);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* in, SYSTEMTIME* out) {
  if (!in || !out || FileTimeValue(*in) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SystemTimeFromFileTimeValue(FileTimeValue(*in), out);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* in, FILETIME* out) {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t v = FileTimeValue(*in);
  // The seconds are used only to look up the offset that is in force at that instant.
  time_t secs = (time_t)((v - kEpochDifference) / 10000000LL);
  tm parts;
  localtime_r(&secs, &parts);
  *out = FileTimeOf(v + (int64_t)parts.tm_gmtoff * 10000000LL);
  return TRUE;
}

void Win32_PinCalendarClock(const FILETIME* start) {
  // The value is stored before the flag is set, so a reader that sees the flag set also sees the
  // start value. Null clears the flag and leaves the old value in place.
  if (start) g_calendarNow = FileTimeValue(*start);
  g_calendarPinned = start != nullptr;
}

bool Win32_CalendarClockPinned() { return g_calendarPinned; }

void Win32_AdvanceCalendarClock(double seconds) {
  // Rounds to the nearest 100 ns: 1/60 s is 166666.67 units and becomes 166667. Non-positive steps
  // are ignored, and so are steps taken while the clock is not pinned.
  if (g_calendarPinned && seconds > 0) g_calendarNow += (int64_t)(seconds * 10000000.0 + 0.5);
}

int64_t Win32_CalendarTime() {
  const int64_t unix100 = NowFileTime() - kEpochDifference;
  // Rounds toward negative infinity, so an instant just before 1970 reports -1. For unix100 = -1:
  // (1 + 9999999) / 10000000 = 1, negated to -1.
  return unix100 >= 0 ? unix100 / 10000000LL : -((-unix100 + 9999999LL) / 10000000LL);
}

FILETIME Win32_FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  // Nanoseconds are truncated to 100-ns units; negative seconds give instants before 1970.
  return FileTimeOf(seconds * 10000000LL + nanoseconds / 100 + kEpochDifference);
}
