// Extended billboards with the direction controller: the variant of a label picked from the
// direction in which the character is seen on the screen (eight and four directions, mirrored
// sides), the user's label, flags, mirror bit and angle kept apart from the real ones, at most
// one direction computation per captured frame, the animation time kept across a switch, and
// the controller's attachment.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "billboard_test_env.h"
#include "sprite/bbrender_param.h"
#include "sprite/bill_extend.h"
#include "sprite/direction_controller.h"

using namespace bbtest;
using namespace spritetest;

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Counts the direction computations.
class CountingController : public DirectionController {
 public:
  int computed = 0;
  bool AngleToDirection(BillDirection* out, float angle) override {
    ++computed;
    return DirectionController::AngleToDirection(out, angle);
  }
};

// A controller that stays alive when its billboard lets go of it.
class KeptController : public DirectionController {
 public:
  explicit KeptController(bool* alive) : alive_(alive) { *alive_ = true; }
  ~KeptController() override { *alive_ = false; }
  int32_t Detach(int32_t deleting) override {
    DirectionController::Detach(deleting);
    return 0;
  }

 private:
  bool* alive_;
};

class BillExtendTest : public BillboardEnv {
 protected:
  BillExtendTest() : BillboardEnv(true) {}
  void SetUp() override {
    BillboardEnv::SetUp();
    if (HasFatalFailure()) return;
    // A camera above and in front of the origin, looking at it: a step toward the camera (-z)
    // goes down the screen, a step along +x to the right.
    Look(D3DXVECTOR3(0, 10, -10));
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 4, 4.0f / 3.0f, 1, 100);
    g_D3DApplication->SetTransform(D3DTS_PROJECTION, &projection);
    // As the scene's render pass leaves it before the capture.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
    BBRenderParam::CaptureFrame();
  }
  void Look(const D3DXVECTOR3& eye) {
    D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    g_D3DApplication->SetCamera(&eye, &at, &up);
  }
  // A 3-D sprite file with these animations, each over pages 0 to 2 (0.6 s).
  void Sprite(const char* file, const std::vector<std::string>& labels) {
    SpriteFileData d = SampleSprite("QJX4");
    d.animes.clear();
    for (const std::string& l : labels) d.animes.push_back(Anime(l, "P0 1 2"));
    WriteSpriteFile(file, d);
  }
  BillExtend* Make(const char* file, DirectionController* controller) {
    BillExtend* b = static_cast<BillExtend*>(Billboard::LoadOrDelete(new BillExtend(), file, 0xFFFFFFFFu));
    if (b && controller) {
      EXPECT_TRUE(b->SetController(controller, nullptr));
    }
    if (b) b->SetRenderPosition(D3DXVECTOR3(0, 0, 0));
    return b;
  }
  static std::string RealLabel(BillExtend* b) { return b->Billboard::GetAnimeLabel(); }
  static bool RealMirror(BillExtend* b) { return (b->GetFlagWord() & BB_FLAG_MIRROR_X) != 0; }
};

// View angles of a character at the origin: its facing (-cos a, 0, -sin a) in the world.
constexpr float kDown = kPi / 2, kUp = -kPi / 2, kLeft = 0, kRight = kPi;
constexpr float kDownLeft = kPi / 4, kDownRight = 3 * kPi / 4, kUpLeft = -kPi / 4, kUpRight = -3 * kPi / 4;

}  // namespace

TEST_F(BillExtendTest, EightDirectionsPickTheVariantSeenOnTheScreen) {
  Sprite("eight.qjx", {"walk0A", "walk1A", "walk2A", "walk3A", "walk4A"});
  BillExtend* b = Make("eight", new DirectionController());
  ASSERT_NE(b, nullptr);
  struct Case {
    float view;
    const char* label;
    bool mirror;
  } cases[] = {{kDown, "walk0A", false}, {kUp, "walk4A", false}, {kLeft, "walk2A", false}, {kRight, "walk2A", true}};
  for (const Case& c : cases) {
    b->SetViewAngle(c.view);
    ASSERT_TRUE(b->SetAnime("walk", 0xFFFFFFFFu, 0)) << c.label;
    EXPECT_EQ(b->GetDirectionMode(), BILLEXTEND_MODE_EIGHT);
    EXPECT_EQ(RealLabel(b), c.label);
    EXPECT_EQ(RealMirror(b), c.mirror) << c.label;
    EXPECT_STREQ(b->GetAnimeLabel(), "walk");
    // The user's own mirror bit stays clear whatever the direction.
    EXPECT_FALSE(b->IsFlag2()) << c.label;
  }
  // The user mirrors the board: the real bit is the user's against the direction's.
  b->SetFlag2(true);
  EXPECT_TRUE(b->IsFlag2());
  EXPECT_FALSE(RealMirror(b));
  b->SetViewAngle(kDown);
  EXPECT_TRUE(b->FilterVisible(true));
  EXPECT_EQ(RealLabel(b), "walk0A");
  EXPECT_TRUE(RealMirror(b));
  EXPECT_TRUE(b->IsFlag2());
  // -1 changes nothing, as on any billboard: neither the user's bit nor the real word.
  const uint32_t before = b->GetFlagWord(), none = 0xFFFFFFFFu;
  b->SetFlags(&none);
  EXPECT_EQ(b->GetFlagWord(), before);
  EXPECT_TRUE(b->IsFlag2());
  EXPECT_TRUE(b->IsExistAnime("walk"));
  EXPECT_TRUE(b->IsExistAnime("walk3A"));
  EXPECT_FALSE(b->IsExistAnime("run"));
  b->Delete();
}

TEST_F(BillExtendTest, FourDirectionsAndLabelsWithoutVariants) {
  Sprite("four.qjx", {"walk1A", "walk3A"});
  BillExtend* b = Make("four", new DirectionController());
  ASSERT_NE(b, nullptr);
  struct Case {
    float view;
    const char* label;
    bool mirror;
  } cases[] = {
      // Four-direction boards show the diagonals: down-left, down-right (mirrored), up-left,
      // up-right (mirrored).
      {kDownLeft, "walk1A", false},
      {kDownRight, "walk1A", true},
      {kUpLeft, "walk3A", false},
      {kUpRight, "walk3A", true},
  };
  for (const Case& c : cases) {
    b->SetViewAngle(c.view);
    ASSERT_TRUE(b->SetAnime("walk", 0xFFFFFFFFu, 0)) << c.label;
    EXPECT_EQ(b->GetDirectionMode(), BILLEXTEND_MODE_FOUR);
    EXPECT_EQ(RealLabel(b), c.label);
    EXPECT_EQ(RealMirror(b), c.mirror) << c.label;
  }
  // Neither the label nor its variants: refused.
  EXPECT_FALSE(b->SetAnime("run", 0xFFFFFFFFu, 0));
  EXPECT_FALSE(b->IsExistAnime("run"));
  EXPECT_EQ(b->GetAnimeMode("run"), BILLEXTEND_MODE_NONE);
  b->Delete();

  // A label that exists itself plays directly; no direction is ever computed for it.
  Sprite("plain.qjx", {"walk", "walk0A", "walk2A", "walk4A"});
  CountingController* counter = new CountingController();
  BillExtend* p = Make("plain", counter);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->SetAnime("walk", 0xFFFFFFFFu, 0));
  EXPECT_EQ(p->GetDirectionMode(), BILLEXTEND_MODE_PLAIN);
  BBRenderParam::CaptureFrame();
  p->SetViewAngle(kRight);
  EXPECT_TRUE(p->FilterVisible(true));
  EXPECT_FALSE(p->FilterVisible(false));
  EXPECT_EQ(RealLabel(p), "walk");
  EXPECT_EQ(counter->computed, 0);
  p->Delete();

  // Without a controller only labels that exist themselves play.
  BillExtend* bare = Make("four", nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(bare->SetAnime("walk", 0xFFFFFFFFu, 0));
  EXPECT_TRUE(bare->SetAnime("walk1A", 0xFFFFFFFFu, 0));
  bare->Delete();
}

TEST_F(BillExtendTest, DirectionIsComputedAtMostOncePerCapturedFrame) {
  Sprite("eight.qjx", {"walk0A", "walk1A", "walk2A", "walk3A", "walk4A"});
  CountingController* counter = new CountingController();
  BillExtend* b = Make("eight", counter);
  ASSERT_NE(b, nullptr);
  b->SetViewAngle(kDown);
  ASSERT_TRUE(b->SetAnime("walk", 0xFFFFFFFFu, 0));
  EXPECT_EQ(counter->computed, 1);
  EXPECT_TRUE(b->FilterVisible(true));
  EXPECT_TRUE(b->FilterVisible(true));
  EXPECT_EQ(counter->computed, 1);
  // The camera goes round to the other side: nothing changes until a frame is captured.
  Look(D3DXVECTOR3(0, 10, 10));
  EXPECT_TRUE(b->FilterVisible(true));
  EXPECT_EQ(RealLabel(b), "walk0A");
  EXPECT_EQ(counter->computed, 1);
  BBRenderParam::CaptureFrame();
  // The manager's drawing asks the board each time it is drawn.
  for (int i = 0; i < 2; ++i) {
    dev_->BeginScene();
    EXPECT_TRUE(BBControl_Body::Instance()->DrawAll(BB_LEVELS_ALL, 0));
    dev_->EndScene();
  }
  EXPECT_EQ(counter->computed, 2);
  EXPECT_EQ(RealLabel(b), "walk4A");
  // A turn of the character counts in the same frame.
  b->SetViewAngle(kLeft);
  EXPECT_TRUE(b->FilterVisible(true));
  EXPECT_EQ(counter->computed, 3);
  EXPECT_EQ(RealLabel(b), "walk2A");
  EXPECT_TRUE(RealMirror(b));  // seen from behind now, the left side is on the right
  b->Delete();
}

TEST_F(BillExtendTest, SwitchKeepsTheTimeTheFlagsAndThePosition) {
  Sprite("eight.qjx", {"walk0A", "walk1A", "walk2A", "walk3A", "walk4A"});
  BillExtend* b = Make("eight", new DirectionController());
  ASSERT_NE(b, nullptr);
  b->SetViewAngle(kDown);
  const uint32_t flags = BB_FLAGS_DEFAULT | BB_FLAG_CATCH_UP;
  ASSERT_TRUE(b->SetAnime("walk", flags, 0.3));
  EXPECT_NEAR(b->GetAnimeTime(), 0.3, 1e-9);
  EXPECT_EQ(b->GetAnimeIndex(), 1);
  b->SetRenderPosition(D3DXVECTOR3(0.5f, 0, 0.25f));
  b->SetViewAngle(kUp);
  EXPECT_TRUE(b->FilterVisible(true));
  EXPECT_EQ(RealLabel(b), "walk4A");
  EXPECT_NEAR(b->GetAnimeTime(), 0.3, 1e-9);
  EXPECT_EQ(b->GetAnimeIndex(), 1);
  EXPECT_EQ(*b->GetFlags(), flags);
  D3DXVECTOR3 p;
  b->GetRenderPosition(&p);
  EXPECT_EQ(p, D3DXVECTOR3(0.5f, 0, 0.25f));
  // Restart plays the user's label again from the current time.
  EXPECT_EQ(b->Restart(), 1);
  EXPECT_NEAR(b->GetAnimeTime(), 0.3, 1e-9);
  b->Delete();
}

TEST_F(BillExtendTest, AnglesGoToTheBillboardThroughTheController) {
  Sprite("eight.qjx", {"walk0A", "walk1A", "walk2A", "walk3A", "walk4A"});
  BillExtend* bare = Make("eight", nullptr);
  ASSERT_NE(bare, nullptr);
  bare->SetAngle(0.5f);
  EXPECT_EQ(bare->GetAngle(), 0.5f);
  EXPECT_EQ(bare->Billboard::GetAngle(), 0.0f);  // moves are not turned
  bare->Delete();

  BillExtend* b = Make("eight", new DirectionController());
  ASSERT_NE(b, nullptr);
  b->SetViewAngle(kDown);
  ASSERT_TRUE(b->SetAnime("walk", 0xFFFFFFFFu, 0));
  b->SetAngleOffset(0.25f);
  b->SetAngle(0.5f);
  EXPECT_EQ(b->GetAngle(), 0.5f);
  EXPECT_FLOAT_EQ(b->Billboard::GetAngle(), 0.75f);
  // Seen from behind (index 4) the offset turns the other way.
  b->SetViewAngle(kUp);
  EXPECT_TRUE(b->FilterVisible(true));
  EXPECT_EQ(RealLabel(b), "walk4A");
  EXPECT_FLOAT_EQ(b->Billboard::GetAngle(), 0.5f + (2 * kPi - 0.25f));
  b->Delete();
}

TEST_F(BillExtendTest, ControllersAreHandedOverOrDeleted) {
  Sprite("eight.qjx", {"walk0A", "walk1A", "walk2A", "walk3A", "walk4A"});
  DirectionController* first = new DirectionController();
  BillExtend* b = Make("eight", first);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(first->GetBillboard(), b);
  DirectionController* second = new DirectionController();
  ExtendController* previous = nullptr;
  EXPECT_TRUE(b->SetController(second, &previous));
  EXPECT_EQ(previous, first);
  EXPECT_EQ(first->GetBillboard(), nullptr);
  EXPECT_EQ(b->GetController(), second);
  delete first;
  EXPECT_FALSE(b->SetController(nullptr, &previous));
  EXPECT_EQ(previous, second);
  delete second;
  EXPECT_EQ(b->GetController(), nullptr);

  // A controller whose Detach answers 0 outlives its billboard.
  bool alive = false;
  KeptController* kept = new KeptController(&alive);
  EXPECT_TRUE(b->SetController(kept, nullptr));
  b->Delete();
  EXPECT_TRUE(alive);
  EXPECT_EQ(kept->GetBillboard(), nullptr);
  delete kept;
  EXPECT_FALSE(alive);
}

TEST_F(BillExtendTest, AHookThatDeletesTheBoardDuringASwitchLeavesNothingDangling) {
  // The variant seen from behind has a marker on its first frame, and the marker callback
  // deletes the board: the switch happens inside the manager's drawing, whose walk goes on
  // with the next board. AddressSanitizer watches every later touch.
  SpriteFileData d = SampleSprite("QJX4");
  d.animes = {Anime("walk0A", "P0 1 2"), Anime("walk1A", "P0 1 2"), Anime("walk2A", "P0 1 2"),
              Anime("walk3A", "P0 1 2"), Anime("walk4A", "PA0 1 2")};
  WriteSpriteFile("trap.qjx", d);
  BillExtend* b = Make("trap", new DirectionController());
  ASSERT_NE(b, nullptr);
  b->SetViewAngle(kDown);
  ASSERT_TRUE(b->SetAnime("walk", 0xFFFFFFFFu, 0));
  b->SetPairC([](Billboard* self, int32_t, uintptr_t) -> int32_t {
    self->Delete();
    return 1;
  }, 0);
  CountingController* counter = new CountingController();
  BillExtend* next = Make("trap", counter);
  ASSERT_NE(next, nullptr);
  next->SetViewAngle(kLeft);
  ASSERT_TRUE(next->SetAnime("walk", 0xFFFFFFFFu, 0));
  const int before = counter->computed;

  Look(D3DXVECTOR3(0, 10, 10));
  BBRenderParam::CaptureFrame();
  dev_->BeginScene();
  EXPECT_TRUE(BBControl_Body::Instance()->DrawAll(BB_LEVELS_ALL, 0));
  dev_->EndScene();
  const std::list<Billboard*>& boards = BBControl_Body::Instance()->GetBillboards();
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards.front(), next);
  EXPECT_EQ(counter->computed, before + 1);  // the walk reached the next board
  EXPECT_EQ(RealLabel(next), "walk2A");

  // The same through a direct switch: the answer is 0 and nothing of the board is touched.
  BillExtend* c = Make("trap", new DirectionController());
  ASSERT_NE(c, nullptr);
  c->SetPairC([](Billboard* self, int32_t, uintptr_t) -> int32_t {
    self->Delete();
    return 1;
  }, 0);
  c->SetViewAngle(kDown);  // seen from behind now: walk4A
  EXPECT_FALSE(c->SetAnime("walk", 0xFFFFFFFFu, 0));
  EXPECT_EQ(boards.size(), 1u);
  next->Delete();
}

TEST_F(BillExtendTest, AnAngleThatIsNotFiniteIsTakenAsZero) {
  Sprite("four.qjx", {"walk1A", "walk3A"});
  BillExtend* b = Make("four", new DirectionController());
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->SetAnime("walk", 0xFFFFFFFFu, 0));
  DirectionController* c = static_cast<DirectionController*>(b->GetController());
  BillDirection zero, nan, inf;
  ASSERT_TRUE(c->AngleToDirection(&zero, 0.0f));
  ASSERT_TRUE(c->AngleToDirection(&nan, std::nanf("")));
  ASSERT_TRUE(c->AngleToDirection(&inf, INFINITY));
  EXPECT_EQ(nan, zero);
  EXPECT_EQ(inf, zero);
  b->Delete();
}

TEST_F(BillExtendTest, APlainLabelStartsOnAFreshBillboardWithItsOwnFlags) {
  Sprite("fresh.qjx", {"walk"});
  const uint32_t flags = 0x33;
  BillExtend* b = static_cast<BillExtend*>(Billboard::LoadOrDelete(new BillExtend(), "fresh", flags));
  ASSERT_NE(b, nullptr);
  // The user's label is taken over before the real start: that must not pass for the label
  // already playing.
  ASSERT_TRUE(b->SetAnime("walk", flags, 0.0));
  EXPECT_EQ(RealLabel(b), "walk");
  EXPECT_EQ(b->GetPageIndex(), 0);
  EXPECT_DOUBLE_EQ(b->GetAnimeLength(), 0.6);
  b->Delete();
}
