// The arrow's direction controller: sixteen directions of 2.25-degree steps drawn as nine
// pictures with mirrored sides and a tilt between two pictures, the labels "ARROW00" to
// "ARROW08", and a direction that follows the arrow's own movement on the screen (a movement of
// nothing keeps the last one).
#include "battleview/objects/arrow_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "device/d3d_application.h"
#include "platform/d3d9/d3d9_control.h"
#include "sprite/bbrender_param.h"
#include "sprite/bill_extend.h"
#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kStep = 2.0f * kPi / 160.0f;  // 2.25 degrees

class ArrowTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    std::vector<Anim> anims;
    for (int i = 0; i <= 8; ++i) {
      char label[16];
      std::snprintf(label, sizeof label, "ARROW%02d", i);
      anims.push_back({label, "P0"});
    }
    anims.push_back({"STAND1A", "P0"});
    anims.push_back({"STAND3A", "P0"});
    WriteSprite("arrow.qjx", anims, true);
    arrow_ = static_cast<BillExtend*>(Billboard::LoadOrDelete(new BillExtend(), "arrow.qjx", 0xFFFFFFFFu));
    ASSERT_NE(arrow_, nullptr);
    controller_ = new ARROWCONTROLLER();
    ASSERT_TRUE(arrow_->SetController(controller_, nullptr));
  }
  void TearDown() override {
    if (arrow_) arrow_->Delete();
    BattleBodyEnv::TearDown();
    if (g_D3DApplication) {
      D3D_DestroyAll();
      g_D3DApplication = nullptr;
    }
  }
  // A headless device and a camera above and in front of the origin looking at it: +x goes
  // right on the screen, -z down.
  void StartCamera() {
    D3D9_ResetOverrides();
    ASSERT_TRUE(D3D_CreateApplication());
    D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    ASSERT_EQ(g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, 0x44), S_OK);
    D3DXVECTOR3 eye(0, 10, -10), at(0, 0, 0), up(0, 1, 0);
    g_D3DApplication->SetCamera(&eye, &at, &up);
    D3DXMATRIX projection, identity;
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 4, 4.0f / 3.0f, 1, 100);
    g_D3DApplication->SetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixIdentity(&identity);
    g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
    BBRenderParam::CaptureFrame();
  }
  // One frame of flight: moved, a new frame captured, the direction brought up to date.
  void Fly(const D3DXVECTOR3& p) {
    arrow_->SetRenderPosition(p);
    BBRenderParam::CaptureFrame();
    EXPECT_TRUE(arrow_->FilterVisible(true));
  }
  std::string Real() { return arrow_->Billboard::GetAnimeLabel(); }
  bool Mirrored() { return (arrow_->GetFlagWord() & BB_FLAG_MIRROR_X) != 0; }

  BillExtend* arrow_ = nullptr;
  ARROWCONTROLLER* controller_ = nullptr;
};

TEST_F(ArrowTest, SixteenDirectionsOfNinePictures) {
  EXPECT_EQ(controller_->GetDirectionMode("ARROW"), ARROW_MODE_SIXTEEN);
  EXPECT_EQ(controller_->GetDirectionMode("STAND"), BILLEXTEND_MODE_FOUR);
  EXPECT_EQ(controller_->GetDirectionMode("NONE"), BILLEXTEND_MODE_NONE);
  ASSERT_TRUE(arrow_->SetAnime("ARROW", 0xFFFFFFFFu, 0.0));
  EXPECT_EQ(arrow_->GetDirectionMode(), ARROW_MODE_SIXTEEN);
  EXPECT_STREQ(controller_->MakeLabel("ARROW", 4, -1), "ARROW04");
  EXPECT_STREQ(controller_->MakeLabel("STAND", 3, BILLEXTEND_MODE_FOUR), "STAND3A");
  // Screen angles (y downward) plus pi, as the movement gives them, taken half a step into
  // each step: a picture's middle step has no tilt.
  const float h = kStep / 2;
  struct Case {
    float angle;
    int32_t index;
    bool mirror;
    float tilt;
  } cases[] = {
      {kPi + h, 4, false, 0.0f},                        // moving right
      {2 * kPi + h, 4, true, 0.0f},                     // left
      {1.5f * kPi + h, 8, false, 0.0f},                 // down
      {2.5f * kPi + h, 0, false, 0.0f},                 // up
      {kPi + kStep + h, 4, false, -kStep},              // one step further round: tilted back
      {kPi + 4 * kStep + h, 4, false, -4 * kStep},      // the last step of picture 4
      {kPi + 5 * kStep + h, 5, false, 5 * kStep},       // the first of picture 5
      {kPi - kStep + h, 4, false, kStep},
      {2 * kPi + kStep + h, 4, true, kStep},            // mirrored: the tilt turns over
      {2 * kPi + 5 * kStep + h, 3, true, -5 * kStep},   // picture 13 drawn as 3 mirrored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "angle " << c.angle);
    BillDirection d;
    ASSERT_TRUE(controller_->AngleToDirection(&d, c.angle));
    EXPECT_EQ(d.index, c.index);
    EXPECT_EQ(d.mirror != 0, c.mirror);
    // The billboard keeps its rotation within [0, 2 pi).
    const float z = arrow_->GetRotation().z;
    EXPECT_NEAR(std::remainder(z - c.tilt, 2 * kPi), 0.0f, 1e-5f);
    EXPECT_EQ(arrow_->GetRotation().x, 0.0f);
  }
}

TEST_F(ArrowTest, TheDirectionFollowsTheFlight) {
  StartCamera();
  arrow_->SetRenderPosition(D3DXVECTOR3(0, 0, 0));
  ASSERT_TRUE(arrow_->SetAnime("ARROW", 0xFFFFFFFFu, 0.0));
  for (int i = 1; i <= 3; ++i) {
    Fly(D3DXVECTOR3(0.5f * i, 0, 0));
    EXPECT_EQ(Real(), "ARROW04") << i;
    EXPECT_FALSE(Mirrored()) << i;
  }
  EXPECT_NEAR(arrow_->GetRotation().z, 0.0f, kStep);
  // Standing still keeps the last direction.
  Fly(D3DXVECTOR3(1.5f, 0, 0));
  EXPECT_EQ(Real(), "ARROW04");
  // Flying toward the camera goes down the screen; flying left mirrors.
  Fly(D3DXVECTOR3(1.5f, 0, -1.0f));
  EXPECT_EQ(Real(), "ARROW08");
  Fly(D3DXVECTOR3(0.5f, 0, -1.0f));
  EXPECT_EQ(Real(), "ARROW04");
  EXPECT_TRUE(Mirrored());
}

}  // namespace
