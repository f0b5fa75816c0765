// The battle on the real program, driven through its automation with a fixed frame step of
// 0.02 s and a fixed random seed, in the demo folder built by the project's own demo parts: a
// start script builds the plaza field with encounters on every step, and its encounter label
// first asks for two battles whose group files are broken (each logs its failure line and
// leaves variable 9 at 3), then for a group of one slime of the demo on the plaza map (group
// file 5, written by the test). That battle runs in game mode 3; its event label "BtG00005"
// asks for a second battle, which is refused; the player orders Attack on the slime for every
// member with the Return key, the party beats the slime, the clicks page through the results,
// the battle ends won (variable 9 = 0) and the story goes on over the battle's last picture.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_sandbox.h"
#include "support/script_source.h"
#include "tools/scrasm/scrasm.h"

namespace {

namespace fs = std::filesystem;
using program_sandbox::ProgramRun;

// The frames captured: the end of the battle and the story after it. Clicks every 30 frames
// from kFirstClick on page through the results and close the story's message after the battle.
constexpr int kFirstShot = 560;
constexpr int kLastShot = 780;
constexpr int kFirstClick = 300;
constexpr int kLastClick = 840;
using program_sandbox::Sandbox;
using script_source::Arg;
using script_source::Sub;
using script_source::Report;
using script_source::Value;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
};

bool ReadPicture(const fs::path& path, Picture* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out->width = (int)image.width;
  out->height = (int)image.height;
  out->rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
}

// The share of the pixels of rows [top, bottom) whose channels all lie within the tolerance.
double Alike(const Picture& a, const Picture& b, int top, int bottom, int tolerance) {
  long same = 0, all = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < a.width; ++x, ++all) {
      const uint8_t* p = a.At(x, y);
      const uint8_t* q = b.At(x, y);
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::abs((int)p[c] - (int)q[c]) <= tolerance;
      same += near ? 1 : 0;
    }
  return all ? (double)same / (double)all : 0.0;
}

std::vector<int> Labels(const std::string& text) {
  std::vector<int> labels;
  std::istringstream in(text);
  double ms = 0;
  int label = 0;
  while (in >> ms >> label) labels.push_back(label);
  return labels;
}

class BattleProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PROGRAM();
    const std::string build = KARVO_BINARY_DIR;
    const std::string cmd = "'" + std::string(KARVO_SOURCE_DIR) + "/tools/demo/build_demo.sh' '" + build + "' '" +
                            (box_.root() / "game").string() + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  void Script(const std::string& name, const std::string& source) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(scrasm::Assemble(source, &bytes, &error)) << name << ": " << error;
    box_.WriteGameFile("script/" + name + ".scr", std::string(bytes.begin(), bytes.end()));
  }
  Sandbox box_;
};

TEST_F(BattleProgram, TheFieldsEncounterStartsTheBattleAndTheStoryGoesOn) {
  // Broken group files: 2 holds enemy lines without a header line, 3 only a header (its group
  // has no enemy line); 4 does not exist.
  std::string lines;
  for (uint32_t w : {101u, 0u, 1u, 0u, 0u, 0u}) lines.append(reinterpret_cast<const char*>(&w), 4);
  box_.WriteGameFile("data/BtG00002.dat", lines + lines);
  std::string header;
  for (uint32_t w : {0xFFFFFFFFu, 2u, 0u, 0u, 0u, 0u}) header.append(reinterpret_cast<const char*>(&w), 4);
  box_.WriteGameFile("data/BtG00003.dat", header);
  // Group file 5: one slime of level 1 on the plaza map.
  std::string slime;
  for (uint32_t w : {0xFFFFFFFFu, 2u, 0u, 0u, 0u, 0u, 101u, 0u, 1u, 0u, 0u, 0u}) slime.append(reinterpret_cast<const char*>(&w), 4);
  box_.WriteGameFile("data/BtG00005.dat", slime);
  Script("global", ".globals 40\n");
  // The plaza, the hero on its floor south of the pool, encounters on every unit walked.
  Script("start", ".label top\n" + Sub(0x64, {"\"plaza\""}) + Sub(0x69, {"2.5", "0.0", "-7.5", "0", "\"hero\"", "\"hero\""}) +
                      Sub(0x75, {"2.5", "0.0", "-7.5", "0.0", "30.0", "40.0"}) + Sub(0x83, {"100", "1"}) +
                      Sub(0x72, {"\"hero\""}) + "  end\n" +
                      // The encounter: two broken groups, a missing one, then the slime's group.
                      ".label plaza_encount\n" + Report("enc9", "g:9") + Sub(0x83, {"0", "1"}) + Sub(300, {"2"}) +
                      Report("bad2", "g:9") + Sub(300, {"3"}) + Report("bad3", "g:9") + Sub(300, {"4"}) +
                      Report("bad4", "g:9") + Sub(300, {"5"}) + Report("battle9", "g:9") +
                      "  msg \"The battle is over.\"\n  cmd 2 0\n  pop\n" + Report("after", "int 1") + "  end\n" +
                      // The battle's event: variable 9 is 1; a second start is refused.
                      ".label BtG00005\n" + Report("event9", "g:9") + Sub(300, {"1"}) + Report("again9", "g:9") +
                      "  end\n");
  const fs::path times = box_.root() / "times.txt";
  std::string actions = "dialog 109 1001=0 1; framestep 20; seed 1; frametimes " + times.string() +
                        "; at 30 keydown UP; at 32 keyup UP";
  // Pictures of the battle's later frames and of the story after it.
  for (int f = kFirstShot; f <= kLastShot; ++f)
    actions += "; at " + std::to_string(f) + " capture " + (box_.root() / ("f" + std::to_string(f) + ".png")).string();
  // The player's turn: for each of the six members, the unit list, Attack and the slime, a
  // key every three frames once the windows are up.
  for (int f = 92; f <= 143; f += 3) actions += "; at " + std::to_string(f) + " key RETURN";
  for (int f = kFirstClick; f <= kLastClick; f += 30) actions += "; at " + std::to_string(f) + " click";
  actions += "; at " + std::to_string(kLastClick + 15) + " quit; timeout 600";
  ProgramRun r = box_.RunScript(actions);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;

  // The broken files: each start fails with its lines, variable 9 = 3.
  EXPECT_EQ(Value(r.registry, "enc9"), 1000);
  EXPECT_EQ(Value(r.registry, "bad2"), 3);
  EXPECT_EQ(Value(r.registry, "bad3"), 3);
  EXPECT_EQ(Value(r.registry, "bad4"), 3);
  const std::string wrong = "BATTLEMAIN::Initialize Initialization went wrong.\r\n\r\n";
  // The lines about a group file name it.
  const std::string data = (box_.root() / "game").string() + "\\data\\";
  EXPECT_NE(r.log.find("BATTLEMAIN::Initialize One did not have a header line in a group file. (2) (" + data +
                       "BtG00002.dat)\r\n" + wrong),
            std::string::npos)
      << r.log;
  // Group 3's only group has no enemy line: nothing but the failure itself.
  EXPECT_NE(r.log.find(wrong + "BATTLEMAIN::Initialize Initialization went wrong.\r\n\r\nload error."), std::string::npos);
  EXPECT_NE(r.log.find("BATTLEMAIN::Initialize A group file was not able to be read. (4) (" + data + "BtG00004.dat)\r\n" +
                       wrong),
            std::string::npos);

  // The battle: its event started with variable 9 at 1, a second start was refused and left
  // it alone, the event returned; the battle ended won and the story went on.
  EXPECT_EQ(Value(r.registry, "event9"), 1) << r.log;
  EXPECT_EQ(Value(r.registry, "again9"), 1);
  EXPECT_NE(r.log.find("Battle::BeginBattle: A battle cannot carry out multiplex starting.\r\n"), std::string::npos);
  EXPECT_NE(r.log.find("returned event\r\n"), std::string::npos);
  EXPECT_EQ(Value(r.registry, "battle9"), 0);
  EXPECT_EQ(Value(r.registry, "after"), 1);
  EXPECT_EQ(r.log.find("Can't load field."), std::string::npos) << "the battle stands on the plaza";

  // Game modes: the field, the story, the battle (mode 3) for a stretch, then the story again.
  const std::vector<int> labels = Labels(Sandbox::Read(times));
  const auto first3 = std::find(labels.begin(), labels.end(), 3);
  ASSERT_NE(first3, labels.end()) << "no battle frame";
  const auto last3 = std::find(labels.rbegin(), labels.rend(), 3).base();
  EXPECT_GE(std::count(first3, last3, 3), 50) << "battle frames";
  ASSERT_NE(last3, labels.end());
  EXPECT_EQ(*last3, 1) << "the story follows the battle";

  // The story's picture after the battle is the battle's last one: a battle frame just before
  // its end and a story frame after it agree above the message window. (The first present is
  // frame 1.)
  const int firstStory = (int)(last3 - labels.begin()) + 1;
  const int shotBattle = firstStory - 2;
  const int shotStory = firstStory + 8;
  ASSERT_GE(shotBattle, kFirstShot) << "the battle ended early: " << firstStory;
  ASSERT_LE(shotStory, kLastShot) << "the battle ended late: " << firstStory;
  Picture battle, story;
  ASSERT_TRUE(ReadPicture(box_.root() / ("f" + std::to_string(shotBattle) + ".png"), &battle)) << r.err;
  ASSERT_TRUE(ReadPicture(box_.root() / ("f" + std::to_string(shotStory) + ".png"), &story)) << r.err;
  EXPECT_GT(Alike(battle, story, 0, 380, 24), 0.9);
  // The picture is the battle's: its camera looks down on the plaza's green ground.
  long green = 0;
  for (int y = 0; y < 380; ++y)
    for (int x = 0; x < 800; ++x) {
      const uint8_t* c = story.At(x, y);
      green += (c[1] > 100 && c[1] > c[0] + 40 && c[1] > c[2] + 40) ? 1 : 0;
    }
  EXPECT_GT(green, 20000);
}

}  // namespace
