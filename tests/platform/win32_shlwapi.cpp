// The shell path functions on game paths: file names and extensions, combining with "." and
// ".." resolved and never above the root (the program folder for its own paths), and relative
// paths between folders and files.
#include "platform/win32/shlwapi.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/path.h"

namespace {

// Every test runs with "/tmp" as the program folder, so paths that start with "/tmp" are the
// program's own and have that folder as their root. TearDown clears it again so that no later test
// inherits it.
class ShellPathTest : public ::testing::Test {
 protected:
  void SetUp() override { Win32_SetProgramFolder("/tmp"); }
  void TearDown() override { Win32_SetProgramFolder(nullptr); }
  // PathCombineA returns null on failure. This wrapper turns that into "<null>", so each table
  // case is checked with a single string comparison.
  std::string Combine(const char* dir, const char* file) {
    char out[kShellPathSize];
    return PathCombineA(out, dir, file) ? std::string(out) : std::string("<null>");
  }
  // The source's attribute is passed in as attr, and the target is always treated as 0x80, a
  // normal file. The tests use 0x10 for a folder source and 0x80 for a file source, which is then
  // measured from the folder that contains it. "<false>" marks that no relative path was produced.
  std::string Relative(const char* from, DWORD attr, const char* to) {
    char out[kShellPathSize];
    return PathRelativePathToA(out, from, attr, to, 0x80) ? std::string(out) : std::string("<false>");
  }
};

}  // namespace

TEST_F(ShellPathTest, FileNameAndExtension) {
  EXPECT_STREQ(PathFindFileNameA("/tmp\\sprite\\ch\\a.qja"), "a.qja");
  // With a trailing backslash, the last component counts as the name, and the separator stays part
  // of it.
  EXPECT_STREQ(PathFindFileNameA("a\\b\\"), "b\\");
  EXPECT_STREQ(PathFindFileNameA("name"), "name");
  // A drive colon ends the folder part just as a backslash does.
  EXPECT_STREQ(PathFindFileNameA("c:x.png"), "x.png");
  // The trail byte 0x5C of a double-byte character is not a separator.
  EXPECT_STREQ(PathFindFileNameA("d\\\x95\x5c.png"), "\x95\x5c.png");
  EXPECT_STREQ(PathFindExtensionA("dir.x\\file.tar.png"), ".png");
  // A dot inside a folder name is not an extension, so a file without a dot yields the empty tail.
  EXPECT_STREQ(PathFindExtensionA("dir.x\\file"), "");
  // Because a space follows the last dot, there is no extension here.
  EXPECT_STREQ(PathFindExtensionA("a.b c"), "");
  char buf[kShellPathSize] = "sprite\\walk.qja";
  EXPECT_TRUE(PathRenameExtensionA(buf, ".qjx"));
  EXPECT_STREQ(buf, "sprite\\walk.qjx");
  PathRemoveExtensionA(buf);
  EXPECT_STREQ(buf, "sprite\\walk");
  // After the extension is removed, renaming simply appends the new one.
  EXPECT_TRUE(PathRenameExtensionA(buf, ".png"));
  EXPECT_STREQ(buf, "sprite\\walk.png");
  // kShellPathSize - 3 characters plus ".png" (4) plus the NUL come to kShellPathSize + 2 bytes,
  // which is more than the buffer holds, so the rename must fail.
  std::string longName(kShellPathSize - 3, 'a');
  std::snprintf(buf, sizeof buf, "%s", longName.c_str());
  EXPECT_FALSE(PathRenameExtensionA(buf, ".png"));
}

TEST_F(ShellPathTest, CombineResolvesAndStaysUnderTheRoot) {
  struct Case {
    const char* dir;
    const char* file;
    const char* out;
  } cases[] = {
      {"/tmp\\sprite\\", "ch\\a.qja", "/tmp\\sprite\\ch\\a.qja"},
      {"/tmp\\sprite\\", "..\\bmp\\b.png", "/tmp\\bmp\\b.png"},
      {"/tmp\\sprite\\", "x/../y.png", "/tmp\\sprite\\y.png"},
      {"/tmp\\sprite\\", ".\\a.qja", "/tmp\\sprite\\a.qja"},
      // A leading backslash goes to the root: the program folder for its own paths.
      {"/tmp\\sprite\\", "\\data\\a.dat", "/tmp\\data\\a.dat"},
      // ".." never climbs above the root.
      {"/tmp\\sprite\\", "..\\..\\..\\etc\\passwd", "/tmp\\etc\\passwd"},
      {"C:\\game\\sprite", "..\\..\\..\\x", "C:\\x"},
      {"C:\\game\\sprite", "\\x", "C:\\x"},
      {"C:\\game", "D:\\y", "D:\\y"},
      {"rel\\dir", "..\\..\\..\\f", "..\\f"},
      {"/tmp\\sprite\\", "", "/tmp\\sprite\\"},
      {"/other/dir", "..\\..\\..\\f", "/f"},
  };
  // A path outside the program folder is rooted at its drive ("C:\\x") or at "/" ("/other/dir"
  // gives "/f"). A relative base keeps the ".." it cannot cancel ("rel\\dir" gives "..\\f").
  for (const Case& c : cases) EXPECT_EQ(Combine(c.dir, c.file), c.out) << c.dir << " + " << c.file;
  std::string longName(kShellPathSize, 'a');
  // A file name as long as the whole buffer cannot fit, so the combine fails.
  EXPECT_EQ(Combine("/tmp\\sprite\\", longName.c_str()), "<null>");
}

TEST_F(ShellPathTest, RelativePaths) {
  // A result that lies under the source folder starts with ".\\".
  EXPECT_EQ(Relative("/tmp\\sprite\\", 0x10, "/tmp\\sprite\\ch\\a.qja"), ".\\ch\\a.qja");
  // Folder names are matched without regard to case.
  EXPECT_EQ(Relative("/tmp\\SPRITE", 0x10, "/tmp\\sprite\\a.qja"), ".\\a.qja");
  EXPECT_EQ(Relative("/tmp\\sprite\\", 0x10, "/tmp\\bmp\\x.png"), "..\\bmp\\x.png");
  // Each folder below /tmp (sprite, a and b) costs one "..", which makes three.
  EXPECT_EQ(Relative("/tmp\\sprite\\a\\b", 0x10, "/tmp\\c.png"), "..\\..\\..\\c.png");
  EXPECT_EQ(Relative("/tmp\\sprite\\file.qja", 0x80, "/tmp\\sprite\\b.qja"), ".\\b.qja");
  // No relative path is produced across drives, from the program folder to a path outside it, or
  // from a relative source.
  EXPECT_EQ(Relative("C:\\a", 0x10, "D:\\a\\b"), "<false>");
  EXPECT_EQ(Relative("/tmp\\sprite", 0x10, "/elsewhere/x"), "<false>");
  EXPECT_EQ(Relative("rel", 0x10, "rel\\x"), "<false>");
}
