// The movie players and their free functions on real clips: opening and its failures, playing
// to the end through the window procedure's event message, the event callback (answering 0,
// closing the player), looping, replacing the current instance, placement and volume.
#include "device/movie.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "device/d3d_application.h"
#include "device/direct_sound.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/dshow/clip_writer.h"
#include "platform/dshow/dshow.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window.h"
#include "support/game_folder.h"

namespace {

// The window is created with these as its outer size and style 0; the placement test asserts the
// client area comes out the same, 800 by 600, since its expected rectangles are worked from it.
constexpr int kClientW = 800, kClientH = 600;

// Every event code the callback receives, in order; cleared in SetUp and again before each player
// in the loops.
std::vector<LONG> g_events;
// What RecordEvent returns to the player; with FALSE a completed movie is expected to keep
// playing.
BOOL g_answer = TRUE;
bool g_closeInCallback = false;

// The callback given to both players: records the code, optionally closes both players from inside
// the event handling, then answers g_answer.
BOOL RecordEvent(LONG code) {
  g_events.push_back(code);
  // Both are closed, not only the caller, so the test can check that both globals and both maps
  // end up empty.
  if (g_closeInCallback) {
    // As the story's movie-end callback does: both players closed from inside the pump.
    DSMovie_Close();
    DSMovie9_Close();
  }
  return g_answer;
}

// WM_GRAPHNOTIFY is offered to each player that is playing, so one window serves both kinds; other
// messages go to the default procedure.
LRESULT MovieWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_GRAPHNOTIFY) {
    if (DSMovie_IsPlaying()) DSMovie_OnGraphEvent(w);
    if (DSMovie9_IsPlaying()) DSMovie9_OnGraphEvent(w);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// One row per player kind, so a test body can run unchanged against DSMovie and DSMovie9.
struct Player {
  const char* name;
  HRESULT (*open)(const char*, HWND);
  void (*setCallback)(DSMOVIE_CALLBACK);
  HRESULT (*play)(BOOL);
  BOOL (*isPlaying)();
  void (*close)();
  void (*setVolume)(LONG);
  HRESULT (*getVolume)(LONG*);
};
const Player kPlayers[] = {
    {"DSMovie", DSMovie_Open, DSMovie_SetCallback, DSMovie_Play, DSMovie_IsPlaying, DSMovie_Close,
     DSMovie_SetVolume, DSMovie_GetVolume},
    {"DSMovie9", DSMovie9_Open, DSMovie9_SetCallback, DSMovie9_Play, DSMovie9_IsPlaying, DSMovie9_Close,
     DSMovie9_SetVolume, DSMovie9_GetVolume},
};

class MovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is created first; Path and the clip writer both resolve against it.
    folder_ = new GameFolder();
    g_events.clear();
    g_answer = TRUE;
    g_closeInCallback = false;
    // With offline mixing the sound only advances when Play mixes it, so the sound clock, and with
    // it the movie, moves in the test's own steps.
    DSound_SetOfflineMixing(true);
    WNDCLASSA wc{};
    wc.lpfnWndProc = MovieWindowProc;
    wc.lpszClassName = "MovieTestWindow";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "MovieTestWindow", "movie", 0, 0, 0, kClientW, kClientH, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(nullptr, window_);
    ASSERT_EQ(S_OK, DS_CreateDirectSound(window_, nullptr));
    ASSERT_TRUE(D3D_CreateApplication());
    D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
    // A 32-bit back buffer with red in bits 16 to 23, as the pixel checks of the real-time test
    // read it.
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    ASSERT_EQ(S_OK, g_D3DApplication->SetDevice(window_, &pp, 0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING));
    CLIP_DESC desc;
    std::string error;
    // An empty file in movie/ before the clip is written into that folder.
    folder_->Write("movie/.keep", std::string());
    // clip.avi uses the default description; the tests expect a tone loud enough to peak above
    // 16000 and about 2 seconds of pictures with a counter.
    ASSERT_TRUE(Clip_Write(folder_->Linux("movie/clip.avi").c_str(), desc, &error)) << error;
  }
  void TearDown() override {
    // The players are closed before the D3D device, the sound object and the window they were
    // opened on are torn down.
    DSMovie_Close();
    DSMovie9_Close();
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    delete g_DirectSound;
    g_DirectSound = nullptr;
    DestroyWindow(window_);
    UnregisterClassA("MovieTestWindow", nullptr);
    // Drains messages still queued after the window is destroyed, so none reach the next test.
    Pump();
    DSound_SetOfflineMixing(false);
    delete folder_;
  }

  // Dispatching queued messages is how WM_GRAPHNOTIFY reaches MovieWindowProc and so how players
  // see their events.
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // Plays `seconds` of sound in steps of 10 ms, handling the window's messages after each step.
  std::vector<int16_t> Play(double seconds) {
    // Frames at 44100 per second; 0.45 s gives 19845 frames and an output of 39690 samples, two
    // channels interleaved.
    DWORD total = (DWORD)std::lround(seconds * 44100);
    std::vector<int16_t> out(total * 2);
    for (DWORD done = 0; done < total;) {
      // 441 frames is 10 ms at 44100 Hz; the last step may be shorter.
      DWORD n = std::min<DWORD>(441, total - done);
      DShow_WaitDecoders(2000);
      // The write offset is done * 2 because each frame holds a left and a right sample.
      EXPECT_EQ(DS_OK, DSound_MixOffline(g_DirectSound->GetDevice(), out.data() + done * 2, n));
      done += n;
      Pump();
    }
    return out;
  }
  // Plays in steps of 10 ms until the test answers true; false after `limit` seconds.
  template <typename Done>
  bool PlayUntil(Done done, double limit, double* when) {
    // Time advances in 10 ms steps, so *when is a multiple of 0.01 s at or after the moment the
    // condition first held.
    double t = 0;
    while (t < limit) {
      Play(0.01);
      t += 0.01;
      DShow_WaitDecoders(50);  // lets a due event arrive
      Pump();
      if (done()) {
        if (when) *when = t;
        return true;
      }
    }
    return false;
  }
  // Presents the current picture, then reads the back buffer twice: first for its size only, then
  // into a buffer of that size, and returns the counter drawn into the clip's picture.
  int Shown() {
    DShow_PresentNow();
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(g_D3DApplication->m_pDevice, nullptr, &w, &h);
    std::vector<uint32_t> px((size_t)w * h);
    D3D9_ReadBackBuffer(g_D3DApplication->m_pDevice, px.data(), &w, &h);
    return ClipPicture_ReadCounter(px.data(), (int)w, 0, 0, (int)w, (int)h);
  }
  // Path in the game's own form, with a backslash, where Linux() gives the host path used for
  // writing files.
  std::string Path(const char* name) { return folder_->Game(std::string("movie\\") + name); }

  GameFolder* folder_ = nullptr;
  HWND window_ = nullptr;
};

// Largest absolute sample; the int cast keeps -32768 from overflowing in abs.
int Peak(const std::vector<int16_t>& pcm) {
  int peak = 0;
  for (int16_t s : pcm) peak = std::max(peak, std::abs((int)s));
  return peak;
}

TEST_F(MovieTest, FailedOpeningsAreLoggedAndLeaveAClosedCurrentPlayer) {
  // The first 700 bytes of the good clip are copied into cut.avi to make a truncated file.
  std::ifstream in(folder_->Linux("movie/clip.avi"), std::ios::binary);
  std::string head(700, '\0');
  in.read(head.data(), (std::streamsize)head.size());
  folder_->Write("movie/cut.avi", head);
  EXPECT_EQ(VFW_E_NOT_FOUND, DSMovie9_Open(Path("none").c_str(), window_));
  EXPECT_TRUE(FAILED(DSMovie_Open(Path("cut.avi").c_str(), window_)));
  std::string log = folder_->Log();
  EXPECT_NE(std::string::npos, log.find("DSMovie9::Open: VFW_E_NOT_FOUND\r\n")) << log;
  EXPECT_NE(std::string::npos, log.find("DSMovie::Open: VFW_E_")) << log;
  // A failed open still leaves an instance in the global, but not in the map and not playing, so
  // Play answers S_FALSE.
  ASSERT_NE(nullptr, g_DSMovie);
  ASSERT_NE(nullptr, g_DSMovie9);
  EXPECT_EQ(S_FALSE, DSMovie_Play(FALSE));
  EXPECT_EQ(S_FALSE, DSMovie9_Play(FALSE));
  EXPECT_FALSE(DSMovie_IsPlaying());
  EXPECT_FALSE(DSMovie9_IsPlaying());
  EXPECT_TRUE(g_DSMovieMap.empty());
  EXPECT_TRUE(g_DSMovie9Map.empty());
  // Guards of a player that did not open.
  EXPECT_EQ(S_FALSE, DSMovie_SetPosition(0, 0, 10, 10));
  EXPECT_EQ(S_FALSE, DSMovie_FullScreenMode(TRUE));
  // Without an instance Play answers S_OK.
  DSMovie_Close();
  // With the DSMovie instance closed there is nothing to start, and Play answers S_OK.
  EXPECT_EQ(S_OK, DSMovie_Play(FALSE));
}

TEST_F(MovieTest, PlaysToTheEndThroughTheWindowsEventMessage) {
  for (const Player& p : kPlayers) {
    SCOPED_TRACE(p.name);
    g_events.clear();
    ASSERT_EQ(S_OK, p.open(Path("clip.avi").c_str(), window_));
    p.setCallback(RecordEvent);
    ASSERT_EQ(S_OK, p.play(FALSE));
    EXPECT_TRUE(p.isPlaying());
    Play(0.45);
    // At 0.45 s the picture counter reads 4; frames last 0.1 s here, as five make half a second in
    // the real-time test.
    EXPECT_EQ(4, Shown());
    EXPECT_GT(Peak(Play(0.1)), 16000) << "the tone reaches the mixer";
    double ended = 0;
    ASSERT_TRUE(PlayUntil([&] { return !p.isPlaying(); }, 3.0, &ended));
    // 0.45 + 0.1 s were already played before PlayUntil started, so 0.55 + ended is the clip's
    // end, about 2.0 s, within 0.06 s.
    EXPECT_NEAR(2.0, 0.55 + ended, 0.06) << "the playing flag clears at the end";
    EXPECT_EQ(std::vector<LONG>{EC_COMPLETE}, g_events);
    p.close();
  }
}

// Only DSMovie9 is checked: after EC_COMPLETE with a FALSE answer it is still playing 0.2 s later.
TEST_F(MovieTest, ACallbackAnsweringZeroKeepsTheMovieFromStopping) {
  ASSERT_EQ(S_OK, DSMovie9_Open(Path("clip.avi").c_str(), window_));
  DSMovie9_SetCallback(RecordEvent);
  g_answer = FALSE;
  ASSERT_EQ(S_OK, DSMovie9_Play(FALSE));
  ASSERT_TRUE(PlayUntil([] { return !g_events.empty(); }, 3.0, nullptr));
  EXPECT_EQ(EC_COMPLETE, g_events[0]);
  Play(0.2);
  EXPECT_TRUE(DSMovie9_IsPlaying());
}

TEST_F(MovieTest, ALoopingMovieRewindsAndKeepsPlaying) {
  ASSERT_EQ(S_OK, DSMovie_Open(Path("clip.avi").c_str(), window_));
  DSMovie_SetCallback(RecordEvent);
  ASSERT_EQ(S_OK, DSMovie_Play(TRUE));
  ASSERT_TRUE(PlayUntil([] { return !g_events.empty(); }, 3.0, nullptr));
  // With looping on, the first EC_COMPLETE does not stop the movie; 0.15 s later the counter is 0
  // to 2 and the tone is back.
  EXPECT_TRUE(DSMovie_IsPlaying());
  Play(0.15);
  int shown = Shown();
  EXPECT_GE(shown, 0);
  EXPECT_LE(shown, 2) << "back at the start";
  EXPECT_GT(Peak(Play(0.1)), 16000) << "the sound plays again";
  ASSERT_TRUE(PlayUntil([] { return g_events.size() == 2; }, 3.0, nullptr));
  EXPECT_TRUE(DSMovie_IsPlaying());
}

// For both answers and both kinds, a callback that closes the players leaves both globals null and
// both maps empty; the closing Play(0.05) mixes with nothing open.
TEST_F(MovieTest, TheCallbackMayCloseAndDeleteThePlayer) {
  for (BOOL answer : {FALSE, TRUE}) {
    for (const Player& p : kPlayers) {
      SCOPED_TRACE(p.name);
      g_events.clear();
      g_closeInCallback = true;
      g_answer = answer;
      ASSERT_EQ(S_OK, p.open(Path("clip.avi").c_str(), window_));
      p.setCallback(RecordEvent);
      ASSERT_EQ(S_OK, p.play(FALSE));
      ASSERT_TRUE(PlayUntil([] { return !g_events.empty(); }, 3.0, nullptr));
      EXPECT_EQ(nullptr, g_DSMovie);
      EXPECT_EQ(nullptr, g_DSMovie9);
      EXPECT_TRUE(g_DSMovieMap.empty());
      EXPECT_TRUE(g_DSMovie9Map.empty());
      EXPECT_FALSE(p.isPlaying());
      Play(0.05);
    }
  }
}

// Two DSMovie opens on one window leave one map entry, and neither they nor DSMovie_CloseAll touch
// the playing DSMovie9.
TEST_F(MovieTest, OpeningReplacesOnlyTheCurrentPlayerOfItsOwnKind) {
  ASSERT_EQ(S_OK, DSMovie9_Open(Path("clip.avi").c_str(), window_));
  ASSERT_EQ(S_OK, DSMovie9_Play(FALSE));
  DSMovie9* nine = g_DSMovie9;
  ASSERT_EQ(S_OK, DSMovie_Open(Path("clip.avi").c_str(), window_));
  ASSERT_EQ(S_OK, DSMovie_Open(Path("clip.avi").c_str(), window_));
  EXPECT_EQ(1u, g_DSMovieMap.size());
  EXPECT_EQ(g_DSMovie, g_DSMovieMap[window_]);
  EXPECT_EQ(nine, g_DSMovie9);
  EXPECT_EQ(nine, g_DSMovie9Map[window_]);
  EXPECT_TRUE(DSMovie9_IsPlaying());
  DSMovie_CloseAll();
  EXPECT_EQ(nullptr, g_DSMovie);
  EXPECT_TRUE(g_DSMovieMap.empty());
  EXPECT_EQ(nine, g_DSMovie9);
}

// A 640 by 480 silent clip: windowed, DSMovie's video window fills the client; full screen, it
// keeps its size centred, at ((800-640)/2, (600-480)/2) = (80, 60). DSMovie9 maps the whole clip
// onto the whole client in both modes.
TEST_F(MovieTest, PlacementFollowsTheDevicesMode) {
  CLIP_DESC desc;
  desc.width = 640;
  desc.height = 480;
  desc.frames = 2;
  desc.audioRate = 0;
  std::string error;
  ASSERT_TRUE(Clip_Write(folder_->Linux("movie/vga.avi").c_str(), desc, &error)) << error;
  RECT client;
  ASSERT_TRUE(GetClientRect(window_, &client));
  ASSERT_EQ(kClientW, client.right);
  ASSERT_EQ(kClientH, client.bottom);
  struct Case {
    BOOL windowed;
    std::vector<LONG> position;  // DSMovie's video window: left, top, width, height
  } cases[] = {{TRUE, {0, 0, 800, 600}}, {FALSE, {80, 60, 640, 480}}};
  for (const Case& c : cases) {
    g_D3DApplication->m_PresentParams.Windowed = c.windowed;
    ASSERT_EQ(S_OK, DSMovie_Open(Path("vga.avi").c_str(), window_));
    LONG l, t, w, h;
    ASSERT_EQ(S_OK, g_DSMovie->GetVideoWindow()->GetWindowPosition(&l, &t, &w, &h));
    EXPECT_EQ(c.position, (std::vector<LONG>{l, t, w, h}));
    ASSERT_EQ(S_OK, DSMovie9_Open(Path("vga.avi").c_str(), window_));
    RECT src, dst;
    ASSERT_EQ(S_OK, g_DSMovie9->GetWindowlessControl()->GetVideoPosition(&src, &dst));
    EXPECT_EQ((std::vector<LONG>{0, 0, 640, 480}), (std::vector<LONG>{src.left, src.top, src.right, src.bottom}));
    EXPECT_EQ((std::vector<LONG>{0, 0, 800, 600}), (std::vector<LONG>{dst.left, dst.top, dst.right, dst.bottom}));
  }
  // Put back so the device is windowed again for what follows.
  g_D3DApplication->m_PresentParams.Windowed = TRUE;
}

// -2000 hundredths of a decibel is -20 dB, a factor of 0.1, so a tone peaking near 16380 comes out
// near 1638; -10000 gives silence.
TEST_F(MovieTest, VolumeIsAnAttenuationInHundredthsOfADecibel) {
  for (const Player& p : kPlayers) {
    SCOPED_TRACE(p.name);
    ASSERT_EQ(S_OK, p.open(Path("clip.avi").c_str(), window_));
    p.setVolume(-2000);
    LONG volume = 0;
    EXPECT_EQ(S_OK, p.getVolume(&volume));
    EXPECT_EQ(-2000, volume);
    ASSERT_EQ(S_OK, p.play(FALSE));
    EXPECT_NEAR(1638, Peak(Play(0.2)), 40);
    p.setVolume(-10000);
    EXPECT_EQ(0, Peak(Play(0.1)));
    p.close();
  }
}

}  // namespace

// The real road in real time: pictures presented by the window layer's event pump while the
// loop waits in GetMessageA, as the main loop does during a movie. The clip has no sound, so
// the wall clock times it (the sound clock is the mixing tests' business).
TEST_F(MovieTest, PlaysInRealTimeThroughTheMessageLoop) {
  CLIP_DESC desc;
  desc.frames = 5;  // half a second
  desc.audioRate = 0;
  std::string error;
  ASSERT_TRUE(Clip_Write(folder_->Linux("movie/half.avi").c_str(), desc, &error)) << error;
  ASSERT_EQ(S_OK, DSMovie9_Open(Path("half.avi").c_str(), window_));
  DSMovie9_SetCallback(RecordEvent);
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(S_OK, DSMovie9_Play(FALSE));
  MSG m;
  // GetMessageA blocks until a message arrives; the 10 s limit and the <= 0 check (quit or error)
  // end the loop if the movie never finishes.
  while (DSMovie9_IsPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    if (GetMessageA(&m, nullptr, 0, 0) <= 0) break;
    DispatchMessageA(&m);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(DSMovie9_IsPlaying());
  EXPECT_EQ(std::vector<LONG>{EC_COMPLETE}, g_events);
  // Five frames take half a second; 0.45 leaves a little slack, and the upper bound 5.0 catches a
  // movie that stalls.
  EXPECT_GE(seconds, 0.45);
  EXPECT_LT(seconds, 5.0);
  // A picture of the clip stays in the back buffer (on a busy machine the last ones may have
  // been skipped as late): its counter and its red corner at the bottom left.
  UINT w = 0, h = 0;
  D3D9_ReadBackBuffer(g_D3DApplication->m_pDevice, nullptr, &w, &h);
  std::vector<uint32_t> px((size_t)w * h);
  D3D9_ReadBackBuffer(g_D3DApplication->m_pDevice, px.data(), &w, &h);
  int shown = ClipPicture_ReadCounter(px.data(), (int)w, 0, 0, (int)w, (int)h);
  EXPECT_GE(shown, 0);
  EXPECT_LE(shown, 4);
  // The pixel 10 columns from the left and 10 rows above the bottom: strong red in bits 16 to 23,
  // little blue in the low byte.
  uint32_t corner = px[(size_t)(h - 10) * w + 10];
  EXPECT_GT((corner >> 16) & 255, 200u);
  EXPECT_LT(corner & 255, 60u);
}
