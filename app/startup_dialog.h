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
// Subclasses the control with HoverHelpProc (unless it has no window procedure or already has
// that one): while the pointer is over the control, its help text shows in the help line
// (control 1010) of the control's dialog and of the dialog three parents up (the settings
// dialog, whose pages sit in its tab control). The text must outlive the control.
void AttachHoverHelp(HWND control, const char* text);
LRESULT HoverHelpProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
