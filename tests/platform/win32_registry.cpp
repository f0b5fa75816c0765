#include "platform/win32/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/win32/error.h"
#include "support/game_folder.h"

namespace {
const char* kKey = "Software\\Ferrow Works\\karvo2\\main";

HKEY Create(const char* path) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  return key;
}
}  // namespace

// A program killed while it wrote its settings left its temporary file; the next program to
// read the settings removes it, but not the temporary file of a copy that still runs, nor
// files of other names.
TEST(Win32Registry, TemporaryFilesOfKilledWritersAreRemoved) {
  GameFolder folder;
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string base = "config/karvo2/registry.txt";
  const std::string stale = base + ".tmp." + std::to_string(dead);
  const std::string running = base + ".tmp." + std::to_string(getppid());
  const std::string other = base + ".tmp.12ab";
  for (const std::string& f : {stale, running, other}) folder.Write(f, "[Software]\n");
  Win32_RegistryForget();
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_FALSE(folder.Exists(stale));
  EXPECT_TRUE(folder.Exists(running));
  EXPECT_TRUE(folder.Exists(other));
}

TEST(Win32Registry, StoresEveryTypeAndSurvivesARestart) {
  GameFolder folder;
  HKEY key = Create(kKey);
  DWORD dword = 0x12345678;
  const char sz[] = "text with \"quotes\" and \\";
  const BYTE bin[] = {0, 1, 2, 0xFF, '\n'};
  const char multi[] = "a\0b\0";
  ASSERT_EQ(RegSetValueExA(key, "D", 0, REG_DWORD, (const BYTE*)&dword, 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "S", 0, REG_SZ, (const BYTE*)sz, sizeof sz), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "B", 0, REG_BINARY, bin, sizeof bin), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "M", 0, REG_MULTI_SZ, (const BYTE*)multi, sizeof multi),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Name \"odd\"\x82\xa0", 0, REG_DWORD, (const BYTE*)&dword, 4),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_FALSE(folder.Exists("config/karvo2/registry.txt.tmp." + std::to_string(getpid())));

  Win32_RegistryForget();
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\ferrow works\\KARVO2\\Main", 0,
                          KEY_READ, &again),
            ERROR_SUCCESS);
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"d", REG_DWORD, std::string((const char*)&dword, 4)},
      {"s", REG_SZ, std::string(sz, sizeof sz)},
      {"b", REG_BINARY, std::string((const char*)bin, sizeof bin)},
      {"m", REG_MULTI_SZ, std::string(multi, sizeof multi)},
      {"NAME \"ODD\"\x82\xa0", REG_DWORD, std::string((const char*)&dword, 4)},
  };
  for (const Case& c : cases) {
    char buf[64];
    DWORD type = 0, size = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(again, c.name, nullptr, &type, (BYTE*)buf, &size), ERROR_SUCCESS)
        << c.name;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::string(buf, size), c.bytes) << c.name;
  }
  RegCloseKey(again);
}

TEST(Win32Registry, ReportsMissingKeysValuesAndSmallBuffers) {
  GameFolder folder;
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  key = Create(kKey);
  DWORD size = 4, value = 0;
  EXPECT_EQ(RegQueryValueExA(key, "none", nullptr, nullptr, (BYTE*)&value, &size),
            ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegSetValueExA(key, "long", 0, REG_BINARY, (const BYTE*)"0123456789", 10),
            ERROR_SUCCESS);
  char small[4] = {'#', '#', '#', '#'};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "long", nullptr, nullptr, (BYTE*)small, &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(std::string(small, 4), "####");
  EXPECT_EQ(RegDeleteValueA(key, "LONG"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "long"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // Parents exist once a child was created.
  HKEY parent = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ferrow Works", 0, KEY_READ, &parent),
            ERROR_SUCCESS);
  RegCloseKey(parent);
}

TEST(Win32Registry, SkipsDamagedLinesOfTheFile) {
  GameFolder folder;
  folder.Write("config/karvo2/registry.txt",
               "[Software\\K]\n"
               "\"good\"=dword:0000002a\n"
               "\"bad hex\"=binary:zz\n"
               "\"odd\"=binary:123\n"
               "no quotes=dword:00000001\n"
               "\"unterminated=dword:00000001\n"
               "\"typed\"=9:0102\n"
               "[broken\n"
               "\"after broken\"=dword:00000001\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\k", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD v = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "good", nullptr, &type, (BYTE*)&v, &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 42u);
  for (const char* name : {"bad hex", "odd", "no quotes", "after broken"}) {
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)&v, &size),
              ERROR_FILE_NOT_FOUND)
        << name;
  }
  size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "typed", nullptr, &type, (BYTE*)&v, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, 9u);
  EXPECT_EQ(size, 2u);
  RegCloseKey(key);
}
