// The native command dispatcher and the story commands, one table of cases through
// ExecFunction: each command's argument forms (integer, 16-bit, text, variable reference)
// and defaults, its answer and what it leaves behind.
#include "script/native_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device/direct_sound.h"
#include "device/music.h"
#include "device/sound.h"
#include "script/backlog.h"
#include "script/story_menus.h"
#include "script/story_pictures.h"
#include "sprite/menu_window.h"
#include "support/audio_fixtures.h"
#include "support/native_call.h"
#include "support/story_fixture.h"

using storytest::HasLine;
using storytest::Sjis;
using storytest::StoryEnv;

namespace {

using native_call::Args;
using native_call::F;
using native_call::I;
using native_call::V;

CScriptOperand T(const std::string& utf8) { return CScriptOperand::Text(Sjis(utf8).c_str()); }

// Runs one native command group through native_call::Exec with the given frame time and returns
// its answer. In the table below, false goes with the commands that leave the story waiting (click
// wait, wait, selection, a missing picture) and with the dispatcher's errors; true goes with the
// rest.
bool Call(uint32_t group, Args args, float dt = 0.02f) { return native_call::Exec(group, std::move(args), dt); }

// Looks a playing sound up by its channel name. A sound started without a channel name is found
// under "sound", as the one-shot case shows.
DSSound* Channel(const char* name) { return g_DirectSound->FindSound(name); }
// Tells whether the sound is in StorySounds. The cases show that looping channel sounds are
// listed, while one-shot sounds and those started with loop 0 are not.
bool Listed(DSSound* s) {
  for (DSSound* x : StorySounds)
    if (x == s) return true;
  return false;
}
// Starts at 1 rather than 0, so a GetVolume that leaves v untouched cannot be mistaken for full
// volume. The volume is in DirectSound's hundredths of a decibel: 0 is full and negative values
// attenuate.
LONG Volume(DSSound* s) {
  LONG v = 1;
  s->GetVolume(&v);
  return v;
}

// One row of the command table: the group number, the operands, the expected answer, an optional
// set-up and an optional check that gets the environment so it can read the log.
struct Case {
  const char* name;
  uint32_t group;
  Args args;
  bool answer;
  std::function<void()> before;  // set-up beyond the fresh story state (may be empty)
  // When empty, the case checks only the answer.
  std::function<void(StoryEnv&)> check;
};

class NativeCommands : public ::testing::Test {
 protected:
  // Sound is switched on so the channel cases have a device whose sounds can be found, stopped and
  // measured.
  void SetUp() override {
    storytest::StoryOptions o;
    o.sound = true;
    env_ = std::make_unique<StoryEnv>(o);
    // A script frame for the branch command and the variables of a global script.
    env_->Folder().Write("global", ".globals 32\n");
    ASSERT_TRUE(LoadGlobal(env_->Folder().Path("global").c_str()));
    // Three labels (top, one and two), each of which just ends. The branch cases jump among them
    // and compare GetCurrentLabel against these names.
    ASSERT_TRUE(env_->Start("story", ".label top\n  end\n.label one\n  end\n.label two\n  end\n"));
    const auto wav = fixtures::MakeWav(fixtures::MakePattern16(44100, 2, 7), 2, 44100, 16);
    // se010 and se011 hold the same samples under two names, so a case can start one on a channel
    // and then replace it with the other.
    env_->WriteFile("sound/se010.wav", wav);
    env_->WriteFile("sound/se011.wav", wav);
  }
  void TearDown() override { env_.reset(); }
  std::unique_ptr<StoryEnv> env_;
};

TEST_F(NativeCommands, EveryCommandWithItsArgumentFormsAndDefaults) {
  // 100 bytes is longer than the 63 bytes that SpeakerName keeps, so it exercises the cut.
  const std::string longName = std::string(100, 'n');
  const std::vector<Case> cases = {
      // ---- dispatcher ----
      {"group above 33", 34, {}, false, {}, [](StoryEnv& e) { EXPECT_TRUE(HasLine(e.Log(), "function: error. no(34)")); }},
      {"group -1", 0xFFFFFFFFu, {}, false, {}, [](StoryEnv& e) { EXPECT_TRUE(HasLine(e.Log(), "function: error. no(-1)")); }},
      {"group 0 reads its sub-command as 16 bits", 0, {I(398 + 65536), I(1)}, true, [] { DrawBattleUnderScript = 0; },
       [](StoryEnv&) {
         // 398 + 65536 read as 16 bits keeps only 398, and that sub-command stores its argument 1
         // in DrawBattleUnderScript. The value is put back to 0 so it does not carry into later
         // cases.
         EXPECT_EQ(DrawBattleUnderScript, 1u) << "sub-command 398";
         DrawBattleUnderScript = 0;
       }},
      // ---- 1 speaker ----
      {"speaker text", 1, {T("ミナ")}, true, [] { MsgLine = 3; },
       [](StoryEnv&) {
         // The text is stored in the story's byte encoding, and MsgLine drops from the 3 set
         // before to -1.
         EXPECT_EQ(std::string(SpeakerName), Sjis("ミナ"));
         EXPECT_EQ(MsgLine, -1) << "the next message starts a page";
       }},
      {"speaker global word", 1, {T("#0")}, true, [] { SetVar(9, 77); },
       [](StoryEnv&) { EXPECT_STREQ(SpeakerName, "77"); }},
      {"speaker star", 1, {T("*ミナ")}, true, [] { std::strcpy(SpeakerName, "x"); },
       [](StoryEnv&) { EXPECT_STREQ(SpeakerName, ""); }},
      {"speaker from a variable is empty", 1, {V(9)}, true, [] { std::strcpy(SpeakerName, "x"); },
       [](StoryEnv&) { EXPECT_STREQ(SpeakerName, ""); }},
      {"speaker cut to 63 bytes", 1, {T(longName)}, true, {},
       [](StoryEnv&) { EXPECT_EQ(std::string(SpeakerName), std::string(63, 'n')); }},
      {"speaker cut between characters", 1, {T(std::string(62, 'n') + "あ")}, true, {},
       [](StoryEnv&) { EXPECT_EQ(std::string(SpeakerName), std::string(62, 'n')) << "no half character"; }},
      // ---- 2 and 19 click wait ----
      {"click wait", 2, {}, false, [] { WaitMs = 50; },
       [](StoryEnv&) {
         // The plain click wait clears the 50 ms set before, shows the window and forgets any
         // pending voice.
         EXPECT_EQ(ClickWait, 1u);
         EXPECT_EQ(WaitMs, 0u);
         EXPECT_EQ(MsgWindowVisible, 1u);
         EXPECT_TRUE(GetBacklog().PendingVoice().empty());
       }},
      {"click wait with seconds", 19, {I(3)}, false, {}, [](StoryEnv&) { EXPECT_EQ(WaitMs, 3000u); }},
      {"click wait in auto mode waits the page's time", 2, {}, false,
       [] {
         // In auto mode, a click wait without a seconds argument takes the page's time of 2345 ms
         // as its wait.
         AutoMode = 1;
         MsgAutoWait = 2345;
       },
       [](StoryEnv&) {
         EXPECT_EQ(WaitMs, 2345u);
         EXPECT_EQ(ClickWait, 1u);
       }},
      {"click wait with seconds in auto mode", 2, {I(2)}, false,
       [] {
         // With a seconds argument, 2 s becomes 2000 ms, and this replaces the page's 2345 even in
         // auto mode.
         AutoMode = 1;
         MsgAutoWait = 2345;
       },
       [](StoryEnv&) { EXPECT_EQ(WaitMs, 2000u); }},
      {"click wait forgets the pending voice", 2, {}, false, [] { GetBacklog().SetVoice("Ko001"); },
       [](StoryEnv&) { EXPECT_TRUE(GetBacklog().PendingVoice().empty()); }},
      // ---- 5 face ----
      {"face picture that does not load", 5, {T("nothing")}, true, {}, [](StoryEnv&) { EXPECT_EQ(FacePlane, nullptr); }},
      // ---- 6 wait ----
      {"wait in tenths", 6, {I(15)}, false, [] { MsgWindowVisible = 1; },
       [](StoryEnv&) {
         // The argument counts tenths of a second: 15 gives 1500 ms.
         EXPECT_EQ(WaitMs, 1500u);
         EXPECT_EQ(MsgWindowVisible, 0u) << "the window closes";
       }},
      {"wait reads 16 bits", 6, {I(65536 + 5)}, false, {}, [](StoryEnv&) { EXPECT_EQ(WaitMs, 500u); }},
      {"wait while skipping", 6, {I(50)}, false, [] { SkipActive = 1; }, [](StoryEnv&) { EXPECT_EQ(WaitMs, 1u); }},
      // ---- 8, 9, 14 music ----
      {"music number already playing", 8, {I(3)}, true, [] { SetVar(11, 3); }, [](StoryEnv&) { EXPECT_EQ(GetVar(11), 3u); }},
      {"music", 8, {I(65536 + 4), I(50), I(1)}, true, {}, [](StoryEnv&) { EXPECT_EQ(GetVar(11), 4u); }},
      {"stop music", 9, {}, true, [] { SetVar(11, 4); }, [](StoryEnv&) { EXPECT_EQ(GetVar(11), 0u); }},
      {"fade music", 14, {I(50), I(10)}, true, {}, {}},
      // ---- 10, 11, 12 sound channels ----
      {"sound with a channel loops", 10, {T("se010"), T("rain")}, true, {},
       [](StoryEnv&) {
         // Given a channel name and no loop argument, the sound loops, joins StorySounds and plays
         // at 0, which is full volume.
         DSSound* s = Channel("rain");
         ASSERT_NE(s, nullptr);
         EXPECT_TRUE(Listed(s));
         EXPECT_TRUE(DSSound_GetStatus(s) & DSBSTATUS_LOOPING);
         EXPECT_EQ(Volume(s), 0) << "at the full sound-effect volume";
       }},
      {"sound without a channel plays once", 10, {T("se010")}, true, {},
       [](StoryEnv&) {
         // Without a channel name, the sound lands on the "sound" channel, plays once and stays
         // out of StorySounds.
         DSSound* s = Channel("sound");
         ASSERT_NE(s, nullptr);
         EXPECT_FALSE(Listed(s));
         EXPECT_FALSE(DSSound_GetStatus(s) & DSBSTATUS_LOOPING);
       }},
      {"sound with loop 0 and a volume", 10, {T("se010"), T("door"), I(0), I(7000)}, true, {},
       [](StoryEnv&) {
         // A volume of 7000 on a 0 to 10000 scale becomes 7000 - 10000 = -3000 hundredths of a
         // decibel.
         DSSound* s = Channel("door");
         ASSERT_NE(s, nullptr);
         EXPECT_FALSE(Listed(s));
         EXPECT_EQ(Volume(s), 7000 - 10000);
       }},
      {"sound replaces its channel", 10, {T("se011"), T("rain"), I(1)}, true,
       [] { Call(10, {T("se010"), T("rain")}); },
       [](StoryEnv&) {
         // After the replacement the list holds exactly one sound, and it is the one now found on
         // "rain".
         int n = 0;
         for (DSSound* s : StorySounds) n += s == Channel("rain") ? 1 : 0;
         EXPECT_EQ(StorySounds.size(), 1u) << "the old channel sound left the list";
         EXPECT_EQ(n, 1);
       }},
      {"sound at sound volume 0 does nothing", 10, {T("se011"), T("rain")}, true,
       [] {
         // The sound volume is set to 0 only after the first sound starts, so the second call
         // meets the zero volume and leaves the first sound playing.
         Call(10, {T("se010"), T("rain")});
         g_Main.SoundVolume = 0;
       },
       [](StoryEnv&) {
         EXPECT_NE(Channel("rain"), nullptr) << "the old sound keeps playing";
         EXPECT_EQ(StorySounds.size(), 1u);
       }},
      {"missing sound file", 10, {T("none"), T("rain")}, true, {}, [](StoryEnv&) { EXPECT_EQ(Channel("rain"), nullptr); }},
      {"stop the default channel", 11, {}, true, [] { Call(10, {T("se010"), T("sound"), I(1)}); },
       [](StoryEnv&) {
         // With no argument, the stop goes to the "sound" channel. The set-up loops there with 1,
         // so the sound was listed and the list must now be empty.
         EXPECT_EQ(Channel("sound"), nullptr);
         EXPECT_TRUE(StorySounds.empty());
       }},
      {"stop a named channel", 11, {T("rain")}, true, [] { Call(10, {T("se010"), T("rain")}); },
       [](StoryEnv&) {
         EXPECT_EQ(Channel("rain"), nullptr);
         EXPECT_TRUE(StorySounds.empty());
       }},
      {"fade a channel", 12, {T("rain"), I(50), I(0)}, true, [] { Call(10, {T("se010"), T("rain")}); },
       [](StoryEnv&) { EXPECT_NE(Channel("rain"), nullptr); }},
      // ---- 15, 16 registry values ----
      {"read an absent registry value", 15, {T("flag")}, true, [] { SetVar(9, 5); }, [](StoryEnv&) { EXPECT_EQ(GetVar(9), 0u); }},
      {"write and read a registry value", 15, {T("Flag")}, true, [] { Call(16, {T("flag"), I(-2)}); },
       [](StoryEnv&) { EXPECT_EQ(GetVar(9), 0xFFFFFFFEu) << "names ignore case"; }},
      // ---- 17 random numbers ----
      {"random of range 0", 17, {I(0)}, true, [] { SetVar(9, 5); }, [](StoryEnv&) { EXPECT_EQ(GetVar(9), 0u); }},
      {"random of range 1 into a variable", 17, {I(65536 + 1), I(12)}, true, [] { SetVar(12, 5); },
       [](StoryEnv&) { EXPECT_EQ(GetVar(12), 0u); }},
      {"random in its range", 17, {I(3)}, true, {}, [](StoryEnv&) { EXPECT_LT(GetVar(9), 3u); }},
      // ---- 18 voice ----
      {"voice that does not exist", 18, {T("Ko999")}, true, {},
       [](StoryEnv&) {
         // The voice name is kept as pending for the backlog even though no voice sound could be
         // made.
         EXPECT_EQ(GetBacklog().PendingVoice(), "Ko999");
         EXPECT_EQ(VoiceSound, nullptr);
       }},
      // ---- 20, 21, 22 selections ----
      {"selection", 20, {T("はい"), T("いいえ")}, false, [] { MsgWindowVisible = 0; },
       [](StoryEnv&) {
         // Each text is padded with one space on either side, and each item's user value is its
         // argument index. The window, hidden in the set-up, is shown again.
         MenuWindow* w = MenuWindow_GetFocus();
         ASSERT_NE(w, nullptr) << "the selection has the focus";
         ASSERT_EQ(w->GetItemCount(), 2);
         EXPECT_EQ(std::string(w->GetItem(0)->text), Sjis(" はい "));
         EXPECT_EQ(w->GetItem(1)->user, 1u) << "data value = argument index";
         EXPECT_EQ(ChoiceCancelable, 0u);
         EXPECT_EQ(PendingChoiceWindow, nullptr);
         EXPECT_EQ(MsgWindowVisible, 1u);
         EXPECT_TRUE(Story_MenuWindowOpen()) << "the story waits for it";
       }},
      {"selection with cancel", 21, {T("はい")}, false, {}, [](StoryEnv&) { EXPECT_EQ(ChoiceCancelable, 1u); }},
      {"selection item", 22, {T("はい"), I(5), T("help")}, true, {},
       [](StoryEnv&) {
         // Group 22 only queues the item in PendingChoiceWindow; nothing takes the focus until a
         // selection command shows it.
         ASSERT_NE(PendingChoiceWindow, nullptr);
         EXPECT_EQ(MenuWindow_GetFocus(), nullptr) << "not shown yet";
         MenuItem* item = PendingChoiceWindow->GetItem(0);
         EXPECT_EQ(item->user, 5u);
         EXPECT_STREQ(item->help, "help");
       }},
      {"selection item defaults", 22, {T("はい")}, true, {},
       [](StoryEnv&) {
         MenuItem* item = PendingChoiceWindow->GetItem(0);
         EXPECT_EQ(item->user, 0u);
         EXPECT_EQ(item->help, nullptr);
       }},
      {"items added before come first", 20, {T("b")}, false, [] { Call(22, {T("a"), I(-1)}); },
       [](StoryEnv&) {
         // The item queued with 22 comes first, with its -1 kept as 0xFFFFFFFF; the item from the
         // 20 call follows with index 0.
         MenuWindow* w = MenuWindow_GetFocus();
         ASSERT_EQ(w->GetItemCount(), 2);
         EXPECT_STREQ(w->GetItem(0)->text, " a ");
         EXPECT_EQ((uint32_t)w->GetItem(0)->user, 0xFFFFFFFFu);
         EXPECT_STREQ(w->GetItem(1)->text, " b ");
         EXPECT_EQ(w->GetItem(1)->user, 0u);
       }},
      {"long selection item is cut to its buffer", 20, {T(std::string(200, 'x'))}, false, {},
       [](StoryEnv&) { EXPECT_EQ(std::strlen(MenuWindow_GetFocus()->GetItem(0)->text), 127u); }},
      {"choosing sets variables 9 and 10", 22, {T("c"), I(42)}, true, [] { Call(22, {T("a"), I(7)}); },
       [](StoryEnv&) {
         // Group 20 with no operands shows the two queued items. Moving to row 1 and deciding
         // (event 1) writes the row, 1, to variable 9 and that item's user value, 42, to variable
         // 10.
         Call(20, {});
         MenuWindow* w = MenuWindow_GetFocus();
         ASSERT_NE(w, nullptr);
         w->MoveSelection(1);
         w->Notify(1, w->GetSelection());
         EXPECT_FALSE(MenuWindow_IsAlive(w)) << "the choice closes the window";
         EXPECT_EQ(GetVar(9), 1u);
         EXPECT_EQ(GetVar(10), 42u);
       }},
      {"a cancel is refused unless allowed", 20, {T("a")}, false, {},
       [](StoryEnv&) {
         // Event 2 is the cancel. Under group 20 it answers 0 and the window stays open.
         MenuWindow* w = MenuWindow_GetFocus();
         EXPECT_EQ(w->Notify(2, 0), 0);
         EXPECT_TRUE(MenuWindow_IsAlive(w));
       }},
      {"an allowed cancel sets -1", 21, {T("a")}, false, [] { SetVar(9, 3); },
       [](StoryEnv&) {
         // Under group 21 the cancel is accepted: the window closes and both variables become
         // 0xFFFFFFFF (-1).
         MenuWindow* w = MenuWindow_GetFocus();
         EXPECT_NE(w->Notify(2, 0), 0);
         EXPECT_FALSE(MenuWindow_IsAlive(w));
         EXPECT_EQ(GetVar(9), 0xFFFFFFFFu);
         EXPECT_EQ(GetVar(10), 0xFFFFFFFFu);
       }},
      // ---- 23 branch ----
      {"branch to the second label", 23, {I(1), T("one"), T("two")}, true, {},
       [](StoryEnv&) { EXPECT_STREQ(GetCurrentLabel(), "two"); }},
      {"branch to an empty label", 23, {I(0), T("")}, true, {}, [](StoryEnv&) { EXPECT_STREQ(GetCurrentLabel(), "top"); }},
      {"branch index -1", 23, {I(-1), T("one")}, true, {},
       [](StoryEnv& e) {
         // A negative index only logs the error; the story stays at top.
         EXPECT_TRUE(HasLine(e.Log(), "Branch(1): error no. (-1)"));
         EXPECT_STREQ(GetCurrentLabel(), "top");
       }},
      {"branch index past the labels", 23, {I(2), T("one"), T("two")}, true, {},
       [](StoryEnv& e) { EXPECT_TRUE(HasLine(e.Log(), "Branch(2): error no. (2)")); }},
      // ---- 24 save point ----
      {"save point", 24, {T("第一章")}, true, {}, {}},
      // ---- pictures, characters and movies (their drawing: story_pictures.cpp) ----
      {"missing picture yields", 3, {T("bg")}, false, {}, {}},
      {"character removal with a cross-fade yields", 4, {}, false, {}, {}},
      {"character removal without one goes on", 30, {}, true, {}, {}},
      {"cross-fade", 7, {I(5)}, false, {}, {}},
      {"a running transform is waited for", 27, {}, false, [] { BaseMoveTime = 0.5; }, {}},
      {"movie that cannot be opened", 28, {T("op")}, true, {}, {}},
      {"capture", 33, {}, true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh story state and sound channels for every case.
    Adv_ReleaseSounds();
    // Every case starts with no sounds, no menu windows, no queued choice, story mode 1, default
    // settings and the script at top. This way one case's channels, windows or variables cannot
    // change the answer of the next.
    g_DirectSound->DeleteAllSounds();
    MenuWindow_DestroyAll();
    PendingChoiceWindow = nullptr;
    Story_ResetForTest();
    GameMode = 1;
    g_Main = MainSettings();
    Branch("top");
    env_->Log();
    if (c.before) c.before();
    // The answer is checked first; the check then looks at what the command left behind.
    EXPECT_EQ(Call(c.group, c.args), c.answer);
    if (c.check) c.check(*env_);
  }
}

TEST_F(NativeCommands, FloatArgumentReadAsIntegerGivesItsBitPattern) {
  // 1.0f is 0x3F800000: a 16-bit read keeps 0 of it, so the wait is 0.
  EXPECT_FALSE(Call(6, {F(1.0f)}));
  EXPECT_EQ(WaitMs, 0u);
  // Group 2 reads the operand as a full 32-bit count of seconds. Both sides of the comparison are
  // unsigned 32-bit, so 0x3F800000 * 1000 wraps modulo 2^32 in the same way on each.
  EXPECT_FALSE(Call(2, {F(1.0f)}));
  EXPECT_EQ(WaitMs, 0x3F800000u * 1000u);
}

}  // namespace
