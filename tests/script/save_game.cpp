// Save games inside the test process: the save point and the File menu's saves write the file
// layout byte for byte, loads reset the game and resume at the label with the party, the
// variables and the mode stack as saved (variables 0 to 8 from the automatic slot), scrambled
// files, the menu labels, the overwrite question, failed writes, and hostile files that are
// refused without touching the running game.
#include "script/save_game.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/app_state.h"
#include "platform/win32/dialog.h"
#include "platform/win32/menu.h"
#include "platform/win32/timer.h"
#include "rules/party_functions.h"
#include "rules/player_data.h"
#include "script/game_data.h"
#include "script/script_machine.h"
#include "script/story_pictures.h"
#include "script/story_state.h"
#include "support/demo_tables.h"
#include "support/story_fixture.h"

using storytest::HasLine;
using storytest::Sjis;
using storytest::StoryEnv;

namespace {

// Variable 0 (a system variable) and 20 are set before the save point; 21 counts the passes
// through "resume".
const char* const kStory = R"(
.label top
  push int 7
  push g:0
  op =
  pop
  push int 1
  push g:20
  op =
  pop
  push text "第一章"
  push text "resume"
  cmd 24 2
  pop
.label resume
  push g:21
  op postinc
  pop
  msg "one"
  cmd 2 0
  pop
  msg "two"
  cmd 2 0
  pop
  end
)";

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void WriteBytes(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

struct Box {
  std::string text;  // UTF-8
  UINT type;
};
std::vector<Box> g_boxes;
int g_answer = IDOK;
int Answer(const char* text, UINT type) {
  g_boxes.push_back({text, type});
  return g_answer;
}
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What a refused load must leave as it was.
struct GameSnapshot {
  int32_t mode;
  std::deque<int32_t> modes;
  uint32_t var20, var0, depth, position;
  int32_t money;
  std::string title;
  size_t pending;
  bool operator==(const GameSnapshot&) const = default;
};
GameSnapshot Snapshot() {
  return {GameMode,          ModeStack,           GetVar(20),
          GetVar(0),         GetScriptDepth(),    ScrTopPosition(),
          GetPlayerData().GetMoney(), PendingSave.title, PendingSave.data.size()};
}

class SaveGame : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = std::make_unique<StoryEnv>();
    ASSERT_TRUE(BuildDemoTables(env_->Root()));
    SaveGame_ResetForTest();
    g_boxes.clear();
    g_answer = IDOK;
    Win32_SetDialogAnswerer(nullptr, Answer);
    env_->Folder().Write("global", ".globals 32\n");
    ASSERT_TRUE(LoadGlobal(env_->Folder().Path("global").c_str()));
    InitGameData(1);
    ASSERT_TRUE(env_->Start("story", kStory));
    env_->Frames(2);  // to the save point and the first click wait
  }
  void TearDown() override {
    Win32_SetDialogAnswerer(nullptr, nullptr);
    ClearPlayerData();
    SaveGame_ResetForTest();
    env_.reset();
  }
  std::string Slot(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "/save/save%02d.dat", n);
    return env_->Root() + name;
  }
  std::unique_ptr<StoryEnv> env_;
};

TEST_F(SaveGame, SavePointAndMenuWriteTheLayoutByteForByte) {
  ASSERT_EQ(GetVar(21), 1u);
  const std::vector<uint8_t> file = ReadBytes(Slot(20));
  ASSERT_GE(file.size(), 112u);
  EXPECT_TRUE(g_boxes.empty()) << "the automatic slot neither asks nor reports";
  EXPECT_EQ(U32(file, 0), file.size());
  EXPECT_EQ(U32(file, 4), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[8])), Sjis("第一章"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[72])), "resume");
  for (size_t i = 8 + Sjis("第一章").size(); i < 72; ++i) ASSERT_EQ(file[i], 0) << i;
  EXPECT_EQ(U32(file, 104), 0u);
  EXPECT_EQ(U32(file, 108), file.size() - 112);
  const std::vector<uint8_t> data(file.begin() + 112, file.end());
  EXPECT_EQ(data, PendingSave.data);
  // The script part: the state block, then one mode (9, the mode before the script started).
  const uint32_t block = U32(data, 0);
  EXPECT_EQ(std::memcmp(&data[4], "SCRM", 4), 0);
  EXPECT_EQ(U32(data, block), 1u);
  EXPECT_EQ(data[block + 4], 9);
  // The party archive behind it.
  EXPECT_EQ(U32(data, block + 5 + 8), 0x100u);

  // File > Save 3: an empty slot is written without a question, then reported.
  EXPECT_TRUE(SaveToSlot(40253));
  EXPECT_EQ(ReadBytes(Slot(3)), file);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_TRUE(EndsWith(g_boxes[0].text, "保存しました。")) << g_boxes[0].text;
  EXPECT_EQ(g_boxes[0].type & 0xF, MB_OK);

  // A used slot asks first, No being the default; No writes nothing.
  g_boxes.clear();
  PendingSave.data.push_back(0);  // a different game to save
  g_answer = IDNO;
  EXPECT_FALSE(SaveToSlot(40253));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_TRUE(EndsWith(g_boxes[0].text, "もよろしいですか？")) << g_boxes[0].text;
  EXPECT_EQ(g_boxes[0].type & 0xF, MB_YESNO);
  EXPECT_EQ(g_boxes[0].type & MB_DEFBUTTON2, MB_DEFBUTTON2);
  EXPECT_EQ(ReadBytes(Slot(3)), file);
  g_answer = IDYES;
  EXPECT_TRUE(SaveToSlot(40253));
  EXPECT_EQ(ReadBytes(Slot(3)).size(), file.size() + 1);

  // Ids that are not save entries are not ours; slot 20 is never asked about.
  g_boxes.clear();
  EXPECT_FALSE(SaveToSlot(40249));
  EXPECT_FALSE(SaveToSlot(40271));
  EXPECT_FALSE(SaveToSlot(40203));
  EXPECT_TRUE(SaveToSlot(40270));
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SaveGame, LoadResetsAndResumesAtTheLabelAsSaved) {
  ASSERT_TRUE(SaveToSlot(40253));
  GetPlayerData().SetMoney(4321, false);
  SetVar(20, 99);
  env_->Click();  // page two
  env_->Frames(1);
  const std::string titleBefore = PendingSave.title;
  PendingSave.title[0] = 'X';

  g_boxes.clear();
  ASSERT_TRUE(LoadGameData(40203));
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(ModeStack, std::deque<int32_t>({9})) << "exactly the saved modes";
  EXPECT_EQ(GetVar(20), 1u);
  EXPECT_NE(GetPlayerData().GetMoney(), 4321) << "the party as saved";
  EXPECT_EQ(std::string(PendingSave.title), titleBefore) << "the loaded title carries over";
  EXPECT_EQ(MenuLoadEnabled, 1u);
  EXPECT_EQ(MenuSaveEnabled, 1u);
  EXPECT_EQ(MenuTitleEnabled, 1u);
  // The script goes on at "resume": the counter passes it once more.
  env_->Frames(1);
  EXPECT_EQ(GetVar(21), 1u);
  EXPECT_EQ(ClickWait, 1u);
  // Saving before any new save point writes the loaded game again.
  EXPECT_TRUE(SaveToSlot(40254));
  EXPECT_EQ(ReadBytes(Slot(4)), ReadBytes(Slot(3)));

  // Ids that are not load entries are not ours.
  EXPECT_FALSE(LoadGameData(40199));
  EXPECT_FALSE(LoadGameData(40221));
  EXPECT_FALSE(LoadGameData(40253));
}

TEST_F(SaveGame, SystemVariablesComeFromTheAutomaticSlotEvenScrambled) {
  ASSERT_TRUE(SaveToSlot(40253));  // variable 0 is 7 in slot 3
  SetVar(0, 8);
  SetVar(8, 88);
  PendingSave.scramble = 0x5A5A1234;
  ASSERT_TRUE(PushGameData("later", "resume", 1));  // slot 20: 8 and 88, scrambled
  EXPECT_EQ(U32(ReadBytes(Slot(20)), 104), 0x5A5A1234u);
  SetVar(0, 1);
  SetVar(8, 1);
  ASSERT_TRUE(LoadGameData(40203));
  EXPECT_EQ(GetVar(0), 8u);
  EXPECT_EQ(GetVar(8), 88u);
  EXPECT_EQ(PendingSave.scramble, 0u) << "slot 3 was plain";

  // The start of a game reads them too.
  SetVar(0, 1);
  InitGameData(0);
  EXPECT_EQ(GetVar(0), 8u);
}

TEST_F(SaveGame, ScrambledFilesKeepHeaderAndLengthReadableAndLoadBack) {
  // The scramble: each whole word combined with a running value that starts at the word and
  // steps before each data word; the tail stays plain.
  std::vector<uint8_t> words(14, 0);
  ScrambleSaveData(words, 0);
  EXPECT_EQ(U32(words, 0), 0x3C6EF35Fu);
  EXPECT_EQ(U32(words, 4), 0x47502932u);
  EXPECT_EQ(U32(words, 8), 0xD1CCF6E9u);
  EXPECT_EQ(words[12], 0);
  EXPECT_EQ(words[13], 0);
  ScrambleSaveData(words, 0);
  EXPECT_EQ(words, std::vector<uint8_t>(14, 0)) << "the same pass undoes it";

  const std::vector<uint8_t> plain = PendingSave.data;
  PendingSave.scramble = 0x01020304;
  ASSERT_TRUE(SaveToSlot(40255));
  EXPECT_EQ(PendingSave.data, plain) << "the pending data stays plain";
  const std::vector<uint8_t> file = ReadBytes(Slot(5));
  EXPECT_EQ(U32(file, 0), file.size());
  EXPECT_EQ(U32(file, 104), 0x01020304u);
  EXPECT_EQ(U32(file, 108), plain.size());
  EXPECT_EQ(U32(file, 112), U32(plain, 0) ^ 0x6220B293u);
  EXPECT_EQ(U32(file, 116), U32(plain, 4) ^ 0xAF9996D6u);

  PendingSave.scramble = 0;
  SetVar(20, 50);
  ASSERT_TRUE(LoadGameData(40205));
  EXPECT_EQ(GetVar(20), 1u);
  EXPECT_EQ(PendingSave.scramble, 0x01020304u) << "later saves are scrambled as the loaded file was";
  EXPECT_EQ(PendingSave.data, plain);
}

TEST_F(SaveGame, ModeStacksLoadOnlyWithModesThatHaveAFrame) {
  ASSERT_TRUE(SaveToSlot(40253));
  std::vector<uint8_t> file = ReadBytes(Slot(3));
  const size_t modes = 112 + U32(file, 112);  // the mode count; the one mode follows it
  // 0 is no mode, 3 the battle and 7 the status screen (not built), 5 has no frame, 10 and up
  // are none of the game's.
  const bool loads[11] = {false, true, true, false, true, false, true, false, true, true, false};
  for (uint8_t mode = 0; mode <= 10; ++mode) {
    file[modes + 4] = mode;
    WriteBytes(Slot(6), file);
    EXPECT_EQ(LoadGameData(40206), loads[mode]) << (int)mode;
    if (loads[mode]) {
      EXPECT_EQ(ModeStack, std::deque<int32_t>({mode})) << (int)mode;
    }
  }
}

TEST_F(SaveGame, HostileFilesAreRefusedWithoutTouchingTheGame) {
  ASSERT_TRUE(SaveToSlot(40253));
  const std::vector<uint8_t> good = ReadBytes(Slot(3));
  const std::vector<uint8_t> data(good.begin() + 112, good.end());
  const uint32_t block = U32(data, 0);
  const size_t modes = 112 + block;        // the mode count
  const size_t party = modes + 4 + 1;      // the party archive
  const uint32_t vars = U32(data, 8);
  const size_t stackCount = 112 + 12 + 4 * (size_t)vars + 4;

  GetPlayerData().SetMoney(4321, false);
  SetVar(20, 55);
  const GameSnapshot before = Snapshot();
  auto refused = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
    WriteBytes(Slot(6), bytes);
    g_boxes.clear();
    EXPECT_FALSE(LoadGameData(40206)) << what;
    EXPECT_TRUE(Snapshot() == before) << what;
    ASSERT_EQ(g_boxes.size(), 1u) << what;
    EXPECT_TRUE(EndsWith(g_boxes[0].text, "失敗しました。")) << what;
  };

  // Cut at every length up to the party's first entry, then at every 17th and one short.
  for (size_t n = 0; n < good.size(); n += n < party + 24 ? 1 : 17)
    refused(std::vector<uint8_t>(good.begin(), good.begin() + (long)n), "cut at " + std::to_string(n));
  refused(std::vector<uint8_t>(good.begin(), good.end() - 1), "one byte short");

  struct Lie {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
  };
  const std::vector<Lie> lies = {
      {"version 2", [](auto& b) { PutU32(b, 4, 2); }},
      {"version 0", [](auto& b) { PutU32(b, 4, 0); }},
      {"D one past the file", [](auto& b) { PutU32(b, 108, (uint32_t)b.size() - 111); }},
      {"D huge", [](auto& b) { PutU32(b, 108, 0xFFFFFFF0u); }},
      {"D zero", [](auto& b) { PutU32(b, 108, 0); }},
      {"D short of the party", [&](auto& b) { PutU32(b, 108, block + 5 + 8); }},
      {"state block longer than D", [](auto& b) { PutU32(b, 112, U32(b, 108) + 1); }},
      {"state block magic", [](auto& b) { b[116] ^= 0xFF; }},
      {"variable count huge", [](auto& b) { PutU32(b, 120, 0x40000000u); }},
      {"stack count huge", [&](auto& b) { PutU32(b, stackCount, 0x10000000u); }},
      {"mode count 0", [&](auto& b) { PutU32(b, modes, 0); }},
      {"mode count huge", [&](auto& b) { PutU32(b, modes, 0x7FFFFFFFu); }},
      {"mode of a battle", [&](auto& b) { b[modes + 4] = 3; }},
      {"mode 200", [&](auto& b) { b[modes + 4] = 200; }},
      {"party total past the end", [&](auto& b) { PutU32(b, party, U32(b, party) + 1000); }},
      {"party entry count", [&](auto& b) { PutU32(b, party + 4, U32(b, party + 4) + 5); }},
      {"party version", [&](auto& b) { PutU32(b, party + 8, 0x101); }},
      {"party entry size", [&](auto& b) { PutU32(b, party + 16, 0xFFFFFF00u); }},
  };
  for (const Lie& lie : lies) {
    std::vector<uint8_t> bytes = good;
    lie.change(bytes);
    refused(bytes, lie.what);
  }

  // A byte flipped is either refused untouched or loads cleanly: every byte of the header, the
  // state block's counts and frames, the modes and the party's first entry; every 29th else.
  auto dense = [&](size_t i) { return i < 112 + 12 || (i + 4 >= stackCount && i < party + 24); };
  for (size_t i = 0; i < good.size(); i += dense(i) ? 1 : 29) {
    std::vector<uint8_t> bytes = good;
    bytes[i] ^= 0xA5;
    WriteBytes(Slot(6), bytes);
    if (LoadGameData(40206)) {
      ASSERT_TRUE(LoadGameData(40203)) << "back to the good game";
      GetPlayerData().SetMoney(4321, false);
      SetVar(20, 55);
      SetVar(0, before.var0);
      env_->Frames(1);
    }
  }
  // A missing file, and an empty one.
  std::remove(Slot(6).c_str());
  g_boxes.clear();
  EXPECT_FALSE(LoadGameData(40206));
  EXPECT_EQ(g_boxes.size(), 1u);
}

TEST_F(SaveGame, SavesWhoseScriptNoLongerRestoresAreRefusedBeforeTheReset) {
  // The saved words are the 32 globals and the story's locals (none). When the story's script
  // has changed since, so that the restore would need more words than were saved or cannot
  // load the script at all, the check refuses the file and the running game stays.
  ASSERT_TRUE(SaveToSlot(40253));
  GetPlayerData().SetMoney(4321, false);
  SetVar(20, 55);
  const GameSnapshot before = Snapshot();
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"40 locals more", [&] { env_->Folder().Write("story", std::string(".locals 40\n") + kStory); },
       "SetData: invalid-local-data.  global+local(72) load(32)"},
      {"not a script any more", [&] { env_->Folder().WriteBytes("story", std::vector<uint8_t>(64, 0x5A)); },
       "JumpFile: invalid-header(5a5a5a5a)"},
      {"cut", [&] { env_->Folder().WriteBytes("story", {'S', 'C', 'R'}); }, "JumpFile: out-of-memory"},
  };
  for (const Case& c : cases) {
    c.change();
    env_->Log();
    g_boxes.clear();
    EXPECT_FALSE(LoadGameData(40203)) << c.what;
    EXPECT_TRUE(Snapshot() == before) << c.what;
    EXPECT_EQ(g_boxes.size(), 1u) << c.what;
    EXPECT_TRUE(HasLine(env_->Log(), c.line)) << c.what;
  }
  // Locals the saved words do cover: the same story with its locals dropped loads.
  env_->Folder().Write("story", kStory);
  ASSERT_TRUE(LoadGameData(40203));
  EXPECT_EQ(GetVar(20), 1u);
}

TEST_F(SaveGame, FailedWritesKeepThePreviousFile) {
  ASSERT_TRUE(SaveToSlot(40253));
  const std::vector<uint8_t> previous = ReadBytes(Slot(3));
  const std::vector<uint8_t> automatic = ReadBytes(Slot(20));
  const std::string label3 = SaveMenuLabel(3), label20 = SaveMenuLabel(20);
  PendingSave.data.push_back(1);
  g_boxes.clear();
  g_answer = IDYES;

  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 64;  // no save file fits
  setrlimit(RLIMIT_FSIZE, &small);
  const bool menuSave = SaveToSlot(40253);
  const bool autoSave = PushGameData("full", "resume", 1);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_FALSE(menuSave);
  ASSERT_EQ(g_boxes.size(), 2u) << "the question, then the warning";
  EXPECT_TRUE(EndsWith(g_boxes[1].text, "失敗しました。")) << g_boxes[1].text;
  EXPECT_EQ(ReadBytes(Slot(3)), previous);
  EXPECT_EQ(SaveMenuLabel(3), label3);
  EXPECT_FALSE(autoSave);
  EXPECT_EQ(g_boxes.size(), 2u) << "the automatic slot reports nothing";
  EXPECT_EQ(ReadBytes(Slot(20)), automatic);
  EXPECT_EQ(SaveMenuLabel(20), label20) << "its entry stays as it was";
}

TEST_F(SaveGame, TooLongResumeLabelIsRefusedAndLongTitlesAreCut) {
  const std::vector<uint8_t> automatic = ReadBytes(Slot(20));
  const std::string titleBefore = PendingSave.title;
  env_->Log();
  EXPECT_FALSE(PushGameData("t", std::string(32, 'l').c_str(), 1));
  EXPECT_TRUE(HasLine(env_->Log(), "label too long"));
  EXPECT_EQ(std::string(PendingSave.title), titleBefore);
  EXPECT_EQ(ReadBytes(Slot(20)), automatic);
  EXPECT_TRUE(PushGameData("t", std::string(31, 'l').c_str(), 0));

  // 35 two-byte characters: the title is cut before the one that would not fit whole.
  std::string utf8;
  for (int i = 0; i < 35; ++i) utf8 += "あ";
  const std::string longTitle = Sjis(utf8);
  ASSERT_TRUE(PushGameData(longTitle.c_str(), "resume", 0));
  EXPECT_EQ(std::string(PendingSave.title), longTitle.substr(0, 62));
}

TEST_F(SaveGame, MenuLabelsAndEntryStates) {
  SaveGame_ResetForTest();  // the menu cache is read anew; nothing pending
  std::filesystem::create_directories(env_->Root() + "/save");
  WriteBytes(Slot(1), {});                                  // empty
  WriteBytes(Slot(2), std::vector<uint8_t>(108, 0));        // first word 0
  std::vector<uint8_t> used(112, 0);
  PutU32(used, 0, 112);
  std::memcpy(&used[8], "Old", 3);
  WriteBytes(Slot(7), used);

  // The File menu's two pop-ups of 21 entries each.
  HMENU menu = CreatePopupMenu();
  HMENU load = CreatePopupMenu(), save = CreatePopupMenu();
  for (UINT slot = 0; slot < 21; ++slot) {
    AppendMenuA(load, MF_STRING, 40200 + slot, "load");
    AppendMenuA(save, MF_STRING, 40250 + slot, "save");
  }
  AppendMenuA(menu, MF_POPUP, (UINT_PTR)load, "Load");
  AppendMenuA(menu, MF_POPUP, (UINT_PTR)save, "Save");
  HMENU file = menu;
  RefreshSaveMenu(file);
  auto text = [&](UINT id) {
    char buffer[256] = {};
    GetMenuStringA(file, id, buffer, sizeof buffer, MF_BYCOMMAND);
    return std::string(buffer);
  };
  auto greyed = [&](UINT id) { return (GetMenuState(file, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  const std::string empty = Sjis("----/--/--　--:--　No Data");
  for (UINT slot : {0u, 1u, 2u}) {
    EXPECT_EQ(text(40200 + slot), empty) << slot;
    EXPECT_EQ(text(40250 + slot), empty) << slot;
    EXPECT_TRUE(greyed(40200 + slot)) << slot;
  }
  // Slot 7: its file's time; slot 20 holds the save point's game.
  EXPECT_FALSE(greyed(40207));
  EXPECT_TRUE(EndsWith(text(40207), Sjis("　Old"))) << text(40207);
  EXPECT_EQ(text(40207).size(), std::string("2026/12/14").size() + 2 + 5 + 2 + 3);
  EXPECT_FALSE(greyed(40220));
  EXPECT_TRUE(greyed(40270)) << "the automatic slot is never saved from the menu";
  EXPECT_TRUE(greyed(40257)) << "nothing pending: nothing to save";

  ASSERT_TRUE(PushGameData(Sjis("新章").c_str(), "resume", 0));
  RefreshSaveMenu(file);
  EXPECT_FALSE(greyed(40257));
  EXPECT_TRUE(greyed(40270));
  ASSERT_TRUE(SaveToSlot(40250));
  SYSTEMTIME now;
  GetLocalTime(&now);
  RefreshSaveMenu(file);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%04d/%02d/%02d", now.wYear, now.wMonth, now.wDay);
  EXPECT_EQ(text(40200).substr(0, 10), expected);
  EXPECT_TRUE(EndsWith(text(40200), Sjis("　新章"))) << text(40200);
  EXPECT_FALSE(greyed(40200));
  DestroyMenu(menu);
}

TEST_F(SaveGame, ResetTwiceIsHarmlessAndLeavesNothingRunning) {
  // Story and picture state a running game leaves behind; auto mode and the File-menu switches
  // stay as they are.
  SkipMode = 1;
  MsgLine = 3;
  DrawFieldUnderScript = DrawBattleUnderScript = 1;
  BaseBlend = 4;
  BaseBake = 1;
  QuakeTime = 1.5;
  BaseMoveDuration = BaseMoveTime = 2.0;
  AutoMode = 1;
  MenuSaveEnabled = 0;
  ResetGame();
  EXPECT_EQ(SkipMode, 0u);
  EXPECT_EQ(MsgLine, -1);
  EXPECT_EQ(DrawFieldUnderScript + DrawBattleUnderScript, 0u);
  EXPECT_EQ(BaseBlend, 1);
  EXPECT_EQ(BaseBake, 0);
  EXPECT_EQ(QuakeTime, 0.0);
  EXPECT_EQ(BaseMoveDuration, 0.0);
  EXPECT_EQ(BaseMoveTime, 0.0);
  EXPECT_EQ(AutoMode, 1u);
  EXPECT_EQ(MenuSaveEnabled, 0u);
  AutoMode = 0;
  MenuSaveEnabled = 1;
  ResetGame();
  EXPECT_EQ(GameMode, 9);
  EXPECT_TRUE(ModeStack.empty());
  EXPECT_EQ(GetScriptDepth(), 0u);
  EXPECT_EQ(GetVar(20), 0u) << "globals back to their initial values";
  EXPECT_EQ(GetVar(0), 7u) << "variables 0 to 8 from the automatic slot";
  EXPECT_TRUE(GetPlayerData().IsInitialized());
  // The empty mode stack is never saved.
  std::vector<uint8_t> out;
  EXPECT_FALSE(CScript::GetData(out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
