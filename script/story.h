// The story mode and the script-driven screens as the application frame reaches them: start-up
// loading, the frame and window-message functions of their game modes, the full reset, the
// save slots of the File menu and the story's switches read by the main window.
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

void InitGameData(int reinitialiseParty);
void LoadVoiceSettings();
void Title_LoadData();
// Starts the script file at the label: pushes GameMode on the mode stack and switches to 1.
int ExecScript(const char* path, const char* label, int report);
void ResetGame();
// Copies the back buffer (source 0) into the story's 800x600 base picture.
void CaptureBase(void* source);
void ReleaseMessageBack();
void ToggleMessageSkip();
void ToggleAutoAdvance();
bool SaveToSlot(int command);
bool LoadGameData(int command);
void RefreshSaveMenu(HMENU popup);

// Story switches (each 1 or 0).
extern uint32_t g_StoryLoadAllowed;
extern uint32_t g_StorySaveAllowed;
extern uint32_t g_StoryTitleAllowed;
extern uint32_t g_StoryVoiceAvailable;
extern uint32_t g_StoryMessageSkip;
extern uint32_t g_StoryAutoAdvance;

int Adv_Frame(double step);
int Title_Frame(double step);
int StaffRoll_Frame(double step);
int Status_Frame(double step);
int MapSelect_Frame(double step);
LRESULT Adv_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT Title_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaffRoll_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT Status_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MapSelect_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
