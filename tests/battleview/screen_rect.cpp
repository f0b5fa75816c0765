// Screen rectangles: a colour rectangle's corners, and a frame of nine pieces drawn from
// pictures whose pieces each have a colour of their own: a 16-pixel border of edges and
// corners, a centre that repeats with the period of its picture (also for pictures whose sides
// are not powers of two), and a missing edge picture.
#include "battleview/hud/screen_rect.h"

#include <string>

#include "battle_test_env.h"
#include "support/image_builder.h"

using namespace battletest;

namespace {

TEST(ColorRect, CornersAndVertices) {
  const uint32_t colours[4] = {0xA0000000u, 0xA0000000u, 0xA0112233u, 0xFF445566u};
  COLORRECT r(FRECT(10, 20, 110, 70), colours);
  const COLORVERTEX* v = r.GetVertices();
  EXPECT_EQ(9.5f, v[0].x);
  EXPECT_EQ(19.5f, v[0].y);
  EXPECT_EQ(109.5f, v[1].x);
  EXPECT_EQ(69.5f, v[3].y);
  EXPECT_EQ(1.0f, v[2].z);
  EXPECT_EQ(1.0f, v[2].rhw);
  r.SetCornerAlpha(1, 0x50);
  EXPECT_EQ(0x50000000u, r.GetCornerColor(1));
  EXPECT_EQ(0x50000000u, v[1].color);
  EXPECT_EQ(0xA0000000u, r.GetCornerColor(0));
  EXPECT_EQ(0xA0112233u, r.GetCornerColor(2));
  r.SetCornerColor(4, 0x12345678u);
  r.SetCornerColor(-1, 0x12345678u);
  for (int i = 0; i < 4; ++i) EXPECT_NE(0x12345678u, r.GetCornerColor(i));
  EXPECT_EQ(0u, r.GetCornerColor(4));
  r.SetAlpha(0x80);
  EXPECT_EQ(0x80445566u, v[3].color);
  r.SetColor(0xFF00FF00u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0xFF00FF00u, v[i].color);
  COLORRECT plain;
  EXPECT_EQ(0xFFFFFFFFu, plain.GetCornerColor(3));
}

// Piece colours of the test pictures.
constexpr uint32_t kStripeA = 0x102030, kStripeB = 0x405060;
constexpr uint32_t kLeft = 0x00FF00, kRight = 0x0000FF;
constexpr uint32_t kTop = 0xFFFF00, kBottom = 0x00FFFF;
constexpr uint32_t kCorner[4] = {0xFF0000, 0xFF00FF, 0x808000, 0x008080};

class FrameRect : public BattleEnv {
 protected:
  FrameRect() : BattleEnv(true) {}
  template <typename Colour>
  void WritePicture(const std::string& name, uint32_t w, uint32_t h, Colour colour) {
    std::vector<uint32_t> px((size_t)w * h);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) px[(size_t)y * w + x] = 0xFF000000u | colour(x, y);
    folder_->Write("bmp/" + name + ".png", BuildPng(w, h, px, PngKind::kRgb));
  }
  // frame0: vertical stripes `stripe` wide, two of them; frame1: left half and right half;
  // frame2: top half and bottom half; frame3: four quarters. frame1 to frame3 are `side`
  // square, at least twice the corner size, so that the pieces taken from the far side show.
  void WriteFrames(bool withEdges, uint32_t stripe = 4, uint32_t side = 32) {
    stripe_ = stripe;
    const uint32_t half = side / 2;
    WritePicture("frame0", 2 * stripe, 2 * stripe, [=](uint32_t x, uint32_t) { return x < stripe ? kStripeA : kStripeB; });
    if (withEdges) WritePicture("frame1", side, side, [=](uint32_t x, uint32_t) { return x < half ? kLeft : kRight; });
    WritePicture("frame2", side, side, [=](uint32_t, uint32_t y) { return y < half ? kTop : kBottom; });
    WritePicture("frame3", side, side, [=](uint32_t x, uint32_t y) { return kCorner[(y < half ? 0 : 2) + (x < half ? 0 : 1)]; });
  }
  void DrawFrame() {
    FRAMERECT frame(FRECT(4, 480, 480, 596));
    TestBoard* board = new TestBoard(battle_, [&] { EXPECT_TRUE(frame.Draw()); });
    ASSERT_TRUE(board->Start());
    Draw();
    board->Release();
    // Wrapping was for the frame only.
    DWORD address = 0;
    dev_->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ((DWORD)D3DTADDRESS_CLAMP, address);
  }
  // The centre's stripe at a screen column: the picture starts at the frame's left.
  uint32_t Stripe(int x) const { return (uint32_t)(x - 4) % (2 * stripe_) < stripe_ ? kStripeA : kStripeB; }
  // Corners 16 x 16 from the four quarters, edges 16 wide between them, and the centre
  // repeating frame0 with its period.
  void ExpectBorderAroundTheCentre() {
    EXPECT_TRUE(Area(4, 480, 20, 496, kCorner[0]));
    EXPECT_TRUE(Area(464, 480, 480, 496, kCorner[1]));
    EXPECT_TRUE(Area(4, 580, 20, 596, kCorner[2]));
    EXPECT_TRUE(Area(464, 580, 480, 596, kCorner[3]));
    EXPECT_TRUE(Area(4, 496, 20, 580, kLeft));
    EXPECT_TRUE(Area(464, 496, 480, 580, kRight));
    EXPECT_TRUE(Area(20, 480, 464, 496, kTop));
    EXPECT_TRUE(Area(20, 580, 464, 596, kBottom));
    for (int x = 20; x < 464; ++x) ASSERT_EQ(Stripe(x), At(x, 540)) << x;
  }
  uint32_t stripe_ = 4;
};

TEST_F(FrameRect, ASixteenPixelBorderAroundARepeatingCentre) {
  WriteFrames(true);
  DrawFrame();
  ExpectBorderAroundTheCentre();
  // Nothing outside.
  EXPECT_EQ(0u, At(3, 540));
  EXPECT_EQ(0u, At(480, 540));
  EXPECT_EQ(0u, At(240, 479));
}

// Pictures whose sides are not powers of two: a centre of two 5-pixel stripes repeating every
// 10 pixels, and 40 x 40 edge and corner pictures whose far halves give the right and bottom
// pieces.
TEST_F(FrameRect, PicturesWhoseSidesAreNotPowersOfTwoGiveTheSameBorder) {
  WriteFrames(true, 5, 40);
  DrawFrame();
  ExpectBorderAroundTheCentre();
}

TEST_F(FrameRect, WithoutTheEdgePictureTheCentreShowsThrough) {
  WriteFrames(false);
  DrawFrame();
  EXPECT_EQ(Stripe(10), At(10, 540));
  EXPECT_EQ(Stripe(470), At(470, 540));
  EXPECT_TRUE(Area(20, 480, 464, 496, kTop));
  EXPECT_TRUE(Area(4, 480, 20, 496, kCorner[0]));
}

TEST_F(FrameRect, WithoutTheCentreNothingIsDrawn) {
  FRAMERECT frame(FRECT(4, 480, 480, 596));
  EXPECT_EQ(nullptr, frame.GetPicture(0));
  EXPECT_FALSE(frame.Draw());
}

}  // namespace
