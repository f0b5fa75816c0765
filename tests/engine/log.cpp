/*
 * Checks the log writer, the byte-size text, Random and GetTime. The log is emptied by its first
 * enabled write, not when logging is enabled. Each line ends in CR LF and is cut at 1025
 * characters. Random reduces runtime-generator draws by its bound, and GetTime gives whole
 * milliseconds once the performance counter is off.
 */
#include "engine/log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/test_hooks.h"
#include "platform/win32/crt.h"
#include "platform/win32/timer.h"
#include "support/game_folder.h"

TEST(WriteLog, StartsTheFileAnewAndEndsEveryLineInCrLf) {
  GameFolder folder;
  folder.Write("karvo2.log", "lines of an earlier run\r\n");
  EnableLog(0);
  WriteLog("silenced %d", 1);
  EnableLog(1);
  EXPECT_EQ(folder.Log(), "lines of an earlier run\r\n");  // nothing written yet: not emptied
  WriteLog("first %s", "line");
  WriteLog("second %d", 2);
  WriteLog("%s", "100%");
  EXPECT_EQ(folder.Log(), "first line\r\nsecond 2\r\n100%\r\n");
}

TEST(WriteLog, CutsLongLinesAt1025Characters) {
  GameFolder folder;
  std::string longText(3000, 'x');
  WriteLog("%s", longText.c_str());
  WriteLog("%s", std::string(1025, 'y').c_str());
  EXPECT_EQ(folder.Log(), std::string(1025, 'x') + "\r\n" + std::string(1025, 'y') + "\r\n");
}

TEST(WriteLog, AnUnwritableFileStillClearsTheFirstWrite) {
  GameFolder folder;
  // Writing a file inside karvo2.log makes it a directory, so the first write cannot open the log;
  // the expected text shows that failed write still used up the emptying, and later writes append
  // to "kept".
  folder.Write("karvo2.log/blocker", "");  // a folder where the file should be
  WriteLog("lost");
  RemoveTree(folder.Linux("karvo2.log"));
  folder.Write("karvo2.log", "kept\r\n");
  WriteLog("appended");
  EXPECT_EQ(folder.Log(), "kept\r\nappended\r\n");
}

TEST(FormatByteSize, UsesTheUnitsAndFractions) {
  struct Case {
    uint64_t count;
    const char* text;
  } cases[] = {
      {0, "0byte"},          {1023, "1023byte"},     {1024, "1KB"},
      {1536, "1KB"},         {1048575, "1023KB"},    {1572864, "1.50MB"},
      {1048576, "1.00MB"},   {3ull << 30, "3.00GB"}, {5ull << 40, "5.00TB"},
      {(1ull << 50) + (1ull << 39), "1024.50TB"},
  };
  // Below 1024 the count prints as bytes, then as whole kilobytes truncated (1536 gives 1KB,
  // 1048575 gives 1023KB), then with two decimals, with TB as the largest unit, so 2^50 + 2^39
  // gives 1024.50TB.
  for (const Case& c : cases) EXPECT_STREQ(FormatByteSize(c.count), c.text) << c.count;
}

TEST(Random, DrawsFromTheRuntimeGenerator) {
  Random(0);  // seeds once
  crt_srand(1);
  // The runtime generator's sequence for seed 1.
  EXPECT_EQ(crt_rand(), 41);
  EXPECT_EQ(crt_rand(), 18467);
  EXPECT_EQ(crt_rand(), 6334);
  crt_srand(1);
  EXPECT_EQ(Random(0), 0);          // does not draw
  EXPECT_EQ(Random(100), 41);
  // Each draw is reduced modulo the bound: 41 % 100 = 41, 18467 % 1000 = 467, and with a negative
  // bound 6334 % -7 = 6 in C++.
  EXPECT_EQ(Random(1000), 467);
  EXPECT_EQ(Random(-7), 6334 % -7);  // never negative
  EXPECT_GE(Random(-7), 0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Random(1), 0);
}

TEST(GetTime, CountsSecondsAndFallsBackToMilliseconds) {
  long double a = GetTime();
  long double b = GetTime();
  EXPECT_GE(b, a);
  Win32_SetPerformanceCounterAvailable(false);
  for (int i = 0; i < 50; ++i) {
    long double t = GetTime();
    // With the performance counter off, each reading divided by the float 0.001f must lie within
    // 1e-3 of a whole number, that is, a whole count of milliseconds.
    long double ms = t / (long double)0.001f;
    EXPECT_NEAR((double)ms, (double)(long double)(uint64_t)(ms + 0.5L), 1e-3);
  }
  Win32_SetPerformanceCounterAvailable(true);
}
