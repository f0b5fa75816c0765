// The auto-mode sprite "dibo.qja" in the bottom-right corner: awake ("awake", then "dibo")
// while messages wait for clicks, asleep ("goodnight", then "sleep") in auto or skip mode. The
// sprite notices a change of auto mode itself at its next advance.
#include <strings.h>

#include "engine/file.h"
#include "script/story_mode.h"
#include "script/story_state.h"
#include "sprite/isprite.h"

namespace {

constexpr const char* kSpriteFile = "dibo.qja";
constexpr float kX = 760, kY = 572;
constexpr int32_t kBlendAlpha = 4;
// Visible, animating and looping.
constexpr uint32_t kAnimeFlags = 25;

// The auto mode the sprite's animation stands for.
uint32_t g_ShownAutoMode = 0;

bool Showing(const char* a, const char* b) {
  const char* name = AutoIndicator->m_AnimeName;
  return strcasecmp(name, a) == 0 || strcasecmp(name, b) == 0;
}

int32_t OnWakeEnd(ISprite* sprite, uint32_t, uintptr_t) {
  sprite->SetAnime("dibo", kAnimeFlags, 0);
  sprite->SetEndProc(nullptr, 0);
  return 0;
}

int32_t OnSleepEnd(ISprite* sprite, uint32_t, uintptr_t) {
  sprite->SetAnime("sleep", kAnimeFlags, 0);
  return 0;
}

int32_t OnUpdate(ISprite*, uint32_t, uintptr_t) {
  if (AutoMode == g_ShownAutoMode) return 1;
  if (AutoMode) {
    AutoIndicator_Sleep();
  } else {
    AutoIndicator_Wake();
  }
  g_ShownAutoMode = AutoMode;
  return 0;
}

bool Visible() { return AutoIndicator && (AutoIndicator->m_Flags & ISPRITE_VISIBLE); }

}  // namespace

void AutoIndicator_Create() {
  if (AutoIndicator) return;
  // Tried again every frame while the file is missing; asking whether it exists first keeps the
  // log free of one failed load a frame.
  const char* path = MakePath(PATH_SPRITE, kSpriteFile);
  if (!path || !FileExists(path)) return;
  AutoIndicator = ISprite_Create(kSpriteFile);
  if (!AutoIndicator) return;
  AutoIndicator->SetPosScale(kX, kY, 1.0f);
  AutoIndicator->SetBlendMode(kBlendAlpha);
}

void AutoIndicator_Wake() {
  if (!Visible() || Showing("awake", "dibo")) return;
  AutoIndicator->SetEndProc(OnWakeEnd, 0);
  AutoIndicator->SetUpdateProc(OnUpdate, 0);
  AutoIndicator->SetAnime("awake", kAnimeFlags, 0);
  g_ShownAutoMode = AutoMode;
}

void AutoIndicator_Sleep() {
  if (!Visible() || Showing("sleep", "goodnight")) return;
  AutoIndicator->SetEndProc(OnSleepEnd, 0);
  AutoIndicator->SetUpdateProc(OnUpdate, 0);
  AutoIndicator->SetAnime("goodnight", kAnimeFlags, 0);
  g_ShownAutoMode = AutoMode;
}

void AutoIndicator_Show(bool on) {
  if (AutoIndicator) AutoIndicator->Show(on);
}

void AutoIndicator_Release() {
  if (AutoIndicator) DeleteSpriteInstance(AutoIndicator);
  AutoIndicator = nullptr;
}
