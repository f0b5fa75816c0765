// Mesh effect tasks: an effect task that owns one CEffectGrid and draws it with a world and a
// texture transform, animated by the same tracks as sprites (domes of light, spheres around a
// target, rising rings). CMeshEffect can face a direction, cull, clip at a plane and outlive its
// lifetime through an end callback; CMeshEffectPlain is the lean form the rings use. Beside
// them, the creators of the ready-made shapes.
#pragma once
#include <cstdint>

#include "effects/framework/effect_grid.h"
#include "effects/framework/effect_task.h"
#include "effects/framework/effect_track.h"
#include "platform/d3dx9/math.h"

class D3DTexture;

// The 12-word mesh descriptor.
struct EffectMeshDesc {
  D3DXVECTOR3 position{0, 0, 0};
  D3DXVECTOR3 scale{1, 1, 1};
  float rotation = 0.0f;  // radians about the axis
  uint32_t color = 0;     // ARGB, written into the grid
  EffectRect rect;        // texture rectangle, through the texture transform
};

EffectMeshDesc MakeMeshDesc(const D3DXVECTOR3& position, const D3DXVECTOR3& scale, float rotation, uint32_t color,
                            const EffectRect& rect);

// The common part of the two mesh tasks.
class CMeshEffectBase : public CEffectTask {
 public:
  CMeshEffectBase(const EffectMeshDesc& desc, float lifetime, int32_t layer);
  // Releases the texture; the grid goes with the task.
  ~CMeshEffectBase() override;

  // Loads the texture by name into the task (an effect picture); false when it cannot be had.
  bool LoadTexture(const char* name);
  // The top and bottom alphas that the alpha track scales: with different values the grid gets
  // a gradient. Values beyond 0..255 are allowed (the rows' alphas are clamped), so that a
  // gradient can be solid over some rows and clear over others.
  void SetAlphaPair(int32_t top, int32_t bottom);
  // The grid's placement in the world (scale, the turn the axis and orient flag ask for, the
  // position) and the texture transform of the rectangle, as the task draws them now.
  void GetWorld(D3DXMATRIX* out) const;
  void GetTextureMatrix(D3DXMATRIX* out) const;

  EffectMeshDesc m_Init;
  float m_Lifetime;
  float m_InitAlpha;
  CEffectGrid m_Grid;
  D3DTexture* m_pTexture = nullptr;
  uint8_t m_DepthTest = 0;
  D3DXVECTOR3 m_Position;
  D3DXVECTOR3 m_Scale;
  D3DXVECTOR3 m_Axis{0.0f, 1.0f, 0.0f};
  uint8_t m_Orient = 0;  // 1: spin about +Y, then stand +Y on the axis
  float m_Rotation;
  uint32_t m_Color;
  EffectRect m_Rect;
  int32_t m_AlphaTop;
  int32_t m_AlphaBottom;

  EffectTrack<D3DXVECTOR3> m_PositionTrack;
  EffectTrack<D3DXVECTOR3> m_ScaleTrack;
  EffectTrack<float> m_RotationTrack;
  EffectTrack<EffectRect> m_RectTrack;
  EffectTrack<D3DXCOLOR> m_ColorTrack;
  EffectTrack<float> m_AlphaTrack;

 protected:
  // The tracks at the task's age.
  void Animate();
  // World and texture transform, the texture, depth test, then cull and clip as the caller's
  // guards already set, and the grid's draw.
  bool DrawGrid(bool cull, bool clip, const D3DXPLANE& plane);
};

class CMeshEffect : public CMeshEffectBase {
 public:
  // Called when the lifetime is over: true keeps the task alive (with its last values).
  using EndCallback = bool (*)(CMeshEffect* effect);

  CMeshEffect(const EffectMeshDesc& desc, float lifetime, int32_t layer);
  bool Update(float dt) override;
  // Culls back faces, and clips at the plane when the clip flag is set.
  bool Draw() override;

  uint8_t m_Clip = 0;
  D3DXPLANE m_ClipPlane{0, 0, 0, 0};
  EndCallback m_pEndCallback = nullptr;
  void* m_pEndUser = nullptr;
};

class CMeshEffectPlain : public CMeshEffectBase {
 public:
  // The rotation starts at 0 whatever the descriptor holds; its track starts from the
  // descriptor's.
  CMeshEffectPlain(const EffectMeshDesc& desc, float lifetime, int32_t layer);
  bool Update(float dt) override;
  bool Draw() override;
};

// A full sphere (16 x 16) on layer 2 facing the camera, its texture scrolling, transparent at
// the poles' rims: name null is "effect06".
CMeshEffect* CreateFacingDome(const char* textureName, float lifetime, const D3DXVECTOR3* position, float scale,
                              uint32_t color, const EffectRect* rect);
CMeshEffect* CreateFacingDome3s(const char* textureName, const D3DXVECTOR3* position, float scale, uint32_t color,
                                const EffectRect* rect);
// A full sphere of 7 x 5 cells, texture rectangle (0, 0, 2, 3).
CMeshEffect* CreateSphereEffect(float lifetime, const D3DXVECTOR3* position, float scaleXZ, float scaleY,
                                uint32_t color, const char* textureName, int32_t layer);
// count sprites thrown up and out around the position, a quarter of the picture each. Answers
// the last sprite's success: true with count 0.
bool CreateDebrisBurst(const char* textureName, const D3DXVECTOR3* position, float radius, float speed, float size,
                       uint32_t color, int32_t layer, uint32_t count);
