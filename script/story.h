// The story mode and the script-driven screens as the application frame reaches them: start-up
// loading, the frame and window-message functions of their game modes, the full reset, the
// save slots of the File menu and the message skip of the main menu.
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

void InitGameData(int reinitialiseParty);
// The title flags and names (script/title_flags.h); true when both loaded.
bool Title_LoadData();
// Starts the script file at the label as a new script frame (the current game mode is pushed
// on the mode stack and the story mode 1 runs); a null path means the running script's file.
// False when the file or the label is missing; with report, a trace line says so.
int ExecScript(const char* path, const char* label, int report);
void ResetGame();
class D3DTexture;
// Drops the standing characters and copies level 0 of the texture, or the back buffer for null,
// into the story's 800x600 BASE picture.
HRESULT CaptureBase(D3DTexture* texture);
// Message skip on or off (off while a menu window holds up the story).
void ToggleMessageSkip();
bool SaveToSlot(int command);
bool LoadGameData(int command);
void RefreshSaveMenu(HMENU popup);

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
// Closes the status screen; nothing when it is not open.
void Status_End();
