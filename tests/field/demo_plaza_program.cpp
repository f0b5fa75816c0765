// The demo plaza's scripts and ground played by the real program headless on the demo folder
// built by the project's tools (fixed frame step and seed): the pool's steps that the hero
// climbs, the heal point that the hero walks onto and that makes a hurt party whole, and an
// encounter in the same step as the exit, a trigger (the fountain, the heal point) or the
// guard's find. Where the hero stands and how the party fares are read from the games the
// player saves with File > Save, with the game's own readers.
// For the encounter the demo's own field script runs with one change: its encounter
// rate makes the chance of the first walking frame far above 100 per cent, so that the step that
// reaches the exit's black ground, a trigger or the guard's view also starts the encounter's
// label. A start script stores the hero's place next to that spot and enters the plaza as a
// loaded save does. The encounter's script runs first; the other gives way (no message of its
// own), the battle comes, and after it the plaza is built again around the hero and goes on:
// Enter opens the main menu, or the guard, back at its post, finds the hero again at once.
// Without the give-way the game was left on a dead screen once the battle had ended the field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "script/save_game.h"
#include "script/script_state.h"
#include "support/demo_tables_environment.h"
#include "support/program_road.h"
#include "support/program_sandbox.h"
#include "tools/scrasm/scrasm.h"

namespace fs = std::filesystem;
using program_road::FrameLabels;
using program_road::MissingStep;
using program_sandbox::CopyDemo;
using program_sandbox::DemoFolder;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;

namespace {

[[maybe_unused]] ::testing::Environment* const g_demo =
    ::testing::AddGlobalTestEnvironment(new DemoFolder("demo_plaza"));
// The demo's tables in this process, for reading the party of a saved game.
[[maybe_unused]] ::testing::Environment* const g_tables =
    ::testing::AddGlobalTestEnvironment(new DemoTablesEnvironment);

// The demo's field script with the encounter command's rate and distance scale replaced.
std::string FieldWithRate(int rate, int scale) {
  const std::string source = Sandbox::Read(fs::path(KARVO_SOURCE_DIR) / "tools/demo/scripts/field.txt");
  const std::regex command(R"((push int 0x83[^\n]*\n\s*push int )\d+([^\n]*\n\s*push int )\d+)");
  std::smatch m;
  if (!std::regex_search(source, m, command)) return "";
  return m.prefix().str() + m[1].str() + std::to_string(rate) + m[2].str() + std::to_string(scale) + m.suffix().str();
}

// A start script that stores the hero's place (x, 0, z), facing north, with the camera behind
// him looking north as the demo's own start of a visit has it, and builds the plaza there.
std::string StartAt(const char* x, const char* z) {
  return std::string(".label top\n  push int 0x97\n  push float ") + x + "\n  push float 0\n  push float " + z +
         "\n  push int 0\n  push float 0\n  push float 30\n  push float 40\n  cmd 0 8\n  pop\n"
         "  jumpfile \"field\" \"resume\"\n";
}

bool Assemble(const Sandbox& box, const std::string& name, const std::string& source, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!scrasm::Assemble(source, &bytes, error)) return false;
  box.WriteGameFile("script/" + name + ".scr", std::string(bytes.begin(), bytes.end()));
  return true;
}

// The sizes of the story's messages in the log, in order.
std::vector<int> Messages(const std::string& log) {
  std::vector<int> sizes;
  const std::regex message("story: message of (\\d+) bytes");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), message); it != std::sregex_iterator(); ++it)
    sizes.push_back(std::stoi((*it)[1].str()));
  return sizes;
}

// The game modes of the frames, each run of equal modes given once.
std::vector<int> ModeChanges(const std::vector<int>& labels) {
  std::vector<int> modes;
  for (int label : labels)
    if (modes.empty() || modes.back() != label) modes.push_back(label);
  return modes;
}

// A game the program saved, read with the game's own readers: the header with the data part
// made plain, the script variables of its state block (the field keeps the hero's place in 15,
// 16 and 17) and where the party's archive begins, behind the mode stack.
struct SavedGame {
  SaveHeader header;
  std::vector<uint32_t> variables;
  size_t party = 0;

  float Float(size_t index) const {
    float f = 0;
    if (index < variables.size()) std::memcpy(&f, &variables[index], 4);
    return f;
  }
};

fs::path SlotFile(const Sandbox& box, int slot) {
  char name[16];
  std::snprintf(name, sizeof name, "save%02d.dat", slot);
  return box.root() / "game" / "save" / name;
}

// The sandbox game's save of a slot; false when it is missing or malformed.
bool ReadSave(const Sandbox& box, int slot, SavedGame* out) {
  const std::string file = Sandbox::Read(SlotFile(box, slot));
  if (file.size() < kSaveDataOffset) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  out->header.SetHeaderBytes(bytes);
  uint32_t size = 0;
  std::memcpy(&size, bytes + kSaveHeaderSize, 4);
  if (size > file.size() - kSaveDataOffset) return false;
  std::vector<uint8_t>& data = out->header.data;
  data.assign(bytes + kSaveDataOffset, bytes + kSaveDataOffset + size);
  if (out->header.scramble != 0) ScrambleSaveData(data, out->header.scramble);
  uint32_t block = 0, modes = 0;
  if (data.size() < 4) return false;
  std::memcpy(&block, data.data(), 4);
  if (block > data.size() - 4 || !GetDataVariables(&out->variables, data.data(), block)) return false;
  std::memcpy(&modes, data.data() + block, 4);
  if (modes > data.size() - block - 4) return false;
  out->party = block + 4 + modes;
  return true;
}

bool LoadParty(const SavedGame& save, PlayerData* party) {
  const uint8_t* at = save.header.data.data() + save.party;
  return party->Load(&at, save.header.data.size() - save.party);
}

// Writes the saved game with the given party into a slot of the sandbox's game, plain.
void WriteSave(const Sandbox& box, int slot, SavedGame save, PlayerData& party) {
  std::vector<uint8_t>& data = save.header.data;
  data.resize(save.party);
  ASSERT_TRUE(party.Save(data));
  save.header.scramble = 0;
  save.header.length = (uint32_t)(kSaveDataOffset + data.size());
  std::string file(kSaveDataOffset, '\0');
  save.header.HeaderBytes(reinterpret_cast<uint8_t*>(file.data()));
  const uint32_t size = (uint32_t)data.size();
  std::memcpy(file.data() + kSaveHeaderSize, &size, 4);
  file.append(data.begin(), data.end());
  box.WriteGameFile(SlotFile(box, slot).lexically_relative(box.root() / "game"), file);
}

TEST(DemoEncounterProgram, TheBattleComesFirstWhenTheExitATriggerOrTheGuardStartsInTheSameStep) {
  REQUIRE_PROGRAM();
  ASSERT_TRUE(DemoFolder::failure.empty()) << DemoFolder::failure;
  // Rate 1000 per unit: one walking frame (28 / 60 units) gives a chance of 466.
  const std::string field = FieldWithRate(1000, 1);
  ASSERT_NE(field, "") << "field.txt sets no encounter rate";
  // The exit's black ground is the strip x -5..0, z -12..-10; the fountain's trigger has radius
  // 2.5 around (7.5, 0, 2), the heal point's radius 2 around (-2.5, 0, -2.5); the guard walks
  // west from (8, 0, -7) to (4, 0, -7) in the plaza's first half second and waits there for 2 s
  // facing west, finding the hero within 4 units in front of it. One step is 0.47 units.
  struct Case {
    const char* name;
    const char* x;
    const char* z;
    const char* key;  // the step
    int frame;        // when it is taken
    int ownMessage;   // the size of the other script's message, which must not show before the battle
    std::vector<int> messages, modes;
  };
  // The messages: the encounter's (31 bytes), the victory's (23), then in the plaza entered
  // again the main menu's line (44) or the guard's call (21), which Enter ends. The modes: the
  // plaza, the encounter's message, one field frame (the other script gave way and asked for
  // the story, which the field hands over), the battle, the victory's message, the plaza again
  // and the main menu or the guard's call, after which the plaza goes on.
  const std::vector<int> menu{31, 23, 44}, menuModes{2, 1, 2, 1, 3, 1, 2, 1};
  const Case cases[] = {
      {"the exit", "-2.5", "-9.8", "DOWN", 40, 20, menu, menuModes},   // onto z -10.27
      {"the fountain", "7.5", "-0.8", "UP", 40, 28, menu, menuModes},  // 2.33 from its centre
      {"the heal point", "-2.5", "-4.8", "UP", 40, 16, menu, menuModes},  // 1.83 from its centre
      {"the guard", "-0.3", "-7", "RIGHT", 60, 21, {31, 23, 21}, {2, 1, 2, 1, 3, 1, 2, 1, 2}},  // 3.83 in front
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    CopyDemo(box);
    std::string error;
    ASSERT_TRUE(Assemble(box, "field", field, &error)) << error;
    ASSERT_TRUE(Assemble(box, "start", StartAt(c.x, c.z), &error)) << error;
    const fs::path times = box.root() / "frametimes.txt";
    // The step; a click closes the encounter's message; in the battle the typed word wins it,
    // a click ends the result page and another the victory's message; then Enter.
    char actions[400];
    std::snprintf(actions, sizeof actions,
                  "dialog 109 1001=0 1; framestep 16.667; seed 7; frametimes %s; at 20 move 790 590; at %d key %s;"
                  " at %d click; at %d type winfight; at %d click; at %d click; at %d key RETURN; at %d quit;"
                  " msgbox yes; timeout 600",
                  times.c_str(), c.frame, c.key, c.frame + 40, c.frame + 160, c.frame + 260, c.frame + 290,
                  c.frame + 330, c.frame + 360);
    const ProgramRun r = box.RunScript(actions);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The encounter's message, the victory's, the plaza entered again (its automatic save): the
    // other script said nothing before the battle.
    EXPECT_EQ(MissingStep(r.log, {"story: message of 31 bytes", "story: page ends (click)",
                                  "story: message of 23 bytes", "story: page ends (click)",
                                  "saveload:SaveToSlot: slot 20 saved"}),
              "")
        << r.log;
    EXPECT_EQ(Messages(r.log), c.messages)
        << "the other script gives way: no message of " << c.ownMessage << " bytes at the step";
    EXPECT_EQ(ModeChanges(FrameLabels(Sandbox::Read(times))), c.modes);
  }
}

// The pool's steps rise north in the alcove of the north wall: a riser to the first tread (0.25
// high, z 4.2 to 5), a riser to the top tread (0.5 high, from z 5.2). The hero (a body of
// radius 2) walks north from the pool up the middle of the alcove until its back wall stops
// him, and stands on the top tread; walking south he comes down onto the pool's ground. On the
// way up and again on the way down the fountain's trigger (radius 2.5 round (7.5, 0, 2), which
// reaches z 4.5) stops him with its message, which a click closes. File > Save 1 at the top and
// File > Save 2 below keep where he stood.
TEST(DemoStepsProgram, TheHeroClimbsThePoolsStepsOntoTheTopTreadAndComesBackDown) {
  REQUIRE_PROGRAM();
  ASSERT_TRUE(DemoFolder::failure.empty()) << DemoFolder::failure;
  Sandbox box;
  CopyDemo(box);
  std::string error;
  ASSERT_TRUE(Assemble(box, "start", StartAt("7.5", "-1.5"), &error)) << error;
  // North into the fountain's circle (its edge 1 unit on); the message closed, 30 frames north
  // (14 units: he stands at the back wall long before); saved. South into the circle again
  // from above; the message closed, 8 frames south (3.7 units) off the steps; saved.
  const ProgramRun r = box.RunScript(
      "dialog 109 1001=0 1; framestep 16.667; seed 7; at 20 move 790 590;"
      " at 40 keydown UP; at 50 keyup UP; at 70 click; at 90 keydown UP; at 120 keyup UP; at 130 command 40251;"
      " at 150 keydown DOWN; at 160 keyup DOWN; at 180 click; at 200 keydown DOWN; at 208 keyup DOWN;"
      " at 220 command 40252; at 240 quit; timeout 300");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(MissingStep(r.log, {"story: message of 28 bytes", "story: page ends (click)",
                                "saveload:SaveToSlot: slot 1 saved", "story: message of 28 bytes",
                                "story: page ends (click)", "saveload:SaveToSlot: slot 2 saved"}),
            "")
      << r.log;
  struct Case {
    const char* where;
    int slot;
    float height, zLow, zHigh;
  };
  const Case cases[] = {
      {"on the top tread, the back wall 2 units north of him", 1, 0.5f, 5.2f, 6.0f},
      {"back down on the pool's ground", 2, 0.0f, -0.5f, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    SavedGame save;
    ASSERT_TRUE(ReadSave(box, c.slot, &save));
    const float x = save.Float(15), y = save.Float(16), z = save.Float(17);
    EXPECT_NEAR(x, 7.5f, 0.01f) << "straight up and down the middle of the alcove";
    EXPECT_NEAR(y, c.height, 1e-4f);
    EXPECT_GE(z, c.zLow);
    EXPECT_LE(z, c.zHigh + 1e-3f);
  }
}

// The player walks from the place where a visit starts onto the heal point north of it: its
// script says "You feel rested." (16 bytes) and a click closes it. Walking on inside its circle
// starts nothing; walking out of it and back in rests the hero again. No encounter comes: the
// demo's own rate gives none in the first 700 units walked.
TEST(DemoHealPointProgram, WalkingOntoTheHealPointRestsTheHeroOnceEachTimeHeComes) {
  REQUIRE_PROGRAM();
  ASSERT_TRUE(DemoFolder::failure.empty()) << DemoFolder::failure;
  Sandbox box;
  CopyDemo(box);
  std::string error;
  ASSERT_TRUE(Assemble(box, "start", StartAt("-2.5", "-7"), &error)) << error;
  const fs::path times = box.root() / "frametimes.txt";
  // From z -7 the circle's edge (z -4.5) is 6 steps north; the key is let go while the message
  // stands. Then 4 steps north inside the circle (to about z -2.6), 20 steps north out of it
  // (the north wall stops him at z 2, past its edge at -0.5) and back south into it.
  const ProgramRun r = box.RunScript(
      "dialog 109 1001=0 1; framestep 16.667; seed 7; frametimes " + times.string() +
      "; at 20 move 790 590; at 40 keydown UP; at 60 keyup UP; at 80 click;"
      " at 100 keydown UP; at 104 keyup UP; at 120 keydown UP; at 140 keyup UP;"
      " at 160 keydown DOWN; at 175 keyup DOWN; at 200 click; at 230 quit; msgbox yes; timeout 300");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(MissingStep(r.log, {"story: message of 16 bytes", "story: page ends (click)", "story: message of 16 bytes",
                                "story: page ends (click)"}),
            "")
      << r.log;
  EXPECT_EQ(Messages(r.log), (std::vector<int>{16, 16})) << r.log;
  // The plaza, the message, the plaza, the message again, the plaza.
  EXPECT_EQ(ModeChanges(FrameLabels(Sandbox::Read(times))), (std::vector<int>{2, 1, 2, 1, 2}));
}

// A hurt party comes back whole from the heal point. A visit started as the demo starts it
// (its save point and the plaza's entry write the automatic slot) gives a saved game; its
// party is hurt (member n at HP 20 + n and MP n - 1) and the game kept in slot 1. The player
// loads it with File > Load 1 in the plaza and saves it at once with File > Save 3, then walks
// north onto the heal point, closes "You feel rested." with a click and saves with File >
// Save 2: slot 3 holds the party as hurt as it was loaded, slot 2 every member at full HP and
// MP.
TEST(DemoHealPointProgram, AHurtPartyThatWalksOntoTheHealPointComesBackWhole) {
  REQUIRE_PROGRAM();
  ASSERT_TRUE(DemoFolder::failure.empty()) << DemoFolder::failure;
  Sandbox box;
  CopyDemo(box);
  std::string error;
  ASSERT_TRUE(Assemble(box, "start", ".label top\n  jumpfile \"field\" \"top\"\n", &error)) << error;
  ProgramRun r = box.RunScript("dialog 109 1001=0 1; framestep 16.667; seed 7; at 40 quit; timeout 300");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  SavedGame visit;
  ASSERT_TRUE(ReadSave(box, 20, &visit)) << r.log;
  {
    PlayerData party;
    ASSERT_TRUE(LoadParty(visit, &party));
    for (int32_t id = 1; id <= PARTY_UNIT_COUNT; ++id) {
      PLAYER_UNIT* unit = party.GetUnit(id);
      ASSERT_NE(unit, nullptr) << id;
      ASSERT_TRUE(unit->IsPartyMember()) << id;
      ASSERT_EQ(unit->GetHp().current, unit->GetHp().maximum) << id << ": a new game's party is whole";
      unit->SetHp(20.0f + id, false);
      unit->SetMp(id - 1.0f, false);
      ASSERT_EQ(unit->GetHp().current, 20.0f + id) << id;
      ASSERT_EQ(unit->GetMp().current, id - 1.0f) << id;
    }
    ASSERT_NO_FATAL_FAILURE(WriteSave(box, 1, visit, party));
  }

  // From the visit's start the circle's edge is 6 steps north; the key is let go while the
  // message stands.
  r = box.RunScript(
      "dialog 109 1001=0 1; framestep 16.667; seed 7; at 20 move 790 590; at 30 command 40201;"
      " at 70 command 40253; at 90 keydown UP; at 110 keyup UP; at 130 click; at 150 command 40252;"
      " at 170 quit; timeout 300");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(MissingStep(r.log, {"saveload:LoadGameData: slot 1 loaded", "saveload:SaveToSlot: slot 3 saved",
                                "story: message of 16 bytes", "story: page ends (click)",
                                "saveload:SaveToSlot: slot 2 saved"}),
            "")
      << r.log;
  struct Case {
    const char* when;
    int slot;
    bool whole;
  };
  for (const Case& c : {Case{"loaded, before the heal point", 3, false}, Case{"after the heal point", 2, true}}) {
    SCOPED_TRACE(c.when);
    SavedGame save;
    ASSERT_TRUE(ReadSave(box, c.slot, &save));
    PlayerData party;
    ASSERT_TRUE(LoadParty(save, &party));
    for (int32_t id = 1; id <= PARTY_UNIT_COUNT; ++id) {
      PLAYER_UNIT* unit = party.GetUnit(id);
      ASSERT_NE(unit, nullptr) << id;
      const auto hp = unit->GetHp(), mp = unit->GetMp();
      EXPECT_EQ(hp.current, c.whole ? hp.maximum : 20.0f + id) << unit->GetName() << " HP of " << hp.maximum;
      EXPECT_EQ(mp.current, c.whole ? mp.maximum : id - 1.0f) << unit->GetName() << " MP of " << mp.maximum;
    }
  }
}

}  // namespace
