/*
 * Runs the battle scene's frame, step and render on top of the scene base and links them to the
 * story. Frame starts at most one script per frame: a watcher's script if one fires, otherwise the
 * oldest posted event. Once the end is requested, Frame renders a last picture for the story and
 * ends the battle. Pop-ups with a delay wait in a list that Step ticks and deletes, and those
 * without one fire at once. Render clears the frame-started flag that Frame and PreScriptFrame
 * set, so PreScriptFrame's once-per-frame work runs at most once between renders.
 */
#include "battle/battle_main.h"

#include <cstring>

#include "battle/battle_mode.h"
#include "battle/battle_phase.h"
#include "battle/battle_unit.h"
#include "battle/delayed_popup.h"
#include "battle/hit_effect_record.h"
#include "effects/model_effects.h"
#include "battleview/hud/oscillator.h"
#include "battleview/objects/btl_obj_board.h"
#include "battleview/objects/btl_obj_d3dobj.h"
#include "effects/effect_battle_hooks.h"
#include "engine/file.h"
#include "engine/random.h"
#include "field/field_map_mesh.h"
#include "rules/unit_status.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "script/story_state.h"

namespace {
// Set by SetBattleMain; the destructor clears it only while it still points at the battle being
// destroyed.
BATTLEMAIN* g_Battle = nullptr;
// The size of the pillar hit effect (kind 4) the battle asks for.
constexpr float kHitEffect4Size = 4.0f;
}  // namespace

// The scene base keeps the camera's address only; the member is built right after it.
BATTLEMAIN::BATTLEMAIN()
    : SCENE_BASE(&m_Camera),
      m_CameraSystem(this),
      m_CmdManager(this),
      m_StatusPanel(this),
      m_NamePanel(this),
      m_ComboCounter(this),
      m_Turn(this),
      m_VoiceManager(this),
      m_GlobalConditions(this),
      m_EquipWatcher(this),
      m_FormationWatcher(this),
      m_UnitBodies(this) {
  // The camera system reads unit bodies through this member until the destructor detaches it.
  m_CameraSystem.SetUnitSource(&m_UnitBodies);
  ClearHitEffectCalls();
  ClearShownPopups();
  // The effects send their camera shake to the battle until the destructor passes null.
  EFFECT_BATTLE_HOOKS hooks;
  hooks.ShakeCamera = ShakeBattleCamera;
  SetEffectBattleHooks(&hooks);
}

BATTLEMAIN::~BATTLEMAIN() {
  // Finalize runs before the camera system loses its unit source and before any member is
  // destroyed.
  Finalize();
  m_CameraSystem.SetUnitSource(nullptr);
  if (g_Battle == this) g_Battle = nullptr;
  SetEffectBattleHooks(nullptr);
}

void BATTLEMAIN::SetGroupHeader(const uint32_t header[BATTLE_GROUP_WORDS]) {
  std::memcpy(m_GroupHeader, header, sizeof m_GroupHeader);
}

CSpaceRing* BATTLEMAIN::GetSpaceRing() {
  if (!(m_GroupHeader[BATTLE_GROUP_FLAGS] & BATTLE_GROUP_FLAG_RING) || m_FieldEffects.empty()) return nullptr;
  // With flag 4 the ring is the first effect the field placed.
  return static_cast<CSpaceRing*>(m_FieldEffects.front());
}

// ---------------------------------------------------------------------------------------
// The frame

bool BATTLEMAIN::Frame(double dt) {
  m_FrameStarted = true;
  // The end request is checked both before and after the scene base's frame, which can also end
  // the battle by returning false.
  bool ended = IsEndRequested();
  if (!ended) {
    // A script a watcher started has ended when the battle frames again.
    m_EquipWatcher.Finish();
    m_FormationWatcher.Finish();
    ended = !SCENE_BASE::Frame(dt) || IsEndRequested();
  }
  if (!ended) {
    // At most one script starts per frame: a watcher's first, else the oldest event.
    if (m_EquipWatcher.Fire() || m_FormationWatcher.Fire()) return true;
    if (m_ScriptEvents.empty()) return true;
    SCRIPT_EVENT event = m_ScriptEvents.front();
    m_ScriptEvents.pop_front();
    // Variable 9 is set before the script runs, so the script sees the event's value.
    SetVar(STORY_VAR_RESULT, (uint32_t)event.value);
    // Empty script or label strings become null again, reversing what PostScriptEvent stores for
    // null.
    const char* path = event.script.empty() ? nullptr : MakePath(PATH_SCRIPT, event.script.c_str());
    ExecScript(path, event.label.empty() ? nullptr : event.label.c_str(), 1);
    return true;
  }
  // The end: one more picture becomes the story's base picture, then the battle goes.
  Render();
  CaptureBase(nullptr);
  EndBattle();
  return false;
}

bool BATTLEMAIN::Step(const FRAMETIME& t) {
  // Delayed pop-ups tick only while advance switch 0 is set. The loop compacts the list in place,
  // keeping order, and deletes null entries and those whose Tick returns true.
  if (t.advance[0] && !m_DelayedPopups.empty()) {
    size_t kept = 0;
    for (size_t i = 0; i < m_DelayedPopups.size(); ++i) {
      DELAYEDPOPUP* popup = m_DelayedPopups[i];
      if (!popup || popup->Tick(t)) {
        delete popup;
        continue;
      }
      m_DelayedPopups[kept++] = popup;
    }
    m_DelayedPopups.resize(kept);
  }
  return SCENE_BASE::Step(t);
}

bool BATTLEMAIN::Render() {
  // Clearing the flag lets the next PreScriptFrame or Frame mark a new frame.
  m_FrameStarted = false;
  // The picture shows the sprite boards even while a script screen hides them.
  const bool hiddenB = IsGlobalHideB();
  // The switch is turned back on after drawing only if it was on before.
  if (hiddenB) ClearGlobalHide(false, true);
  const bool result = SCENE_BASE::Render();
  if (hiddenB) SetGlobalHide(false, true);
  return result;
}

bool BATTLEMAIN::PreScriptFrame(double dt) {
  m_EquipWatcher.Poll(dt);
  m_FormationWatcher.Poll(dt);
  // This runs once between renders and is skipped when Frame has already marked the frame.
  if (!m_FrameStarted) {
    m_FrameStarted = true;
    // The event phase's script stages the battle: its models and map keep moving.
    const BATTLEPHASE* phase = m_Turn.GetPhase();
    if (phase && phase->GetPhaseId() == PHASE_EVENT) BTLOBJD3DOBJ::AdvanceAll(dt);
    if (m_pFieldMap && m_pFieldMap->IsLoaded()) m_pFieldMap->AdvanceTime(dt);
  }
  return true;
}

bool BATTLEMAIN::PostScriptFrame(double dt) {
  // Post polls run in the reverse order of the pre polls.
  m_FormationWatcher.PostPoll(dt);
  m_EquipWatcher.PostPoll(dt);
  return true;
}

void BATTLEMAIN::PostScriptEvent(const char* script, const char* label, int32_t value) {
  SCRIPT_EVENT event;
  // Null strings are stored as empty ones.
  event.script = script ? script : "";
  event.label = label ? label : "";
  event.value = value;
  m_ScriptEvents.push_back(event);
}

bool BATTLEMAIN::AddPopupA(UNIT_STATUS* unit, float value, int32_t style, double delay, const POPUPTIMING& timing,
                           const char* sound) {
  DELAYEDPOPUP* popup = new DELAYEDNUMBERPOPUP(this, unit, value, style, delay, timing, sound);
  // With a positive delay the pop-up joins the list and Step deletes it later; otherwise it fires
  // at once and is deleted here, and the result tells whether Fire made a pop-up.
  if (delay > 0.0) {
    m_DelayedPopups.push_back(popup);
    return true;
  }
  const bool made = popup->Fire() != nullptr;
  delete popup;
  return made;
}

bool BATTLEMAIN::AddPopupB(UNIT_STATUS* unit, int32_t part, double delay, const POPUPTIMING& timing,
                           const char* sound) {
  DELAYEDPOPUP* popup = new DELAYEDICONPOPUP(this, unit, part, delay, timing, sound);
  if (delay > 0.0) {
    m_DelayedPopups.push_back(popup);
    return true;
  }
  const bool made = popup->Fire() != nullptr;
  delete popup;
  return made;
}

// ---------------------------------------------------------------------------------------
// Hit effects and participants

bool BATTLEMAIN::SpawnHitEffect(int32_t kind, const D3DXVECTOR3& position, float height) {
  D3DXVECTOR3 offset;
  // The offset is drawn for every kind, even those that ignore it.
  offset.z = RandomBetween(-1.0f, 1.0f);
  offset.y = RandomBetween(-1.0f, 1.0f);
  offset.x = RandomBetween(-1.0f, 1.0f);
  const D3DXVECTOR3 raised = position + D3DXVECTOR3(0.0f, height, 0.0f);
  const D3DXVECTOR3 jittered = raised + offset;
  switch (kind) {
    case 1:
    case 2:
    case 3: ShowHitEffect(kind, jittered, 0.0f, false); break;
    // Kind 4 uses the unraised position with size 4, while kinds 7, 8, 10 and 11 use the raised
    // one; a height of 2 lifts the position by 2 on y.
    case 4: ShowHitEffect(kind, position, kHitEffect4Size, true); break;
    case 5:
    case 6: ShowHitEffect(kind, position, 0.0f, true); break;
    case 7:
    case 8: ShowHitEffect(kind, raised, 0.0f, true); break;
    case 9: ShowHitEffect(kind, position, 0.0f, false); break;
    case 10:
    case 11: ShowHitEffect(kind, raised, 0.0f, false); break;
    // Any other kind shows nothing and returns false.
    default: return false;
  }
  return true;
}

BATTLEUNIT* BATTLEMAIN::GetParticipantUnit(int32_t index) const {
  UNIT_STATUS* status = m_Participants.GetAt(index);
  return status ? status->GetBattleUnit() : nullptr;
}

bool BATTLEMAIN::CollectParticipantsIf(UNIT_LIST& out, TARGET_SPEC query) const {
  // Returns the negation of the participant list's own result.
  return !m_Participants.CollectIf(query, out);
}

bool BATTLEMAIN::CollectParticipantsIf(UNIT_LIST& out, bool (*predicate)(UNIT_STATUS*)) const {
  // A null predicate adds nothing, so the result is then true.
  out.Clear(false);
  for (UNIT_STATUS* status : m_Participants)
    if (predicate && predicate(status)) out.Add(status);
  return out.Size() == 0;
}

bool BATTLEMAIN::CollectAllParticipants(UNIT_LIST& out) const { return m_Participants.CollectAll(out); }

void BATTLEMAIN::UNITBODIES::CollectBodies(uint32_t mask, std::vector<BTLUNITBODY>& out) {
  out.clear();
  BTLUNIT_LIST matched;
  m_pBattle->CollectParticipantsIf(matched, TARGET_SPEC(nullptr, mask, false, true, false));
  // Only statuses with a battle unit add a body, in participant order.
  for (UNIT_STATUS* status : matched)
    if (BATTLEUNIT* unit = status ? status->GetBattleUnit() : nullptr) out.push_back(unit->GetBody());
}

BATTLEMAIN* GetBattleMain() { return g_Battle; }
void SetBattleMain(BATTLEMAIN* battle) { g_Battle = battle; }
