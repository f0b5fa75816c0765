// Script files: the reader's checks of every count against the file size, labels, and how a
// loaded file's globals enter the variable table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/script_file.h"
#include "script/script_machine.h"
#include "support/scr_fixture.h"

namespace {

// Assembles the source with scrasm; on failure the test is marked failed with the assembler's
// error, but the function still returns `out` as it stands.
std::vector<uint8_t> Bytes(const std::string& source) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(scrasm::Assemble(source, &out, &error)) << error;
  return out;
}

// Writes `v`'s four bytes at `at` in host byte order with no bounds check, so `at + 4` must stay
// within the vector; every count offset used below does.
void PutU32(std::vector<uint8_t>* b, size_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }

// `dir` holds the written files. `Mark()` followed by `Log()` returns only the log lines written
// since the mark, which is how each case sees its own error line alone.
class ScriptFileTest : public ::testing::Test {
 protected:
  ScrFolder dir;
};

TEST_F(ScriptFileTest, SmallestFileLoadsAndEndsAtOnce) {
  const std::vector<uint8_t> empty = Bytes("");
  // An empty source gives the bare header, seven 4-byte words: the magic, the word at offset 4,
  // and the five zero counts.
  ASSERT_EQ(empty.size(), 28u);
  const std::string path = dir.WriteBytes("empty", empty);
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  RunScript(0.0f);
  EXPECT_TRUE(IsScriptIdle());
  EXPECT_EQ(ScrHookLog::Get().events.back(), "end empty.scr 0");
}

TEST_F(ScriptFileTest, MalformedFilesAreRefusedWithOneLine) {
  const std::vector<uint8_t> good = Bytes(".global 1 2\n.local 3\n.label top\npush int 1\nthere:\npop\njump there\n");
  // Offsets of the five counts in this file.
  const size_t G = 8, L = 20, C = 28, P = 44, N = 52;
  struct Row {
    const char* what;
    size_t countAt;  // patched count (SIZE_MAX: none)
    uint32_t value;
    size_t cut;  // bytes kept (0: all)
    const char* line;
  } rows[] = {
      {"shorter than the header", SIZE_MAX, 0, 27, "JumpFile: out-of-memory"},
      {"global count past the end", G, 0x10000, 0, "JumpFile: invalid-size(00000008)"},
      {"local count past the end", L, 0xFFFFFFF0u, 0, "JumpFile: invalid-size(00000014)"},
      {"code count past the end", C, 200, 0, "JumpFile: invalid-size(0000001C)"},
      {"position count past the end", P, 0x100, 0, "JumpFile: invalid-size(0000002C)"},
      {"label count past the end", N, 10, 0, "JumpFile: invalid-size(00000034)"},
      {"cut inside the labels", SIZE_MAX, 0, 60, "JumpFile: invalid-size(00000034)"},
      {"label name without terminator", N, 3, 0, "JumpFile: invalid-label(00000038)"},
      {"label offset cut short", N, 6, 0, "JumpFile: invalid-label(00000038)"},
  };
  // `invalid-size` prints the hex offset of the count that overruns; 0xFFFFFFF0 at L also checks
  // that adding it to the offset is caught. A cut inside the labels reports the label count at
  // 0x34. `invalid-label` points at 0x38, the first label record.
  for (const Row& r : rows) {
    std::vector<uint8_t> b = good;
    if (r.countAt != SIZE_MAX) PutU32(&b, r.countAt, r.value);
    if (r.cut) b.resize(r.cut);
    // With a count of 3 the section holds only the bytes "top", so the file ends at N + 4 + 3,
    // before the name's terminator.
    if (r.countAt == N && r.value == 3) b.resize(N + 4 + 3);  // "top" with nothing after it
    const std::string path = dir.WriteBytes("bad", b);
    dir.Mark();
    EXPECT_FALSE(Load(path.c_str(), nullptr)) << r.what;
    std::vector<std::string> log = dir.Log();
    ASSERT_FALSE(log.empty()) << r.what;
    EXPECT_EQ(log.back(), std::string("scrMain:error: ") + r.line + " \"" + path + "\"") << r.what;
    EXPECT_EQ(ScriptMachine().globalCount, 0u) << r.what << ": nothing taken over";
    EXPECT_TRUE(ScriptMachine().variables.empty()) << r.what;
  }

  std::vector<uint8_t> b = good;
  b[0] = 'X';
  const std::string path = dir.WriteBytes("magic", b);
  dir.Mark();
  EXPECT_FALSE(Load(path.c_str(), nullptr));
  // The header word is the first four bytes read as one little-endian value, which now begins with
  // 'X'.
  EXPECT_EQ(dir.Log(), (std::vector<std::string>{"scrMain:error: JumpFile: invalid-header(20524358) \"" + path + "\""}));
}

TEST_F(ScriptFileTest, EveryPrefixOfAFileIsRefusedWithoutReadingPastIt) {
  const std::vector<uint8_t> good = Bytes(".global 7\n.local 1 2\n.label a\n.label bb\nmsg \"x\"\nend\n");
  // Every strict prefix, the empty one included, must be refused.
  for (size_t n = 0; n < good.size(); ++n) {
    // Exactly sized heap copies, so that AddressSanitizer sees any read past the end.
    std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    SCRIPT_FILE_IMAGE img;
    EXPECT_FALSE(ParseScriptFile(cut.data(), cut.size(), "cut", &img)) << n;
  }
  SCRIPT_FILE_IMAGE img;
  ASSERT_TRUE(ParseScriptFile(good.data(), good.size(), "whole", &img));
  EXPECT_EQ(img.globals, (std::vector<uint32_t>{7}));
  EXPECT_EQ(img.locals, (std::vector<uint32_t>{1, 2}));
  // 20 bytes of header fields before the code (magic, word 4, G, L and C counts), plus one 4-byte
  // global and two 4-byte locals: 32.
  EXPECT_EQ(img.codeBase, 20u + 4 + 8);
  ASSERT_EQ(img.labels.size(), 2u);
  EXPECT_EQ(img.labels[1].name, "bb");
  std::vector<uint8_t> again;
  // Rebuilding from the parsed image must give back the same bytes.
  BuildScriptFile(img, &again);
  EXPECT_EQ(again, good);
}

TEST_F(ScriptFileTest, OddSectionSizesSkipTheirLastBytes) {
  // G = 6: one global word and two skipped bytes.
  std::vector<uint8_t> b = {'S', 'C', 'R', ' ', 0, 0, 0, 0, 6, 0, 0, 0, 9, 0, 0, 0, 0xEE, 0xEE,
                            0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::string path = dir.WriteBytes("odd", b);
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  EXPECT_EQ(ScriptMachine().globalCount, 1u);
  EXPECT_EQ(ScriptMachine().variables, (std::vector<uint32_t>{9}));
  EXPECT_EQ(ScriptMachine().frames.back()->file->GetCodeBase(), 26u);
}

TEST_F(ScriptFileTest, LabelsIgnoreCaseAndKeepTheirFirstRecord) {
  const std::string path = dir.Write("labels",
                                     ".label abc 10\n.label ABC 20\n.label dup 30\n.label dup 40\n"
                                     ".label \"\\x82\\x60x\" 50\n");  // full-width A
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  CScriptFile* f = ScriptMachine().frames.back()->file;
  EXPECT_EQ(f->FindLabel("Abc"), 20u) << "capitals sort first";
  EXPECT_EQ(f->FindLabel("abc"), 20u);
  EXPECT_EQ(f->FindLabel("DUP"), 30u);
  EXPECT_EQ(f->FindLabel("\x82\x81X"), 50u) << "a full-width letter compares without case";
  // An empty or null name gives offset 0; only an unknown name gives `SCRIPT_NO_POSITION`.
  EXPECT_EQ(f->FindLabel(""), 0u);
  EXPECT_EQ(f->FindLabel(nullptr), 0u);
  EXPECT_EQ(f->FindLabel("ab"), SCRIPT_NO_POSITION);
}

TEST_F(ScriptFileTest, LabelAtPositionTakesTheGreatestOffsetNotAbove) {
  const std::string path = dir.Write("at", ".label start 10\n.label m2 100\n.label m1 100\n");
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  const CScriptFile* f = ScriptMachine().frames.back()->file;
  EXPECT_STREQ(f->GetLabelAt(150), "m2") << "of equal offsets the later in name order";
  EXPECT_STREQ(f->GetLabelAt(50), "start");
  // Below the lowest label's offset there is no label.
  EXPECT_EQ(f->GetLabelAt(5), nullptr);
}

TEST_F(ScriptFileTest, FirstFileWithGlobalsFixesTheCount) {
  const std::string none = dir.Write("g0", ".local 5\ncmd 1 0\n");
  const std::string two = dir.Write("g2", ".global 7 8\nend\n");
  // Every command is answered false; the g0 frame is still on the stack after `RunScript`, which
  // the checks on `frames.front()` below rely on.
  ScrHookLog::Get().command = [](uint32_t, const SCRIPT_ARGS&, float) { return false; };
  ASSERT_TRUE(Load(none.c_str(), nullptr));
  EXPECT_EQ(ScriptMachine().globalCount, 0u);
  RunScript(0.0f);
  ASSERT_TRUE(Load(two.c_str(), nullptr));
  SCRIPT_MACHINE& m = ScriptMachine();
  EXPECT_EQ(m.globalCount, 2u);
  // The running frame's local moved up behind the globals.
  EXPECT_EQ(m.variables, (std::vector<uint32_t>{7, 8, 5}));
  EXPECT_EQ(m.frames.front()->firstLocal, 2u);
  // g2 has no locals of its own, so its first local sits at 3, the end of the table.
  EXPECT_EQ(m.frames.back()->firstLocal, 3u);
}

}  // namespace
