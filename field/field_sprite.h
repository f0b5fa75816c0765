// FieldSprite: a person on a field map, the player included: an animated sprite billboard that
// stands on the collision mesh, picks the direction variant of its animation from its facing and
// the camera, walks to points or along a patrol, waits, notices the player in front of it and
// can ride on a frame of a field object. Every character is in the field's character list from
// construction to destruction.
//
// Angles: yaw = atan2(x, -z) of a direction, so yaw 0 faces -Z and pi/2 faces +X.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "field/collision_mesh.h"
#include "sprite/billboard.h"

class D3DObject;
struct D3DObjectFrame;

// Characters are drawn 0.4 above their foot point and at scale 3.
constexpr float kFieldSpriteLift = 0.4f;
constexpr float kFieldSpriteScale = 3.0f;
// The body radius of characters (and objects) on the collision mesh.
constexpr float kFieldBodyRadius = 2.0f;
// Animation play flags: "stand" after placing or when an animation ends; "find" and the
// "stand" of a trigger touch.
constexpr uint32_t kFieldStandFlags = 0x43;
constexpr uint32_t kFieldFindFlags = 3;
constexpr uint32_t kFieldKeepFlags = 0xFFFFFFFFu;
// Draw flag bits: mirrored picture; no return to "stand" at the end of an animation.
constexpr uint32_t kFieldMirrorFlag = 0x4;
constexpr uint32_t kFieldHoldAnimeFlag = 0x40;

class FieldSprite : public Billboard {
 public:
  // With a name, loads "sprite\<name>.qja" at the character texture reduction.
  explicit FieldSprite(const char* spriteName = nullptr);
  ~FieldSprite() override;

  // Loads with the field's extra-sprite database ("FldSprite.dat"): a listed name loads its
  // first file and adds the others as extra shares; any other name loads as it is.
  bool Load(const char* file, uint32_t flags) override;

  // Starts base + the two-character direction suffix that the facing seen from the scene camera
  // gives ("4a" toward the camera ... "0a" away, mirrored on the other side); without a base,
  // the base of the running direction label. Always true.
  bool SetDirAnime(const char* base, uint32_t flags);
  // Sets yaw and target yaw.
  void SetYaw(float yaw);
  // Places the character: without a map, or when attached, where it is told; otherwise laid
  // onto the collision mesh.
  void SetPosition(float x, float y, float z);
  void SetPositionV(const D3DXVECTOR3& p) { SetPosition(p.x, p.y, p.z); }
  void Reposition() { SetPositionV(m_Position); }
  // Moves on the collision mesh by v (radius 2) and puts the billboard there.
  void Move(const D3DXVECTOR3& v);
  void ClearDirLabel() { m_DirLabel.clear(); }
  using Billboard::SetPosition;

  // Fields, in order.
  D3DXVECTOR3 m_Position = D3DXVECTOR3(0, 0, 0);
  float m_Yaw = 0;
  float m_TargetYaw = 0;
  std::string m_Name;             // the id: empty for none; at most 31 characters
  D3DObjectFrame* m_AttachedFrame = nullptr;
  D3DObject* m_AttachedObject = nullptr;  // the object that holds the frame
  D3DXVECTOR3 m_AttachPoint = D3DXVECTOR3(0, 0, 0);
  D3DXVECTOR3 m_WalkTarget = D3DXVECTOR3(0, 0, 0);
  float m_WalkSpeed = 0;          // world units per second; 0 = not walking
  COLLISION_QUERY m_Query;
  std::string m_DirLabel;         // the full label last started by SetDirAnime; empty for none
  std::vector<D3DXVECTOR3> m_Patrol;
  size_t m_PatrolIndex = 0;       // the next point to walk to
  double m_WaitTimer = 0;         // pause at a patrol point; also the clock of a fade-out
  float m_FindRadius = 0;         // 0: never finds the player

 private:
  // Places the billboard at the foot point + (0, 0.4, 0) (+ the attachment point).
  void PlaceBillboard(const D3DXVECTOR3& offset);
};

// Names are at most this long (longer ones are cut).
constexpr size_t kFieldNameMax = 31;

// The empty name or null gives the player (possibly none); otherwise the first character of
// that name, case ignored.
FieldSprite* Field_FindSprite(const char* name);
// Places a character (reusing the one with that id) at (x, y, z) on the ground, facing yaw
// degrees, playing the animation ("stand" when none); a new one with an id gets a touch trigger
// of radius 4 labelled with the id. None when the sprite file does not load.
FieldSprite* Field_PlaceSprite(float x, float y, float z, int32_t yawDegrees, const char* file, const char* id,
                               const char* animation);
// Deletes the character and the first trigger it owns.
void Field_RemoveSprite(const char* name);
// Faces v; with speed 0 moves by v at once, otherwise walks to position + v at that speed.
void Field_MoveSprite(const char* name, const D3DXVECTOR3& v, float speed);
// Faces p and walks there.
void Field_WalkSprite(const char* name, const D3DXVECTOR3& p, float speed);
// Hangs the character onto the frame of the named object (no object name: detaches it).
bool Field_AttachSprite(const char* name, const char* object, const char* frame);
// The centre of the bounding sphere of the frame's mesh, by the object's base matrix.
D3DXVECTOR3 Field_GetFramePoint(D3DObject* object, D3DObjectFrame* frame);
// Fades the character out over 2 seconds, then deletes it with its trigger.
void Field_FadeOutSprite(const char* name);
// Detaches every character riding on a frame of the object (before the object goes).
void Field_DetachSpritesFrom(D3DObject* object);

// The character update of a field frame, in list order: attachment, wait timer, patrol,
// walking, animation and the find rule. canAct: the player may act in this frame. Answers true
// when a character found the player (its script started and the update ended there).
bool Field_UpdateSprites(double dt, bool canAct);

// The footstep table: ground colour, the sound and splash that Field_Enter makes, their names.
struct FOOTSTEP_ENTRY {
  uint32_t color;  // 0 ends the table
  class DSSound* sound;
  Billboard* splash;
  const char* soundName;
  const char* splashFile;
};
FOOTSTEP_ENTRY* Field_GetFootsteps();
// Makes the sounds and splash templates of the table (releasing any made before).
void Field_LoadFootsteps();
void Field_ReleaseFootsteps();

// Billboard callbacks of characters and splashes.
int32_t FieldSprite_OnStep(Billboard* billboard, int32_t event, uintptr_t user);
int32_t FieldSprite_OnAnimeEnd(Billboard* billboard, double overshoot, uintptr_t user);
int32_t FieldSprite_OnFadeOut(Billboard* billboard, double step, uintptr_t user);
int32_t FieldSplash_OnAnimeEnd(Billboard* billboard, double overshoot, uintptr_t user);

// Yaw differences: into [-pi, pi) and (-pi, pi], by a remainder.
double Field_WrapAngleLow(double a);
double Field_WrapAngleHigh(double a);
