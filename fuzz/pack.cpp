// Pack files: the input is the program folder's "game00.dat". The file layer scans the packs
// afresh, every file the pack lists is looked up and loaded through LoadFile, as the game loads
// its data, and a few names that are not in it are looked up too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file.h"
#include "engine/pack_file.h"
#include "engine/test_hooks.h"
#include "platform/win32/memory.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

namespace {
// Loading is bounded so that a pack listing thousands of files stays one quick input.
constexpr size_t kMaxLoads = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("game00.dat", data, size);
  FileLayer_Reset();
  PackFileSet* set = g_FileSystem.GetPackSet();
  if (!set) return 0;
  size_t loads = 0;
  for (const PackFile* pack : set->Packs()) {
    for (const PackFile::Entry& e : pack->Entries()) {
      if (loads++ >= kMaxLoads) break;
      const std::string path = FuzzFolder().Game("") + e.path;
      FileInfo info;
      GetFileInfo(path.c_str(), &info);
      uint32_t got = 0;
      void* file = LoadFile(path.c_str(), &got, 0);
      if (file) LocalFree(file);
    }
  }
  for (const char* name : {"data\\BtPlayer.dat", "script\\start.scr", "a\\b\\c", "\\", "x\\"}) {
    const std::string path = FuzzFolder().Game(name);
    FileExists(path.c_str());
  }
  set->Release();
  return 0;
}
