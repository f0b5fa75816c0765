// Touch triggers: spots that start a script label when the player walks into them. Every
// character with an id owns one that moves with it; heal points are triggers too. A trigger
// fires once and then not again until the player has walked out of every trigger.
#pragma once
#include <string>

#include "platform/d3dx9/math.h"

class FieldSprite;

struct FIELD_TRIGGER {
  std::string label;      // the script label started on touch
  D3DXVECTOR3 position = D3DXVECTOR3(0, 0, 0);  // ignored while there is an owner
  float radius = 0;       // touch distance (3-D)
  FieldSprite* owner = nullptr;  // the trigger sits on that character
};

// A new trigger at the end of the trigger list (the label copied).
FIELD_TRIGGER* Field_CreateTrigger(float x, float y, float z, float radius, FieldSprite* owner, const char* label);
FIELD_TRIGGER* Field_AddTrigger(float x, float y, float z, float radius, const char* label);
// Deletes every trigger with that label (case ignored).
void Field_RemoveTrigger(const char* label);
// Deletes the first trigger the character owns.
void Field_RemoveOwnedTrigger(FieldSprite* owner);
// A heal effect and a trigger of radius 2 labelled "heal".
void Field_AddHealPoint(float x, float y, float z);
// Deletes one trigger of the list (and forgets it as the last trigger).
void Field_DeleteTrigger(FIELD_TRIGGER* trigger);

// The touch test of a field frame in which the player walks and may act. found: a character
// found the player this frame. Answers the trigger that started its label, or null.
FIELD_TRIGGER* Field_TouchTriggers(bool found);
