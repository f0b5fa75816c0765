// The story's selection menu and balloon on the menu windows.
#include "script/story_menus.h"

#include "device/sound.h"
#include "engine/file.h"
#include "engine/settings.h"
#include "rules/text_format.h"
#include "script/script_machine.h"
#include "script/story_mode.h"
#include "script/story_state.h"
#include "sprite/baloon_window.h"
#include "sprite/menu_window.h"

// Filled by Story_AddChoiceItem and cleared by Story_OpenChoice. After the open, the menu windows
// own the window and ChoiceWindow_Proc deletes it.
MenuWindow* PendingChoiceWindow = nullptr;

namespace {

constexpr int kChoiceItemHeight = 24;
constexpr int kChoiceFontHeight = 20;
// Room for an item text of 125 bytes with its two blanks and the NUL.
constexpr size_t kChoiceItemBytes = 128;
// The sounds of a choice and of a cancel, played once through the sound file path.
constexpr const char* kChoiceSound = "se001";
constexpr const char* kCancelSound = "se002";
constexpr DWORD kPlayOnceFlags = 0xC0;

// An empty or failed path plays nothing.
void PlayStorySound(const char* name) {
  const char* path = MakePath(PATH_SOUND, name);
  if (path && *path) PlaySoundFile(path, (LONG)g_Main.SoundVolume - 10000, nullptr, kPlayOnceFlags);
}

// Makes a new window when there is none or the old one no longer lives, for example after a choice
// deleted it. Items added after an open therefore start a fresh menu.
MenuWindow* PendingWindow() {
  if (!MenuWindow_IsAlive(PendingChoiceWindow)) PendingChoiceWindow = CreateChoiceWindow();
  return PendingChoiceWindow;
}

}  // namespace

// Adv_Frame runs the script and ToggleMessageSkip toggles skip only while this is false.
bool Story_MenuWindowOpen() { return MenuWindow_Count(MENUWINDOW_HIDDEN) != 0; }

intptr_t ChoiceWindow_Proc(MenuWindow* window, int event, intptr_t value, uintptr_t) {
  // A decision with a negative index falls through to 0 and leaves the window as it is.
  if (event == MENUWINDOW_EV_DECIDE && value >= 0) {
    const MenuItem* item = window->GetItem(-1);
    SetVar(STORY_VAR_RESULT, (uint32_t)value);
    SetVar(STORY_VAR_ITEM_DATA, item ? (uint32_t)item->user : 0u);
    StoryLog("choice %d (%d)", (int)value, item ? (int)(uint32_t)item->user : 0);
    PlayStorySound(kChoiceSound);
    delete window;
    return 1;
  }
  // A cancel counts only when the last Story_OpenChoice allowed one. Otherwise the event falls
  // through and the window stays open.
  if (event == MENUWINDOW_EV_CANCEL && ChoiceCancelable) {
    SetVar(STORY_VAR_RESULT, 0xFFFFFFFFu);
    SetVar(STORY_VAR_ITEM_DATA, 0xFFFFFFFFu);
    StoryLog("choice cancelled");
    PlayStorySound(kCancelSound);
    delete window;
    return 1;
  }
  return 0;
}

MenuWindow* CreateChoiceWindow() {
  MenuWindow* w = MenuWindow::Create(MENUWINDOW_AUTO, MENUWINDOW_AUTO, MENUWINDOW_AUTO, MENUWINDOW_AUTO,
                                     kChoiceItemHeight, ChoiceWindow_Proc, 0, 0);
  if (!w) return nullptr;
  // Only the height changes; the rest of the copied font record is kept.
  LOGFONTA font = w->m_LogFont;  // the menu windows' shared record, which a new window copies
  font.lfHeight = kChoiceFontHeight;
  w->SetFont(&font);
  return w;
}

bool Story_AddChoiceItem(const char* text, int32_t data, const char* help) {
  MenuWindow* w = PendingWindow();
  if (!w) return false;
  char buffer[kChoiceItemBytes];
  const TEXT_ARG arg(text);
  // Pads the text with a blank on each side, so "Yes" becomes " Yes ".
  FormatDataText(buffer, " %s ", &arg, 1);
  MenuItem item(buffer, (uintptr_t)(uint32_t)data);
  item.help = help;
  w->AddItem(item);
  return true;
}

bool Story_OpenChoice(bool cancelable) {
  MenuWindow* w = PendingWindow();
  // Both the cancel flag and the cleared pending pointer are set before the null check. A failed
  // open therefore still stores the flag, and the next item starts a new window.
  ChoiceCancelable = cancelable ? 1 : 0;
  PendingChoiceWindow = nullptr;
  if (!w) return false;
  w->SetFocus();
  StoryLog("choice of %d", w->GetItemCount());
  return true;
}

void StoryBalloon_ResetTime() {
  if (StoryBalloon) StoryBalloon->m_Timer = 0;
}

// False when there is no balloon, as well as when its draw reports that it has finished.
bool StoryBalloon_Draw() { return StoryBalloon && StoryBalloon->Draw(); }

// Clearing the pointer is what lets Adv_Frame and the other callers see that no balloon is left.
void StoryBalloon_Release() {
  delete StoryBalloon;
  StoryBalloon = nullptr;
}
