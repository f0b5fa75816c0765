/*
 * Starts, runs and ends the one battle registered through SetBattleMain. BeginBattle stirs the
 * random generators, creates and registers a BATTLEMAIN and initializes it with the group number.
 * When creation or set-up fails, it tears the battle down through EndBattle and sets
 * STORY_VAR_RESULT to 3. The frame, window-message and script-frame entry points forward to the
 * registered battle and return fixed values when none is registered. EndBattle finalizes and
 * releases the battle, clears the registration and resets the scene environment.
 */
#include "battle/battle_mode.h"

#include <exception>
#include <new>

#include "battle/battle_main.h"
#include "engine/log.h"
#include "engine/random.h"
#include "field/scene_environment.h"
#include "platform/win32/timer.h"
#include "script/script_machine.h"
#include "script/story_state.h"

namespace {

const char kBattle[] = "Battle::";
const char kBeginBattle[] = "BeginBattle:";
const char kUngenerable[] = "The battle was ungenerable.";

// Stirs both random generators by the clock: 1 to 10 draws of each, thrown away, so that
// battles started at different times play apart.
void StirRandom() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint32_t x = now.dwHighDateTime ^ now.dwLowDateTime;
  // For example, x = 12345 gives 123 % 10 + 1 = 4 draws of each generator.
  const uint32_t n = (x / 100u) % 10u + 1u;
  for (uint32_t i = 0; i < n; ++i) {
    RandomIndex(1);
    Random(1);
  }
}

}  // namespace

bool BeginBattle(int32_t group) {
  if (GetBattleMain()) {
    WriteLog("%s%s A battle cannot carry out multiplex starting.", kBattle, kBeginBattle);
    return false;
  }
  StirRandom();
  bool made = false;
  try {
    BATTLEMAIN* battle = new (std::nothrow) BATTLEMAIN();
    // The battle is registered even when null, and a second BeginBattle is refused while one is
    // registered.
    SetBattleMain(battle);
    if (!battle) {
      WriteLog("%s%s %s", kBattle, kBeginBattle, kUngenerable);
    } else {
      made = true;
    }
  } catch (const std::exception& e) {
    WriteLog("%s%s %s (%s)", kBattle, kBeginBattle, kUngenerable, e.what() ? e.what() : "unknown exception");
  } catch (...) {
    WriteLog("%s%s %s (%s.)", kBattle, kBeginBattle, kUngenerable, "unknown exception");
  }
  if (made && GetBattleMain()->Initialize(group)) return true;
  EndBattle();
  SetVar(STORY_VAR_RESULT, 3);
  return false;
}

void EndBattle() {
  if (BATTLEMAIN* battle = GetBattleMain()) {
    battle->Finalize();
    try {
      battle->Release();
    } catch (...) {
    }
    SetBattleMain(nullptr);
  }
  ResetSceneEnvironment();
}

bool BattleFrame(double step) {
  BATTLEMAIN* battle = GetBattleMain();
  return battle ? battle->Frame(step) : true;
}

LRESULT BattleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  BATTLEMAIN* battle = GetBattleMain();
  if (!battle) return 1;
  const SCENE_MESSAGE record{window, message, wParam, lParam};
  return battle->WindowMessage(&record) ? 1 : 0;
}

int BattleFrameUnderScript(double step) {
  BATTLEMAIN* battle = GetBattleMain();
  if (!battle) return 0;
  battle->PreScriptFrame(step);
  const bool drawn = battle->DrawOnly();
  // The post step runs only if the same battle is still registered after the draw.
  if (GetBattleMain() == battle) battle->PostScriptFrame(step);
  return drawn ? 1 : 0;
}
