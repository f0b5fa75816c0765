// The automation script: what parses and what rejects the whole script, and when actions run
// (frames, seconds since the start, seconds after the line before, captures waiting for a
// picture, the timeout), on a clock the test moves; what a fixed frame step replays (key holds,
// sound).
#include "platform/automation/automation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/timer.h"

namespace {

double g_now = 0;
double Now() { return g_now; }

class AutomationScript : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 0;
    Automation_SetClock(Now);
  }
  void TearDown() override {
    Automation_Stop();
    Automation_SetClock(nullptr);
  }
  // Moves the clock, pumps once and presents `presents` frames; the actions that ran, as
  // "verb@frame".
  static std::vector<std::string> Step(double seconds, int presents = 0) {
    g_now = seconds;
    testing::internal::CaptureStderr();
    Win32_PumpEvents();
    for (int i = 0; i < presents; ++i) Win32_BeforePresent(nullptr, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    std::vector<std::string> ran;
    std::regex re("automation: frame (\\d+): (\\w+)\n");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator(); ++it)
      ran.push_back((*it)[2].str() + "@" + (*it)[1].str());
    return ran;
  }
};

using Ran = std::vector<std::string>;

TEST_F(AutomationScript, WholeScriptsParseOrAreRejected) {
  struct Case {
    const char* script;
    bool ok;
  } cases[] = {
      {"dialog 163 1203=3 1213=1 ?1225 ?clipboard -1 1; msgbox yes; msgbox default; msgbox 7", true},
      {"at 3 key ALT+ENTER\nafter 1.5 type hello world\nafter +0.5 click right  # comment\ntimeout 30", true},
      {"at 0 move 10 -20; at 1 wheel -2; at 2 menu 40001; at 3 capture out.png; at 4 close; at 5 quit", true},
      {"", true},
      {"at x key F3", false},
      {"at -1 close", false},
      {"after -1 close", false},
      {"after +abc close", false},
      {"after 1", false},
      {"timeout soon", false},
      {"dialog 163", false},
      {"dialog abc 1", false},
      {"dialog 163 1x", false},
      {"dialog 163 5=", false},
      {"dialog 163 ?", false},
      {"dialog 109 >1001 >0 @10,-20 ?place 1", true},
      {"dialog 109 >x", false},
      {"dialog 109 @10", false},
      {"dialog 109 @10,", false},
      {"at 3 key NOSUCHKEY", false},
      {"at 3 key", false},
      {"at 3 fly away", false},
      {"at 3 click middle", true},
      {"at 3 click sideways", false},
      {"at 3 command 40096", true},
      {"at 3 command", false},
      {"at 3 move 10", false},
      {"at 3 close now", false},
      {"msgbox maybe", false},
      {"bogus", false},
      {"at 1 close; at 2 nothing", false},
      {"framestep 16.667; seed 4294967295; frametimes times.txt", true},
      {"framestep 0", false},
      {"framestep 1001", false},
      {"framestep fast", false},
      {"seed 4294967296", false},
      {"seed -1", false},
      {"seed +5", false},
      {"seed", false},
      {"frametimes", false},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    bool ok = Automation_StartScript(c.script);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.ok) << c.script;
    if (!c.ok) {
      EXPECT_NE(err.find("does not parse"), std::string::npos) << c.script;
    }
    Automation_Stop();
  }
  EXPECT_FALSE(Automation_StartScript(nullptr));
}

TEST_F(AutomationScript, FramesSecondsAndTheLineBefore) {
  ASSERT_TRUE(Automation_StartScript(
      "after 1 type a; after +0.5 type b; at 2 close; after 0.2 capture x.png; after 5 type c; after +0.1 type d"));
  EXPECT_EQ(Step(0.1), Ran{});
  // A capture due by time waits for a picture; frame 1 is presented.
  EXPECT_EQ(Step(0.3), Ran{});
  EXPECT_EQ(Step(0.3, 1), Ran{"capture@1"});
  EXPECT_EQ(Step(0.99), Ran{});
  EXPECT_EQ(Step(1.0), Ran{"type@1"});
  // Half a second after the line before ran, not after the start.
  EXPECT_EQ(Step(1.4), Ran{});
  EXPECT_EQ(Step(1.5, 1), (Ran{"type@1", "close@2"}));
  // "+0.1" waits for "after 5", however long ago the start was.
  EXPECT_EQ(Step(4.0), Ran{});
  EXPECT_EQ(Step(5.0), Ran{"type@2"});
  EXPECT_EQ(Step(5.05), Ran{});
  EXPECT_EQ(Step(5.1), Ran{"type@2"});
  EXPECT_EQ(Step(100, 3), Ran{}) << "every action runs once";
  EXPECT_EQ(Automation_FrameCount(), 5);
}

TEST_F(AutomationScript, FrameActionsRunAtTheirPresentOrTheFirstAfter) {
  ASSERT_TRUE(Automation_StartScript("at 2 type a; at 2 type b; at 4 close"));
  EXPECT_EQ(Step(0, 1), Ran{});
  EXPECT_EQ(Step(10), Ran{}) << "frames wait for presents, not for time";
  EXPECT_EQ(Step(10, 1), (Ran{"type@2", "type@2"}));
  EXPECT_EQ(Step(10, 3), Ran{"close@4"});
}

// A replayable run: the frame step and seed the script fixes, forgotten at the stop, and the
// frame times written at the stop, one line per present after the first with its label.
TEST_F(AutomationScript, FixedStepSeedAndFrameTimes) {
  EXPECT_EQ(Automation_FrameStep(), 0.0);
  uint32_t seed = 1;
  EXPECT_FALSE(Automation_RandomSeed(&seed));
  const std::string times = testing::TempDir() + "automation_frametimes.txt";
  std::remove(times.c_str());
  ASSERT_TRUE(Automation_StartScript(("framestep 20; seed 37; frametimes " + times).c_str()));
  EXPECT_DOUBLE_EQ(Automation_FrameStep(), 0.02);
  ASSERT_TRUE(Automation_RandomSeed(&seed));
  EXPECT_EQ(seed, 37u);
  Automation_SetFrameLabel(6);
  Step(0, 1);
  Step(0, 2);
  Automation_SetFrameLabel(1);
  Step(0, 1);
  testing::internal::CaptureStderr();
  Automation_Stop();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("automation: wrote 3 frame times to " + times), std::string::npos) << err;
  FILE* f = fopen(times.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::vector<int> labels;
  double ms = 0;
  int label = 0;
  while (fscanf(f, "%lf %d", &ms, &label) == 2) {
    EXPECT_GE(ms, 0.0);
    labels.push_back(label);
  }
  fclose(f);
  EXPECT_EQ(labels, (std::vector<int>{6, 6, 1}));
  EXPECT_EQ(Automation_FrameStep(), 0.0);
  EXPECT_FALSE(Automation_RandomSeed(&seed));
  std::remove(times.c_str());
}

// A key is let go two presents after its press. Without a fixed step a slow frame (0.5 s here)
// lets it go after one, once 0.1 s has passed; with one, every run holds it for the same two
// frames, and only a press that no present follows (a modal loop) is let go by time, after 1 s.
TEST_F(AutomationScript, AFixedStepHoldsAKeyForTwoFramesHoweverSlow) {
  struct Case {
    const char* script;
    bool downAfterASlowFrame;
  } cases[] = {{"at 1 key B; at 5 key C", false}, {"framestep 16.667; at 1 key B; at 5 key C", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    g_now = 0;
    ASSERT_TRUE(Automation_StartScript(c.script));
    auto down = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
    Step(0, 1);  // frame 1: B goes down
    Step(0.01);
    EXPECT_TRUE(down('B'));
    Step(0.5, 1);  // frame 2 took half a second
    Step(0.51);
    EXPECT_EQ(down('B'), c.downAfterASlowFrame);
    Step(0.52, 1);  // frame 3
    Step(0.53);
    EXPECT_FALSE(down('B'));
    Step(0.6, 2);  // frame 5: C goes down, and no frame follows
    Step(1.55);
    EXPECT_TRUE(down('C'));
    Step(1.7);
    EXPECT_FALSE(down('C')) << "a modal loop presents nothing";
    Automation_Stop();
  }
}

// A fixed step plays sound by the presents: a one-shot sound of a device that plays through SDL
// stands still between presents and moves 882 frames (20 ms) at each; the stop gives the output
// its own pace again.
TEST_F(AutomationScript, AFixedStepPlaysSoundByThePresents) {
  DSound_SetOfflineMixing(false);
  IDirectSound8* ds = nullptr;
  const HRESULT hr = DirectSoundCreate8(nullptr, &ds, nullptr);
  DSound_SetOfflineMixing(true);
  if (FAILED(hr)) GTEST_SKIP() << "no audio device";
  ASSERT_TRUE(Automation_StartScript("framestep 20"));
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 2;
  f.nAvgBytesPerSec = 88200;
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwBufferBytes = 88200;  // a second
  d.lpwfxFormat = &f;
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(DS_OK, ds->CreateSoundBuffer(&d, &b, nullptr));
  b->Play(0, 0, 0);
  auto cursor = [b] {
    DWORD play = 0;
    b->GetCurrentPosition(&play, nullptr);
    return play;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(cursor(), 0u);
  Step(0, 3);
  EXPECT_EQ(cursor(), 3u * 882 * 2);
  Automation_Stop();
  DWORD moved = 0;
  for (int i = 0; i < 50 && moved <= 3u * 882 * 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    moved = cursor();
  }
  EXPECT_GT(moved, 3u * 882 * 2) << "the output's own pace";
  b->Release();
  ds->Release();
}

TEST_F(AutomationScript, FirstRelativeActionCountsFromTheStart) {
  ASSERT_TRUE(Automation_StartScript("after +0.5 type a"));
  EXPECT_EQ(Step(0.4), Ran{});
  EXPECT_EQ(Step(0.5), Ran{"type@0"});
}

TEST_F(AutomationScript, TheTimeoutEndsTheProcess) {
  EXPECT_EXIT(
      {
        Automation_SetClock(Now);
        if (!Automation_StartScript("timeout 2")) _exit(9);
        g_now = 1.9;
        Win32_PumpEvents();
        g_now = 2.0;
        Win32_PumpEvents();
        _exit(0);
      },
      ::testing::ExitedWithCode(3), "automation: timeout after 2.0 s");
}

}  // namespace

// A fixed seed pins the calendar clock: two runs read the same date and time at the same frame,
// the clock moves by the fixed step at every present, and the stop gives the real clock back.
TEST_F(AutomationScript, SeedPinsTheCalendarClockToTheFrames) {
  auto readAtFrame = [](int presents) {
    EXPECT_TRUE(Automation_StartScript("framestep 20; seed 5"));
    Step(0, presents);
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    SYSTEMTIME st;
    GetSystemTime(&st);
    const int64_t seconds = Win32_CalendarTime();
    Automation_Stop();
    return std::make_tuple(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime, st.wYear, st.wMilliseconds, seconds);
  };
  const auto first = readAtFrame(3);
  g_now = 7.5;  // the wall clock of the second run is elsewhere
  const auto second = readAtFrame(3);
  EXPECT_EQ(first, second);
  // 2001-01-01 00:00:00 UTC is 12622780800 s after 1601-01-01; three presents of 20 ms later.
  EXPECT_EQ(std::get<0>(first), 12622780800ull * 10000000ull + 600000ull);
  EXPECT_EQ(std::get<1>(first), 2001);
  EXPECT_EQ(std::get<2>(first), 60);
  EXPECT_EQ(std::get<3>(first), 978307200);
  EXPECT_EQ(std::get<0>(readAtFrame(4)) - std::get<0>(first), 200000ull) << "one more 20 ms present";
  EXPECT_GE(Win32_CalendarTime(), 1700000000) << "the real clock after the stop";
}
