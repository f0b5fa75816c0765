// The message window's picture on the software renderer: the translucent band, the bright text
// with the speaker's colour, the grey of an old page, the face picture at the bottom-left
// corner that pushes the text right, and a closed window that changes nothing.
#include "script/message_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/plane.h"
#include "platform/d3d9/d3d9_control.h"
#include "script/backlog.h"
#include "support/image_builder.h"
#include "support/story_fixture.h"

using storytest::Sjis;
using storytest::StoryEnv;

namespace {

constexpr uint32_t kBackground = 0xFF404040u;

struct Picture {
  std::vector<uint32_t> px;
  UINT w = 0, h = 0;
  uint32_t At(int x, int y) const { return px[(size_t)y * w + (size_t)x]; }
  static int R(uint32_t c) { return (int)(c >> 16) & 0xFF; }
  static int G(uint32_t c) { return (int)(c >> 8) & 0xFF; }
  static int B(uint32_t c) { return (int)c & 0xFF; }
  // Pixels of the rectangle for which the test holds.
  template <class F>
  int Count(int x0, int y0, int x1, int y1, F test) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(At(x, y)) ? 1 : 0;
    return n;
  }
  int Brightest(int x0, int y0, int x1, int y1) const {
    int m = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) m = std::max(m, std::min({R(At(x, y)), G(At(x, y)), B(At(x, y))}));
    return m;
  }
};

bool White(uint32_t c) { return Picture::R(c) >= 0xE0 && Picture::G(c) >= 0xE0 && Picture::B(c) >= 0xE0; }
bool SpeakerCyan(uint32_t c) { return Picture::B(c) >= 0xE0 && Picture::G(c) >= 0xD0 && Picture::R(c) < 0xA0; }

class MessageWindowPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    storytest::StoryOptions o;
    o.device = true;
    env_ = std::make_unique<StoryEnv>(o);
    ASSERT_NE(D3D_GetDevice(), nullptr);
    MsgWindowVisible = 1;
    MsgWindowFade = 0;
  }
  void TearDown() override { env_.reset(); }

  // The window drawn over a plain grey screen.
  Picture Draw() {
    IDirect3DDevice9* dev = D3D_GetDevice();
    MsgBack_Ensure();
    MsgWindow_Refresh();
    if (FacePlane) FacePlane->Update(0);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    dev->BeginScene();
    Adv_Set2DStates();
    MsgWindow_Draw();
    dev->EndScene();
    Picture p;
    p.px.resize(800 * 600);
    EXPECT_TRUE(D3D9_ReadBackBuffer(dev, p.px.data(), &p.w, &p.h));
    return p;
  }
  std::unique_ptr<StoryEnv> env_;
};

TEST_F(MessageWindowPicture, BandSpeakerAndTextOverTheScene) {
  std::strcpy(SpeakerName, Sjis("ミナ").c_str());
  ShowMessageText(Sjis("あいうえおかきくけこ").c_str());
  ASSERT_EQ(MsgLine, 2);
  Picture p = Draw();
  ASSERT_EQ(p.w, 800u);
  // Above the band the scene is untouched; the solid band halves it (WndColor 0x80000000).
  EXPECT_EQ(p.At(400, 300), kBackground);
  EXPECT_NEAR(Picture::R(p.At(780, 590)), 0x40 * 127 / 255, 2);
  EXPECT_NEAR(Picture::R(p.At(780, 440)), 0x40 * 127 / 255, 2);
  // The speaker line (x 39, y 13 of the text picture, shown from y 429) in its colour...
  EXPECT_GT(p.Count(39, 429 + 13, 39 + 60, 429 + 13 + 28, SpeakerCyan), 20);
  EXPECT_EQ(p.Count(39, 429 + 13, 39 + 60, 429 + 13 + 28, White), 0);
  // ...and the text line below it (y 51) in white, after the indent of one character.
  EXPECT_GT(p.Count(26 + 26, 429 + 51, 26 + 26 + 260, 429 + 51 + 28, White), 60);
  EXPECT_EQ(p.Count(0, 429 + 51, 26 + 20, 429 + 51 + 28, White), 0) << "the indent";
  EXPECT_EQ(p.Count(26 + 26 + 270, 429 + 51, 800, 429 + 51 + 28, White), 0) << "ten characters, no more";
  EXPECT_EQ(p.Count(0, 429 + 89, 800, 600, White), 0) << "no third line";
}

TEST_F(MessageWindowPicture, ClosedWindowLeavesTheSceneAsItWas) {
  ShowMessageText(Sjis("あいう").c_str());
  MsgWindowVisible = 0;
  MsgWindowFade = 0;
  Picture p = Draw();
  EXPECT_EQ(p.Count(0, 0, 800, 600, [](uint32_t c) { return (c | 0xFF000000u) != kBackground; }), 0);
}

TEST_F(MessageWindowPicture, OldPageOfTheBacklogIsGrey) {
  Backlog& b = GetBacklog();
  ShowMessageText(Sjis("いち").c_str());
  MsgLine = -1;
  ShowMessageText(Sjis("にい").c_str());
  ClickWait = 1;
  b.ScrollBack();
  b.ShowCurrent();
  ASSERT_TRUE(b.IsBrowsing());
  Picture p = Draw();
  const int bright = p.Brightest(26, 429 + 13, 200, 429 + 13 + 28);
  EXPECT_NEAR(bright, 0xC0, 8) << "grey text of an old page";
}

TEST_F(MessageWindowPicture, FacePictureStandsInTheCornerAndPushesTheTextRight) {
  const std::vector<uint32_t> red(64 * 100, 0xFFFF0000u);
  env_->WriteFile("bmp/face.png", BuildPng(64, 100, red, PngKind::kRgba));
  SetFacePicture("face");
  ASSERT_NE(FacePlane, nullptr);
  EXPECT_STREQ(FacePlane->GetName(nullptr), "face.png");
  ShowMessageText(Sjis("あいう").c_str());
  EXPECT_EQ(GetBacklog().Entries().front().face, "face.png");
  Picture p = Draw();
  EXPECT_EQ(p.At(30, 560) | 0xFF000000u, 0xFFFF0000u) << "the face stands on the bottom-left corner";
  EXPECT_EQ(p.At(30, 490) | 0xFF000000u, p.At(100, 490) | 0xFF000000u) << "100 pixels tall";
  EXPECT_EQ(p.At(70, 560) | 0xFF000000u, p.At(150, 560) | 0xFF000000u) << "64 pixels wide";
  EXPECT_EQ(p.Count(0, 429 + 13, 234 + 20, 429 + 13 + 28, White), 0) << "the text starts at x 234";
  EXPECT_GT(p.Count(234 + 26, 429 + 13, 234 + 26 + 80, 429 + 13 + 28, White), 20);
  // "*" removes the face; so does a picture that does not load.
  SetFacePicture("*");
  EXPECT_EQ(FacePlane, nullptr);
  SetFacePicture("face");
  SetFacePicture("missing");
  EXPECT_EQ(FacePlane, nullptr);
}

}  // namespace
