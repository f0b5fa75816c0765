// Field objects (animated X-file models placed on the map), positional looping sounds and the
// music source whose volumes follow the distance to the camera target, and one-shot effects.
#pragma once
#include <cstdint>

#include "field/field_state.h"

// Both place through Field_PlaceObject: on the ground, y is a height above the mesh.
bool Field_PlaceObjectOnGround(float x, float y, float z, int32_t yawDegrees, const char* file, const char* name,
                               const char* animation);
bool Field_PlaceObjectAt(float x, float y, float z, int32_t yawDegrees, const char* file, const char* name,
                         const char* animation);
bool Field_PlaceObject(bool onGround, float x, float y, float z, int32_t yawDegrees, const char* file, const char* name,
                       const char* animation);
void Field_RemoveObject(const char* name);
// Advances every field object by dt.
void Field_AdvanceObjects(double dt);

// A looping sound "sound\<name>.wav", silent until the field sets its volume.
bool Field_AddSoundSource(const char* name, float x, float y, float z, float nearRadius, float farRadius);
void Field_SetMusicSource(float x, float y, float z, float nearRadius, float farRadius);
// The volume (0..full) of a source at its distance from the desired camera target.
int32_t Field_DistanceVolume(int32_t full, const SoundSourceRecord* record);

// Kind 1 a sparkle, 2 smoke, 3 a wide sparkle; on the ground, y is a height above the mesh.
void Field_SpawnEffect(float x, float y, float z, int32_t kind, float size, bool onGround);
