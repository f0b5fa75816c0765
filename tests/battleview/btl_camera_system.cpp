// The battle camera system: the map geometry and side transforms, eased bindings (the short way
// round, no restart, the snap onto the target), and fit requests (zooms of hand-placed units,
// tie averaging, limits, the request's targets, groups through the battle's unit source), and
// the demo's battle map drawn with the demo's units: every attack's camera shows its target,
// and the shots of an attack and of a chained attack from either row keep it in the picture.
#include "battleview/camera/btl_camera_system.h"

#include <cmath>
#include <vector>

#include "battle_test_env.h"
#include "battle/battle_unit.h"
#include "battleview/camera/camera_request.h"
#include "rules/bt_table.h"
#include "support/demo_tables.h"

using namespace battletest;

namespace {

// The battle's units as a test hands them to the camera; records the masks asked for.
class Units : public BTLCAMERAUNITS {
 public:
  void CollectBodies(uint32_t mask, std::vector<BTLUNITBODY>& out) override {
    masks.push_back(mask);
    out.clear();
    for (const auto& [side, body] : bodies)
      if (mask & side) out.push_back(body);
  }
  std::vector<std::pair<uint32_t, BTLUNITBODY>> bodies;  // side bit 1 players, 2 enemies
  std::vector<uint32_t> masks;
};

BTLUNITBODY Body(float x, float y, float z, float width, float height, float heightOffset = 0.0f) {
  BTLUNITBODY b;
  b.position = D3DXVECTOR3(x, y, z);
  b.home = b.position;
  b.size = D3DXVECTOR3(width, height, 0.0f);
  b.heightOffset = heightOffset;
  return b;
}

class CameraTest : public BattleEnv {
 protected:
  CameraTest() : BattleEnv(false) {}
  void SetUp() override {
    BattleEnv::SetUp();
    // The battle's copy of its map record: angles in radians.
    BtMap map{};
    map.angle = 0.0f;
    map.firstEyeDistance = 10.0f;
    map.secondEyeDistance = -12.0f;
    map.cameraYaw = 0.0f;
    map.cameraPitch = 0.3f;
    map.cameraDistance = 20.0f;
    map.cameraTarget[0] = 1.0f;
    map.cameraTarget[1] = 2.0f;
    map.cameraTarget[2] = 3.0f;
    map.hudScale = 600.0f;
    battle_->SetMapInfo(map);
    battle_->GetView().SetAspect(2.0f);
  }
  BTLCAMERASYSTEM& Cam() { return battle_->GetCameraSystem(); }
  const CAMERA_PARAMS& Params() { return battle_->GetBattleCamera().GetParams(); }
  // Steps until the binding settles; the number of steps, or -1 after a limit.
  int StepUntilSettled(int binding, int limit = 1000) {
    for (int n = 1; n <= limit; ++n) {
      battle_->UpdateManager().Update(Step());
      if (!Cam().GetBinding(binding)->Curve().IsAnyActive()) return n;
    }
    return -1;
  }
};

TEST_F(CameraTest, StartPlacesTheSidesAndFitsAtOnce) {
  ASSERT_TRUE(Cam().Start());
  EXPECT_STREQ("BTLCAMERASYSTEM", Cam().GetClassName());
  // First of all battle systems on the update manager.
  EXPECT_EQ(-10000, Cam().GetPriorityIn(&battle_->UpdateManager()));
  EXPECT_EQ(D3DXVECTOR3(1, 2, 3), Cam().GetCentre());
  // Map angle 0: the player side lies 10 along +x of the centre, the enemy side 12 along -x.
  EXPECT_EQ(D3DXVECTOR3(11, 2, 3), Cam().GetPlayerCentre());
  EXPECT_EQ(D3DXVECTOR3(-11, 2, 3), Cam().GetEnemyCentre());
  EXPECT_FLOAT_EQ(kPi, Cam().GetPlayerYaw());
  EXPECT_FLOAT_EQ(0.0f, Cam().GetEnemyYaw());
  D3DXVECTOR3 out;
  EXPECT_EQ(Cam().GetPlayerCentre(), *Cam().PlayerSideToWorld(&out, D3DXVECTOR3(0, 0, 0)));
  EXPECT_EQ(D3DXVECTOR3(12, 2, 3), *Cam().PlayerSideToWorld(&out, D3DXVECTOR3(1, 0, 0)));
  EXPECT_EQ(D3DXVECTOR3(-10, 2, 3), *Cam().EnemySideToWorld(&out, D3DXVECTOR3(1, 0, 0)));
  // No units: the map target at the default view, set at once.
  EXPECT_EQ(D3DXVECTOR3(1, 2, 3), Params().target);
  EXPECT_FLOAT_EQ(0.0f, Params().yaw);
  EXPECT_FLOAT_EQ(0.3f, Params().pitch);
  EXPECT_FLOAT_EQ(20.0f, Params().distance);
  for (int b = 0; b < BTLCAMERA_BINDING_COUNT; ++b) EXPECT_TRUE(Cam().IsSettled(b, false)) << b;
  Cam().Stop();
}

TEST_F(CameraTest, SidesTurnWithTheMapAngle) {
  BtMap map = battle_->GetMapInfo();
  map.angle = 90.0f * kDegree;
  battle_->SetMapInfo(map);
  ASSERT_TRUE(Cam().Start());
  // The sides lie at minus the map angle: the player side 10 along -z.
  const D3DXVECTOR3 p = Cam().GetPlayerCentre();
  EXPECT_NEAR(1.0f, p.x, 1e-5f);
  EXPECT_NEAR(-7.0f, p.z, 1e-5f);
  D3DXVECTOR3 out;
  EXPECT_EQ(p, *Cam().PlayerSideToWorld(&out, D3DXVECTOR3(0, 0, 0)));
  Cam().PlayerSideToWorld(&out, D3DXVECTOR3(1, 0, 0));
  EXPECT_NEAR(1.0f, out.x, 1e-5f);
  EXPECT_NEAR(-8.0f, out.z, 1e-5f);
  Cam().Stop();
}

TEST_F(CameraTest, AnEasedYawTurnsTheShortWayAndSnapsOntoItsTarget) {
  ASSERT_TRUE(Cam().Start());
  Cam().SetBindingTarget(BTLCAMERA_YAW, 350.0f * kDegree, false);
  EXPECT_FLOAT_EQ(350.0f * kDegree, Params().yaw);
  Cam().SetBindingTarget(BTLCAMERA_YAW, 10.0f * kDegree, true);
  EXPECT_FALSE(Cam().IsSettled(BTLCAMERA_YAW, true));
  EXPECT_FLOAT_EQ(10.0f * kDegree, Cam().GetBindingValue(BTLCAMERA_YAW, true));
  // Without the advance switch nothing moves.
  battle_->UpdateManager().Update(Step(false));
  EXPECT_FLOAT_EQ(350.0f * kDegree, Params().yaw);
  // Each step removes sqrt(0.18) / 5 of the remaining +20 degrees: 1.697 degrees first, upward
  // through 360 (not 340 degrees down).
  battle_->UpdateManager().Update(Step());
  EXPECT_NEAR(351.697f * kDegree, Params().yaw, 0.001f * kDegree);
  float last = Params().yaw;
  int n = 1;
  for (; n < 200 && Cam().GetBinding(BTLCAMERA_YAW)->Curve().IsAnyActive(); ++n) {
    battle_->UpdateManager().Update(Step());
    const float turned = AngleDifference(Params().yaw, last);
    EXPECT_GE(turned, 0.0f) << n;
    last = Params().yaw;
  }
  // 20 x 0.915^n falls below 0.02 degrees at step 78: there the yaw lands on 10 degrees exactly.
  EXPECT_EQ(78, n);
  EXPECT_EQ(10.0f * kDegree, Params().yaw);
  EXPECT_TRUE(Cam().IsSettled(BTLCAMERA_YAW, false));
  Cam().Stop();
}

TEST_F(CameraTest, AnEasedChangeToTheSameTargetDoesNotRestart) {
  ASSERT_TRUE(Cam().Start());
  Cam().SetBindingTarget(BTLCAMERA_DISTANCE, 100.0f, false);
  Cam().SetBindingTarget(BTLCAMERA_DISTANCE, 110.0f, true);
  for (int i = 0; i < 5; ++i) battle_->UpdateManager().Update(Step());
  const float reached = Params().distance;
  EXPECT_GT(reached, 100.0f);
  // A restart would take the new speed (25 arrives in one step); the running change keeps its
  // own.
  Cam().SetEaseFactor(25.0f);
  Cam().SetBindingTarget(BTLCAMERA_DISTANCE, 110.0f, true);
  battle_->UpdateManager().Update(Step());
  EXPECT_NEAR(reached + (110.0f - reached) * 0.0848528f, Params().distance, 1e-3f);
  // A new target restarts from the distance now set.
  Cam().SetBindingTarget(BTLCAMERA_DISTANCE, 120.0f, true);
  battle_->UpdateManager().Update(Step());
  EXPECT_EQ(120.0f, Params().distance);
  Cam().Stop();
}

TEST_F(CameraTest, LinearBindingsSnapBelowATenthOfAPercent) {
  ASSERT_TRUE(Cam().Start());
  Cam().SetBindingTarget(BTLCAMERA_DISTANCE, 100.0f, false);
  Cam().SetBindingTarget(BTLCAMERA_DISTANCE, 110.0f, true);
  float before = 0.0f;
  int n = 0;
  while (n < 500 && Cam().GetBinding(BTLCAMERA_DISTANCE)->Curve().IsAnyActive()) {
    before = Params().distance;
    battle_->UpdateManager().Update(Step());
    ++n;
  }
  // 10 x 0.915^n: the relative remainder falls below 0.001 at step 51, which lands on 110.
  EXPECT_EQ(51, n);
  EXPECT_EQ(110.0f, Params().distance);
  EXPECT_GE((110.0f - before) / before, 0.001f);
  // A target of 0 settles too (measured against 1 near 0), exactly on 0.
  Cam().SetBindingTarget(BTLCAMERA_TARGET_X, 5.0f, false);
  Cam().SetBindingTarget(BTLCAMERA_TARGET_X, 0.0f, true);
  const int steps = StepUntilSettled(BTLCAMERA_TARGET_X);
  EXPECT_GT(steps, 0);
  EXPECT_LT(steps, 120);
  EXPECT_EQ(0.0f, Params().target.x);
  Cam().Stop();
}

// ---------------------------------------------------------------------------------------
// Fit requests

struct ZoomCase {
  const char* name;
  std::vector<BTLUNITBODY> bodies;
  float scale;
  D3DXVECTOR3 position;
  float zoom;
};

TEST_F(CameraTest, FitZoomsOfHandPlacedUnits) {
  ASSERT_TRUE(Cam().Start());
  // Aspect 2: a body counts as max(height, width / 2) across.
  const ZoomCase cases[] = {
      // One unit of height 2 (width 1 / 2 is less): s = sqrt(1.5 sqrt 2), zoom 3 / s.
      {"one unit", {Body(4, 0, 5, 1, 2, 1)}, 1.0f, D3DXVECTOR3(4, 2, 5), 2.0597671f},
      // A wide unit: width 6 / 2 = 3 across.
      {"wide unit", {Body(0, 0, 0, 6, 2)}, 1.0f, D3DXVECTOR3(0, 1, 0), 1.8612097f},
      // Two units of height 2, 14 apart: spheres spanning 16, s = sqrt 6.
      {"two units", {Body(0, 0, 0, 0, 2), Body(14, 0, 0, 0, 2)}, 1.0f, D3DXVECTOR3(7, 1, 0), 1.2247449f},
      {"scale 2 doubles", {Body(0, 0, 0, 0, 2), Body(14, 0, 0, 0, 2)}, 2.0f, D3DXVECTOR3(7, 1, 0), 2.4494898f},
      {"scale 0 is 1", {Body(0, 0, 0, 0, 2), Body(14, 0, 0, 0, 2)}, 0.0f, D3DXVECTOR3(7, 1, 0), 1.2247449f},
      // Equal pairwise spread sqrt 2: the tied midpoints average in pair order:
      // (.5,.5,0), then with (.5,0,.5) -> (.5,.25,.25), then with (0,.5,.5) -> (.25,.375,.375).
      {"three tied", {Body(1, 0, 0, 0, 0), Body(0, 1, 0, 0, 0), Body(0, 0, 1, 0, 0)}, 1.0f,
       D3DXVECTOR3(0.25f, 0.375f, 0.375f), 2.2461920f},
      // Two identical units at one place: their diameter, the common centre.
      {"two at one place", {Body(3, 0, 3, 0, 2), Body(3, 0, 3, 0, 2)}, 1.0f, D3DXVECTOR3(3, 1, 3), 2.0597671f},
      // No spread: the upper limit; a huge one: the lower limit.
      {"a point", {Body(3, 0, 3, 0, 0)}, 1.0f, D3DXVECTOR3(3, 0, 3), 5.5f},
      {"far apart", {Body(-5e5f, 0, 0, 0, 2), Body(5e5f, 0, 0, 0, 2)}, 1.0f, D3DXVECTOR3(0, 1, 0), 0.1f},
      // No units: the map target at zoom 1.
      {"none", {}, 3.0f, D3DXVECTOR3(1, 2, 3), 1.0f},
  };
  for (const ZoomCase& c : cases) {
    FITPOINT out(FITPOINT_ENEMIES, 9.0f);
    Cam().MakeListRequest(&out, c.bodies, c.scale);
    EXPECT_NEAR(c.position.x, out.position.x, 1e-5f) << c.name;
    EXPECT_NEAR(c.position.y, out.position.y, 1e-5f) << c.name;
    EXPECT_NEAR(c.position.z, out.position.z, 1e-5f) << c.name;
    EXPECT_NEAR(c.zoom, out.zoom, 1e-5f) << c.name;
    EXPECT_EQ(FITPOINT_ENEMIES, out.group) << c.name;
  }
  // Null units are skipped; all null is no units.
  const BTLUNITBODY one = Body(4, 0, 5, 1, 2, 1);
  FITPOINT out;
  Cam().MakeRequest(&out, {nullptr, &one, nullptr}, 1.0f);
  EXPECT_NEAR(2.0597671f, out.zoom, 1e-5f);
  Cam().MakeRequest(&out, {nullptr, nullptr}, 1.0f);
  EXPECT_EQ(D3DXVECTOR3(1, 2, 3), out.position);
  EXPECT_EQ(1.0f, out.zoom);
  Cam().Stop();
}

TEST_F(CameraTest, ARequestAimsAgainstTheDefaultView) {
  BtMap map = battle_->GetMapInfo();
  map.cameraTarget[0] = map.cameraTarget[1] = map.cameraTarget[2] = 0.0f;
  battle_->SetMapInfo(map);
  ASSERT_TRUE(Cam().Start());
  // The map target at zoom 1: the default view.
  FITPOINT centre;
  EXPECT_TRUE(Cam().ApplyRequest(centre, false, 0.0f));
  EXPECT_FLOAT_EQ(0.0f, Params().yaw);
  EXPECT_FLOAT_EQ(0.3f, Params().pitch);
  EXPECT_FLOAT_EQ(20.0f, Params().distance);
  // A point 4 along +z at zoom 2 with 0.1 more pitch: the reference eye (10, 10 tan 0.3, 0)
  // seen from it lies at yaw -atan(0.4), pitch atan2(3.0934, sqrt 116); the yaw is reflected.
  FITPOINT point;
  point.position = D3DXVECTOR3(0, 0, 4);
  point.zoom = 2.0f;
  EXPECT_TRUE(Cam().ApplyRequest(point, false, 0.1f));
  EXPECT_NEAR(0.3805064f, Params().yaw, 1e-5f);
  EXPECT_NEAR(0.2796833f + 0.1f, Params().pitch, 1e-5f);
  EXPECT_FLOAT_EQ(10.0f, Params().distance);
  EXPECT_EQ(D3DXVECTOR3(0, 0, 4), Params().target);
  // A camera request's angle offset is the extra pitch.
  CAMERAREQUEST request(true);
  request.angleOffset = -0.05f;
  EXPECT_TRUE(Cam().ApplyRequest(request.fitPoint, false, request.angleOffset));
  EXPECT_FLOAT_EQ(0.25f, Params().pitch);
  // A group outside 0 to 3 changes nothing.
  EXPECT_FALSE(Cam().ApplyRequest(FITPOINT(4, 1.0f), false, 0.0f));
  EXPECT_FALSE(Cam().ApplyRequest(FITPOINT(-1, 1.0f), false, 0.0f));
  EXPECT_FLOAT_EQ(0.25f, Params().pitch);
  Cam().Stop();
}

TEST_F(CameraTest, TheMapAngleTurnsTheDefaultYaw) {
  BtMap map = battle_->GetMapInfo();
  map.angle = 0.5f;
  map.cameraYaw = 1.0f;
  battle_->SetMapInfo(map);
  ASSERT_TRUE(Cam().Start());
  EXPECT_FLOAT_EQ(1.5f, Params().yaw);
  EXPECT_FLOAT_EQ(0.3f, Params().pitch);
  Cam().Stop();
}

TEST_F(CameraTest, GroupsFrameTheBattlesUnits) {
  Units units;
  units.bodies = {{1, Body(0, 0, 0, 0, 2)}, {1, Body(14, 0, 0, 0, 2)}, {2, Body(0, 0, 30, 0, 2)}};
  Cam().SetUnitSource(&units);
  ASSERT_TRUE(Cam().Start());
  ASSERT_EQ(1u, units.masks.size());
  EXPECT_EQ(0x303u, units.masks[0]);
  // All three: the widest pair is (14,1,0)-(0,1,30), spanning sqrt(1096) + 2.
  EXPECT_NEAR(7.0f, Params().target.x, 1e-5f);
  EXPECT_NEAR(1.0f, Params().target.y, 1e-5f);
  EXPECT_NEAR(15.0f, Params().target.z, 1e-5f);
  const float s = std::sqrt(1.5f * std::sqrt(std::sqrt(1096.0f) + 2.0f));
  EXPECT_NEAR(20.0f / (3.0f / s), Params().distance, 1e-4f);
  // The players only: the two 14 apart, eased.
  EXPECT_TRUE(Cam().FocusGroup(FITPOINT_PLAYERS, true, 0.0f));
  EXPECT_EQ(0x301u, units.masks.back());
  EXPECT_FALSE(Cam().IsSettled(BTLCAMERA_TARGET_Z, true));
  EXPECT_FLOAT_EQ(0.0f, Cam().GetBindingValue(BTLCAMERA_TARGET_Z, true));
  EXPECT_FLOAT_EQ(20.0f / 1.2247449f, Cam().GetBindingValue(BTLCAMERA_DISTANCE, true));
  EXPECT_TRUE(Cam().FocusGroup(FITPOINT_ENEMIES, false, 0.0f));
  EXPECT_EQ(0x302u, units.masks.back());
  EXPECT_EQ(D3DXVECTOR3(0, 1, 30), Params().target);
  Cam().SetUnitSource(nullptr);
  Cam().Stop();
}

TEST_F(CameraTest, FitAllEasedHoldsTheProjection) {
  Units units;
  units.bodies = {{1, Body(0, 0, 0, 0, 2)}, {2, Body(14, 0, 0, 0, 2)}};
  ASSERT_TRUE(Cam().Start());
  Cam().SetUnitSource(&units);
  // A projection change under way is stopped where it stands.
  Cam().SetBindingTarget(BTLCAMERA_FOV, 0.5f, true);
  battle_->UpdateManager().Update(Step());
  const float fov = battle_->GetView().GetParams().fov;
  EXPECT_GT(fov, g_PerspectiveDefaults.fov);
  const float nearPlane = battle_->GetView().GetNear();
  EXPECT_TRUE(Cam().FitAll(true));
  for (int b : {BTLCAMERA_TARGET_X, BTLCAMERA_YAW, BTLCAMERA_PITCH, BTLCAMERA_DISTANCE})
    EXPECT_FALSE(Cam().IsSettled(b, true)) << b;
  for (int i = 0; i < 300; ++i) battle_->UpdateManager().Update(Step());
  EXPECT_EQ(fov, battle_->GetView().GetParams().fov);
  EXPECT_EQ(nearPlane, battle_->GetView().GetNear());
  EXPECT_EQ(D3DXVECTOR3(7, 1, 0), Params().target);
  EXPECT_FLOAT_EQ(20.0f / 1.2247449f, Params().distance);
  Cam().SetUnitSource(nullptr);
  Cam().Stop();
}

// The demo's battle map (record 2, the plaza) with the demo's units where the battle places
// them: the party's six members on the two rows of the deploy grid, the wolf at the enemy
// side's front row. The scene is drawn and the units are projected as the HUD projects them.
class DemoCameraTest : public BattleEnv {
 protected:
  DemoCameraTest() : BattleEnv(true) {}
  void SetUp() override {
    BattleEnv::SetUp();
    ASSERT_TRUE(BuildDemoTables(folder_->Root()));
    const BtMap* record = FindBtMap(2);
    ASSERT_NE(record, nullptr);
    // The battle's copy holds its angles in radians.
    BtMap map = *record;
    map.angle *= kDegree;
    map.cameraYaw *= kDegree;
    map.cameraPitch *= kDegree;
    battle_->SetMapInfo(map);
    ASSERT_TRUE(battle_->SetupView(0.0));
    ASSERT_TRUE(Cam().Start());
    // A body of the record's size as the battle unit takes it: radius and size times scale.
    auto body = [](const BtUnitHead& head, const D3DXVECTOR3& at) {
      BTLUNITBODY b;
      b.position = b.home = at;
      b.size = D3DXVECTOR3(head.radius * head.scale, head.size * head.scale, head.radius * head.scale);
      return b;
    };
    // Rows 4.5 before and behind the side's centre, columns three times the spacing apart.
    const float spacing = 3.0f * map.formationSpacing;
    for (int row = 0; row < 2; ++row)
      for (int column = 0; column < 3; ++column) {
        const BtPlayer* member = FindBtPlayer(1 + row * 3 + column);
        ASSERT_NE(member, nullptr);
        D3DXVECTOR3 at;
        Cam().PlayerSideToWorld(&at, D3DXVECTOR3(row == 0 ? -4.5f : 4.5f, 0.0f, (float)(column - 1) * spacing));
        party_.push_back(body(member->head, at));
      }
    const BtEnemy* wolf = FindBtEnemy(102);
    ASSERT_NE(wolf, nullptr);
    D3DXVECTOR3 at;
    Cam().EnemySideToWorld(&at, D3DXVECTOR3(4.5f, 0.0f, 0.0f));
    wolf_ = body(wolf->head, at);
  }
  void TearDown() override {
    Cam().Stop();
    BattleEnv::TearDown();
  }
  BTLCAMERASYSTEM& Cam() { return battle_->GetCameraSystem(); }
  // Where the middle of the body shows on the screen after the scene is drawn.
  D3DXVECTOR3 OnScreen(const BTLUNITBODY& b) {
    Draw();
    const D3DXVECTOR3 middle = b.position + D3DXVECTOR3(0.0f, b.heightOffset + b.size.y / 2.0f, 0.0f);
    D3DXVECTOR3 out;
    BBControl_Body::Instance()->RenderToClient(&out, &middle);
    return out;
  }
  // Whether the body stands well inside the picture, where the figures that pop up over it are
  // not pushed against an edge: the corners of its upright box (its width across the view, from
  // its feet to the top of its head) a tenth of the 800x600 screen or more from every edge.
  ::testing::AssertionResult Framed(const BTLUNITBODY& b) {
    Draw();
    const float yaw = battle_->GetBattleCamera().GetParams().yaw;
    const D3DXVECTOR3 across = D3DXVECTOR3(std::cos(yaw), 0.0f, -std::sin(yaw)) * (b.size.x / 2.0f);
    const D3DXVECTOR3 feet = b.position + D3DXVECTOR3(0.0f, b.heightOffset, 0.0f);
    const D3DXVECTOR3 up(0.0f, b.size.y, 0.0f);
    const D3DXVECTOR3 corners[4] = {feet - across, feet + across, feet + up - across, feet + up + across};
    for (const D3DXVECTOR3& corner : corners) {
      D3DXVECTOR3 p;
      BBControl_Body::Instance()->RenderToClient(&p, &corner);
      if (!(p.x >= 80.0f && p.x <= 720.0f && p.y >= 60.0f && p.y <= 540.0f && p.z > 0.0f && p.z < 1.0f))
        return ::testing::AssertionFailure() << "a corner at (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    return ::testing::AssertionSuccess();
  }
  // Where the demo's attack puts its actor: at the target, moved back toward the actor's own side
  // (against its facing) by the visual record's distance, which grows by both half widths with
  // flag 8.
  static D3DXVECTOR3 ActionPoint(const BtVisual& visual, const BTLUNITBODY& actor, float facing,
                                 const BTLUNITBODY& target) {
    float distance = visual.pointDistance;
    if (visual.pointFlags & ACTIONPOINT_HALF_WIDTHS) distance += 0.5f * target.size.x + 0.5f * actor.size.x;
    return target.position + SphericalToVector(D3DXVECTOR3(facing - kPi, 0.0f, distance));
  }
  static ::testing::AssertionResult Inside(const D3DXVECTOR3& p) {
    if (p.x >= 0.0f && p.x < 800.0f && p.y >= 0.0f && p.y < 600.0f && p.z > 0.0f && p.z < 1.0f)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << p.x << ", " << p.y << ", " << p.z << ")";
  }
  std::vector<BTLUNITBODY> party_;
  BTLUNITBODY wolf_;
};

TEST_F(DemoCameraTest, EveryAttackCameraFramesItsTarget) {
  // An attack's camera frames the target and the actor at its action point, which the demo's
  // attacks put at the target's own place: every member on the wolf, the wolf on every member.
  struct Attack {
    std::string name;
    BTLUNITBODY actor, target;
  };
  std::vector<Attack> attacks;
  for (size_t m = 0; m < party_.size(); ++m) {
    attacks.push_back({"member " + std::to_string(m + 1) + " on the wolf", party_[m], wolf_});
    attacks.push_back({"the wolf on member " + std::to_string(m + 1), wolf_, party_[m]});
  }
  for (Attack& a : attacks) {
    a.actor.position = a.target.position;
    FITPOINT point;
    Cam().MakeListRequest(&point, {a.target, a.actor}, 1.0f);
    ASSERT_TRUE(Cam().ApplyRequest(point, false, 0.0f));
    EXPECT_TRUE(Inside(OnScreen(a.target))) << a.name;
  }
  // The turn's view of everybody shows every unit.
  std::vector<BTLUNITBODY> all = party_;
  all.push_back(wolf_);
  ASSERT_TRUE(Cam().FocusList(all, 1.0f, false, 0.0f));
  for (size_t u = 0; u < all.size(); ++u) EXPECT_TRUE(Inside(OnScreen(all[u]))) << "unit " << u;
  // A chained command aims at its actor alone, which then stands in the middle of the screen.
  for (size_t m = 0; m < party_.size(); ++m) {
    ASSERT_TRUE(Cam().FocusUnit(&party_[m], 1.0f, false, 0.0f));
    const D3DXVECTOR3 p = OnScreen(party_[m]);
    EXPECT_NEAR(400.0f, p.x, 1.0f) << "member " << m + 1;
    EXPECT_NEAR(300.0f, p.y, 1.0f) << "member " << m + 1;
  }
}

TEST_F(DemoCameraTest, TheShotsOfAnAttackKeepItsTargetInThePicture) {
  // The demo's weapons and the wolf's claw all act out their attack with visual record 1: the
  // actor moves to the record's action point, and the strike's camera frames the target with the
  // actor standing there. A chained attack strikes in the same shot, after a pause in which the
  // camera aims at the actor alone. From the front row the wolf shares that picture; from the
  // back row it cannot: the aim frames one unit from half the map's camera distance, looking
  // from the map camera's side, and the wolf stands fourteen units away across that view.
  const BtVisual* visual = FindBtVisual(1);
  ASSERT_NE(visual, nullptr);
  ASSERT_EQ(0u, visual->pointFlags & ~(uint32_t)ACTIONPOINT_HALF_WIDTHS) << "the target's own place";
  struct Shot {
    std::string name;
    bool chainAim;  // the pause of a chained command; otherwise the strike
    BTLUNITBODY actor, target;
    float facing;      // the actor's, which turns its action point
    bool targetShown;  // the aim shows the target beside its actor
  };
  std::vector<Shot> shots;
  for (size_t m = 0; m < party_.size(); ++m) {
    const bool front = m < 3;
    const std::string member = "member " + std::to_string(m + 1) + (front ? " (front row)" : " (back row)");
    shots.push_back({member + " strikes the wolf", false, party_[m], wolf_, Cam().GetPlayerYaw(), true});
    shots.push_back({"the wolf strikes " + member, false, wolf_, party_[m], Cam().GetEnemyYaw(), true});
    shots.push_back({member + " pauses for its chain", true, party_[m], wolf_, Cam().GetPlayerYaw(), front});
  }
  for (Shot& s : shots) {
    if (s.chainAim) {
      ASSERT_TRUE(Cam().FocusUnit(&s.actor, 1.0f, false, 0.0f));
    } else {
      s.actor.position = ActionPoint(*visual, s.actor, s.facing, s.target);
      FITPOINT point;
      Cam().MakeListRequest(&point, {s.target, s.actor}, 1.0f);
      ASSERT_TRUE(Cam().ApplyRequest(point, false, 0.0f));
    }
    EXPECT_TRUE(Framed(s.actor)) << s.name << ": the actor";
    if (s.targetShown) EXPECT_TRUE(Framed(s.target)) << s.name << ": the target";
  }
}

}  // namespace
