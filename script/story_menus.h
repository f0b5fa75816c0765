// The story's use of the menu windows: whether a window that holds up the story is open, the
// selection menu of the selection commands, and the balloon a script command shows.
#pragma once
#include <cstdint>

class MenuWindow;

// True while a menu window without the "does not hold up the story" flag (4) is open.
bool Story_MenuWindowOpen();

// The selection window that the selection commands fill until one of them gives it the focus.
extern MenuWindow* PendingChoiceWindow;
// The selection window: sized to its items and centred on the screen, rows of 24 pixels in the
// menu font at height 20; null when it cannot be made.
MenuWindow* CreateChoiceWindow();
// The selection window's callback: a chosen item sets variable 9 to its index and variable 10
// to its data value, plays "se001" and deletes the window; a cancel, when the selection is
// cancelable, sets both to -1, plays "se002" and deletes it. Other events are the window's.
intptr_t ChoiceWindow_Proc(MenuWindow* window, int event, intptr_t value, uintptr_t user);
// Appends an item " text " with its data value and help text (null: none) to the pending
// window, making the window when needed. False when no window can be made.
bool Story_AddChoiceItem(const char* text, int32_t data, const char* help);
// Gives the pending window (made when needed) the focus: from then on the menu windows own it,
// and the choice or a cancel (when cancelable) sets variables 9 and 10.
bool Story_OpenChoice(bool cancelable);

// The story balloon: its time counter back to 0; drawn once (false when it has finished, and
// its owner then releases it); released.
void StoryBalloon_ResetTime();
bool StoryBalloon_Draw();
void StoryBalloon_Release();
