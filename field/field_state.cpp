// The field module state: start, map loading, entry, the end, the state snapshot and the small
// requests that scripts make of the next field frame.
#include "field/field_state.h"

#include <cmath>
#include <cstring>

#include "device/cursor.h"
#include "device/input.h"
#include "device/object.h"
#include "device/sound.h"
#include "device/texture.h"
#include "field/field_effect_hooks.h"
#include "engine/app_state.h"
#include "engine/data_failure.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "field/collision.h"
#include "field/field_camera.h"
#include "field/field_map_mesh.h"
#include "field/field_mode.h"
#include "field/field_object.h"
#include "field/field_sprite.h"
#include "field/field_trigger.h"
#include "platform/d3dx9/image.h"
#include "script/save_game.h"
#include "script/script_machine.h"

namespace {

// The one module instance; Field_GetModule hands out its address.
FIELD_MODULE g_Field;

// Releases and nulls, so releasing an already empty slot does nothing.
template <typename T>
void ReleaseTexture(T** t) {
  if (*t) (*t)->Release();
  *t = nullptr;
}

// Float to int32 truncated toward zero, saturating (NaN gives 0).
int32_t Truncate(double v) {
  // v == v is false only for NaN.
  if (!(v == v)) return 0;
  // 3e9 gives INT32_MAX, and -2.7 gives -2.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return (int32_t)v;
}

// The float's bit pattern as an integer: 1.0f gives 0x3F800000.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

// A zeroed name is empty, and Field_FindSprite answers the player for an empty name.
FIELD_STATE::FIELD_STATE() : position(0, 0, 0), yaw(0), camera(), query() { std::memset(name, 0, sizeof(name)); }

SoundSourceRecord::~SoundSourceRecord() {
  if (sound) sound->Release();
  sound = nullptr;
}

FIELD_MODULE* Field_GetModule() { return &g_Field; }

namespace {

// Reset at the start of every Field_LoadMap.
FIELD_MAP_FAILURE g_MapFailure;

// The map file that did not load, and why (its loader's log line names it).
void NoteMapFailure(const std::string& path, const char* otherwise) {
  g_MapFailure.file = path;
  g_MapFailure.reason = DataFailure_Reason(path.c_str(), otherwise);
}

}  // namespace

// Level 2 gives 4; level 20 counts as 15 and gives 32768.
UINT Field_ReductionDivisor(uint32_t level) { return 1u << (level > 15 ? 15 : level); }

bool Field_Start(const char* map, int a, int b) {
  SetCursorShape(0);
  if (g_DIApplication) g_DIApplication->SetPadRange(-1000, 1000);
  // Scene camera at the origin, 20 degrees up, 80 away; the desired camera copied from it; the
  // follow divisors and camera ranges at their start values.
  Field_ResetCamera();
  g_Field.player = nullptr;
  g_Field.inputLock = true;
  g_Field.encounterRate = 0;
  g_Field.encounterScale = 0;
  g_Field.walkedDistance = 0;
  g_Field.musicSource.nearRadius = 0;
  g_Field.musicSource.farRadius = 0;
  // Everything of an earlier field is taken down before the new map loads.
  Field_End();
  bool ok = Field_LoadMap(map, a, b);
  if (ok) {
    // The shadow texture is only made for a field whose map loaded; a failed load has already
    // ended the field.
    D3D_CreateTextureFromFile(MakePath(PATH_BMP, "shadow"), &g_Field.shadowTexture, 0, 0, D3DFMT_UNKNOWN,
                              D3DPOOL_MANAGED, D3DX_FILTER_NONE);
  }
  return ok;
}

bool Field_LoadMap(const char* map, int a, int b) {
  // The old mesh goes first, so a failed load leaves no map behind.
  delete g_Field.mapMesh;
  g_Field.mapMesh = nullptr;
  g_MapFailure = FIELD_MAP_FAILURE();
  bool ok = map != nullptr;
  if (ok) {
    g_Field.mapMesh = new CFieldMapMesh();
    D3D_SetTextureDivisor(Field_ReductionDivisor(g_Main.FieldReduce));
    const std::string path = MakePath(PATH_MAP, map, a, b);
    ok = g_Field.mapMesh->Load(path.c_str());
    D3D_SetTextureDivisor(1);
    if (!ok) NoteMapFailure(path, "not a map model that loads");
  }
  // The collision mesh is tried only when the map model loaded, so the failure record names the
  // first file that failed.
  if (ok) {
    const std::string path = MakePath(PATH_MAP_WAY, map);
    ok = SUCCEEDED(Collision_Load(path.c_str()));
    if (!ok) NoteMapFailure(path, "not a collision mesh that loads");
  }
  if (ok) g_Field.areaName = map;
  // A failed load takes down the whole field, characters and triggers included, and puts the
  // divisor back.
  if (!ok) {
    Field_End();
    D3D_SetTextureDivisor(1);
  }
  return ok;
}

const FIELD_MAP_FAILURE& Field_MapFailure() { return g_MapFailure; }

void Field_Enter(const char* playerName) {
  // A null name keeps the current player; an empty name finds the current player.
  if (playerName) {
    FieldSprite* s = Field_FindSprite(playerName);
    if (!s) {
      // The script goes on as if the field had been played through (its player did not load).
      WriteLog("Field: no character \"%s\" to play; the field is not entered.", playerName);
      // Nothing has been changed at this point: no footsteps, no save and no mode switch.
      return;
    }
    g_Field.player = s;
  }
  Field_LoadFootsteps();
  if (g_Field.player) PushGameData(nullptr, nullptr, 1);
  g_Field.lastTrigger = nullptr;
  g_Field.inputLock = true;
  g_Field.fadeDuration = 0;
  g_Field.fadeRemaining = 0;
  g_Field.scriptModeRequest = false;
  // Game mode 2 is what lets Field_UpdateSprites walk, patrol and run the find rule.
  GameMode = 2;
}

void Field_End() {
  FieldEffect_Reset();
  Collision_Clear();
  Field_ReleaseFootsteps();
  while (!g_Field.triggers.empty()) Field_DeleteTrigger(g_Field.triggers.back());
  g_Field.lastTrigger = nullptr;
  // Each character leaves the list as it is destroyed (and clears the player reference).
  while (!g_Field.characters.empty()) g_Field.characters.front()->Delete();
  // The module holds one reference to each object and releases it here.
  for (D3DObject* o : g_Field.objects) o->Release();
  g_Field.objects.clear();
  for (SoundSourceRecord* r : g_Field.soundSources) delete r;
  g_Field.soundSources.clear();
  ReleaseTexture(&g_Field.radarCompass);
  ReleaseTexture(&g_Field.radarScope);
  ReleaseTexture(&g_Field.radarOutline);
  ReleaseTexture(&g_Field.shadowTexture);
  delete g_Field.mapMesh;
  g_Field.mapMesh = nullptr;
  g_Field.areaName.clear();
  g_Field.player = nullptr;
  ResetSceneEnvironment();
  g_Field.fadeDuration = 0;
  g_Field.fadeRemaining = 0;
  g_Field.radarRange = 0;
  g_Field.encounterRate = 0;
  g_Field.walkedDistance = 0;
  g_Field.encounterScale = 0;
}

// The camera is always copied. The name, position, yaw and query are copied only when there is a
// player; otherwise those fields of out keep what they held.
int32_t Field_GetState(FIELD_STATE* out) {
  if (out) {
    out->camera = *Field_GetDesiredCamera();
    if (FieldSprite* p = g_Field.player) {
      std::memset(out->name, 0, sizeof(out->name));
      // At most 31 characters, with the buffer zeroed first so the name always ends inside it.
      std::strncpy(out->name, p->m_Name.c_str(), sizeof(out->name) - 1);
      out->position = p->m_Position;
      out->yaw = p->m_Yaw;
      out->query = p->m_Query;
    }
  }
  return (int32_t)sizeof(FIELD_STATE);
}

int32_t Field_SetState(const FIELD_STATE* state) {
  if (state) {
    // A second call before the next field frame replaces the earlier pending state.
    g_Field.pendingState = std::make_unique<FIELD_STATE>(*state);
    // The name is a fixed field: whatever it holds, it ends inside it.
    g_Field.pendingState->name[sizeof(state->name) - 1] = 0;
  }
  return (int32_t)sizeof(FIELD_STATE);
}

int32_t Field_SaveRestoreState(int32_t save) {
  // Default-constructed until the first save, so restoring before any save asks for the player
  // with an empty name.
  static FIELD_STATE snapshot;
  // Values other than 0 and 1 only answer the size.
  return save == 1 ? Field_GetState(&snapshot) : save == 0 ? Field_SetState(&snapshot) : (int32_t)sizeof(FIELD_STATE);
}

void Field_DropPendingState() { g_Field.pendingState.reset(); }

void Field_ApplyPendingState() {
  // Moved out so the pending state is gone even when no character has its name.
  std::unique_ptr<FIELD_STATE> state = std::move(g_Field.pendingState);
  if (!state) return;
  FieldSprite* s = Field_FindSprite(state->name);
  // With no such character, the camera is still restored.
  if (s) {
    s->m_Position = state->position;
    s->SetYaw(state->yaw);
    s->m_Query = state->query;
  }
  *Field_GetDesiredCamera() = state->camera;
  // The scene camera jumps to the restored view as well as the desired one.
  GetSceneEnvironment()->SetCamera(state->camera);
  // Laid onto the mesh from the restored query.
  if (s) s->Move(D3DXVECTOR3(0, 0, 0));
}

void Field_RequestScriptMode() { g_Field.scriptModeRequest = true; }

void Field_SetFade(int32_t direction, int32_t tenths) {
  g_Field.fadeDirection = direction;
  // 15 tenths gives 1.5 seconds; dividing by 10.0 keeps the fractions.
  g_Field.fadeDuration = g_Field.fadeRemaining = tenths / 10.0;
  // Walking stops when a fade starts.
  g_Field.walking = false;
}

void Field_UnlockInput() { g_Field.inputLock = false; }

void Field_SetEncounter(int32_t rate, int32_t distanceScale) {
  g_Field.encounterRate = rate;
  g_Field.encounterScale = (float)distanceScale;
  // A new rate starts counting the walked distance from 0.
  g_Field.walkedDistance = 0;
}

void Field_WritePositionVars() {
  FieldSprite* p = g_Field.player;
  // With no player, no variable changes.
  if (!p) return;
  const CAMERA_RECORD* cam = Field_GetDesiredCamera();
  SetVar(15, Bits(p->m_Position.x));
  SetVar(16, Bits(p->m_Position.y));
  SetVar(17, Bits(p->m_Position.z));
  // Yaw in whole degrees, truncated toward zero and stored as the int32's bit pattern: -0.5
  // radians is -28.6 degrees and gives -28.
  SetVar(18, (uint32_t)Truncate((double)(p->m_Yaw * 57.29578f)));
  SetVar(12, Bits(cam->yaw));
  SetVar(13, Bits(cam->pitch));
  SetVar(14, Bits(cam->distance));
  // 12.9 gives 12, and -3.7 gives -3.
  SetVar(23, (uint32_t)Truncate(p->m_Position.x));
  SetVar(24, (uint32_t)Truncate(p->m_Position.y));
  SetVar(25, (uint32_t)Truncate(p->m_Position.z));
}
