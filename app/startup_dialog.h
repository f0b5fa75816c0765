// The start-up dialogs (simple 109, advanced 210) and the display settings they turn into the
// global presentation record; the hover help of the program's dialogs.
#pragma once
#include "platform/win32/types.h"

constexpr int kStartupDialogSimple = 109;
constexpr int kStartupDialogAdvanced = 210;

// Field and character picture reduction (0 normal, 1 half, 2 quarter).
extern uint32_t g_FieldReduce;
extern uint32_t g_CharReduce;

INT_PTR StartupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void FillStartupDialog(HWND dialog);
void ApplyDisplayFormats();
bool AddDepthFormatItem(HWND combo, const char* text, DWORD format, DWORD selected);
// Subclasses the control with the hover help unless it has no window procedure of its own
// (the controls here have none: the help line is then not shown).
void AttachHoverHelp(HWND control, const char* text);
