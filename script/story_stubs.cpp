// Thin stand-ins of the story mode and the script-driven screens until they are built: each
// says once in the log that it does nothing yet. ExecScript keeps the mode switch that the
// frame relies on (the current mode is remembered and the story mode 1 runs).
#include "device/d3d_application.h"
#include "engine/app_state.h"
#include "engine/log.h"
#include "engine/not_yet.h"
#include "script/story.h"

uint32_t g_StoryLoadAllowed = 1;
uint32_t g_StorySaveAllowed = 1;
uint32_t g_StoryTitleAllowed = 1;
uint32_t g_StoryVoiceAvailable = 1;
uint32_t g_StoryMessageSkip = 0;
uint32_t g_StoryAutoAdvance = 0;

namespace {
// The mode stack, kept small and plain (no container), as the stand-in needs little.
int g_modeStack[64];
int g_modeDepth = 0;
}  // namespace

void InitGameData(int) { NOT_YET("InitGameData"); }
void LoadVoiceSettings() { NOT_YET("LoadVoiceSettings"); }
void Title_LoadData() { NOT_YET("Title_LoadData"); }
int ExecScript(const char*, const char*, int) {
  NOT_YET("ExecScript");
  if (g_modeDepth < 64) g_modeStack[g_modeDepth++] = (int)GameMode;
  GameMode = 1;
  return 0;
}
void ResetGame() {
  NOT_YET("ResetGame");
  g_modeDepth = 0;
  GameMode = 9;
}
void CaptureBase(void*) { NOT_YET("CaptureBase"); }
void ReleaseMessageBack() { NOT_YET("ReleaseMessageBack"); }
void ToggleMessageSkip() { NOT_YET("ToggleMessageSkip"); }
void ToggleAutoAdvance() { NOT_YET("ToggleAutoAdvance"); }
bool SaveToSlot(int) { NOT_YET("SaveToSlot"); return false; }
bool LoadGameData(int) { NOT_YET("LoadGameData"); return false; }
void RefreshSaveMenu(HMENU) { NOT_YET("RefreshSaveMenu"); }

// The story draws its whole picture every frame; until it exists the frame starts from black,
// so that what is drawn over it (the FPS text, the cursor) does not pile up.
int Adv_Frame(double) {
  NOT_YET("Adv_Frame");
  if (g_D3DApplication && g_D3DApplication->m_pDevice)
    g_D3DApplication->m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  return 0;
}
int Title_Frame(double) { NOT_YET("Title_Frame"); return 0; }
int StaffRoll_Frame(double) { NOT_YET("StaffRoll_Frame"); return 0; }
int Status_Frame(double) { NOT_YET("Status_Frame"); return 0; }
int MapSelect_Frame(double) { NOT_YET("MapSelect_Frame"); return 0; }
LRESULT Adv_WndProc(HWND, UINT, WPARAM, LPARAM) { NOT_YET("Adv_WndProc"); return 1; }
LRESULT Title_WndProc(HWND, UINT, WPARAM, LPARAM) { NOT_YET("Title_WndProc"); return 1; }
LRESULT StaffRoll_WndProc(HWND, UINT, WPARAM, LPARAM) { return 1; }
LRESULT Status_WndProc(HWND, UINT, WPARAM, LPARAM) { NOT_YET("Status_WndProc"); return 1; }
LRESULT MapSelect_WndProc(HWND, UINT, WPARAM, LPARAM) { NOT_YET("MapSelect_WndProc"); return 1; }
