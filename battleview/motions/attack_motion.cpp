#include "battleview/motions/attack_motion.h"

#include <cstdio>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battleview/hud/sprite_anime_system.h"
#include "battleview/objects/btl_obj_board.h"
#include "rules/command_result.h"
#include "rules/unit_list.h"
#include "rules/visual_records.h"

STDATTACKMOTION::STDATTACKMOTION(BATTLEMAIN* battle, BTLCMD* command) : VISUALLYMOTION(battle, command) {}

const char* STDATTACKMOTION::GetClassName() const { return "STDATTACKMOTION"; }

bool STDATTACKMOTION::ShowResultEffects(COMMAND_RESULT* result) {
  ShowWeaponSprite(result);
  COMMANDMOTION::ShowResultEffects(result);
  return true;
}

void STDATTACKMOTION::ShowWeaponSprite(COMMAND_RESULT* result) {
  // The weapon sprite number shares its place with the effect motions' effect word.
  const int32_t sprite = static_cast<int32_t>(visual_->effectWord);
  if (sprite <= 0 || !unit_) return;
  BTLUNIT_LIST targets;
  targets.AddUnit(result->unit);
  D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
  unit_->GetActionPoint(&point, visual_->actionPointFlags, visual_->actionPointDistance, &targets,
                        visual_->liftFactor);
  char name[32];
  std::snprintf(name, sizeof name, "weapon%02d", (int)sprite);
  MOTIONTIMER once;
  MakeRepeatTimer(&once, 1);
  // The system releases itself when the swing is over; no reference is kept here.
  SPRITEANIMESYSTEM* swing = SpawnSpriteAnime(GetBattle(), name, point, MOTION_STAND, once, 0.0);
  if (swing && swing->GetBoard()) swing->GetBoard()->SetAngle(unit_->GetFacing());
}

ESCAPEMOTION::ESCAPEMOTION(BATTLEMAIN* battle, BTLCMD* command) : VISUALLYMOTION(battle, command) {}

const char* ESCAPEMOTION::GetClassName() const { return "ESCAPEMOTION"; }

bool ESCAPEMOTION::OnBegin(bool interrupt) {
  if (!VISUALLYMOTION::OnBegin(interrupt)) return false;
  // The escape voice kind shares its place with the effect motions' effect id.
  GetBattle()->GetVoiceManager().Play(visual_->effect, User(), nullptr);
  return true;
}
