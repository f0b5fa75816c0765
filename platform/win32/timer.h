// Clocks: the high-resolution performance counter (nanoseconds of the monotonic clock, so the
// frequency is 1e9), the millisecond timers timeGetTime and GetTickCount (milliseconds of the
// monotonic clock, wrapping at 2^32), Sleep, and the calendar times (UTC and local) with their
// FILETIME form (100-nanosecond units since 1601-01-01).
#pragma once
#include "platform/win32/types.h"

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
DWORD timeGetTime();
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

void GetSystemTime(SYSTEMTIME* time);
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTimeAsFileTime(FILETIME* time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* in, FILETIME* out);
BOOL FileTimeToSystemTime(const FILETIME* in, SYSTEMTIME* out);
BOOL FileTimeToLocalFileTime(const FILETIME* in, FILETIME* out);

// Tests: make the performance counter report that it is missing (QueryPerformanceFrequency
// then answers FALSE with a frequency of 0), as on a machine without one.
void Win32_SetPerformanceCounterAvailable(bool available);

// The calendar clock behind GetSystemTime, GetLocalTime, GetSystemTimeAsFileTime and
// Win32_CalendarTime. Replayable runs pin it: it then stands at `start` and moves only by
// Win32_AdvanceCalendarClock (automation's "seed" pins it and advances it by the fixed frame
// step at every present). Null goes back to the real clock.
void Win32_PinCalendarClock(const FILETIME* start);
bool Win32_CalendarClockPinned();
void Win32_AdvanceCalendarClock(double seconds);
// The C runtime's time (): whole seconds since 1970-01-01 UTC of the calendar clock.
int64_t Win32_CalendarTime();

// A FILETIME from seconds and nanoseconds since the Unix epoch (used for file times).
FILETIME Win32_FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
