// BATTLEMAIN: the one battle scene, on the 3D scene base (fixed 1/60 s steps, the update manager
// "mainSystem", the draw managers, the view, the camera and the field map). It holds the
// battle's systems and data; exactly one exists at a time, reached through GetBattleMain.
//
// The scene grows member by member as the battle's systems are built: its camera, the camera
// system, the turn machine (a stand-in of its wait time for now), the battle-wide conditions,
// its map record, the participants and the shadow texture are here; the HUD panels, command
// manager and voice manager join it in declaration order.
#pragma once
#include <cstdint>
#include <vector>

#include "battle/battle_turn_stand_in.h"
#include "battle/btl_global_conditions.h"
#include "battleview/camera/btl_camera_system.h"
#include "rules/target_spec.h"
#include "rules/unit_list.h"
#include "rules/visual_records.h"
#include "scene/scene_base.h"
#include "scene/view.h"

class BATTLEUNIT;
class D3DTexture;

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
  // 5. The turn machine.
  BATTLETURN m_Turn;
  // 7. The battle-wide condition slots.
  BTLGLOBALCONDITIONS m_GlobalConditions;
  // 9. The map record copy.
  BtMap m_MapInfo{};
  // 12. The participants.
  BTLUNIT_LIST m_Participants;
  // 16. The shadow texture.
  D3DTexture* m_pShadowTexture = nullptr;
  UNITBODIES m_UnitBodies;
};

// The running battle, or null.
BATTLEMAIN* GetBattleMain();
void SetBattleMain(BATTLEMAIN* battle);
