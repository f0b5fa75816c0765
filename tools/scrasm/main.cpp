// scrasm: assembles the text form of a script into a ".scr" file, or writes a ".scr" file back
// in the text form.
//   scrasm asm SOURCE.txt OUT.scr
//   scrasm dis IN.scr [OUT.txt]      (standard output without OUT)
//   scrasm vars SOURCE.txt OUT.txt   the developer's variable list of the source's global names
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/scrasm/scrasm.h"

namespace {

bool ReadAll(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteAll(const char* path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(static_cast<const char*>(data), (std::streamsize)size);
  return (bool)out;
}

int Usage() {
  std::fprintf(stderr,
               "usage: scrasm asm SOURCE.txt OUT.scr\n       scrasm dis IN.scr [OUT.txt]\n"
               "       scrasm vars SOURCE.txt OUT.txt\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  std::string input;
  if (!ReadAll(argv[2], &input)) {
    std::fprintf(stderr, "scrasm: cannot read %s\n", argv[2]);
    return 1;
  }
  std::string error;
  // A mode that makes a file from the input: its output written to argv[3], or why not.
  auto finish = [&](bool made, const void* data, size_t size) {
    if (!made) {
      std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
      return 1;
    }
    if (!WriteAll(argv[3], data, size)) {
      std::fprintf(stderr, "scrasm: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  };
  if (mode == "asm") {
    if (argc != 4) return Usage();
    std::vector<uint8_t> bytes;
    const bool made = scrasm::Assemble(input, &bytes, &error);
    return finish(made, bytes.data(), bytes.size());
  }
  if (mode == "vars") {
    if (argc != 4) return Usage();
    std::string list;
    const bool made = scrasm::VariableList(input, &list, &error);
    return finish(made, list.data(), list.size());
  }
  if (mode == "dis") {
    if (argc > 4) return Usage();
    std::string text;
    if (!scrasm::Disassemble(input.data(), input.size(), &text, &error)) {
      std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
      return 1;
    }
    if (argc == 4) {
      if (!WriteAll(argv[3], text.data(), text.size())) {
        std::fprintf(stderr, "scrasm: cannot write %s\n", argv[3]);
        return 1;
      }
    } else {
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return 0;
  }
  return Usage();
}
