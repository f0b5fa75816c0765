// Sprite-board characters: motion requests turned into labels with fixed facing suffixes or
// bare for the direction controller, the fallbacks along the motion-name table, the mirror bit
// of a fixed facing, markers counted on their channels and passes counted as loops, the load
// protocol, sprite sets from the extra-sprite database, a change of sprite set, and the hide
// registry with its two switches.
#include "battleview/objects/btl_obj_board.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sprite/bbcontrol_body.h"
#include "sprite/bill_extend.h"
#include "sprite/billboard_core.h"
#include "sprite/billboard_share.h"
#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

class BoardTest : public BattleBodyEnv {};

struct LabelCase {
  bool directional;
  std::vector<std::string> labels;
  MOTIONREQUEST request;
  bool played;
  const char* shown;      // the label really played ("" when none)
  const char* alternate;  // a second label the direction controller may pick
  int32_t shownId;
};

TEST_F(BoardTest, RequestsBecomeLabelsAndFallBack) {
  const LabelCase cases[] = {
      // Fixed suffixes: _1A first, then _3A.
      {false, {"DAMAGE_1A", "DAMAGE_3A", "STAND_1A"}, {6, 0}, true, "DAMAGE_1A", nullptr, 6},
      {false, {"DAMAGE_3A", "STAND_1A"}, {6, 0}, true, "DAMAGE_3A", nullptr, 6},
      // DAMAGE falls back to STAND.
      {false, {"STAND_1A"}, {6, 0}, true, "STAND_1A", nullptr, 1},
      // DASH falls back to BACK, and BACK to STAND.
      {false, {"DASH_3A", "STAND_1A"}, {9, 0}, true, "DASH_3A", nullptr, 9},
      {false, {"BACK_1A", "STAND_1A"}, {9, 0}, true, "BACK_1A", nullptr, 10},
      // The shown id is the first fallback's, also when its own fallback shows.
      {false, {"STAND_3A"}, {9, 0}, true, "STAND_3A", nullptr, 10},
      // FAINTEX to FAINT.
      {false, {"FAINT_1A", "STAND_1A"}, {5, 0}, true, "FAINT_1A", nullptr, 4},
      // A failed STAND shows nothing; STEP has no fallback.
      {false, {"OTHER"}, {1, 0}, false, "", nullptr, 0},
      {false, {"STAND_1A"}, {13, 0}, false, "", nullptr, 0},
      {false, {"STEP_1A"}, {13, 0}, true, "STEP_1A", nullptr, 13},
      // Id 3 joins its suffix without "_".
      {false, {"STAND1A", "STAND3A"}, {3, 0}, true, "STAND1A", nullptr, 3},
      {false, {"STAND3A"}, {3, 0}, true, "STAND3A", nullptr, 3},
      {false, {"ACTION010_1A"}, {12, 10}, true, "ACTION010_1A", nullptr, 12},
      {false, {"STAND_1A"}, {0, 0}, true, "STAND_1A", nullptr, 1},
      // A directional board leaves id 3 bare and the controller picks the variant.
      {true, {"STAND1A", "STAND3A", "STAND_1A"}, {3, 0}, true, "STAND1A", "STAND3A", 3},
      // With variants the controller resolves "DAMAGE_"; with one drawing the suffix is fixed.
      {true, {"DAMAGE_1A", "DAMAGE_3A"}, {6, 0}, true, "DAMAGE_1A", "DAMAGE_3A", 6},
      {true, {"DAMAGE_3A", "STAND_1A"}, {6, 0}, true, "DAMAGE_3A", nullptr, 6},
      {true, {"STEP"}, {13, 0}, true, "STEP", nullptr, 13},
  };
  int32_t id = 200;
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case of sprite set " << id);
    std::vector<Anim> anims;
    for (const std::string& l : c.labels) anims.push_back({l, kPass});
    WriteCharacter(id, anims);
    BTLOBJBOARD* b = MakeBoard(id, c.directional);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->PlayMotion(&c.request, &g_ForeverTimer, 0.0), c.played);
    const MOTIONSTATE* s = b->GetMotionState();
    EXPECT_EQ(s->playing, c.played);
    if (c.played) {
      const std::string shown = Shown(b);
      if (c.alternate)
        EXPECT_TRUE(shown == c.shown || shown == c.alternate) << shown;
      else
        EXPECT_EQ(shown, c.shown);
      EXPECT_EQ(s->shownId, c.shownId);
      EXPECT_EQ(s->requested.id, c.request.id);
      EXPECT_EQ(s->variant, c.request.variant);
    }
    ++id;
  }
}

TEST_F(BoardTest, DirectionlessStandPlaysBareOnADirectionalBoard) {
  WriteCharacter(300, FullSet());
  BTLOBJBOARD* b = MakeBoard(300, true);
  ASSERT_NE(b, nullptr);
  const MOTIONREQUEST plain{3, 0};
  ASSERT_TRUE(b->PlayMotion(&plain, &g_ForeverTimer, 0.0));
  EXPECT_STREQ(b->GetBillboard()->GetAnimeLabel(), "STAND");
  EXPECT_EQ(b->GetBillboard()->GetDirectionMode(), BILLEXTEND_MODE_FOUR);
  // STAND (id 1) always takes its separator; the controller resolves the variants of "STAND_".
  const MOTIONREQUEST stand{1, 0};
  ASSERT_TRUE(b->PlayMotion(&stand, &g_ForeverTimer, 0.0));
  EXPECT_STREQ(b->GetBillboard()->GetAnimeLabel(), "STAND_");
  EXPECT_EQ(b->GetBillboard()->GetDirectionMode(), BILLEXTEND_MODE_FOUR);
}

TEST_F(BoardTest, AFixedFacingMirrorsAndTheFlagsFollowTheCounters) {
  WriteCharacter(301, FullSet());
  BTLOBJBOARD* right = MakeBoard(301, false, true);
  BTLOBJBOARD* left = MakeBoard(301, false, false);
  ASSERT_TRUE(right && left);
  const MOTIONREQUEST damage{6, 0};
  ASSERT_TRUE(right->PlayMotion(&damage, &g_ForeverTimer, 0.0));
  ASSERT_TRUE(left->PlayMotion(&damage, &g_ForeverTimer, 0.0));
  const uint32_t r = right->GetBillboard()->GetFlagWord(), l = left->GetBillboard()->GetFlagWord();
  EXPECT_TRUE(r & BB_FLAG_MIRROR_X);
  EXPECT_FALSE(l & BB_FLAG_MIRROR_X);
  // Visible, animating, laid on planes (a 2-D sprite set), not looping.
  for (uint32_t f : {r, l}) {
    EXPECT_TRUE(f & BB_FLAG_VISIBLE);
    EXPECT_TRUE(f & BB_FLAG_ANIMATE);
    EXPECT_EQ(f & (BB_FLAG_PLANE | BB_FLAG_BENT), BB_FLAG_PLANE | BB_FLAG_BENT);
    EXPECT_FALSE(f & BB_FLAG_LOOP);
  }
  // A frozen board stops its billboard; a board started while hidden starts undrawn.
  left->SetAnimating(false);
  EXPECT_FALSE(left->GetBillboard()->GetFlagWord() & BB_FLAG_ANIMATE);
  left->SetAnimating(true);
  EXPECT_TRUE(left->GetBillboard()->GetFlagWord() & BB_FLAG_ANIMATE);
  left->SetVisible(false);
  EXPECT_FALSE(left->GetBillboard()->GetFlagWord() & BB_FLAG_VISIBLE);
  ASSERT_TRUE(left->PlayMotion(&damage, &g_ForeverTimer, 0.0));
  EXPECT_FALSE(left->GetBillboard()->GetFlagWord() & BB_FLAG_VISIBLE);
  left->SetVisible(true);
  EXPECT_TRUE(left->GetBillboard()->GetFlagWord() & BB_FLAG_VISIBLE);
}

TEST_F(BoardTest, MarkersCountOnTheirChannelsAndAPassCountsALoop) {
  // Markers A to D on frames 2 to 5 (A = channel 0); the pass lasts 0.5 s.
  WriteCharacter(302, {{"ACTION010_1A", "S100P0 A1 B2 C3 D1"}, {"STAND_1A", kPass}});
  BTLOBJBOARD* b = MakeBoard(302);
  ASSERT_NE(b, nullptr);
  const MOTIONREQUEST action{12, 10};
  ASSERT_TRUE(b->PlayMotion(&action, &g_PlayOnceTimer, 0.0));
  EXPECT_EQ(b->GetEventTotal(), 0);
  Step(13);  // 0.2167 s: frames 1 and 2 entered
  EXPECT_EQ(b->GetEventCount(0), 1);
  EXPECT_EQ(b->GetEventCount(1), 1);
  EXPECT_EQ(b->GetEventCount(2), 0);
  EXPECT_EQ(b->GetEndCount(), 0);
  EXPECT_TRUE(b->GetMotionState()->playing);
  Step(20);  // 0.55 s: the pass is over
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(b->GetEventCount(ch), 1) << ch;
  EXPECT_EQ(b->GetEventTotal(), 4);
  EXPECT_EQ(b->GetMotionState()->loops, 1);
  EXPECT_FALSE(b->GetMotionState()->playing);
  EXPECT_EQ(b->GetEndCount(), 1);
  // The last frame holds: the billboard no longer animates.
  EXPECT_FALSE(b->GetBillboard()->GetFlagWord() & BB_FLAG_ANIMATE);
  Step(30);
  EXPECT_EQ(b->GetEventTotal(), 4);
  EXPECT_EQ(b->GetEndCount(), 1);
  // A looping stance keeps counting its passes.
  const MOTIONREQUEST stand{1, 0};
  ASSERT_TRUE(b->PlayMotion(&stand, &g_ForeverTimer, 0.0));
  Step(65);  // 1.083 s of a 0.3 s pass
  EXPECT_EQ(b->GetMotionState()->loops, 3);
  EXPECT_TRUE(b->GetMotionState()->playing);
}

TEST_F(BoardTest, LoadingProtocol) {
  WriteCharacter(303, FullSet());
  BTLOBJBOARD* b = new BTLOBJBOARD(battle_);
  loose_.push_back(b);
  EXPECT_FALSE(b->Start());
  EXPECT_FALSE(b->IsReady());
  EXPECT_FALSE(b->LoadById(999, false, 1.0f));  // no sprite file
  EXPECT_FALSE(b->IsStarted());
  EXPECT_EQ(b->GetBillboard(), nullptr);
  EXPECT_EQ(b->GetSpriteSet(), -1);
  ASSERT_TRUE(b->LoadById(303, true, 2.0f));
  EXPECT_TRUE(b->IsStarted());
  EXPECT_TRUE(b->IsReady());
  EXPECT_TRUE(b->IsConnectedTo(&battle_->UpdateManager()));
  EXPECT_EQ(b->GetSpriteSet(), 303);
  EXPECT_EQ(b->GetFacing(), 1);
  EXPECT_FALSE(b->Is3DSprite());
  EXPECT_FLOAT_EQ(b->GetBillboard()->GetScale(), 2.0f);
  // A second load is refused and changes nothing.
  BillExtend* first = b->GetBillboard();
  EXPECT_FALSE(b->LoadById(303, false, 1.0f));
  EXPECT_FALSE(b->Load("ch0303.qja", 1.0f));
  EXPECT_EQ(b->GetBillboard(), first);
  EXPECT_EQ(b->GetFacing(), 1);
  // A stop lets the billboard go and disconnects; the board may load again.
  EXPECT_TRUE(b->Stop());
  EXPECT_EQ(b->GetBillboard(), nullptr);
  EXPECT_FALSE(b->IsConnectedTo(&battle_->UpdateManager()));
  ASSERT_TRUE(b->Load("ch0303.qja", 1.0f));
  EXPECT_EQ(b->GetSpriteSet(), -1);
  EXPECT_EQ(b->GetFacing(), -1);
  EXPECT_TRUE(b->HasAnimation("DASH_3A"));
  EXPECT_FALSE(b->HasAnimation("DASH_2A"));
}

TEST_F(BoardTest, SpriteSetsOfTheExtraDatabaseAre3D) {
  WriteSprite("wolf.qjx", {{"STAND_1A", kPass}}, true);
  WriteSprite("mane.qjx", {{"MANE_1A", kPass}}, true);
  BTLOBJBOARD* b = MakeBoard(50);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->Is3DSprite());
  EXPECT_EQ(b->GetSpriteSet(), 50);
  // The mane is drawn over the body as an extra share.
  std::string key;
  BillboardShare* mane = BBControl_Body::Instance()->GetShareForQJA("mane.qjx", &key);
  ASSERT_NE(mane, nullptr);
  EXPECT_TRUE(b->GetBillboard()->GetCore()->IsExtraShare(mane));
  mane->Release();
  const MOTIONREQUEST stand{1, 0};
  ASSERT_TRUE(b->PlayMotion(&stand, &g_ForeverTimer, 0.0));
  EXPECT_EQ(b->GetBillboard()->GetFlagWord() & (BB_FLAG_PLANE | BB_FLAG_BENT), 0u);
}

TEST_F(BoardTest, ChangingTheSpriteSetKeepsTheShowOrTheOldSet) {
  // Characters 50 and 51 of the extra database: 3-D sprite files placed in the world.
  WriteSprite("wolf.qjx", FullSet(), true);
  WriteSprite("mane.qjx", FullSet(), true);
  BTLOBJBOARD* b = MakeBoard(50, false, true);
  ASSERT_NE(b, nullptr);
  const D3DXVECTOR3 at(1, 2, 3);
  b->SetPosition(&at);
  const MOTIONREQUEST damage{6, 0};
  ASSERT_TRUE(b->PlayMotion(&damage, &g_PlayOnceTimer, 0.0));
  Step(6);
  const double time = b->GetMotionTime();
  EXPECT_NEAR(time, 0.1, 1e-9);
  BillExtend* old = b->GetBillboard();
  EXPECT_FALSE(b->ChangeSpriteSet(999, false));
  EXPECT_EQ(b->GetBillboard(), old);
  EXPECT_EQ(b->GetSpriteSet(), 50);
  ASSERT_TRUE(b->ChangeSpriteSet(51, false));
  EXPECT_EQ(b->GetSpriteSet(), 51);
  EXPECT_EQ(b->GetFacing(), 0);
  EXPECT_EQ(Shown(b), "DAMAGE_1A");
  EXPECT_NEAR(b->GetMotionTime(), time, 1e-9);
  const D3DXVECTOR3 p = *b->GetPosition();
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.y, 2.0f);
  EXPECT_EQ(p.z, 3.0f);
  // The hooks moved over: the pass still ends the motion.
  Step(20);
  EXPECT_EQ(b->GetEndCount(), 1);
  EXPECT_FALSE(b->GetMotionState()->playing);
}

TEST_F(BoardTest, HideSwitchesTakeAndGiveBackPerBoard) {
  WriteCharacter(306, FullSet());
  BTLOBJBOARD* a = MakeBoard(306);
  BTLOBJBOARD* b = MakeBoard(306);
  ASSERT_TRUE(a && b);
  const MOTIONREQUEST stand{1, 0};
  ASSERT_TRUE(a->PlayMotion(&stand, &g_ForeverTimer, 0.0));
  ASSERT_TRUE(b->PlayMotion(&stand, &g_ForeverTimer, 0.0));
  a->SetAnimating(true);
  a->SetAnimating(true);  // animation counter 3
  b->SetAnimating(false);  // 0: frozen already
  SetGlobalHide(true, false);
  EXPECT_TRUE(IsGlobalHideA());
  EXPECT_FALSE(IsGlobalHideB());
  int32_t ha = 0, hb = 0;
  ASSERT_TRUE(GetBoardHideCounts(a, &ha, &hb));
  EXPECT_EQ(ha, -3);
  EXPECT_EQ(a->GetAnimationCount(), 0);
  ASSERT_TRUE(GetBoardHideCounts(b, &ha, &hb));
  EXPECT_EQ(ha, -1);  // lowered at least once
  EXPECT_EQ(b->GetAnimationCount(), -1);
  // Setting again first gives back, then takes again: no double freeze.
  SetGlobalHide(true, true);
  EXPECT_EQ(a->GetAnimationCount(), 0);
  EXPECT_EQ(a->GetVisibilityCount(), 0);
  EXPECT_FALSE(a->GetBillboard()->GetFlagWord() & BB_FLAG_VISIBLE);
  // A board made while the switches are set starts frozen and hidden like the others.
  BTLOBJBOARD* late = new BTLOBJBOARD(battle_);
  loose_.push_back(late);
  ASSERT_TRUE(GetBoardHideCounts(late, &ha, &hb));
  EXPECT_EQ(ha, -1);
  EXPECT_EQ(hb, -1);
  EXPECT_FALSE(late->IsVisible());
  EXPECT_FALSE(late->IsAnimating());
  ClearGlobalHide(true, false);
  EXPECT_EQ(a->GetAnimationCount(), 3);
  EXPECT_EQ(b->GetAnimationCount(), 0);
  EXPECT_FALSE(a->IsVisible());
  ClearGlobalHide(true, true);  // A is clear already: only B gives back
  EXPECT_EQ(a->GetAnimationCount(), 3);
  EXPECT_TRUE(a->IsVisible());
  EXPECT_TRUE(a->GetBillboard()->GetFlagWord() & BB_FLAG_VISIBLE);
  EXPECT_TRUE(late->IsVisible());
  EXPECT_TRUE(late->IsAnimating());
  const int32_t boards = GetBoardCount();
  loose_.pop_back();
  late->Release();
  EXPECT_EQ(GetBoardCount(), boards - 1);
}

}  // namespace

namespace {

TEST_F(BoardTest, MotionDurationAndTime) {
  WriteCharacter(307, FullSet());  // passes of 0.3 s
  BTLOBJBOARD* b = MakeBoard(307);
  ASSERT_NE(b, nullptr);
  const MOTIONREQUEST stand{1, 0};
  struct Case {
    MOTIONTIMER rule;
    double hold;
    double duration;
  } cases[] = {
      {g_PlayOnceTimer, 2.0, 2.0},
      {MOTIONTIMER(1, 0.0, 10), 2.0, 3.0},
      {MOTIONTIMER(0, 1.25, 0), 0.5, 1.25},
      {MOTIONTIMER(7, 9.0, 9), 0.0, 0.0},
  };
  for (const Case& c : cases) {
    b->PlayMotion(&stand, &c.rule, c.hold);
    EXPECT_NEAR(b->GetMotionDuration(), c.duration, 1e-9) << c.rule.kind;
  }
  ASSERT_TRUE(b->PlayMotion(&stand, &g_ForeverTimer, 0.0));
  EXPECT_TRUE(std::isinf(b->GetMotionDuration()));
  // The billboard's own seek: into the frame that holds the time.
  EXPECT_TRUE(b->SetMotionTime(0.25));
  EXPECT_GE(b->GetMotionTime(), 0.2);
  EXPECT_LE(b->GetMotionTime(), 0.25);
  BTLOBJBOARD* bare = new BTLOBJBOARD(battle_);
  loose_.push_back(bare);
  EXPECT_EQ(bare->GetMotionDuration(), 0.0);
  EXPECT_FALSE(bare->SetMotionTime(0.25));
}

}  // namespace
