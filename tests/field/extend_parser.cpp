// The description-file parser: splitting, quotes, comments, push-back, the keyword table,
// number reading, error lines with their line numbers, and damaged files under the sanitizers.
#include "field/extend_parser.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/log.h"
#include "field/field_extend.h"
#include "field/xfile_extend.h"
#include "support/game_folder.h"

namespace {

// A reader whose grammar collects every token; it can report an error at one token.
class TokenReader : public CExtendParser {
 public:
  // The name given to the base opens every logged error line, as in "TokenReader: error: file():
  // line(1): bad a".
  TokenReader() : CExtendParser("TokenReader") {}
  // Begin supplies the first token and Next supplies each later one, so index counts the tokens
  // read so far. When index reaches errorAt, the error is logged before that token is stored. The
  // null that marks the end takes one more index, so an errorAt equal to the token count logs "bad
  // null".
  bool Parse(char* token) override {
    int index = 0;
    while (true) {
      // The check comes before the null test so that the end itself can be the failing token. For
      // "a" with errorAt 1, index 1 arrives with a null token and the parse still fails.
      if (index == errorAt) {
        Error("bad %s", Shown(token));
        return false;
      }
      if (!token) return true;
      // Each token is copied into a std::string, so the list does not depend on what the token
      // pointer refers to once the Text is gone.
      tokens.emplace_back(token);
      token = Next();
      ++index;
    }
  }
  // The default of -1 never equals index, which starts at 0, so the grammar then accepts every
  // input.
  int errorAt = -1;  // token index (the end counts as one more) at which to report
  std::vector<std::string> tokens;
};

// The text in a buffer of exactly length + 2 bytes, as the loader hands it over, so that the
// sanitizer sees any read past it.
struct Text {
  // The range constructor copies all s.size() characters, so an embedded zero byte is kept as data
  // rather than ending the text. The damaged-file cases write zeros into variants and rely on
  // this.
  explicit Text(const std::string& s) : bytes(s.begin(), s.end()) {
    bytes.push_back(0);
    bytes.push_back(0);
  }
  char* data() { return bytes.data(); }
  // The two added zeros are excluded, so an empty string gives length 0 over a two-byte buffer.
  uint32_t length() const { return (uint32_t)bytes.size() - 2; }
  std::vector<char> bytes;
};

// EXPECT rather than ASSERT, so a parse that fails still returns the tokens collected before the
// failure.
std::vector<std::string> Tokens(const std::string& s) {
  TokenReader r;
  Text t(s);
  EXPECT_TRUE(r.Parse(r.Begin(t.data(), t.length())));
  return r.tokens;
}

using V = std::vector<std::string>;

TEST(ExtendTokenize, SplitsQuotesAndSkipsComments) {
  struct Case {
    const char* text;
    V tokens;
  } cases[] = {
      {"alpha, beta gamma", {"alpha", "beta", "gamma"}},
      {"\t a,,b \r\n c ", {"a", "b", "c"}},
      {"\"with blank\",word", {"with blank", "word"}},
      {"\"a, b\"c", {"a, b", "c"}},
      {"x \"unterminated, rest\ttext", {"x", "unterminated, rest\ttext"}},
      {"// first line comment\nfirst", {"first"}},
      {"one\n// the last line, no line end", {"one"}},
      {"one\r\n//c1\n//c2\r//c3\r\ntwo", {"one", "two"}},
      {"a // rest of line ignored\nb", {"a", "b"}},
      {"\"// quoted comment\" x\ny", {"y"}},
      {"12// not a comment\nz", {"12//", "not", "a", "comment", "z"}},
      {"\r\n\n\r\r\n", {}},
      {"", {}},
      // Shift-JIS words stay whole; a lead byte at the very end stands alone.
      {"\x83\x5C\x83\x74\x83\x67,\x82\xA0", {"\x83\x5C\x83\x74\x83\x67", "\x82\xA0"}},
      {"ab\x83", {"ab\x83"}},
      {"\"ab\x83", {"ab\x83"}},
  };
  // The case text is streamed as the failure message, so a mismatch names its input.
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(ExtendTokenize, AfterTheEndEveryCallAnswersNull) {
  struct Case {
    const char* text;
    V before;  // tokens after the first one, before the end
  } cases[] = {{"x \"open", {"open"}}, {"x\n// end", {}}, {"x // end\n", {}}, {"x", {}}};
  // Each case reaches the end by a different route: an open quote, a comment with no line end, a
  // comment with a line end, and a plain end. Three further Next calls must each stay null.
  for (const Case& c : cases) {
    TokenReader r;
    Text t(c.text);
    EXPECT_STREQ(r.Begin(t.data(), t.length()), "x");
    for (const std::string& b : c.before) EXPECT_STREQ(r.Next(), b.c_str());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.Next(), nullptr) << c.text;
  }
}

TEST(CExtendParser, UngetHandsOutTheSameTokenOnce) {
  TokenReader r;
  Text t("a b");
  EXPECT_STREQ(r.Begin(t.data(), t.length()), "a");
  // After Begin gave "a", Unget makes the next Next repeat "a" and then move on to "b".
  EXPECT_TRUE(r.Unget());
  EXPECT_STREQ(r.Next(), "a");
  EXPECT_STREQ(r.Next(), "b");
  EXPECT_TRUE(r.Unget());
  EXPECT_STREQ(r.Next(), "b");
  EXPECT_EQ(r.Next(), nullptr);
  // The answer is not checked here; only that the end still gives null after an Unget.
  r.Unget();
  EXPECT_EQ(r.Next(), nullptr);
}

TEST(FindExtendKeyword, WholeTokenCaseIgnored) {
  struct Case {
    const char* token;
    int index;
  } cases[] = {{"@texture", 0}, {"@TEXTURE", 0}, {"@Material", 1}, {"ALPHA2", 8}, {"alpha", 4},
               {"@layer", 9},   {"@poket", 10},  {"@normal_light", 19}, {"@title", 20}, {"@SKY", 21},
               {"@camera_speed", 23}, {"@perspective", 27}, {"@fog", 30}, {"@skyx", 31}, {"@sk", 31},
               {"sky", 31},     {"", 31},        {nullptr, 31}};
  // Keywords are matched as whole tokens ignoring case, and need not start with '@' ("alpha" is
  // 4). A prefix, an extension, a missing '@', an empty token and null all give 31 in these cases.
  // The ternary avoids streaming a null char pointer, which an ostream does not accept.
  for (const Case& c : cases) EXPECT_EQ(FindExtendKeyword(c.token), c.index) << (c.token ? c.token : "null");
}

TEST(ExtendNumbers, ReadLikeTheRuntimeAndSaturate) {
  struct IntCase {
    const char* text;
    int32_t value;
  } ints[] = {{"12abc", 12}, {"+7", 7}, {"-3", -3}, {"007", 7}, {"-", 0}, {"x1", 0}, {"2147483647", INT32_MAX},
              {"2147483648", INT32_MAX}, {"99999999999999999999", INT32_MAX}, {"-2147483648", INT32_MIN},
              {"-99999999999", INT32_MIN}, {"1.9", 1}};
  // ExtendAtoi takes an optional sign and digits, stops at the first other byte, and gives 0 with
  // no digit. It saturates instead of wrapping: "2147483648" gives INT32_MAX.
  for (const IntCase& c : ints) EXPECT_EQ(ExtendAtoi(c.text), c.value) << c.text;
  struct RealCase {
    const char* text;
    double value;
  } reals[] = {{"1.5e2x", 150.0}, {".5", 0.5}, {"-.25", -0.25}, {"+3.", 3.0}, {"0x10", 0.0},
               {"1e", 1.0},       {"2e+1", 20.0}, {"inf", 0.0}, {"-", 0.0}, {".", 0.0}, {"7//", 7.0}};
  // ExtendAtof stops where the decimal form ends: "0x10" reads 0 at the x, a bare "1e" reads 1,
  // and "inf" is not taken and gives 0.
  for (const RealCase& c : reals) EXPECT_EQ(ExtendAtof(c.text), c.value) << c.text;
  // ExtendTruncate drops the fraction toward zero, saturates at the int32 limits and maps NaN to
  // 0.
  EXPECT_EQ(ExtendTruncate(10.9f), 10);
  EXPECT_EQ(ExtendTruncate(-10.9f), -10);
  EXPECT_EQ(ExtendTruncate(3e9f), INT32_MAX);
  EXPECT_EQ(ExtendTruncate(-3e9f), INT32_MIN);
  EXPECT_EQ(ExtendTruncate(NAN), 0);
}

TEST(CExtendParser, ErrorLinesNameTheLineOfTheTokenOrTheOneAfterTheLast) {
  GameFolder folder;
  struct Case {
    const char* text;
    int errorAt;
    const char* line;
  } cases[] = {
      {"a\r\nb\rc\nd", 0, "TokenReader: error: file(): line(1): bad a"},
      {"a\r\nb\rc\nd", 1, "TokenReader: error: file(): line(2): bad b"},
      {"a\r\nb\rc\nd", 2, "TokenReader: error: file(): line(3): bad c"},
      {"a\r\nb\rc\nd", 3, "TokenReader: error: file(): line(4): bad d"},
      {"a\r\nb\rc\nd", 4, "TokenReader: error: file(): line(4): bad null"},
      {"a\n", 1, "TokenReader: error: file(): line(2): bad null"},
      {"a\r\n\r\n", 1, "TokenReader: error: file(): line(3): bad null"},
      {"a", 1, "TokenReader: error: file(): line(1): bad null"},
      {"// c\n\n  x // y\nz", 0, "TokenReader: error: file(): line(3): bad x"},
      {"\"two\nlines\" q", 1, "TokenReader: error: file(): line(2): bad q"},
  };
  // All expected lines are joined and compared once at the end, so the order and count of log
  // lines are checked too.
  std::string expected;
  for (const Case& c : cases) {
    TokenReader r;
    r.errorAt = c.errorAt;
    Text t(c.text);
    EXPECT_FALSE(r.Parse(r.Begin(t.data(), t.length())));
    expected += std::string(c.line) + "\r\n";
  }
  EXPECT_EQ(folder.Log(), expected);
}

TEST(CExtendParser, ALongErrorLineIsCutOnACharacterBoundary) {
  GameFolder folder;
  std::string word;
  // Two prefixes shift the token by one byte, so the cut falls once on each side of a character.
  for (int i = 0; i < 700; ++i) word += "\x82\xA0";  // 1400 bytes of double-byte characters
  for (const char* prefix : {"", "x"}) {              // both parities of the cut
    TokenReader r;
    r.errorAt = 0;
    Text t(std::string(prefix) + word);
    // The answer is ignored; only the logged line is examined.
    r.Parse(r.Begin(t.data(), t.length()));
  }
  const std::string log = folder.Log();
  size_t start = 0;
  for (int n = 0; n < 2; ++n) {
    const size_t end = log.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = log.substr(start, end - start);
    const std::string head = "TokenReader: error: file(): line(1): bad ";
    ASSERT_EQ(line.compare(0, head.size(), head), 0);
    // The head is 41 bytes. With no prefix, a 1024-byte line would leave 983 odd bytes, so only
    // 1023 passes. With the "x" prefix the ASCII part is 42 bytes and 1024 leaves 982, an even
    // count.
    EXPECT_LE(line.size(), 1024u);
    EXPECT_GE(line.size(), 1023u);
    // Only whole characters after the ASCII part.
    const size_t ascii = head.size() + n;
    EXPECT_EQ((line.size() - ascii) % 2, 0u);
    start = end + 2;
  }
  // The log must hold exactly these two lines and nothing after them.
  EXPECT_EQ(start, log.size());
}

TEST(CExtendParser, LoadAnswersFalseForAMissingOrEmptyFileWithoutALogLine) {
  GameFolder folder;
  folder.Write("empty.txt", "");
  TokenReader r;
  // A missing file and an empty file both answer false and log nothing under the reader's name.
  // The same reader is reused for the loads that follow.
  EXPECT_FALSE(r.Load(folder.Game("missing.txt").c_str()));
  EXPECT_FALSE(r.Load(folder.Game("empty.txt").c_str()));
  EXPECT_TRUE(r.tokens.empty());
  EXPECT_EQ(folder.Log().find("TokenReader"), std::string::npos);
  folder.Write("lines.txt", "\r\n\r\n");
  EXPECT_TRUE(r.Load(folder.Game("lines.txt").c_str()));  // no token: the grammar answers true
  folder.Write("words.txt", "p q");
  EXPECT_TRUE(r.Load(folder.Game("words.txt").c_str()));
  EXPECT_EQ(r.tokens, (V{"p", "q"}));
  // GetFileName returns the path given to the last Load.
  EXPECT_STREQ(r.GetFileName(), folder.Game("words.txt").c_str());
}

// Damaged description files: every cut and many byte changes of two real files are parsed by
// both grammars; the sanitizers catch any read or write outside the buffers.
TEST(CExtendParser, CutAndFlippedFilesNeverReachOutsideTheirBuffers) {
  GameFolder folder;
  const std::string files[] = {
      "// town\r\n@title \"\x92\xAC Town\" 255 200 100 10 20 24 0 0 0 3 1 1 \"IPAGothic\"\r\n"
      "@sky sky.png 0.01 0.02 @camera 0 10 0 45 30 150\n@camera_speed 2 2 2 2\r@camera_zoom 40 200\n"
      "@camera_axis -30 30 @camera_angle 10 60 @perspective 45 1 3000 1.5\n"
      "@light 255 255 255 45 60 @ambient 64 64 64 @fog 100 900 128 128 160\n",
      "@texture Floor.png @blend alpha @layer 3 @trans 8 51 2 @water @reflect\n"
      "@bump \"bump.png\" 128 @multi detail.png 2 3 @scroll 1 0.5 -0.25 4 // note\n"
      "@material \"\x90\xCE\" @blend alpha2 @effect_only @normal_light @poket @clip\n",
  };
  EnableLog(0);  // thousands of error lines: formatted, not written
  // A fixed seed makes the same 600 variants on every run, so a failure can be reproduced.
  uint32_t seed = 12345;
  // Each call advances the state by multiply-and-add in unsigned 32-bit arithmetic, which wraps
  // modulo 2^32.
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
  for (const std::string& file : files) {
    std::vector<std::string> variants;
    // Every prefix from empty to the whole file is tried, so the text ends at each byte position,
    // inside quotes, comments and two-byte characters included.
    for (size_t cut = 0; cut <= file.size(); ++cut) variants.push_back(file.substr(0, cut));
    // About half the byte changes draw from this list. It holds the zero byte, the quote, the
    // slash, the comma and the line-break bytes that the cases above show the tokenizer acting on.
    static const char kBytes[] = {0, '"', '/', '@', ',', '\r', '\n', '\x81', '\x9F', '\xE0', '\xFC', '.', '-', '9'};
    for (int i = 0; i < 600; ++i) {
      std::string v = file;
      for (int k = 0, n = 1 + (int)(next() % 4); k < n; ++k) {
        // v.size() is never zero here, because both files are non-empty.
        const size_t at = next() % v.size();
        // The other half takes bits 8 to 15 of the new state as the byte.
        v[at] = (next() & 1) ? kBytes[next() % sizeof kBytes] : (char)(next() >> 8);
      }
      variants.push_back(v);
    }
    for (const std::string& v : variants) {
      {
        // Every variant gets a fresh reader and a fresh Text of exact size for each grammar, so
        // any overrun meets the end of the buffer. The parse answers are ignored.
        CFieldExtend reader;
        Text t(v);
        reader.Parse(reader.Begin(t.data(), t.length()));
      }
      {
        CXFileExtend reader;
        Text t(v);
        reader.Parse(reader.Begin(t.data(), t.length()));
      }
    }
  }
  // Turns writing back on, so later tests in the same process log again.
  EnableLog(1);
}

}  // namespace
