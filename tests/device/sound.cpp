// The sound device and sounds: creation from WAV and MP3 files, playback through the offline
// mixer, play-once deletion, fades, names, ids and duplicates.
#include "device/sound.h"

#include <cmath>

#include "device/direct_sound.h"
#include "sound_test_env.h"
#include "support/game_folder.h"

using namespace soundtest;

namespace {

class SoundTest : public SoundEnv {};

TEST_F(SoundTest, FullVolumeWavIsMixedSampleForSampleAndStopsAtItsEnd) {
  // 1000 stereo frames give 2000 samples, and Mix(1200) returns 2400, so the last 400 must be
  // silence once the sound ends.
  auto pcm = fixtures::MakePattern16(1000, 2, 1);
  std::string path = Write("a.wav", fixtures::MakeWav(pcm, 2, 44100, 16));
  DSSound* s = nullptr;
  ASSERT_EQ(S_OK, DS_CreateSound(path.c_str(), &s, DSBCAPS_CTRLVOLUME, 0));
  ASSERT_EQ(S_OK, s->Play(0));
  auto out = Mix(1200);
  for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(Sample(pcm, i), out[i]) << "sample " << i;
  for (size_t i = 2000; i < 2400; ++i) ASSERT_EQ(0, out[i]);
  DWORD play = 1, write = 1;
  s->GetCurrentPosition(&play, &write);
  // At its end the sound has stopped playing and its play cursor is back at 0.
  EXPECT_EQ(0u, DSSound_GetStatus(s) & DSBSTATUS_PLAYING);
  EXPECT_EQ(0u, play);
  EXPECT_EQ(0u, s->Release());
}

TEST_F(SoundTest, VolumeAttenuatesByHundredthsOfADecibel) {
  auto pcm = fixtures::MakePattern16(400, 2, 2);
  std::string path = Write("b.wav", fixtures::MakeWav(pcm, 2, 44100, 16));
  // Volume is in hundredths of a decibel, so the gain is 10^(volume / 2000): -600 gives 10^-0.3 =
  // 0.501187, and -2000 gives 0.1. At -10000 nothing is heard. The tolerance of 1.01 allows a
  // rounding of one step.
  struct Case { LONG volume; double gain; } cases[] = {
      {0, 1.0}, {-600, 0.501187}, {-2000, 0.1}, {-6000, 0.001}, {-10000, 0.0}};
  for (const Case& c : cases) {
    DSSound* s = nullptr;
    ASSERT_EQ(S_OK, DS_CreateSound(path.c_str(), &s, DSBCAPS_CTRLVOLUME, 0));
    ASSERT_EQ(S_OK, s->SetVolume(c.volume));
    s->Play(0);
    auto out = Mix(400);
    for (size_t i = 0; i < 800; ++i)
      ASSERT_NEAR(Sample(pcm, i) * c.gain, out[i], 1.01) << "volume " << c.volume << " at " << i;
    s->Release();
  }
}

TEST_F(SoundTest, PlaySoundFileWithOutPointerHandsOverUnplayedSoundAtItsVolume) {
  std::string path = Write("c.wav", fixtures::MakeWav(fixtures::MakePattern16(100, 2, 3), 2, 44100, 16));
  DSSound* s = nullptr;
  // Given an out pointer, PlaySoundFile returns the sound at the volume asked for but not yet
  // playing, so its status is 0.
  ASSERT_EQ(S_OK, PlaySoundFile(path.c_str(), -1234, &s, 0xC0));
  ASSERT_NE(nullptr, s);
  LONG v = 0;
  ASSERT_EQ(S_OK, s->GetVolume(&v));
  EXPECT_EQ(-1234, v);
  EXPECT_EQ(0u, DSSound_GetStatus(s));
  EXPECT_TRUE(g_DirectSound->HasSound(s));
  const uint32_t id = s->GetId();  // a freed sound is told by its id, never by its address
  s->Release();
  // After the last release, looking up the id finds nothing.
  EXPECT_EQ(g_DirectSound->FindSoundById(id), nullptr);
}

TEST_F(SoundTest, PlayOnceSoundsDeleteThemselvesAfterPlaying) {
  std::string wav = Write("d.wav", fixtures::MakeWav(fixtures::MakePattern16(2000, 2, 4), 2, 44100, 16));
  // With the encoder present a real tone is used; without it, silent frames stand in, and the
  // check for the tone is skipped.
  std::vector<uint8_t> mp3 = fixtures::HaveLame()
      ? fixtures::EncodeMp3(fixtures::MakeSine(22050, 2, 44100, 440.0, 8000.0), 2, 44100, 128)
      : fixtures::MakeSilentMp3(20);
  ASSERT_FALSE(mp3.empty());
  std::string voice = Write("e.mp3", mp3);
  ASSERT_EQ(S_OK, PlaySoundFile(wav.c_str(), 0, nullptr, 0xC0));
  ASSERT_EQ(S_OK, PlaySoundFile(voice.c_str(), 0, nullptr, 0xC0));
  // Ids count from 0 in creation order, so the two play-once sounds are ids 0 and 1.
  DSSound* first = g_DirectSound->FindSoundById(0);
  DSSound* second = g_DirectSound->FindSoundById(1);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(DSSound_GetStatus(first) & DSBSTATUS_PLAYING);
  EXPECT_TRUE(DSSound_GetStatus(second) & DSBSTATUS_PLAYING);
  // While they play the delete timer leaves them alone.
  PumpUntil([] { return false; }, 1100);
  EXPECT_TRUE(g_DirectSound->HasSound(first));
  auto out = Mix(44100);
  if (fixtures::HaveLame()) {
    double energy = 0;
    for (size_t i = 4000; i < 40000; ++i) energy += std::abs(out[i]);
    // Mean absolute level above 1000 for a sine of amplitude 8000 shows real audio was mixed.
    EXPECT_GT(energy / 36000, 1000.0);  // the tone is heard
  }
  // Once both have played, they are deleted and their ids no longer resolve.
  EXPECT_TRUE(PumpUntil([&] {
    return !g_DirectSound->FindSoundById(0) && !g_DirectSound->FindSoundById(1);
  }, 10000));
}

TEST_F(SoundTest, FadesTakeOneHundredTruncatedSteps) {
  std::string path = Write("f.wav", fixtures::MakeWav(fixtures::MakePattern16(100, 2, 5), 2, 44100, 16));
  // Each fade moves in 100 steps of (to - from) / 100, truncated. For 0 to -555 the step is -5,
  // which ends at -500. For -555 to 0 the step is 5, which ends at -55. For -4000 to -10000 the
  // step of -60 lands exactly.
  struct Case { LONG from, to, end; } cases[] = {{-4000, -10000, -10000}, {0, -555, -500}, {-555, 0, -55}};
  std::vector<DSSound*> sounds;
  for (const Case& c : cases) {
    DSSound* s = nullptr;
    ASSERT_EQ(S_OK, DS_CreateSound(path.c_str(), &s, DSBCAPS_CTRLVOLUME, 0));
    s->SetVolume(c.from);
    s->Fade(c.to, 50);  // a period of 0: the shortest timer period
    sounds.push_back(s);
  }
  // A hundred steps of the shortest period take about a second; a loaded machine's timer may
  // take longer, so wait for the ends (no value on the way equals its end), then a little more to
  // see that the fades have stopped there.
  auto volume = [&](size_t i) {
    LONG v = 1;
    sounds[i]->GetVolume(&v);
    return v;
  };
  PumpUntil([&] {
    for (size_t i = 0; i < sounds.size(); ++i)
      if (volume(i) != cases[i].end) return false;
    return true;
  }, 10000);
  // The extra 200 ms shows that the volumes stay at their ends instead of moving on.
  PumpUntil([] { return false; }, 200);
  for (size_t i = 0; i < sounds.size(); ++i) {
    EXPECT_EQ(cases[i].end, volume(i)) << "fade " << cases[i].from << " -> " << cases[i].to;
    sounds[i]->Release();
  }
}

TEST_F(SoundTest, AFadeReplacesTheDeleteTimerOfAPlayOnceSound) {
  std::string path = Write("g.wav", fixtures::MakeWav(fixtures::MakePattern16(100, 2, 6), 2, 44100, 16));
  DSSound* s = nullptr;
  ASSERT_EQ(S_OK, DS_CreateSound(path.c_str(), &s, DSBCAPS_CTRLVOLUME, 0));
  s->PlayAndDelete();
  // Starting a fade after PlayAndDelete takes over its timer, so the sound is still present 1300
  // ms later and is released by hand.
  s->Fade(-100, 0);
  Mix(200);
  PumpUntil([] { return false; }, 1300);
  EXPECT_TRUE(g_DirectSound->HasSound(s));
  s->Release();
}

TEST_F(SoundTest, IdsNamesAndDuplicates) {
  std::string path = Write("h.wav", fixtures::MakeWav(fixtures::MakePattern16(300, 2, 7), 2, 44100, 16));
  DSSound* a = nullptr;
  ASSERT_EQ(S_OK, DS_CreateSound(path.c_str(), &a, DSBCAPS_CTRLVOLUME, 0));
  a->Release();  // ids keep counting after a destruction
  DSSound* b = nullptr;
  ASSERT_EQ(S_OK, DS_CreateSound(path.c_str(), &b, DSBCAPS_CTRLVOLUME, 0));
  // Sound a took id 0, and b gets 1 although a is gone: ids are not reused.
  EXPECT_EQ(1u, b->GetId());
  ASSERT_EQ(S_OK, b->SetName("bgm_channel"));
  EXPECT_EQ(b, g_DirectSound->FindSound("bgm_channel"));
  // Lookup by name is case-sensitive.
  EXPECT_EQ(nullptr, g_DirectSound->FindSound("BGM_CHANNEL"));
  // SetName(nullptr) answers E_OUTOFMEMORY and leaves the sound with no name.
  EXPECT_EQ(E_OUTOFMEMORY, b->SetName(nullptr));
  EXPECT_EQ(nullptr, b->GetName(nullptr));
  b->SetName("bgm_channel");

  DSSound* d = nullptr;
  EXPECT_EQ(S_OK, g_DirectSound->DuplicateBuffer(b, &d));
  ASSERT_NE(nullptr, d);
  // The duplicate takes the next id, gets no name and keeps the original's flags, so the name
  // lookup still finds b.
  EXPECT_EQ(2u, d->GetId());
  EXPECT_EQ(nullptr, d->GetName(nullptr));
  EXPECT_EQ(b, g_DirectSound->FindSound("bgm_channel"));
  EXPECT_EQ(DSBCAPS_CTRLVOLUME, d->GetFlags());
  // The duplicate shares the audio but keeps its own volume and cursor.
  d->SetVolume(-10000);
  b->Play(0);
  auto out = Mix(100);
  DWORD pb = 0, pd = 0;
  b->GetCurrentPosition(&pb, nullptr);
  d->GetCurrentPosition(&pd, nullptr);
  // 100 stereo 16-bit frames advance b by 100 * 4 = 400 bytes, while the unplayed duplicate stays
  // at 0.
  EXPECT_EQ(400u, pb);
  EXPECT_EQ(0u, pd);
  d->Play(0);
  auto both = Mix(50);
  auto pcm = fixtures::MakePattern16(300, 2, 7);
  // b resumes at frame 100, which is sample 200, and the duplicate at -10000 adds nothing.
  EXPECT_EQ(Sample(pcm, 200), both[0]);  // only b is heard
  g_DirectSound->DeleteAllSounds();
  EXPECT_EQ(g_DirectSound->FindSoundById(1), nullptr);
  EXPECT_EQ(g_DirectSound->FindSoundById(2), nullptr);
}

TEST_F(SoundTest, ThreeDimensionalCallsAnswerOkWhileTheInterfaceIsMissing) {
  std::string path = Write("i.wav", fixtures::MakeWav(fixtures::MakePattern16(100, 1, 8), 1, 22050, 16));
  DSSound* s = nullptr;
  ASSERT_EQ(S_OK, DS_CreateSound(path.c_str(), &s, DSBCAPS_CTRLVOLUME, 0));
  EXPECT_EQ(S_OK, s->SetWorldPos(1, 2, 3, 0));
  EXPECT_EQ(S_OK, s->SetWorldDistance(1, 10, 0));
  IDirectSound3DListener* listener = nullptr;
  // Without a 3D interface the listener query fails with E_NOINTERFACE and writes nullptr, while
  // the 3D setters still answer S_OK.
  EXPECT_EQ(E_NOINTERFACE, g_DirectSound->Get3DListener(&listener));
  EXPECT_EQ(nullptr, listener);
  s->Release();
}

// A failure is logged under the operation's name with the shared name of its result code, as
// every device-layer line is: a bad size is E_INVALIDARG there, not a sound-only name.
TEST_F(SoundTest, FailuresAreLoggedWithTheSharedErrorNames) {
  GameFolder folder;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = 44100 * 4;
  // The out pointer starts as a non-null value, so the check below shows that the failed call
  // wrote nullptr.
  DSSound* s = reinterpret_cast<DSSound*>(1);
  EXPECT_TRUE(FAILED(g_DirectSound->CreateBuffer(&s, 0x80, &format, nullptr, 0)));
  EXPECT_EQ(nullptr, s);
  EXPECT_NE(folder.Log().find("DirectSound::CreateBuffer: E_INVALIDARG\r\n"), std::string::npos) << folder.Log();
}

TEST_F(SoundTest, WithoutADeviceNothingIsCreated) {
  std::string path = Write("j.wav", fixtures::MakeWav(fixtures::MakePattern16(100, 2, 9), 2, 44100, 16));
  // With the device deleted, creation fails with E_FAIL and clears the out pointer.
  delete g_DirectSound;
  g_DirectSound = nullptr;
  DSSound* s = reinterpret_cast<DSSound*>(1);
  EXPECT_EQ(E_FAIL, DS_CreateSound(path.c_str(), &s, 0x80, 0));
  EXPECT_EQ(nullptr, s);
  EXPECT_EQ(E_FAIL, PlaySoundFile(path.c_str(), 0, nullptr, 0xC0));
  ASSERT_EQ(S_OK, DS_CreateDirectSound(owner_, nullptr));
  // With a device again, a missing file still fails with E_FAIL.
  EXPECT_EQ(E_FAIL, DS_CreateSound((dir_ + "/missing.wav").c_str(), &s, 0x80, 0));
}

}  // namespace
