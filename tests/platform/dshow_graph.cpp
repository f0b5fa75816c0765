// The filter-graph stand-in on FFmpeg: opening and refusing files, pictures shown at their
// times through the device, the sound in the mixer, EC_COMPLETE with its notify message,
// stop, seeking, volume and the video window's placement.
#include "platform/dshow/dshow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/dshow/clip_writer.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window.h"
#include "support/d3d9_params.h"

namespace {

constexpr int kClientW = 320, kClientH = 240;
constexpr UINT kGraphNotify = 0x45B;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The clip of most tests: 2 s of 160x120 pictures at 10 per second, a 440 Hz tone at half scale.
CLIP_DESC TestClip() { return CLIP_DESC{}; }

// The bytes of a small clip with sound, as the clip writer makes it.
std::vector<uint8_t> SmallClip(int width, int height, int frames, int channels) {
  std::string path = std::filesystem::temp_directory_path() / ("dshow_small_" + std::to_string(getpid()) + ".avi");
  CLIP_DESC desc;
  desc.width = width;
  desc.height = height;
  desc.frames = frames;
  desc.audioRate = 8000;
  desc.audioChannels = channels;
  std::string error;
  EXPECT_TRUE(Clip_Write(path.c_str(), desc, &error)) << error;
  std::vector<uint8_t> clip = ReadAll(path);
  std::filesystem::remove(path);
  return clip;
}

// Copy i of a clip, damaged: every third one cut short, each with up to eight bytes changed.
std::vector<uint8_t> Damaged(const std::vector<uint8_t>& clip, int i, std::mt19937& rng) {
  std::vector<uint8_t> copy = clip;
  if (i % 3 == 0) copy.resize(rng() % copy.size());
  const int flips = 1 + (int)(rng() % 8);
  for (int f = 0; f < flips && !copy.empty(); ++f) copy[rng() % copy.size()] ^= (uint8_t)(1 + rng() % 255);
  return copy;
}

class GraphTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::string(std::filesystem::temp_directory_path() / ("dshow_graph_" + std::to_string(getpid())));
    std::filesystem::create_directories(*dir_);
    std::string error;
    ASSERT_TRUE(Clip_Write((*dir_ + "/clip.avi").c_str(), TestClip(), &error)) << error;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(*dir_, ignored);
    delete dir_;
  }
  void SetUp() override {
    DSound_SetOfflineMixing(true);
    ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &sound_, nullptr));
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GraphTestWindow";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "GraphTestWindow", "movie", 0, 0, 0, kClientW, kClientH, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(nullptr, window_);
    RECT client;
    ASSERT_TRUE(GetClientRect(window_, &client));
    ASSERT_EQ(kClientW, client.right);
    ASSERT_EQ(kClientH, client.bottom);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d_);
    D3DPRESENT_PARAMETERS pp = WindowedParams(kClientW, kClientH);
    pp.BackBufferCount = 1;
    pp.hDeviceWindow = window_;
    ASSERT_EQ(D3D_OK, d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_));
  }
  void TearDown() override {
    if (graph_) graph_->Release();
    graph_ = nullptr;
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
    DestroyWindow(window_);
    UnregisterClassA("GraphTestWindow", nullptr);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    if (sound_) sound_->Release();
    DSound_SetOfflineMixing(false);
  }

  // A graph on the file; with `windowless` a Video Mixing Renderer 9 draws into the window's
  // whole client area, else the graph's video window is owned by the window.
  HRESULT Open(const std::string& path, bool windowless) {
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     (void**)&graph_));
    IBaseFilter* vmr = nullptr;
    if (windowless) {
      EXPECT_EQ(S_OK, CoCreateInstance(CLSID_VideoMixingRenderer9, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                       (void**)&vmr));
      EXPECT_EQ(S_OK, graph_->AddFilter(vmr, u"Video Mixing Renderer 9"));
      IVMRFilterConfig9* config = nullptr;
      EXPECT_EQ(S_OK, vmr->QueryInterface(IID_IVMRFilterConfig9, (void**)&config));
      EXPECT_EQ(S_OK, config->SetRenderingMode(VMR9Mode_Windowless));
      config->Release();
      EXPECT_EQ(S_OK, vmr->QueryInterface(IID_IVMRWindowlessControl9, (void**)&windowless_));
      vmr->Release();
      EXPECT_EQ(S_OK, windowless_->SetVideoClippingWindow(window_));
    }
    std::u16string wide = Wide(path);
    HRESULT hr = graph_->RenderFile(wide.c_str(), nullptr);
    if (FAILED(hr)) return hr;
    if (windowless) {
      LONG w = 0, h = 0;
      EXPECT_EQ(S_OK, windowless_->GetNativeVideoSize(&w, &h, nullptr, nullptr));
      RECT src{0, 0, w, h}, dst{0, 0, kClientW, kClientH};
      EXPECT_EQ(S_OK, windowless_->SetVideoPosition(&src, &dst));
      windowless_->Release();
      windowless_ = nullptr;
    }
    EXPECT_EQ(S_OK, graph_->QueryInterface(IID_IMediaControl, (void**)&control_));
    EXPECT_EQ(S_OK, graph_->QueryInterface(IID_IMediaSeeking, (void**)&seeking_));
    EXPECT_EQ(S_OK, graph_->QueryInterface(IID_IMediaEventEx, (void**)&events_));
    EXPECT_EQ(S_OK, graph_->QueryInterface(IID_IBasicAudio, (void**)&audio_));
    // The graph keeps itself alive through these; one reference each is enough here.
    control_->Release();
    seeking_->Release();
    events_->Release();
    audio_->Release();
    return hr;
  }

  // Mixes `seconds` of sound in steps of 10 ms, letting the decoder catch up before each.
  std::vector<int16_t> Mix(double seconds) {
    DWORD total = (DWORD)std::lround(seconds * 44100);
    std::vector<int16_t> out(total * 2);
    for (DWORD done = 0; done < total;) {
      DWORD n = std::min<DWORD>(441, total - done);
      DShow_WaitDecoder(graph_, 2000);
      EXPECT_EQ(DS_OK, DSound_MixOffline(sound_, out.data() + done * 2, n));
      done += n;
    }
    mixed_ += total;
    return out;
  }

  std::vector<uint32_t> BackBuffer() {
    std::vector<uint32_t> px((size_t)kClientW * kClientH);
    UINT w = 0, h = 0;
    EXPECT_TRUE(D3D9_ReadBackBuffer(dev_, px.data(), &w, &h));
    return px;
  }
  // Presents what is due and reads the counter shown in the rectangle.
  int Shown(int x = 0, int y = 0, int w = kClientW, int h = kClientH) {
    DShow_PresentNow();
    std::vector<uint32_t> px = BackBuffer();
    return ClipPicture_ReadCounter(px.data(), kClientW, x, y, w, h);
  }
  bool Event(LONG* code, LONG timeout) {
    LONG_PTR p1, p2;
    return events_->GetEvent(code, &p1, &p2, timeout) == S_OK;
  }

  static std::string* dir_;
  IDirectSound8* sound_ = nullptr;
  HWND window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  IGraphBuilder* graph_ = nullptr;
  IVMRWindowlessControl9* windowless_ = nullptr;
  IMediaControl* control_ = nullptr;
  IMediaSeeking* seeking_ = nullptr;
  IMediaEventEx* events_ = nullptr;
  IBasicAudio* audio_ = nullptr;
  DWORD mixed_ = 0;
};
std::string* GraphTest::dir_ = nullptr;

int Peak(const std::vector<int16_t>& pcm, size_t from = 0) {
  int peak = 0;
  for (size_t i = from; i < pcm.size(); ++i) peak = std::max(peak, std::abs((int)pcm[i]));
  return peak;
}

// Sign changes of the left channel.
int Crossings(const std::vector<int16_t>& pcm) {
  int n = 0;
  for (size_t i = 2; i < pcm.size(); i += 2) n += (pcm[i - 2] < 0) != (pcm[i] < 0);
  return n;
}

TEST_F(GraphTest, PlaysPicturesAtTheirTimesWithTheSoundAndCompletes) {
  ASSERT_EQ(S_OK, Open(*dir_ + "/clip.avi", true));
  ASSERT_EQ(S_OK, events_->SetNotifyWindow((OAHWND)window_, kGraphNotify, 0));
  LONGLONG duration = 0;
  EXPECT_EQ(S_OK, seeking_->GetDuration(&duration));
  EXPECT_NEAR(2.0, duration / 1e7, 0.01);
  ASSERT_EQ(S_OK, control_->Run());
  std::vector<int16_t> all;
  // Picture k is due from k/10 s to (k+1)/10 s; look in the middle of each.
  auto part = Mix(0.05);
  all.insert(all.end(), part.begin(), part.end());
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(k, Shown()) << "at " << (k + 0.5) / 10 << " s";
    if (k < 19) {
      part = Mix(0.1);
      all.insert(all.end(), part.begin(), part.end());
    }
  }
  LONG code = 0;
  EXPECT_FALSE(Event(&code, 0)) << "no event before the end";
  part = Mix(0.1);  // to 2.05 s: the sound has played out
  all.insert(all.end(), part.begin(), part.end());
  ASSERT_TRUE(Event(&code, 2000));
  EXPECT_EQ(EC_COMPLETE, code);
  EXPECT_FALSE(Event(&code, 0)) << "one EC_COMPLETE";
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, window_, kGraphNotify, kGraphNotify, PM_REMOVE));
  EXPECT_EQ(0u, m.wParam);

  // The tone: half scale, 440 Hz over the 2 s (880 sign changes a second), then silence.
  std::vector<int16_t> tone(all.begin(), all.begin() + 88200 * 2);
  EXPECT_NEAR(16384, Peak(tone), 200);
  EXPECT_NEAR(1760, Crossings(tone), 8);
  EXPECT_EQ(0, Peak(all, 88200 * 2));
  EXPECT_EQ(20, DShow_PresentedCount(graph_));
}

TEST_F(GraphTest, StopHoldsTheClockAndSeekingRestartsThePictures) {
  ASSERT_EQ(S_OK, Open(*dir_ + "/clip.avi", true));
  ASSERT_EQ(S_OK, control_->Run());
  Mix(0.55);
  EXPECT_EQ(5, Shown());
  ASSERT_EQ(S_OK, control_->Stop());
  OAFilterState state = -1;
  EXPECT_EQ(S_OK, control_->GetState(0, &state));
  EXPECT_EQ(State_Stopped, state);
  EXPECT_EQ(0, Peak(Mix(0.3))) << "a stopped graph plays no sound";
  LONGLONG position = 0;
  EXPECT_EQ(S_OK, seeking_->GetCurrentPosition(&position));
  EXPECT_EQ(5500000, position);
  ASSERT_EQ(S_OK, control_->Run());
  EXPECT_GT(Peak(Mix(0.1)), 10000);
  EXPECT_EQ(6, Shown());

  LONGLONG start = 0;
  ASSERT_EQ(S_OK, seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
  Mix(0.05);
  EXPECT_EQ(0, Shown());
  LONGLONG to = 12500000;  // 1.25 s: picture 12 is on screen
  ASSERT_EQ(S_OK, seeking_->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
  Mix(0.02);
  EXPECT_EQ(12, Shown());
  // The sound goes on from the new position: its phase at 1.27 s.
  std::vector<int16_t> next = Mix(0.01);
  double expected = 0.5 * 32767 * std::sin(2 * M_PI * 440 * (1.27 * 44100) / 44100);
  EXPECT_NEAR(expected, next[0], 400);
}

TEST_F(GraphTest, VolumeAttenuatesTheSound) {
  ASSERT_EQ(S_OK, Open(*dir_ + "/clip.avi", true));
  ASSERT_EQ(S_OK, audio_->put_Volume(-2000));  // -20 dB: a tenth
  LONG volume = 0;
  EXPECT_EQ(S_OK, audio_->get_Volume(&volume));
  EXPECT_EQ(-2000, volume);
  EXPECT_EQ(E_INVALIDARG, audio_->put_Volume(1));
  EXPECT_EQ(E_INVALIDARG, audio_->put_Volume(-10001));
  ASSERT_EQ(S_OK, control_->Run());
  EXPECT_NEAR(1638, Peak(Mix(0.2)), 40);
  ASSERT_EQ(S_OK, audio_->put_Volume(-10000));
  EXPECT_EQ(0, Peak(Mix(0.2)));
}

// Widths that are no multiple of the converter's block of pixels (its last row runs on past the
// picture): the pictures come out whole and counted, through a graph and played through.
TEST_F(GraphTest, PicturesOfOddWidthsPlay) {
  for (int width : {30, 46}) {
    SCOPED_TRACE(width);
    CLIP_DESC desc = TestClip();
    desc.width = width;
    desc.height = 40;
    desc.frames = 3;
    const std::string path = *dir_ + "/odd.avi";
    std::string error;
    ASSERT_TRUE(Clip_Write(path.c_str(), desc, &error)) << error;
    const std::vector<uint8_t> bytes = ReadAll(path);
    EXPECT_EQ(S_OK, DShow_DecodeMemory(bytes.data(), bytes.size()));
    ASSERT_EQ(S_OK, Open(path, true));
    ASSERT_EQ(S_OK, control_->Run());
    Mix(0.15);
    EXPECT_EQ(1, Shown());
    graph_->Release();
    graph_ = nullptr;
  }
}

// A damaged header naming 33562432 samples a second: the sound is left out (its converter
// would take seconds to build and hold nothing audible), the pictures play, and the clip plays
// through at once.
TEST_F(GraphTest, ASoundAtARateNoConverterTakesIsLeftOut) {
  std::vector<uint8_t> bytes = SmallClip(32, 24, 4, 2);
  // The sound's format record: PCM, two channels, 8000 samples a second.
  const uint8_t format[8] = {1, 0, 2, 0, 0x40, 0x1F, 0, 0};
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(format), std::end(format));
  ASSERT_NE(at, bytes.end());
  const uint8_t fast[4] = {0x40, 0x1F, 0x00, 0x02};  // 0x02001F40
  std::copy(std::begin(fast), std::end(fast), at + 4);
  const std::string path = *dir_ + "/fast.avi";
  WriteAll(path, bytes);
  ASSERT_EQ(S_OK, Open(path, true));
  EXPECT_EQ(E_NOTIMPL, audio_->put_Volume(-2000)) << "no sound rendered";
  EXPECT_EQ(S_OK, DShow_DecodeMemory(bytes.data(), bytes.size()));
}

TEST_F(GraphTest, VideoWindowIsARectangleOfTheOwnersClientArea) {
  ASSERT_EQ(S_OK, Open(*dir_ + "/clip.avi", false));
  IVideoWindow* vw = nullptr;
  ASSERT_EQ(S_OK, graph_->QueryInterface(IID_IVideoWindow, (void**)&vw));
  IBasicVideo* bv = nullptr;
  ASSERT_EQ(S_OK, graph_->QueryInterface(IID_IBasicVideo, (void**)&bv));
  LONG w = 0, h = 0;
  EXPECT_EQ(S_OK, bv->GetVideoSize(&w, &h));
  EXPECT_EQ(160, w);
  EXPECT_EQ(120, h);
  ASSERT_EQ(S_OK, vw->put_Owner((OAHWND)window_));
  ASSERT_EQ(S_OK, vw->SetWindowPosition(80, 60, 160, 120));
  LONG l, t;
  EXPECT_EQ(S_OK, vw->GetWindowPosition(&l, &t, &w, &h));
  EXPECT_EQ((std::vector<LONG>{80, 60, 160, 120}), (std::vector<LONG>{l, t, w, h}));
  ASSERT_EQ(S_OK, control_->Run());
  Mix(0.35);
  EXPECT_EQ(3, Shown(80, 60, 160, 120));
  std::vector<uint32_t> px = BackBuffer();
  EXPECT_EQ(0xFF000000u, px[10 * kClientW + 10]) << "black outside the video";
  // The red corner at the video's bottom left, the green one at its bottom right: upright.
  uint32_t red = px[(60 + 115) * kClientW + 85], green = px[(60 + 115) * kClientW + 235];
  EXPECT_GT((red >> 16) & 255, 200u);
  EXPECT_LT((red >> 8) & 255, 60u);
  EXPECT_GT((green >> 8) & 255, 200u);
  EXPECT_LT((green >> 16) & 255, 60u);

  // Full-screen mode covers the whole client area; a hidden window shows nothing new.
  ASSERT_EQ(S_OK, vw->put_FullScreenMode(-1));
  Mix(0.1);
  EXPECT_EQ(4, Shown());
  int presented = DShow_PresentedCount(graph_);
  ASSERT_EQ(S_OK, vw->put_Visible(0));
  Mix(0.1);
  DShow_PresentNow();
  EXPECT_EQ(presented, DShow_PresentedCount(graph_));
  vw->Release();
  bv->Release();
}

TEST_F(GraphTest, TheEventPumpOfTheWindowLayerShowsThePictures) {
  ASSERT_EQ(S_OK, Open(*dir_ + "/clip.avi", true));
  ASSERT_EQ(S_OK, control_->Run());
  Mix(0.25);
  Win32_PumpEvents();
  std::vector<uint32_t> px = BackBuffer();
  EXPECT_EQ(2, ClipPicture_ReadCounter(px.data(), kClientW, 0, 0, kClientW, kClientH));
}

TEST_F(GraphTest, ATruncatedClipPlaysWhatItHasAndCompletes) {
  std::vector<uint8_t> bytes = ReadAll(*dir_ + "/clip.avi");
  bytes.resize(bytes.size() * 6 / 10);
  WriteAll(*dir_ + "/cut.avi", bytes);
  ASSERT_EQ(S_OK, Open(*dir_ + "/cut.avi", true));
  ASSERT_EQ(S_OK, control_->Run());
  LONG code = 0;
  bool complete = false;
  for (int i = 0; i < 30 && !complete; ++i) {
    Mix(0.1);
    complete = Event(&code, 50);
  }
  ASSERT_TRUE(complete) << "within 3 s";
  EXPECT_EQ(EC_COMPLETE, code);
  EXPECT_LT(mixed_, 44100u * 2) << "before the whole clip's length";
}

// Files that do not open: each fails RenderFile with its code and leaves no graph behind.
TEST_F(GraphTest, RefusesFilesThatCannotBePlayed) {
  const std::string good = *dir_ + "/clip.avi";
  std::vector<uint8_t> bytes = ReadAll(good);
  std::vector<uint8_t> unknown = bytes;
  // Both places that name the video codec (stream header and format) get a name no decoder has.
  for (size_t i = 0; i + 4 <= unknown.size(); ++i)
    if (std::memcmp(&unknown[i], "FMP4", 4) == 0) std::memcpy(&unknown[i], "QQQQ", 4);
  WriteAll(*dir_ + "/unknown.avi", unknown);
  WriteAll(*dir_ + "/empty.avi", {});
  WriteAll(*dir_ + "/head.avi", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 600));
  WriteAll(*dir_ + "/text.avi", std::vector<uint8_t>(4000, 'x'));
  struct Case {
    const char* name;
    HRESULT expected;
  } cases[] = {
      {"missing.avi", VFW_E_NOT_FOUND},
      {"empty.avi", VFW_E_UNKNOWN_FILE_TYPE},
      {"text.avi", VFW_E_UNKNOWN_FILE_TYPE},
      {"head.avi", 0},  // any failure
      {"unknown.avi", VFW_E_UNSUPPORTED_STREAM},
  };
  for (const Case& c : cases) {
    std::string path = *dir_ + "/" + c.name;
    HRESULT probed = DShow_ProbeFile(path.c_str());
    HRESULT rendered = Open(path, false);
    EXPECT_TRUE(FAILED(rendered)) << c.name;
    EXPECT_EQ(probed, rendered) << c.name;
    if (c.expected) {
      EXPECT_EQ(c.expected, rendered) << c.name;
    }
    IMediaControl* control = nullptr;
    ASSERT_EQ(S_OK, graph_->QueryInterface(IID_IMediaControl, (void**)&control));
    EXPECT_EQ(VFW_E_WRONG_STATE, control->Run()) << c.name;
    control->Release();
    graph_->Release();
    graph_ = nullptr;
  }
  EXPECT_EQ(S_OK, DShow_ProbeFile(good.c_str()));
}

// Damaged copies of a small clip, cut short or with bytes changed, through the opening road:
// each opens or is refused, and nothing reads or writes outside its buffers (AddressSanitizer).
TEST(GraphFuzz, DamagedClipsOpenOrFailCleanly) {
  const std::vector<uint8_t> clip = SmallClip(64, 48, 4, 1);
  ASSERT_EQ(S_OK, DShow_ProbeMemory(clip.data(), clip.size()));
  std::mt19937 rng(1234);
  int opened = 0;
  for (int i = 0; i < 300; ++i) {
    const std::vector<uint8_t> copy = Damaged(clip, i, rng);
    HRESULT hr = DShow_ProbeMemory(copy.data(), copy.size());
    EXPECT_TRUE(hr == S_OK || FAILED(hr));
    opened += hr == S_OK;
  }
  EXPECT_GT(opened, 0);
  EXPECT_LT(opened, 300);
}

// The same clip played through at once as a graph's decoder plays it (every picture and sound
// frame converted), whole and damaged: a clip that opens plays to its end, one that does not
// answers as the opening does, and nothing reads or writes outside its buffers.
TEST(GraphFuzz, DamagedClipsPlayThroughOrFailCleanly) {
  const std::vector<uint8_t> clip = SmallClip(32, 24, 6, 2);
  EXPECT_EQ(S_OK, DShow_DecodeMemory(clip.data(), clip.size()));
  const std::vector<uint8_t> text(4000, 'x');
  EXPECT_EQ(DShow_ProbeMemory(text.data(), text.size()), DShow_DecodeMemory(text.data(), text.size()));
  std::mt19937 rng(99);
  int played = 0;
  for (int i = 0; i < 100; ++i) {
    const std::vector<uint8_t> copy = Damaged(clip, i, rng);
    const HRESULT probed = DShow_ProbeMemory(copy.data(), copy.size());
    const HRESULT hr = DShow_DecodeMemory(copy.data(), copy.size());
    if (FAILED(probed)) EXPECT_EQ(hr, probed) << i;
    played += hr == S_OK;
  }
  EXPECT_GT(played, 0);
}

// A 33-byte file whose info list names a tag of 1.3 GB: refused without the reader taking (and
// clearing) that much memory first, as it did before the libraries' blocks were bounded.
TEST(GraphFuzz, SizesNamedByATinyFileAreNotAllocated) {
  std::vector<uint8_t> avi;
  auto text = [&](const char* t) { avi.insert(avi.end(), t, t + 4); };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) avi.push_back((uint8_t)(v >> (8 * i)));
  };
  text("RIFF");
  u32(25);  // the rest of the file
  text("AVI ");
  text("LIST");
  u32(0x50000000);
  text("INFO");
  text("INAM");
  u32(0x4E000000);
  avi.push_back('x');
  ASSERT_EQ(avi.size(), 33u);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_TRUE(FAILED(DShow_ProbeMemory(avi.data(), avi.size())));
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "KiB more at the peak";
}

}  // namespace
