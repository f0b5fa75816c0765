// CD-audio music against the fake CD device and mixer: drive search, track limits, looping by
// notification, pause and resume, the position from the device, fades on the CD line.
#include "device/cd_music.h"

#include "device/music.h"
#include "device/music_state.h"
#include "platform/mci/mci.h"
#include "sound_test_env.h"

using namespace soundtest;

namespace {

// Each test owns a hidden window to hand to Music_Create, and starts with drive q empty and no
// mixer.
class CdMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CdTestOwner";
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "CdTestOwner", "owner", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                             nullptr);
    Mci_RemoveFakeMixer();
    Mci_InsertFakeCd('q', 0);
  }
  // Music_Destroy runs before the fake disc is emptied. The class is unregistered only after its
  // window is destroyed, because Win32 refuses to unregister a class that still has windows.
  void TearDown() override {
    Music_Destroy();
    Mci_InsertFakeCd('q', 0);
    Mci_RemoveFakeMixer();
    DestroyWindow(owner_);
    UnregisterClassA("CdTestOwner", nullptr);
    Pump();
  }
  HWND owner_ = nullptr;
};

TEST_F(CdMusicTest, WithoutADrivePlayRequestsDoNothing) {
  ASSERT_TRUE(Music_Create(owner_, MUSIC_DEVICE_CD));
  EXPECT_TRUE(Music_IsReady());
  Music_Play(0, nullptr, 1, 1);
  EXPECT_FALSE(Music_IsPlaying());
  EXPECT_EQ(0u, Music_GetPosition());
  Mci_InsertFakeCd('q', 1);  // one track is no music CD
  Music_Play(0, nullptr, 1, 1);
  EXPECT_FALSE(Music_IsPlaying());
  // A one-track disc leaves no drive chosen, and naming that drive by hand is refused too.
  EXPECT_STREQ("", Music_GetCDDrive());
  EXPECT_FALSE(Music_SetCDDrive("q:\\"));
}

TEST_F(CdMusicTest, TracksAreLimitedToFiftyAndTheLastPlaysToTheEndOfTheDisc) {
  Mci_InsertFakeCd('q', 99);
  ASSERT_TRUE(Music_Create(owner_, MUSIC_DEVICE_CD));
  EXPECT_STREQ("q:\\", Music_GetCDDrive());
  EXPECT_EQ(50, Music_GetCDTrackCount());
  // A 99-track disc is capped at 50 tracks. Track n plays up to the start of track n + 1, so track
  // 3 stops at TMSF(4), while track 50 gets no MCI_TO and runs to the disc's end. Track 51 and
  // track 0 (index -1) send no play.
  struct Case { int track; bool plays; DWORD flags; DWORD to; } cases[] = {
      {3, true, MCI_NOTIFY | MCI_FROM | MCI_TO, MCI_MAKE_TMSF(4, 0, 0, 0)},
      {50, true, MCI_NOTIFY | MCI_FROM, 0},
      {51, false, 0, 0},
      {0, false, 0, 0}};
  for (const Case& c : cases) {
    Music_Stop();
    int before = Mci_GetFakeCd().playCount;
    Music_Play(c.track - 1, nullptr, 1, 1);
    MciFakeCdState s = Mci_GetFakeCd();
    EXPECT_EQ(c.plays, s.playCount == before + 1) << "track " << c.track;
    EXPECT_EQ(c.plays, Music_IsPlaying()) << "track " << c.track;
    if (!c.plays) continue;
    EXPECT_EQ(MCI_MAKE_TMSF(c.track, 0, 0, 0), s.lastFrom);
    EXPECT_EQ(c.flags, s.lastPlayFlags);
    EXPECT_EQ(c.to, s.lastTo);
    EXPECT_EQ(MCI_FORMAT_TMSF, s.timeFormat);
  }
}

TEST_F(CdMusicTest, LoopingReplaysTheTrackWhenItEndsAndPauseRestartsIt) {
  Mci_InsertFakeCd('q', 12);
  ASSERT_TRUE(Music_Create(owner_, MUSIC_DEVICE_CD));
  Music_Play(4, nullptr, 1, 1);
  ASSERT_EQ(1, Mci_GetFakeCd().playCount);
  const int sets = Mci_GetFakeCd().timeFormatSets;
  // The track end takes effect only once Pump runs the owner window's messages. Looping then
  // replays index 4, which is track 5.
  Mci_FakeTrackEnd();
  Pump();
  MciFakeCdState s = Mci_GetFakeCd();
  EXPECT_EQ(2, s.playCount);
  EXPECT_EQ(MCI_MAKE_TMSF(5, 0, 0, 0), s.lastFrom);
  EXPECT_EQ(sets + 1, s.timeFormatSets) << "the replay sets the time format again";
  EXPECT_EQ(MCI_FORMAT_TMSF, s.timeFormat);
  // The same track again changes nothing.
  Music_Play(4, nullptr, 0, 1);
  EXPECT_EQ(2, Mci_GetFakeCd().playCount);
  EXPECT_EQ(1, Music_GetLoopMode());
  // Resuming issues a fresh play from the track's start, so the play count rises to 3.
  Music_Pause(1);
  EXPECT_FALSE(Mci_GetFakeCd().playing);
  Music_Pause(0);
  s = Mci_GetFakeCd();
  EXPECT_TRUE(s.playing);
  EXPECT_EQ(3, s.playCount);
  EXPECT_EQ(MCI_MAKE_TMSF(5, 0, 0, 0), s.lastFrom);
  // Loop mode 0 lets the track end; the playing flag stays set.
  Music_Stop();
  Music_Play(6, nullptr, 0, 1);
  int plays = Mci_GetFakeCd().playCount;
  Mci_FakeTrackEnd();
  Pump();
  EXPECT_EQ(plays, Mci_GetFakeCd().playCount);
  EXPECT_TRUE(Music_IsPlaying());
}

TEST_F(CdMusicTest, PositionStartsFromTheDevicePosition) {
  Mci_InsertFakeCd('q', 12);
  ASSERT_TRUE(Music_Create(owner_, MUSIC_DEVICE_CD));
  Music_Play(2, nullptr, 1, 1);
  Mci_SetFakeCdPosition(MCI_MAKE_TMSF(3, 2, 30, 15));
  // The fake reports track 3 at 2 minutes, 30 seconds and 15 frames. At 75 frames a second that is
  // 150000 + 200 = 150200 ms into the track.
  DWORD first = Music_GetPosition();
  EXPECT_GE(first, 150200u);
  EXPECT_LT(first, 150250u);
  // The predicate never holds, so this waits out the limit, and the position still grows although
  // the fake's was set once.
  PumpUntil([] { return false; }, 60);
  EXPECT_GE(Music_GetPosition(), first + 50);
}

TEST_F(CdMusicTest, AFailedStartForgetsTheDriveAndClosesTheDevice) {
  Mci_InsertFakeCd('q', 12);
  ASSERT_TRUE(Music_Create(owner_, MUSIC_DEVICE_CD));
  // The failed play closes the device and forgets drive q, so the next Music_Play searches again.
  Mci_FailNextFakeCdCommand(MCI_PLAY);
  Music_Play(1, nullptr, 1, 1);
  EXPECT_FALSE(Music_IsPlaying());
  EXPECT_FALSE(Mci_GetFakeCd().open);
  EXPECT_STREQ("", Music_GetCDDrive());
  Music_Play(1, nullptr, 1, 1);  // searches again
  EXPECT_TRUE(Music_IsPlaying());
}

TEST_F(CdMusicTest, VolumeFadesStopAtTheirTargetAndTheLineIsRestored) {
  Mci_InsertFakeCd('q', 12);
  Mci_InstallFakeMixer(true, 2, 0, 65535, 30000);
  ASSERT_TRUE(Music_Create(owner_, MUSIC_DEVICE_CD));
  EXPECT_EQ(65535u, Mci_FakeMixerValue(0));  // full volume while the player exists
  Music_SetVolume(5000);
  // 65535 * 5000 / 10000 = 32767.5, truncated.
  EXPECT_EQ(32767u, Mci_FakeMixerValue(1));
  Music_SetVolume(10000);
  // Three steps of -2222.33: the truncated volumes miss 3333, the last step holds there.
  Music_Fade(150, 3333);
  EXPECT_TRUE(PumpUntil([] { return !Music_IsFading(); }, 2000));
  EXPECT_EQ(3333, g_Music.currentVolume.load());
  EXPECT_EQ(65535u * 3333 / 10000, Mci_FakeMixerValue(0));
  Music_Destroy();
  // The line's 30000 is kept as volume 30000 * 10000 / 65535 = 4577, and written back as 65535 *
  // 4577 / 10000 = 29995.
  int saved = (int)(30000ull * 10000 / 65535);
  EXPECT_EQ(65535u * saved / 10000, Mci_FakeMixerValue(0));
}

}  // namespace
