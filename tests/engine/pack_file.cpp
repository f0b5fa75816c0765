/*
 * Tests reading and writing of pack files. Packs are built either by the writer from
 * path-and-bytes pairs or field by field with RawPack, then opened from memory with OpenBlock or
 * from disk with Open, and probed through Find and Entries. The pack set is reached through the
 * global file system, which scans the numbered packs in the program folder, and the command-line
 * tool is run when it is built. Damaged headers must fail with their code, and every truncation
 * and byte flip of a good pack is opened and probed.
 */
#include "engine/pack_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/file_location.h"
#include "engine/pack_writer.h"
#include "platform/win32/memory.h"
#include "support/game_folder.h"
#include "support/pack_builder.h"

namespace {
// Little-endian: lowest byte first, the order the header fields are stored in.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i)));
}

// A pack header block written field by field, for layouts a builder never makes.
std::vector<uint8_t> RawPack(const std::vector<std::pair<uint32_t, uint32_t>>& dirs,
                             const std::vector<std::pair<uint32_t, uint32_t>>& files,
                             const std::vector<std::string>& names) {
  // Each name is one length byte followed by its bytes, in the order given, and a zero byte closes
  // the list; the tests pass non-root directory names first, then file names.
  std::vector<uint8_t> nameBytes;
  for (auto& n : names) {
    nameBytes.push_back((uint8_t)n.size());
    nameBytes.insert(nameBytes.end(), n.begin(), n.end());
  }
  nameBytes.push_back(0);
  // Header: magic, block size, directory count D and file count F, then D pairs of (parent, end of
  // its file range) and F records of (offset, size, two zero words). The size 16 + 8D + 16F + name
  // bytes covers all of it.
  std::vector<uint8_t> b{'P', 'A', 'K', '0'};
  Put32(b, (uint32_t)(16 + 8 * dirs.size() + 16 * files.size() + nameBytes.size()));
  Put32(b, (uint32_t)dirs.size());
  Put32(b, (uint32_t)files.size());
  for (auto& [parent, end] : dirs) {
    Put32(b, parent);
    Put32(b, end);
  }
  for (auto& [offset, size] : files) {
    Put32(b, offset);
    Put32(b, size);
    Put32(b, 0);
    Put32(b, 0);
  }
  b.insert(b.end(), nameBytes.begin(), nameBytes.end());
  return b;
}

std::string Load(const char* path) {
  uint32_t size = 0;
  // LoadFile returns a buffer the caller releases with LocalFree; a null result becomes "<null>",
  // which differs from any content the tests expect.
  void* p = LoadFile(path, &size, 0);
  if (!p) return "<null>";
  std::string s(static_cast<char*>(p), size);
  LocalFree(p);
  return s;
}

std::string RunTool(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  // A nonzero exit status is appended to the output, so a tool failure shows up in any output
  // comparison.
  if (status != 0) out += "<exit " + std::to_string(status) + ">";
  return out;
}
}  // namespace

TEST(PackWriter, WritesTheDocumentedLayoutByteForByte) {
  std::vector<uint8_t> b = Pack({{"data\\a.txt", "hello"}});
  std::vector<uint8_t> want{'P', 'A', 'K', '0'};
  Put32(want, 60);
  Put32(want, 2);
  Put32(want, 1);
  // Root (no parent, end 0) and "data" (parent 0, end 1), then one file at offset 60 with size 5.
  // The block is 16 + 16 + 16 + 12 name bytes = 60, so the file data starts right after it.
  for (uint32_t v : {0xFFFFFFFFu, 0u, 0u, 1u, 60u, 5u, 0u, 0u}) Put32(want, v);
  for (char c : std::string("\x04" "data" "\x05" "a.txt")) want.push_back((uint8_t)c);
  want.push_back(0);
  for (char c : std::string("hello")) want.push_back((uint8_t)c);
  EXPECT_EQ(b, want);
}

TEST(PackWriter, RefusesNamesThatCollideWithoutCase) {
  std::vector<PackWriterEntry> e{{"Data\\x.dat", {1}}, {"data\\X.DAT", {2}}};
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(BuildPack(e, &out, &error));
  // A path ending in a backslash leaves an empty file name and is refused as well.
  e = {{"a\\", {1}}};
  EXPECT_FALSE(BuildPack(e, &out, &error));
}

TEST(PackFile, LooksUpPathsWithoutCaseAndExactly) {
  std::vector<uint8_t> b = Pack({{"data\\BtItem.dat", "item"},
                                 {"map\\a.x", "in map"},
                                 {"mapdata\\a.x", "in mapdata"},
                                 {"x.dat", "short"},
                                 {"x.dat2", "long"},
                                 {"Z_last.txt", "z"},
                                 {"_under.txt", "u"}});
  PackFile pack;
  uint32_t code = 1;
  ASSERT_TRUE(pack.OpenBlock(b.data(), b.size(), 3, &code));
  // Success sets the code to 0, which is why it starts at 1.
  EXPECT_EQ(code, 0u);
  // "map" and "mapdata" share a prefix, and "x.da" and "x.dat3" bracket "x.dat", so only whole
  // names may match; "data" and "data\\" show that a directory alone is not a file.
  struct Case {
    const char* path;
    const char* want;  // null: not found
  } cases[] = {
      {"data\\BtItem.dat", "item"}, {"data\\btitem.dat", "item"}, {"DATA\\BTITEM.DAT", "item"},
      {"map\\a.x", "in map"},       {"mapdata\\a.x", "in mapdata"}, {"x.dat", "short"},
      {"x.dat2", "long"},           {"x.da", nullptr},            {"x.dat3", nullptr},
      {"z_LAST.TXT", "z"},          {"_under.txt", "u"},          {"data", nullptr},
      {"data\\", nullptr},          {"nothing\\a.x", nullptr},    {"map\\b.x", nullptr},
  };
  for (const Case& c : cases) {
    FileLocation loc("x");
    bool found = pack.Find(c.path, &loc);
    EXPECT_EQ(found, c.want != nullptr) << c.path;
    if (!found || !c.want) continue;
    EXPECT_EQ(loc.kind, (uint32_t)FILE_IN_PACK);
    EXPECT_EQ(loc.packNumber, 3);
    ASSERT_LE(loc.packOffset + (uint64_t)loc.size, b.size());
    EXPECT_EQ(std::string((const char*)b.data() + loc.packOffset, (size_t)loc.size), c.want)
        << c.path;
  }
}

TEST(PackFile, EmptyRangesAndEmptyDirectoryTables) {
  // Root without files, "a" with one file, "b" whose end equals a's end: b holds none.
  std::vector<uint8_t> b = RawPack({{0xFFFFFFFF, 0}, {0, 1}, {0, 1}}, {{0, 1}}, {"a", "b", "f"});
  PackFile pack;
  uint32_t code;
  ASSERT_TRUE(pack.OpenBlock(b.data(), b.size(), 0, &code));
  FileLocation loc("x");
  EXPECT_TRUE(pack.Find("a\\f", &loc));
  FileLocation loc2("x");
  EXPECT_FALSE(pack.Find("b\\f", &loc2));

  // With D = 0 and F = 0 there is not even a root, yet opening still succeeds with nothing to
  // find.
  std::vector<uint8_t> none = RawPack({}, {}, {});
  ASSERT_TRUE(pack.OpenBlock(none.data(), none.size(), 0, &code));
  FileLocation loc3("x");
  EXPECT_FALSE(pack.Find("f", &loc3));
}

TEST(PackFile, RejectsDamagedHeadersWithTheirCodes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t code;
  } cases[] = {
      {"root with a parent", RawPack({{0, 0}}, {}, {}), kPackCodeRootHasParent},
      {"second root", RawPack({{0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}}, {}, {}), kPackCodeNoParent},
      {"parent beyond D", RawPack({{0xFFFFFFFF, 0}, {7, 0}}, {}, {"a"}), kPackCodeBadParent},
      {"end beyond F", RawPack({{0xFFFFFFFF, 5}}, {{0, 1}}, {"f"}), kPackCodeFileName},
      {"directory name missing", RawPack({{0xFFFFFFFF, 0}, {0, 0}}, {}, {}), kPackCodeDirName},
      {"file name missing", RawPack({{0xFFFFFFFF, 1}}, {{0, 1}}, {}), kPackCodeFileName},
  };
  for (auto& c : cases) {
    PackFile pack;
    uint32_t code = 0;
    EXPECT_FALSE(pack.OpenBlock(c.bytes.data(), c.bytes.size(), 0, &code)) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(pack.Number(), -1);
  }
  // A name whose length runs past the block, and a block smaller than its counts need.
  std::vector<uint8_t> b = RawPack({{0xFFFFFFFF, 1}}, {{0, 1}}, {"f"});
  // The last three bytes are the name "f" as length 1, 'f', then the closing zero; a length of 200
  // makes the name run past the block.
  b[b.size() - 3] = 200;
  PackFile pack;
  uint32_t code = 0;
  EXPECT_FALSE(pack.OpenBlock(b.data(), b.size(), 0, &code));
  EXPECT_EQ(code, kPackCodeFileName);
  b = RawPack({{0xFFFFFFFF, 1}}, {{0, 1}}, {"f"});
  // Byte 12 is the low byte of F (magic 0..3, block size 4..7, D 8..11), so the header now asks
  // for 50 file records the block does not hold.
  b[12] = 50;  // F = 50
  EXPECT_FALSE(pack.OpenBlock(b.data(), b.size(), 0, &code));
  EXPECT_EQ(code, kPackCodeShortRead);
}

TEST(PackFile, SurvivesEveryTruncationAndByteFlip) {
  std::vector<uint8_t> good = Pack({{"data\\BtItem.dat", "item"},
                                    {"data\\sub\\deep.bin", std::string(40, 'd')},
                                    {"script\\start.scr", "SCR "},
                                    {"bmp\\title.png", "png"},
                                    {std::string(300, 'L'), "long name"}});
  const char* probes[] = {"data\\BtItem.dat", "data\\sub\\deep.bin", "script\\start.scr",
                          "bmp\\title.png", "nothing", "data\\sub\\"};
  auto exercise = [&](PackFile& pack) {
    for (const char* p : probes) {
      FileLocation loc("x");
      pack.Find(p, &loc);
    }
    pack.Entries();
  };
  GameFolder folder;
  // Every cut of the file, read from disk.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    folder.Write("cut.dat", std::vector<uint8_t>(good.begin(), good.begin() + (long)cut));
    PackFile pack;
    uint32_t code = 0;
    bool ok = pack.Open(folder.Game("cut.dat").c_str(), 0, &code);
    // Only the two low bytes of the block size are read, which suffices while this header stays
    // under 64 KB. Open must succeed exactly when the cut keeps the whole header block, whether or
    // not any file data follows.
    uint32_t blockSize = good[4] | (good[5] << 8);
    EXPECT_EQ(ok, cut >= blockSize) << cut;
    if (ok) exercise(pack);
    else EXPECT_NE(code, 0u);
  }
  // Every byte of the header block flipped in several ways, read from memory.
  uint32_t blockSize = good[4] | (good[5] << 8);
  for (size_t i = 0; i < blockSize; ++i) {
    for (uint8_t mask : {0x01, 0x80, 0xFF, 0x7F}) {
      std::vector<uint8_t> b = good;
      b[i] ^= mask;
      PackFile pack;
      uint32_t code = 0;
      // A flipped block need not open; any that does is probed through Find and Entries.
      if (pack.OpenBlock(b.data(), b.size(), 0, &code)) exercise(pack);
    }
  }
}

TEST(PackFile, ListsADirectoryChainOfAnyDepthInLittleMemory) {
  // 200000 directories, each the parent of the next, with the file "f" in directory 1 and the
  // file "g" at the bottom: 2 MB of header. Directory k's path is k times "a\\", so the bottom
  // one would need 400 kB of path, and all the paths together 40 GB; listing it once recursed
  // once per level and built every one of those paths.
  const uint32_t depth = 200000;
  std::vector<std::pair<uint32_t, uint32_t>> dirs{{kPackNoParent, 0}};
  // Each directory ends its range at file 1 except the last, which ends at 2. So the root holds no
  // file, directory 1 holds file 0 ("f"), the middle ones hold none, and the bottom one holds file
  // 1 ("g").
  for (uint32_t i = 1; i < depth; ++i) dirs.push_back({i - 1, i < depth - 1 ? 1u : 2u});
  std::vector<std::string> names(depth - 1, "a");
  names.push_back("f");
  names.push_back("g");
  std::vector<uint8_t> b = RawPack(dirs, {{100, 1}, {200, 2}}, names);
  PackFile pack;
  uint32_t code = 1;
  ASSERT_TRUE(pack.OpenBlock(b.data(), b.size(), 0, &code));
  // The bottom file's path cannot be a game path: only "a\\f" is listed.
  const std::vector<PackFile::Entry> entries = pack.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, "a\\f");
  EXPECT_EQ(entries[0].offset, 100u);
}

TEST(PackFile, ListsNothingBelowADirectoryLoop) {
  // Directories 1 and 2 are each other's parent; 3 hangs below them, 4 below the root.
  std::vector<uint8_t> b = RawPack({{kPackNoParent, 0}, {2, 1}, {1, 1}, {2, 2}, {0, 3}}, {{1, 1}, {2, 1}, {3, 1}},
                                   {"x", "y", "z", "w", "f1", "f3", "f4"});
  // Directory 1 holds f1 (files 0..1), 2 holds none, 3 holds f3 and 4 holds f4; since 1, 2 and 3
  // never reach the root, only w\\f4 may be listed.
  PackFile pack;
  uint32_t code = 1;
  ASSERT_TRUE(pack.OpenBlock(b.data(), b.size(), 0, &code));
  const std::vector<PackFile::Entry> entries = pack.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, "w\\f4");
}

TEST(PackFileSet, ScanStopsAtTheFirstMissingNumber) {
  GameFolder folder;
  folder.Write("game00.dat", Pack({{"a.txt", "from 00"}, {"same.txt", "00"}}));
  folder.Write("game01.dat", Pack({{"b.txt", "from 01"}, {"same.txt", "01"}}));
  // game02 is missing, so the scan ends at 01 and the junk in 03 is never opened, which is why the
  // log has no error line.
  folder.Write("game03.dat", std::string("JUNKJUNKJUNKJUNK"));
  PackFileSet* set = g_FileSystem.GetPackSet();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->Packs().size(), 2u);
  EXPECT_EQ(set->Packs()[0]->Number(), 0);
  EXPECT_EQ(set->Packs()[1]->Number(), 1);
  // The set is given back with Release once its pack list is checked.
  set->Release();
  EXPECT_EQ(folder.Log().find("pack initialize error"), std::string::npos);
  // Pack 00 comes first, so its same.txt is the one loaded; lookups ignore case, so B.TXT finds
  // b.txt.
  EXPECT_EQ(Load(MakePath(PATH_ANY, "same.txt")), "00");
  EXPECT_EQ(Load(MakePath(PATH_ANY, "B.TXT")), "from 01");
}

TEST(PackFileSet, PassesOverPlaceholdersAndLogsBadPacks) {
  GameFolder folder;
  folder.Write("game00.dat", Pack({{"a.txt", "A"}}));
  folder.Write("game01.dat", std::string(4, '\0'));
  folder.Write("game02.dat", std::string("NOPE and some more bytes"));
  folder.Write("game03.dat", Pack({{"d.txt", "D"}}));
  PackFileSet* set = g_FileSystem.GetPackSet();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->Packs().size(), 2u);
  // Unlike a missing number, neither the placeholder in 01 nor the bad header in 02 ends the scan,
  // so 03 is still opened.
  EXPECT_EQ(set->Packs()[1]->Number(), 3);
  set->Release();
  std::string log = folder.Log();
  std::string line = "pack initialize error. code:20000003(536870915) " +
                     std::string(MakePath(PATH_PACK, 2)) + "\r\n";
  EXPECT_EQ(log, line);  // the placeholder is passed over without a line
  EXPECT_EQ(Load(MakePath(PATH_ANY, "d.txt")), "D");
}

TEST(PackFileSet, ListsThePacks) {
  GameFolder folder;
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 120; ++i) files.push_back({"d" + std::to_string(i % 2) + "\\f" + std::to_string(i), "x"});
  folder.Write("game00.dat", Pack(files));
  g_FileSystem.ListPacks(true);
  // The 120 files are split by i % 2 into d0 and d1, so with the root the pack has 3 directories.
  EXPECT_EQ(folder.Log(), "\r\n[PackFile]\r\n Pack file No.0  dir:  3 file:   120\r\n");
}

TEST(PackTool, BuildsAPackThatLoadsBackByteForByte) {
  const char* tools = std::getenv("KARVO_TOOLS");
  std::string tool = std::string(tools ? tools : "") + "/pack";
  // Runs only when KARVO_TOOLS names a folder holding an executable "pack".
  if (!tools || access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "the pack tool is not built";
  GameFolder source;   // the folder to pack, outside the program folder
  GameFolder folder;   // the program folder (made last, so it is the one in use)
  struct File {
    const char* linux;
    const char* game;  // kind-0 name to load it by, in another case
    std::string bytes;
  } files[] = {
      {"Data/BtItem.dat", "data\\BTITEM.DAT", std::string("\0\1\2item\xff", 8)},
      {"data2/Sub/Deep/x.BIN", "DATA2\\sub\\deep\\X.bin", std::string(1000, 'x')},
      {"Readme.TXT", "readme.txt", "top level"},
      {"empty.dat", "EMPTY.DAT", ""},
      {"\xe6\x97\xa5\xe6\x9c\xac/\xe8\xa1\xa8.txt", "\x93\xfa\x96\x7b\\\x95\x5c.txt", "sjis"},
  };
  for (auto& f : files) source.Write(f.linux, f.bytes);
  std::string pack = folder.Linux("game00.dat");
  // The tool must print nothing on success; any output, or a nonzero exit appended by RunTool,
  // fails the comparison.
  ASSERT_EQ(RunTool(tool + " build '" + pack + "' '" + source.Root() + "'"), "");
  for (auto& f : files) {
    uint32_t size = 99;
    void* p = LoadFile(MakePath(PATH_ANY, f.game), &size, 0);
    ASSERT_NE(p, nullptr) << f.linux;
    EXPECT_EQ(std::string(static_cast<char*>(p), size), f.bytes) << f.linux;
    // The loaded buffer carries one zero byte after its size, even for the empty file.
    EXPECT_EQ(static_cast<char*>(p)[size], 0);
    LocalFree(p);
  }
  // The listing keeps each name's case as written in the source folder and shows the top-level
  // files first.
  EXPECT_EQ(RunTool(tool + " list '" + pack + "'"),
            "empty.dat\t0\nReadme.TXT\t9\nData\\BtItem.dat\t8\n"
            "data2\\Sub\\Deep\\x.BIN\t1000\n\xe6\x97\xa5\xe6\x9c\xac\\\xe8\xa1\xa8.txt\t4\n");
  // cat accepts forward slashes and a different case.
  EXPECT_EQ(RunTool(tool + " cat '" + pack + "' data/btitem.dat"), files[0].bytes);
  // A loose file wins over the pack.
  folder.Write("readme.txt", "loose");
  EXPECT_EQ(Load(MakePath(PATH_ANY, "Readme.txt")), "loose");
}
