// The battle unit on sprite boards: feet and object positions with the lift and the
// elevation, the ground under them, the update gated by the two advance flags, the stance
// shown between motions and its timed STAND2, the show bookkeeping of an absent unit, the run
// style and the moves it makes, the busy flag and a restart; the action point, the weighted
// action choice under scripted draws, and the ground shadow drawn on the collision mesh.
#include "battle/battle_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "battle/battle_main.h"
#include "battleview/camera/camera_request.h"
#include "battleview/motions/move_motion.h"
#include "device/d3d_application.h"
#include "field/collision.h"
#include "platform/d3d9/d3d9_control.h"
#include "rules/action_records.h"
#include "rules/unit_list.h"
#include "support/battle_body_fixture.h"
#include "support/floor_builder.h"
#include "support/scripted_random.h"

using namespace battletest;

namespace {

class UnitTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    WriteCharacter(1, FullSet());
  }
  BATTLEUNIT* Unit(UNIT_STATUS* status = nullptr, int32_t character = 1) {
    return MakeUnit(MakeBoard(character), D3DXVECTOR3(0, 0, 0), 0.0f, status);
  }
  static std::string ShownOf(BATTLEUNIT* u) { return Shown(static_cast<BTLOBJBOARD*>(u->GetCharacterObject())); }
  static void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
  }
};

TEST_F(UnitTest, FeetAndObjectPositions) {
  BATTLEUNIT* u = Unit();
  EXPECT_FLOAT_EQ(kBattleLift, 0.6f);
  u->SetPosition(D3DXVECTOR3(1, 2, 3));
  EXPECT_EQ(*u->GetCharacterObject()->GetPosition(), D3DXVECTOR3(1, 2.6f, 3));
  ExpectNear(u->GetPosition(), 1, 2, 3);
  u->SetElevation(1.5f);
  ExpectNear(*u->GetCharacterObject()->GetPosition(), 1, 4.1f, 3);
  ExpectNear(u->GetPosition(), 1, 2, 3);
  u->SetPosition(D3DXVECTOR3(0, 0, 0));
  ExpectNear(*u->GetCharacterObject()->GetPosition(), 0, 2.1f, 0);
  // Without an object the forwarders answer nothing.
  BATTLEUNIT* bare = new TestUnit(battle_, nullptr);
  units_.push_back(bare);
  EXPECT_EQ(bare->ObjGetEndCount(), 0);
  EXPECT_FALSE(bare->ObjIsVisible());
  EXPECT_EQ(bare->ObjGetScale(), D3DXVECTOR2(0, 0));
  EXPECT_FALSE(bare->PlayIdle());
  EXPECT_FALSE(bare->PlayMotionId(MOTION_STAND, &g_ForeverTimer, 0.0));
  EXPECT_EQ(bare->ChooseRunStyle(), RUNSTYLE_UNDECIDED);
}

TEST_F(UnitTest, TheAdvanceFlagsGateTheUpdate) {
  BATTLEUNIT* u = Unit();
  frame_.advance[0] = false;
  Step(2);
  EXPECT_EQ(ShownOf(u), "");  // nothing shown yet
  frame_.advance[0] = true;
  frame_.advance[1] = false;
  ASSERT_TRUE(u->StartDamage(0.3));
  Step(2);
  EXPECT_EQ(u->GetMotionQueue().GetCurrent(), nullptr);  // the queue does not step
  frame_.advance[1] = true;
  Step(1);
  EXPECT_NE(u->GetMotionQueue().GetCurrent(), nullptr);
  EXPECT_EQ(ShownOf(u), "DAMAGE_1A");
}

TEST_F(UnitTest, TheStanceShowsBetweenMotionsAndATimedStand2GivesWay) {
  BATTLEUNIT* u = Unit();
  Step(1);
  EXPECT_EQ(ShownOf(u), "STAND_1A");
  EXPECT_EQ(u->GetCharacterObject()->GetMotionState()->endRule, g_ForeverTimer);
  // The same stance is not started again: its time runs on.
  Step(10);
  const double t = u->GetCharacterObject()->GetMotionTime();
  EXPECT_GT(t, 0.1);
  EXPECT_TRUE(u->PlayIdle());
  EXPECT_EQ(u->GetCharacterObject()->GetMotionTime(), t);
  // STAND2 for 0.5 s; STAND asked for meanwhile waits for it.
  u->SetStance(MOTIONREQUEST{MOTION_STAND2, 0}, 0.5);
  EXPECT_EQ(ShownOf(u), "STAND2_1A");
  u->RequestStance(MOTIONREQUEST{MOTION_STAND, 0});
  EXPECT_EQ(u->GetStancePair().id, MOTION_STAND2);
  EXPECT_EQ(u->GetPendingStance().id, MOTION_STAND);
  Step(29);
  EXPECT_EQ(ShownOf(u), "STAND2_1A");
  Step(2);
  EXPECT_EQ(u->GetStancePair().id, MOTION_STAND);
  EXPECT_EQ(ShownOf(u), "STAND_1A");
  EXPECT_EQ(u->GetStanceTime(), 0.0);
  // A motion meanwhile makes the pending stance current at once, shown when it ends.
  u->SetStance(MOTIONREQUEST{MOTION_STAND2, 0}, 2.0);
  u->RequestStance(MOTIONREQUEST{MOTION_STAND, 0});
  ASSERT_TRUE(u->StartDamage(0.1));
  Step(1);
  EXPECT_EQ(u->GetStancePair().id, MOTION_STAND);
  EXPECT_EQ(u->GetStanceTime(), 0.0);
  EXPECT_GT(StepUntil([&] { return u->GetMotionQueue().GetCurrent() == nullptr; }, 60), 0);
  EXPECT_EQ(ShownOf(u), "STAND_1A");
}

TEST_F(UnitTest, AnAbsentUnitKeepsItsObjectFrozen) {
  TestStatus* fallen = MakeStatus(110, 0, true);
  BATTLEUNIT* u = Unit(fallen);
  BTLOBJ* o = u->GetCharacterObject();
  o->SetAnimating(true);  // counter 2
  u->SetPresent(false);
  ASSERT_TRUE(u->PlayMotionId(MOTION_FAINT, &g_ForeverTimer, 0.0));
  EXPECT_FALSE(u->IsPresent());
  EXPECT_EQ(o->GetAnimationCount(), 0);
  EXPECT_EQ(u->GetHideCount(), 2);
  // Present again: exactly what was taken is given back.
  u->SetPresent(true);
  ASSERT_TRUE(u->PlayMotionId(MOTION_FAINT, &g_ForeverTimer, 0.0));
  EXPECT_EQ(o->GetAnimationCount(), 2);
  EXPECT_EQ(u->GetHideCount(), 0);
  MOTIONREQUEST idle;
  EXPECT_EQ(u->GetIdleStance(&idle)->id, MOTION_FAINT);
  u->RequestStance(MOTIONREQUEST{MOTION_FAINTEX, 0});
  EXPECT_EQ(u->GetIdleStance(&idle)->id, MOTION_FAINTEX);
  // A unit able to act becomes present when it plays.
  BATTLEUNIT* standing = Unit();
  standing->SetPresent(false);
  ASSERT_TRUE(standing->PlayMotionId(MOTION_STAND, &g_ForeverTimer, 0.0));
  EXPECT_TRUE(standing->IsPresent());
  standing->SetPresent(false);
  EXPECT_EQ(standing->GetIdleStance(&idle)->id, MOTION_STAND);
  EXPECT_TRUE(standing->IsPresent());
}

TEST_F(UnitTest, RunStyleAndTheMovesItMakes) {
  struct Case {
    std::vector<const char*> labels;
    uint32_t flags;
    int32_t style;
  } cases[] = {
      {{"DASH_1A", "BACK_3A", "RUN_1A", "RUN_3A"}, 0x10, RUNSTYLE_DASH},
      {{"DASH_1A", "BACK_3A", "RUN_1A", "RUN_3A"}, 0, RUNSTYLE_RUN},
      {{"RUN_1A", "RUN_3A"}, 0x10, RUNSTYLE_RUN},
      {{"DASH_3A", "BACK_1A"}, 0, RUNSTYLE_DASH},
      {{"DASH_1A", "BACK_1A", "RUN_1A"}, 0, RUNSTYLE_UNDECIDED},
  };
  int32_t id = 10;
  for (const Case& c : cases) {
    std::vector<Anim> anims{{"STAND_1A", kPass}};
    for (const char* l : c.labels) anims.push_back({l, kPass});
    WriteCharacter(id, anims);
    BATTLEUNIT* u = Unit(MakeStatus(100 + id, c.flags), id);
    EXPECT_EQ(u->ChooseRunStyle(), c.style) << id;
    EXPECT_EQ(u->GetRunStyle(), c.style) << id;
    ++id;
  }
  // Approaches: 60 × the factor when dashing, 50 × when running; walks home: 50 ×, jumping
  // from 9 away unless the unit runs.
  BATTLEUNIT* dasher = Unit(MakeStatus(200, 0x10), 10);
  dasher->ChooseRunStyle();
  BATTLEUNIT* runner = Unit(MakeStatus(201, 0), 11);
  runner->ChooseRunStyle();
  struct Move {
    BATTLEUNIT* unit;
    D3DXVECTOR3 target;
    bool acting;
    const char* kind;
    float speed;
  } moves[] = {
      {dasher, D3DXVECTOR3(20, 0, 0), true, "DASHMOTION", 120.0f},
      {runner, D3DXVECTOR3(20, 0, 0), true, "DASHMOTION", 100.0f},
      {dasher, D3DXVECTOR3(9, 0, 0), false, "JUMPMOTION", 100.0f},
      {dasher, D3DXVECTOR3(8.9f, 0, 0), false, "DASHMOTION", 100.0f},
      {runner, D3DXVECTOR3(20, 0, 0), false, "DASHMOTION", 100.0f},
  };
  for (const Move& m : moves) {
    MOTIONDATA* made = m.unit->StartMove(m.target, m.acting, CAMERAREQUEST(), 2.0f);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetClassName(), m.kind);
    EXPECT_EQ(static_cast<MOVEMOTION*>(made)->GetSpeed(), m.speed);
    EXPECT_EQ(made->IsBlocking(), m.acting);
    made->Release();
  }
}

TEST_F(UnitTest, ARestartStopsFirst) {
  BATTLEUNIT* u = Unit();
  ASSERT_TRUE(u->StartDamage(0.3));
  Step(1);
  ASSERT_NE(u->GetMotionQueue().GetCurrent(), nullptr);
  u->SetActing(true);
  EXPECT_TRUE(u->Start());
  EXPECT_EQ(u->GetMotionQueue().GetCurrent(), nullptr);
  EXPECT_EQ(u->GetCharacterObject(), nullptr);
  EXPECT_TRUE(u->IsInScene());
  EXPECT_TRUE(u->IsConnectedTo(&battle_->UpdateManager()));
  EXPECT_EQ(u->GetPriorityIn(&battle_->UpdateManager()), 10000);
  EXPECT_STREQ(u->GetClassName(), "BATTLEUNIT");
}

// A collision floor made of the builder's faces.
void BuildGround(const FloorBuilder& b) {
  ID3DXMesh* m = b.Mesh();
  ASSERT_EQ(g_CollisionMesh.SetCollisionFromMesh(m, b.materials.data(), (uint32_t)b.materials.size()), S_OK);
  m->Release();
}

TEST_F(UnitTest, TheFeetStandOnTheGround) {
  // A ramp rising along z from height 0 at z 0 to 10 at z 20, over x 0 to 20.
  FloorBuilder b;
  b.Ramp(b.Material(1, 1, 1), 0, 0, 20, 20, 0, 10);
  BuildGround(b);
  BATTLEUNIT* u = Unit();
  u->SetPosition(D3DXVECTOR3(5, 0, 4));
  ExpectNear(u->GetPosition(), 5, 2, 4);  // raised onto the ramp
  EXPECT_EQ(u->GetGroundPoint(), D3DXVECTOR3(5, 0, 4));
  ExpectNear(*u->GetCharacterObject()->GetPosition(), 5, 2 + kBattleLift, 4);
  u->SetPosition(D3DXVECTOR3(5, 3, 4));
  ExpectNear(u->GetPosition(), 5, 3, 4);  // above the ground: kept
  // A move along z alone still finds the ground under the new point.
  u->SetPosition(D3DXVECTOR3(5, 0, 4));
  u->SetPosition(D3DXVECTOR3(5, 0, 16));
  ExpectNear(u->GetPosition(), 5, 8, 16);
  // Without a collision mesh the point is kept as given.
  Collision_Clear();
  u->SetPosition(D3DXVECTOR3(7, -1, 7));
  ExpectNear(u->GetPosition(), 7, -1, 7);
}

TEST_F(UnitTest, TheActionPoint) {
  // This unit (an enemy's status) at the origin facing yaw 0, so that distances run toward -x;
  // B at (10, 0, 0); both 1 wide and 1 high. The map's centre is (10, 0, 20), the party's side
  // 30 toward -x, the enemies' 30 toward +x.
  BtMap map{};
  map.firstEyeDistance = -30.0f;
  map.secondEyeDistance = 30.0f;
  map.cameraTarget[0] = 10.0f;
  map.cameraTarget[2] = 20.0f;
  map.cameraDistance = 50.0f;
  battle_->SetMapInfo(map);
  ASSERT_TRUE(battle_->GetCameraSystem().Start());
  BATTLEUNIT* a = Unit(MakeStatus(120, 0));
  TestStatus* bStatus = MakeStatus(121, 0);
  BATTLEUNIT* b = MakeUnit(MakeBoard(1), D3DXVECTOR3(10, 0, 0), 0.0f, bStatus);
  bStatus->SetBattleUnit(b);
  UNIT_LIST targets;
  targets.AddUnit(bStatus);
  struct Case {
    uint32_t flags;
    float distance;
    bool withTargets;
    float height;
    bool answer;
    D3DXVECTOR3 point;
  } cases[] = {
      {0x00, 2.0f, true, 0.0f, true, {8, 0, 0}},
      {0x08, 2.0f, true, 0.0f, true, {7, 0, 0}},     // both half widths
      {0x01, 2.0f, true, 0.0f, true, {-2, 0, 0}},    // the other side: no target unit
      {0x03, 2.0f, true, 0.0f, true, {8, 0, 0}},
      {0x08, 0.0f, false, 0.0f, true, {-0.5f, 0, 0}},  // this unit's half width
      {0x00, 0.0f, false, 0.0f, false, {0, 0, 0}},
      {0x00, 0.0005f, false, 0.0f, false, {0, 0, 0}},
      {0x10, 0.0f, true, 2.0f, true, {10, 2, 0}},
      {0x20, 0.0f, true, 3.0f, true, {10, 3, 0}},
      {0x21, 1.0f, true, 3.0f, true, {-1, 0, 0}},    // no target: no target height
      {0x05, 0.0f, true, 0.0f, true, {-20, 0, 20}},  // the opponents' (the party's) side
      {0x06, 1.0f, true, 0.0f, true, {39, 0, 20}},   // its own side
      {0x04, 0.0f, true, 0.0f, true, {10, 0, 20}},
      {0x07, 0.0f, true, 0.0f, true, {10, 0, 20}},
  };
  for (const Case& c : cases) {
    ScriptedRandom random;  // the pick draws 0: the first unit of the list
    D3DXVECTOR3 out(99, 99, 99);
    EXPECT_EQ(a->GetActionPoint(&out, c.flags, c.distance, c.withTargets ? &targets : nullptr, c.height), c.answer)
        << std::hex << c.flags;
    if (c.answer) {
      EXPECT_NEAR(out.x, c.point.x, 1e-4f) << std::hex << c.flags;
      EXPECT_NEAR(out.y, c.point.y, 1e-4f) << std::hex << c.flags;
      EXPECT_NEAR(out.z, c.point.z, 1e-4f) << std::hex << c.flags;
    }
  }
  bStatus->SetBattleUnit(nullptr);
  battle_->GetCameraSystem().Stop();
}

// The choice over every outcome of the draws: each shuffle and each draw below the total.
std::map<int32_t, int32_t> CountChoices(BATTLEUNIT* u, const ACTION_CANDIDATES& list) {
  const int32_t n = (int32_t)list.size();
  int32_t total = 0;
  for (const BtActionHead* a : list) total += a->weight;
  std::map<int32_t, int32_t> counts;
  std::vector<int32_t> swaps(n, 0);  // swaps[i]: the draw of RandomInt (i + 1)
  for (;;) {
    for (int32_t r = 0; r < total; ++r) {
      ScriptedRandom random;
      for (int32_t i = 1; i < n; ++i) random.Push(ScriptedRandom::WordForInt(i + 1, swaps[i]));
      random.Push(ScriptedRandom::WordForInt(total, r));
      const BtActionHead* chosen = u->ChooseAction(list);
      EXPECT_EQ(random.Left(), 0u);
      ++counts[chosen ? chosen->id : -1];
    }
    int32_t i = 1;
    while (i < n && ++swaps[i] > i) swaps[i++] = 0;
    if (i >= n) break;
  }
  return counts;
}

BtActionHead Weighted(int32_t id, int32_t weight) {
  BtActionHead h{};
  h.id = id;
  h.weight = weight;
  return h;
}

TEST_F(UnitTest, TheChoiceDrawsItsWeightsInProportion) {
  BATTLEUNIT* u = Unit();
  const BtActionHead w1 = Weighted(1, 1), w3 = Weighted(2, 3), w2 = Weighted(3, 2), zero = Weighted(4, 0);
  // Weights 1 and 3, in either order: the second three times as often, for each shuffle.
  EXPECT_EQ(CountChoices(u, {&w1, &w3}), (std::map<int32_t, int32_t>{{1, 2}, {2, 6}}));
  EXPECT_EQ(CountChoices(u, {&w3, &w1}), (std::map<int32_t, int32_t>{{1, 2}, {2, 6}}));
  // 1, 2 and 3 over the six shuffles: 1 : 2 : 3; a weight of 0 is never drawn.
  EXPECT_EQ(CountChoices(u, {&w1, &w3, &w2}), (std::map<int32_t, int32_t>{{1, 6}, {2, 18}, {3, 12}}));
  EXPECT_EQ(CountChoices(u, {&zero, &w1, &w3}), (std::map<int32_t, int32_t>{{1, 6}, {2, 18}}));
  // All weights 0: no draw of the total, a uniform pick of the shuffled list instead.
  const BtActionHead z1 = Weighted(5, 0), z2 = Weighted(6, 0), z3 = Weighted(7, 0);
  for (int32_t k = 0; k < 3; ++k) {
    ScriptedRandom random({ScriptedRandom::WordForInt(2, 1), ScriptedRandom::WordForInt(3, 2),
                           ScriptedRandom::WordForInt(3, k)});
    const BtActionHead* chosen = u->ChooseAction({&z1, &z2, &z3});
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->id, 5 + k);
    EXPECT_EQ(random.Drawn(), 3u);
  }
  // None and one need no draw.
  ScriptedRandom random;
  EXPECT_EQ(u->ChooseAction({}), nullptr);
  EXPECT_EQ(u->ChooseAction({&w2}), &w2);
  EXPECT_EQ(random.Drawn(), 0u);
}

TEST_F(UnitTest, CandidatesSortByTableAndIdWithoutDuplicates) {
  const BtActionHead a = Weighted(30, 1), b = Weighted(10, 1), c = Weighted(20, 1);
  ACTION_CANDIDATES list{&a, &b, &a, &c, &b};
  SortCandidates(list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], &b);
  EXPECT_EQ(list[1], &c);
  EXPECT_EQ(list[2], &a);
}

// The shadow on a floor seen from above: world x to the right, z up the screen, 50 pixels a
// unit, the origin at (400, 300); drawn white on black, so that a pixel's red is the shadow's
// coverage.
class ShadowTest : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    D3D9_ResetOverrides();
    ASSERT_TRUE(D3D_CreateApplication());
    D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    ASSERT_EQ(g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING), S_OK);
    dev_ = g_D3DApplication->m_pDevice;
    D3DXVECTOR3 eye(0, 10, 0), at(0, 0, 0), up(0, 0, 1);
    g_D3DApplication->SetCamera(&eye, &at, &up);
    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 16.0f, 12.0f, 1, 100);
    g_D3DApplication->SetTransform(D3DTS_PROJECTION, &ortho);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    FloorBuilder b;
    DWORD ground = b.Material(1, 1, 1);
    for (int x = -4; x < 4; ++x)
      for (int z = -4; z < 4; ++z) b.Rect(ground, (float)x, (float)z, (float)x + 1, (float)z + 1, 0);
    BuildGround(b);
  }
  void TearDown() override {
    UnitTest::TearDown();
    Collision_Clear();
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    D3D9_ResetOverrides();
  }
  // Draws the unit in one pass into a black picture; the red of the pixel at world (x, z).
  void Render(BATTLEUNIT* u, int pass, bool flag) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    battle_->GetRenderState().InvalidateBlendMode();
    dev_->BeginScene();
    u->Draw(pass, flag);
    dev_->EndScene();
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    pixels_.resize((size_t)w * h);
    D3D9_ReadBackBuffer(dev_, pixels_.data(), &w, &h);
    width_ = w;
  }
  int At(float x, float z) const {
    const int px = (int)std::floor(400.0f + 50.0f * x), py = (int)std::floor(300.0f - 50.0f * z);
    return (int)((pixels_[(size_t)py * width_ + (size_t)px] >> 16) & 0xFF);
  }
  IDirect3DDevice9* dev_ = nullptr;
  std::vector<uint32_t> pixels_;
  UINT width_ = 0;
};

TEST_F(ShadowTest, DrawnUnderTheBodyInTheFirstPassOnly) {
  BATTLEUNIT* u = Unit();
  u->SetPosition(D3DXVECTOR3(0.3f, 0, 0.3f));
  DWORD zWrite = 0, alphaRef = 0;
  dev_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  dev_->SetRenderState(D3DRS_ALPHAREF, 100);
  // 0.8 x the width 1 x the object's x scale: the shadow spans 0.8 around the feet.
  Render(u, 0, false);
  EXPECT_GT(At(0.35f, 0.35f), 200);
  EXPECT_EQ(At(2.5f, 2.5f), 0);
  dev_->GetRenderState(D3DRS_ZWRITEENABLE, &zWrite);
  dev_->GetRenderState(D3DRS_ALPHAREF, &alphaRef);
  EXPECT_EQ(zWrite, (DWORD)TRUE);
  EXPECT_EQ(alphaRef, 100u);
  Render(u, 0, true);
  EXPECT_EQ(At(0.35f, 0.35f), 0);
  Render(u, 1, false);
  EXPECT_EQ(At(0.35f, 0.35f), 0);
  // Twice as wide an object casts a wider shadow.
  Render(u, 0, false);
  const int edge = At(1.3f, 0.35f);
  u->ObjSetScale(D3DXVECTOR2(2.0f, 1.0f));
  Render(u, 0, false);
  EXPECT_GT(At(1.3f, 0.35f), edge);
  // None for a hidden or a vanished object, nor for a unit lying in FAINTEX.
  u->ObjSetScale(D3DXVECTOR2(0.01f, 1.0f));
  Render(u, 0, false);
  EXPECT_EQ(At(0.35f, 0.35f), 0);
  u->ObjSetScale(D3DXVECTOR2(1.0f, 1.0f));
  u->ObjSetVisible(false);
  Render(u, 0, false);
  EXPECT_EQ(At(0.35f, 0.35f), 0);
  u->ObjSetVisible(true);
  u->RequestStance(MOTIONREQUEST{MOTION_FAINTEX, 0});
  Render(u, 0, false);
  EXPECT_EQ(At(0.35f, 0.35f), 0);
  u->RequestStance(MOTIONREQUEST{MOTION_STAND, 0});
  Render(u, 0, false);
  EXPECT_GT(At(0.35f, 0.35f), 200);
}

}  // namespace
