// BATTLEMAIN: the one battle scene, on the 3D scene base (fixed 1/60 s steps, the update manager
// "mainSystem", the draw managers, the view, the camera and the field map). It holds the
// battle's systems and data; exactly one exists at a time, reached through GetBattleMain.
//
// The scene grows member by member as the battle's systems are built: its camera, the camera
// system, the name banner, the combo counter, the turn machine (a stand-in of its wait time for now), the voice
// manager, the battle-wide conditions, the group header, the map record, the participants, the
// shadow texture and the space rings are here; the HUD panels and the command manager join them
// in declaration order.
//
// While a battle scene exists it gives the effects its camera shake (effect_battle_hooks.h).
#pragma once
#include <cstdint>
#include <vector>

#include "battle/battle_turn_stand_in.h"
#include "battle/btl_global_conditions.h"
#include "battleview/camera/btl_camera_system.h"
#include "battleview/hud/combo_counter.h"
#include "battleview/hud/name_panel.h"
#include "battleview/hud/voice_manager.h"
#include "rules/target_spec.h"
#include "rules/unit_list.h"
#include "rules/visual_records.h"
#include "scene/scene_base.h"
#include "scene/view.h"

class BATTLEUNIT;
class CSpaceRing;
class D3DTexture;

// Words of the group header.
enum : int32_t { BATTLE_GROUP_MARKER = 0, BATTLE_GROUP_MAP = 1, BATTLE_GROUP_FLAGS = 2, BATTLE_GROUP_WORDS = 6 };

class BATTLEMAIN : public SCENE_BASE {
 public:
  BATTLEMAIN();
  ~BATTLEMAIN() override;

  // The battle's copy of its map record.
  const BtMap& GetMapInfo() const { return m_MapInfo; }
  void SetMapInfo(const BtMap& map) { m_MapInfo = map; }

  // The battle camera (also the scene's camera).
  CAMERA& GetBattleCamera() { return m_Camera; }
  // The camera system that drives it.
  BTLCAMERASYSTEM& GetCameraSystem() { return m_CameraSystem; }
  // The turn machine.
  BATTLETURN& GetTurn() { return m_Turn; }
  // The name banner.
  NAMEPANEL& GetNamePanel() { return m_NamePanel; }
  COMBOCOUNTER& GetComboCounter() { return m_ComboCounter; }
  VOICEMANAGER& GetVoiceManager() { return m_VoiceManager; }

  // The chosen group's header line (six words; word 2 the group flags).
  const uint32_t* GetGroupHeader() const { return m_GroupHeader; }
  void SetGroupHeader(const uint32_t header[BATTLE_GROUP_WORDS]);
  // The battle's space-ring effects (not owned; the effect task list owns them). The first one
  // follows the brightness fades while group flag 4 is set.
  std::vector<CSpaceRing*>& GetSpaceRings() { return m_SpaceRings; }

  // A hit effect of kind 1 to 11 at the position raised by the height (kinds 1 to 3 with a
  // random offset of up to 1 on each axis, drawn for every kind); false for any other kind.
  bool SpawnHitEffect(int32_t kind, const D3DXVECTOR3& position, float height);
  // The battle-wide condition slots.
  BTLGLOBALCONDITIONS& GetGlobalConditions() { return m_GlobalConditions; }

  // Every unit status taking part (party members first, then the enemies); not owned.
  BTLUNIT_LIST& GetParticipants() { return m_Participants; }
  // The battle unit of the participant at the index; null out of range or without a unit.
  BATTLEUNIT* GetParticipantUnit(int32_t index) const;
  // Clears out and appends the participants the query matches, in participant order; true
  // when none matched.
  bool CollectParticipantsIf(UNIT_LIST& out, TARGET_SPEC query) const;

  // The texture of the units' ground shadows; null until the set-up loads it (not owned here).
  D3DTexture* GetShadowTexture() const { return m_pShadowTexture; }
  void SetShadowTexture(D3DTexture* texture) { m_pShadowTexture = texture; }

 private:
  // The camera's view of the participants' units.
  class UNITBODIES : public BTLCAMERAUNITS {
   public:
    explicit UNITBODIES(BATTLEMAIN* battle) : m_pBattle(battle) {}
    void CollectBodies(uint32_t mask, std::vector<BTLUNITBODY>& out) override;

   private:
    BATTLEMAIN* m_pBattle;
  };

  // 1. The battle camera, given to the scene base as the scene's camera.
  CAMERA m_Camera;
  // 2. The camera system, constructed with the battle.
  BTLCAMERASYSTEM m_CameraSystem;
  // 4. The name banner and the combo counter.
  NAMEPANEL m_NamePanel;
  COMBOCOUNTER m_ComboCounter;
  // 5. The turn machine.
  BATTLETURN m_Turn;
  // 6. The voice manager.
  VOICEMANAGER m_VoiceManager;
  // 7. The battle-wide condition slots.
  BTLGLOBALCONDITIONS m_GlobalConditions;
  // 9. The group header and the map record copy.
  uint32_t m_GroupHeader[BATTLE_GROUP_WORDS] = {};
  BtMap m_MapInfo{};
  // 12. The participants.
  BTLUNIT_LIST m_Participants;
  // 16. The shadow texture.
  D3DTexture* m_pShadowTexture = nullptr;
  // 18. The space rings.
  std::vector<CSpaceRing*> m_SpaceRings;
  // The camera's view of the participants' units.
  UNITBODIES m_UnitBodies;
};

// The running battle, or null.
BATTLEMAIN* GetBattleMain();
void SetBattleMain(BATTLEMAIN* battle);
