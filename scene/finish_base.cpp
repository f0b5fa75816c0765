/*
 * Enter stores the old global GameMode in m_Remembered and sets a new one; Leave restores it once.
 */
#include "scene/finish_base.h"

#include "engine/app_state.h"

bool GAME_MODE_SWITCH::Enter(int32_t mode) {
  if (m_Remembered != kNoGameMode || mode == kNoGameMode) return false;
  m_Remembered = GameMode;
  GameMode = mode;
  return true;
}

void GAME_MODE_SWITCH::Leave() {
  if (m_Remembered == kNoGameMode) return;
  GameMode = m_Remembered;
  m_Remembered = kNoGameMode;
}
