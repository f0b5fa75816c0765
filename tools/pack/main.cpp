// pack: builds and reads "PAK0" pack files with the game's own writer and reader.
//   pack build OUT.dat DIR   packs every file below DIR
//   pack list PACK           prints each file as path<TAB>size (UTF-8 names, '\' between folders)
//   pack cat PACK PATH       writes one file's bytes to standard output (PATH with '/' or '\')
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file_location.h"
#include "engine/log.h"
#include "engine/pack_file.h"
#include "engine/pack_writer.h"
#include "platform/win32/mbcs.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: pack build OUT.dat DIR\n"
               "       pack list PACK\n"
               "       pack cat PACK PATH\n");
  return 2;
}

// The game reads absolute paths; a relative Linux path is taken from the current folder.
std::string Absolute(const char* path) {
  char resolved[PATH_MAX];
  if (realpath(path, resolved)) return resolved;
  return path;
}

bool OpenPack(const char* path, PackFile* pack) {
  uint32_t code = 0;
  if (!pack->Open(Absolute(path).c_str(), 0, &code)) {
    std::fprintf(stderr, "pack: cannot open %s: code %08x(%d)\n", path, code, (int)code);
    return false;
  }
  return true;
}

int Build(const char* out, const char* dir) {
  std::vector<PackWriterEntry> files;
  std::string error;
  std::vector<uint8_t> bytes;
  if (!CollectPackFolder(dir, &files, &error) || !BuildPack(files, &bytes, &error)) {
    std::fprintf(stderr, "pack: %s\n", error.c_str());
    return 1;
  }
  std::string temp = std::string(out) + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok || std::rename(temp.c_str(), out) != 0) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "pack: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

int List(const char* path) {
  PackFile pack;
  if (!OpenPack(path, &pack)) return 1;
  for (const PackFile::Entry& e : pack.Entries()) {
    std::string name;
    Win32_Cp932ToUtf8(e.path, &name);
    std::printf("%s\t%u\n", name.c_str(), e.size);
  }
  return 0;
}

int Cat(const char* path, const char* name) {
  PackFile pack;
  if (!OpenPack(path, &pack)) return 1;
  std::string game;
  Win32_Utf8ToCp932(name, &game);
  for (char& c : game)
    if (c == '/') c = '\\';
  FileLocation location(Absolute(path).c_str());
  if (!pack.Find(game.c_str(), &location)) {
    std::fprintf(stderr, "pack: %s is not in %s\n", name, path);
    return 1;
  }
  FileHandle file;
  std::vector<uint8_t> data((size_t)location.size);
  if (!file.Open(location.path, true) || !file.Seek((int64_t)location.packOffset) ||
      file.Read(data.data(), data.size()) != (int64_t)data.size()) {
    std::fprintf(stderr, "pack: cannot read %s from %s: code %08x\n", name, path,
                 file.LastCode());
    return 1;
  }
  return std::fwrite(data.data(), 1, data.size(), stdout) == data.size() ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  EnableLog(0);  // the tool reports on standard error, not in a game log
  if (argc == 4 && std::strcmp(argv[1], "build") == 0) return Build(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "list") == 0) return List(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "cat") == 0) return Cat(argv[2], argv[3]);
  return Usage();
}
