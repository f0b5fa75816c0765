/*
 * Checks the clock and critical-section calls against Win32 behaviour. The performance counter
 * ticks in nanoseconds and can be switched off, SYSTEMTIME and FILETIME convert both ways, and a
 * critical section admits its owner again but no other thread.
 */
#include "platform/win32/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win32/sync.h"

TEST(Win32Timer, CountersAdvance) {
  LARGE_INTEGER f, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  // At 1e9 counts per second, the 20 ms sleep below must add at least 20,000,000 counts.
  EXPECT_EQ(f.QuadPart, 1000000000LL);
  QueryPerformanceCounter(&a);
  DWORD t0 = timeGetTime();
  Sleep(20);
  QueryPerformanceCounter(&b);
  EXPECT_GE(b.QuadPart - a.QuadPart, 20000000LL);
  // This allows one millisecond of slack, and the unsigned subtraction still works if the tick
  // count wraps.
  EXPECT_GE(timeGetTime() - t0, 19u);
  Win32_SetPerformanceCounterAvailable(false);
  EXPECT_FALSE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 0);
  // The counter is restored so that later tests in the process can use it again.
  Win32_SetPerformanceCounterAvailable(true);
}

TEST(Win32Timer, ConvertsBetweenSystemTimeAndFileTime) {
  SYSTEMTIME st{2004, 2, 0, 29, 23, 59, 58, 123};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  uint64_t v = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  // FILETIME counts 100-nanosecond units, so the 123 ms show up as the trailing 1230000.
  EXPECT_EQ(v, 127225727981230000ull);
  SYSTEMTIME back;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2004);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 29);
  EXPECT_EQ(back.wDayOfWeek, 0);  // a Sunday
  EXPECT_EQ(back.wSecond, 58);
  EXPECT_EQ(back.wMilliseconds, 123);
  SYSTEMTIME bad{2004, 13, 0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_GE(now.wYear, 2024);
}

TEST(Win32Sync, CriticalSectionsAreRecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);  // the owner enters again
  std::atomic<bool> got{true};
  std::thread other([&] { got = TryEnterCriticalSection(&cs); });
  other.join();
  EXPECT_FALSE(got);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread again([&] {
    // Leaving after a successful try means DeleteCriticalSection never runs on a section that is
    // still owned.
    got = TryEnterCriticalSection(&cs);
    if (got) LeaveCriticalSection(&cs);
  });
  again.join();
  EXPECT_TRUE(got);
  DeleteCriticalSection(&cs);
}
