// Battle voices on the sound device mixing offline: voice paths by speaker and kind (the
// capital S of speaker 20, speakers without voices, kinds out of range never reaching the
// gate), the voice gate, a busy speaker refusing the same voice over itself but starting
// another, the repeat interval, a random speaker among several, and voices by file name.
#include "battleview/hud/voice_manager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/path_kind.h"
#include "rules/unit_list.h"
#include "support/battle_hit_fixture.h"

using namespace battletest;

namespace {

int VoiceEntry(const char* prefix) {
  for (int i = 0; i < kVoiceEntryCount; ++i)
    if (std::strcmp(VoiceTable[i].prefix, prefix) == 0) return i;
  return -1;
}

std::string Tail(const char* path) {
  const std::string p(path);
  const size_t cut = p.find_last_of("\\/");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

class VoiceTest : public BattleHitEnv {
 protected:
  void SetUp() override {
    BattleHitEnv::SetUp();
    for (const char* n : {"trB_007", "trB_008", "SrB_010", "trB_003A", "koB_001", "Tr_call"}) WriteVoice(n);
  }
  VOICEMANAGER& VM() { return battle_->GetVoiceManager(); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) battle_->UpdateManager().Update(frame_);
  }
};

TEST_F(VoiceTest, PathsBySpeakerAndKind) {
  char path[kPathBufferSize];
  const struct {
    int32_t kind, speaker;
    const char* suffix;
    const char* file;  // null: refused
  } cases[] = {
      {7, 1, nullptr, "trB_007.mp3"}, {10, 20, nullptr, "SrB_010.mp3"}, {3, 1, "A", "trB_003A.mp3"},
      {36, 35, "", "tsB_036.mp3"},    {7, 7, nullptr, nullptr},         {0, 1, nullptr, nullptr},
      {37, 1, nullptr, nullptr},      {7, 0, nullptr, nullptr},         {7, 37, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const bool made = VOICEMANAGER::MakeVoicePath(path, c.kind, c.speaker, c.suffix);
    EXPECT_EQ(made, c.file != nullptr) << c.kind << " " << c.speaker;
    if (c.file)
      EXPECT_EQ(Tail(path), c.file);
    else
      EXPECT_EQ(path[0], 0);
  }
  ASSERT_TRUE(VOICEMANAGER::MakeVoicePath(path, 7, 1, nullptr));
  EXPECT_NE(std::string(path).find("voice\\trB_007.mp3"), std::string::npos);
}

TEST_F(VoiceTest, TheGateDecidesAndKindsOutOfRangeNeverAskIt) {
  char path[kPathBufferSize];
  const int tr = VoiceEntry("Tr");
  // Kinds out of range are refused before the gate would record the speaker as heard.
  VoiceState[tr] = VOICE_STATE{0, 1};
  EXPECT_FALSE(VOICEMANAGER::MakeVoicePath(path, 0, 1, nullptr));
  EXPECT_FALSE(VOICEMANAGER::MakeVoicePath(path, 37, 1, nullptr));
  EXPECT_EQ(VoiceState[tr].heard, 0u);
  // A switched-off speaker is heard but silent; speaker 21 ("mi") has no switch at all.
  VoiceState[tr] = VOICE_STATE{0, 0};
  EXPECT_FALSE(VOICEMANAGER::MakeVoicePath(path, 7, 1, nullptr));
  EXPECT_EQ(VoiceState[tr].heard, 1u);
  EXPECT_FALSE(VOICEMANAGER::MakeVoicePath(path, 7, 21, nullptr));
  VoiceState[tr] = VOICE_STATE{1, 1};
  g_Main.VoiceVolume = 0;
  EXPECT_FALSE(VOICEMANAGER::MakeVoicePath(path, 7, 1, nullptr));
}

TEST_F(VoiceTest, ABusySpeakerRefusesTheSameVoiceButStartsAnother) {
  TestStatus* tr = MakeStatus(1, 0);
  Steps(1);
  EXPECT_TRUE(VM().Play(7, tr, nullptr));
  EXPECT_TRUE(VM().IsPlaying());
  // The same voice again in the same step: still playing within the interval.
  EXPECT_FALSE(VM().Play(7, tr, nullptr));
  // Another voice of the speaker starts.
  EXPECT_TRUE(VM().Play(8, tr, nullptr));
  EXPECT_EQ(Voices(1), (std::vector<std::string>{"trB_007.mp3", "trB_008.mp3"}));
  // A missing file and a speaker without voices are refused.
  EXPECT_FALSE(VM().Play(9, tr, nullptr));
  EXPECT_FALSE(VM().Play(7, MakeStatus(7, 0), nullptr));
  EXPECT_FALSE(VM().Play(7, nullptr, nullptr));
  // Once the repeat interval has passed, the voice starts again over itself.
  const double started = VM().GetSlot(1).lastStart;
  Steps(59);
  EXPECT_FALSE(VM().Play(7, tr, nullptr));  // started 59 steps ago: within the second
  Steps(2);
  EXPECT_TRUE(VM().Play(7, tr, nullptr));
  EXPECT_GT(VM().GetSlot(1).lastStart, started + 1.0);
  // The slot's start is recent again, and trB_008 still plays: refused until it stops.
  EXPECT_FALSE(VM().Play(8, tr, nullptr));
  for (BBSoundEntry* e : VM().GetSlot(1).sounds.GetEntries())
    if (e && e->GetName().find("trB_008") != std::string::npos) e->Stop();
  EXPECT_TRUE(VM().Play(8, tr, nullptr));
}

TEST_F(VoiceTest, ARandomSpeakerAmongSeveral) {
  BTLUNIT_LIST units;
  units.AddUnit(MakeStatus(7, 0));   // no voices
  units.AddUnit(MakeStatus(40, 0));  // beyond the speakers
  TestStatus* ko = MakeStatus(6, 0);
  units.AddUnit(ko);
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SetFixedRandomSeed(seed);
    for (BBSoundEntry* e : VM().GetSlot(6).sounds.GetEntries())
      if (e) e->Stop();
    EXPECT_EQ(VM().PlayForAny(1, units, nullptr), ko) << seed;
  }
  EXPECT_EQ(VM().PlayForAny(0, units, nullptr), nullptr);
  EXPECT_EQ(VM().PlayForAny(2, units, nullptr), nullptr);  // nobody has it
  BTLUNIT_LIST none;
  EXPECT_EQ(VM().PlayForAny(1, none, nullptr), nullptr);
}

TEST_F(VoiceTest, VoicesByFileNamePlayOnSlotZero) {
  EXPECT_TRUE(VM().PlayNamed("Tr_call"));
  EXPECT_EQ(Voices(0), (std::vector<std::string>{"Tr_call.mp3"}));
  // Slot 0 is not asked by IsPlaying.
  EXPECT_FALSE(VM().IsPlaying());
  EXPECT_FALSE(VM().PlayNamed("*Tr_call"));
  EXPECT_FALSE(VM().PlayNamed("Zz_none"));
  EXPECT_FALSE(VM().PlayPath(nullptr, 0));
  EXPECT_FALSE(VM().PlayPath(folder_->Game("voice\\Tr_call.mp3").c_str(), 37));
}

TEST_F(VoiceTest, TheClockRunsWithEveryStep) {
  EXPECT_STREQ(VM().GetClassName(), "VOICEMANAGER");
  Steps(30);
  EXPECT_NEAR(VM().GetClock(), 0.5, 1e-9);
}

}  // namespace
