// The environment file "<map>_env.txt": each keyword writes into the field's environment and
// camera; faulty keywords write the reader's Shift-JIS error line and change nothing.
#include "field/field_extend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/file.h"
#include "engine/test_hooks.h"
#include "field/field_camera.h"
#include "field/field_environment.h"
#include "field/field_map_mesh.h"
#include "field/scene_environment.h"
#include "platform/win32/mbcs.h"
#include "support/game_folder.h"

namespace {

// Degrees to radians (pi / 180 as a float), matching the conversion the reader applies to angles.
constexpr float kDegree = 0.017453292f;

// The reader writes its error messages in code page 932, so the expected UTF-8 messages are
// converted before comparison.
std::string Sjis(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(Win32_Utf8ToCp932(utf8, &out));
  return out;
}

// Environment, camera and title are all shared globals, so SetUp resets each one. The case loop
// below calls SetUp again to reset them between cases.
class EnvironmentFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    *GetSceneEnvironment() = SCENE_ENVIRONMENT();
    Field_ResetCamera();
    Field_ClearTitle();
  }
  // Writes the map's environment file and reads it as the map loading does.
  bool Load(const std::string& text) {
    // LoadEnvironment derives "town_env.txt" next to the map path. It returns false on a faulty
    // keyword or a missing file.
    folder_.Write("mesh/map/town_env.txt", text);
    return CFieldMapMesh().LoadEnvironment(MakePath(11, "town"));
  }
  // Builds the exact log line: reader name, the file in the game's backslash form, line number,
  // Shift-JIS message, offending token and CRLF. The token is "null" where the input ran out.
  std::string ErrorLine(const char* reader, int line, const std::string& messageUtf8, const std::string& token) {
    return std::string(reader) + ": error: file(" + folder_.Game("mesh\\map\\town_env.txt") + "): line(" +
           std::to_string(line) + "): " + Sjis(messageUtf8) + token + "\r\n";
  }
  GameFolder folder_;
  // This stays valid across SetUp calls because SetUp assigns into the global record rather than
  // replacing it.
  SCENE_ENVIRONMENT* env_ = GetSceneEnvironment();
};

// Commas between numbers are accepted, and two keywords may share a line. Fog is enabled
// beforehand, so a black colour visibly turns it off. With no aspect given, the projection keeps
// 1.3333334.
TEST_F(EnvironmentFileTest, PerspectiveThenFogOnOneLine) {
  env_->SetFogEnable(1);
  ASSERT_TRUE(Load("@perspective 45, 1, 3000 @fog 100 900 0 0 0"));
  const PROJECTION_RECORD& p = env_->GetProjection();
  EXPECT_FLOAT_EQ(p.fov, 45.0f * kDegree);
  EXPECT_EQ(p.zNear, 1.0f);
  EXPECT_EQ(p.zFar, 3000.0f);
  EXPECT_EQ(p.aspect, 1.3333334f);
  EXPECT_EQ(env_->GetFogEnable(), 0);  // black switches fog off
  EXPECT_EQ(env_->GetFogColor(), 0xFF000000u);
  EXPECT_EQ(env_->GetFogStart(), 100.0f);
  EXPECT_EQ(env_->GetFogEnd(), 900.0f);
  EXPECT_EQ(folder_.Log(), "");
}

// Comment lines and CRLF endings are skipped. Worked: light green 51 / 255 = 0.2, and ambient red
// 300 mod 256 = 44 = 0x2C.
TEST_F(EnvironmentFileTest, EveryKeywordReachesItsSetting) {
  ASSERT_TRUE(Load("// a map\r\n"
                   "@fog 100.7 900.2 255 255 255\r\n"
                   "@ambient 300 0 1\r\n"
                   "@light 255 51 0 90 0\r\n"
                   "@sky \"sky 1.png\" 0.5 -0.25\r\n"
                   "@camera 1 2 3 90 30 150\r\n"
                   "@camera_speed 2 3 4 0\r\n"
                   "@camera_zoom 50 200\r\n"
                   "@camera_axis 10.9 -10.9\r\n"
                   "@camera_angle 20.5 60\r\n"
                   "@perspective 30 2 500 1.5\r\n"
                   "@title \"Old town\" 255 255 255 10 20 24\r\n"));
  EXPECT_EQ(env_->GetFogEnable(), 1);
  EXPECT_EQ(env_->GetFogColor(), 0xFFFFFFFFu);
  EXPECT_EQ(env_->GetFogStart(), 100.0f);  // truncated
  EXPECT_EQ(env_->GetFogEnd(), 900.0f);
  EXPECT_EQ(env_->GetAmbient(), 0xFF2C0001u);  // 300 keeps its low byte 44
  const D3DLIGHT9* l = env_->GetLight();
  EXPECT_EQ(l->Diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(l->Diffuse.g, 0.2f);
  EXPECT_EQ(l->Diffuse.b, 0.0f);
  EXPECT_EQ(l->Specular.g, l->Diffuse.g);
  EXPECT_NEAR(l->Direction.x, 0.0f, 1e-6);  // azimuth 90: along +Z
  EXPECT_NEAR(l->Direction.y, 0.0f, 1e-6);
  EXPECT_NEAR(l->Direction.z, 1.0f, 1e-6);
  EXPECT_EQ(env_->GetLightEnable(), 1);
  EXPECT_STREQ(env_->GetSkyTexture(), "sky 1.png");
  EXPECT_EQ(env_->GetSky().skyScroll[0], 0.5f);
  EXPECT_EQ(env_->GetSky().skyScroll[1], -0.25f);
  const CAMERA_RECORD* d = Field_GetDesiredCamera();
  EXPECT_EQ(d->x, 1.0f);
  EXPECT_EQ(d->y, 2.0f);
  EXPECT_EQ(d->z, 3.0f);
  // Camera yaw and pitch are read in degrees and stored in radians.
  EXPECT_FLOAT_EQ(d->yaw, 90.0f * kDegree);
  EXPECT_FLOAT_EQ(d->pitch, 30.0f * kDegree);
  EXPECT_EQ(d->distance, 150.0f);
  EXPECT_EQ(std::memcmp(env_->GetCamera(), d, sizeof *d), 0);  // the scene camera jumped there
  const FIELD_CAMERA_SPEED* s = Field_GetCameraSpeed();
  EXPECT_EQ(s->target, 2.0f);
  EXPECT_EQ(s->yaw, 3.0f);
  EXPECT_EQ(s->pitch, 4.0f);
  EXPECT_EQ(s->distance, 1.0f);  // 0 keeps the divisor
  EXPECT_EQ(Field_GetCameraZoomRange()->min, 50.0f);
  EXPECT_EQ(Field_GetCameraZoomRange()->max, 200.0f);
  // 10.9 and -10.9 become 10 and -10 degrees: the decimals are dropped before conversion, and a
  // minimum above the maximum is kept unswapped.
  EXPECT_EQ(Field_GetCameraAxisRange()->min, 10 * kDegree);
  EXPECT_EQ(Field_GetCameraAxisRange()->max, -10 * kDegree);
  // 20.5 likewise becomes 20 degrees.
  EXPECT_EQ(Field_GetCameraAngleRange()->min, 20 * kDegree);
  EXPECT_EQ(Field_GetCameraAngleRange()->max, 60 * kDegree);
  EXPECT_FLOAT_EQ(env_->GetProjection().fov, 30.0f * kDegree);
  EXPECT_EQ(env_->GetProjection().aspect, 1.5f);
  // The title is stored; without a device its font cannot be made, so it is cleared again.
  EXPECT_EQ(Field_GetTitle()->color, 0xFFFFFFFFu);
  EXPECT_EQ(Field_GetTitle()->x, 10);
  EXPECT_EQ(Field_GetTitle()->y, 20);
  EXPECT_EQ(Field_GetTitle()->logFont.lfHeight, 24);
  EXPECT_EQ(Field_GetTitle()->text, "");
  EXPECT_EQ(folder_.Log(), "D3DFont::Create: E_FAIL\r\n");  // the font's own line, no parser line
}

// Worked: 257 gives 01, -1 gives FF and 2 gives 02, so the colour is 0xFF01FF02. The second colour
// 1 2 300 gives 0xFF01022C. The two 1s after number 7 end up as weight 700 and italic 1, and an
// unquoted word becomes the face.
TEST_F(EnvironmentFileTest, TitleColoursTakeEachComponentModulo256) {
  ASSERT_TRUE(Load("@title \"T\" 257 -1 2 0 0 16 1 2 300 7 1 1 Face"));
  const FIELD_TITLE* t = Field_GetTitle();
  EXPECT_EQ(t->color, 0xFF01FF02u);
  EXPECT_EQ(t->color2, 0xFF01022Cu);
  EXPECT_EQ(t->number, 7);
  EXPECT_EQ(t->logFont.lfWeight, 700);
  EXPECT_EQ(t->logFont.lfItalic, 1);
  EXPECT_STREQ(t->logFont.lfFaceName, "Face");
}

// Faulty files: one error line, byte for byte; the keywords before it took effect, the faulty
// one and all after it did not.
TEST_F(EnvironmentFileTest, FaultyKeywordsWriteOneErrorLineAndStop) {
  // Each case holds the file text, the line the error is reported on, the UTF-8 message and the
  // token shown.
  struct Case {
    const char* text;
    int line;
    const char* message;  // UTF-8
    const char* token;
  } cases[] = {
      {"@ambient 1 2 3\n@light 255 255 255 45", 2, "ライトの指定が間違ってます。", "null"},
      {"@title\n@sky", 2, "タイトルの指定が間違ってます。", "@sky"},
      {"@ambient 1 2 3 4", 1, "拡張データの記述が間違ってます。", "4"},
      {"@perspective 45 1 3000\r\n@texture a", 2, "拡張データの記述が間違ってます。", "@texture"},
      {"@fog 100 900 255 255\r\n", 2, "フォグの指定が間違ってます。", "null"},
      {"@camera 1 2 x 4 5 6", 1, "カメラの指定が間違ってます。", "x"},
      {"@camera 1 2 1e999 4 5 6", 1, "カメラの指定が間違ってます。", "1e999"},
      {"@camera_speed 1 2 3 @fog", 1, "カメラ速度の指定が間違ってます。", "@fog"},
      {"@camera_zoom 1", 1, "カメラズーム範囲の指定が間違ってます。", "null"},
      {"@camera_axis a 1", 1, "カメラ方角範囲の指定が間違ってます。", "a"},
      {"@camera_angle 1 1e40", 1, "カメラ仰角範囲の指定が間違ってます。", "1e40"},
      {"@sky @fog 1 2", 1, "空の指定が間違ってます。", "@fog"},
      {"@ambient 1 2 .5", 1, "アンビエントの指定が間違ってます。", ".5"},
      {"@perspective 45 1 3000 x", 1, "パースの指定が間違ってます。", "x"},
      {"@light 1 2 3 4 5 junk", 1, "拡張データの記述が間違ってます。", "junk"},
      {"12", 1, "拡張データの記述が間違ってます。", "12"},
  };
  for (const Case& c : cases) {
    SetUp();
    Log_ResetRun();  // the next line starts the log anew
    EXPECT_FALSE(Load(c.text)) << c.text;
    EXPECT_EQ(folder_.Log(), ErrorLine("CFieldExtend", c.line, c.message, c.token)) << c.text;
  }
}

TEST_F(EnvironmentFileTest, NothingOfAFaultyKeywordTakesEffect) {
  env_->SetAmbient(0xFF123456);
  EXPECT_FALSE(Load("@ambient 1 2 3 @camera 5 5 5 10 10\n@fog 1 2 3 4 5"));
  EXPECT_EQ(env_->GetAmbient(), 0xFF010203u);  // before the error
  EXPECT_EQ(Field_GetDesiredCamera()->x, 0.0f);  // the faulty keyword
  EXPECT_EQ(env_->GetFogEnable(), 0);            // after it
}

// A missing file logs nothing and leaves the environment untouched, yet still empties the title
// text.
TEST_F(EnvironmentFileTest, AMissingFileReadsNothingButClearsTheTitle) {
  Field_GetTitle()->text = "previous";
  env_->SetAmbient(0xFF111111);
  EXPECT_FALSE(CFieldMapMesh().LoadEnvironment(MakePath(11, "nowhere")));
  EXPECT_EQ(Field_GetTitle()->text, "");
  EXPECT_EQ(env_->GetAmbient(), 0xFF111111u);
  EXPECT_EQ(folder_.Log(), "");
}

// Everything up to the file name's last dot is kept, and the suffix and new extension replace what
// follows. A dot in a folder name is ignored, a name without a dot gets the suffix appended, and a
// drive prefix stays.
TEST(FieldSiblingPath, KeepsDriveAndFolderAndReplacesTheExtension) {
  struct Case {
    const char* map;
    const char* suffix;
    const char* expected;
  } cases[] = {
      {"/g\\mesh\\map\\town.x", "_env", "/g\\mesh\\map\\town_env.txt"},
      {"/g\\mesh\\map\\town.x", "", "/g\\mesh\\map\\town.txt"},
      {"/g.d\\mesh\\map\\town", "_env", "/g.d\\mesh\\map\\town_env.txt"},
      {"C:town.a.x", "", "C:town.a.txt"},
      {"/g\\\x83\x5C.x", "_env", "/g\\\x83\x5C_env.txt"},  // a trail byte 0x5C is no separator
  };
  // The map path is printed so a failing case can be identified.
  for (const Case& c : cases) EXPECT_EQ(Field_SiblingPath(c.map, c.suffix, "txt"), c.expected) << c.map;
}

}  // namespace
