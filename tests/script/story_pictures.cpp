// The story pictures on the software renderer: pictures and captures the right way up, the
// cross-fade's arithmetic and its halfway mix, the BASE transform with each easing and its
// bake, the quake's offsets, the kept copy of BASE, standing characters in their slots with
// their winks, the movie command holding the script until the movie has ended, and the system
// command that draws the scene into BASE.
#include "script/story_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "device/movie.h"
#include "device/plane.h"
#include "device/texture.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/dshow/clip_writer.h"
#include "platform/win32/crt.h"
#include "script/script_machine.h"
#include "sprite/isprite.h"
#include "support/image_builder.h"
#include "support/sprite_builder.h"
#include "support/story_fixture.h"

using storytest::StoryEnv;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

int R(uint32_t c) { return (int)(c >> 16) & 0xFF; }
int G(uint32_t c) { return (int)(c >> 8) & 0xFF; }
int B(uint32_t c) { return (int)c & 0xFF; }

struct Picture {
  std::vector<uint32_t> px;
  UINT w = 0, h = 0;
  uint32_t At(int x, int y) const { return px[(size_t)y * w + (size_t)x] | 0xFF000000u; }
};

// An 800x600 picture: top half `top`, bottom half `bottom`.
std::vector<uint32_t> Halves(uint32_t top, uint32_t bottom) {
  std::vector<uint32_t> px(800 * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) px[(size_t)y * 800 + x] = y < 300 ? top : bottom;
  return px;
}

// An 800x600 black picture with a white column from x0 to x1.
std::vector<uint32_t> Column(int x0, int x1) {
  std::vector<uint32_t> px(800 * 600, kBlack);
  for (int y = 0; y < 600; ++y)
    for (int x = x0; x < x1; ++x) px[(size_t)y * 800 + x] = kWhite;
  return px;
}

class StoryPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    storytest::StoryOptions o;
    o.device = true;
    env_ = std::make_unique<StoryEnv>(o);
    ASSERT_NE(D3D_GetDevice(), nullptr);
    StoryPictures_Reset();
  }
  void TearDown() override {
    ResetScript();
    Adv_ClearPictures(1);
    StoryPictures_Reset();
    QuakeTime = QuakeDuration = 0;
    BaseMoveEase = 0;
    env_.reset();
  }
  void WritePicture(const std::string& name, const std::vector<uint32_t>& px) {
    env_->WriteFile("bmp/" + name + ".png", BuildPng(800, 600, px, PngKind::kRgb));
  }
  // One frame of the program as far as the story needs it: the planes' and sprites' updates,
  // then the story frame inside a scene.
  void Frame(int ms = 20) {
    D3D_UpdatePlanes(ms / 1000.0);
    ISprite_UpdateAll(ms);
    IDirect3DDevice9* dev = D3D_GetDevice();
    dev->BeginScene();
    env_->Frame(ms);
    dev->EndScene();
  }
  void Frames(int n, int ms = 20) {
    for (int i = 0; i < n; ++i) Frame(ms);
  }
  Picture Screen() {
    Picture p;
    p.px.resize(800 * 600);
    EXPECT_TRUE(D3D9_ReadBackBuffer(D3D_GetDevice(), p.px.data(), &p.w, &p.h));
    return p;
  }
  // Level 0 of a plane's texture, 800 pixels wide rows.
  static Picture Texture(D3DPlane* plane) {
    Picture p;
    p.w = plane->GetTexture()->GetWidth();
    p.h = plane->GetTexture()->GetHeight();
    p.px.resize((size_t)p.w * p.h);
    IDirect3DSurface9* level = nullptr;
    plane->GetTexture()->GetTexture()->GetSurfaceLevel(0, &level);
    EXPECT_TRUE(D3D9_ReadSurface(level, nullptr, p.px.data()));
    level->Release();
    return p;
  }
  std::unique_ptr<StoryEnv> env_;
};

}  // namespace

TEST_F(StoryPictures, NothingToShowIsBlack) {
  ASSERT_TRUE(env_->Start("story", ".label top\n  push int 100\n  cmd 6 1\n  pop\n  end\n"));
  Frame();
  Picture p = Screen();
  EXPECT_EQ(p.At(10, 10), kBlack);
  EXPECT_EQ(p.At(790, 590), kBlack);
}

TEST_F(StoryPictures, PictureAndCapturesStayTheRightWayUp) {
  WritePicture("halves", Halves(kRed, kBlue));
  ASSERT_TRUE(env_->Start("story", R"(
.label top
  push text "halves"
  cmd 3 1
  pop
  push int 100
  cmd 6 1
  pop
  end
)"));
  Frame();
  ASSERT_NE(BasePlane, nullptr);
  Picture shown = Screen();
  EXPECT_EQ(shown.At(400, 10), kRed);
  EXPECT_EQ(shown.At(400, 590), kBlue);
  EXPECT_EQ(shown.At(0, 299), kRed);
  EXPECT_EQ(shown.At(799, 300), kBlue);

  // The back buffer copied into BASE, and BASE drawn again.
  ASSERT_EQ(CaptureBase(nullptr), S_OK);
  Picture base = Texture(BasePlane);
  EXPECT_EQ(base.At(400, 10), kRed);
  EXPECT_EQ(base.At(400, 590), kBlue);
  Frame();
  Picture again = Screen();
  EXPECT_EQ(again.At(400, 299), kRed);
  EXPECT_EQ(again.At(400, 300), kBlue);

  // A capture into FADE, drawn as the backdrop when BASE is gone.
  Adv_DrawScene(0, 0.02);
  ASSERT_NE(FadePlane, nullptr);
  Picture fade = Texture(FadePlane);
  EXPECT_EQ(fade.At(400, 299), kRed);
  EXPECT_EQ(fade.At(400, 300), kBlue);
  EXPECT_EQ(fade.At(0, 0), kRed);
  BasePlane->Release();
  BasePlane = nullptr;
  Frame();
  Picture backdrop = Screen();
  EXPECT_EQ(backdrop.At(0, 299), kRed);
  EXPECT_EQ(backdrop.At(0, 300), kBlue);
}

TEST_F(StoryPictures, CrossFadeCountsDownItsAlphaAndHoldsTheScript) {
  ASSERT_EQ(CreateFade(kRed), S_OK);
  StartCrossFade(1000);
  EXPECT_EQ(BusyCount, 1);
  // A second start restarts the fade; the script still waits for one.
  StartCrossFade(1000);
  EXPECT_EQ(BusyCount, 1);
  D3D_UpdatePlanes(0.020);
  EXPECT_EQ(FadeRemainingMs, 980u);
  EXPECT_EQ(FadePlane->m_Color >> 24, 249u);  // 980 * 255 / 1000
  D3D_UpdatePlanes(0.020);
  EXPECT_EQ(FadePlane->m_Color >> 24, 244u);  // 960 * 255 / 1000
  // Skip ends it at the next update.
  SkipActive = 1;
  D3D_UpdatePlanes(0.020);
  SkipActive = 0;
  EXPECT_EQ(FadeRemainingMs, 0u);
  EXPECT_EQ(BusyCount, 0);
  EXPECT_EQ(FadePlane->m_Update, nullptr);

  // No fade starts while skipping; a FADE replaced mid-fade lets the script go on.
  SkipActive = 1;
  StartCrossFade(500);
  SkipActive = 0;
  EXPECT_EQ(BusyCount, 0);
  StartCrossFade(500);
  ASSERT_EQ(CreateFade(kBlue), S_OK);
  EXPECT_EQ(BusyCount, 0);
  // A fade of 0 ms ends at its first update, without dividing by its length.
  StartCrossFade(0);
  D3D_UpdatePlanes(0.0);
  EXPECT_EQ(BusyCount, 0);
}

TEST_F(StoryPictures, CrossFadeHalfwayMixesTheOldSceneIntoTheNew) {
  ASSERT_TRUE(env_->Start("story", R"(
.label top
  push int 255
  push int 0
  push int 0
  cmd 13 3
  pop
  push int 0
  push int 0
  push int 255
  cmd 13 3
  pop
  push int 10
  cmd 7 1
  pop
  push int 5
  push g:20
  op =
  pop
  push int 100
  cmd 6 1
  pop
  end
)"));
  Frame();  // red captured into FADE, blue BASE, the fade starts
  EXPECT_EQ(BusyCount, 1);
  Frames(24);  // 480 ms of the fade's 1000
  Frame();     // 500 ms: FADE's alpha is 127
  Picture p = Screen();
  EXPECT_NEAR(R(p.At(400, 300)), 127, 2);
  EXPECT_EQ(G(p.At(400, 300)), 0);
  EXPECT_NEAR(B(p.At(400, 300)), 128, 2);
  EXPECT_EQ(GetVar(20), 0u);
  Frames(30);
  EXPECT_EQ(Screen().At(400, 300), kBlue);
  // The script went on after the fade.
  EXPECT_EQ(BusyCount, 0);
  EXPECT_EQ(GetVar(20), 5u);
}

TEST_F(StoryPictures, TransformEasingsAtHalfTime) {
  // x from 0 to 100, alpha from 255 to 55, scale from 1 to 2, at half time.
  struct Case {
    int32_t ease;
    float x;
    int alpha;
  } cases[] = {{0, 50.0f, 155}, {kEaseSine, 29.29f, 196}, {kEaseOneMinusCos, 70.71f, 113}, {kEaseHalfCos, 50.0f, 155},
               {7, 50.0f, 155}};
  for (const Case& c : cases) {
    CreateBase(kRed);
    ASSERT_NE(BasePlane, nullptr);
    BasePosTarget[0] = 100;
    BaseAlphaTarget = 55;
    BaseScaleTarget[0] = BaseScaleTarget[1] = 2;
    BaseMoveEase = c.ease;
    BaseMoveDuration = 1.0;
    BaseMoveTime = 0.5;
    UpdateBaseTransform();
    EXPECT_NEAR(BasePlane->m_Position[0], c.x, 0.01f) << "ease " << c.ease;
    EXPECT_EQ(BasePlane->m_Position[1], 0.0f);
    // Scale and alpha take the same weight: w = 1 - x / 100.
    const float w = 1 - c.x / 100;
    EXPECT_NEAR(BasePlane->m_Scale[0], 2 - w, 0.001f);
    EXPECT_EQ((int)(BasePlane->m_Color >> 24), c.alpha);
    EXPECT_EQ(BasePosStart[0], 0.0f);  // still running: the start stays
  }
  // At its end BASE rests at the target and the start values become the targets.
  BaseMoveTime = 0;
  UpdateBaseTransform();
  EXPECT_EQ(BasePlane->m_Position[0], 100.0f);
  EXPECT_EQ(BasePosStart[0], 100.0f);
  EXPECT_EQ(BaseAlphaStart, 55);
  EXPECT_EQ(BasePlane->m_Color >> 24, 55u);
}

TEST_F(StoryPictures, TransformMovesBaseByCommandsAndBakesTheResult) {
  WritePicture("column", Column(100, 110));
  ASSERT_TRUE(env_->Start("story", R"(
.label top
  push text "column"
  cmd 3 1
  pop
  push int 6
  push int 3
  cmd 26 2
  pop
  push int 2
  push int -100
  push int 0
  cmd 26 3
  pop
  push int 8
  push int 1
  cmd 26 2
  pop
  push int 0
  push int 10
  cmd 26 2
  pop
  cmd 27 0
  pop
  push int 7
  push g:20
  op =
  pop
  push int 100
  cmd 6 1
  pop
  end
)"));
  Frame();  // the transform of 1 s starts
  EXPECT_EQ(BaseMoveDuration, 1.0);
  EXPECT_EQ(BaseBake, 1);
  Frames(25);  // 0.5 s: half way with the half-cosine easing, x 150
  Picture half = Screen();
  EXPECT_EQ(half.At(155, 300), kWhite);
  EXPECT_EQ(half.At(105, 300), kBlack);
  EXPECT_EQ(GetVar(20), 0u);  // command 27 still waits
  Frames(26);
  // The end: BASE now holds the moved picture at the origin, and the script went on.
  EXPECT_EQ(BaseMoveDuration, 0.0);
  EXPECT_EQ(BaseBake, 0);
  EXPECT_EQ(BaseBlend, 1);
  EXPECT_EQ(GetVar(20), 7u);
  ASSERT_NE(BasePlane, nullptr);
  EXPECT_EQ(BasePlane->m_Position[0], 0.0f);
  Picture baked = Texture(BasePlane);
  EXPECT_EQ(baked.At(205, 300), kWhite);
  EXPECT_EQ(baked.At(105, 300), kBlack);
  EXPECT_EQ(Screen().At(205, 10), kWhite);
}

TEST_F(StoryPictures, TransformOperationsSetTheirValues) {
  ASSERT_TRUE(env_->Start("story", R"(
.label top
  push int 1
  push int 400
  push int 300
  cmd 26 3
  pop
  push int 3
  push int 90
  cmd 26 2
  pop
  push int 4
  push float 0.5
  cmd 26 2
  pop
  push int 5
  push int 128
  cmd 26 2
  pop
  push int 7
  push int 2
  cmd 26 2
  pop
  push int 0
  push int 0
  cmd 26 2
  pop
  cmd 27 0
  pop
  push int 100
  cmd 6 1
  pop
  end
)"));
  Frame();
  ASSERT_NE(BasePlane, nullptr);  // made black by the first operation
  // The pivot keeps the picture where it was: position and centre both (400, 300).
  EXPECT_EQ(BasePlane->m_Center[0], 400.0f);
  EXPECT_EQ(BasePlane->m_Position[0], 400.0f);
  EXPECT_EQ(BasePlane->m_Position[1], 300.0f);
  // Time 0 applied the targets at once and command 27 went on.
  EXPECT_NEAR(BasePlane->m_Rotation, (float)M_PI / 2, 1e-6);
  EXPECT_EQ(BasePlane->m_Scale[0], 0.5f);
  EXPECT_EQ(BasePlane->m_Scale[1], 0.5f);
  EXPECT_EQ(BasePlane->m_Color >> 24, 128u);
  EXPECT_EQ(BasePlane->m_Filter, D3DTEXF_LINEAR);
  EXPECT_EQ(BaseBlend, kBlendAdd);
  EXPECT_EQ(WaitMs, 10000u);  // the wait after command 27 has begun
}

TEST_F(StoryPictures, QuakeShakesTheCapturedSceneByFadingAmplitudes) {
  WritePicture("column", Column(400, 401));
  ASSERT_TRUE(env_->Start("story", R"(
.label top
  push text "column"
  cmd 3 1
  pop
  push int 1
  cmd 6 1
  pop
  push int 40
  push int 20
  push int 10
  cmd 25 3
  pop
  push int 100
  cmd 6 1
  pop
  end
)"));
  Frame();       // the picture
  Frames(5, 20);  // the first wait runs out after 100 ms; the quake starts with a capture
  ASSERT_GT(QuakeTime, 0.0);
  EXPECT_EQ(QuakeDuration, 1.0);
  // The next frame runs 20 ms of the 1 s quake: amplitudes 40 * 0.98 and 20 * 0.98, truncated.
  crt_srand(77);
  const int rx = crt_rand(), ry = crt_rand();
  crt_srand(77);
  Frame();
  const int ax = 39, ay = 19;
  const int dx = rx % (2 * ax) - ax, dy = ry % (2 * ay) - ay;
  Picture p = Screen();
  // The column moved by dx. FADE then lies half a pixel off its resting place, so the point
  // sampling, at a texel's edge, may round each screen column one texel either way: the
  // white texel shows at 399 + dx, at 400 + dx or at both. Rows move alike.
  std::vector<int> white;
  for (int x = 0; x < 800; ++x)
    if (p.At(x, 300) == kWhite) white.push_back(x);
  ASSERT_FALSE(white.empty());
  for (int x : white) EXPECT_TRUE(x == 400 + dx || x == 399 + dx) << x << " for " << dx;
  EXPECT_NE(dx, 0);
  EXPECT_GE(dy, -ay);
  EXPECT_LT(dy, ay);
  // A capture during the quake takes the unshaken stack.
  Adv_DrawScene(0, 0.02);
  EXPECT_EQ(Texture(FadePlane).At(400, 300), kWhite);
  // After the quake the picture stands still again.
  Frames(60);
  EXPECT_EQ(QuakeTime, 0.0);
  Picture still = Screen();
  EXPECT_EQ(still.At(400, 300), kWhite);
  EXPECT_EQ(still.At(399, 300), kBlack);
}

TEST_F(StoryPictures, KeptCopyOfBaseComesBack) {
  ASSERT_TRUE(env_->Start("story", R"(
.label top
  cmd 32 0
  pop
  push int 255
  push int 0
  push int 0
  cmd 13 3
  pop
  cmd 31 0
  pop
  push int 0
  push int 0
  push int 255
  cmd 13 3
  pop
  cmd 32 0
  pop
  push int 100
  cmd 6 1
  pop
  end
)"));
  Frame();  // command 32 without a BASE yields
  EXPECT_EQ(BasePlane, nullptr);
  Frame();
  EXPECT_EQ(BaseBackup, nullptr);
  EXPECT_EQ(Screen().At(400, 300), kRed);
  // The blue capture stands in FADE for a cross-fade back to red.
  EXPECT_EQ(Texture(FadePlane).At(400, 300), kBlue);
}

namespace {

// A standing character: "stand" one page, "wink" two pages; no "begin".
void WriteStandSprite(StoryEnv& env, const char* name, bool winks) {
  SpriteFileData d = spritetest::SampleSprite("QJA5");
  d.animes = {spritetest::Anime("stand", "S100P0")};
  if (winks) d.animes.push_back(spritetest::Anime("wink", "S50P1S50P0"));
  env.WriteFile(std::string("sprite/") + name + ".qja", spritetest::WriteSprite(d));
  env.WriteFile("sprite/body.png", BuildPng(64, 32, PatternPixels(64, 32, true), PngKind::kRgba));
  env.WriteFile("sprite/glow.png", BuildPng(32, 32, PatternPixels(32, 32, false), PngKind::kRgb));
}

std::vector<int> StandXs() {
  std::vector<int> xs;
  for (StandSprite& s : StandList) {
    int x, y;
    s.sprite->GetPos(&x, &y);
    EXPECT_EQ(y, 600);
    xs.push_back(x);
  }
  return xs;
}

}  // namespace

TEST_F(StoryPictures, StandingCharactersTakeTheirSlots) {
  WriteStandSprite(*env_, "mina", true);
  WriteStandSprite(*env_, "rei", false);
  // Alone a character stands in the middle; the first one takes the left slot whatever slot
  // was asked, so that a character asked for the left replaces it.
  ASSERT_TRUE(Stand_Show("mina", kStandRight));
  EXPECT_EQ(StandXs(), std::vector<int>({400}));
  EXPECT_EQ(StandList.front().slot, kStandLeft);
  ASSERT_TRUE(Stand_Show("rei", kStandLeft));
  ASSERT_EQ(StandList.size(), 1u);
  EXPECT_EQ(StandList.front().slot, kStandLeft);
  EXPECT_EQ(StandXs(), std::vector<int>({400}));
  ASSERT_TRUE(Stand_Show("mina", kStandRight));  // no one on the right: added
  EXPECT_EQ(StandXs(), std::vector<int>({200, 600}));
  // Removing one leaves the other where it stands.
  ASSERT_TRUE(Stand_Show("", kStandRight));
  EXPECT_EQ(StandXs(), std::vector<int>({200}));
  ASSERT_TRUE(Stand_Show("mina", kStandRight));
  ASSERT_TRUE(Stand_Show("mina", kStandCentre));
  EXPECT_EQ(StandXs(), std::vector<int>({200, 600, 400}));
  // Slot 0 replaces the latest character and takes its slot.
  ASSERT_TRUE(Stand_Show("rei", 0));
  ASSERT_EQ(StandList.size(), 3u);
  EXPECT_EQ(StandList.back().slot, kStandCentre);
  EXPECT_EQ(StandXs(), std::vector<int>({200, 600, 400}));
  // A file that cannot be loaded changes nothing.
  EXPECT_FALSE(Stand_Show("nobody", kStandLeft));
  EXPECT_EQ(StandList.size(), 3u);
  Stand_Clear();
  EXPECT_TRUE(StandList.empty());
}

TEST_F(StoryPictures, StandingCharactersWinkEveryFewSeconds) {
  WriteStandSprite(*env_, "mina", true);
  WriteStandSprite(*env_, "rei", false);
  ASSERT_TRUE(Stand_Show("mina", kStandLeft));
  ASSERT_TRUE(Stand_Show("rei", kStandRight));
  StandSprite& mina = StandList.front();
  StandSprite& rei = StandList.back();
  EXPECT_STREQ(mina.sprite->m_AnimeName, "stand");
  // "stand" ends after 100 ms: the first wink follows at once, and the next in 2 to 5 s.
  for (int i = 0; i < 6; ++i) ISprite_UpdateAll(20);
  EXPECT_STREQ(mina.sprite->m_AnimeName, "wink");
  EXPECT_GE(mina.winkDelay, 1800u);
  EXPECT_LE(mina.winkDelay, 5000u);
  // A sprite without winks stands for good, its callbacks gone.
  EXPECT_STREQ(rei.sprite->m_AnimeName, "stand");
  EXPECT_EQ(rei.sprite->m_EndProc, nullptr);
  // Between winks the character stands; its delay counts down by the frames.
  for (int i = 0; i < 10; ++i) ISprite_UpdateAll(20);
  EXPECT_STREQ(mina.sprite->m_AnimeName, "stand");
  const uint32_t delay = mina.winkDelay;
  ISprite_UpdateAll(20);
  EXPECT_EQ(mina.winkDelay, delay - 20);
}

TEST_F(StoryPictures, StandingCharacterCommandsFadeThemIn) {
  WriteStandSprite(*env_, "mina", true);
  ASSERT_TRUE(env_->Start("story", R"(
.label top
  push text "mina"
  push int -1
  cmd 4 2
  pop
  push text "mina"
  push int -2
  cmd 30 2
  pop
  push int 100
  cmd 6 1
  pop
  end
)"));
  Frame();
  EXPECT_EQ(BusyCount, 1);  // command 4 fades in over 300 ms
  EXPECT_EQ(StandList.size(), 1u);
  Frames(17);
  EXPECT_EQ(BusyCount, 0);
  EXPECT_EQ(StandXs(), std::vector<int>({200, 600}));
  // The characters are drawn over the black scene at the bottom edge.
  Picture p = Screen();
  int lit = 0;
  for (int y = 540; y < 600; ++y)
    for (int x = 150; x < 250; ++x) lit += p.At(x, y) != kBlack;
  EXPECT_GT(lit, 100);
  EXPECT_EQ(p.At(400, 100), kBlack);
}

TEST_F(StoryPictures, MovieHoldsTheScriptUntilItEndsOrIsClicked) {
  CLIP_DESC desc;
  desc.frames = 5;
  std::string error;
  std::filesystem::create_directories(env_->Root() + "/movie");
  ASSERT_TRUE(Clip_Write((env_->Root() + "/movie/op.avi").c_str(), desc, &error)) << error;
  ASSERT_TRUE(env_->Start("story", R"(
.label top
  push int 255
  push int 0
  push int 0
  cmd 13 3
  pop
  push text "op"
  cmd 28 1
  pop
  push int 1
  push g:20
  op =
  pop
  push text "op"
  cmd 28 1
  pop
  push int 2
  push g:20
  op =
  pop
  push text "missing"
  cmd 28 1
  pop
  push int 3
  push g:20
  op =
  pop
  push int 100
  cmd 6 1
  pop
  end
)"));
  Frame();
  EXPECT_TRUE(DSMovie9_IsPlaying() || DSMovie_IsPlaying());
  EXPECT_EQ(BasePlane, nullptr);  // the movie takes the place of the pictures
  EXPECT_EQ(GetVar(20), 0u);
  // The movie's end resumes the script, which starts the second.
  StoryMovie_OnEvent(1);
  EXPECT_FALSE(DSMovie9_IsPlaying() || DSMovie_IsPlaying());
  Frame();
  EXPECT_EQ(GetVar(20), 1u);
  EXPECT_TRUE(DSMovie9_IsPlaying() || DSMovie_IsPlaying());
  // A click skips it; a movie that cannot be opened lets the script go on.
  Adv_WndProc(g_hWnd, WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(DSMovie9_IsPlaying() || DSMovie_IsPlaying());
  Frame();
  EXPECT_EQ(GetVar(20), 3u);
}

TEST_F(StoryPictures, MovieWhileSkippingPlaysNothing) {
  CLIP_DESC desc;
  desc.frames = 5;
  std::string error;
  std::filesystem::create_directories(env_->Root() + "/movie");
  ASSERT_TRUE(Clip_Write((env_->Root() + "/movie/op.avi").c_str(), desc, &error)) << error;
  WriteStandSprite(*env_, "mina", true);
  ASSERT_TRUE(env_->Start("story", R"(
.label top
  push text "mina"
  cmd 30 1
  pop
  push text "op"
  cmd 28 1
  pop
  push int 1
  push g:20
  op =
  pop
  push int 100
  cmd 6 1
  pop
  end
)"));
  SkipMode = 1;
  Frame();
  EXPECT_FALSE(DSMovie9_IsPlaying() || DSMovie_IsPlaying());
  EXPECT_TRUE(StandList.empty());
  EXPECT_EQ(GetVar(20), 1u);
}

// System sub-command 3 draws the story scene and copies it into BASE: the standing characters
// become part of the picture and leave their list, and the scene looks the same afterwards.
TEST_F(StoryPictures, SceneIntoBaseKeepsTheCharactersInThePicture) {
  WritePicture("halves", Halves(kRed, kBlue));
  WriteStandSprite(*env_, "mina", false);
  ASSERT_TRUE(env_->Start("story", R"(
.label top
  push text "halves"
  cmd 3 1
  pop
  push text "mina"
  push int -1
  cmd 30 2
  pop
  push int 2
  cmd 6 1
  pop
  push int 3
  cmd 0 1
  pop
  push int 100
  cmd 6 1
  pop
  end
)"));
  Frame();
  ASSERT_EQ(StandList.size(), 1u);
  auto characterPixels = [](const Picture& p) {
    int n = 0;  // the character stands alone in the middle, at the bottom edge
    for (int y = 560; y < 600; ++y)
      for (int x = 350; x < 450; ++x) n += p.At(x, y) != kBlue;
    return n;
  };
  const int shown = characterPixels(Screen());
  ASSERT_GT(shown, 100);
  Frames(15);  // the 200 ms wait, then the sub-command
  EXPECT_TRUE(StandList.empty());
  ASSERT_NE(BasePlane, nullptr);
  const Picture base = Texture(BasePlane);
  EXPECT_EQ(base.At(400, 10), kRed);
  EXPECT_EQ(base.At(10, 590), kBlue);
  EXPECT_EQ(characterPixels(base), shown) << "the character is in BASE now";
  Frame();
  EXPECT_EQ(characterPixels(Screen()), shown);
}
