// The title flags in save slot 99 and the names of "data\tiName.dat": loading (with damaged
// files), the gallery and scene marks and when they write the slot, the gate states, the
// scene menu and the flag commands as scripts give them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "script/title_flags.h"
#include "script/title_screen.h"
#include "sprite/menu_window.h"
#include "support/story_fixture.h"

namespace {

using storytest::HasLine;
using storytest::StoryEnv;

std::vector<uint8_t> Names(const std::vector<std::string>& names) {
  std::vector<uint8_t> bytes;
  for (const std::string& n : names) TitleNames_Append(n, &bytes);
  return bytes;
}

class TitleFlagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_TitleFlags.Clear();
    SceneMenu::Close();
    env_.WriteFile("save/.keep", {});
  }
  void TearDown() override {
    DestroyTitle();
    g_TitleFlags.Clear();
  }
  std::string SlotPath() const { return env_.Root() + "/save/save99.dat"; }
  std::vector<uint8_t> Slot() const {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(SlotPath().c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
    fclose(f);
    return bytes;
  }
  // Gallery 1 x 2 ("Cg01", "cg02"), scene recall 1 x 2, then two free flags.
  void Standard(std::vector<uint8_t> states = {1, 1, 1, 1, 0, 0}) {
    std::vector<uint8_t> slot = {1, 2, 1, 2};
    slot.insert(slot.end(), states.begin(), states.end());
    env_.WriteFile("save/save99.dat", slot);
    env_.WriteFile("data/tiName.dat", Names({"Cg01", "cg02", "me01+me02+me03+me04+me05", "solo", "free0", "free1"}));
    ASSERT_TRUE(Title_LoadData());
  }
  void RunCommands(const std::string& body) {
    ASSERT_TRUE(env_.Start(("c" + std::to_string(n_++)).c_str(), ".label top\n" + body + "  end\n"));
    env_.Frame();
  }

  StoryEnv env_;
  int n_ = 0;
};

}  // namespace

TEST_F(TitleFlagsTest, DamagedOrMissingFilesStartWithoutFlags) {
  struct Case {
    const char* what;
    std::vector<uint8_t> slot;
    bool ok;
    size_t states;
  } cases[] = {
      {"short", {1, 1, 1}, false, 0},
      {"dimensions only", {1, 1, 1, 1}, false, 0},
      {"fewer states than entries", {2, 2, 1, 1, 0, 0, 0, 0}, true, 4},
      {"one state", {2, 2, 1, 1, 3}, true, 1},
      {"exact", {2, 2, 1, 1, 0, 0, 0, 0, 0}, true, 5},
      {"with free flags", {1, 1, 0, 0, 7, 8, 9}, true, 3},
  };
  env_.WriteFile("data/tiName.dat", Names({"a"}));
  for (const Case& c : cases) {
    g_TitleFlags.Clear();
    env_.WriteFile("save/save99.dat", c.slot);
    env_.Log();
    EXPECT_EQ(Title_LoadData(), c.ok) << c.what;
    EXPECT_EQ(g_TitleFlags.states.size(), c.states) << c.what;
    EXPECT_EQ(HasLine(env_.Log(), "Title: LoadFlag error."), !c.ok) << c.what;
  }
  // The dimensions of a 4-byte file stay as it gives them.
  env_.WriteFile("save/save99.dat", {1, 2, 3, 4});
  Title_LoadFlag();
  EXPECT_EQ(g_TitleFlags.FreeFlagBase(), 14u);
  // A file with fewer states than entries keeps its dimensions and states; the entries beyond
  // its states read 0, as flags and as gate states, and cannot be set.
  env_.WriteFile("save/save99.dat", {2, 2, 1, 1, 3, 2});
  g_TitleFlags.names = {"p0", "p1", "p2", "p3", "s0"};
  ASSERT_TRUE(Title_LoadFlag());
  EXPECT_EQ(g_TitleFlags.FreeFlagBase(), 5u);
  EXPECT_EQ(g_TitleFlags.GetFlag(0), 3);
  EXPECT_EQ(g_TitleFlags.GetState(1), 2);
  for (uint32_t i : {2u, 3u, 4u, 5u}) {
    EXPECT_EQ(g_TitleFlags.GetFlag(i), 0) << i;
    EXPECT_EQ(g_TitleFlags.GetState(i), 0) << i;
  }
  EXPECT_FALSE(g_TitleFlags.SetFlag(4, 1));
  Title_SetCgFlag("p0");  // entry 0 is still to be marked: it becomes seen
  EXPECT_EQ(g_TitleFlags.GetFlag(0), 2);
  Title_SetCgFlag("p3");  // no state: nothing happens
  EXPECT_EQ(g_TitleFlags.states.size(), 2u);

  std::filesystem::remove(SlotPath());
  env_.WriteFile("data/tiName.dat", std::vector<uint8_t>(63, 'x'));
  env_.Log();
  EXPECT_FALSE(Title_LoadData());
  const std::vector<std::string> log = env_.Log();
  EXPECT_TRUE(HasLine(log, "Title: LoadFlag error."));
  EXPECT_TRUE(HasLine(log, "Title: LoadName error."));
  EXPECT_TRUE(g_TitleFlags.names.empty());
}

TEST_F(TitleFlagsTest, NamesAreReadWithinTheirRecords) {
  std::vector<uint8_t> bytes = Names({"first"});
  bytes.resize(128 + 10, 'z');  // a second record with no NUL, then a partial one
  env_.WriteFile("data/tiName.dat", bytes);
  ASSERT_TRUE(Title_LoadName());
  ASSERT_EQ(g_TitleFlags.names.size(), 2u);
  EXPECT_EQ(g_TitleFlags.names[0], "first");
  EXPECT_EQ(g_TitleFlags.names[1], std::string(63, 'z'));
}

TEST_F(TitleFlagsTest, GalleryMarksWriteTheSlotOnlyWhenTheyChangeSomething) {
  Standard({1, 0, 1, 1, 0, 0});
  Title_SetCgFlag("CG01");  // names compare without case
  EXPECT_EQ(g_TitleFlags.GetFlag(0), 2);
  EXPECT_EQ(Slot(), (std::vector<uint8_t>{1, 2, 1, 2, 2, 0, 1, 1, 0, 0}));
  std::filesystem::remove(SlotPath());
  Title_SetCgFlag("cg01");  // already marked: nothing changes, nothing is written
  Title_SetCgFlag("cg02");  // bit 0 clear: never marked
  Title_SetCgFlag("me01");  // not a gallery entry
  EXPECT_FALSE(std::filesystem::exists(SlotPath()));
  EXPECT_EQ(g_TitleFlags.GetFlag(1), 0);
}

TEST_F(TitleFlagsTest, SceneMarksSetTheSceneBitAndLogAFifthScene) {
  Standard();
  env_.Log();
  Title_SetMeFlag("ME03");
  EXPECT_EQ(g_TitleFlags.GetFlag(2), 0x40 | 0x02);  // scene 2: bit 6, and seen
  Title_SetMeFlag("me02");  // bit 0 is now clear: the entry is never marked again
  EXPECT_EQ(g_TitleFlags.GetFlag(2), 0x42);
  Title_SetMeFlag("solo");
  EXPECT_EQ(g_TitleFlags.GetFlag(3), 0x12);
  EXPECT_EQ(Slot()[4 + 3], 0x12);

  Standard();
  env_.Log();
  Title_SetMeFlag("me05");  // a fifth scene is never compared
  EXPECT_EQ(g_TitleFlags.GetFlag(2), 1);
  EXPECT_TRUE(HasLine(env_.Log(), "Title: SetMeFlag error: item(\"me01+me02+me03+me04+me05\") fname(\"me05\")"));
  Title_SetMeFlag("Cg01");  // gallery entries are not scenes
  EXPECT_EQ(g_TitleFlags.GetFlag(0), 1);
}

TEST_F(TitleFlagsTest, GateStatesDependOnTheExtraPack) {
  Standard({5, 7, 1, 1, 3, 0});
  env_.WriteFile("data/tiName.dat", Names({"Cg01", "*empty", "x", "y", "z"}));
  Title_LoadName();
  g_TitleFlags.HasExtraPack = 0;
  EXPECT_EQ(g_TitleFlags.GetState(0), 5);
  EXPECT_EQ(g_TitleFlags.GetState(1), 0);  // a "*" name
  EXPECT_EQ(g_TitleFlags.GetState(5), 0);  // beyond the names
  g_TitleFlags.HasExtraPack = 1;
  EXPECT_EQ(g_TitleFlags.GetState(0), 1);
  // The pack test: number 4 counts from five bytes on.
  env_.WriteFile("game04.dat", {0, 0, 0, 0});
  Title_CheckExtraPack();
  EXPECT_EQ(g_TitleFlags.HasExtraPack, 0);
  env_.WriteFile("game04.dat", {0, 0, 0, 0, 0});
  Title_CheckExtraPack();
  EXPECT_EQ(g_TitleFlags.HasExtraPack, 1);
}

TEST_F(TitleFlagsTest, FlagCommandsReachGalleryAndFreeFlags) {
  Standard({1, 1, 1, 1, 0, 9});
  RunCommands(R"(
  push int 9
  push int 13
  push int 1
  push int 1
  push int 200
  cmd 0 5
  pop
  push int 9
  push int 13
  push int 3
  push int 0
  push int 44
  cmd 0 5
  pop
  push int 9
  push int 13
  push int 2
  push int 1
  cmd 0 4
  pop
  push g:9
  push g:30
  op =
  pop
  push int 9
  push int 13
  push int 0
  push int 1
  cmd 0 4
  pop
  push g:9
  push g:31
  op =
  pop
  push int 9
  push int 14
  push int 1
  cmd 0 3
  pop
  push g:9
  push g:32
  op =
  pop
)");
  // Free flags start behind 1 x 2 + 1 x 2 = 4 entries.
  EXPECT_EQ(g_TitleFlags.GetFlag(4), 44);
  EXPECT_EQ(GetVar(30), 9u);    // free flag 1 = entry 5
  EXPECT_EQ(GetVar(31), 200u);  // entry 1 as set
  EXPECT_EQ(GetVar(32), 0u);    // the extra switch
  EXPECT_EQ(Slot(), (std::vector<uint8_t>{1, 2, 1, 2, 1, 200, 1, 1, 44, 9}));
  // Beyond the list nothing is set or written.
  std::filesystem::remove(SlotPath());
  EXPECT_FALSE(g_TitleFlags.SetFlag(6, 1));
  EXPECT_FALSE(std::filesystem::exists(SlotPath()));
}

TEST_F(TitleFlagsTest, ASingleSceneStartsWithoutAMenuThroughMecall) {
  Standard();
  env_.Folder().Write("title", R"(
.label _mecall
  push g:9
  push g:40
  op =
  pop
  push int 9
  push int 12
  push g:9
  push text "scene"
  cmd 0 4
  pop
  end
)");
  env_.Folder().Write("solo", R"(
.label scene
  push int 5
  push g:41
  op =
  pop
  end
)");
  SetVar(40, 99);
  RunCommands(R"(
  push int 9
  push int 1
  cmd 0 2
  pop
  push int 9
  push int 11
  push int 3
  cmd 0 3
  pop
)");
  EXPECT_EQ(g_SceneMenu.window, nullptr);
  EXPECT_EQ(g_SceneMenu.chosen, 0);
  GameMode = 6;
  Title_Frame(0.02);
  EXPECT_EQ(GameMode, 1);
  env_.Frames(2);
  EXPECT_EQ(GetVar(40), 0u);
  EXPECT_EQ(GetVar(41), 5u);
}

TEST_F(TitleFlagsTest, TheSceneMenuGreysScenesNotPlayed) {
  // Scenes 0 and 2 of entry 2 were played (bits 4 and 6).
  Standard({1, 1, 0x50 | 2, 1, 0, 0});
  env_.WriteFile("data/tiName.dat", Names({"a", "b", "s0+s1+s2+s3", "x", "y", "z"}));
  Title_LoadName();
  const char* texts[4] = {"one", "two", "three", "four"};
  Title_OpenSceneMenu(2, texts);
  MenuWindow* w = g_SceneMenu.window;
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->GetItemCount(), 4);
  const DWORD flags[4] = {0, MENUITEM_DISABLED, 0, MENUITEM_DISABLED};
  const uint32_t colours[4] = {0xFFFFFFFFu, 0xFF808080u, 0xFFFFFFFFu, 0xFF808080u};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(w->GetItem(k)->flags, flags[k]) << k;
    EXPECT_EQ(w->GetItem(k)->color, colours[k]) << k;
    EXPECT_STREQ(w->GetItem(k)->text, texts[k]);
  }
  EXPECT_EQ(MenuWindow_GetFocus(), w);
  // Choosing the third closes the menu and keeps the choice for the next title frame.
  w->Notify(MENUWINDOW_EV_DECIDE, 2);
  EXPECT_EQ(g_SceneMenu.window, nullptr);
  EXPECT_FALSE(MenuWindow_IsAlive(w));
  EXPECT_EQ(g_SceneMenu.chosen, 2);
  // A cancel leaves no choice.
  Title_OpenSceneMenu(2, texts);
  ASSERT_NE(g_SceneMenu.window, nullptr);
  g_SceneMenu.window->Notify(MENUWINDOW_EV_CANCEL, 0);
  EXPECT_EQ(g_SceneMenu.window, nullptr);
  EXPECT_EQ(g_SceneMenu.chosen, -1);
  EXPECT_EQ(g_TitleFlags.currentEntry, 2);
}
