// Field mode on the real program, driven through its automation with a fixed frame step of
// 0.02 s and a fixed random seed: the demo plaza built by the project's own demo parts, a
// start script that builds the field and enters it, and small scripts that
// write what they see to the settings file for the test to read. The player slides off the
// slope and walks with the arrows at 28 units per second (0.56 per frame), Enter opens "util"
// "mainmenu", a trigger fires once until the player has left it, an encounter sets variable 9
// to 1000 and starts "plaza_encount" (whose battle start fails, as the folder holds no battle
// group file), whose end gives the game back to the script that entered the field, black
// ground starts the area label, and the captured frame shows the map, the player and the radar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "support/demo_tables.h"
#include "support/picture_compare.h"
#include "support/program_sandbox.h"
#include "support/script_source.h"
#include "tools/scrasm/scrasm.h"

namespace {

namespace fs = std::filesystem;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;
using script_source::Arg;
using script_source::Sub;
using script_source::Report;
using script_source::Value;

constexpr float kDeg = 0.017453292f;
constexpr double kStepWalk = 28.0 * 0.02;  // one frame of walking

std::string Count(int var) { return "  push g:" + std::to_string(var) + "\n  op preinc\n  pop\n"; }
// Reports the field position variables under prefix + number.
std::string ReportPlace(const std::string& prefix) {
  std::string s;
  for (int v : {12, 13, 14, 15, 16, 17, 18, 23, 24, 25}) s += Report(prefix + std::to_string(v), "g:" + std::to_string(v));
  return s;
}

float FloatValue(const std::string& registry, const std::string& name) {
  const uint32_t bits = (uint32_t)Value(registry, name);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
  // Pixels in the rectangle that pass the test.
  template <typename F>
  int Count(int x0, int y0, int x1, int y1, F test) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(At(x, y)) ? 1 : 0;
    return n;
  }
};

bool ReadPicture(const fs::path& path, Picture* out) {
  return picture_compare::ReadPngAs(path, PNG_FORMAT_RGBA, &out->rgba, &out->width, &out->height);
}

class FieldProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PROGRAM();
    const char* tools = std::getenv("KARVO_TOOLS");
    ASSERT_NE(tools, nullptr);
    const std::string src = std::string(KARVO_SOURCE_DIR) + "/tools/demo";
    const std::string out = (box_.root() / "game").string();
    std::string script = "set -e; BUILD='" + std::string(KARVO_BINARY_DIR) + "'; TOOLS='" + tools + "'; SRC='" + src +
                         "'; OUT='" + out + "'; mkdir -p $OUT/data $OUT/sprite $OUT/sound $OUT/mesh/map $OUT/mesh/obj; ";
    for (const char* part : {"50-meshes.sh", "55-fieldmap.sh", "55-sprites.sh", "65-field.sh", "66-fieldframe.sh"})
      script += "source '" + src + "/parts/" + part + "'; ";
    ASSERT_EQ(std::system(("bash -c \"" + Escape(script) + "\" >/dev/null").c_str()), 0) << script;
    Script("global", ".globals 40\n");
  }
  static std::string Escape(const std::string& s) {
    std::string r;
    for (char c : s) {
      if (c == '"' || c == '$' || c == '\\') r += '\\';
      r += c;
    }
    return r;
  }
  void Script(const std::string& name, const std::string& source) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(scrasm::Assemble(source, &bytes, &error)) << name << ": " << error;
    box_.WriteGameFile("script/" + name + ".scr", std::string(bytes.begin(), bytes.end()));
  }
  // The start script: the plaza with the hero at (x, 0, z), the camera behind it looking north
  // (yaw 0, pitch 30 degrees, distance 40), a radar of range 40, then the field is entered;
  // the entries are counted in "entries". When the field gives the game back to it (an
  // encounter's script ends in the story), it builds the field again, as a field's script does.
  // `extra` adds field commands before the entry; `labels` the scripts the field starts.
  void Start(const std::string& x, const std::string& z, const std::string& extra, const std::string& labels) {
    Script("start", ".label top\n" + Sub(0x64, {"\"plaza\""}) + Sub(0x69, {x, "0.0", z, "0", "\"hero\"", "\"hero\""}) +
                        Sub(0x75, {x, "0.0", z, "0.0", "30.0", "40.0"}) + Sub(0x71, {"40"}) + extra + Count(34) +
                        Report("entries", "g:34") + Sub(0x72, {"\"hero\""}) + "  goto \"top\"\n" + labels);
  }
  ProgramRun Run(const std::string& actions) {
    return box_.RunScript("dialog 109 1001=0 1; framestep 20; seed 1; " + actions + "; timeout 90");
  }
  Sandbox box_;
};

TEST_F(FieldProgram, WalkSlopeTriggerEncounterMenuAndRadar) {
  // Enter opens the main menu: the first time it reports the place after the slide, the
  // second time the place after a walk south, the third time it switches encounters on (rate
  // 100 per 1 unit: the first walking frame's chance is 56; seed 1 gives the runtime state
  // 1 * 214013 + 2531011 = 2745024, whose bits 16 to 30 are 41, and 41 % 100 = 41 < 56),
  // the fourth time it shows that the field was built and entered again after the encounter.
  Script("util", ".label mainmenu\n" + Count(30) + Report("menus", "g:30") +
                     "  push g:30\n  push int 1\n  op eq\n  jf second\n  pop\n" + ReportPlace("a") + "  end\n" +
                     "second:\n  pop\n  push g:30\n  push int 2\n  op eq\n  jf third\n  pop\n" + ReportPlace("b") +
                     "  end\n" + "third:\n  pop\n  push g:30\n  push int 3\n  op eq\n  jf fourth\n  pop\n" +
                     Sub(0x83, {"100", "1"}) + "  end\n" + "fourth:\n  pop\n  end\n");
  // The hero starts on the slope (x 0..5, rising north from z 0 to 4); a trigger of radius 1
  // stands further south, beyond the first walk.
  Start("2.5", "3.0", Sub(0x81, {"2.5", "0.0", "-4.5", "\"tap\"", "1.0"}),
        ".label tap\n" + Count(31) + Report("taps", "g:31") + "  end\n" + ".label plaza_encount\n" + Count(32) +
            Report("encounters", "g:32") + Report("enc9", "g:9") + Sub(300, {"1"}) + Report("battle9", "g:9") +
            "  end\n");
  const fs::path shot = box_.root() / "field.png";
  ProgramRun r = Run("at 40 key RETURN; at 50 keydown DOWN; at 54 keyup DOWN; at 60 key RETURN;"
                     "at 65 keydown DOWN; at 69 keyup DOWN; at 75 keydown UP; at 80 keyup UP;"
                     "at 85 keydown DOWN; at 90 keyup DOWN; at 95 capture " + shot.string() +
                     "; at 100 key RETURN; at 110 keydown UP; at 112 keyup UP; at 125 key RETURN; at 135 quit");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  EXPECT_EQ(Value(r.registry, "menus"), 4) << r.err << r.log;

  // The slide: 0.56 units south per frame from z 3 until the ground is no longer the slope,
  // so 6 frames to z = 3 - 3.36 = -0.36; x stays; walking toward -z is yaw 0.
  EXPECT_EQ(Value(r.registry, "a15"), (long)Bits(2.5f));
  EXPECT_NEAR(FloatValue(r.registry, "a17"), 3.0 - 6 * kStepWalk, 1e-4);
  EXPECT_EQ(Value(r.registry, "a16"), 0);
  EXPECT_EQ(Value(r.registry, "a18"), 0);
  EXPECT_EQ(Value(r.registry, "a12"), 0);  // camera yaw 0
  EXPECT_EQ(Value(r.registry, "a13"), (long)Bits(30 * kDeg));
  EXPECT_EQ(Value(r.registry, "a14"), (long)Bits(40.0f));
  EXPECT_EQ(Value(r.registry, "a23"), 2);
  EXPECT_EQ(Value(r.registry, "a24"), 0);
  EXPECT_EQ(Value(r.registry, "a25"), 0);  // -0.36 truncated toward zero

  // Down walks straight south (the camera looks north): whole frames of 0.56 units, about as
  // many as the key was held (4), x unchanged.
  const double walked = FloatValue(r.registry, "a17") - FloatValue(r.registry, "b17");
  const double frames = walked / kStepWalk;
  EXPECT_NEAR(frames, std::round(frames), 1e-3) << walked;
  EXPECT_GE(std::round(frames), 3.0);
  EXPECT_LE(std::round(frames), 5.0);
  EXPECT_EQ(Value(r.registry, "b15"), Value(r.registry, "a15"));
  EXPECT_EQ(Value(r.registry, "b25"), (long)(uint32_t)(int32_t)std::trunc(FloatValue(r.registry, "b17")));
  // In, out and in again: the trigger fired twice, not once per frame inside it.
  EXPECT_EQ(Value(r.registry, "taps"), 2) << r.err;

  // The encounter: variable 9 was 1000 when its label started; the battle start failed, as
  // this folder has no battle group file (variable 9 = 3); the encounter's script ended in the
  // story, which gave the game back to the start script: it entered the field a second time,
  // and the main menu opened afterwards.
  EXPECT_EQ(Value(r.registry, "encounters"), 1);
  EXPECT_EQ(Value(r.registry, "enc9"), 1000);
  EXPECT_EQ(Value(r.registry, "battle9"), 3);
  EXPECT_EQ(Value(r.registry, "entries"), 2);
  EXPECT_NE(r.log.find("BATTLEMAIN::Initialize A group file was not able to be read. (1)"), std::string::npos);

  // The captured frame: the radar's player arrow (0xFFFFE000) at the radar's centre, the map
  // outline in the radar (0xFF404040 fill times 0xC06000, doubled twice: orange), the
  // plaza's green ground and the hero's blue shirt near the middle of the screen.
  Picture p;
  ASSERT_TRUE(ReadPicture(shot, &p)) << r.err;
  ASSERT_EQ(p.width, 800);
  const uint8_t* arrow = p.At(700, 101);
  EXPECT_TRUE(arrow[0] > 200 && arrow[1] > 170 && arrow[2] < 80)
      << (int)arrow[0] << "," << (int)arrow[1] << "," << (int)arrow[2];
  const int orange = p.Count(600, 0, 800, 200, [](const uint8_t* c) { return c[0] > 150 && c[1] > 50 && c[1] < 170 && c[2] < 60; });
  EXPECT_GT(orange, 50);
  const int grass = p.Count(0, 200, 600, 600, [](const uint8_t* c) { return c[1] > 100 && c[1] > c[0] + 40 && c[1] > c[2] + 40; });
  EXPECT_GT(grass, 20000);
  const int shirt = p.Count(340, 200, 460, 320, [](const uint8_t* c) { return c[2] > 180 && c[2] > c[0] + 80 && c[2] > c[1] + 30; });
  EXPECT_GT(shirt, 30);
  // The compass marks (0xFFC0C000) lie wholly on the screen: north's cell reaches 5 pixels
  // above the top edge and east's 5 pixels past the right edge, and the marks keep out of that.
  auto mark = [](const uint8_t* c) { return c[0] > 150 && c[1] > 150 && c[2] < 90; };
  EXPECT_GT(p.Count(690, 0, 710, 15, mark), 10) << "north";
  EXPECT_GT(p.Count(785, 90, 800, 110, mark), 10) << "east";
  EXPECT_EQ(p.Count(680, 0, 720, 1, mark), 0) << "north at the top edge";
  EXPECT_EQ(p.Count(799, 80, 800, 120, mark), 0) << "east at the right edge";
}

// The hero's face: a dark eye pixel with the skin of the face on both sides of it, within four
// pixels (the demo hero's front view has two eyes in the face; the back view shows hair, the
// side views one eye at the face's edge).
int EyePixels(const Picture& p, int x0, int y0, int x1, int y1) {
  auto skin = [](const uint8_t* c) { return c[0] > 200 && c[1] > 160 && c[1] < 225 && c[2] > 120 && c[2] < 190; };
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* c = p.At(x, y);
      if (std::max({c[0], c[1], c[2]}) > 50) continue;
      bool left = false, right = false;
      for (int d = 1; d <= 4; ++d) {
        left = left || skin(p.At(x - d, y));
        right = right || skin(p.At(x + d, y));
      }
      n += left && right ? 1 : 0;
    }
  return n;
}

// The camera looks north from behind the hero: walking south (Down) he faces the camera and
// shows his face; walking north (Up) he turns his back to it.
TEST_F(FieldProgram, TheHeroFacesTheCameraWalkingSouth) {
  Script("util", ".label mainmenu\n  end\n");
  Start("-2.5", "-7.0", "", "");
  const fs::path south = box_.root() / "south.png", north = box_.root() / "north.png";
  ProgramRun r = Run("at 40 keydown DOWN; at 43 capture " + south.string() + "; at 44 keyup DOWN; at 50 keydown UP; at 53 capture " +
                     north.string() + "; at 54 keyup UP; at 60 quit");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  Picture s, n;
  ASSERT_TRUE(ReadPicture(south, &s)) << r.err;
  ASSERT_TRUE(ReadPicture(north, &n)) << r.err;
  // The camera follows the hero, who stays near the middle of the screen.
  auto shirt = [](const uint8_t* c) { return c[2] > 180 && c[2] > c[0] + 80 && c[2] > c[1] + 30; };
  EXPECT_GT(s.Count(340, 200, 460, 320, shirt), 30);
  EXPECT_GT(n.Count(340, 200, 460, 320, shirt) + n.Count(340, 200, 460, 320, [](const uint8_t* c) {
              return c[0] > 140 && c[1] < 60 && c[2] < 60;  // the cape over his back
            }),
            30);
  EXPECT_GE(EyePixels(s, 360, 200, 440, 300), 2) << "walking south: the face";
  EXPECT_EQ(EyePixels(n, 360, 200, 440, 300), 0) << "walking north: the back";
}

// A damaged start script gives command 0x75 a camera target that is not a number (float bit
// patterns of NaN and infinities), for the target alone and for the whole camera: the target
// keeps the hero's place, so the field is drawn around him, and when he walks the camera
// follows him.
TEST_F(FieldProgram, ACameraTargetThatIsNoNumberKeepsTheFieldInSight) {
  Script("util", ".label mainmenu\n  end\n");
  const std::string nan = "floatbits 0x7FC00000", inf = "floatbits 0x7F800000", minusInf = "floatbits 0xFF800000";
  Start("-2.5", "-7.0", Sub(0x75, {nan, inf, minusInf}) + Sub(0x75, {minusInf, nan, inf, "0.0", "30.0", "40.0"}), "");
  const fs::path still = box_.root() / "still.png", walked = box_.root() / "walked.png";
  ProgramRun r = Run("at 35 capture " + still.string() + "; at 40 keydown DOWN; at 46 keyup DOWN; at 50 capture " +
                     walked.string() + "; at 60 quit");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  auto grass = [](const uint8_t* c) { return c[1] > 100 && c[1] > c[0] + 40 && c[1] > c[2] + 40; };
  auto shirt = [](const uint8_t* c) { return c[2] > 180 && c[2] > c[0] + 80 && c[2] > c[1] + 30; };
  for (const fs::path& shot : {still, walked}) {
    SCOPED_TRACE(shot.filename().string());
    Picture p;
    ASSERT_TRUE(ReadPicture(shot, &p)) << r.err;
    ASSERT_EQ(p.width, 800);
    EXPECT_GT(p.Count(0, 200, 600, 600, grass), 20000);
    EXPECT_GT(p.Count(340, 200, 460, 320, shirt), 30);  // the hero near the middle
  }
}

// A game saved in the demo's own field and loaded again comes back where the hero stood: the
// field's script makes a save point that resumes at the label that builds the field around the
// stored place, which the field keeps up to date while the player walks.
TEST_F(FieldProgram, AGameSavedInTheDemoFieldLoadsWhereTheHeroStood) {
  std::vector<uint8_t> field;
  std::string error;
  ASSERT_TRUE(scrasm::Assemble(Sandbox::Read(fs::path(KARVO_SOURCE_DIR) / "tools/demo/scripts/field.txt"), &field, &error))
      << error;
  box_.WriteGameFile("script/field.scr", std::string(field.begin(), field.end()));
  ASSERT_TRUE(BuildDemoTables((box_.root() / "game").string()));  // the party that a save holds
  Script("start", ".label top\n  callfile \"field\" \"top\"\n  end\n");
  // Enter opens the main menu, which reports the place.
  Script("util", ".label mainmenu\n" + Count(30) + "  push g:30\n  push int 1\n  op eq\n  jf second\n  pop\n" +
                     ReportPlace("s") + "  end\nsecond:\n  pop\n" + ReportPlace("l") + "  end\n");
  // West for 10 frames, the place reported, File > Save 5 with its report answered.
  ProgramRun r = Run("msgbox ok; at 40 keydown LEFT; at 50 keyup LEFT; at 60 key RETURN; at 70 command 40255; at 90 quit");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  EXPECT_NE(r.log.find("saveload:SaveToSlot: slot 5 saved"), std::string::npos) << r.log;
  // Started again (the start script enters the field at its start), File > Load 5.
  r = Run("at 40 command 40205; at 60 key RETURN; at 80 quit");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  EXPECT_NE(r.log.find("saveload:LoadGameData: slot 5 loaded"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("label not found"), std::string::npos) << r.log;
  // West of the start (-2.5, 0, -7), and the same place after the load.
  EXPECT_LT(FloatValue(r.registry, "s15"), -4.0f) << r.registry;
  EXPECT_NEAR(FloatValue(r.registry, "s17"), -7.0f, 1e-4) << r.registry;
  for (const char* v : {"15", "16", "17", "18", "12", "13", "14"})
    EXPECT_EQ(Value(r.registry, std::string("l") + v), Value(r.registry, std::string("s") + v)) << v;
}

TEST_F(FieldProgram, BlackGroundStartsTheAreaLabel) {
  // The hero stands north of the exit strip (x -5..0, z -12..-10); walking south (Down)
  // reaches the black ground, which starts the label named after the area, "plaza".
  Script("util", ".label mainmenu\n  end\n");
  Start("-2.5", "-8.5", "", ".label plaza\n" + Count(33) + Report("area", "g:33") + "  end\n");
  ProgramRun r = Run("at 40 keydown DOWN; at 46 keyup DOWN; at 60 quit");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  EXPECT_GE(Value(r.registry, "area"), 1) << r.err << r.log;
}

}  // namespace
