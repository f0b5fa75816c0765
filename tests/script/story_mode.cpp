// The story frame with real scripts and injected input: how scripts start and end with the
// stack of game modes, the end of the program, clicks, Enter, hiding the window, skip, auto
// mode with its waits, and browsing the backlog.
#include "script/story_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "script/backlog.h"
#include "script/script_machine.h"
#include "platform/win32/sdl_window.h"
#include "script/story.h"
#include "script/story_pictures.h"
#include "sprite/isprite.h"
#include "support/story_fixture.h"

using storytest::HasLine;
using storytest::Sjis;
using storytest::StoryEnv;
using storytest::WindowLog;

namespace {

// Two pages with a speaker, each waiting for a click, then the end.
const char* const kTwoPages = R"(
.label top
  push text "ミナ"
  cmd 1 1
  pop
  msg "一つ目の言葉。"
  cmd 2 0
  pop
  msg "二つ目の言葉。"
  cmd 2 0
  pop
  end
)";

TEST(StoryMode, ScriptStartPushesTheModeAndItsEndPopsItAndEndsTheProgram) {
  StoryEnv env;
  GameMode = 2;  // started from the field
  ASSERT_TRUE(env.Start("story", ".label top\n  push int 1\n  cmd 6 1\n  pop\n  end\n"));
  EXPECT_EQ(GameMode, 1);
  ASSERT_EQ(ModeStack.size(), 1u);
  EXPECT_EQ(ModeStack.back(), 2);
  env.Frame();  // runs up to the wait of 100 ms
  EXPECT_EQ(WaitMs, 100u);
  env.Frames(4);
  EXPECT_FALSE(IsScriptIdle()) << "80 ms of the wait have passed";
  env.Frame();
  EXPECT_TRUE(IsScriptIdle());
  EXPECT_EQ(GameMode, 2) << "back to the field";
  EXPECT_TRUE(ModeStack.empty());
  EXPECT_EQ(WindowLog::Get().destroyed, 1) << "the last frame's end ends the program";
}

TEST(StoryMode, MissingFileOrLabelChangesNothing) {
  StoryEnv env;
  env.Folder().Write("story", ".label top\n  end\n");
  EXPECT_FALSE(ExecScript(env.Folder().Path("story").c_str(), "nowhere", 1));
  EXPECT_FALSE(ExecScript(env.Folder().Path("none").c_str(), "top", 1));
  EXPECT_FALSE(ExecScript(nullptr, "top", 1)) << "no running file";
  EXPECT_EQ(GameMode, 9);
  EXPECT_TRUE(ModeStack.empty());
  EXPECT_TRUE(IsScriptIdle());
}

TEST(StoryMode, ScriptThatCallsAnotherReturnsToItsOwnMode) {
  StoryEnv env;
  env.Folder().Write("sub", ".label go\n  msg \"サブ\"\n  end\n");
  ASSERT_TRUE(env.Start("story", ".label top\n  callfile \"sub\" \"go\"\n  push int 1\n  cmd 6 1\n  pop\n  end\n"));
  env.Frame();
  EXPECT_EQ(GetScriptDepth(), 1u) << "the called frame has ended";
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(ModeStack.size(), 1u);
  EXPECT_EQ(WindowLog::Get().destroyed, 0);
  EXPECT_STREQ(SpeakerName, "") << "reaching a label clears the speaker";
}

TEST(StoryMode, ScriptErrorThatReleasesTheLastFrameEndsTheStory) {
  StoryEnv env;
  // The code runs out with a value left on the stack: the machine releases the frame.
  ASSERT_TRUE(env.Start("story", ".label top\n  push int 1\n"));
  env.Frame();
  EXPECT_TRUE(IsScriptIdle());
  EXPECT_TRUE(HasLine(env.Log(), "finish: stack(1)"));
  EXPECT_EQ(GameMode, 9) << "no story mode is left running nothing";
  EXPECT_TRUE(ModeStack.empty());
  EXPECT_EQ(WindowLog::Get().destroyed, 1);
}

TEST(StoryMode, ClicksAndEnterAdvancePagesAndTheBacklogRecordsThem) {
  StoryEnv env;
  ASSERT_TRUE(env.Start("story", kTwoPages));
  env.Frame();
  EXPECT_EQ(ClickWait, 1u);
  EXPECT_EQ(MsgWindowVisible, 1u);
  EXPECT_EQ(MsgLine, 2) << "speaker line and one text line";
  env.Frames(10);
  EXPECT_EQ(ClickWait, 1u) << "nothing happens without a click";
  env.Click();
  EXPECT_EQ(ClickWait, 1u) << "the second page waits";
  EXPECT_EQ(MsgLine, 2);
  ASSERT_EQ(GetBacklog().Entries().size(), 2u);
  EXPECT_EQ(GetBacklog().Entries().front().text, Sjis("二つ目の言葉。"));
  EXPECT_EQ(GetBacklog().Entries().front().speaker, Sjis("ミナ"));
  env.Key(DIK_RETURN);
  EXPECT_TRUE(IsScriptIdle());
  EXPECT_EQ(WindowLog::Get().destroyed, 1);
}

TEST(StoryMode, RightClickHidesTheWindowAndAClickOnlyShowsItAgain) {
  StoryEnv env;
  ASSERT_TRUE(env.Start("story", kTwoPages));
  env.Frame();
  env.Click(1);
  EXPECT_EQ(MsgWindowVisible, 0u);
  EXPECT_FLOAT_EQ(MsgWindowFade, 0.2f);
  env.Click(0);
  EXPECT_EQ(MsgWindowVisible, 1u);
  EXPECT_EQ(ClickWait, 1u) << "the message did not advance";
  EXPECT_EQ(GetBacklog().Entries().size(), 1u);
  env.Key(DIK_SPACE);
  EXPECT_EQ(MsgWindowVisible, 0u) << "Space hides it too";
  // Without the window effect the change is immediate.
  g_Main.AdvEffectEnable = 0;
  env.Key(DIK_SPACE);
  EXPECT_EQ(MsgWindowVisible, 1u);
  EXPECT_FLOAT_EQ(MsgWindowFade, 0.0f);
}

TEST(StoryMode, CtrlAndMessageSkipRunThroughPagesButNotWhenSkipIsForbidden) {
  const char* const kLong = R"(
.label top
  msg "一"
  cmd 2 0
  pop
  push int 600
  cmd 6 1
  pop
  msg "二"
  cmd 2 0
  pop
  msg "三"
  cmd 2 0
  pop
  end
)";
  {
    StoryEnv env;
    ASSERT_TRUE(env.Start("story", kLong));
    env.Frame();
    DInput_KeyEvent(DIK_LCONTROL, true);
    env.Frame();  // page one ends, the wait of a minute starts and is cut to 1 ms
    EXPECT_EQ(WaitMs, 1u);
    env.Frame();  // the wait is skipped, page two shows
    env.Frame();  // page three
    env.Frame();  // the end
    DInput_KeyEvent(DIK_LCONTROL, false);
    EXPECT_TRUE(IsScriptIdle());
    EXPECT_EQ(GetBacklog().Entries().size(), 3u);
  }
  {
    StoryEnv env;
    ASSERT_TRUE(env.Start("story", kLong));
    env.Frame();
    ToggleMessageSkip();  // F3
    EXPECT_EQ(SkipMode, 1u);
    env.Frame();
    EXPECT_EQ(SkipActive, 1u);
    env.Click();  // a click turns skip off
    EXPECT_EQ(SkipMode, 0u);
  }
  {
    StoryEnv env;
    ASSERT_TRUE(env.Start("story", kLong));
    env.Frame();
    SkipDisabled = 1;
    ToggleMessageSkip();
    DInput_KeyEvent(DIK_RCONTROL, true);
    env.Frames(3);
    DInput_KeyEvent(DIK_RCONTROL, false);
    EXPECT_EQ(SkipActive, 0u);
    EXPECT_EQ(SkipMode, 0u) << "cleared every frame";
    EXPECT_EQ(ClickWait, 1u);
    EXPECT_EQ(GetBacklog().Entries().size(), 1u);
  }
}

TEST(StoryMode, AutoModeWaitsThePageTimeAndTurnsPagesWithoutClosingTheWindow) {
  StoryEnv env;
  g_Main.MsgAutoInterval = 300;
  AutoMode = 1;
  ASSERT_TRUE(env.Start("story", R"(
.label top
  msg "あいう"
  cmd 2 0
  pop
  msg "えお"
  cmd 2 0
  pop
  end
)"));
  env.Frame(100);
  // 300 + 1000 for the page, 50 for each of the 8 bytes (the indent and three characters).
  EXPECT_EQ(MsgAutoWait, 1700u);
  EXPECT_EQ(WaitMs, 1700u);
  env.Frames(16, 100);
  EXPECT_EQ(GetBacklog().Entries().size(), 1u);
  EXPECT_EQ(WaitMs, 100u);
  env.Frame(100);
  ASSERT_EQ(GetBacklog().Entries().size(), 2u) << "the page turned after 1700 ms";
  EXPECT_EQ(MsgWindowVisible, 1u) << "the window stayed open";
  EXPECT_EQ(MsgLine, 1) << "the second text started a new page";
}

TEST(StoryMode, AutoModeSwitchedOnDuringAClickWaitGoesOnAfterTheIntervalOnTheSamePage) {
  StoryEnv env;
  g_Main.MsgAutoInterval = 300;
  ASSERT_TRUE(env.Start("story", R"(
.label top
  msg "あ"
  cmd 2 0
  pop
  msg "い"
  cmd 2 0
  pop
  end
)"));
  env.Frame(100);
  env.Frames(3, 100);
  EXPECT_EQ(GetBacklog().Entries().size(), 1u);
  AutoMode = 1;  // the main menu's auto mode
  env.Frame(100);
  EXPECT_EQ(ClickWait, 0u);
  EXPECT_EQ(WaitMs, 300u);
  env.Frames(2, 100);
  EXPECT_EQ(GetBacklog().Entries().size(), 1u);
  env.Frame(100);
  ASSERT_EQ(GetBacklog().Entries().size(), 2u);
  EXPECT_EQ(MsgLine, 2) << "the next text went on the same page";
}

// Skip in auto mode ends every page: each text starts a page of its own, as when skipping
// without auto mode, instead of running on below the skipped ones.
TEST(StoryMode, SkipInAutoModeStartsEveryTextOnAPageOfItsOwn) {
  StoryEnv env;
  g_Main.MsgAutoInterval = 300;
  AutoMode = 1;
  ASSERT_TRUE(env.Start("story", R"(
.label top
  msg "一"
  cmd 2 0
  pop
  msg "二"
  push int 3
  cmd 2 1
  pop
  msg "三"
  cmd 2 0
  pop
  end
)"));
  env.Frame(100);
  ASSERT_EQ(MsgLine, 1);
  ToggleMessageSkip();  // F3
  for (int page = 2; page <= 3; ++page) {
    env.Frame(100);  // the page ends and the next text shows
    ASSERT_EQ(GetBacklog().Entries().size(), (size_t)page);
    EXPECT_EQ(MsgLine, 1) << "page " << page << " starts on a page of its own";
  }
  EXPECT_EQ(SkipMode, 1u);
  EXPECT_EQ(AutoMode, 1u);
}

TEST(StoryMode, BacklogScrollsWithTheWheelAndTheKeysAndAClickReturnsToTheNewestPage) {
  StoryEnv env;
  ASSERT_TRUE(env.Start("story", R"(
.label top
  push text "ミナ"
  cmd 1 1
  pop
  msg "一"
  cmd 2 0
  pop
  push text "ソウ"
  cmd 1 1
  pop
  msg "二"
  cmd 2 0
  pop
  msg "三"
  cmd 2 0
  pop
  end
)"));
  env.Frame();
  env.Click();
  env.Click();
  Backlog& b = GetBacklog();
  ASSERT_EQ(b.Entries().size(), 3u);
  auto wheel = [](int delta) { Adv_WndProc(g_hWnd, WM_MOUSEWHEEL, (WPARAM)((uint32_t)(uint16_t)(int16_t)delta << 16), 0); };
  wheel(120);
  env.Frame();
  EXPECT_TRUE(b.IsBrowsing());
  EXPECT_EQ(std::string(SpeakerName), Sjis("ソウ"));
  wheel(120);
  env.Frame();
  EXPECT_EQ(std::string(SpeakerName), Sjis("ミナ")) << "the oldest page";
  wheel(120);
  env.Frame();
  EXPECT_EQ(std::string(SpeakerName), Sjis("ミナ")) << "nothing older";
  EXPECT_EQ(Adv_WndProc(g_hWnd, WM_KEYDOWN, VK_DOWN, 0), 0);
  env.Frame();
  EXPECT_EQ(std::string(SpeakerName), Sjis("ソウ"));
  env.Click();
  EXPECT_FALSE(b.IsBrowsing()) << "a click shows the newest page";
  EXPECT_EQ(ClickWait, 1u) << "and does not advance";
  EXPECT_EQ(b.Entries().size(), 3u);
  // Scrolling forward from the newest entry's page ends browsing.
  EXPECT_EQ(Adv_WndProc(g_hWnd, WM_KEYDOWN, VK_UP, 0), 0);
  env.Frame();
  EXPECT_TRUE(b.IsBrowsing());
  EXPECT_EQ(Adv_WndProc(g_hWnd, WM_KEYDOWN, VK_DOWN, 0), 0);
  env.Frame();
  EXPECT_FALSE(b.IsBrowsing());
  // Other keys, and the wheel while the window is hidden, are not the story's.
  EXPECT_EQ(Adv_WndProc(g_hWnd, WM_KEYDOWN, VK_LEFT, 0), 1);
  MsgWindowVisible = 0;
  EXPECT_EQ(Adv_WndProc(g_hWnd, WM_MOUSEWHEEL, (WPARAM)(120u << 16), 0), 1);
}

// A page with an inserted word reads the same in the backlog as it was shown, also after the
// word's value has changed: the same text, the same lines (and so the same page time).
TEST(StoryMode, TheBacklogShowsAPageWithItsWordsAsTheyWereShown) {
  StoryEnv env;
  ASSERT_TRUE(env.Start("story", R"(
.label top
  msg "あなたが選んだのは、店の棚に並んでいた品のうち#0番目の品でした。次の町へ行きましょう。"
  cmd 2 0
  pop
  msg "次"
  cmd 2 0
  pop
  end
)"));
  SetVar(9, 2);
  env.Frame();
  const uint32_t lines = MsgLine, pageTime = MsgAutoWait;
  env.Click();
  SetVar(9, 1000);
  Backlog& b = GetBacklog();
  ASSERT_EQ(b.Entries().size(), 2u);
  EXPECT_EQ(b.Entries().back().text,
            Sjis("あなたが選んだのは、店の棚に並んでいた品のうち2番目の品でした。次の町へ行きましょう。"));
  Adv_WndProc(g_hWnd, WM_KEYDOWN, VK_UP, 0);
  env.Frame();
  ASSERT_TRUE(b.IsBrowsing());
  EXPECT_EQ(MsgLine, lines);
  EXPECT_EQ(MsgAutoWait, pageTime) << "the page laid out with \"2\", not \"1000\"";
}

TEST(StoryMode, ScrollingBackWithOneEntryDoesNothing) {
  StoryEnv env;
  ASSERT_TRUE(env.Start("story", kTwoPages));
  env.Frame();
  GetBacklog().ScrollBack();
  env.Frame();
  EXPECT_FALSE(GetBacklog().IsBrowsing());
}

}  // namespace

namespace {

// The demo's auto-mode sprite, built by the sprite tool into the program folder.
bool BuildIndicator(StoryEnv& env) {
  const char* tools = std::getenv("KARVO_TOOLS");
  if (!tools) return false;
  std::filesystem::create_directories(env.Root() + "/sprite");
  const std::string command = std::string(tools) + "/sprite build " + KARVO_SOURCE_DIR +
                              "/tools/demo/sprites/dibo.json " + env.Root() + "/sprite/dibo.qja > /dev/null";
  return std::system(command.c_str()) == 0;
}

TEST(StoryMode, AutoIndicatorWakesForClicksAndSleepsInAutoMode) {
  storytest::StoryOptions o;
  o.device = true;
  StoryEnv env(o);
  ASSERT_TRUE(BuildIndicator(env));
  ASSERT_TRUE(env.Start("story", kTwoPages));
  auto frame = [&](int n) {
    for (int i = 0; i < n; ++i) {
      ISprite_UpdateAll(50);
      env.Frame(50);
    }
  };
  frame(1);
  ASSERT_NE(AutoIndicator, nullptr);
  EXPECT_FLOAT_EQ(AutoIndicator->m_Pos[0], 760.0f);
  EXPECT_FLOAT_EQ(AutoIndicator->m_Pos[1], 572.0f);
  EXPECT_EQ(AutoIndicator->m_BlendMode, 4);
  EXPECT_TRUE(AutoIndicator->m_Flags & ISPRITE_VISIBLE) << "shown during a click wait";
  EXPECT_STREQ(AutoIndicator->m_AnimeName, "awake");
  frame(8);  // "awake" lasts 300 ms
  EXPECT_STREQ(AutoIndicator->m_AnimeName, "dibo");
  AutoMode = 1;
  frame(1);
  EXPECT_STREQ(AutoIndicator->m_AnimeName, "goodnight");
  frame(8);
  EXPECT_STREQ(AutoIndicator->m_AnimeName, "sleep");
  // Hidden while the window is: a right click hides both (and ends auto mode).
  env.Click(1);
  frame(1);
  EXPECT_FALSE(AutoIndicator->m_Flags & ISPRITE_VISIBLE);
  Adv_ClearPictures(1);
  EXPECT_EQ(AutoIndicator, nullptr);
}

TEST(StoryMode, MissingAutoIndicatorIsLookedForQuietly) {
  StoryEnv env;
  ASSERT_TRUE(env.Start("story", kTwoPages));
  env.Log();
  env.Frames(3);
  EXPECT_EQ(AutoIndicator, nullptr);
  EXPECT_FALSE(HasLine(env.Log(), "dibo")) << "no failed load a frame";
}

}  // namespace
