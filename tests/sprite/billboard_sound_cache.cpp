// The billboard sound cache on the sound device mixing offline: one entry per path, replay from
// the start, most recently played last, the capacity with its eviction order and the null
// slots of files that are no sounds, volumes, lengths, and the manager's sound events.
#include "sprite/billboard_sound_cache.h"

#include <gtest/gtest.h>

#include "device/sound.h"
#include "device/sound_test_env.h"
#include "engine/log.h"
#include "platform/dsound/dsound.h"
#include "sprite/bbcontrol_body.h"
#include "support/game_folder.h"

namespace {

class SoundCacheTest : public soundtest::SoundEnv {
 protected:
  void SetUp() override {
    soundtest::SoundEnv::SetUp();
    // One second of 22050 Hz 16-bit mono: 44100 bytes at 44100 bytes per second.
    for (const char* n : {"a", "b", "c", "d", "e", "x"}) Write((std::string(n) + ".wav").c_str(), Wav(22050));
    Write("half.wav", Wav(11025));
    Write("bad.wav", std::vector<uint8_t>{'n', 'o'});
  }
  static std::vector<uint8_t> Wav(size_t frames) {
    return fixtures::MakeWav(fixtures::MakePattern16(frames, 1, 7), 1, 22050, 16);
  }
  std::string P(const char* name) const { return dir_ + "/" + name + ".wav"; }
  std::string Names(const BillboardSoundCache& c) const {
    std::string s;
    for (BBSoundEntry* e : c.GetEntries()) {
      std::string n = e ? e->GetName().substr(dir_.size() + 1, 1) : "-";
      s += n;
    }
    return s;
  }
};

}  // namespace

TEST_F(SoundCacheTest, ReplayUsesTheSameEntryFromTheStart) {
  uint32_t volume = 10000;
  BillboardSoundCache c(&volume, 16);
  BBSoundEntry* first = nullptr;
  ASSERT_TRUE(c.Play(P("a").c_str(), &first));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(c.IsAnyPlaying());
  soundtest::Mix(4410);
  DWORD pos = 0;
  first->GetSound()->GetCurrentPosition(&pos, nullptr);
  EXPECT_GT(pos, 0u);
  BBSoundEntry* again = nullptr;
  ASSERT_TRUE(c.Play(P("A").c_str(), &again));  // paths compare without case
  EXPECT_EQ(again, first);
  first->GetSound()->GetCurrentPosition(&pos, nullptr);
  EXPECT_EQ(pos, 0u);  // cut off and started again
  LONG v = 1;
  first->GetSound()->GetVolume(&v);
  EXPECT_EQ(v, 0);
  volume = 0;
  c.Play(P("a").c_str(), nullptr);
  first->GetSound()->GetVolume(&v);
  EXPECT_EQ(v, -10000);
  EXPECT_EQ(c.Find(P("a").c_str(), true), first);
  std::vector<BBSoundEntry*> all;
  EXPECT_TRUE(c.FindAll(&all, P("a").c_str(), false));
  EXPECT_EQ(all.size(), 1u);
  EXPECT_EQ(c.FindIndex(P("a").c_str(), true, nullptr), -1);  // playing
  first->Stop();
  EXPECT_EQ(c.FindIndex(P("a").c_str(), true, nullptr), 0);
  EXPECT_FALSE(c.IsAnyPlaying());
  // Lengths: buffer bytes over average bytes per second.
  EXPECT_EQ(first->GetLength(), 1.0);
  ASSERT_TRUE(c.Play(P("half").c_str(), &again));
  EXPECT_EQ(again->GetLength(), 0.5);
  BBSoundEntry* copy = again->Duplicate();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName(), again->GetName());
  EXPECT_NE(copy->GetSound(), again->GetSound());
  delete copy;
  EXPECT_EQ(BBSoundEntry().GetLength(), 0.0);
  EXPECT_TRUE(BBSoundEntry().IsStopped());
}

TEST_F(SoundCacheTest, CapacityEvictsTheLeastRecentlyPlayed) {
  uint32_t volume = 10000;
  BillboardSoundCache c(&volume, 4);
  for (const char* n : {"a", "b", "c", "d", "a", "e"}) c.Play(P(n).c_str(), nullptr);
  EXPECT_EQ(Names(c), "cdae");  // a moved to the end when it was replayed; b left for e
  // A file that is no sound leaves a null slot, trimmed with the next eviction.
  BillboardSoundCache d(&volume, 4);
  d.Play(P("a").c_str(), nullptr);
  d.Play(P("b").c_str(), nullptr);
  EXPECT_FALSE(d.Play(P("bad").c_str(), nullptr));
  EXPECT_EQ(Names(d), "ab-");
  d.Play(P("c").c_str(), nullptr);
  EXPECT_EQ(Names(d), "ab-c");
  d.Play(P("d").c_str(), nullptr);
  EXPECT_EQ(Names(d), "bcd");
  EXPECT_EQ(d.GetCount(), 3);
  int32_t index = 5;
  EXPECT_TRUE(d.Acquire(P("x").c_str(), &index, false));  // not cached, but the file exists
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(d.Acquire(P("missing").c_str(), &index, false));
  // Sixteen: the seventeenth distinct path deletes the first.
  BillboardSoundCache e(&volume, 16);
  for (int i = 0; i < 17; ++i) {
    std::string name = "s" + std::to_string(i);
    Write((name + ".wav").c_str(), Wav(100));
    e.Play((dir_ + "/" + name + ".wav").c_str(), nullptr);
  }
  EXPECT_EQ(e.GetEntries().size(), 16u);
  EXPECT_EQ(e.GetEntries().front()->GetName(), dir_ + "/s1.wav");
  e.Clear();
  EXPECT_TRUE(e.GetEntries().empty());
}

TEST_F(SoundCacheTest, ManagerPlaysSoundEventsByName) {
  GameFolder folder;
  folder.Write("sound/step.wav", Wav(2205));
  WriteLog("start");
  uint32_t volume = 5000;
  BBControl_Body* m = BBControl_Body::Instance();
  m->SetSoundVolumeSource(&volume);
  EXPECT_TRUE(m->PlaySound("step"));
  EXPECT_FALSE(m->PlaySound("nothing"));
  ASSERT_EQ(m->SoundCache().GetCount(), 1);
  LONG v = 0;
  BBSoundEntry* e = m->SoundCache().Find(folder.Game("sound/step.wav").c_str(), false);
  ASSERT_NE(e, nullptr);
  e->GetSound()->GetVolume(&v);
  EXPECT_EQ(v, -5000);
  m->Dump();
  EXPECT_NE(folder.Log().find("Sound cash list. (Count:1)\r\n " + folder.Game("sound/step.wav")), std::string::npos);
  m->ClearSounds();
  EXPECT_EQ(m->SoundCache().GetCount(), 0);
  m->SetSoundVolumeSource(nullptr);
  m->ReleaseAll(1);
}
