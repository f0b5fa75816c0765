#include "battle/battle_main.h"

#include <cstring>

#include "battle/hit_effect_stand_in.h"
#include "battleview/hud/oscillator.h"
#include "effects/effect_battle_hooks.h"
#include "engine/random.h"
#include "battle/battle_unit.h"
#include "rules/unit_status.h"

namespace {
BATTLEMAIN* g_Battle = nullptr;
// The size of the pillar hit effect (kind 4) the battle asks for.
constexpr float kHitEffect4Size = 4.0f;
}  // namespace

// The scene base keeps the camera's address only; the member is built right after it.
BATTLEMAIN::BATTLEMAIN()
    : SCENE_BASE(&m_Camera),
      m_CameraSystem(this),
      m_ComboCounter(this),
      m_VoiceManager(this),
      m_GlobalConditions(this),
      m_UnitBodies(this) {
  m_CameraSystem.SetUnitSource(&m_UnitBodies);
  EFFECT_BATTLE_HOOKS hooks;
  hooks.ShakeCamera = ShakeBattleCamera;
  SetEffectBattleHooks(&hooks);
}

BATTLEMAIN::~BATTLEMAIN() {
  m_CameraSystem.SetUnitSource(nullptr);
  if (g_Battle == this) g_Battle = nullptr;
  SetEffectBattleHooks(nullptr);
}

void BATTLEMAIN::SetGroupHeader(const uint32_t header[BATTLE_GROUP_WORDS]) {
  std::memcpy(m_GroupHeader, header, sizeof m_GroupHeader);
}

bool BATTLEMAIN::SpawnHitEffect(int32_t kind, const D3DXVECTOR3& position, float height) {
  D3DXVECTOR3 offset;
  offset.z = RandomBetween(-1.0f, 1.0f);
  offset.y = RandomBetween(-1.0f, 1.0f);
  offset.x = RandomBetween(-1.0f, 1.0f);
  const D3DXVECTOR3 raised = position + D3DXVECTOR3(0.0f, height, 0.0f);
  const D3DXVECTOR3 jittered = raised + offset;
  switch (kind) {
    case 1: CreateHitEffect1(&jittered); break;
    case 2: CreateHitEffect2(&jittered); break;
    case 3: CreateHitEffect3(&jittered); break;
    case 4: CreateHitEffect4(&position, kHitEffect4Size, true); break;
    case 5: CreateHitEffect5(&position, true); break;
    case 6: CreateHitEffect6(&position, true); break;
    case 7: CreateHitEffect7(&raised, true); break;
    case 8: CreateHitEffect8(&raised, true); break;
    case 9: CreateHitEffect9(&position); break;
    case 10: CreateHitEffect10(&raised); break;
    case 11: CreateHitEffect11(&raised); break;
    default: return false;
  }
  return true;
}

BATTLEUNIT* BATTLEMAIN::GetParticipantUnit(int32_t index) const {
  UNIT_STATUS* status = m_Participants.GetAt(index);
  return status ? status->GetBattleUnit() : nullptr;
}

bool BATTLEMAIN::CollectParticipantsIf(UNIT_LIST& out, TARGET_SPEC query) const {
  return !m_Participants.CollectIf(query, out);
}

void BATTLEMAIN::UNITBODIES::CollectBodies(uint32_t mask, std::vector<BTLUNITBODY>& out) {
  out.clear();
  BTLUNIT_LIST matched;
  m_pBattle->CollectParticipantsIf(matched, TARGET_SPEC(nullptr, mask, false, true, false));
  for (UNIT_STATUS* status : matched)
    if (BATTLEUNIT* unit = status ? status->GetBattleUnit() : nullptr) out.push_back(unit->GetBody());
}

BATTLEMAIN* GetBattleMain() { return g_Battle; }
void SetBattleMain(BATTLEMAIN* battle) { g_Battle = battle; }
