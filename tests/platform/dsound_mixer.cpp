// The sound device stand-in: the offline mixer (resampling, looping, one-shot end, duplicates,
// two-part locks), real-time playback through SDL's audio device, and stepped mixing.
#include "platform/dsound/dsound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

IDirectSoundBuffer* MakeBuffer(IDirectSound8* ds, int channels, int rate, int bits,
                               const std::vector<uint8_t>& bytes, DWORD flags = DSBCAPS_CTRLVOLUME) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = (WORD)channels;
  f.nSamplesPerSec = (DWORD)rate;
  f.wBitsPerSample = (WORD)bits;
  f.nBlockAlign = (WORD)(channels * bits / 8);
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = flags;
  d.dwBufferBytes = (DWORD)bytes.size();
  d.lpwfxFormat = &f;
  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(DS_OK, ds->CreateSoundBuffer(&d, &b, nullptr));
  void *p1, *p2;
  DWORD n1, n2;
  EXPECT_EQ(DS_OK, b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER));
  std::memcpy(p1, bytes.data(), n1);
  b->Unlock(p1, n1, p2, n2);
  return b;
}

std::vector<uint8_t> Mono16(const std::vector<int16_t>& s) {
  std::vector<uint8_t> v(s.size() * 2);
  std::memcpy(v.data(), s.data(), v.size());
  return v;
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DSound_SetOfflineMixing(true);
    ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &ds_, nullptr));
    ASSERT_EQ(DS_OK, ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY));
  }
  void TearDown() override { ds_->Release(); }
  std::vector<int16_t> Mix(DWORD frames) {
    std::vector<int16_t> out(frames * 2);
    EXPECT_EQ(DS_OK, DSound_MixOffline(ds_, out.data(), frames));
    return out;
  }
  IDirectSound8* ds_ = nullptr;
};

TEST_F(MixerTest, HalfRateMonoIsInterpolatedOntoBothChannels) {
  auto b = MakeBuffer(ds_, 1, 22050, 16, Mono16({0, 1000, -1000, 3000}));
  b->Play(0, 0, 0);
  auto out = Mix(10);
  const int16_t want[] = {0, 500, 1000, 0, -1000, 1000, 3000, 3000, 0, 0};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(want[i], out[2 * i]) << i;
    EXPECT_EQ(want[i], out[2 * i + 1]) << i;
  }
  b->Release();
}

TEST_F(MixerTest, EightBitSamplesAreCentredAndLoopsWrap) {
  auto b = MakeBuffer(ds_, 2, 44100, 8, {128, 255, 0, 128, 192, 64});
  b->Play(0, 0, DSBPLAY_LOOPING);
  auto out = Mix(7);
  const int16_t left[] = {0, -32768, 16384, 0, -32768, 16384, 0};
  const int16_t right[] = {32512, 0, -16384, 32512, 0, -16384, 32512};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(left[i], out[2 * i]);
    EXPECT_EQ(right[i], out[2 * i + 1]);
  }
  DWORD play = 0, write = 0, status = 0;
  b->GetCurrentPosition(&play, &write);
  EXPECT_EQ(2u, play);
  b->GetStatus(&status);
  EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, status);
  b->Stop();
  Mix(3);
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(2u, play);  // stop keeps the position
  b->Release();
}

TEST_F(MixerTest, LocksSplitAtTheEndAndDuplicatesShareTheBytes) {
  auto b = MakeBuffer(ds_, 1, 44100, 16, Mono16({1, 2, 3, 4, 5, 6, 7, 8}));
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(DS_OK, b->Lock(12, 8, &p1, &n1, &p2, &n2, 0));
  EXPECT_EQ(4u, n1);
  EXPECT_EQ(4u, n2);
  int16_t nine = 9;
  std::memcpy(p2, &nine, 2);  // the first sample
  b->Unlock(p1, n1, p2, n2);
  EXPECT_EQ(DSERR_INVALIDPARAM, b->Lock(16, 4, &p1, &n1, &p2, &n2, 0));
  EXPECT_EQ(DSERR_INVALIDPARAM, b->Lock(0, 17, &p1, &n1, &p2, &n2, 0));
  IDirectSoundBuffer* d = nullptr;
  ASSERT_EQ(DS_OK, ds_->DuplicateSoundBuffer(b, &d));
  d->SetVolume(-10000);
  b->Play(0, 0, 0);
  d->Play(0, 0, 0);
  auto out = Mix(2);
  EXPECT_EQ(9, out[0]);
  EXPECT_EQ(2, out[2]);
  void* iface = nullptr;
  EXPECT_EQ(E_NOINTERFACE, d->QueryInterface(IID_IDirectSound3DBuffer, &iface));
  EXPECT_EQ(DS_OK, d->QueryInterface(IID_IDirectSoundBuffer8, &iface));
  static_cast<IDirectSoundBuffer8*>(iface)->Release();
  d->Release();
  b->Release();
}

TEST_F(MixerTest, CapsReportFlagsAndSize) {
  auto b = MakeBuffer(ds_, 2, 22050, 16, std::vector<uint8_t>(1000, 0), DSBCAPS_CTRLVOLUME);
  IDirectSoundBuffer* d = nullptr;
  ASSERT_EQ(DS_OK, ds_->DuplicateSoundBuffer(b, &d));
  DSBCAPS caps{};
  EXPECT_EQ(DSERR_INVALIDPARAM, b->GetCaps(&caps));  // dwSize not set
  EXPECT_EQ(DSERR_INVALIDPARAM, b->GetCaps(nullptr));
  caps.dwSize = sizeof caps;
  ASSERT_EQ(DS_OK, d->GetCaps(&caps));
  EXPECT_EQ(1000u, caps.dwBufferBytes);
  EXPECT_EQ((DWORD)DSBCAPS_CTRLVOLUME, caps.dwFlags);
  d->Release();
  b->Release();
}

TEST_F(MixerTest, CreationChecksItsArguments) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 3;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 6;
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwBufferBytes = 600;
  d.lpwfxFormat = &f;
  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(DSERR_BADFORMAT, ds_->CreateSoundBuffer(&d, &b, nullptr));
  d.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
  EXPECT_EQ(DSERR_INVALIDPARAM, ds_->CreateSoundBuffer(&d, &b, nullptr));
  d.dwBufferBytes = 0;
  d.lpwfxFormat = nullptr;
  ASSERT_EQ(DS_OK, ds_->CreateSoundBuffer(&d, &b, nullptr));
  void* listener = nullptr;
  EXPECT_EQ(E_NOINTERFACE, b->QueryInterface(IID_IDirectSound3DListener, &listener));
  b->Release();
  auto v = MakeBuffer(ds_, 1, 44100, 16, Mono16({1, 2}), 0);
  EXPECT_EQ(DSERR_CONTROLUNAVAIL, v->SetVolume(-100));
  v->Release();
  GUID other{1, 2, 3, {4}};
  IDirectSound8* none = nullptr;
  EXPECT_EQ(DSERR_NODRIVER, DirectSoundCreate8(&other, &none, nullptr));
}

TEST(DSoundDevice, CursorsAdvanceInRealTimeThroughTheAudioDevice) {
  DSound_SetOfflineMixing(false);
  IDirectSound8* ds = nullptr;
  HRESULT hr = DirectSoundCreate8(nullptr, &ds, nullptr);
  DSound_SetOfflineMixing(true);
  if (FAILED(hr)) GTEST_SKIP() << "no audio device";
  std::vector<int16_t> second(44100, 100);
  auto b = MakeBuffer(ds, 1, 44100, 16, Mono16(second));
  int16_t out[4];
  EXPECT_EQ(DSERR_INVALIDCALL, DSound_MixOffline(ds, out, 2));
  b->Play(0, 0, DSBPLAY_LOOPING);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  DWORD play = 0, write = 0;
  b->GetCurrentPosition(&play, &write);
  EXPECT_GT(play, 0u);
  b->Release();
  ds->Release();
}

// The game creates a device to test it, releases it and creates the real one at once: the
// second takes over the output the first left open, and plays through it; after the output is
// closed a new device opens one of its own again.
TEST(DSoundDevice, ANewDevicePlaysThroughTheOutputAReleasedOneLeftOpen) {
  DSound_SetOfflineMixing(false);
  IDirectSound8* test = nullptr;
  HRESULT hr = DirectSoundCreate8(nullptr, &test, nullptr);
  if (FAILED(hr)) {
    DSound_SetOfflineMixing(true);
    GTEST_SKIP() << "no audio device";
  }
  test->Release();
  for (int round = 0; round < 2; ++round) {
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &ds, nullptr));
    EXPECT_FALSE(DSound_IsOfflineDevice(ds));
    std::vector<int16_t> second(44100, 100);
    auto b = MakeBuffer(ds, 1, 44100, 16, Mono16(second));
    b->Play(0, 0, DSBPLAY_LOOPING);
    DWORD play = 0, write = 0;
    for (int i = 0; i < 50 && play == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      b->GetCurrentPosition(&play, &write);
    }
    EXPECT_GT(play, 0u) << "round " << round;
    b->Release();
    ds->Release();
    if (round == 0) DSound_CloseOutput();
  }
  DSound_CloseOutput();
  DSound_SetOfflineMixing(true);
}

// Stepped mixing (replayable runs): a buffer of a device that plays through SDL moves only by
// the steps, however long the output plays, and a sound played once ends at the step that
// reaches its end; stream buffers (movies) still play at the output's pace. Switched off, the
// output's real time moves the buffers again.
TEST(DSoundDevice, SteppedMixingMovesBuffersByTheStepsAlone) {
  DSound_SetOfflineMixing(false);
  IDirectSound8* ds = nullptr;
  HRESULT hr = DirectSoundCreate8(nullptr, &ds, nullptr);
  DSound_SetOfflineMixing(true);
  if (FAILED(hr)) GTEST_SKIP() << "no audio device";
  DSound_SetSteppedMixing(true);
  // Two seconds and a tenth of a second at 44100 Hz, mono 16-bit: 2 bytes a frame.
  auto longer = MakeBuffer(ds, 1, 44100, 16, Mono16(std::vector<int16_t>(88200, 100)));
  auto shorter = MakeBuffer(ds, 1, 44100, 16, Mono16(std::vector<int16_t>(4410, 100)));
  struct Pulled {
    std::atomic<int> frames{0};
    static void Pull(void* user, int16_t* out, DWORD frames) {
      static_cast<Pulled*>(user)->frames += (int)frames;
      std::memset(out, 0, (size_t)frames * 4);
    }
  } pulled;
  IDirectSoundBuffer* stream = nullptr;
  ASSERT_EQ(DS_OK, DSound_CreateStreamBuffer(ds, DSBCAPS_CTRLVOLUME, &Pulled::Pull, &pulled, &stream));
  longer->Play(0, 0, 0);
  shorter->Play(0, 0, 0);
  stream->Play(0, 0, DSBPLAY_LOOPING);
  auto cursor = [](IDirectSoundBuffer* b) {
    DWORD play = 0, write = 0;
    b->GetCurrentPosition(&play, &write);
    return play;
  };
  auto playing = [](IDirectSoundBuffer* b) {
    DWORD status = 0;
    b->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
  };
  for (int i = 0; i < 50 && pulled.frames == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GT(pulled.frames, 0) << "the stream plays at the output's pace";
  EXPECT_EQ(cursor(longer), 0u) << "the output's time does not move a buffer";
  EXPECT_TRUE(playing(shorter));
  // Steps of 25 ms: 1102.5 frames each. Three reach frame 3307 of the short sound's 4410.
  for (int i = 0; i < 3; ++i) DSound_AdvanceSteppedMixing(0.025);
  EXPECT_EQ(cursor(shorter), 3307u * 2);
  EXPECT_TRUE(playing(shorter));
  // The fifth passes its end: it stops with its cursor at 0.
  DSound_AdvanceSteppedMixing(0.025);
  DSound_AdvanceSteppedMixing(0.025);
  EXPECT_FALSE(playing(shorter));
  EXPECT_EQ(cursor(shorter), 0u);
  // Steps of 16.667 ms are 735.0147 frames: the fractions add up. 5 steps of 25 ms and 100 of
  // 16.667 ms are 5512.5 + 73501.47 frames.
  for (int i = 0; i < 100; ++i) DSound_AdvanceSteppedMixing(0.016667);
  EXPECT_EQ(cursor(longer), 79013u * 2);
  EXPECT_TRUE(playing(longer));

  DSound_SetSteppedMixing(false);
  DSound_AdvanceSteppedMixing(0.5);
  EXPECT_EQ(cursor(longer), 79013u * 2) << "no steps once stepped mixing is off";
  DWORD moved = 0;
  for (int i = 0; i < 50 && moved <= 79013u * 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    moved = cursor(longer);
  }
  EXPECT_GT(moved, 79013u * 2) << "the output's time moves it again";
  stream->Release();
  shorter->Release();
  longer->Release();
  ds->Release();
}

}  // namespace
