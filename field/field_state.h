// The field mode's state: one module of state shared by the field's free functions (game mode 2
// has no mode object). A story script builds a field with Field_Start (which loads the map and
// its collision mesh), places characters, objects, triggers and sounds, and hands control to it
// with Field_Enter; Field_End takes everything down again. FIELD_STATE is the snapshot of where
// the player stands and how the camera looks, which scripts save and restore.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "field/collision_mesh.h"
#include "field/scene_environment.h"
#include "platform/d3dx9/math.h"
#include "platform/win32/types.h"

class CFieldMapMesh;
class D3DObject;
class D3DTexture;
class DSSound;
class FieldSprite;
struct FIELD_TRIGGER;
struct SoundSourceRecord;

// The field-state snapshot. The constructor zeroes the camera and resets the query.
struct FIELD_STATE {
  FIELD_STATE();
  char name[32];
  D3DXVECTOR3 position;
  float yaw;
  CAMERA_RECORD camera;
  COLLISION_QUERY query;
};

// A positional looping sound (the music source has no sound of its own). Deleting a record
// releases its sound.
struct SoundSourceRecord {
  SoundSourceRecord() = default;
  ~SoundSourceRecord();
  SoundSourceRecord(const SoundSourceRecord&) = delete;
  SoundSourceRecord& operator=(const SoundSourceRecord&) = delete;
  DSSound* sound = nullptr;
  D3DXVECTOR3 position = D3DXVECTOR3(0, 0, 0);
  float nearRadius = 0;  // full volume up to here
  float farRadius = 0;   // silent from here on; 0 = no distance scaling
};

// The field module state. Lists own their entries except the character list (a character adds
// itself on construction and leaves on destruction) and the player and last trigger, which
// point into the lists.
struct FIELD_MODULE {
  CFieldMapMesh* mapMesh = nullptr;  // none: no field, Field_Frame does nothing
  std::string areaName;              // empty: none
  std::vector<FieldSprite*> characters;
  FieldSprite* player = nullptr;
  std::vector<FIELD_TRIGGER*> triggers;
  FIELD_TRIGGER* lastTrigger = nullptr;
  std::vector<D3DObject*> objects;
  std::vector<SoundSourceRecord*> soundSources;
  SoundSourceRecord musicSource;
  int32_t encounterRate = 0;       // per cent per distance scale; 0 = no encounters
  float encounterScale = 0;        // walked distance of one rate step
  float walkedDistance = 0;
  bool inputLock = true;
  bool cursorOverPlayer = false;
  RECT playerRect = {0, 0, 0, 0};
  bool dragging = false;
  int32_t dragX = 0, dragY = 0;
  bool walking = false;            // recomputed every frame
  int32_t fadeDirection = 0;       // 0 fades to black, other values from black
  double fadeDuration = 0;         // seconds; 0 = no fade
  double fadeRemaining = 0;
  int32_t radarRange = 0;          // world units; 0 = radar off
  D3DTexture* radarOutline = nullptr;
  D3DTexture* radarScope = nullptr;
  D3DTexture* radarCompass = nullptr;
  float outlineOffset[2] = {0, 0};
  float outlineScale = 0;
  D3DTexture* shadowTexture = nullptr;
  std::unique_ptr<FIELD_STATE> pendingState;
  bool scriptModeRequest = false;
  double clock = 0;                // grows by the time step of every field frame with a map
};

FIELD_MODULE* Field_GetModule();

// Resets the module state, ends any running field and loads the map; true when the map and its
// collision mesh loaded. a and b only reach the map's path formatting.
bool Field_Start(const char* map, int a, int b);
bool Field_LoadMap(const char* map, int a, int b);
// The file that made the last Field_LoadMap fail (the drawn map or its collision mesh) and why;
// empty after a load that succeeded.
struct FIELD_MAP_FAILURE {
  std::string file, reason;
};
const FIELD_MAP_FAILURE& Field_MapFailure();
// Takes the named character as the player (the empty name: the current player; no such
// character: nothing at all happens; null: the player stays), makes the footstep sounds and
// splashes, saves the game into the automatic slot when there is a player, and enters game
// mode 2.
void Field_Enter(const char* playerName);
// Field_End is declared in field/field_mode.h.

// Answers sizeof(FIELD_STATE); out may be null.
int32_t Field_GetState(FIELD_STATE* out);
// Keeps a copy as the pending state, applied by the next field frame that has a map.
int32_t Field_SetState(const FIELD_STATE* state);
// 1 saves into the static snapshot, 0 restores from it.
int32_t Field_SaveRestoreState(int32_t save);
// Applies and frees the pending state (the first work of a field frame with a map).
void Field_ApplyPendingState();

void Field_RequestScriptMode();
// Direction 0 fades to black, others from black; the duration in tenths of a second.
void Field_SetFade(int32_t direction, int32_t tenths);
void Field_UnlockInput();
void Field_SetEncounter(int32_t rate, int32_t distanceScale);

// The field position variables: 12-14 desired camera yaw, pitch, distance and 15-17 the
// player's position as float bit patterns, 18 the player's yaw in whole degrees, 23-25 the
// position truncated; written in the order 15, 16, 17, 18, 12, 13, 14, 23, 24, 25.
void Field_WritePositionVars();

// The texture divisor of a reduction level (2 to the power level; levels beyond 15 count as 15).
UINT Field_ReductionDivisor(uint32_t level);
