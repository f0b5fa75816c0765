/*
 * Exercises the file layer that maps game paths onto a Linux folder: case-insensitive name mapping
 * confined to the program folder, the module path, file-name splitting, reads, writes and seeks,
 * error codes, and moving, deleting and finding files. Each test builds its own GameFolder, so
 * tests share no files.
 */
#include "platform/win32/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/win32/error.h"
#include "platform/win32/handle.h"
#include "platform/win32/path.h"
#include "support/game_folder.h"

namespace {
// CreateFileA returns INVALID_HANDLE_VALUE and sets the last error when it fails, and
// MapsErrorsToSystemCodes relies on that.
HANDLE OpenRead(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Reads from the current file pointer in 256-byte chunks until ReadFile fails or returns zero
// bytes at the end of the file.
std::string ReadAll(HANDLE h) {
  char buf[256];
  DWORD got = 0;
  std::string s;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) s.append(buf, got);
  return s;
}
}  // namespace

TEST(Win32Path, MapsGamePathsCaseInsensitivelyInsideTheProgramFolder) {
  GameFolder folder;
  folder.Write("Data/BtItem.dat", "x");
  folder.Write("\xe6\x97\xa5\xe6\x9c\xac/\xe8\xa1\xa8.txt", "sjis");
  // Each case gives a game path, the expected error code and, on success, the path below the root.
  // Relative paths resolve to the existing spelling, escaping the root is denied, and rooted,
  // drive or empty paths are not found.
  struct Case {
    std::string game;
    DWORD code;
    std::string linux;  // below the root
  } cases[] = {
      {"data\\btitem.DAT", 0, "Data/BtItem.dat"},
      {folder.Game("DATA\\BTITEM.dat"), 0, "Data/BtItem.dat"},
      {"data/./x/../BtItem.dat", 0, "Data/BtItem.dat"},
      {"\x93\xfa\x96\x7b\\\x95\x5c.txt", 0, "\xe6\x97\xa5\xe6\x9c\xac/\xe8\xa1\xa8.txt"},
      {"data\\New File.dat", 0, "Data/New File.dat"},
      {"newdir\\Sub\\f", 0, "newdir/Sub/f"},
      {"..\\outside", ERROR_ACCESS_DENIED, ""},
      {"data\\..\\..\\outside", ERROR_ACCESS_DENIED, ""},
      {"\\etc\\passwd", ERROR_PATH_NOT_FOUND, ""},
      {"C:\\windows", ERROR_PATH_NOT_FOUND, ""},
      {"", ERROR_PATH_NOT_FOUND, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Win32_MapPath(c.game.c_str(), &out), c.code) << c.game;
    if (c.code == 0) {
      EXPECT_EQ(out, folder.Root() + "/" + c.linux) << c.game;
    }
  }
  char module[520];
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  ASSERT_GT(n, folder.Root().size());
  // The module path begins with the root and a backslash.
  EXPECT_EQ(std::string(module, folder.Root().size() + 1), folder.Root() + "\\");
  char tiny[4];
  // A buffer that is too small gets a truncated, terminated name, the buffer size as the result,
  // and ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 4u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(tiny[3], 0);
}

TEST(Win32Path, FindsTheFileNamePart) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"mesh\\obj\\tree01.x", "tree01.x"},
      {"C:\\art/leaf.png", "leaf.png"},
      {"D:leaf.png", "leaf.png"},
      {"plain.png", "plain.png"},
      {"dir\\", "dir\\"},                       // a trailing separator is kept
      {"\x95\x5c\\\x95\x5c.png", "\x95\x5c.png"},  // 0x5C after a lead byte is a trail byte
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(PathFindFileNameA(c.path), c.name) << c.path;
}

TEST(Win32File, ReadsWritesSeeksAndSizes) {
  GameFolder folder;
  std::string path = folder.Game("f.bin");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(h, "0123456789", 10, &written, nullptr));
  EXPECT_EQ(written, 10u);
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_TRUE(CloseHandle(h));
  // The file was written as f.bin and reopened as F.BIN, which shows that lookup ignores case.
  h = OpenRead(folder.Game("F.BIN"));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // It is seeded with 7 so that the check shows GetFileSize really writes the high word.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_EQ(ReadAll(h), "456789");
  // Three back from the end of the 10-byte file is offset 7, which leaves "789" to read.
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
  EXPECT_EQ(ReadAll(h), "789");
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  FILETIME write{};
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &write));
  EXPECT_GT(write.dwHighDateTime, 0u);
  EXPECT_TRUE(CloseHandle(h));
  // h passed the assertion above, so this closes INVALID_HANDLE_VALUE, which must fail.
  EXPECT_FALSE(CloseHandle(h == INVALID_HANDLE_VALUE ? nullptr : INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(Win32File, MapsErrorsToSystemCodes) {
  GameFolder folder;
  ::mkdir(folder.Linux("dir").c_str(), 0755);
  // A missing file gives ERROR_FILE_NOT_FOUND, a missing folder on the way gives
  // ERROR_PATH_NOT_FOUND, and opening a directory as a file is denied.
  struct Case {
    std::string path;
    DWORD code;
  } cases[] = {
      {folder.Game("missing.txt"), ERROR_FILE_NOT_FOUND},
      {folder.Game("nofolder\\missing.txt"), ERROR_PATH_NOT_FOUND},
      {folder.Game("dir"), ERROR_ACCESS_DENIED},
      {"\\rooted", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenRead(c.path), INVALID_HANDLE_VALUE) << c.path;
    EXPECT_EQ(GetLastError(), c.code) << c.path;
  }
  EXPECT_EQ(GetFileAttributesA(folder.Game("missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // Attribute lookup folds case as well, so DIR finds dir.
  EXPECT_TRUE(GetFileAttributesA(folder.Game("DIR").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  char buf[4];
  DWORD got;
  EXPECT_FALSE(ReadFile(nullptr, buf, 4, &got, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(Win32_ErrorFromErrno(ENOMEM), (DWORD)ERROR_OUTOFMEMORY);
  EXPECT_EQ(Win32_ErrorFromErrno(EINVAL), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Win32File, MovesDeletesAndFindsFiles) {
  GameFolder folder;
  folder.Write("a.txt", "a");
  folder.Write("B.txt", "b");
  folder.Write("c.dat", "c");
  // b.txt collides with B.txt because names fold case, so the move fails without
  // MOVEFILE_REPLACE_EXISTING.
  EXPECT_FALSE(MoveFileExA(folder.Game("a.txt").c_str(), folder.Game("b.txt").c_str(), 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExA(folder.Game("a.txt").c_str(), folder.Game("b.txt").c_str(),
                          MOVEFILE_REPLACE_EXISTING));
  // The replacement keeps the existing name B.txt, now holding a's content.
  EXPECT_EQ(folder.Read("B.txt"), "a");
  EXPECT_FALSE(folder.Exists("a.txt"));
  EXPECT_TRUE(CreateDirectoryA(folder.Game("New").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(folder.Game("new").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);

  WIN32_FIND_DATAA data;
  // *.TXT finds only B.txt because a.txt was moved, and it reports the spelling on disk.
  HANDLE f = FindFirstFileA(folder.Game("*.TXT").c_str(), &data);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "B.txt");
  EXPECT_EQ(data.nFileSizeLow, 1u);
  EXPECT_FALSE(FindNextFileA(f, &data));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(f));
  // A name without wildcards that matches nothing fails at FindFirstFileA itself.
  EXPECT_EQ(FindFirstFileA(folder.Game("game04.dat").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  EXPECT_TRUE(DeleteFileA(folder.Game("C.DAT").c_str()));
  EXPECT_FALSE(folder.Exists("c.dat"));
  EXPECT_FALSE(DeleteFileA(folder.Game("c.dat").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}
