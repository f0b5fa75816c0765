// Field objects, positional sounds, the music source and one-shot field effects.
#include "field/field_object.h"

#include <algorithm>
#include <cmath>

#include "device/direct_sound.h"
#include "device/object.h"
#include "device/sound.h"
#include "device/texture.h"
#include "field/field_effect_hooks.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "field/collision.h"
#include "field/field_camera.h"
#include "field/field_sprite.h"
#include "platform/d3d9/dxerr.h"

namespace {

// Multiplying a yaw in whole degrees by this gives radians: 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;

// Checks the values in order and stops at the first NaN or infinity, logging once under the
// caller's name. Every caller returns before creating anything, so a refused call leaves no
// object, sound or effect behind.
bool Finite(const char* function, std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) {
      WriteLog("%s: %s: %s", "Field", function, "a value that is not a finite number is refused.");
      return false;
    }
  return true;
}

// On the ground: the point of the collision mesh under (x, z) raised by y; otherwise (x, y, z).
D3DXVECTOR3 GroundPoint(bool onGround, float x, float y, float z) {
  D3DXVECTOR3 p(x, y, z);
  // The query starts at (x, y, z) and Collision_Place settles it on the mesh with the field body
  // radius. y is added to the query's resulting position only afterwards, so y = 0.5 puts the
  // point half a unit above the surface.
  if (onGround) {
    COLLISION_QUERY q(p);
    Collision_Place(&q, &p, kFieldBodyRadius);
    p = q.position + D3DXVECTOR3(0, y, 0);
  }
  return p;
}

// The event callback given to every placed object; it ignores every event.
void FieldObject_OnEvent(D3DObject*, const char*, const D3DObjectEventData*, void*) {}

}  // namespace

bool Field_PlaceObjectOnGround(float x, float y, float z, int32_t yaw, const char* file, const char* name,
                               const char* animation) {
  return Field_PlaceObject(true, x, y, z, yaw, file, name, animation);
}

bool Field_PlaceObjectAt(float x, float y, float z, int32_t yaw, const char* file, const char* name,
                         const char* animation) {
  return Field_PlaceObject(false, x, y, z, yaw, file, name, animation);
}

bool Field_PlaceObject(bool onGround, float x, float y, float z, int32_t yaw, const char* file, const char* name,
                       const char* animation) {
  if (!file || !Finite("Field_PlaceObject", {x, y, z})) return false;
  // The object folder is tried first. When no file exists there, the enemy folder's path is used
  // without checking it again, so a file found in neither folder fails in D3D_CreateObject.
  const char* path = MakePath(PATH_OBJ, file);
  if (!FileExists(path)) path = MakePath(PATH_ENEMY, file);
  // The object's textures load reduced by the divisor for the FieldReduce setting. The divisor
  // goes back to 1 straight after, so later texture loads are not reduced.
  D3D_SetTextureDivisor(Field_ReductionDivisor(g_Main.FieldReduce));
  D3DObject* o = nullptr;
  HRESULT hr = D3D_CreateObject(path, &o, 0x220);
  D3D_SetTextureDivisor(1);
  if (FAILED(hr) || !o) {
    // The object made for a file that did not load is not kept.
    if (o) o->Release();
    return false;
  }
  // From here the module's list holds the object's reference; Field_RemoveObject releases it.
  Field_GetModule()->objects.push_back(o);
  D3DXVECTOR3 p = GroundPoint(onGround, x, y, z);
  o->SetPosition(&p);
  o->SetRotationY((float)yaw * kDegreesToRadians);
  o->SetEventCallback(FieldObject_OnEvent, nullptr);
  if (name) o->SetName(name);
  // The animation starts at time 0.
  if (animation) o->SetAnimation(animation, 0.0);
  return true;
}

void Field_RemoveObject(const char* name) {
  if (!name) return;
  D3DObject* o = D3D_FindObject(name);
  if (!o) return;
  std::vector<D3DObject*>& list = Field_GetModule()->objects;
  // D3D_FindObject can find objects that are not in the module's list. An object of that kind is
  // neither erased nor released here.
  auto it = std::find(list.begin(), list.end(), o);
  // Only the field's own objects are the field's to remove.
  if (it == list.end()) return;
  list.erase(it);
  // Sprites attached to the object are detached before the release, so no sprite keeps pointing at
  // it.
  Field_DetachSpritesFrom(o);
  o->Release();
}

void Field_AdvanceObjects(double dt) {
  for (D3DObject* o : Field_GetModule()->objects) o->Advance(dt);
}

bool Field_AddSoundSource(const char* name, float x, float y, float z, float nearRadius, float farRadius) {
  if (!name || !Finite("Field_AddSoundSource", {x, y, z, nearRadius, farRadius})) return false;
  // The record is owned by the module's list once it is pushed; on every failure below it is
  // deleted here.
  SoundSourceRecord* r = new SoundSourceRecord();
  HRESULT hr = DS_CreateSound(MakePath(PATH_SOUND, name), &r->sound, 0x80, 0);
  // A success that returns no sound is treated as a failure.
  if (SUCCEEDED(hr) && !r->sound) hr = E_FAIL;
  // -10000 is the quietest DirectSound volume. The sound is started with Play(1) and keeps running
  // while silent until the field sets its volume.
  if (SUCCEEDED(hr)) hr = r->sound->SetVolume(-10000);
  if (SUCCEEDED(hr)) hr = r->sound->Play(1);
  if (FAILED(hr)) {
    WriteLog("%s: %s: %s", "Field", "", DXGetErrorString9A(hr));
    delete r;
    return false;
  }
  r->position = D3DXVECTOR3(x, y, z);
  r->nearRadius = nearRadius;
  r->farRadius = farRadius;
  Field_GetModule()->soundSources.push_back(r);
  return true;
}

void Field_SetMusicSource(float x, float y, float z, float nearRadius, float farRadius) {
  if (!Finite("Field_SetMusicSource", {x, y, z, nearRadius, farRadius})) return;
  // Only the position and radii of the music source are set; its sound is not touched.
  SoundSourceRecord& m = Field_GetModule()->musicSource;
  m.position = D3DXVECTOR3(x, y, z);
  m.nearRadius = nearRadius;
  m.farRadius = farRadius;
}

int32_t Field_DistanceVolume(int32_t full, const SoundSourceRecord* r) {
  const CAMERA_RECORD* c = Field_GetDesiredCamera();
  D3DXVECTOR3 d = r->position - D3DXVECTOR3(c->x, c->y, c->z);
  float dist = D3DXVec3Length(&d);
  // A far radius of 0 means no falloff, at any distance.
  if (r->farRadius == 0) return full;
  if (dist >= r->farRadius) return 0;
  if (dist <= r->nearRadius) return full;
  // The volume falls linearly between the two radii. For example, with full 100, near 10, far 30
  // and a distance of 20, the volume is 100 * (30 - 20) / (30 - 10) = 50. The result is truncated
  // toward zero.
  double v = (double)full * ((double)r->farRadius - dist) / ((double)r->farRadius - r->nearRadius);
  return std::min(full, (int32_t)v);
}

void Field_SpawnEffect(float x, float y, float z, int32_t kind, float size, bool onGround) {
  if (!Finite("Field_SpawnEffect", {x, y, z, size})) return;
  D3DXVECTOR3 p = GroundPoint(onGround, x, y, z);
  // Every effect point is lifted 0.1 above the placed point, whether it is on the ground or not.
  p.y += 0.1f;
  // Kinds other than 1 to 3 draw nothing. Kind 3's second size grows with size (three times size),
  // while kind 1 uses a fixed 2.4.
  switch (kind) {
    case 1: FieldEffect_CreateCrossSparkle(1.0f, &p, size, 2.4f, 0xA06464C8u); break;
    case 2: FieldEffect_CreateSmoke(0, &p, size, 0x82C85032u, 1); break;
    case 3: FieldEffect_CreateCrossSparkle(0, &p, size, size * 3.0f, 0xA0648CC8u); break;
    default: break;
  }
}
