/*
 * Tests MakePath, which joins a name to the program folder with the folder and default extension
 * of each kind. It resolves . and .. parts, refuses names that leave the folder or overflow the
 * buffer, and returns its text in a ring of buffers. Numbered kinds take an integer instead of a
 * name, and the PATH_BMP kind checks loose files and packs to choose between .png and .jpg.
 */
#include "engine/path_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/file.h"
#include "engine/pack_file.h"
#include "engine/pack_writer.h"
#include "support/game_folder.h"

TEST(MakePath, BuildsEachKindAgainstTheProgramFolder) {
  GameFolder folder;
  const std::string root = folder.Root() + "\\";
  struct Case {
    int kind;
    const char* name;
    std::string want;  // after the program folder and its backslash; "<abs>" for unchanged
  } cases[] = {
      {PATH_SCRIPT, "start", "script\\start.scr"},
      {PATH_SPRITE, "ch0001.qjx", "sprite\\ch0001.qjx"},
      {PATH_SPRITE, "ch0001", "sprite\\ch0001.qja"},
      {PATH_DATA, "..\\x.dat", "x.dat"},
      {PATH_DATA, "a\\.\\b\\..\\c.dat", "data\\a\\c.dat"},
      {PATH_DATA, "BtItem.dat", "data\\BtItem.dat"},
      {PATH_DATA, "noext", "data\\noext"},
      {PATH_ANY, "", ""},
      {PATH_SOUND, "se 01", "sound\\se 01.wav"},
      {PATH_SOUND, "dir.v\\name", "sound\\dir.v\\name.wav"},
      {PATH_SOUND, "a.b c", "sound\\a.b c.wav"},
      {PATH_VOICE, "v\\", "voice\\v\\"},
      {PATH_MAP_WAY, "m01", "mesh\\map\\m01way.x"},
      {PATH_MAP_PLANE, "m01", "mesh\\map\\m01plane.x"},
      {PATH_ENEMY, "e", "mesh\\enemy\\e.x"},
      {PATH_EFFECT_BMP, "fx", "bmp\\effect\\fx.png"},
      {PATH_JPEG, "t", "bmp\\t.jpg"},
      {PATH_OBJ, "\x95\x5c\\a", "mesh\\obj\\\x95\x5c\\a.x"},  // 0x5C as a trail byte
      {PATH_SCRIPT, "\x83\x5c", "script\\\x83\x5c.scr"},        // a name that ends in one
  };
  // "..\\x.dat" climbs out of data but stays in the folder, giving x.dat. A default extension goes
  // only on names without one ("ch0001.qjx" keeps its own), a trailing backslash gets none, and
  // the sound cases show that a dot in "dir.v\\" or in "a.b c" does not stop .wav being added.
  for (const Case& c : cases) EXPECT_EQ(MakePath(c.kind, c.name), root + c.want) << c.name;
  // Numbered kinds print the number with two digits.
  EXPECT_EQ(MakePath(PATH_PACK, 7), root + "game07.dat");
  EXPECT_EQ(MakePath(PATH_MUSIC, 5), root + "music\\bgm05a.wav");
  EXPECT_EQ(MakePath(PATH_SAVE, 20), root + "save\\save20.dat");
  EXPECT_STREQ(MakePath(PATH_ANY, "D:\\other\\x.dat"), "D:\\other\\x.dat");
  EXPECT_STREQ(MakePath(PATH_ANY, "\\abs\\x.dat"), "\\abs\\x.dat");
  // Kinds outside the table, here 18 and -1, give an empty string.
  EXPECT_STREQ(MakePath(18, "x"), "");
  EXPECT_STREQ(MakePath(-1, "x"), "");
  char out[kPathBufferSize];
  EXPECT_EQ(MakePathInto(out, PATH_SCRIPT, "start"), out);
  EXPECT_EQ(std::string(out), root + "script\\start.scr");
  // MakePathInto writes into the caller's buffer and returns it, or returns null when given no
  // buffer.
  EXPECT_EQ(MakePathInto(nullptr, PATH_SCRIPT, "start"), nullptr);
}

TEST(MakePath, KeepsDataNamesInsideTheProgramFolder) {
  GameFolder folder;
  const char* escapes[] = {"..\\..\\etc\\passwd", "../../etc/passwd", "a/../../../x",
                           "..\\..", "x\\..\\..\\..\\y"};
  for (const char* name : escapes) {
    EXPECT_STREQ(MakePath(PATH_DATA, name), "") << name;
    EXPECT_STREQ(MakePath(PATH_ANY, name), "") << name;
  }
  // The program's own absolute paths still work through kind 0.
  std::string own = MakePath(PATH_SCRIPT, "start");
  EXPECT_EQ(MakePath(PATH_ANY, own.c_str()), own);
  // A name too long for the buffers is refused, never overflowed.
  std::string longName(600, 'n');
  EXPECT_STREQ(MakePath(PATH_DATA, longName.c_str()), "");
  // The folder, one backslash, "script\\" (7), the name, ".scr" (4) and the terminator total
  // kPathBufferSize + 8 bytes, so the result cannot fit.
  std::string nearly(kPathBufferSize - 5 - folder.Root().size(), 'n');
  EXPECT_STREQ(MakePath(PATH_SCRIPT, nearly.c_str()), "");
}

TEST(MakePath, FallsBackFromPngToJpegThroughTwoRingBuffers) {
  GameFolder folder;
  folder.Write("bmp/Title.PNG", "png");
  const std::string root = folder.Root() + "\\";
  // Title.PNG on disk matches "title" regardless of case, and the result keeps the requested
  // spelling.
  EXPECT_EQ(MakePath(PATH_BMP, "title"), root + "bmp\\title.png");
  EXPECT_EQ(MakePath(PATH_BMP, "other"), root + "bmp\\other.jpg");
  // A picture inside a pack counts as present.
  std::vector<uint8_t> pack;
  std::string error;
  ASSERT_TRUE(BuildPack({{"bmp\\packed.png", {1, 2}}}, &pack, &error));
  folder.Write("game00.dat", pack);
  EXPECT_EQ(MakePath(PATH_BMP, "packed"), root + "bmp\\packed.png");
  // Ring: the fallback used two buffers; the 33rd result reuses the first buffer.
  const char* first = MakePath(PATH_DATA, "0");
  // After first, kPathRingSize - 1 more results fill the ring, so first still holds "data\\0"
  // until the next call wraps onto it.
  for (int i = 1; i < kPathRingSize; ++i) MakePath(PATH_DATA, "%d", i);
  EXPECT_EQ(std::string(first), root + "data\\0");
  const char* again = MakePath(PATH_DATA, "again");
  EXPECT_EQ(again, first);
  EXPECT_EQ(std::string(first), root + "data\\again");
}
