// SCENE_ENVIRONMENT: everything about a 3D scene that is not geometry: the orbit camera, the
// perspective projection, the one directional light, the ambient colour, the fog and the sky
// plane that water reflects. One global instance belongs to the field (GetSceneEnvironment);
// every scene base holds one of its own. The apply operations push it onto the device of
// g_D3DApplication; the setters only store.
//
// Also the two texture-filter helpers of the map draw: filter levels 0 point, 1 linear, n >= 2
// anisotropic with maximum anisotropy 2^(n-1).
#pragma once
#include <cstdint>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"

// An orbit camera: target point, yaw, pitch (radians) and distance.
struct CAMERA_RECORD {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float yaw = 0.0f;
  float pitch = 0.0f;
  float distance = 0.0f;

  CAMERA_RECORD() = default;
  CAMERA_RECORD(const D3DXVECTOR3& target, float yaw_, float pitch_, float distance_)
      : x(target.x), y(target.y), z(target.z), yaw(yaw_), pitch(pitch_), distance(distance_) {}
};
static_assert(sizeof(CAMERA_RECORD) == 24);

// The background part: the sky plane over the water and the stored second layer.
struct SKY_SETTINGS {
  float halfWidth = 1000.0f;   // the plane spans -halfWidth..+halfWidth along X
  float height = 100.0f;       // above the water plane
  float halfDepth = 1000.0f;   // -halfDepth..+halfDepth along Z
  float repeat = 9.0f;         // texture coordinates run from the scroll offset to offset + repeat
  float scroll[2] = {0.0f, 0.0f};       // general scroll vector
  float skyScroll[2] = {0.0f, 0.0f};    // sky texture scroll, texture units per second
  float layerScroll[2] = {0.0f, 0.0f};  // second layer scroll
  int32_t layerAlpha = 255;
  std::string skyTexture;    // file name with extension, in the map folder
  std::string layerTexture;
};

// Field of view (radians), width / height, near and far plane.
struct PROJECTION_RECORD {
  float fov;
  float aspect;
  float zNear;
  float zFar;
};

class SCENE_ENVIRONMENT {
 public:
  SCENE_ENVIRONMENT();

  void SetCamera(const CAMERA_RECORD& camera) { m_Camera = camera; }
  CAMERA_RECORD* GetCamera() { return &m_Camera; }
  void SetProjection(const PROJECTION_RECORD& projection) { m_Projection = projection; }
  const PROJECTION_RECORD& GetProjection() const { return m_Projection; }
  void SetLightEnable(int32_t enable) { m_LightEnable = enable; }
  int32_t GetLightEnable() const { return m_LightEnable; }
  void SetLight(const D3DLIGHT9& light) { m_Light = light; }
  D3DLIGHT9* GetLight() { return &m_Light; }
  void SetAmbient(D3DCOLOR ambient) { m_Ambient = ambient; }
  D3DCOLOR GetAmbient() const { return m_Ambient; }
  void SetFogEnable(int32_t enable) { m_FogEnable = enable; }
  int32_t GetFogEnable() const { return m_FogEnable; }
  void SetFogColor(D3DCOLOR color) { m_FogColor = color; }
  D3DCOLOR GetFogColor() const { return m_FogColor; }
  void SetFogRange(float start, float end) {
    m_FogStart = start;
    m_FogEnd = end;
  }
  float GetFogStart() const { return m_FogStart; }
  float GetFogEnd() const { return m_FogEnd; }
  void SetScroll(float u, float v) {
    m_Sky.scroll[0] = u;
    m_Sky.scroll[1] = v;
  }
  void SetSkyScroll(float u, float v) {
    m_Sky.skyScroll[0] = u;
    m_Sky.skyScroll[1] = v;
  }
  void SetLayerScroll(float u, float v) {
    m_Sky.layerScroll[0] = u;
    m_Sky.layerScroll[1] = v;
  }
  void SetLayerAlpha(int32_t alpha) { m_Sky.layerAlpha = alpha; }
  // A null name empties it.
  void SetSkyTexture(const char* name) { m_Sky.skyTexture = name ? name : ""; }
  void SetLayerTexture(const char* name) { m_Sky.layerTexture = name ? name : ""; }
  // The sky texture name, or null when it is empty.
  const char* GetSkyTexture() const { return m_Sky.skyTexture.empty() ? nullptr : m_Sky.skyTexture.c_str(); }
  const SKY_SETTINGS& GetSky() const { return m_Sky; }
  SKY_SETTINGS* GetSkySettings() { return &m_Sky; }

  // View matrix from the camera: the eye orbits the target (pitch 0 looks along +Z from behind
  // it, a positive pitch raises the eye, yaw turns it about the vertical through the target).
  void ApplyView() const;
  void ApplyProjection() const;
  // Lighting on or off; when on, light 0 is set and switched on.
  void ApplyLight() const;
  void ApplyAmbient() const;
  // Linear range fog; vertex fog, or per-pixel table fog on a device that refuses vertex fog.
  void ApplyFog() const;
  // View, projection, light, ambient and fog, in this order.
  void Apply() const;

  // Fields, in order.
  SKY_SETTINGS m_Sky;
  CAMERA_RECORD m_Camera;
  PROJECTION_RECORD m_Projection;
  int32_t m_LightEnable;
  D3DLIGHT9 m_Light;
  D3DCOLOR m_Ambient;
  int32_t m_FogEnable;
  D3DCOLOR m_FogColor;
  float m_FogStart;
  float m_FogEnd;
};

// The field's instance, alive for the whole run.
SCENE_ENVIRONMENT* GetSceneEnvironment();
// Light on, black ambient, fog off and black, the three scroll vectors zero; camera, projection,
// light record, fog range, texture names and layer alpha keep their values. Runs when the field
// ends and when a battle ends.
void ResetSceneEnvironment();

// Filter level to filter type; maxAnisotropy receives 1, or 2^(level-1) for anisotropic levels.
D3DTEXTUREFILTERTYPE FilterLevelToType(uint32_t level, DWORD* maxAnisotropy);
// MINFILTER, MAGFILTER and MAXANISOTROPY (the larger of the two) for sampler stages first..last.
void SetTextureFilter(DWORD firstStage, DWORD lastStage, uint32_t minLevel, uint32_t magLevel);
