// tables: builds the binary game-data tables from their JSON sources and dumps them back.
//
//   tables build SOURCE.json OUT.dat
//   tables dump TABLE.dat [OUT.json] [--table NAME]
//   tables build-dir SOURCE_DIR OUT_DIR   (every NAME.json becomes OUT_DIR/NAME.dat)
//   tables dump-dir TABLE_DIR OUT_DIR     (every NAME.dat becomes OUT_DIR/NAME.json)
//
// dump takes the table from --table or else from the file name ("BtPlayer.dat"); without
// OUT.json the text goes to standard output. Files are read and written through the game's
// own file layer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "convert.h"
#include "engine/file.h"
#include "platform/win32/memory.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tables build SOURCE.json OUT.dat\n"
               "       tables dump TABLE.dat [OUT.json] [--table NAME]\n"
               "       tables build-dir SOURCE_DIR OUT_DIR\n"
               "       tables dump-dir TABLE_DIR OUT_DIR\n");
  return 2;
}

// Paths on the command line are the user's: make them absolute before the file layer sees
// them (it takes relative paths against the program folder).
std::string Absolute(const char* path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? std::string(path) : p.string();
}

bool ReadWhole(const char* path, std::vector<uint8_t>* bytes) {
  std::string abs = Absolute(path);
  uint32_t size = 0;
  void* buffer = LoadFile(abs.c_str(), &size, 0);
  if (!buffer) return false;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  bytes->assign(p, p + size);
  LocalFree(buffer);
  return true;
}

bool WriteWhole(const char* path, const void* data, size_t size) {
  std::string abs = Absolute(path);
  return SaveFile(abs.c_str(), data, static_cast<uint32_t>(size));
}

int Build(const char* in, const char* out) {
  std::vector<uint8_t> text;
  if (!ReadWhole(in, &text)) {
    std::fprintf(stderr, "tables: cannot read %s\n", in);
    return 1;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!BuildTableFile(std::string(text.begin(), text.end()), &bytes, &error)) {
    std::fprintf(stderr, "tables: %s: %s\n", in, error.c_str());
    return 1;
  }
  if (!WriteWhole(out, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "tables: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

int Dump(const char* in, const char* out, const char* table) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(in, &bytes)) {
    std::fprintf(stderr, "tables: cannot read %s\n", in);
    return 1;
  }
  std::string name = table ? table : std::filesystem::path(in).filename().string();
  std::string source, error, warning;
  if (!DumpTableFile(name, bytes.data(), bytes.size(), &source, &error, &warning)) {
    std::fprintf(stderr, "tables: %s: %s\n", in, error.c_str());
    return 1;
  }
  if (!warning.empty()) std::fprintf(stderr, "tables: %s: %s\n", in, warning.c_str());
  if (!out) {
    std::fwrite(source.data(), 1, source.size(), stdout);
    return 0;
  }
  if (!WriteWhole(out, source.data(), source.size())) {
    std::fprintf(stderr, "tables: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

// Runs one conversion for every file of a folder with the given extension, in name order.
int EachFile(const char* inDir, const char* outDir, const char* inExt, const char* outExt,
             bool build) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(inDir, ec))
    if (e.path().extension() == inExt) files.push_back(e.path());
  if (ec) {
    std::fprintf(stderr, "tables: cannot list %s\n", inDir);
    return 1;
  }
  std::sort(files.begin(), files.end());
  int failed = 0;
  for (const auto& f : files) {
    std::string out = (std::filesystem::path(outDir) / f.stem()).string() + outExt;
    int rc = build ? Build(f.c_str(), out.c_str()) : Dump(f.c_str(), out.c_str(), nullptr);
    if (rc) failed = rc;
  }
  return failed;
}

int Run(int argc, char** argv) {
  std::vector<const char*> args;
  const char* table = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table") == 0 && i + 1 < argc)
      table = argv[++i];
    else
      args.push_back(argv[i]);
  }
  if (args.size() == 3 && std::strcmp(args[0], "build") == 0) return Build(args[1], args[2]);
  if (args.size() == 3 && std::strcmp(args[0], "build-dir") == 0)
    return EachFile(args[1], args[2], ".json", ".dat", true);
  if (args.size() == 3 && std::strcmp(args[0], "dump-dir") == 0)
    return EachFile(args[1], args[2], ".dat", ".json", false);
  if ((args.size() == 2 || args.size() == 3) && std::strcmp(args[0], "dump") == 0)
    return Dump(args[1], args.size() == 3 ? args[2] : nullptr, table);
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tables: %s\n", e.what());
    return 1;
  }
}
