/*
 * Keeps one copy of the installed hooks; a null install resets them to defaults.
 */
#include "effects/effect_battle_hooks.h"

namespace {
EFFECT_BATTLE_HOOKS Hooks;
}

void SetEffectBattleHooks(const EFFECT_BATTLE_HOOKS* hooks) { Hooks = hooks ? *hooks : EFFECT_BATTLE_HOOKS{}; }

const EFFECT_BATTLE_HOOKS& GetEffectBattleHooks() { return Hooks; }
