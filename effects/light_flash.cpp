#include "effects/light_flash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "device/d3d_application.h"

namespace {

constexpr float kPiSquared = 9.8696044f;
constexpr float kTwoPi = 6.2831853f;

}  // namespace

// ---- EffectLight ---------------------------------------------------------------------------

EffectLight::EffectLight() {
  std::memset(&m_Desc, 0, sizeof m_Desc);
  m_Desc.Type = D3DLIGHT_POINT;
  // The largest range the device accepts.
  m_Desc.Range = std::sqrt(std::numeric_limits<float>::max());
  m_Desc.Falloff = 1.0f;
  m_Desc.Attenuation0 = 1.0f;
  m_Applied = m_Desc;
}

bool EffectLight::HoldsSlot(IDirect3DDevice9* device) const {
  D3DLIGHT9 now;
  return m_Slot >= 0 && SUCCEEDED(device->GetLight((DWORD)m_Slot, &now)) &&
         std::memcmp(&now, &m_Applied, sizeof now) == 0;
}

void EffectLight::SetRangeAndAttenuation(float radius, float quadratic) {
  if (m_Desc.Type == D3DLIGHT_DIRECTIONAL) return;
  // Strength falls as 1 / ((2 pi / r^2)(d + q d^2)); a radius of 0 reaches nothing.
  m_Desc.Range = radius * kPiSquared;
  m_Desc.Attenuation0 = 0.0f;
  m_Desc.Attenuation1 = kTwoPi / (radius * radius);
  m_Desc.Attenuation2 = quadratic * m_Desc.Attenuation1;
}

bool EffectLight::Apply() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) {
    m_Slot = -1;
    return false;
  }
  if (m_Slot >= 0 && !HoldsSlot(device)) m_Slot = -1;
  if (m_Slot < 0) {
    // The scene's own lights stand in enabled slots and are passed over.
    const DWORD count = g_D3DApplication->m_Caps.MaxActiveLights;
    for (DWORD i = 0; i < count; ++i) {
      BOOL on = FALSE;
      const HRESULT hr = device->GetLightEnable(i, &on);
      if (hr == D3DERR_INVALIDCALL || (SUCCEEDED(hr) && !on)) {
        m_Slot = (int32_t)i;
        break;
      }
    }
    if (m_Slot < 0) return false;
  }
  if (FAILED(device->SetLight((DWORD)m_Slot, &m_Desc)) || FAILED(device->LightEnable((DWORD)m_Slot, TRUE))) {
    m_Slot = -1;
    return false;
  }
  m_Applied = m_Desc;
  return true;
}

void EffectLight::Release() {
  if (m_Slot < 0) return;
  IDirect3DDevice9* device = D3D_GetDevice();
  if (device && HoldsSlot(device)) device->LightEnable((DWORD)m_Slot, FALSE);
  m_Slot = -1;
}

// ---- CPointLight ---------------------------------------------------------------------------

CPointLight::CPointLight(float fadeIn, const D3DXVECTOR3* position, const D3DXCOLOR* color, float radius)
    : CEffectTask(kEffectLayerControl), m_Radius(radius) {
  SetPosition(position);
  SetColor(color);
  SetFadeIn(fadeIn);
}

CPointLight::~CPointLight() { m_Light.Release(); }

bool CPointLight::Update(float) {
  // A release without a fade-out has nothing left to show: the light went out with it.
  if (m_Releasing && !(m_FadeOut > 0.0f)) return false;
  const float age = m_Elapsed;
  m_Level = 0.0f;
  if (m_FadeOut == 0.0f) {
    // Without a fade-in the light never shines.
    if (m_FadeIn == 0.0f) return true;
    m_Level = std::min(age / m_FadeIn, 1.0f);
  } else {
    if (age > m_FadeOut) return !m_Releasing;
    m_Level = 1.0f - std::min(age / m_FadeOut, 1.0f);
  }
  m_Light.SetRangeAndAttenuation(m_Radius * m_Level, m_Quadratic);
  m_Light.Apply();
  return true;
}

void CPointLight::SetPosition(const D3DXVECTOR3* position) {
  if (position) m_Light.m_Desc.Position = *position;
}

void CPointLight::SetColor(const D3DXCOLOR* color) {
  if (!color) return;
  const D3DCOLORVALUE c{color->r, color->g, color->b, color->a};
  m_Light.m_Desc.Diffuse = c;
  m_Light.m_Desc.Specular = c;
  m_Light.m_Desc.Ambient = c;
}

void CPointLight::SetRadius(float radius, float quadratic) {
  m_Radius = radius;
  m_Quadratic = quadratic;
}

void CPointLight::SetFadeIn(float seconds) {
  m_FadeOut = 0.0f;
  m_FadeIn = seconds;
  m_Elapsed = seconds * m_Level;
}

void CPointLight::SetFadeOut(float seconds) {
  m_FadeOut = seconds;
  m_Elapsed = (1.0f - m_Level) * seconds;
}

void CPointLight::Release(float seconds) {
  SetFadeOut(seconds);
  m_Releasing = 1;
  // A fade-out of 0 reads as "not fading out" to the update: without this the light would
  // climb back to full strength and hold its device slot for good. It goes dark at once and
  // the task ends at its next update.
  if (!(seconds > 0.0f)) {
    m_Level = 0.0f;
    m_Light.Release();
  }
}

// ---- CLightFlash ---------------------------------------------------------------------------

CLightFlash::CLightFlash(float holdEnd, float fadeOut)
    : CEffectTask(kEffectLayerControl), m_HoldEnd(holdEnd), m_FadeOut(fadeOut) {}

bool CLightFlash::Update(float) {
  if (m_Elapsed < m_HoldEnd) return true;
  // The controller's last act: the point light fades out and ends by itself.
  if (m_pLight) m_pLight->Release(m_FadeOut);
  return false;
}

CLightFlash* CreateLightFlash(float fadeIn, float hold, float fadeOut, const D3DXVECTOR3* position,
                              const D3DXCOLOR* color, float radius) {
  CLightFlash* flash = new (std::nothrow) CLightFlash(fadeIn + hold, fadeOut);
  if (!flash) return nullptr;
  CPointLight* light = new (std::nothrow) CPointLight(fadeIn, position, color, radius);
  if (!light) {
    delete flash;
    return nullptr;
  }
  flash->m_pLight = light;
  return flash;
}
