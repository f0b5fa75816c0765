// BATTLEMAIN: the one battle scene, on the 3D scene base (fixed 1/60 s steps, the update manager
// "mainSystem", the draw managers, the view, the camera and the field map). It holds the
// battle's systems and data; exactly one exists at a time, reached through GetBattleMain.
//
// The scene grows member by member as the battle's systems are built: its camera, the camera
// system, the turn machine (a stand-in of its wait time for now) and its map record are here;
// the HUD panels, command manager and voice manager join it in declaration order.
#pragma once
#include <cstdint>

#include "battle/battle_turn_stand_in.h"
#include "battleview/camera/btl_camera_system.h"
#include "rules/visual_records.h"
#include "scene/scene_base.h"
#include "scene/view.h"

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

 private:
  // 1. The battle camera, given to the scene base as the scene's camera.
  CAMERA m_Camera;
  // 2. The camera system, constructed with the battle.
  BTLCAMERASYSTEM m_CameraSystem;
  // 5. The turn machine.
  BATTLETURN m_Turn;
  BtMap m_MapInfo{};
};

// The running battle, or null.
BATTLEMAIN* GetBattleMain();
void SetBattleMain(BATTLEMAIN* battle);
