// Thin stand-ins of the script-driven screens, the game data and the save games until they
// are built: each says once in the log that it does nothing yet. ResetGame resets what exists
// so far (the script machine, the mode stack, the story and its media).
#include "device/movie.h"
#include "device/music.h"
#include "engine/app_state.h"
#include "engine/log.h"
#include "engine/not_yet.h"
#include "script/backlog.h"
#include "script/map_select.h"
#include "script/staff_roll.h"
#include "script/title_screen.h"
#include "script/save_game.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "script/story_commands.h"
#include "script/story_menus.h"
#include "script/story_pictures.h"
#include "script/story_state.h"
#include "script/voice.h"
#include "sprite/menu_window.h"

void InitGameData(int) {
  NOT_YET("InitGameData");
  ResetGlobals();
}

void ResetGame() {
  NOT_YET("ResetGame");
  DestroyTitle();
  DestroyStaffRoll();
  MapSelect_End();
  ResetScript();
  ModeStack.clear();
  GameMode = 9;
  Adv_ClearPictures(1);
  GetBacklog().Clear();
  MenuWindow_DestroyAll();
  PendingChoiceWindow = nullptr;
  SkipMode = SkipDisabled = ClickWait = WaitMs = 0;
  MsgLine = -1;
  BusyCount = 0;
  SpeakerName[0] = 0;
  QuakeTime = BaseMoveTime = 0;
  StoryPictures_Reset();
  DSMovie_Close();
  DSMovie9_Close();
  Music_Stop();
  Voice_Stop();
  Adv_ReleaseSounds();
  InitGameData(1);
}

bool SaveToSlot(int) { NOT_YET("SaveToSlot"); return false; }
bool LoadGameData(int) { NOT_YET("LoadGameData"); return false; }
void RefreshSaveMenu(HMENU) { NOT_YET("RefreshSaveMenu"); }
bool PushGameData(const char*, const char*, int) {
  NOT_YET("PushGameData");
  return false;
}

int Status_Frame(double) { NOT_YET("Status_Frame"); return 0; }
LRESULT Status_WndProc(HWND, UINT, WPARAM, LPARAM) { NOT_YET("Status_WndProc"); return 1; }
