// Effect sounds: the volume a percentage of "SoundVolume" gives, the silent setting, the
// sounds of the stage's folder mixed offline, and a missing sound said once.
#include <algorithm>
#include <cstdlib>

#include "effect_fixture.h"
#include "effects/framework/effect_sound.h"
#include "support/game_folder.h"

namespace {

TEST(EffectSoundVolumeTest, APercentageScalesTheSettingUpToFullVolume) {
  struct Case {
    uint32_t setting;
    int32_t percent, volume;
  };
  const Case cases[] = {
      {8000, 150, 10000},  // capped
      {8000, 50, 4000},      {10000, 100, 10000}, {10000, 1, 100}, {0, 100, 0},
      {8000, -10, 0},        // negative results become 0
      {4000000000u, 100, 10000},  // a setting far out of range does not overflow
      {333, 33, 109},        // integer division: 10989 / 100
  };
  for (const Case& c : cases)
    EXPECT_EQ(EffectSoundVolume(c.setting, c.percent), c.volume) << c.setting << " " << c.percent;
}

TEST_F(EffectSoundTest, AnEffectSoundPlaysOnceAtItsShareOfTheSetting) {
  g_Main.SoundVolume = 10000;
  EXPECT_EQ(PlaySe("ef060", 100), S_OK);
  const int loud = Peak(44100);  // the whole sound
  EXPECT_GT(loud, 4000);
  g_Main.SoundVolume = 8000;
  EXPECT_EQ(PlaySe("ef060", 50), S_OK);  // 4000: 60 dB down
  const int quiet = Peak(44100);
  EXPECT_GT(quiet, 0);
  EXPECT_LT(quiet * 100, loud);
}

TEST_F(EffectSoundTest, ASilentSettingPlaysNothing) {
  g_Main.SoundVolume = 0;
  EXPECT_EQ(PlaySe("ef060", 100), 1);
  EXPECT_EQ(PlaySe("no_such_sound", 100), 1);  // not even looked for
  EXPECT_EQ(Peak(1024), 0);
}

TEST_F(EffectSoundTest, AMissingSoundAnswersTheSoundLayersFailureAndIsSaidOnce) {
  EXPECT_LT(PlaySe("ef999", 100), 0);
  EXPECT_LT(PlaySe("ef999", 100), 0);
  const std::string log = stage_->Files()->Log();
  size_t n = 0;
  for (size_t at = log.find("ef999.wav cannot be played"); at != std::string::npos;
       at = log.find("ef999.wav cannot be played", at + 1))
    ++n;
  EXPECT_EQ(n, 1u) << log;
  EXPECT_EQ(Peak(1024), 0);
}

}  // namespace
