#include "fuzz_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/pack_writer.h"
#include "engine/test_hooks.h"
#include "support/game_folder.h"

namespace {
GameFolder* MakeFolder() {
  // The folder lives in memory where the machine offers it: every input is written there.
  const char* tmp = std::getenv("TMPDIR");
  struct stat st;
  if ((!tmp || !*tmp) && stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0)
    setenv("TMPDIR", "/dev/shm", 1);
  GameFolder* folder = new GameFolder();
  // The game ships its data in packs: with one in place the file layer opens its pack set once,
  // where a folder without any would look for "game00.dat" again on every file lookup, which
  // costs more than most loaders' own work.
  std::vector<uint8_t> pack;
  std::string error;
  if (!BuildPack({{"fuzz\\placeholder.txt", {'f', 'u', 'z', 'z'}}}, &pack, &error)) {
    std::fprintf(stderr, "fuzz: cannot build the placeholder pack: %s\n", error.c_str());
    std::abort();
  }
  folder->Write("game00.dat", pack);
  return folder;
}
}  // namespace

GameFolder& FuzzFolder() {
  // Destroyed with the other statics when libFuzzer ends the run normally.
  static std::unique_ptr<GameFolder> folder(MakeFolder());
  return *folder;
}

void FuzzInstallGameData() {
  namespace fs = std::filesystem;
  const fs::path from = fs::path(KARVO_FUZZ_GAME_DATA);
  std::error_code ec;
  fs::copy(from, FuzzFolder().Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "fuzz: cannot copy the game data from %s: %s\n", from.c_str(), ec.message().c_str());
    std::abort();
  }
}

void FuzzWriteFile(const std::string& relative, const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder().Linux(relative);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    FuzzFolder().Write(relative, std::string());  // makes the folders
    f = std::fopen(path.c_str(), "wb");
  }
  if (!f) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void FuzzNewInput() {
  FuzzFolder();
  // Each log line maps the log's path and opens the file: ten times the work of most loaders.
  // Campaigns run without it; FUZZ_LOG=1 puts it back, so that the lines the loaders format
  // from what they read are checked too (the smoke run does).
  static const bool logged = [] {
    const char* v = std::getenv("FUZZ_LOG");
    return v && *v && *v != '0';
  }();
  EnableLog(logged ? 1 : 0);
  Log_ResetRun();
}

std::string FuzzReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
