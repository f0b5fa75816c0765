// What the effects need of the running battle. The battle sits above the effects; it installs
// these hooks when it starts up (SetEffectBattleHooks). Unset hooks do what the effects see
// outside a battle: nothing happens.
#pragma once
#include <cstdint>

struct EFFECT_BATTLE_HOOKS {
  // A camera shake of the running battle's camera (duration in seconds, amplitude, kind);
  // false, doing nothing, when no battle runs.
  bool (*ShakeCamera)(double duration, float amplitude, int32_t kind) = nullptr;
};

// Installs the hooks (copied); null removes them.
void SetEffectBattleHooks(const EFFECT_BATTLE_HOOKS* hooks);
const EFFECT_BATTLE_HOOKS& GetEffectBattleHooks();
