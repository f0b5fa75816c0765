// The voice switches (registry subkey "voice", kept across runs), the check that decides
// whether a voice may play, and the story's one voice: playing, replacing, skipping and the
// backlog's replay.
#include "script/voice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "device/sound.h"
#include "engine/settings.h"
#include "script/backlog.h"
#include "support/audio_fixtures.h"
#include "support/story_fixture.h"

using storytest::HasLine;
using storytest::StoryEnv;

namespace {

int Entry(const char* prefix) {
  for (int i = 0; i < kVoiceEntryCount; ++i)
    if (std::string(VoiceTable[i].prefix) == prefix) return i;
  return -1;
}

bool Stored(const char* name) {
  uint32_t v = 0;
  return ReadRegistry(kSettingsSubkeyVoice, name, &v, sizeof v);
}

TEST(Voice, SwitchesComeFromTheRegistryAndTheSexSwitchOverrides) {
  StoryEnv env;
  WriteRegistryDword(kSettingsSubkeyVoice, "female", 0);
  WriteRegistryDword(kSettingsSubkeyVoice, "VOICE_TR", 0);
  WriteRegistryDword(kSettingsSubkeyVoice, "VOICE_KO", 1);
  LoadVoiceSettings();
  for (int i = 0; i < kVoiceEntryCount; ++i) {
    const VOICE_ENTRY& e = VoiceTable[i];
    SCOPED_TRACE(e.prefix);
    const bool tr = std::string(e.prefix) == "Tr", ko = std::string(e.prefix) == "Ko";
    EXPECT_EQ(VoiceState[i].heard, (tr || ko) ? 1u : 0u);
    EXPECT_EQ(VoiceState[i].enabled, (e.female || tr) ? 0u : 1u);
  }
  // The settings dialog switches one character for the running game.
  SetVoiceEnabled(1235, 0);  // "Hr"
  EXPECT_EQ(VoiceState[Entry("Hr")].enabled, 0u);
}

TEST(Voice, CheckFindsTheCharacterByItsFirstTwoLettersAndRecordsItAsHeard) {
  StoryEnv env;
  struct Case {
    const char* name;
    bool plays;
    const char* heardValue;  // the switch the check writes, or null
  } cases[] = {
      {"ko001_003", true, "VOICE_KO"}, {"KO002", true, "VOICE_KO"}, {"kO", true, "VOICE_KO"},
      {"As001", true, "VOICE_AS"},     {"*Ko001", false, nullptr},    {"Zz001", false, nullptr},
      {"K", false, nullptr},           {"", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckVoice(c.name), c.plays);
    if (c.heardValue) {
      EXPECT_TRUE(Stored(c.heardValue));
      EXPECT_EQ(ReadRegistryDword(kSettingsSubkeyVoice, c.heardValue), 1u);
    }
  }
  EXPECT_FALSE(Stored("VOICE_ZZ"));
  // A switched-off character is still recorded as heard, and never plays.
  WriteRegistryDword(kSettingsSubkeyVoice, "VOICE_SE", 0);
  LoadVoiceSettings();
  EXPECT_FALSE(CheckVoice("Se001"));
  // Voice volume 0 silences every voice.
  g_Main.VoiceVolume = 0;
  EXPECT_FALSE(CheckVoice("Ko001"));
}

TEST(Voice, HeardCharactersAndSwitchesPersistAcrossARestart) {
  StoryEnv env;
  EXPECT_EQ(VoiceState[Entry("Ma")].heard, 0u);
  EXPECT_TRUE(CheckVoice("Ma010"));
  // A new run reads the registry file again.
  for (VOICE_STATE& s : VoiceState) s = VOICE_STATE{0, 0};
  LoadVoiceSettings();
  EXPECT_EQ(VoiceState[Entry("Ma")].heard, 1u);
  EXPECT_EQ(VoiceState[Entry("Ma")].enabled, 1u);
  std::ifstream in(env.Root() + "/config/karvo2/registry.txt", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(file.find("\"VOICE_MA\"=dword:00000001"), std::string::npos) << file;
}

class VoicePlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    storytest::StoryOptions o;
    o.sound = true;
    env_ = std::make_unique<StoryEnv>(o);
    const std::vector<uint8_t> mp3 = fixtures::HaveLame()
        ? fixtures::EncodeMp3(fixtures::MakeSine(4410, 2, 44100, 440.0, 8000.0), 2, 44100, 128)
        : fixtures::MakeSilentMp3(8);
    ASSERT_FALSE(mp3.empty());
    env_->WriteFile("voice/Ko001.mp3", mp3);
    env_->WriteFile("voice/As002.mp3", mp3);
  }
  void TearDown() override { env_.reset(); }
  std::unique_ptr<StoryEnv> env_;
};

TEST_F(VoicePlayback, OneVoiceAtATimeNotWhileSkippingAndTheWaitEnds) {
  WaitMs = 700;
  ASSERT_TRUE(PlayStoryVoice("Ko001"));
  DSSound* first = VoiceSound;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(Voice_IsPlaying());
  EXPECT_EQ(WaitMs, 0u) << "a voice ends a timed wait";
  LONG volume = 1;
  first->GetVolume(&volume);
  EXPECT_EQ(volume, 0);
  // Sounds are told apart by their ids (never reused in a run), not by their addresses: a new
  // sound may take the address of one just freed.
  const uint32_t firstId = first->GetId();
  ASSERT_TRUE(PlayStoryVoice("As002"));
  ASSERT_NE(VoiceSound, nullptr);
  EXPECT_EQ(g_DirectSound->FindSoundById(firstId), nullptr) << "the new voice replaced the old";
  EXPECT_NE(VoiceSound->GetId(), firstId);
  const uint32_t secondId = VoiceSound->GetId();
  SkipActive = 1;
  EXPECT_TRUE(PlayStoryVoice("Ko001"));
  ASSERT_NE(VoiceSound, nullptr);
  EXPECT_EQ(VoiceSound->GetId(), secondId) << "skipping leaves the playing voice alone";
  EXPECT_NE(g_DirectSound->FindSoundById(secondId), nullptr);
  SkipActive = 0;
  EXPECT_FALSE(PlayStoryVoice("Ko404")) << "a missing file";
  EXPECT_EQ(VoiceSound, nullptr);
  g_Main.VoiceVolume = 6000;
  ASSERT_TRUE(PlayStoryVoice("Ko001"));
  VoiceSound->GetVolume(&volume);
  EXPECT_EQ(volume, 6000 - 10000);
  // Played to its end, the voice no longer counts as playing.
  std::vector<int16_t> out(44100 * 2);
  DSound_MixOffline(g_DirectSound->GetDevice(), out.data(), 44100);
  EXPECT_FALSE(Voice_IsPlaying());
}

TEST_F(VoicePlayback, TheBacklogReplaysTheVoiceOfThePageShown) {
  ASSERT_TRUE(env_->Start("story", R"(
.label top
  push text "Ko001"
  cmd 18 1
  pop
  msg "一"
  cmd 2 0
  pop
  push text "As002"
  cmd 18 1
  pop
  msg "二"
  cmd 2 0
  pop
  end
)"));
  env_->Frame();
  env_->Click();
  ASSERT_EQ(GetBacklog().Entries().size(), 2u);
  EXPECT_EQ(GetBacklog().Entries().front().voice, "As002");
  EXPECT_EQ(GetBacklog().Entries().back().voice, "Ko001");
  env_->Log();
  Adv_WndProc(g_hWnd, WM_MBUTTONDOWN, 0, 0);
  EXPECT_TRUE(HasLine(env_->Log(), "story: voice As002")) << "the live page's voice";
  Adv_WndProc(g_hWnd, WM_MOUSEWHEEL, (WPARAM)(120u << 16), 0);
  env_->Frame();
  ASSERT_TRUE(GetBacklog().IsBrowsing());
  Adv_WndProc(g_hWnd, WM_MBUTTONDOWN, 0, 0);
  EXPECT_TRUE(HasLine(env_->Log(), "story: voice Ko001")) << "the older page's voice";
}

}  // namespace
