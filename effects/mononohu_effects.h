// Armour-piece model effects (ids 76 and 77): pieces of armour, the seven models "mononohu0" to
// "mononohu6", that come up out of the ground, or out of tilted planes, and sink back. Each
// piece is one model task, CMononohuModel, placed by a full matrix and cut off at its own plane
// (the device's user clip plane 0), so that only what has come out of the plane shows.
// - Id 76, per target, by the request's level: CMononohuRing (a ring of eight pieces and a
//   central one; any level but 1 and 2), CMononohuDrop (level 1: a piece falling from above
//   into the ground), CMononohuSweep (level 2: a piece sweeping across the target while it
//   rolls, with spurts of blood);
// - Id 77, once at the centre: CMononohuStorm, 200 pieces at random orientations rising out of
//   their own tilted planes through the centre and sinking back within a second.
// The controllers sit on the control layer and keep their pieces and pictures loaded.
#pragma once
#include <cstdint>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "effects/framework/effect_track.h"
#include "platform/d3dx9/math.h"

class D3DObject;

constexpr int32_t kMononohuPieces = 7;

// The model file (and object name) of a piece: "mononohu%d".
void MononohuModelName(int32_t piece, char* out, size_t size);
// The corners of a piece's model at scale 1; false (and zeros) for a piece outside 0..6.
bool MononohuBounds(int32_t piece, D3DXVECTOR3* minimum, D3DXVECTOR3* maximum);

// How far a piece has come out of its plane at the fraction u of its life: rising as
// sin(pi/2 u/in) until in, fully out until out, then sinking as sin(pi/2 + pi/2 (u-out)/(1-out)).
float MononohuEmergence(float u, float in, float out);
// The fall of the dropped piece: (x/0.4)^2 below 0.4, 1 up to 0.8, then 1 + 0.3 ((x-0.8)/0.2)^2.
float EaseDropOvershoot(float x);
// The texture-rectangle track of the blood sprites: the frames of a 4-column sheet, four of
// them from the frame in p1.left (truncated), over the sprite's life by the easing.
void AtlasRowFrames(EffectRect* out, const EffectRect& start, float time, float life, EffectEase ease,
                    const EffectRect& p1, const EffectRect& p2);

class CMononohuModel : public CEffectTask {
 public:
  // Loads the piece, builds its rotation (yaw, pitch, roll from rotation y, x, z), its up axis
  // ((0, 1, 0), turned by the rotation with the tilt flag) and its clip plane through the base
  // position, and sets the defaults: emergence 1 from 0.3 to 0.7, target the base position,
  // no easings.
  CMononohuModel(int32_t piece, float lifetime, const D3DXVECTOR3* basePosition, const D3DXVECTOR3* rotation,
                 float scale, bool tilt);
  // Gives the model back.
  ~CMononohuModel() override;

  // Alive while its age is below its lifetime and it has its model.
  bool Update(float dt) override;
  // The piece at this moment of its life: stretched, turned, moved, sunk into its plane by its
  // emergence, and drawn clipped at the plane.
  bool Draw() override;
  void SetClipPlane(const D3DXVECTOR3* point, const D3DXVECTOR3* normal);
  // The world matrix of the piece at this moment of its life (what Draw places it with).
  void GetPlacement(D3DXMATRIX* world) const;

  D3DObject* m_pModel = nullptr;
  float m_Lifetime;
  D3DXVECTOR3 m_BasePosition;
  D3DXVECTOR3 m_Scale;
  D3DXVECTOR3 m_Rotation;  // pitch, yaw, roll
  D3DXMATRIX m_RotationMatrix;
  D3DXVECTOR3 m_UpAxis;
  D3DXPLANE m_ClipPlane;
  D3DXVECTOR3 m_BoundsMin, m_BoundsMax;
  EffectEase m_ScaleEase = nullptr;
  float m_Emergence = 1.0f;  // 0: off
  float m_EmergenceIn = 0.3f;
  float m_EmergenceOut = 0.7f;
  D3DXVECTOR3 m_TargetPosition;
  EffectEase m_PositionEase = nullptr;
  D3DXVECTOR3 m_RotationChange{0.0f, 0.0f, 0.0f};
  EffectEase m_RotationEase = nullptr;
  uint32_t m_Tilt;
};

// What the stagings of id 76 share: the pieces and pictures kept for the whole effect (the
// models released when the staging goes), the phase, the centre and whether it is the last
// target's.
class CMononohuStaging : public CEffectTask {
 public:
  CMononohuStaging(const D3DXVECTOR3& position, bool last);
  ~CMononohuStaging() override;

  EffectTable m_Models;
  EffectTable m_Textures;
  uint32_t m_Phase = 0;
  D3DXVECTOR3 m_Position;
  uint8_t m_Last;
};

// Id 76 at any level but 1 and 2.
class CMononohuRing : public CMononohuStaging {
 public:
  CMononohuRing(const D3DXVECTOR3& position, bool last);
  bool Update(float dt) override;
};

// Id 76 at level 1.
class CMononohuDrop : public CMononohuStaging {
 public:
  CMononohuDrop(const D3DXVECTOR3& position, bool last);
  bool Update(float dt) override;
};

// Id 76 at level 2.
class CMononohuSweep : public CMononohuStaging {
 public:
  CMononohuSweep(const D3DXVECTOR3& position, bool last);
  bool Update(float dt) override;

 private:
  void Blood();
};

// Id 77: everything happens when it is made; it only sounds "ef021" twice more.
class CMononohuStorm : public CEffectTask {
 public:
  static constexpr uint32_t kPieces = 200;
  explicit CMononohuStorm(const D3DXVECTOR3& position);
  bool Update(float dt) override;

  uint32_t m_Count = 0;
};

// The controller of the level; null when it cannot be made.
CEffectTask* CreateMononohuEffect(const D3DXVECTOR3* position, int32_t level, bool last);
CMononohuStorm* CreateMononohuStorm(const D3DXVECTOR3* position);
