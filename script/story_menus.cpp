// The story's menu windows and balloon. The menu windows are not built yet: no window holds up
// the story, and a selection says once in the log that it is not available.
#include "engine/not_yet.h"
#include "script/story_menus.h"
#include "script/story_state.h"

MenuWindow* PendingChoiceWindow = nullptr;

bool Story_MenuWindowOpen() { return false; }

MenuWindow* CreateChoiceWindow() {
  NOT_YET("CreateChoiceWindow");
  return nullptr;
}

bool Story_AddChoiceItem(const char*, int32_t, const char*) { return CreateChoiceWindow() != nullptr; }

bool Story_OpenChoice(bool) { return CreateChoiceWindow() != nullptr; }

void StoryBalloon_ResetTime() {}
bool StoryBalloon_Draw() { return false; }
void StoryBalloon_Release() { StoryBalloon = nullptr; }
