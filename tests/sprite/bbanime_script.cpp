// The billboard animation script compiler: the edge table of the script language (pages,
// ranges, counts, markers, sounds, blocks and moves with their hand-worked vectors and times),
// the messages that stop a compilation, the bounds on what a script may ask for, and the
// field readers of rule blocks.
#include "sprite/bbanime_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/log.h"
#include "support/game_folder.h"

namespace {

// Joins the frames' page numbers with single spaces, so a script that makes no frames gives "",
// the form the table's empty page column expects.
std::string Pages(const std::vector<BBAnimeFrame>& frames) {
  std::string s;
  for (const BBAnimeFrame& f : frames) s += (s.empty() ? "" : " ") + std::to_string(f.page);
  return s;
}

// Compiles the text and answers the log lines it wrote (without "\r\n").
struct Compiled {
  BBAnime_Script script;
  std::string log;
  // The text is handed over with its size and no terminator. The log slice starts at the size read
  // before compiling, so it keeps only this compilation's lines. Trailing line ends are cut so a
  // silent compile compares equal to "". Every message in the table begins with the "ctx:" prefix
  // passed here.
  Compiled(GameFolder& folder, const std::string& text) : script("(NoName)", text.data(), text.size()) {
    size_t before = folder.Log().size();
    script.Converted(true, "ctx:");
    log = folder.Log().substr(before);
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) log.pop_back();
  }
  const std::vector<BBAnimeFrame>& F() const { return script.GetFrames(); }
};

class AnimeScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteLog("start"); }
  GameFolder folder_;
};

// Answers the event of the kind only when the frame holds exactly one; none or two give null, so a
// non-null result also shows the event was not added twice.
const BBAnimeEvent* OnlyEvent(const BBAnimeFrame& f, int kind) {
  const BBAnimeEvent* found = nullptr;
  for (const BBAnimeEvent& e : f.events)
    if (e.kind == kind) {
      if (found) return nullptr;
      found = &e;
    }
  return found;
}

}  // namespace

// Each case names the script, its pages as Pages joins them, a log text the compile must write (""
// meaning the log stays empty), and an optional further check on the result.
TEST_F(AnimeScriptTest, EdgeTable) {
  struct Case {
    const char* text;
    const char* pages;
    const char* message;  // "" for none
    std::function<void(const Compiled&)> more;
  };
  const Case cases[] = {
      {"P1 2 3", "1 2 3", "",
       [](const Compiled& c) {
         // With no S command each frame lasts 0.2 s: starts at 0, 0.2 and 0.4, the last ending at
         // 0.6, which is the whole length.
         EXPECT_EQ(c.F()[0].start, 0.0);
         EXPECT_EQ(c.F()[1].start, 0.2);
         EXPECT_EQ(c.F()[2].start, 0.4);
         EXPECT_EQ(c.F()[2].end, 0.6);
         EXPECT_EQ(c.script.GetLength(), 0.6);
       }},
      {"S100P1-4", "1 2 3 4", "",
       [](const Compiled& c) {
         // S100 makes each frame 100 ms, so four frames last 0.4 s.
         for (const BBAnimeFrame& f : c.F()) EXPECT_EQ(f.duration, 100);
         EXPECT_EQ(c.script.GetLength(), 0.4);
       }},
      {"P1-3-5", "1 2 3 4 5", "", nullptr},
      {"P-3", "", "ctx: not begin page for '-'", nullptr},
      {"P1 2 3N7", "1 2 3 1 2 3 1", "", [](const Compiled& c) { EXPECT_EQ(c.script.GetLength(), 1.4); }},
      {"P1 2 3N2", "1 2", "", nullptr},
      {"P1 2 3N0", "", "", nullptr},
      {"S 100P1", "", "ctx: can't get speed param", nullptr},
      {"P1A2", "1 2", "",
       [](const Compiled& c) {
         EXPECT_TRUE(c.F()[0].events.empty());
         // The marker attaches to the page after it, here frame 1 (page 2), and A gives the value
         // 0.
         const BBAnimeEvent* e = OnlyEvent(c.F()[1], BBANIME_EVENT_MARKER);
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->value, 0);
       }},
      {"P1 2A", "1 2", "",
       [](const Compiled& c) {
         // A marker with no page after it attaches to nothing and writes no message.
         EXPECT_TRUE(c.F()[0].events.empty());
         EXPECT_TRUE(c.F()[1].events.empty());
       }},
      {"P1(step)2", "1 2", "",
       [](const Compiled& c) {
         // The sound event's value indexes the script's string table.
         const BBAnimeEvent* e = OnlyEvent(c.F()[1], BBANIME_EVENT_SOUND);
         ASSERT_NE(e, nullptr);
         EXPECT_STREQ(c.script.GetString(e->value), "step");
       }},
      {"P1(step", "1", "ctx: not close sound name", nullptr},
      {"P1()2", "1 2", "",
       [](const Compiled& c) {
         const BBAnimeEvent* e = OnlyEvent(c.F()[1], BBANIME_EVENT_SOUND);
         ASSERT_NE(e, nullptr);
         // Empty parentheses still make a sound event, valued -1, and add no string.
         EXPECT_EQ(e->value, -1);
         EXPECT_TRUE(c.script.GetStrings().empty());
       }},
      {"[ORDER,3,5]P1", "1", "",
       [](const Compiled& c) {
         EXPECT_EQ(c.script.GetFrames().size(), 1u);
         // The block is kept without its brackets and makes no frame; GetBlock and GetBlockCount
         // are called on a non-const script, hence the cast.
         EXPECT_STREQ(const_cast<BBAnime_Script&>(c.script).GetBlock(0, true, ""), "ORDER,3,5");
       }},
      // An unclosed block keeps its text to the end as a block, without a message.
      {"[abc", "", "",
       [](const Compiled& c) {
         EXPECT_EQ(const_cast<BBAnime_Script&>(c.script).GetBlockCount(true, ""), 1);
         EXPECT_STREQ(const_cast<BBAnime_Script&>(c.script).GetBlock(0, true, ""), "abc");
       }},
      {"P1 2[ORDER,1", "1 2", "",
       [](const Compiled& c) {
         EXPECT_STREQ(const_cast<BBAnime_Script&>(c.script).GetBlock(0, true, ""), "ORDER,1");
       }},
      {"P1 2M10,0", "1 2", "",
       [](const Compiled& c) {
         // The move goes on the list's first frame and spans the list's time: two frames of 0.2 s
         // give 0.4 s.
         const BBAnimeEvent* e = OnlyEvent(c.F()[0], BBANIME_EVENT_MOVE);
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->move[0], 10.0f);
         EXPECT_EQ(e->move[1], 0.0f);
         EXPECT_EQ(e->move[2], 0.0f);
         EXPECT_EQ(e->seconds, 0.4);
       }},
      {"P1 2M10,0P3 4", "1 2 3 4", "",
       [](const Compiled& c) {
         // With no M of its own, the next list carries the move on: 10 per 0.4 s over 0.8 s gives
         // 20, and page 3 gets no event.
         const BBAnimeEvent* e = OnlyEvent(c.F()[0], BBANIME_EVENT_MOVE);
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->move[0], 20.0f);
         EXPECT_EQ(e->seconds, 0.8);
         EXPECT_TRUE(c.F()[2].events.empty());
       }},
      {"P1 2M10,0P3 4M5,0", "1 2 3 4", "",
       [](const Compiled& c) {
         // Each list with its own M keeps its own move and time.
         const BBAnimeEvent* a = OnlyEvent(c.F()[0], BBANIME_EVENT_MOVE);
         const BBAnimeEvent* b = OnlyEvent(c.F()[2], BBANIME_EVENT_MOVE);
         ASSERT_TRUE(a && b);
         EXPECT_EQ(a->move[0], 10.0f);
         EXPECT_EQ(a->seconds, 0.4);
         EXPECT_EQ(b->move[0], 5.0f);
         EXPECT_EQ(b->seconds, 0.4);
       }},
      // Three components; the speed holds over a list of another frame time: 6 per 200 ms.
      {"P1M3,-1.5,0.25S100P2 3", "1 2 3", "",
       [](const Compiled& c) {
         // P1 takes 0.2 s and S100P2 3 another 2 × 100 ms, so the move stretches over 0.4 s, twice
         // its base: (3, -1.5, 0.25) becomes (6, -3, 0.5).
         const BBAnimeEvent* e = OnlyEvent(c.F()[0], BBANIME_EVENT_MOVE);
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->move[0], 6.0f);
         EXPECT_EQ(e->move[1], -3.0f);
         EXPECT_EQ(e->move[2], 0.5f);
         EXPECT_EQ(e->seconds, 0.4);
       }},
      {"M10", "", "ctx: invalid param x to y", nullptr},
      {"Mx", "", "ctx: can't get move param x", nullptr},
      {"P1M1,", "1", "ctx: can't get move param y", nullptr},
      {"P1M1,2,", "1", "ctx: can't get move param z", nullptr},
      {"P1 X", "1", "ctx: unknown command error", nullptr},
      {"\x82\xa0P1", "", "ctx: unknown command error", nullptr},
      {"P1(\x82\xa0)2", "1 2", "", nullptr},
      {"A", "", "ctx: unknown command error", nullptr},
      {"P1 2 N", "1 2", "ctx: can't get number param", nullptr},
      {"P1+2", "1 2", "", nullptr},
      // Repeated frames keep their events; markers fold case.
      {"P1c2N4", "1 2 1 2", "",
       [](const Compiled& c) {
         // Frame 3 repeats page 2 and keeps its marker; c folds to C, the value 2.
         EXPECT_TRUE(OnlyEvent(c.F()[1], BBANIME_EVENT_MARKER));
         EXPECT_EQ(OnlyEvent(c.F()[3], BBANIME_EVENT_MARKER)->value, 2);
       }},
      // Blocks come first in the string table, sound names after them.
      {"[X]P1(a)2[]P(b)3", "1 2 3", "",
       [](const Compiled& c) {
         // The empty "[]" adds no block; "[X]" takes string 0, "a" string 1 and "b" string 2.
         EXPECT_EQ(const_cast<BBAnime_Script&>(c.script).GetBlockCount(true, ""), 1);
         EXPECT_EQ(OnlyEvent(c.F()[1], BBANIME_EVENT_SOUND)->value, 1);
         EXPECT_EQ(OnlyEvent(c.F()[2], BBANIME_EVENT_SOUND)->value, 2);
         EXPECT_STREQ(c.script.GetString(2), "b");
       }},
      // Bounds: what would expand beyond the frame cap, a count below 0 and a negative speed
      // stop the compilation; a length of 0 is reported.
      {"P1 P0-40000", "1 0", "ctx: too many frames", nullptr},
      {"P1 2N40000", "1 2", "ctx: too many frames", nullptr},
      {"P1 2N-1", "1 2", "ctx: can't get number param", nullptr},
      {"P1S-5P2", "1", "ctx: invalid speed param", nullptr},
      {"S0P1 2", "1 2", "ctx: zero length animation",
       [](const Compiled& c) { EXPECT_EQ(c.script.GetLength(), 0.0); }},
      {"P99999999999", "2147483647", "", nullptr},
      {"", "", "ctx: nil script", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh Compiled per case, so each log slice holds one compilation only.
    Compiled out(folder_, c.text);
    EXPECT_EQ(Pages(out.F()), c.pages);
    // The expected text need only appear somewhere within the log; a case without one demands that
    // nothing at all is logged.
    if (*c.message)
      EXPECT_NE(out.log.find(c.message), std::string::npos) << out.log;
    else
      EXPECT_EQ(out.log, "");
    if (c.more) c.more(out);
  }
}

TEST_F(AnimeScriptTest, CompilesOnceAndKeepsTheResult) {
  // The text is the four bytes "P1 X", which fails with an unknown command when compiled.
  BBAnime_Script s("walk", "P1 X", 4);
  EXPECT_FALSE(s.IsConverted());
  const std::vector<BBAnimeFrame>* first = &s.Converted(false, "a");
  size_t logSize = folder_.Log().size();
  // The second call returns the same frame vector and logs nothing, so the first result is kept
  // and not compiled again.
  EXPECT_EQ(&s.Converted(true, "b"), first);
  EXPECT_EQ(folder_.Log().size(), logSize);  // no second message
  EXPECT_TRUE(s.IsConverted());
  EXPECT_EQ(s.GetName(), "walk");
  // The script has no block, so block 0 is null.
  EXPECT_EQ(s.GetBlock(0, false, ""), nullptr);
}

TEST(AnimeFields, ReadersOfRuleBlocks) {
  const char* block = "ORDER,3,-5.7,x";
  std::string f;
  // In "ORDER,3,-5.7,x" each reader returns the index after the field's comma; "ORDER" ends at 5,
  // so 6.
  int pos = BBAnime_GetField(&f, block, 0);
  EXPECT_EQ(f, "ORDER");
  EXPECT_EQ(pos, 6);
  int32_t v = -1;
  pos = BBAnime_GetIntField(&v, &f, block, pos);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(pos, 8);
  float x = 0;
  // The float read from 8 spans "-5.7" up to the comma at 12, giving 13.
  EXPECT_EQ(BBAnime_GetFloatField(&x, &f, block, pos), 13);
  EXPECT_EQ(x, -5.7f);
  // The int reader from the same spot also returns 13, passing over the fraction.
  EXPECT_EQ(BBAnime_GetIntField(&v, &f, block, pos), 13);
  EXPECT_EQ(v, -5);  // the fraction is dropped
  // "x" at 13 reads as 0, and the position moves to 14, the end of the string.
  pos = BBAnime_GetIntField(&v, &f, block, 13);
  EXPECT_EQ(pos, 14);  // a field without digits still counts
  EXPECT_EQ(v, 0);
  // At the end of the block, or at a negative index, the reader returns 0.
  EXPECT_EQ(BBAnime_GetField(&f, block, 14), 0);
  EXPECT_EQ(BBAnime_GetField(&f, block, -1), 0);

  const char* t = "12.9x";
  int32_t i = 0;
  // ParseInt passes over ".9" and stops at the 'x' (t + 4), keeping 12.
  EXPECT_EQ(BBAnime_ParseInt(t, &i, t + 5), t + 4);
  EXPECT_EQ(i, 12);
  const char* blank = " 1";
  // A leading blank fails the parse and leaves i at 0.
  EXPECT_EQ(BBAnime_ParseInt(blank, &i, blank + 2), nullptr);
  EXPECT_EQ(i, 0);
  const char* plus = "+";
  // A sign with no digits is no number.
  EXPECT_EQ(BBAnime_ParseFloat(plus, &x, plus + 1), nullptr);
  const char* fr = "+2.25,";
  // The float stops at the comma, t + 5.
  EXPECT_EQ(BBAnime_ParseFloat(fr, &x, fr + 6), fr + 5);
  EXPECT_EQ(x, 2.25f);
}
