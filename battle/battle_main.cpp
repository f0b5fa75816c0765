#include "battle/battle_main.h"

#include "battle/battle_unit.h"
#include "rules/unit_status.h"

namespace {
BATTLEMAIN* g_Battle = nullptr;
}

// The scene base keeps the camera's address only; the member is built right after it.
BATTLEMAIN::BATTLEMAIN()
    : SCENE_BASE(&m_Camera), m_CameraSystem(this), m_GlobalConditions(this), m_UnitBodies(this) {
  m_CameraSystem.SetUnitSource(&m_UnitBodies);
}

BATTLEMAIN::~BATTLEMAIN() {
  m_CameraSystem.SetUnitSource(nullptr);
  if (g_Battle == this) g_Battle = nullptr;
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
