// Field characters: loading, direction variants, placing on the collision mesh, walking,
// patrols, the find rule, footsteps, fading out and riding on object frames.
#include "field/field_sprite.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "device/direct_sound.h"
#include "device/object.h"
#include "device/sound.h"
#include "device/texture.h"
#include "engine/app_state.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/math_util.h"
#include "engine/settings.h"
#include "field/collision.h"
#include "field/field_state.h"
#include "field/field_trigger.h"
#include "field/scene_environment.h"
#include "script/story.h"
#include "sprite/bill_extra_database.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Degree and radian factors, pi/180 and 180/pi rounded to float. Field_PlaceSprite turns whole
// degrees into yaw with the first, and SetDirAnime turns yaw into degrees with the second.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// Patrols: the walk speed between points, the pause at each, the turn rate (radians a second).
constexpr float kPatrolSpeed = 8.0f;
// Seconds. It is set as m_WaitTimer when a patrol walk arrives, and a patrol only turns toward its
// next point once that timer is back at 0.
constexpr double kPatrolWait = 2.0;
// The find rule ignores a player this far above or below.
constexpr float kFindHeight = 4.0f;
// m_WaitTimer starts at this value for a fade, so the alpha in FieldSprite_OnFadeOut is 255 times
// the remaining time over 2: with 1 second left it is 127, with 0.5 left it is 63.
constexpr double kFadeOutSeconds = 2.0;

// Scanned until the entry whose color is 0. FieldSprite_OnStep takes the first entry whose color
// equals the ground colour word under the character. Field_LoadFootsteps fills sound and splash,
// and Field_ReleaseFootsteps empties them.
FOOTSTEP_ENTRY g_Footsteps[] = {
    {COLLISION_SPLASH_COLOR, nullptr, nullptr, "se060", "step_splash.qja"},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// Null becomes the empty string and anything over kFieldNameMax is cut: a 40-character id keeps
// its first 31 characters.
std::string Cut(const char* text) {
  std::string s = text ? text : "";
  if (s.size() > kFieldNameMax) s.resize(kFieldNameMax);
  return s;
}

bool Finite(float v) { return std::isfinite(v); }

// Values from scripts that are no numbers are refused with a line in the log.
bool CheckFinite(const char* function, std::initializer_list<float> values) {
  // Stops at the first value that is NaN or infinite, so a call with several such values writes a
  // single log line.
  for (float v : values)
    if (!Finite(v)) {
      WriteLog("%s: %s: %s", "Field", function, "a value that is not a finite number is refused.");
      return false;
    }
  return true;
}

// Scans the character list in order and answers the first case-insensitive match, so with two
// characters of the same name the one added earlier wins. name must not be null; the callers test
// it first.
FieldSprite* FindByName(const char* name) {
  for (FieldSprite* s : Field_GetModule()->characters)
    if (strcasecmp(s->m_Name.c_str(), name) == 0) return s;
  return nullptr;
}

// Yaw is atan2(dx, -dz) of the offset, and the height difference plays no part: a target 1 unit
// toward +X gives atan2(1, -0) = pi/2. A nonzero speed is what makes Field_UpdateSprites walk the
// character there.
void FaceAndWalk(FieldSprite* s, const D3DXVECTOR3& p, float speed) {
  D3DXVECTOR3 d = p - s->m_Position;
  s->SetYaw((float)std::atan2(d.x, -d.z));
  s->m_WalkTarget = p;
  s->m_WalkSpeed = speed;
}

}  // namespace

// Maps any finite angle into [-pi, pi), and NaN or infinity gives 0. For 3*pi/2: fmod(5*pi/2,
// 2*pi) = pi/2, and minus pi gives -pi/2.
double Field_WrapAngleLow(double a) {
  if (!std::isfinite(a)) return 0.0;
  double r = std::fmod(a + kPi, 2 * kPi);
  // fmod keeps the sign of its first argument, so a negative remainder is raised into [0, 2*pi).
  if (r < 0) r += 2 * kPi;
  double w = r - kPi;
  // Rounding in the step above can leave r at exactly 2*pi. Folding pi back to -pi keeps the upper
  // end open.
  return w >= kPi ? -kPi : w;
}

// Mirrored through negation into (-pi, pi]: pi stays pi here, where the low form gives -pi.
double Field_WrapAngleHigh(double a) { return -Field_WrapAngleLow(-a); }

// ---- FieldSprite ------------------------------------------------------------------------------

FieldSprite::FieldSprite(const char* spriteName) {
  // The character joins the list before loading, so one whose load fails stays listed until it is
  // deleted.
  Field_GetModule()->characters.push_back(this);
  if (spriteName) {
    // The divisor applies only to textures made during this load and is put back to 1 so later
    // loads are not reduced. For example, CharReduce 2 gives divisor 4.
    D3D_SetTextureDivisor(Field_ReductionDivisor(g_Main.CharReduce));
    Load(MakePath(PATH_SPRITE, spriteName), kFieldKeepFlags);
    D3D_SetTextureDivisor(1);
  }
}

FieldSprite::~FieldSprite() {
  m_DirLabel.clear();
  m_Name.clear();
  FIELD_MODULE* f = Field_GetModule();
  // Only the first occurrence is erased; the constructor adds the pointer once.
  auto it = std::find(f->characters.begin(), f->characters.end(), this);
  if (it != f->characters.end()) f->characters.erase(it);
  m_Patrol.clear();
  // Nothing may keep pointing at a character that is gone: the player reference is cleared and
  // the triggers that sit on it go with it.
  if (f->player == this) f->player = nullptr;
  // Walks from the back so a deletion does not shift indices still to visit. It rechecks the index
  // against the current size in case the list shrank by more than one entry.
  for (size_t i = f->triggers.size(); i-- > 0;)
    if (i < f->triggers.size() && f->triggers[i]->owner == this) Field_DeleteTrigger(f->triggers[i]);
}

bool FieldSprite::Load(const char* file, uint32_t flags) {
  // Built on the first call and shared by every later call.
  static BillExtraDatabase database("FldSprite.dat", nullptr);
  std::vector<std::string> names;
  // The database is asked with the full path given. When it lists names, the first is loaded with
  // the flags, and a failure there ends the load with no extras registered.
  if (file && database.CollectByName(file, &names) && !names.empty()) {
    if (!Billboard::Load(names[0].c_str(), flags)) return false;
    for (size_t i = 1; i < names.size(); ++i) RegistExtraFromAnime(names[i].c_str());
    return true;
  }
  // A name the database does not list, or a null file, goes straight to the base loader.
  return Billboard::Load(file, flags);
}

bool FieldSprite::SetDirAnime(const char* base, uint32_t flags) {
  // The facing seen from the camera, in degrees within [0, 360).
  double a = (double)((m_Yaw + GetSceneEnvironment()->GetCamera()->yaw) * kRadiansToDegrees);
  // Non-finite angles count as 0. A negative remainder is raised by 360, and a sum that rounds to
  // exactly 360 is taken as 0 to keep the range half-open.
  a = std::isfinite(a) ? std::fmod(a, 360.0) : 0.0;
  if (a < 0) a += 360.0;
  if (a >= 360.0) a = 0.0;
  std::string b;
  if (base) {
    b = base;
  } else {
    // Without a base, the running label minus its two-character suffix is used: "walk3a" gives
    // "walk", and an empty or one-character label gives an empty base.
    b = m_DirLabel.size() >= 2 ? m_DirLabel.substr(0, m_DirLabel.size() - 2) : std::string();
    if (b.size() > kFieldNameMax) b.resize(kFieldNameMax);
  }
  static const char* const kSuffix[9] = {"4a", "3a", "2a", "1a", "0a", "1a", "2a", "3a", "4a"};
  static const bool kMirror[9] = {false, false, false, false, false, true, true, true, false};
  // 45-degree sectors centred on multiples of 45. For example, a = 10 gives 32.5 / 45 = 0, which
  // is "4a" unmirrored; a = 200 gives 4, "0a"; a = 250 gives 6, "2a" mirrored; a = 350 gives 8,
  // "4a" again. Because a stays below 360, the quotient stays under 8.5.
  int sector = (int)((a + 22.5) / 45.0);
  if (sector > 8) sector = 8;
  const char* suffix = kSuffix[sector];
  bool mirror = kMirror[sector];
  if (!IsExistAnime((b + "0a").c_str())) {
    // A four-direction sprite: the two diagonals toward and away from the camera.
    static const char* const kFour[4] = {"3a", "1a", "1a", "3a"};
    // Quarter turns from 0: a = 100 gives q = 1, "1a" unmirrored; a = 200 gives q = 2, "1a"
    // mirrored. The min keeps q at 3 at most.
    int q = std::min(3, (int)(a / 90.0));
    suffix = kFour[q];
    mirror = q >= 2;
  }
  std::string full = b + suffix;
  // The same label, case ignored, leaves the running animation untouched, so calling this every
  // frame does not restart it.
  if (strcasecmp(full.c_str(), m_DirLabel.c_str()) != 0) {
    // Only a change of direction keeps the time of the running animation.
    size_t n = full.size() - 2;
    double start = m_DirLabel.size() >= n && strncasecmp(m_DirLabel.c_str(), full.c_str(), n) == 0 ? GetAnimeTime() : 0.0;
    SetAnime(full.c_str(), flags, start);
    m_DirLabel = full.size() > kFieldNameMax ? full.substr(0, kFieldNameMax) : full;
  }
  // Set on every call, even when the label is unchanged, because sectors 2 and 6 share "2a" and
  // differ only in the mirror.
  SetFlag2(mirror);
  return true;
}

void FieldSprite::SetYaw(float yaw) {
  // A refused yaw leaves both angles as they were.
  if (!CheckFinite("FieldSprite::SetYaw", {yaw})) return;
  // Setting the target too means the copy of target into yaw in Field_UpdateSprites does not turn
  // the character back.
  m_Yaw = m_TargetYaw = yaw;
}

void FieldSprite::PlaceBillboard(const D3DXVECTOR3& offset) {
  Billboard::SetPosition(m_Position + offset + D3DXVECTOR3(0, kFieldSpriteLift, 0));
}

// Without a map, the billboard stands where told. An attached character keeps the given point, and
// its billboard adds the attach point. Otherwise the point is placed on the collision mesh first,
// so m_Query holds a place before Move builds on it.
void FieldSprite::SetPosition(float x, float y, float z) {
  m_Position = D3DXVECTOR3(x, y, z);
  if (!Field_GetModule()->mapMesh) {
    PlaceBillboard(D3DXVECTOR3(0, 0, 0));
  } else if (m_AttachedFrame) {
    PlaceBillboard(m_AttachPoint);
  } else {
    Collision_Place(&m_Query, &m_Position, kFieldBodyRadius);
    m_Position = m_Query.position;
    // A zero move runs the collision move from the placed query and puts the billboard at the
    // result.
    Move(D3DXVECTOR3(0, 0, 0));
  }
}

void FieldSprite::Move(const D3DXVECTOR3& v) {
  // Starts from the state in m_Query left by the last place, move or restored snapshot; the mesh
  // decides the resulting height.
  Collision_Move(&m_Query, &v, kFieldBodyRadius);
  m_Position = m_Query.position;
  PlaceBillboard(D3DXVECTOR3(0, 0, 0));
}

// ---- functions ------------------------------------------------------------------------------

FieldSprite* Field_FindSprite(const char* name) {
  if (!name || !*name) return Field_GetModule()->player;
  return FindByName(name);
}

FieldSprite* Field_PlaceSprite(float x, float y, float z, int32_t yawDegrees, const char* file, const char* id,
                               const char* animation) {
  // yawDegrees is an integer and needs no check.
  if (!CheckFinite("Field_PlaceSprite", {x, y, z})) return nullptr;
  // A character with this id is reused, and file is then not read. An empty or null id always
  // makes a new one.
  FieldSprite* s = id && *id ? FindByName(id) : nullptr;
  if (!s) {
    if (!file) return nullptr;
    // file is the bare name: "guard" loads "guard.qja".
    std::string name = std::string(file) + ".qja";
    D3D_SetTextureDivisor(Field_ReductionDivisor(g_Main.CharReduce));
    s = new FieldSprite();
    bool ok = s->Load(MakePath(PATH_SPRITE, name.c_str()), kFieldKeepFlags);
    D3D_SetTextureDivisor(1);
    if (!ok) {
      // The sprite's loader names the file; the line says what the field does without it.
      WriteLog("Field: character \"%s\" left out: sprite \"%s\" does not load.", id ? id : "", name.c_str());
      // The character is in the list from construction, so it is deleted rather than left there.
      s->Delete();
      return nullptr;
    }
    s->SetScale(kFieldSpriteScale);
    // Step events of the animation reach FieldSprite_OnStep for footsteps, and the end of an
    // animation reaches FieldSprite_OnAnimeEnd.
    s->SetPairC(FieldSprite_OnStep, 0);
    s->SetPairB(FieldSprite_OnAnimeEnd, 0);
    if (id) {
      s->m_Name = Cut(id);
      // The trigger stands at the placing point with radius 4 and belongs to the character, so it
      // goes when the character is destroyed.
      Field_CreateTrigger(x, y, z, 4.0f, s, id);
    }
  }
  // Stops any walk, so a reused character stands at the new place.
  s->m_WalkSpeed = 0;
  // The direction suffix here follows the yaw held before this call; the next Field_UpdateSprites
  // picks it again from the new yaw.
  s->SetDirAnime(animation ? animation : "stand", kFieldStandFlags);
  s->SetPosition(x, y, z);
  // 90 degrees becomes about pi/2, facing +X.
  s->SetYaw((float)yawDegrees * kDegreesToRadians);
  return s;
}

void Field_RemoveSprite(const char* name) {
  // A null or empty name removes the player.
  FieldSprite* s = Field_FindSprite(name);
  if (!s) return;
  Field_RemoveOwnedTrigger(s);
  s->Delete();
}

void Field_MoveSprite(const char* name, const D3DXVECTOR3& v, float speed) {
  FieldSprite* s = Field_FindSprite(name);
  if (!s || !CheckFinite("Field_MoveSprite", {v.x, v.y, v.z, speed})) return;
  // Faces along v in both cases.
  s->SetYaw((float)std::atan2(v.x, -v.z));
  if (speed == 0) {
    s->Move(v);
  } else {
    // The target keeps the height of position + v, but walking measures and steps only
    // horizontally, and arrival lays the character on the mesh.
    s->m_WalkTarget = s->m_Position + v;
    s->m_WalkSpeed = speed;
  }
}

void Field_WalkSprite(const char* name, const D3DXVECTOR3& p, float speed) {
  FieldSprite* s = Field_FindSprite(name);
  if (!s || !CheckFinite("Field_WalkSprite", {p.x, p.y, p.z, speed})) return;
  FaceAndWalk(s, p, speed);
}

// No mesh on the frame, or a failed lock, leaves the centre at the origin, so the answer is then
// the translation of the object's base matrix. The frame's own transform plays no part.
D3DXVECTOR3 Field_GetFramePoint(D3DObject* object, D3DObjectFrame* frame) {
  D3DXVECTOR3 centre(0, 0, 0);
  float radius = 0;
  ID3DXMesh* mesh = frame && frame->pMeshContainer ? frame->pMeshContainer->MeshData.pMesh : nullptr;
  void* data = nullptr;
  // The lock is read-only, and the vertex stride comes from the mesh, so vertices holding more
  // than a position are stepped over whole.
  if (mesh && SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) {
    D3DXComputeBoundingSphere(static_cast<const D3DXVECTOR3*>(data), mesh->GetNumVertices(),
                              mesh->GetNumBytesPerVertex(), &centre, &radius);
    mesh->UnlockVertexBuffer();
  }
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &centre, &object->m_BaseMatrix);
  return out;
}

bool Field_AttachSprite(const char* name, const char* object, const char* frame) {
  FieldSprite* s = Field_FindSprite(name);
  if (!s) return false;
  // A null object detaches and succeeds; the position stays where it was.
  if (!object) {
    s->m_AttachedFrame = nullptr;
    s->m_AttachedObject = nullptr;
    return true;
  }
  D3DObject* o = D3D_FindObject(object);
  D3DObjectFrame* f = o && frame ? o->FindFrame(frame) : nullptr;
  // An unknown object, a null frame name or an unknown frame answers false and leaves any earlier
  // attachment as it was.
  if (!f) return false;
  s->m_AttachedFrame = f;
  s->m_AttachedObject = o;
  s->m_AttachPoint = Field_GetFramePoint(o, f);
  // With the attachment set, SetPosition puts the billboard at position + attach point instead of
  // laying it on the mesh.
  s->Reposition();
  return true;
}

void Field_DetachSpritesFrom(D3DObject* object) {
  // Position and attach point are left as they were; only the pointers are cleared.
  for (FieldSprite* s : Field_GetModule()->characters)
    if (s->m_AttachedObject == object) {
      s->m_AttachedObject = nullptr;
      s->m_AttachedFrame = nullptr;
    }
}

void Field_FadeOutSprite(const char* name) {
  FieldSprite* s = Field_FindSprite(name);
  if (!s) return;
  // The callback registered here sets the alpha from m_WaitTimer, which Field_UpdateSprites counts
  // down. While it runs, a patrolling character does not start its next leg.
  s->SetPairA(FieldSprite_OnFadeOut, 0);
  s->SetAlpha(255);
  s->m_WaitTimer = kFadeOutSeconds;
}

bool Field_UpdateSprites(double dt, bool canAct) {
  FIELD_MODULE* f = Field_GetModule();
  const bool fieldMode = GameMode == 2;
  // Indexed, with the size reread on every turn. The find rule returns from inside the loop, so
  // later characters are not updated in that frame.
  for (size_t i = 0; i < f->characters.size(); ++i) {
    FieldSprite* c = f->characters[i];
    // Only the translation row (_41, _42, _43) of the frame's combined matrix is used, so the
    // character follows the frame without turning with it.
    if (c->m_AttachedFrame) {
      const D3DXMATRIX& m = c->m_AttachedFrame->CombinedTransformationMatrix;
      D3DXMATRIX t;
      D3DXMatrixTranslation(&t, m._41, m._42, m._43);
      c->SetMatrix(t);
    }
    // Clamped at 0, which the patrol test below compares against.
    c->m_WaitTimer = std::max(0.0, c->m_WaitTimer - dt);
    // Patrol: turn toward the next point at pi radians a second, then walk to it.
    if (fieldMode && c->m_Patrol.size() > 1 && c->m_WalkSpeed == 0 && c->m_WaitTimer == 0) {
      // The modulo keeps the index in range if the patrol list has been shortened.
      const D3DXVECTOR3 p = c->m_Patrol[c->m_PatrolIndex % c->m_Patrol.size()];
      // The signed bearing to the point minus the yaw, wrapped into (-pi, pi].
      double d = Field_WrapAngleHigh(std::atan2((double)p.x - c->m_Position.x, -((double)p.z - c->m_Position.z)) -
                                     c->m_Yaw);
      // At dt = 0.1 the step is about 0.314 radians. A difference smaller than that is closed by
      // facing the point exactly and walking at kPatrolSpeed; otherwise the yaw moves one step
      // toward it.
      double step = kPi * dt;
      if (std::fabs(d) < step)
        FaceAndWalk(c, p, kPatrolSpeed);
      else
        c->SetYaw((float)(d >= 0 ? c->m_Yaw + step : c->m_Yaw - step));
    }
    // dt > 0 matters: with dt = 0 the step below would have length 0, and the walk would end at
    // once at the target.
    if (fieldMode && c->m_WalkSpeed != 0 && dt > 0) {
      D3DXVECTOR3 v = c->m_WalkTarget - c->m_Position;
      v.y = 0;
      float dist = D3DXVec3Length(&v);
      // Scales the horizontal offset to speed * dt. For example, dist 10, speed 8 and dt 0.5 give
      // a step of 4, so the character moves; with dist 3, a step of 4 reaches the target.
      if (dist > 0) v *= c->m_WalkSpeed * (float)dt / dist;
      float len = D3DXVec3Length(&v);
      if (len == 0 || len >= dist) {
        // Arrival snaps to the target through SetPosition, which lays it on the mesh, stops the
        // walk and shows "stand". A patrol then waits kPatrolWait and moves on to the next point,
        // wrapping after the last.
        c->SetPositionV(c->m_WalkTarget);
        c->m_WalkSpeed = 0;
        c->SetDirAnime("stand", kFieldKeepFlags);
        if (c->m_Patrol.size() > 1) {
          c->m_WaitTimer = kPatrolWait;
          c->m_PatrolIndex = (c->m_PatrolIndex + 1) % c->m_Patrol.size();
        }
      } else {
        c->Move(v);
        c->SetDirAnime("walk", kFieldKeepFlags);
      }
    } else if (c == f->player) {
      c->SetDirAnime(f->walking ? "walk" : "stand", kFieldKeepFlags);
    } else {
      // Other idle characters take their target yaw only when the player may act. They keep their
      // current action while its direction variant follows yaw and camera.
      if (canAct) c->m_Yaw = c->m_TargetYaw;
      c->SetDirAnime(nullptr, kFieldKeepFlags);
    }
    // The find rule: the player within the radius in the 90-degree cone in front of c, and
    // less than 4 above or below it.
    if (fieldMode && c->m_FindRadius > 0 && f->player && c != f->player) {
      D3DXVECTOR3 v = f->player->m_Position - c->m_Position;
      // continue skips only the rest of this character's turn.
      if (std::fabs(v.y) >= kFindHeight) continue;
      v.y = 0;
      double facing = std::atan2((double)v.x, -(double)v.z);
      double d = Field_WrapAngleLow(facing - c->m_Yaw);
      // Horizontal distance within the radius and bearing within 45 degrees of the facing. For
      // example, radius 10, yaw 0 and a player at offset (3, 0, -5) give bearing atan2(3, 5) ≈
      // 0.54 and distance ≈ 5.83, so the player is found.
      if (D3DXVec3Length(&v) <= c->m_FindRadius && std::fabs(d) < kPi / 4) {
        c->m_Yaw = (float)facing;
        c->m_WalkSpeed = 0;
        // The finder turns to the player, stops and plays "find"; input is locked and the script
        // labelled with its name runs.
        c->SetDirAnime("find", kFieldFindFlags);
        f->inputLock = true;
        std::string label = c->m_Name;
        ExecScript(nullptr, label.c_str(), 1);
        return true;
      }
    }
  }
  return false;
}

// ---- footsteps and callbacks ------------------------------------------------------------------

FOOTSTEP_ENTRY* Field_GetFootsteps() { return g_Footsteps; }

void Field_ReleaseFootsteps() {
  // Nulls each pointer after releasing it, so calling again releases nothing twice;
  // Field_LoadFootsteps calls it first.
  for (FOOTSTEP_ENTRY* e = g_Footsteps; e->color; ++e) {
    if (e->sound) e->sound->Release();
    e->sound = nullptr;
    if (e->splash) e->splash->Delete();
    e->splash = nullptr;
  }
}

void Field_LoadFootsteps() {
  Field_ReleaseFootsteps();
  for (FOOTSTEP_ENTRY* e = g_Footsteps; e->color; ++e) {
    // A sound that fails to create stays null, and the entry then plays no sound.
    if (FAILED(DS_CreateSound(MakePath(PATH_SOUND, e->soundName), &e->sound, 0x80, 0))) e->sound = nullptr;
    // The splash template loads at the character texture reduction, and the divisor is restored to
    // 1 afterwards.
    D3D_SetTextureDivisor(Field_ReductionDivisor(g_Main.CharReduce));
    e->splash = Billboard::LoadOrDelete(new Billboard(), MakePath(PATH_SPRITE, e->splashFile), kFieldKeepFlags);
    D3D_SetTextureDivisor(1);
  }
}

int32_t FieldSprite_OnStep(Billboard* billboard, int32_t event, uintptr_t) {
  // Only event 0 plays a footstep; every event answers 1.
  if (event != 0) return 1;
  FieldSprite* c = static_cast<FieldSprite*>(billboard);
  D3DCOLORVALUE colour;
  // The ground colour comes from the collision face recorded in the character's query.
  uint32_t word = Collision_ColorWord(*Collision_GetFaceColor(&colour, c->m_Query.face));
  for (FOOTSTEP_ENTRY* e = g_Footsteps; e->color; ++e) {
    if (e->color != word) continue;
    if (e->splash) {
      // Each step gets its own copy of the splash template, placed at the foot point + lift; it
      // deletes itself when its "step" animation ends.
      if (Billboard* s = Billboard::DuplicateOrDelete(new Billboard(), e->splash, kFieldKeepFlags)) {
        s->SetScale(kFieldSpriteScale);
        s->SetPosition(c->m_Position + D3DXVECTOR3(0, kFieldSpriteLift, 0));
        s->SetAnime("step", kFieldFindFlags, 0);
        s->SetFlag4(false);
        s->SetPairB(FieldSplash_OnAnimeEnd, 0);
      }
    }
    if (e->sound) {
      // g_Main.SoundVolume is clamped to 10000 and shifted down by 10000, giving -10000 to 0, the
      // DirectSound scale in hundredths of a decibel. For example, 8000 plays at -2000.
      e->sound->SetVolume((LONG)std::min<uint32_t>(g_Main.SoundVolume, 10000) - 10000);
      e->sound->Play(0);
    }
    // Only the first matching entry plays.
    break;
  }
  return 1;
}

int32_t FieldSprite_OnAnimeEnd(Billboard* billboard, double, uintptr_t) {
  FieldSprite* c = static_cast<FieldSprite*>(billboard);
  // Unless the hold flag is set, clearing the label makes SetDirAnime start "stand" afresh at time
  // 0, even when the label would otherwise match.
  if (!(*c->GetFlags() & kFieldHoldAnimeFlag)) {
    c->ClearDirLabel();
    c->SetDirAnime("stand", kFieldStandFlags);
  }
  return 1;
}

int32_t FieldSprite_OnFadeOut(Billboard* billboard, double, uintptr_t) {
  FieldSprite* c = static_cast<FieldSprite*>(billboard);
  // 0.5 seconds left gives 63; when the timer reaches 0 the alpha is 0.
  int32_t alpha = (int32_t)(255.0 * c->m_WaitTimer / kFadeOutSeconds);
  c->SetAlpha(alpha);
  // At alpha 0 the owned trigger and the character go, and the callback answers 0 where it
  // otherwise answers 1.
  if (alpha <= 0) {
    Field_RemoveOwnedTrigger(c);
    c->Delete();
    return 0;
  }
  return 1;
}

int32_t FieldSplash_OnAnimeEnd(Billboard* billboard, double, uintptr_t) {
  // A splash copy lives for one run of its animation.
  billboard->Delete();
  return 1;
}
