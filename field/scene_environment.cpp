/*
 * Stores the scene's camera, projection, light, ambient and fog, and writes them to the device
 * only when an Apply call runs; each Apply step returns at once when there is no application or
 * device. The field's instance is a function-local static built on the first GetSceneEnvironment
 * call, and ResetSceneEnvironment puts part of it back to start values through the setters. The
 * filter helpers turn levels into sampler states for a range of stages.
 */
#include "field/scene_environment.h"

#include <cstring>

#include "device/d3d_application.h"

namespace {
// Start values of each new environment; the camera targets the origin with yaw 0.
constexpr float kDefaultPitch = 0.34906587f;  // 20 degrees
constexpr float kDefaultDistance = 240.0f;
constexpr float kDefaultFov = 0.19634955f;    // pi / 16
constexpr float kDefaultAspect = 1.3333334f;
constexpr float kDefaultNear = 1.0f;
constexpr float kDefaultFar = 2000.0f;
constexpr float kDefaultLightLevel = 0.7f;

// The fog start and end render states take the float's bits in a DWORD; a value cast would turn
// 0.5 into 0.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

IDirect3DDevice9* Device() { return g_D3DApplication ? g_D3DApplication->m_pDevice : nullptr; }
}  // namespace

SCENE_ENVIRONMENT::SCENE_ENVIRONMENT()
    : m_Camera(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.0f, kDefaultPitch, kDefaultDistance),
      m_Projection{kDefaultFov, kDefaultAspect, kDefaultNear, kDefaultFar},
      m_LightEnable(1),
      m_Ambient(0xFF000000),
      m_FogEnable(0),
      m_FogColor(0xFF000000),
      m_FogStart(0.0f),
      m_FogEnd(0.0f) {
  // Zeroing first leaves specular, ambient, position, range and attenuation at 0 before the
  // directional fields are set.
  std::memset(&m_Light, 0, sizeof m_Light);
  m_Light.Type = D3DLIGHT_DIRECTIONAL;
  m_Light.Diffuse = {kDefaultLightLevel, kDefaultLightLevel, kDefaultLightLevel, 1.0f};
  // Not normalised: the device normalises light directions itself.
  m_Light.Direction = {1.0f, 1.0f, 1.0f};
}

void SCENE_ENVIRONMENT::ApplyView() const {
  if (!g_D3DApplication) return;
  const CAMERA_RECORD& c = m_Camera;
  D3DXMATRIX m, r;
  // Row vectors: step back by distance, pitch, yaw, then move to the target; the origin through m
  // is the eye. Example: target at the origin, yaw and pitch 0, distance 240 give the eye (0, 0,
  // −240).
  D3DXMatrixTranslation(&m, 0.0f, 0.0f, -c.distance);
  D3DXMatrixRotationX(&r, c.pitch);
  D3DXMatrixMultiply(&m, &m, &r);
  D3DXMatrixRotationY(&r, c.yaw);
  D3DXMatrixMultiply(&m, &m, &r);
  D3DXMatrixTranslation(&r, c.x, c.y, c.z);
  D3DXMatrixMultiply(&m, &m, &r);
  const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 eye;
  D3DXVec3TransformCoord(&eye, &origin, &m);
  const D3DXVECTOR3 target(c.x, c.y, c.z);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  g_D3DApplication->SetCamera(&eye, &target, &up);
}

void SCENE_ENVIRONMENT::ApplyProjection() const {
  if (!g_D3DApplication) return;
  g_D3DApplication->SetProjection(m_Projection.fov, m_Projection.aspect, m_Projection.zNear, m_Projection.zFar);
}

void SCENE_ENVIRONMENT::ApplyLight() const {
  IDirect3DDevice9* dev = Device();
  if (!dev) return;
  // Any non-zero m_LightEnable turns lighting on; LightEnable below receives the same value.
  dev->SetRenderState(D3DRS_LIGHTING, (DWORD)m_LightEnable);
  if (m_LightEnable) {
    dev->SetLight(0, &m_Light);
    dev->LightEnable(0, m_LightEnable);
  }
}

void SCENE_ENVIRONMENT::ApplyAmbient() const {
  IDirect3DDevice9* dev = Device();
  if (!dev) return;
  dev->SetRenderState(D3DRS_AMBIENT, m_Ambient);
}

void SCENE_ENVIRONMENT::ApplyFog() const {
  IDirect3DDevice9* dev = Device();
  if (!dev) return;
  dev->SetRenderState(D3DRS_FOGENABLE, (DWORD)m_FogEnable);
  if (!m_FogEnable) return;
  dev->SetRenderState(D3DRS_FOGCOLOR, m_FogColor);
  // Range fog follows fog enable, so it is on whenever this line runs.
  dev->SetRenderState(D3DRS_RANGEFOGENABLE, (DWORD)m_FogEnable);
  if (FAILED(dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR))) {
    // No vertex fog on this device: per-pixel table fog instead.
    dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  } else {
    dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  }
  dev->SetRenderState(D3DRS_FOGSTART, FloatBits(m_FogStart));
  dev->SetRenderState(D3DRS_FOGEND, FloatBits(m_FogEnd));
}

void SCENE_ENVIRONMENT::Apply() const {
  ApplyView();
  ApplyProjection();
  ApplyLight();
  ApplyAmbient();
  ApplyFog();
}

SCENE_ENVIRONMENT* GetSceneEnvironment() {
  static SCENE_ENVIRONMENT environment;
  return &environment;
}

void ResetSceneEnvironment() {
  SCENE_ENVIRONMENT* env = GetSceneEnvironment();
  env->SetLightEnable(1);
  env->SetAmbient(0xFF000000);
  env->SetFogEnable(0);
  env->SetFogColor(0xFF000000);
  env->SetSkyScroll(0.0f, 0.0f);
  env->SetLayerScroll(0.0f, 0.0f);
  env->SetScroll(0.0f, 0.0f);
}

D3DTEXTUREFILTERTYPE FilterLevelToType(uint32_t level, DWORD* maxAnisotropy) {
  *maxAnisotropy = 1;
  // Example: level 3 gives anisotropic with 2^2 = 4.
  if (level == 0) return D3DTEXF_POINT;
  if (level == 1) return D3DTEXF_LINEAR;
  // 2^(level-1); levels past the width of the word stay at the top bit.
  *maxAnisotropy = level - 1 < 32 ? (DWORD)1u << (level - 1) : 0x80000000u;
  return D3DTEXF_ANISOTROPIC;
}

void SetTextureFilter(DWORD firstStage, DWORD lastStage, uint32_t minLevel, uint32_t magLevel) {
  IDirect3DDevice9* dev = Device();
  if (!dev) return;
  DWORD minAniso = 1, magAniso = 1;
  const D3DTEXTUREFILTERTYPE minType = FilterLevelToType(minLevel, &minAniso);
  const D3DTEXTUREFILTERTYPE magType = FilterLevelToType(magLevel, &magAniso);
  // One MAXANISOTROPY per stage serves both filters, so the larger wins. Example: min level 3
  // gives 4, mag level 1 gives 1, and 4 is set.
  const DWORD aniso = minAniso > magAniso ? minAniso : magAniso;
  // The device has 16 samplers; the bound also keeps a last stage of 0xFFFFFFFF from wrapping.
  for (DWORD stage = firstStage; stage <= lastStage && stage < 16; ++stage) {
    dev->SetSamplerState(stage, D3DSAMP_MINFILTER, minType);
    dev->SetSamplerState(stage, D3DSAMP_MAGFILTER, magType);
    dev->SetSamplerState(stage, D3DSAMP_MAXANISOTROPY, aniso);
  }
}
