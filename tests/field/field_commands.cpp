// The field's script commands through the native command dispatcher (group 0): one table of
// argument forms, defaults and conversions (degrees to radians, tenths of a second, whole
// numbers to floats, float bit patterns in variables) with each command's answer and what it
// leaves in the field.
#include "field/field_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <string>
#include <vector>

#include "field/field_fixture.h"
#include "field/field_radar.h"
#include "field/scene_environment.h"
#include "script/native_commands.h"
#include "script/script_machine.h"
#include "script/story_pictures.h"
#include "script/story_state.h"
#include "support/native_call.h"

using fieldtest::FieldEnv;

namespace {

using native_call::Args;
using native_call::F;
using native_call::I;

CScriptOperand T(const char* s) { return CScriptOperand::Text(s); }

// memcpy copies the float's bit pattern into an integer without a pointer cast. That is the form
// the variables hold, compared against GetVar.
uint32_t Bits(float f) {
  uint32_t b;
  memcpy(&b, &f, 4);
  return b;
}

// The sub-command number goes in front as the first integer argument, then group 0 runs through
// native_call::Exec. The answer is true where the cases below go on and false where a command
// yields.
bool Sub(uint16_t sub, Args args) {
  args.insert(args.begin(), I(sub));
  return native_call::Exec(0, std::move(args));
}

// check may be null; when present it runs after the answer has been compared.
struct Case {
  const char* name;
  uint16_t sub;
  Args args;
  bool answer;
  std::function<void()> check;
};

class FieldCommands : public FieldEnv {
 protected:
  // Variables 0 to 31 are zeroed, so the variables the commands write (9, 12 to 18, 23 to 25)
  // start from a known value. The hero at the origin is made the module's player, which commands
  // default to when no name is given; the guard stands at x 10, z 20.
  void SetUp() override {
    FieldEnv::SetUp();
    Field_InstallCommands();
    for (uint32_t v = 0; v < 32; ++v) SetVar(v, 0);
    player_ = Place("hero", 0, 0);
    Field_GetModule()->player = player_;
    guard_ = Place("guard", 10, 20, 90);
  }
  FieldSprite* player_ = nullptr;
  FieldSprite* guard_ = nullptr;
};

// One degree in radians as a float, used to build expected angles.
const float kDeg = 0.017453292f;

TEST_F(FieldCommands, ArgumentFormsDefaultsAndConversions) {
  FIELD_MODULE* f = Field_GetModule();
  SCENE_ENVIRONMENT* env = GetSceneEnvironment();
  CAMERA_RECORD* cam = Field_GetDesiredCamera();
  // The cases run in order and share the field. The speed-0 walk keeps the 12 set by 0x8b. The
  // wait answers true only after the guard is placed again. 0x98 and 0x99 read variables written
  // by 0x97, and 0x99 uses the "copy" made by 0x98.
  const Case cases[] = {
      {"fog: unsigned range, bytes of the colour", 0x67, {I(10), I(900), I(0x1FF), I(0x102), I(0x100)}, true,
       [&] {
         // Each colour argument keeps only its low byte: 0x1FF, 0x102 and 0x100 become FF, 02 and
         // 00 under an alpha of FF. The ambient case works the same way, with 259 giving 03.
         EXPECT_EQ(env->GetFogColor(), 0xFFFF0200u);
         EXPECT_TRUE(env->GetFogEnable());
         EXPECT_EQ(env->GetFogEnd(), 900.0f);
       }},
      {"ambient", 0x68, {I(1), I(2), I(259)}, true, [&] { EXPECT_EQ(env->GetAmbient(), 0xFF010203u); }},
      {"light: degrees to radians", 0x6f, {I(255), I(0), I(0), F(90), F(0)}, true,
       [&] {
         // Yaw 90 degrees with pitch 0 points the light along +z; the red argument 255 becomes a
         // diffuse red of 1.0.
         const D3DLIGHT9* l = env->GetLight();
         EXPECT_NEAR(l->Direction.x, 0.0f, 1e-6f);
         EXPECT_NEAR(l->Direction.z, 1.0f, 1e-6f);
         EXPECT_EQ(l->Diffuse.r, 1.0f);
       }},
      {"sky", 0x65, {T("clouds.png"), F(0.5f), F(0.25f)}, true,
       [&] {
         EXPECT_STREQ(env->GetSkyTexture(), "clouds.png");
         EXPECT_EQ(env->GetSky().skyScroll[0], 0.5f);
       }},
      {"scroll without a texture: the general vector, w by default", 0x70, {F(0.125f), F(0.75f)}, true,
       [&] { EXPECT_EQ(env->GetSky().scroll[1], 0.75f); }},
      {"yaw in whole degrees", 0x7e, {T("guard"), I(180)}, true, [&] { EXPECT_NEAR(guard_->m_Yaw, 3.1415927f, 1e-6f); }},
      {"turn toward the player by default: its yaw only", 0x7d, {T("guard")}, true,
       [&] {
         // d = (0, 0, 0) - (10, 0, 20): atan2(-10, 20).
         EXPECT_NEAR(guard_->m_Yaw, -0.4636476f, 1e-6f);
         // m_TargetYaw keeps the pi left by the yaw case before it, so turning toward the player
         // changes m_Yaw only.
         EXPECT_NEAR(guard_->m_TargetYaw, 3.1415927f, 1e-6f);
       }},
      {"camera target with four own arguments", 0x75, {F(1), F(2), F(3), I(1)}, true,
       [&] {
         // With four arguments only the target moves; the pitch stays at the starting 20 degrees.
         EXPECT_EQ(cam->x, 1.0f);
         EXPECT_EQ(cam->z, 3.0f);
         EXPECT_NEAR(cam->pitch, 0.34906587f, 1e-6f);  // unchanged
       }},
      {"whole camera with six: degrees to radians", 0x75, {F(4), F(5), F(6), F(90), F(30), F(50)}, true,
       [&] {
         // With six arguments, 90 and 30 degrees become 1.5707964 and 0.5235988 radians, and the
         // distance is taken as given.
         EXPECT_EQ(cam->y, 5.0f);
         EXPECT_NEAR(cam->yaw, 1.5707964f, 1e-6f);
         EXPECT_NEAR(cam->pitch, 0.5235988f, 1e-6f);
         EXPECT_EQ(cam->distance, 50.0f);
       }},
      {"camera on a character, target only", 0x80, {T("guard")}, true,
       [&] { EXPECT_EQ(cam->z, 20.0f); }},
      {"camera on a character with angles", 0x80, {T("hero"), F(0), F(45), F(60)}, true,
       [&] {
         // The hero stands at the origin, so the target z becomes 0 and the 45 becomes 0.7853982
         // radians of pitch.
         EXPECT_EQ(cam->z, 0.0f);
         EXPECT_NEAR(cam->pitch, 0.7853982f, 1e-6f);
       }},
      {"trigger with the default radius", 0x81, {F(5), F(0), F(5), T("door")}, true,
       [&] {
         // An ASSERT inside the lambda returns only from the lambda, so the remaining cases still
         // run.
         ASSERT_FALSE(f->triggers.empty());
         EXPECT_EQ(f->triggers.back()->label, "door");
         EXPECT_EQ(f->triggers.back()->radius, 4.0f);
       }},
      {"encounter: the distance becomes a float scale", 0x83, {I(5), I(100)}, true,
       [&] {
         EXPECT_EQ(f->encounterRate, 5);
         // The whole-number distance 100 is stored as the float scale 100.0.
         EXPECT_EQ(f->encounterScale, 100.0f);
       }},
      {"ground colour of white ground", 0x84, {}, true, [&] { EXPECT_EQ(GetVar(9), 0u); }},
      {"walk by a vector at the default speed", 0x7c, {T("guard"), F(3), F(0), F(4)}, true,
       [&] { EXPECT_NEAR(guard_->m_WalkSpeed, 9.333333f, 1e-5f); }},
      {"a waiting command yields while the character walks", 0x7f, {T("guard")}, false, nullptr},
      {"walk to a point at a whole speed", 0x8b, {T("guard"), F(10), F(0), F(30), I(12)}, true,
       [&] { EXPECT_EQ(guard_->m_WalkSpeed, 12.0f); }},
      {"speed 0 jumps at once; a running walk keeps its speed", 0x7c, {T("guard"), F(0), F(0), F(-10), I(0)}, true,
       [&] {
         EXPECT_EQ(guard_->m_WalkSpeed, 12.0f);
         // The jump starts from the guard's standing z of 20 plus the vector's -10, giving 10, not
         // from the target of the running walk.
         EXPECT_NEAR(guard_->m_Position.z, 10.0f, 1e-4f);
       }},
      {"placing again by id stands it still", 0x69, {F(10), F(0), F(10), I(90), T("hero"), T("guard")}, true,
       [&] {
         // Placing by an existing id keeps the same sprite object and stops its walk.
         EXPECT_EQ(Field_FindSprite("guard"), guard_);
         EXPECT_EQ(guard_->m_WalkSpeed, 0.0f);
       }},
      {"the wait goes on once it stands", 0x7f, {T("guard")}, true, nullptr},
      {"radar range", 0x71, {I(300)}, true, [&] { EXPECT_EQ(f->radarRange, 300); }},
      {"zoom range", 0x89, {F(40), F(120)}, true,
       [&] { EXPECT_EQ(Field_GetCameraZoomRange()->max, 120.0f); }},
      {"yaw range in whole degrees", 0x8c, {I(-90), I(90)}, true,
       [&] { EXPECT_NEAR(Field_GetCameraAxisRange()->max, 1.5707964f, 1e-6f); }},
      {"perspective: degrees, the default aspect", 0x95, {F(45), F(1), F(2000)}, true,
       [&] {
         // 45 degrees becomes 0.7853982 radians; with no fourth argument the aspect is 1.3333334,
         // that is 4/3 as a float.
         EXPECT_NEAR(env->GetProjection().fov, 0.7853982f, 1e-6f);
         EXPECT_EQ(env->GetProjection().aspect, 1.3333334f);
       }},
      {"stored place: float patterns, whole yaw, truncated copies", 0x97,
       {F(1.5f), F(-2.7f), F(3), I(45), F(90), F(20), F(80)}, true,
       [&] {
         EXPECT_EQ(GetVar(15), 0x3FC00000u);  // 1.5
         EXPECT_EQ(GetVar(16), 0xC02CCCCDu);  // -2.7
         EXPECT_EQ(GetVar(17), 0x40400000u);  // 3
         EXPECT_EQ(GetVar(18), 45u);
         EXPECT_EQ(GetVar(12), Bits(90 * kDeg));
         EXPECT_EQ(GetVar(13), Bits(20 * kDeg));
         EXPECT_EQ(GetVar(14), 0x42A00000u);  // 80
         // Variables 23 to 25 hold the position truncated toward zero: 1.5 gives 1, -2.7 gives -2
         // (0xFFFFFFFE as unsigned), and 3 gives 3.
         EXPECT_EQ(GetVar(23), 1u);
         EXPECT_EQ(GetVar(24), 0xFFFFFFFEu);  // -2
         EXPECT_EQ(GetVar(25), 3u);
       }},
      {"a character at the stored place", 0x98, {T("hero"), T("copy")}, true,
       [&] {
         FieldSprite* c = Field_FindSprite("copy");
         ASSERT_NE(c, nullptr);
         EXPECT_EQ(c->m_Position.x, 1.5f);
         // The copy takes x from variable 15 and its yaw from the whole 45 degrees in variable 18.
         EXPECT_NEAR(c->m_Yaw, 45 * kDeg, 1e-6f);
       }},
      {"the camera from the stored place", 0x99, {T("copy")}, true,
       [&] {
         // The yaw comes from the pattern in variable 12 and the distance 80 from variable 14.
         EXPECT_NEAR(cam->yaw, 90 * kDeg, 1e-6f);
         EXPECT_EQ(cam->distance, 80.0f);
       }},
      {"route: find radius and whole triples only", 0x9a,
       {T("guard"), F(30), F(0), F(0), F(50), F(5), F(0), F(5), F(1), F(2)}, true,
       [&] {
         // The first number after the name is the find radius. The two whole triples land at
         // patrol indices 1 and 2, the trailing pair (1, 2) is dropped, and the index starts at 1.
         EXPECT_EQ(guard_->m_FindRadius, 30.0f);
         ASSERT_EQ(guard_->m_Patrol.size(), 3u);
         EXPECT_EQ(guard_->m_Patrol[1].z, 50.0f);
         EXPECT_EQ(guard_->m_Patrol[2].x, 5.0f);
         EXPECT_EQ(guard_->m_PatrolIndex, 1u);
       }},
      {"exists", 0x92, {T("guard")}, true, [&] { EXPECT_EQ(GetVar(9), 1u); }},
      {"does not exist", 0x92, {T("nobody")}, true, [&] { EXPECT_EQ(GetVar(9), 0u); }},
      {"position of the player by default, truncated toward zero", 0x94, {}, true,
       [&] {
         // With no name the player at the origin is read, giving 0 for x and z.
         EXPECT_EQ(GetVar(23), 0u);
         EXPECT_EQ(GetVar(25), 0u);
       }},
      {"position of a character", 0x94, {T("guard")}, true, [&] { EXPECT_EQ(GetVar(25), 10u); }},
      {"fade: tenths of a second", 0x73, {I(15), I(1)}, false,
       [&] {
         // 15 tenths become 1.5 seconds. The fade yields, draws the field under the script and
         // hides the message window.
         EXPECT_EQ(f->fadeDuration, 1.5);
         EXPECT_EQ(f->fadeDirection, 1);
         EXPECT_EQ(DrawFieldUnderScript, 1u);
         EXPECT_EQ(MsgWindowVisible, 0u);
       }},
      {"script mode without a value", 0xc5, {}, true,
       [&] {
         // With no value, 0 is written to variable 9 and a script-mode request is still raised.
         EXPECT_EQ(GetVar(9), 0u);
         EXPECT_TRUE(f->scriptModeRequest);
       }},
      {"script mode with a value", 0xc5, {I(7)}, true, [&] { EXPECT_EQ(GetVar(9), 7u); }},
      {"field under the script", 0xc6, {I(0)}, true, [&] { EXPECT_EQ(DrawFieldUnderScript, 0u); }},
      {"a balloon over nobody goes on", 0x6a, {T("nobody"), T("t"), T("m")}, true, nullptr},
      {"no field meaning", 0x7a, {I(1)}, true, nullptr},
      {"nothing read", 0x8d, {F(1), F(2), F(3)}, true, nullptr},
      {"enter yields", 0x72, {T("hero")}, false, [&] { EXPECT_EQ(GameMode, 2); }},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE also labels failures raised inside the case's check.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sub(c.sub, c.args), c.answer);
    if (c.check) c.check();
  }
}

// Command 0x99 reads the camera's yaw, pitch and distance as float bit patterns from
// variables 12, 13 and 14: a pattern that is no finite number leaves that part of the camera
// as it stood, and the scene camera stays a camera the field can be drawn from.
TEST_F(FieldCommands, TheCameraFromTheStoredPlaceRefusesValuesThatAreNotFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CAMERA_RECORD* cam = Field_GetDesiredCamera();
  CAMERA_RECORD* scene = GetSceneEnvironment()->GetCamera();
  for (float bad : {nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    // Each round starts from a known camera: yaw 0.5, pitch 0.4, distance 120.
    Field_SetCamera(0, 0, 0, 0.5f, 0.4f, 120.0f, 0);
    SetVar(12, Bits(bad));
    SetVar(13, Bits(bad));
    SetVar(14, Bits(bad));
    EXPECT_TRUE(Sub(0x99, {T("guard")}));
    // A yaw that is no finite number becomes 0, while the pitch and distance keep 0.4 and 120.
    EXPECT_EQ(cam->yaw, 0.0f);
    EXPECT_EQ(cam->pitch, 0.4f);
    EXPECT_EQ(cam->distance, 120.0f);
    EXPECT_EQ(cam->z, 20.0f);  // the guard's place is taken
    EXPECT_EQ(scene->pitch, 0.4f);
    EXPECT_EQ(scene->distance, 120.0f);
    // The follow keeps it so.
    Field_FollowCamera(nullptr);
    EXPECT_TRUE(std::isfinite(scene->pitch));
    // A finite pitch is still taken as it comes, outside the range too.
    SetVar(13, Bits(1.25f));
    EXPECT_TRUE(Sub(0x99, {T("guard")}));
    EXPECT_EQ(cam->pitch, 1.25f);
  }
}

// Command 0x75 reads the camera target's x, y and z as floats, which are the script file's bit
// patterns: a coordinate that is no finite number is refused as a pitch is (the target keeps
// that coordinate, nothing is logged), with the target alone (four arguments) and with the
// whole camera (six or more); the finite coordinates beside it are taken.
TEST_F(FieldCommands, TheCameraTargetRefusesCoordinatesThatAreNotFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CAMERA_RECORD* cam = Field_GetDesiredCamera();
  CAMERA_RECORD* scene = GetSceneEnvironment()->GetCamera();
  // 2 forms by 3 axes by 3 bad values gives 18 rounds, each from a fresh camera.
  for (bool whole : {false, true}) {
    for (int axis = 0; axis < 3; ++axis) {
      for (float bad : {nan, inf, -inf}) {
        SCOPED_TRACE(std::string(whole ? "whole camera" : "target only") + ", axis " + std::to_string(axis) + ", " +
                     std::to_string(bad));
        // Resets the target to (1, 2, 3), so a refused coordinate shows as its old value.
        Field_SetCamera(1, 2, 3, 0.0f, 0.5f, 100.0f, 0);
        float xyz[3] = {7.0f, 8.0f, 9.0f};
        xyz[axis] = bad;
        Args args = {F(xyz[0]), F(xyz[1]), F(xyz[2])};
        if (whole) args.insert(args.end(), {F(90), F(30), F(50)});
        // A final 0 selects the form that moves the scene camera at once, as the scene checks
        // below expect.
        args.push_back(I(0));
        EXPECT_TRUE(Sub(0x75, args));
        // Only the bad axis keeps its old value; for axis 1 the target becomes (7, 2, 9).
        const float want[3] = {axis == 0 ? 1.0f : 7.0f, axis == 1 ? 2.0f : 8.0f, axis == 2 ? 3.0f : 9.0f};
        EXPECT_EQ(cam->x, want[0]);
        EXPECT_EQ(cam->y, want[1]);
        EXPECT_EQ(cam->z, want[2]);
        // The scene camera jumped to it, and the rest of the whole camera was taken.
        EXPECT_EQ(scene->x, want[0]);
        EXPECT_EQ(scene->y, want[1]);
        EXPECT_EQ(scene->z, want[2]);
        EXPECT_EQ(cam->distance, whole ? 50.0f : 100.0f);
        EXPECT_NEAR(cam->pitch, whole ? 30 * kDeg : 0.5f, 1e-6f);
        // The follow keeps the scene camera's target a number.
        Field_FollowCamera(nullptr);
        EXPECT_TRUE(std::isfinite(scene->x) && std::isfinite(scene->y) && std::isfinite(scene->z));
      }
    }
  }
}

TEST_F(FieldCommands, FadeIsShortWhileMessagesSkip) {
  // The 30 tenths would be 3 seconds, but while skipping the stored duration is 0.0. The command
  // still yields.
  SkipActive = 1;
  EXPECT_FALSE(Sub(0x73, {I(30), I(0)}));
  // Cleared right after the call, before any check, so the global does not stay set for later
  // tests.
  SkipActive = 0;
  EXPECT_EQ(Field_GetModule()->fadeDuration, 0.0);
}

TEST_F(FieldCommands, EndClearsTheField) {
  DrawFieldUnderScript = 1;
  // The end command answers true and clears the draw flag, the map mesh and the placed characters.
  EXPECT_TRUE(Sub(0xc7, {}));
  EXPECT_EQ(DrawFieldUnderScript, 0u);
  EXPECT_EQ(Field_GetModule()->mapMesh, nullptr);
  EXPECT_EQ(Field_FindSprite("guard"), nullptr);
}

}  // namespace
