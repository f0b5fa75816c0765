// The script assembler and disassembler: the text form round-trips byte for byte, texts are
// converted to Shift-JIS, mistakes are reported by line, and the scrasm program does the same
// through files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "script/script_file.h"
#include "tools/scrasm/scrasm.h"

namespace {

// Assembles the source, recording a non-fatal failure with the assembler's message, and returns
// whatever bytes were written so that the caller's comparisons still run after a failure.
std::vector<uint8_t> Asm(const std::string& source) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(scrasm::Assemble(source, &out, &error)) << error;
  return out;
}

// Disassembles the bytes and assembles the text again. A result equal to the input shows that the
// text form kept every byte. A failure of the second step also prints the text that failed.
std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& bytes) {
  std::string text, error;
  EXPECT_TRUE(scrasm::Disassemble(bytes.data(), bytes.size(), &text, &error)) << error;
  std::vector<uint8_t> again;
  EXPECT_TRUE(scrasm::Assemble(text, &again, &error)) << error << "\n" << text;
  return again;
}

// Shared by the in-process test and the program test so that the program's output can be compared
// with Asm(kSample). Jump targets are defined both as "name:" lines and as .label lines, and
// operators are named by word, by symbol and by number.
const char* const kSample =
    "; every instruction form\n"
    ".header 0x1234\n"
    ".global a=1 b=-2 0xFFFFFFFF\n"
    ".local x=7\n"
    ".label top\n"
    "  push int -5\n  push float 0.1\n  push floatbits 0x7FC00001\n  push text \"日本語\\t\\\"q\\\"\\x81\"\n"
    "  push g:b\n  push l:x\n  pop\n"
    "  op postinc\n  op cast u16\n  op cast 44\n  op xor\n  op ^=\n  op #27\n"
    "loop:\n  jump loop\n  jf out\n  jt #9\n  case loop\n"
    "  goto \"top\"\n  jumpfile \"*\" \"\"\n  callfile \"sub\\\\b\" \"ラベル\"\n  msg \"ｱｲｳ\"\n  cmd 300 4\n"
    ".label \"終\"\nout:\n  end\n  .byte 0 7 13\n";

TEST(ScrasmTest, AssemblesEveryFormAndRoundTrips) {
  const std::vector<uint8_t> bytes = Asm(kSample);
  SCRIPT_FILE_IMAGE img;
  ASSERT_TRUE(ParseScriptFile(bytes.data(), bytes.size(), "sample", &img));
  EXPECT_EQ(img.reserved, 0x1234u);
  // b=-2 is stored as its 32-bit two's complement 0xFFFFFFFE, and the unnamed third global keeps
  // 0xFFFFFFFF as written.
  EXPECT_EQ(img.globals, (std::vector<uint32_t>{1, 0xFFFFFFFEu, 0xFFFFFFFFu}));
  EXPECT_EQ(img.positions.size(), 2u);
  ASSERT_EQ(img.labels.size(), 2u);
  // Labels keep their source order, so the second .label line is entry 1, with its name converted
  // to Shift-JIS.
  EXPECT_EQ(img.labels[1].name, "\x8f\x49");  // 終 in Shift-JIS
  // push int -5 is the first instruction; "日本語" follows as Shift-JIS.
  EXPECT_EQ(std::vector<uint8_t>(img.code.begin(), img.code.begin() + 6), (std::vector<uint8_t>{0, 6, 0xFB, 0xFF, 0xFF, 0xFF}));
  const std::string code(img.code.begin(), img.code.end());
  // The Shift-JIS bytes of 日本語 are followed by the unescaped tab and quotes, then by the raw byte
  // 0x81 that \x81 wrote, which is not converted.
  EXPECT_NE(code.find("\x93\xfa\x96\x7b\x8c\xea\t\"q\"\x81"), std::string::npos);
  // The C literal gives the assembler sub\\b, whose escape leaves a single backslash in the stored
  // text.
  EXPECT_NE(code.find("sub\\b"), std::string::npos);
  EXPECT_EQ(RoundTrip(bytes), bytes);
}

TEST(ScrasmTest, OddTablesAndCutCodeRoundTrip) {
  // Position entries out of order and off instruction starts, labels out of order, an
  // instruction cut by the end of the code, and text bytes that are not Shift-JIS.
  SCRIPT_FILE_IMAGE img;
  // The code is 15 bytes long, so an instruction that starts near the end runs past the last byte.
  img.code = {0, 10, 'a', 0x81, 0x7F, 0xFF, 0, 4, 1, 0, 0, 0, 5, 0, 0};
  // Position 100 lies beyond the 15 bytes of code, and 7 and 3 are given out of order.
  img.positions = {7, 3, 100};
  img.labels = {{"z", 6}, {"a", 1}};
  img.locals = {1};
  std::vector<uint8_t> bytes;
  // The image is built directly, bypassing the assembler, so the disassembler must turn tables
  // that the assembler never writes into text that rebuilds them unchanged.
  BuildScriptFile(img, &bytes);
  EXPECT_EQ(RoundTrip(bytes), bytes);
}

TEST(ScrasmTest, MistakesAreReportedWithTheirLine) {
  struct Row {
    const char* source;
    const char* error;
  } rows[] = {
      {"push int 1\njump nowhere\n", "line 2: undefined jump target nowhere"},
      {"op frob\n", "line 1: unknown operator frob"},
      {"a:\na:\n", "line 2: jump target defined twice: a"},
      {"push int 99999999999\n", "line 1: bad number 99999999999"},
      {"msg \"open\n", "line 1: unterminated text"},
      {"push g:nope\n", "line 1: bad number nope"},
      {"frob\n", "line 1: unknown instruction frob"},
      {"cmd 1 256\n", "line 1: cmd: argument count above 255"},
  };
  // Every row must fail, and its message must match exactly, including the "line N:" prefix
  // counted from 1.
  for (const Row& r : rows) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(scrasm::Assemble(r.source, &out, &error)) << r.source;
    EXPECT_EQ(error, r.error) << r.source;
  }
}

TEST(ScrasmTest, ProgramAssemblesAndDisassemblesFiles) {
  // KARVO_TOOLS overrides the build's tools folder. If the executable cannot be opened, the test
  // is skipped rather than failed.
  const char* tools = std::getenv("KARVO_TOOLS");
  const std::string exe = std::string(tools ? tools : KARVO_BINARY_DIR "/tools") + "/scrasm";
  if (!std::ifstream(exe).good()) GTEST_SKIP() << "scrasm is not built: " << exe;
  char tmpl[] = "/tmp/karvo_scrasm_XXXXXX";
  // mkdtemp replaces the XXXXXX in tmpl itself, so tmpl then holds the new directory's name.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  {
    // The temporary stream is flushed and closed at the end of the statement, before scrasm reads
    // the file.
    std::ofstream(dir + "/in.txt") << kSample;
  }
  // The steps are assemble, disassemble, then assemble the disassembled text. Each must exit with
  // status 0.
  ASSERT_EQ(std::system((exe + " asm " + dir + "/in.txt " + dir + "/a.scr").c_str()), 0);
  ASSERT_EQ(std::system((exe + " dis " + dir + "/a.scr " + dir + "/a.txt").c_str()), 0);
  ASSERT_EQ(std::system((exe + " asm " + dir + "/a.txt " + dir + "/b.scr").c_str()), 0);
  auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The program's file output must equal the in-process assembler's bytes for the same source.
  EXPECT_EQ(read(dir + "/a.scr"), Asm(kSample));
  EXPECT_EQ(read(dir + "/b.scr"), read(dir + "/a.scr"));
  {
    std::ofstream(dir + "/bad.txt") << "jump nowhere\n";
  }
  // An undefined target must give a nonzero exit status. Its message is sent to /dev/null.
  EXPECT_NE(std::system((exe + " asm " + dir + "/bad.txt " + dir + "/c.scr 2>/dev/null").c_str()), 0);
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
