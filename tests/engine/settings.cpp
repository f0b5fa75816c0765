/*
 * Checks the main settings against a registry layer that stores its keys in a file inside a
 * per-test GameFolder. Unset values keep the MainSettings defaults. Written values survive
 * Win32_RegistryForget, after which the next read loads the file again. Key and value names match
 * regardless of case, reads are cut to the caller's size, and a write given size 0 takes its size
 * from the value type. The main setting table is also checked for unique names.
 */
#include "engine/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32/registry.h"
#include "support/game_folder.h"

TEST(Settings, AbsentValuesKeepTheirDefaults) {
  GameFolder folder;
  MainSettings s;
  ReadMainSettings(&s);
  EXPECT_EQ(s.Fullscreen, 1u);
  EXPECT_EQ(s.Fullcolor, 0u);
  EXPECT_EQ(s.MusicDevice, 1u);
  EXPECT_EQ(s.MusicVolume, 10000u);
  EXPECT_EQ(s.CursorSpeed, 4u);
  EXPECT_EQ(s.BaloonTime, 1000u);
  EXPECT_EQ(s.WndColor, 0x80000000u);
  EXPECT_FALSE(s.HasWindowRect);
  // A failed read returns false and leaves the destination as it was (77). Reading alone does not
  // create the registry file.
  EXPECT_EQ(ReadRegistryDword("main", "CursorSpeed"), 0u);
  uint32_t v = 77;
  EXPECT_FALSE(ReadRegistry("main", "CursorSpeed", &v, 4));
  EXPECT_EQ(v, 77u);
  EXPECT_FALSE(folder.Exists("config/karvo2/registry.txt"));
}

TEST(Settings, SurviveARestartAndMainIsTheSameKeyAsmain) {
  GameFolder folder;
  // The values are written under "Main" and "main" and later read under "MAIN" and "cursorspeed",
  // so key and value names are compared without case; the binary window rect, including its
  // negative -10, comes back with HasWindowRect set.
  EXPECT_TRUE(WriteRegistryDword("Main", "CursorSpeed", 2));
  EXPECT_TRUE(WriteRegistryDword("main", "MsgUseRuby", 0));
  int32_t rect[4] = {-10, 20, 810, 620};
  EXPECT_TRUE(WriteRegistry("main", "WindowRect", kSettingTypeBinary, rect, sizeof rect));
  Win32_RegistryForget();  // a new run reads the file again
  MainSettings s;
  ReadMainSettings(&s);
  EXPECT_EQ(s.CursorSpeed, 2u);
  EXPECT_EQ(s.MsgUseRuby, 0u);  // the reading-aids choice lasts
  ASSERT_TRUE(s.HasWindowRect);
  EXPECT_EQ(s.WindowRect[0], -10);
  EXPECT_EQ(s.WindowRect[3], 620);
  EXPECT_EQ(ReadRegistryDword("MAIN", "cursorspeed"), 2u);
  EXPECT_TRUE(folder.Exists("config/karvo2/registry.txt"));
}

TEST(Settings, ReadRegistryNeverWritesPastTheBuffer) {
  GameFolder folder;
  const char big[] = "0123456789abcdefXYZ";
  // The value is 20 bytes: 19 characters plus the NUL. A 16-byte read copies only the first 16, so
  // the '#' sentinel in dest[16] survives. A 4-byte read gets "0123", while a null destination or
  // an absent key returns false.
  ASSERT_TRUE(WriteRegistry("main", "WindowRect", kSettingTypeBinary, big, sizeof big));
  char dest[17];
  std::memset(dest, '#', sizeof dest);
  EXPECT_TRUE(ReadRegistry("main", "WindowRect", dest, 16));
  EXPECT_EQ(std::string(dest, 16), "0123456789abcdef");
  EXPECT_EQ(dest[16], '#');
  uint32_t v = 0;
  EXPECT_TRUE(ReadRegistry("main", "WindowRect", &v, 4));
  EXPECT_EQ(std::memcmp(&v, "0123", 4), 0);
  EXPECT_FALSE(ReadRegistry("main", "WindowRect", nullptr, 4));
  EXPECT_FALSE(ReadRegistry("nokey", "WindowRect", &v, 4));
}

TEST(Settings, WriteComputesSizesFromTheType) {
  GameFolder folder;
  // With size 0, the multi-string is measured up to its double NUL, "a\0b\0\0", which is 5 bytes,
  // so "junk" is not stored. The string gets "hello" plus its NUL, 6 bytes, and binary data stays
  // 0 bytes.
  ASSERT_TRUE(WriteRegistry("main", "multi", kSettingTypeMultiSz, "a\0b\0\0junk", 0));
  ASSERT_TRUE(WriteRegistry("main", "text", kSettingTypeSz, "hello", 0));
  ASSERT_TRUE(WriteRegistry("main", "other", kSettingTypeBinary, "xyz", 0));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ferrow Works\\karvo2\\main", 0,
                          KEY_ALL_ACCESS, &key), 0);
  struct Case {
    const char* name;
    DWORD type, size;
  } cases[] = {{"multi", REG_MULTI_SZ, 5}, {"text", REG_SZ, 6}, {"other", REG_BINARY, 0}};
  for (const Case& c : cases) {
    DWORD type = 0, size = 99;
    EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, nullptr, &size), 0) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(size, c.size) << c.name;
  }
  RegCloseKey(key);
  char text[8] = {};
  EXPECT_TRUE(ReadRegistry("main", "text", text, sizeof text));
  EXPECT_STREQ(text, "hello");
}

TEST(Settings, TheTableNamesEveryValueOnce) {
  // The table holds 30 entries and every pair of names differs. Each entry's member pointer reads
  // its default from a fresh MainSettings, and exactly three defaults equal 10000.
  EXPECT_EQ(sizeof kMainSettingTable / sizeof kMainSettingTable[0], 30u);
  MainSettings defaults;
  uint32_t sum = 0;
  for (const MAIN_SETTING& s : kMainSettingTable) {
    for (const MAIN_SETTING& t : kMainSettingTable) {
      if (&s != &t) {
        EXPECT_STRNE(s.name, t.name);
      }
    }
    sum += defaults.*s.field == 10000 ? 1 : 0;
  }
  EXPECT_EQ(sum, 3u);  // the three volumes
}
