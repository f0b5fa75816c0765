// Model effects: effect tasks that each move, turn, scale and draw one X-file model
// (D3DObject) with fixed-function lighting instead of sprites.
// - CSpaceRing: the animated ring that hangs in a battle's background for the whole battle;
//   the battle's screen fades change its opacity (CSpaceRing::FadeTo). CreateSpaceRingEffect
//   makes it together with its CSpaceStoneEmitter, an endless stream of CRisingStones floating
//   up around it.
// - CRisingStone (and CRisingStoneClipped, cut off at a ground plane) and CIvySprout: stone and
//   ivy models that rise out of the ground during summons.
// - SetFrameAlpha: the opacity of every mesh of a model, in its vertex colours where the mesh
//   has them, else in its materials.
// Models are loaded by LoadEffectModel ("mesh\obj\<name>.x", else "mesh\enemy\<name>.x") under
// an object name, so that a later load by that name shares the live object. A task whose
// model cannot be loaded draws nothing and ends at its next update.
#pragma once
#include <cstdint>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"
#include "platform/d3dx9/mesh.h"

class D3DObject;

// The models the ring and its stones load.
extern const char kSpaceRingModel[];    // "last_space_onlyRing"
extern const char kSpaceStoneModel1[];  // "space_stone01"
extern const char kSpaceStoneModel2[];  // "space_stone02"
extern const char kIvyModelFile[];      // "Binta_stop"
extern const char kIvyObjectName[];     // "EF_Ivy"

// The opacity (0..1) of every mesh in the frame, its siblings and its children: the alpha
// byte of every vertex colour of a mesh that has them (a x 255 truncated), else the diffuse
// alpha of its materials. Stops at the first vertex buffer that cannot be locked and returns
// that error; S_OK when nothing failed.
HRESULT SetFrameAlpha(D3DXFRAME* frame, float alpha);

class CSpaceRing : public CEffectTask {
 public:
  // Loads the ring, starts its first animation at once and places it at the position.
  explicit CSpaceRing(const D3DXVECTOR3& position);
  // Gives the model back.
  ~CSpaceRing() override;

  // Runs the fade, applies a changed opacity and advances the animation; false without a model.
  bool Update(float dt) override;
  // The ring with lighting, depth test and additive blending.
  bool Draw() override;

  // Fades the ring from the value the last completed fade reached (1 before any) to the target
  // over the time; a time of 0 runs no fade. False (and nothing done) for a null ring.
  static bool FadeTo(CSpaceRing* ring, float target, float time);

  D3DObject* m_pModel = nullptr;
  float m_Brightness = 1.0f;  // the opacity last applied
  float m_FadeStart = 1.0f;
  float m_FadeTarget = 1.0f;
  float m_FadeTime = 0.0f;  // 0: no fade running
  float m_FadeElapsed = 0.0f;
};

// The stream of stones around the ring: two and a half a second, from a disc of the radius
// below the centre, each rising for 12 to 18 s. Endless with duration 0.
class CSpaceStoneEmitter : public CEffectTask {
 public:
  CSpaceStoneEmitter(float duration, const D3DXVECTOR3& centre, float radius);
  // Gives the models and pictures back.
  ~CSpaceStoneEmitter() override;

  bool Update(float dt) override;

  EffectTable m_Models;  // keeps both stone models loaded while the stream runs
  EffectTable m_Textures;
  float m_Duration;
  D3DXVECTOR3 m_Centre;
  float m_Radius;
};

// The emission interval of the stones (seconds) and their lifetime range.
constexpr float kSpaceStoneInterval = 0.4f;

class CRisingStone : public CEffectTask {
 public:
  // Loads the model by name (object name the same). The stone turns by spin and rises by rise
  // over its lifetime, accelerating upward.
  CRisingStone(const char* modelName, float lifetime, const D3DXVECTOR3* scale, const D3DXVECTOR3* start, float rise,
               float spin);
  ~CRisingStone() override;

  bool Update(float dt) override;
  bool Draw() override;

  D3DObject* m_pModel = nullptr;
  float m_Lifetime;
  D3DXVECTOR3 m_Start;
  D3DXVECTOR3 m_Position;
  D3DXVECTOR3 m_Scale;
  float m_Rise;
  float m_StartAngle;
  float m_Angle;
  float m_Spin;

 protected:
  // Places the model and draws it, clipped at the plane when one is given.
  bool DrawModel(const D3DXPLANE* clip);
};

// A rising stone cut off at a ground plane (nothing of it shows below the ground).
class CRisingStoneClipped : public CRisingStone {
 public:
  CRisingStoneClipped(const char* modelName, float lifetime, const D3DXVECTOR3* scale, const D3DXVECTOR3* start,
                      float rise, float spin, const D3DXPLANE* ground);
  bool Draw() override;

  D3DXPLANE m_Ground;
};

// An ivy model that sprouts out of the ground at the start position, rises by 14.5 x k x its
// height scale while it turns and stretches, and sinks back along the same path.
class CIvySprout : public CEffectTask {
 public:
  CIvySprout(float lifetime, const D3DXVECTOR3* scale, const D3DXVECTOR3* start, float k, float spin);
  ~CIvySprout() override;

  bool Update(float dt) override;
  bool Draw() override;

  D3DObject* m_pModel = nullptr;
  float m_Lifetime;
  D3DXVECTOR3 m_Start;
  D3DXVECTOR3 m_Position;
  D3DXVECTOR3 m_Scale;
  float m_HeightFactor = 1.0f;
  float m_Squash;
  float m_Rise;
  float m_StartAngle;
  float m_Angle;
  float m_Spin;
  D3DXPLANE m_Ground;
};

// The ring's stone stream (duration 0: endless); null when it cannot be made.
CSpaceStoneEmitter* CreateSpaceStoneEmitter(float duration, const D3DXVECTOR3* centre, float radius);
// The battle's space ring at the position, with its endless stone stream 360 units along the
// direction (radius 240). Answers the ring (the battle keeps it to fade it), null when it
// cannot be made; the stream lives until the effects are reset.
CSpaceRing* CreateSpaceRingEffect(const D3DXVECTOR3* position, const D3DXVECTOR3* direction);
