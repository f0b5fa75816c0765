// The auto-mode sprite "dibo.qja" in the bottom-right corner: awake ("awake", then "dibo")
// while messages wait for clicks, asleep ("goodnight", then "sleep") in auto or skip mode.
// The screen sprites are not built yet: the sprite is never made and every step skips it.
#include "script/story_mode.h"
#include "script/story_state.h"

void AutoIndicator_Create() {}
void AutoIndicator_Wake() {}
void AutoIndicator_Sleep() {}
void AutoIndicator_Show(bool) {}
void AutoIndicator_Release() { AutoIndicator = nullptr; }
