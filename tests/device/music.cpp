// WAV music streaming: loop modes 0, 1 and 2 heard through the offline mixer in real time,
// the seam between the intro and its loop part, track switches, fades and the position.
#include "device/music.h"

#include <chrono>
#include <thread>

#include "device/music_state.h"
#include "sound_test_env.h"

using namespace soundtest;

namespace {

constexpr size_t kFrameBytes = 4;  // 44100 Hz, 16-bit stereo

class MusicTest : public SoundEnv {
 protected:
  void SetUp() override {
    SoundEnv::SetUp();
    ASSERT_TRUE(Music_Create(owner_, MUSIC_DEVICE_PCM));
  }
  void TearDown() override {
    Music_Destroy();
    SoundEnv::TearDown();
  }
  // Mixes in step with the clock, as the audio device would, for `ms` milliseconds.
  std::vector<int16_t> Listen(int ms) {
    std::vector<int16_t> heard;
    auto start = std::chrono::steady_clock::now();
    size_t mixed = 0;
    for (;;) {
      auto now = std::chrono::steady_clock::now();
      int elapsed = (int)std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
      size_t due = (size_t)elapsed * 441 / 10;
      if (due > mixed) {
        auto part = Mix((DWORD)(due - mixed));
        heard.insert(heard.end(), part.begin(), part.end());
        mixed = due;
      }
      Pump();
      if (elapsed >= ms) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return heard;
  }
  bool WaitPlaying() { return PumpUntil([] { return Music_IsPlaying(); }, 2000); }
  std::string MusicFile(const char* name, const std::vector<uint8_t>& pcm) {
    return Write(name, fixtures::MakeWav(pcm, 2, 44100, 16));
  }
};

// Expects `heard` to be `intro` followed by `loop` repeated (or silence when loop is empty).
void ExpectStream(const std::vector<int16_t>& heard, const std::vector<uint8_t>& intro,
                  const std::vector<uint8_t>& loop, const char* what) {
  size_t introSamples = intro.size() / 2, loopSamples = loop.size() / 2;
  ASSERT_GT(heard.size(), introSamples + loopSamples) << what;
  for (size_t i = 0; i < heard.size(); ++i) {
    int16_t want = i < introSamples ? Sample(intro, i)
                   : loopSamples    ? Sample(loop, (i - introSamples) % loopSamples)
                                    : 0;
    ASSERT_EQ(want, heard[i]) << what << ": sample " << i << " (frame " << i / 2 << ")";
  }
}

TEST_F(MusicTest, LoopModeTwoPlaysTheIntroThenItsShortLoopPartWithoutASeam) {
  // Intro 50 KB, loop part 40 KB: shorter than one refill piece, so a piece wraps it twice.
  auto intro = fixtures::MakePattern16(50 * 1024 / kFrameBytes, 2, 21);
  auto loop = fixtures::MakePattern16(40 * 1024 / kFrameBytes, 2, 22);
  std::string a = MusicFile("bgm05a.wav", intro);
  MusicFile("bgm05b.wav", loop);
  Music_Play(4, a.c_str(), 2, 1);
  ASSERT_TRUE(WaitPlaying());
  auto heard = Listen(1600);
  ExpectStream(heard, intro, loop, "mode 2");
  EXPECT_EQ(2, Music_GetLoopMode());
}

TEST_F(MusicTest, LoopModeOneRestartsALongFileAndModeZeroEndsInSilence) {
  auto data = fixtures::MakePattern16(200 * 1024 / kFrameBytes, 2, 23);
  std::string path = MusicFile("bgm01a.wav", data);
  Music_Play(0, path.c_str(), 1, 1);
  ASSERT_TRUE(WaitPlaying());
  ExpectStream(Listen(1500), {}, data, "mode 1");
  Music_Stop();
  Music_Play(0, path.c_str(), 0, 1);
  ASSERT_TRUE(WaitPlaying());
  ExpectStream(Listen(1500), data, {}, "mode 0");
  EXPECT_TRUE(Music_IsPlaying());  // silence after the end, with the flag still set
}

TEST_F(MusicTest, AShortFileLoopsInItsOwnBuffer) {
  auto data = fixtures::MakePattern16(3000, 2, 24);
  std::string path = MusicFile("bgm02a.wav", data);
  Music_Play(1, path.c_str(), 1, 1);
  ASSERT_TRUE(WaitPlaying());
  ExpectStream(Listen(300), {}, data, "short loop");
}

TEST_F(MusicTest, SwitchingTracksStopsTheOldStreamFirst) {
  auto first = fixtures::MakePattern16(200 * 1024 / kFrameBytes, 2, 25);
  auto second = fixtures::MakePattern16(150 * 1024 / kFrameBytes, 2, 26);
  std::string a = MusicFile("bgm03a.wav", first);
  std::string b = MusicFile("bgm04a.wav", second);
  Music_Play(2, a.c_str(), 1, 1);
  ASSERT_TRUE(WaitPlaying());
  Listen(200);
  // The same file in other letters is the music that already plays: nothing restarts.
  std::string upper = a;
  upper.replace(upper.size() - 10, 10, "BGM03A.WAV");
  Music_Play(2, upper.c_str(), 0, 1);
  EXPECT_EQ(1, Music_GetLoopMode());
  Music_Play(3, b.c_str(), 1, 1);
  ASSERT_TRUE(WaitPlaying());
  ExpectStream(Listen(1000), {}, second, "second track");
  // Only the second stream's sound is left.
  int sounds = 0;
  for (uint32_t id = 0; id < 8; ++id) sounds += g_DirectSound->FindSoundById(id) != nullptr;
  EXPECT_EQ(1, sounds);
}

TEST_F(MusicTest, FadeRunsTwentyTicksAndStopDuringAFadeKeepsItsTarget) {
  auto data = fixtures::MakePattern16(20000, 2, 27);
  std::string path = MusicFile("bgm06a.wav", data);
  Music_Play(5, path.c_str(), 1, 1);
  ASSERT_TRUE(WaitPlaying());
  Music_Fade(1000, 4000);
  EXPECT_TRUE(Music_IsFading());
  std::vector<int32_t> seen;
  PumpUntil([&] {
    int32_t v = g_Music.currentVolume;
    if (seen.empty() || seen.back() != v) seen.push_back(v);
    return !Music_IsFading();
  }, 3000);
  // 10000, then 20 ticks of -300 down to 4000. The fade runs on the music thread's timer, so a
  // loaded machine may let a tick pass between two samples here: every value seen lies on the
  // 300 grid, in order, from the start to the target.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(10000, seen.front());
  EXPECT_EQ(4000, seen.back());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(0, (10000 - seen[i]) % 300) << "value " << seen[i];
    if (i) {
      EXPECT_LT(seen[i], seen[i - 1]);
    }
  }
  // The stream is heard at 40 %: (40 - 100) x 50 = -3000 hundredths of a decibel.
  auto heard = Listen(100);
  size_t checked = 0;
  for (size_t i = 0; i < heard.size() && checked < 50; ++i)
    if (heard[i] != 0) {
      ++checked;
      EXPECT_LT(std::abs(heard[i]), 32768 * 0.71 / 2 + 2);
    }
  Music_Fade(5000, 9000);
  PumpUntil([] { return false; }, 120);
  Music_Stop();
  EXPECT_FALSE(Music_IsFading());
  EXPECT_EQ(9000, g_Music.currentVolume.load());
}

TEST_F(MusicTest, PositionCountsFromTheResumeOfAPausedStart) {
  auto data = fixtures::MakePattern16(20000, 2, 28);
  std::string path = MusicFile("bgm07a.wav", data);
  Music_Stop();
  Music_Play(6, path.c_str(), 1, 0);
  PumpUntil([] { return g_Music.playing.load() != 0; }, 2000);
  EXPECT_EQ(0u, Music_GetPosition());
  auto quiet = Listen(150);
  for (int16_t s : quiet) ASSERT_EQ(0, s);
  Music_Pause(0);
  EXPECT_TRUE(Music_IsPlaying());
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  DWORD p = Music_GetPosition();
  EXPECT_GE(p, 100u);
  EXPECT_LT(p, 1000u);
  auto heard = Listen(100);
  ASSERT_GT(heard.size(), 200u);
  EXPECT_EQ(Sample(data, 0), heard[0]);
  Music_Pause(1);
  EXPECT_EQ(0u, Music_GetPosition());
}

TEST(MusicNoDevice, CreationFailsWithoutASoundDevice) {
  ASSERT_EQ(nullptr, g_DirectSound);
  EXPECT_FALSE(Music_Create(nullptr, MUSIC_DEVICE_PCM));
  EXPECT_FALSE(Music_IsReady());
  EXPECT_FALSE(Music_Create(nullptr, 3));
  Music_Play(0, "x", 1, 1);  // nothing happens
  EXPECT_EQ(0u, Music_GetPosition());
}

}  // namespace
