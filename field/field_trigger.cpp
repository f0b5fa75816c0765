// Touch triggers and heal points, and the touch test of the field frame.
#include "field/field_trigger.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "field/field_effect_hooks.h"
#include "engine/log.h"
#include "field/field_sprite.h"
#include "field/field_state.h"
#include "script/story.h"

namespace {

constexpr uint32_t kHealColor = 0xA06464C8u;

}  // namespace

// NaN or infinite values get a log line and null, and nothing is added. Otherwise the module's
// list holds the trigger until Field_DeleteTrigger frees it.
FIELD_TRIGGER* Field_CreateTrigger(float x, float y, float z, float radius, FieldSprite* owner, const char* label) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(radius)) {
    WriteLog("%s: %s: %s", "Field", "Field_CreateTrigger", "a value that is not a finite number is refused.");
    return nullptr;
  }
  FIELD_TRIGGER* t = new FIELD_TRIGGER();
  // A null label becomes empty, so label comparisons always have a string.
  t->label = label ? label : "";
  t->position = D3DXVECTOR3(x, y, z);
  t->radius = radius;
  t->owner = owner;
  Field_GetModule()->triggers.push_back(t);
  return t;
}

FIELD_TRIGGER* Field_AddTrigger(float x, float y, float z, float radius, const char* label) {
  return Field_CreateTrigger(x, y, z, radius, nullptr, label);
}

void Field_DeleteTrigger(FIELD_TRIGGER* trigger) {
  FIELD_MODULE* f = Field_GetModule();
  auto it = std::find(f->triggers.begin(), f->triggers.end(), trigger);
  // A pointer not in the list is ignored and not freed. Deleting lastTrigger lets the next touch
  // fire at once.
  if (it == f->triggers.end()) return;
  f->triggers.erase(it);
  if (f->lastTrigger == trigger) f->lastTrigger = nullptr;
  delete trigger;
}

void Field_RemoveTrigger(const char* label) {
  if (!label) return;
  FIELD_MODULE* f = Field_GetModule();
  // Each delete erases from the list being walked, so the scan restarts after each match until a
  // pass finds none.
  for (bool again = true; again;) {
    again = false;
    for (FIELD_TRIGGER* t : f->triggers)
      if (strcasecmp(t->label.c_str(), label) == 0) {
        Field_DeleteTrigger(t);
        again = true;
        break;
      }
  }
}

void Field_RemoveOwnedTrigger(FieldSprite* owner) {
  for (FIELD_TRIGGER* t : Field_GetModule()->triggers)
    if (t->owner == owner) {
      Field_DeleteTrigger(t);
      return;
    }
}

void Field_AddHealPoint(float x, float y, float z) {
  D3DXVECTOR3 p(x, y, z);
  FieldEffect_CreateHeal(0, &p, 2.0f, 5.0f, kHealColor);
  Field_CreateTrigger(x, y, z, 2.0f, nullptr, "heal");
}

FIELD_TRIGGER* Field_TouchTriggers(bool found) {
  FIELD_MODULE* f = Field_GetModule();
  FieldSprite* player = f->player;
  if (!player) return nullptr;
  FIELD_TRIGGER* touched = nullptr;
  D3DXVECTOR3 v(0, 0, 0);
  for (FIELD_TRIGGER* t : f->triggers) {
    if (t->owner == player) continue;
    D3DXVECTOR3 p = t->owner ? t->owner->m_Position : t->position;
    v = p - player->m_Position;
    // The first trigger in list order within the radius wins, and a distance equal to the radius
    // counts. v keeps that trigger's vector for the facing below.
    if (D3DXVec3Length(&v) > t->radius) continue;
    touched = t;
    break;
  }
  if (!touched) {
    // Only a walking frame without any touch lets the triggers fire again.
    if (!found) f->lastTrigger = nullptr;
    return nullptr;
  }
  // A find, or a trigger held from an earlier frame, blocks firing.
  if (found || f->lastTrigger) return nullptr;
  if (FieldSprite* owner = touched->owner) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &v);
    // The player and the owner turn to face each other along v.
    player->m_Yaw = (float)std::atan2(n.x, -n.z);
    owner->SetYaw((float)std::atan2(-n.x, n.z));
    if (owner->m_FindRadius > 0) owner->SetDirAnime("find", kFieldFindFlags);
  }
  player->SetDirAnime("stand", kFieldFindFlags);
  f->lastTrigger = touched;
  f->inputLock = true;
  // The label is copied first, so it outlives the trigger if the started script deletes it.
  std::string label = touched->label;
  ExecScript(nullptr, label.c_str(), 1);
  return touched;
}
