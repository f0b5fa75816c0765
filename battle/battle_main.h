// BATTLEMAIN: the one battle scene, on the 3D scene base (fixed 1/60 s steps, the update manager
// "mainSystem", the draw managers, the view, the camera and the field map). It holds the
// battle's systems (camera system, command manager, combo counter, turn machine, voice manager)
// and data (the group header, the map record, the enemy statuses, the participants, the outcome
// and the results), and connects the battle to the story: a queue of posted script events, the two
// script watchers and the delayed pop-ups. Exactly one exists at a time, reached through
// GetBattleMain; every battle object keeps a pointer to it.
//
// Life: BeginBattle builds it and runs Initialize (battle_main_setup.cpp: the group file, the
// map, the units); the turn machine decides the outcome; Finish stores it in variable 9 and
// asks the scene to end; the next battle frame renders once more, hands the picture to the
// story as its base picture and ends the battle (EndBattle), whose Finalize tears it down
// (battle_main_end.cpp).
//
// While a battle scene exists it gives the effects its camera shake (effect_battle_hooks.h).
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "battle/battle_result.h"
#include "battle/battle_turn.h"
#include "battle/btl_global_conditions.h"
#include "battle/btl_cmd_manager.h"
#include "battle/script_watcher.h"
#include "battleview/camera/btl_camera_system.h"
#include "battleview/hud/combo_counter.h"
#include "battleview/hud/name_panel.h"
#include "battleview/hud/status_panel.h"
#include "battleview/hud/voice_manager.h"
#include "rules/battle_group_file.h"
#include "rules/target_spec.h"
#include "rules/unit_list.h"
#include "rules/visual_records.h"
#include "scene/scene_base.h"
#include "scene/view.h"

class BATTLEUNIT;
class CEffectTask;
class CSpaceRing;
class D3DTexture;
class DELAYEDPOPUP;
struct POPUPTIMING;
struct BtEnemy;

// A story script that the battle starts at the end of a frame, with variable 9 set first.
struct SCRIPT_EVENT {
  std::string script;  // empty: the running script's file
  std::string label;   // empty: no label
  int32_t value = 0;
};

class BATTLEMAIN : public SCENE_BASE {
 public:
  BATTLEMAIN();
  // Finalize; then the members in reverse order; the scene base gives back the game mode.
  ~BATTLEMAIN() override;

  // ---- set-up (battle_main_setup.cpp)
  // Reads the group file of the group, picks a group, loads the map and the field, creates the
  // enemies and every participant's battle unit, prepares the camera and the HUD, enters game
  // mode 3 and starts the turn machine. False after a logged failure (the scene is then
  // finalised).
  bool Initialize(int32_t group);
  // The scene base's field, then the group's ring (flag 4) and smokes (flag 8).
  bool LoadField(const char* name, int32_t arg1 = 0, int32_t arg2 = 0) override;
  // Forgets the field effects and unloads the field.
  bool UnloadField() override;
  // The scene base's view, then the map record's projection where its values are above 0.
  bool SetupView(double unused) override;

  // ---- frame (battle_main.cpp)
  // One battle frame; false when the battle has ended (and this object is gone).
  bool Frame(double dt) override;
  // Ticks the delayed pop-ups (while the run flag is set), then the scene's step.
  bool Step(const FRAMETIME& t) override;
  // The scene's picture, with the billboards' second hide switch lifted while it draws.
  bool Render() override;
  // Around DrawOnly while a story script shows over the battle: the watchers' polls and, once
  // per frame, the 3D objects and the field map moved on while the event phase waits.
  bool PreScriptFrame(double dt);
  bool PostScriptFrame(double dt);

  // ---- end (battle_main_end.cpp)
  // Stores the outcome (4 as 3) once unless forced, writes variable 9 and asks the scene to
  // end. False for outcome 3, and for an unforced call once an outcome is stored.
  bool Finish(int32_t outcome, bool force);
  // The rewards, applied to the party once per battle: true only when applied in this call.
  bool ComputeResults();
  // Tears the battle's objects down, then the scene base's; safe to run more than once.
  void Finalize();
  // The scene's finaliser (its second interface): Finalize.
  void Finish() override { Finalize(); }

  // ---- queries and small operations
  const BtMap& GetMapInfo() const { return m_MapInfo; }
  void SetMapInfo(const BtMap& map) { m_MapInfo = map; }
  // The chosen group's header line (six words; word 2 the group flags).
  const uint32_t* GetGroupHeader() const { return m_GroupHeader; }
  void SetGroupHeader(const uint32_t header[BATTLE_GROUP_WORDS]);
  // The group number; -1 before the set-up.
  int32_t GetGroupNumber() const { return m_GroupNumber; }

  // The battle camera (also the scene's camera) and the camera system that drives it.
  CAMERA& GetBattleCamera() { return m_Camera; }
  BTLCAMERASYSTEM& GetCameraSystem() { return m_CameraSystem; }
  BTLCMDMANAGER& GetCommandManager() { return m_CmdManager; }
  BATTLETURN& GetTurn() { return m_Turn; }
  STATUSPANEL& GetStatusPanel() { return m_StatusPanel; }
  NAMEPANEL& GetNamePanel() { return m_NamePanel; }
  COMBOCOUNTER& GetComboCounter() { return m_ComboCounter; }
  VOICEMANAGER& GetVoiceManager() { return m_VoiceManager; }
  BTLGLOBALCONDITIONS& GetGlobalConditions() { return m_GlobalConditions; }
  EQUIPWATCHER& GetEquipWatcher() { return m_EquipWatcher; }
  FORMATIONWATCHER& GetFormationWatcher() { return m_FormationWatcher; }

  // The effects LoadField placed (handles; the effect task list owns the effects).
  std::vector<CEffectTask*>& GetFieldEffects() { return m_FieldEffects; }
  // The space ring that follows the brightness fades: the first field effect while group
  // flag 4 is set; null otherwise.
  CSpaceRing* GetSpaceRing();

  // A hit effect of kind 1 to 11 at the position raised by the height (kinds 1 to 3 with a
  // random offset of up to 1 on each axis, drawn for every kind); false for any other kind.
  bool SpawnHitEffect(int32_t kind, const D3DXVECTOR3& position, float height);

  // Every unit status taking part (party members first, then the enemies); not owned.
  BTLUNIT_LIST& GetParticipants() { return m_Participants; }
  // The enemies' statuses, in enemy-line order (owned).
  UNIT_LIST& GetEnemyStatuses() { return m_EnemyStatuses; }
  // The battle unit of the participant at the index; null out of range or without a unit.
  BATTLEUNIT* GetParticipantUnit(int32_t index) const;
  // Clears out and appends the participants the query (or the function) matches, in
  // participant order; true when none matched.
  bool CollectParticipantsIf(UNIT_LIST& out, TARGET_SPEC query) const;
  bool CollectParticipantsIf(UNIT_LIST& out, bool (*predicate)(UNIT_STATUS*)) const;
  bool CollectAllParticipants(UNIT_LIST& out) const;

  // The texture of the units' ground shadows; null until the set-up loads it (owned).
  D3DTexture* GetShadowTexture() const { return m_pShadowTexture; }

  // The outcome (BATTLE_OUTCOME_*), stored by Finish.
  int32_t GetOutcome() const { return m_Outcome; }
  bool IsResultPending() const { return m_ResultPending; }
  bool IsVictory() const { return m_Victory; }
  void SetVictory(bool victory) { m_Victory = victory; }
  BATTLERESULT& GetResults() { return m_Results; }

  // Queues a story script for the end of a frame (one per frame, first in first out).
  void PostScriptEvent(const char* script, const char* label, int32_t value);
  const std::deque<SCRIPT_EVENT>& GetScriptEvents() const { return m_ScriptEvents; }
  // A figure (style kind 0 healing, 1 damage, any other by the sign) or an icon of the battle
  // part over the unit, with a sound when it shows: with a delay of 0 or less at once (true
  // when a pop-up was made), otherwise after the delay (true).
  bool AddPopupA(UNIT_STATUS* unit, float value, int32_t style, double delay, const POPUPTIMING& timing,
                 const char* sound);
  bool AddPopupB(UNIT_STATUS* unit, int32_t part, double delay, const POPUPTIMING& timing, const char* sound);
  // A pop-up that waits in the battle's list until its delay has run out (owned from here).
  void AddDelayedPopup(DELAYEDPOPUP* popup) { m_DelayedPopups.push_back(popup); }
  const std::vector<DELAYEDPOPUP*>& GetDelayedPopups() const { return m_DelayedPopups; }
  bool IsFrameStarted() const { return m_FrameStarted; }

 private:
  // The camera's view of the participants' units.
  class UNITBODIES : public BTLCAMERAUNITS {
   public:
    explicit UNITBODIES(BATTLEMAIN* battle) : m_pBattle(battle) {}
    void CollectBodies(uint32_t mask, std::vector<BTLUNITBODY>& out) override;

   private:
    BATTLEMAIN* m_pBattle;
  };

  // Set-up steps (battle_main_setup.cpp).
  bool CreateEnemies(const BATTLE_GROUP_FILE& file, const BATTLE_GROUP_RANGE& range);
  bool CreateUnits();
  // The camera record with the map angle added to the yaw.
  void ApplyCameraRecord();
  void PlaceSmokes();

  // Reward steps (battle_main_end.cpp).
  void GiveDrops(const BtEnemy* record);

  // Members in construction order.
  // 1. The battle camera, given to the scene base as the scene's camera.
  CAMERA m_Camera;
  // 2. The camera system, constructed with the battle.
  BTLCAMERASYSTEM m_CameraSystem;
  // 3. The command manager.
  BTLCMDMANAGER m_CmdManager;
  // 4. The party's status panel, the name banner and the combo counter.
  STATUSPANEL m_StatusPanel;
  NAMEPANEL m_NamePanel;
  COMBOCOUNTER m_ComboCounter;
  // 5. The turn machine.
  BATTLETURN m_Turn;
  // 6. The voice manager.
  VOICEMANAGER m_VoiceManager;
  // 7. The battle-wide condition slots.
  BTLGLOBALCONDITIONS m_GlobalConditions;
  // 8. The posted script events, first in first out.
  std::deque<SCRIPT_EVENT> m_ScriptEvents;
  // 9. The group header and the map record copy.
  uint32_t m_GroupHeader[BATTLE_GROUP_WORDS] = {};
  BtMap m_MapInfo{};
  // 10. The group number.
  int32_t m_GroupNumber = -1;
  // 11. Set at the start of each battle frame, cleared by the render.
  bool m_FrameStarted = false;
  // 12. The enemy statuses (owned) and the participants (not owned).
  UNIT_LIST m_EnemyStatuses{true};
  BTLUNIT_LIST m_Participants;
  // 13. The outcome and the flags of the end.
  int32_t m_Outcome = BATTLE_OUTCOME_UNDECIDED;
  bool m_ResultPending = false;
  bool m_Victory = false;
  // 14. The result record.
  BATTLERESULT m_Results;
  // 15. The delayed pop-ups (owned).
  std::vector<DELAYEDPOPUP*> m_DelayedPopups;
  // 16. The shadow texture.
  D3DTexture* m_pShadowTexture = nullptr;
  // 17. The script watchers.
  EQUIPWATCHER m_EquipWatcher;
  FORMATIONWATCHER m_FormationWatcher;
  // 18. The field effects.
  std::vector<CEffectTask*> m_FieldEffects;
  // The camera's view of the participants' units.
  UNITBODIES m_UnitBodies;
};

// The running battle, or null.
BATTLEMAIN* GetBattleMain();
void SetBattleMain(BATTLEMAIN* battle);
