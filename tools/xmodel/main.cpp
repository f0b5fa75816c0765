// xmodel: writes an X file from a small description (see model.h), in text, binary or
// MSZIP-compressed form, through the game's own X-file writer.
//
//   xmodel DESCRIPTION.txt OUT.x [text|bin|tzip|bzip]   (text when no form is given)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model.h"
#include "platform/d3dx9/xfile.h"

// Reads the whole description file, turns it into X-file text with xmodel::Describe, and writes
// either that text or, for the bin, tzip and bzip forms, the bytes xfile::Convert makes from it.
// Usage errors return 2, and read, parse, conversion or write failures return 1 with a message on
// stderr.
int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: xmodel DESCRIPTION.txt OUT.x [text|bin|tzip|bzip]\n");
    return 2;
  }
  std::string formName = argc == 4 ? argv[3] : "text";
  xfile::Form form;
  if (formName == "text") form = xfile::Form::kText;
  else if (formName == "bin") form = xfile::Form::kBinary;
  else if (formName == "tzip") form = xfile::Form::kTextZip;
  else if (formName == "bzip") form = xfile::Form::kBinaryZip;
  else {
    std::fprintf(stderr, "xmodel: unknown form %s\n", formName.c_str());
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "xmodel: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text, error;
  if (!xmodel::Describe(description, &text, &error)) {
    std::fprintf(stderr, "xmodel: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // The text form is written as it is. The other forms replace these bytes, and an empty result
  // from Convert counts as a failure.
  std::vector<uint8_t> bytes(text.begin(), text.end());
  if (form != xfile::Form::kText) {
    bytes = xfile::Convert(text.data(), text.size(), form);
    if (bytes.empty()) {
      std::fprintf(stderr, "xmodel: %s: the X text does not read back\n", argv[1]);
      return 1;
    }
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  // Checked after the write, so a failed open and a failed write end with the same message.
  if (!out) {
    std::fprintf(stderr, "xmodel: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
