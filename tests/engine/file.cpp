/*
 * Tests the engine's file layer against a temporary game folder: LoadFile on loose files and pack
 * entries, GetFileInfo and FileExists, SaveFile replacing files whole, FileLocation's kind
 * changes, FileHandle codes, and closing packs while another thread loads. Most tests lay out
 * files with GameFolder, build paths with MakePath, then check both the results and the error log
 * that GameFolder reads back. The Load helper copies each returned buffer and checks for a
 * trailing NUL before freeing it with LocalFree.
 */
#include "engine/file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/file_location.h"
#include "engine/pack_file.h"
#include "engine/pack_writer.h"
#include "platform/win32/memory.h"
#include "support/game_folder.h"
#include "support/pack_builder.h"

namespace {
// Result of one LoadFile call: the bytes copied out, the size LoadFile reported, and whether the
// byte just past the data is zero.
struct Loaded {
  bool ok;
  std::string bytes;
  uint32_t size;
  bool terminated;
};

Loaded Load(const char* path, uint32_t limit = 0) {
  // Seeded with a nonzero value so a test can see that LoadFile writes 0 on failure, as the
  // null-path case expects.
  uint32_t size = 12345;
  void* p = LoadFile(path, &size, limit);
  if (!p) return {false, "", size, false};
  // Reads p[size], one past the data, so the buffer must hold a terminating NUL. The copy is made
  // before LocalFree releases it.
  Loaded r{true, std::string(static_cast<char*>(p), size), size, static_cast<char*>(p)[size] == 0};
  LocalFree(p);
  return r;
}
}  // namespace

TEST(LoadFile, ReadsWholeFilesWithATerminatingNul) {
  GameFolder folder;
  folder.Write("data/empty.dat", "");
  folder.Write("data/big.dat", std::string(10000, 'b'));
  Loaded empty = Load(MakePath(PATH_DATA, "empty.dat"));
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.size, 0u);
  EXPECT_TRUE(empty.terminated);
  // The limit of 4096 caps the 10000-byte file. The upper-case name still finds data/big.dat.
  Loaded limited = Load(MakePath(PATH_DATA, "BIG.DAT"), 4096);
  EXPECT_TRUE(limited.ok);
  EXPECT_EQ(limited.size, 4096u);
  EXPECT_EQ(limited.bytes, std::string(4096, 'b'));
  EXPECT_TRUE(limited.terminated);
  // A limit of 0 reads the whole file.
  EXPECT_EQ(Load(MakePath(PATH_DATA, "big.dat")).size, 10000u);
  // Neither an empty file nor a capped read is logged as a failure.
  EXPECT_EQ(folder.Log(), "");
}

// Each line gives the path as the game composed it; a missing file's line adds the real path
// looked for, its folder as found on disk whatever the case of its name.
TEST(LoadFile, LogsFailuresWithTheirCodes) {
  GameFolder folder;
  folder.Write("DATA/here.dat", "x");
  // A null path is logged with code 161 and no filename.
  Loaded none = Load(nullptr);
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.size, 0u);
  std::string missing = MakePath(PATH_DATA, "missing.dat");
  const std::string real = " (looked for " + folder.Linux("DATA/missing.dat") + ")";
  EXPECT_FALSE(Load(missing.c_str()).ok);  // no pack at all: code 3
  folder.Write("game00.dat", Pack({{"data\\other.dat", "x"}}));
  EXPECT_FALSE(Load(missing.c_str()).ok);  // packs, but not in them: code 2
  // A path outside the program folder only has its backslash turned into a slash in the looked-for
  // part.
  EXPECT_FALSE(Load("/nonexistent-karvo-folder\\x.dat").ok);  // outside the program folder
  EXPECT_EQ(folder.Log(),
            "load error. code:000000a1(161) (with out filename)\r\n"
            "load error. code:00000003(3) " + missing + real + "\r\n" +
            "load error. code:00000002(2) " + missing + real + "\r\n" +
            "load error. code:00000003(3) /nonexistent-karvo-folder\\x.dat"
            " (looked for /nonexistent-karvo-folder/x.dat)\r\n");
}

TEST(LoadFile, ALooseFileWinsOverThePack) {
  GameFolder folder;
  folder.Write("game00.dat", Pack({{"data\\BtItem.dat", "packed"}, {"data\\only.dat", "only"}}));
  // The loose file's name differs in case from the pack entry but is still preferred. ONLY.dat has
  // no loose copy, so it comes from the pack.
  folder.Write("Data/btitem.DAT", "loose");
  EXPECT_EQ(Load(MakePath(PATH_DATA, "BtItem.dat")).bytes, "loose");
  EXPECT_EQ(Load(MakePath(PATH_DATA, "ONLY.dat")).bytes, "only");
}

TEST(LoadFile, AShortenedPackFailsAfterItsRetries) {
  GameFolder folder;
  std::vector<uint8_t> b = Pack({{"a.dat", "aaaa"}, {"b.dat", std::string(100, 'b')}});
  // Cutting the last 50 bytes leaves a.dat readable but not b.dat.
  b.resize(b.size() - 50);
  folder.Write("game00.dat", b);
  EXPECT_EQ(Load(MakePath(PATH_ANY, "a.dat")).bytes, "aaaa");
  std::string path = MakePath(PATH_ANY, "b.dat");
  EXPECT_FALSE(Load(path.c_str()).ok);
  // The retries produce just one log line, with code 0x20000002.
  EXPECT_EQ(folder.Log(), "load error. code:20000002(536870914) " + path + "\r\n");
}

TEST(GetFileInfo, TellsWhereAFileLies) {
  GameFolder folder;
  folder.Write("game00.dat", Pack({{"bmp\\title.png", "0123456789"}, {"sub", "file named sub"}}));
  folder.Write("loose.txt", "abc");
  ::mkdir(folder.Linux("dir").c_str(), 0755);
  ::mkdir(folder.Linux("sub").c_str(), 0755);
  // Filled with 9s so the test can see that every field is overwritten, including the zeroing on
  // failure checked below.
  FileInfo info{9, 9, 9};
  EXPECT_TRUE(GetFileInfo(MakePath(PATH_ANY, "LOOSE.txt"), &info));
  EXPECT_EQ(info.found, 1u);
  EXPECT_EQ(info.inPack, 0u);
  // A loose file's size is reported as 0xFFFFFFFF. Only a pack entry gets its real size here.
  EXPECT_EQ(info.size, 0xFFFFFFFFu);
  // The bare name title finds the pack entry bmp\title.png.
  EXPECT_TRUE(GetFileInfo(MakePath(PATH_BMP, "title"), &info));
  EXPECT_EQ(info.inPack, 1u);
  EXPECT_EQ(info.size, 10u);
  EXPECT_FALSE(GetFileInfo(MakePath(PATH_ANY, "nothing"), &info));
  EXPECT_EQ(info.found + info.inPack + info.size, 0u);
  EXPECT_FALSE(GetFileInfo("", &info));
  // A folder is no file, unless a pack holds a file of that name.
  EXPECT_FALSE(FileExists(MakePath(PATH_ANY, "dir")));
  EXPECT_TRUE(FileExists(MakePath(PATH_ANY, "sub")));
  EXPECT_FALSE(FileExists(nullptr));
  EXPECT_FALSE(FileExists(""));
}

TEST(SaveFile, WritesAndReplacesWholeFiles) {
  GameFolder folder;
  folder.Write("save/save01.dat", "old old old old");
  // Slot 1 resolves to save/save01.dat, as the read below confirms.
  std::string path = MakePath(PATH_SAVE, 1);
  ASSERT_TRUE(SaveFile(path.c_str(), "new", 3));
  EXPECT_EQ(folder.Read("save/save01.dat"), "new");
  // The upper-case SAVE\SAVE02.DAT lands in the existing save folder, where PATH_SAVE 2 finds it.
  ASSERT_TRUE(SaveFile(MakePath(PATH_ANY, "SAVE\\SAVE02.DAT"), "two", 3));
  EXPECT_EQ(Load(MakePath(PATH_SAVE, 2)).bytes, "two");
  // A successful save leaves no .tmp file behind.
  EXPECT_FALSE(folder.Exists("save/save01.dat.tmp"));
  EXPECT_EQ(folder.Log(), "");
}

TEST(SaveFile, FailsIntoAMissingFolderAndWithoutAName) {
  GameFolder folder;
  std::string path = MakePath(PATH_ANY, "nofolder\\x.dat");
  EXPECT_FALSE(SaveFile(path.c_str(), "x", 1));
  EXPECT_FALSE(SaveFile(nullptr, "x", 1));
  // SaveFile does not create the missing folder.
  EXPECT_FALSE(folder.Exists("nofolder"));
  EXPECT_EQ(folder.Log(), "save error. code:00000003(3) " + path + " (looked for " +
                              folder.Linux("nofolder/x.dat") + ")\r\n" +
                              "save error. code:000000a1(161) (no filename)\r\n");
}

TEST(SaveFile, AFailedWriteLeavesTheOldFileIntact) {
  GameFolder folder;
  std::string old(64, 'o');
  folder.Write("save/save03.dat", old);
  // The process may not grow a file past 16 bytes: the write of 4096 bytes fails part way.
  struct sigaction ignore {}, previous {};
  // With SIGXFSZ ignored, going past the size limit makes the write fail instead of killing the
  // test process.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string bytes(4096, 'n');
  bool ok = SaveFile(MakePath(PATH_SAVE, 3), bytes.data(), (uint32_t)bytes.size());
  // The limit and the handler are restored before any check, so gtest's own output is not cut
  // short.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_FALSE(ok);
  // The original 64 bytes survive the failed save, and no temporary file is left.
  EXPECT_EQ(folder.Read("save/save03.dat"), old);
  EXPECT_FALSE(folder.Exists("save/save03.dat.tmp"));
  // The log line itself was cut by the same size limit.
  EXPECT_EQ(folder.Log().substr(0, 16), "save error. code");
}

TEST(FileLocation, ChangesKindOnlyFromNowhere) {
  // A new location starts nowhere, with size and packNumber at -1.
  FileLocation loc("C:\\x");
  EXPECT_EQ(loc.kind, (uint32_t)FILE_NOWHERE);
  EXPECT_EQ(loc.size, -1);
  EXPECT_EQ(loc.packNumber, -1);
  void* buf = LocalAlloc(LMEM_FIXED, 8);
  // Data cannot be attached while the kind is nowhere.
  EXPECT_FALSE(loc.AttachData(buf, 8));
  EXPECT_TRUE(loc.SetInPack(5, 60, 2, 0));
  // Once SetInPack has placed the location, SetLoose is refused.
  EXPECT_FALSE(loc.SetLoose(-1, 0));
  EXPECT_TRUE(loc.AttachData(buf, 8));
  // DetachData hands back the buffer and clears dataSize, so the caller frees it.
  EXPECT_EQ(loc.DetachData(), buf);
  EXPECT_EQ(loc.dataSize, 0u);
  LocalFree(buf);
  // Reset goes back to nowhere but keeps the path.
  loc.Reset();
  EXPECT_EQ(loc.kind, (uint32_t)FILE_NOWHERE);
  EXPECT_STREQ(loc.path, "C:\\x");
}

TEST(FileHandle, ReportsCodes) {
  GameFolder folder;
  folder.Write("f.bin", "12345");
  FileHandle h;
  char buf[8];
  // Reading before any Open returns -1 with code 6.
  EXPECT_EQ(h.Read(buf, 1), -1);
  EXPECT_EQ(h.LastCode(), 6u);
  EXPECT_FALSE(h.Open(MakePath(PATH_ANY, "none.bin"), true));
  EXPECT_EQ(h.LastCode(), 2u);
  // The upper-case name opens f.bin.
  ASSERT_TRUE(h.Open(MakePath(PATH_ANY, "F.BIN"), false));
  EXPECT_EQ(h.Size(), 5);
  // A null buffer is refused with code 87.
  EXPECT_EQ(h.Read(nullptr, 1), -1);
  EXPECT_EQ(h.LastCode(), 87u);
  EXPECT_TRUE(h.Seek(2));
  // After seeking to 2, only 3 of the 5 bytes remain. The short read returns that count and sets
  // kFileCodeShortRead.
  EXPECT_EQ(h.Read(buf, 8), 3);
  EXPECT_EQ(h.LastCode(), kFileCodeShortRead);
}

TEST(FileSystem, PackSetStaysValidWhileAnotherThreadClosesIt) {
  GameFolder folder;
  folder.Write("game00.dat", Pack({{"music\\a.dat", std::string(3000, 'a')}}));
  std::string path = MakePath(PATH_ANY, "music\\a.dat");
  std::atomic<bool> stop{false};
  std::atomic<int> loads{0}, bad{0};
  // The loader thread counts every load and any load that fails or returns other than 3000 bytes.
  std::thread music([&] {
    while (!stop) {
      uint32_t size = 0;
      void* p = LoadFile(path.c_str(), &size, 0);
      if (!p || size != 3000) ++bad;
      if (p) LocalFree(p);
      ++loads;
    }
  });
  // The main thread repeatedly closes the pack set while FileExists and MakePath also use the file
  // system.
  for (int i = 0; i < 200; ++i) {
    g_FileSystem.ClosePacks();
    FileExists(path.c_str());
    MakePath(PATH_BMP, "x");
  }
  while (loads < 20) std::this_thread::yield();
  stop = true;
  music.join();
  // Every load returned the full 3000 bytes.
  EXPECT_EQ(bad, 0);
}
