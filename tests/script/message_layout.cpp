// The message window's line layout without a device: line breaks at the limit, the hanging
// and pushed-down line-start characters, the indent, ruby positions, inserted words, the page
// and its auto-mode time. Expected positions are worked out from the window's constants.
#include "script/message_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/mbcs.h"

namespace {

std::string Sjis(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(Win32_Utf8ToCp932(utf8, &out)) << utf8;
  return out;
}

std::string Utf8(const std::string& sjis) {
  std::string out;
  Win32_Cp932ToUtf8(sjis, &out);
  return out;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kIndent = "\u3000";  // the ideographic space, as UTF-8

struct Line {
  std::string text;  // UTF-8
  int x, y;
  uint32_t color;
  std::vector<MSG_RUBY_GLYPH> ruby;
};

// The words of the tests: 0 "42", 1 "ITEM", others nothing; the numbers asked are recorded.
std::vector<int> g_asked;
const char* TestWord(int n) {
  g_asked.push_back(n);
  return n == 0 ? "42" : n == 1 ? "ITEM" : "";
}

struct Page {
  std::vector<Line> lines;
  MSG_LAYOUT_STATE state;
  uint32_t consumed = 0;
  bool cleared = false;
};

// Lays out a whole message as the window does: the speaker line first, then lines until the
// text (with its terminator) is used up.
Page Layout(const std::string& utf8Text, MSG_LAYOUT_OPTIONS options = {}, const std::string& utf8Speaker = "",
            int32_t startLine = -1) {
  Page page;
  page.state.line = startLine;
  if (!options.globalWord) options.globalWord = TestWord;
  static MSG_LINE_LAYOUT out;
  auto take = [&]() {
    page.cleared = page.cleared || out.clearPage;
    if (!out.drawn) return;
    Line l{Utf8(std::string(out.text, (size_t)out.length)), out.x, out.y, out.color, {}};
    for (int i = 0; i < out.rubyCount; ++i) l.ruby.push_back(out.ruby[i]);
    page.lines.push_back(l);
  };
  const std::string speaker = Sjis(utf8Speaker);
  if (!speaker.empty()) {
    MsgLayoutLine(speaker.c_str(), nullptr, nullptr, &page.state, options, &out);
    take();
  }
  const std::string text = Sjis(utf8Text);
  int guard = 0;
  do {
    MsgLayoutLine(nullptr, text.c_str() + page.consumed, &page.consumed, &page.state, options, &out);
    take();
  } while (page.consumed < text.size() && ++guard < 100);
  EXPECT_LT(guard, 100) << "the layout does not end";
  return page;
}

TEST(MessageLayout, LinesBreakTwoBytesShortOfTheLimitAfterTheIndent) {
  // 27 characters: the indent and 25 characters fill 52 bytes; the 26th begins line two.
  Page p = Layout(Repeat("あ", 27));
  ASSERT_EQ(p.lines.size(), 2u);
  EXPECT_EQ(p.lines[0].text, kIndent + Repeat("あ", 25));
  EXPECT_EQ(p.lines[1].text, kIndent + Repeat("あ", 2));
  EXPECT_EQ(p.lines[0].x, 26);
  EXPECT_EQ(p.lines[0].y, 13);
  EXPECT_EQ(p.lines[1].y, 13 + 38);
  EXPECT_EQ(p.lines[0].color, 0xFFFFFFFFu);
  EXPECT_EQ(p.consumed, 54u + 1u) << "every byte and the terminator";
  EXPECT_EQ(p.state.line, 2);
  EXPECT_TRUE(p.cleared);
  // 500 + 1000 for the page, 50 per byte drawn: 52 + 6 bytes.
  EXPECT_EQ(p.state.autoWait, 1500u + 50u * 58u);
}

TEST(MessageLayout, LineStartRules) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string a25 = Repeat("あ", 25);
  const std::vector<Case> cases = {
      // One character that may not begin a line hangs past the limit; the next breaks.
      {"one full stop hangs", a25 + "。い", {kIndent + a25 + "。", kIndent + "い"}},
      // Two in a row both begin the next line (which gets its indent).
      {"full stop and bracket move down together", a25 + "。」い", {kIndent + a25, kIndent + "。」い"}},
      // An ordinary character at the limit begins the next line.
      {"ordinary character breaks", a25 + "いう", {kIndent + a25, kIndent + "いう"}},
      // A speech that opens with a bracket has no indent on its first line only.
      {"opening bracket", "「" + a25 + "い", {"「" + a25, kIndent + "い"}},
      {"leading ideographic space", "\u3000え", {"\u3000え"}},
      // A single-byte character never matches the trail byte of a listed character ("。" is
      // 0x81 0x42, "B" is 0x42).
      {"single bytes", Repeat("A", 50) + "BC", {kIndent + Repeat("A", 50), kIndent + "BC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p = Layout(c.text);
    ASSERT_EQ(p.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(p.lines[i].text, c.lines[i]) << "line " << i;
  }
}

TEST(MessageLayout, FacePictureShortensAndMovesTheLines) {
  MSG_LAYOUT_OPTIONS o;
  o.face = true;
  // 38 bytes: the indent and 17 characters reach 36, the 18th begins line two.
  Page p = Layout(Repeat("あ", 19), o);
  ASSERT_EQ(p.lines.size(), 2u);
  EXPECT_EQ(p.lines[0].text, kIndent + Repeat("あ", 17));
  EXPECT_EQ(p.lines[1].text, kIndent + Repeat("あ", 2));
  EXPECT_EQ(p.lines[0].x, 26 + 208);
}

TEST(MessageLayout, RubyIsCentredOverANarrowBaseAndSpreadOverAWideOne) {
  // Wider reading: 漢 (26 px) read かんじ (30 px): centred, 5 px per byte from x 50.
  // x' = 26 + 2*13 + 26/2 - 30/2 + n*5 + 5 = 55 + 5n, drawn at x' - 5.
  Page wide = Layout("{漢/かんじ}です");
  ASSERT_EQ(wide.lines.size(), 1u);
  EXPECT_EQ(wide.lines[0].text, kIndent + "漢です");
  ASSERT_EQ(wide.lines[0].ruby.size(), 3u);
  const int wideX[3] = {50, 60, 70};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(wide.lines[0].ruby[i].x, wideX[i]) << i;
    EXPECT_EQ(wide.lines[0].ruby[i].y, 13 - 11) << i;
  }
  EXPECT_EQ(Utf8(wide.lines[0].ruby[1].text), "ん");
  // The marks and the reading are used up with the base: { 漢 / かんじ } です and the NUL.
  EXPECT_EQ(wide.consumed, 1u + 2u + 1u + 6u + 1u + 4u + 1u);
  // Narrower reading: 漢字 (52 px) read かん (20 px): spread, x' = 52 + 52 (n + 1) / 4.
  Page narrow = Layout("{漢字/かん}");
  ASSERT_EQ(narrow.lines[0].ruby.size(), 2u);
  EXPECT_EQ(narrow.lines[0].ruby[0].x, 52 + 13 - 5);
  EXPECT_EQ(narrow.lines[0].ruby[1].x, 52 + 39 - 5);
  // Further along the line: the base's place counts.
  Page later = Layout("ああ{字/じ}");
  ASSERT_EQ(later.lines[0].ruby.size(), 1u);
  EXPECT_EQ(later.lines[0].ruby[0].x, 26 + 6 * 13 + 26 * 1 / 2 - 5);
  // Without ruby only the base is drawn.
  MSG_LAYOUT_OPTIONS off;
  off.useRuby = false;
  Page plain = Layout("{漢/かんじ}です", off);
  EXPECT_EQ(plain.lines[0].text, kIndent + "漢です");
  EXPECT_TRUE(plain.lines[0].ruby.empty());
  // A group without its closing mark: the brace is dropped, the rest is ordinary text.
  Page open = Layout("{漢/かん");
  EXPECT_EQ(open.lines[0].text, kIndent + "漢/かん");
  EXPECT_TRUE(open.lines[0].ruby.empty());
}

TEST(MessageLayout, RubyGroupIsNeverSplit) {
  // 24 characters leave 2 bytes before the soft limit: a two-character base goes down whole.
  Page p = Layout(Repeat("あ", 24) + "{漢字/かんじ}");
  ASSERT_EQ(p.lines.size(), 2u);
  EXPECT_EQ(p.lines[0].text, kIndent + Repeat("あ", 24));
  EXPECT_EQ(p.lines[1].text, kIndent + "漢字");
  EXPECT_TRUE(p.lines[0].ruby.empty());
  ASSERT_EQ(p.lines[1].ruby.size(), 3u);
  EXPECT_EQ(p.lines[1].ruby[0].y, 13 + 38 - 11);
}

TEST(MessageLayout, OversizedGroupOnAnEmptyLineIsPlacedRatherThanLoopingForEver) {
  MSG_LAYOUT_OPTIONS o;
  o.face = true;  // 38 bytes
  Page p = Layout("{" + Repeat("漢", 20) + "/かん}あ", o);
  ASSERT_GE(p.lines.size(), 1u);
  EXPECT_EQ(p.lines[0].text, kIndent + Repeat("漢", 20));
  EXPECT_EQ(p.lines.back().text, kIndent + "あ");
}

TEST(MessageLayout, InsertedWords) {
  g_asked.clear();
  Page p = Layout("a#0b#1c");
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_EQ(p.lines[0].text, kIndent + "a42bITEMc");
  EXPECT_EQ((std::vector<int>{0, 1}), g_asked);
  EXPECT_EQ(p.consumed, 7u + 1u);
  // A word that would reach the soft limit begins the next line, whole.
  Page down = Layout(Repeat("あ", 25) + "#1");
  ASSERT_EQ(down.lines.size(), 2u);
  EXPECT_EQ(down.lines[1].text, kIndent + "ITEM");
  // An empty word inserts nothing.
  EXPECT_EQ(Layout("x#5y").lines[0].text, kIndent + "xy");
}

TEST(MessageLayout, ExpandWordsReadsWholeNumbers) {
  g_asked.clear();
  char out[64];
  MsgExpandWords(Sjis("#0と#12、#x#").c_str(), out, sizeof out, TestWord);
  EXPECT_EQ(Utf8(out), "42と、42x42");
  EXPECT_EQ((std::vector<int>{0, 12, 0, 0}), g_asked) << "no digit asks for word 0";
  // A digit written double-byte ends the number.
  g_asked.clear();
  MsgExpandWords(Sjis("#1２").c_str(), out, sizeof out, TestWord);
  EXPECT_EQ(Utf8(out), "ITEM２");
  // A text that does not fit is cut whole characters short.
  char small[6];
  MsgExpandWords(Sjis("ああああ").c_str(), small, sizeof small, TestWord);
  EXPECT_EQ(Utf8(small), "ああ");
}

TEST(MessageLayout, SpeakerLineOpensThePage) {
  MSG_LAYOUT_OPTIONS o;
  Page p = Layout("はい", o, "ミナ");
  ASSERT_EQ(p.lines.size(), 2u);
  EXPECT_EQ(p.lines[0].text, "ミナ") << "the speaker has no indent";
  EXPECT_EQ(p.lines[0].x, 26 + 13);
  EXPECT_EQ(p.lines[0].y, 13);
  EXPECT_EQ(p.lines[0].color, 0xFF7FF4FFu);
  EXPECT_EQ(p.lines[1].y, 13 + 38);
  EXPECT_EQ(p.consumed, 5u) << "the speaker uses none of the text";
  // Browsing: grey colours.
  o.browsing = true;
  Page grey = Layout("はい", o, "ミナ");
  EXPECT_EQ(grey.lines[0].color, 0xFF60C0C0u);
  EXPECT_EQ(grey.lines[1].color, 0xFFC0C0C0u);
  // A speaker set while the page holds lines is not drawn.
  Page later = Layout("はい", MSG_LAYOUT_OPTIONS{}, "ミナ", 2);
  ASSERT_EQ(later.lines.size(), 1u);
  EXPECT_EQ(later.lines[0].y, 13 + 38 * 2);
  EXPECT_FALSE(later.cleared);
}

TEST(MessageLayout, EmptyTextUsesItsTerminatorAndDrawsNothing) {
  MSG_LAYOUT_STATE state;
  MSG_LINE_LAYOUT out;
  uint32_t consumed = 0;
  MsgLayoutLine(nullptr, "", &consumed, &state, MSG_LAYOUT_OPTIONS{}, &out);
  EXPECT_EQ(consumed, 1u);
  EXPECT_FALSE(out.drawn);
  EXPECT_TRUE(out.clearPage) << "the page starts all the same";
  EXPECT_EQ(state.line, 0);
}

}  // namespace
