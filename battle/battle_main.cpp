#include "battle/battle_main.h"

namespace {
BATTLEMAIN* g_Battle = nullptr;
}

// The scene base keeps the camera's address only; the member is built right after it.
BATTLEMAIN::BATTLEMAIN() : SCENE_BASE(&m_Camera), m_CameraSystem(this) {}

BATTLEMAIN::~BATTLEMAIN() {
  if (g_Battle == this) g_Battle = nullptr;
}

BATTLEMAIN* GetBattleMain() { return g_Battle; }
void SetBattleMain(BATTLEMAIN* battle) { g_Battle = battle; }
