// The title's record of what the player has seen across all play-throughs: the gallery's
// pictures and the scene recall's scenes, kept as one state byte per entry in save slot 99,
// with the entry names of "data\tiName.dat". The title pages gate their buttons on these
// states, show a gallery picture or start its script, and open the scene menu of a
// scene-recall entry whose choice starts the title script's label "_mecall".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/title_layout.h"

class MenuWindow;

// State byte bits of an entry.
constexpr uint8_t kTitleFlagPending = 0x01;  // still to be marked
constexpr uint8_t kTitleFlagSeen = 0x02;     // marked
constexpr uint8_t kTitleFlagExtra = 0x04;    // gates only while there is no extra pack
constexpr int kTitleSceneFirstBit = 4;       // bit 4 + k: scene k of a recall entry was played
constexpr int kTitleMaxScenes = 4;

// The save slot that holds the flags.
constexpr int kTitleFlagSlot = 99;

struct TitleFlags {
  // The gallery holds a x b entries, the scene recall the next c x d; entries behind them are
  // free flags of the scripts.
  uint32_t a = 0, b = 0, c = 0, d = 0;
  std::vector<uint8_t> states;
  std::vector<std::string> names;
  int32_t currentEntry = -1;  // the entry of the last scene-recall request
  uint8_t HasExtraPack = 0;
  uint8_t TitleExtraSwitch = 0;

  uint32_t GalleryCount() const { return a * b; }
  uint32_t FreeFlagBase() const { return a * b + c * d; }
  // The state byte; 0 beyond the list.
  uint8_t GetFlag(uint32_t index) const;
  // Sets the byte and writes slot 99; false without change beyond the list.
  bool SetFlag(uint32_t index, uint8_t value);
  // The gate state of a title button: 0 beyond the names or states or for a "*" name; the
  // state masked with 3 while the extra pack exists, else with 7.
  uint8_t GetState(uint32_t index) const;
  // Writes a, b, c, d and the states into slot 99.
  bool Save() const;
  // Back to the empty record of start-up.
  void Clear();
};

extern TitleFlags g_TitleFlags;

// Start-up: the extra-pack test, the flags and the names; true when both loads succeeded.
bool Title_LoadData();
void Title_CheckExtraPack();
bool Title_LoadFlag();
bool Title_LoadName();
// Parses the flags file; false (and nothing changed) for a file that fails its checks.
bool TitleFlags_Parse(const uint8_t* data, size_t size, TitleFlags* out);

// The story marks what it shows: a gallery picture by name, a scene by its script's base name.
void Title_SetCgFlag(const char* name);
void Title_SetMeFlag(const char* name);

// Title commands 11, 12, 3/1 and 3/2.
void Title_OpenSceneMenu(int32_t entry, const char* const texts[kTitleMaxScenes]);
void Title_StartScene(int32_t scene, const char* label);
void Title_ShowPicture(int32_t entry);
void Title_StartPictureScript(int32_t entry);
// Starts a pending scene choice through the title script's "_mecall" (every title frame).
void Title_RunSceneChoice();

// The scene-recall menu.
struct SceneMenu {
  MenuWindow* window = nullptr;
  int32_t count = 0;
  int32_t chosen = -1;

  static bool Open(int32_t count, const bool* seen, const char* const* texts);
  static void Close();
  static intptr_t Callback(MenuWindow* window, int event, intptr_t index, uintptr_t user);
};

extern SceneMenu g_SceneMenu;

// The names of a scene-recall entry split at "+" (all of them, also beyond the fourth).
std::vector<std::string> Title_SplitScenes(const std::string& name);
// Plays "se001" or "se002" as the title screens do.
void Title_PlaySound(const char* name);
