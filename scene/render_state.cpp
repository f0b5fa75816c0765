/*
 * Keeps the device's blending, lights and fog in step with records. RENDERSTATE caches the last
 * blend mode so repeated requests write nothing, and swaps the fog colour when mode 3 is entered
 * or left. LIGHTSTATE edits an in-memory LIGHT_SET through SetLight, EnableLight, SetFog and the
 * like, and writes nothing to the device until Apply. Save reads the device's ambient colour and
 * eight fog states; Restore, also run by the destructor, writes them back and switches off every
 * light slot the record used.
 */
#include "scene/render_state.h"

#include <algorithm>
#include <cstring>

#include "device/d3d_application.h"

namespace {

IDirect3DDevice9* Device() { return D3D_GetDevice(); }

// Fog start, end and density travel as DWORD render states, so the float's bit pattern is copied
// rather than converted; 1.0f is not stored as 1.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof(u));
  return u;
}

// Same order as FOG_RECORD::values, so index i of a record pairs with kFogStates[i] in Apply, Save
// and Restore.
constexpr D3DRENDERSTATETYPE kFogStates[8] = {D3DRS_FOGENABLE,     D3DRS_RANGEFOGENABLE, D3DRS_FOGCOLOR,
                                              D3DRS_FOGTABLEMODE,  D3DRS_FOGVERTEXMODE,  D3DRS_FOGSTART,
                                              D3DRS_FOGEND,        D3DRS_FOGDENSITY};

// max(MaxActiveLights, 1) of the device's capabilities.
DWORD LightSlots() { return std::max<DWORD>(g_D3DApplication->m_Caps.MaxActiveLights, 1); }

}  // namespace

const BLEND_MODE_ENTRY* GetBlendModeTable() {
  // Indexed by mode 0 to 5; SetBlendMode bounds the index before reading, and the unknown mode 6
  // has no row.
  static const BLEND_MODE_ENTRY table[6] = {
      {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},  {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
      {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE},          {TRUE, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
      {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},  {TRUE, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
  };
  return table;
}

// ---------------------------------------------------------------------------------------
// RENDERSTATE

void RENDERSTATE::Begin() {
  m_Fog.Read();
  // An unknown mode forces the next SetBlendMode to write all three blend states, whatever the
  // device was left in.
  m_BlendMode = kBlendModeUnknown;
}

bool RENDERSTATE::SetBlendMode(int32_t mode, bool fogAware) {
  if (mode < 0 || mode > 5) return false;
  IDirect3DDevice9* device = Device();
  if (fogAware && m_Fog.valid && device) {
    // Darkening by the source colour turns fog inside out: the fogged colour must darken too.
    if (mode == 3 && m_BlendMode != 3) {
      device->SetRenderState(D3DRS_FOGCOLOR, m_Fog.negColor);
      device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT | D3DTA_ALPHAREPLICATE);
    } else if (mode != 3 && m_BlendMode == 3) {
      device->SetRenderState(D3DRS_FOGCOLOR, m_Fog.color);
      device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }
  }
  // The fog swap above compares against the old mode, so it must run before m_BlendMode is
  // updated.
  if (m_BlendMode == mode) return true;
  m_BlendMode = mode;
  // Without a device the mode is still recorded, so a later call with the same mode writes
  // nothing.
  if (device) {
    const BLEND_MODE_ENTRY& e = GetBlendModeTable()[mode];
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, e.enable);
    device->SetRenderState(D3DRS_SRCBLEND, e.srcBlend);
    device->SetRenderState(D3DRS_DESTBLEND, e.destBlend);
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// LIGHTSTATE

LIGHTSTATE::FOG_RECORD::FOG_RECORD()
    : values{0, 0, 0xFF000000u, D3DFOG_NONE, D3DFOG_NONE, FloatBits(0.0f), FloatBits(1.0f), FloatBits(1.0f)} {}

void LIGHTSTATE::LIGHT_ENTRY::Capture(uint32_t index) {
  IDirect3DDevice9* device = Device();
  // A failed GetLight leaves the entry unused, and enabled then stays false without asking the
  // device.
  used = device && SUCCEEDED(device->GetLight(index, &light));
  BOOL on = FALSE;
  enabled = used && SUCCEEDED(device->GetLightEnable(index, &on)) && on == TRUE;
}

bool LIGHTSTATE::LIGHT_ENTRY::Apply(uint32_t index) const {
  IDirect3DDevice9* device = Device();
  if (!device) return false;
  // True only when the light was both set and enabled; an unused or disabled entry switches the
  // slot off and reports false.
  if (used && enabled) return SUCCEEDED(device->SetLight(index, &light)) && SUCCEEDED(device->LightEnable(index, TRUE));
  device->LightEnable(index, FALSE);
  return false;
}

LIGHTSTATE::LIGHTSTATE() = default;

LIGHTSTATE::LIGHTSTATE(D3DCOLOR ambient) { m_Current.ambient = ambient; }

LIGHTSTATE::LIGHTSTATE(D3DCOLOR ambient, const FOG_RECORD& fog) {
  m_Current.ambient = ambient;
  m_Current.fog = fog;
}

LIGHTSTATE::~LIGHTSTATE() { Restore(); }

bool LIGHTSTATE::SetLight(int index, const D3DLIGHT9& light) {
  // Indices run from 0 to the device's light count minus one, with at least one slot;
  // MaxActiveLights 8 accepts 0 to 7.
  if (!g_D3DApplication || index < 0 || static_cast<DWORD>(index) >= LightSlots()) return false;
  // The list grows to cover index: SetLight(3) on an empty set adds entries 0 to 3, with 0 to 2
  // left unused.
  if (m_Current.lights.size() < static_cast<size_t>(index) + 1) m_Current.lights.resize(static_cast<size_t>(index) + 1);
  LIGHT_ENTRY& e = m_Current.lights[static_cast<size_t>(index)];
  e.light = light;
  // A new entry is used but not enabled until EnableLight; a replaced one keeps its enabled flag.
  e.used = true;
  return true;
}

bool LIGHTSTATE::SetDirectionalLight(int index, const D3DXVECTOR3& direction, int r, int g, int b) {
  D3DLIGHT9 light;
  std::memset(&light, 0, sizeof(light));
  light.Type = D3DLIGHT_DIRECTIONAL;
  // Byte channels scale to 0..1: 255 gives 1.0 and 128 about 0.502.
  light.Diffuse.r = static_cast<float>(r) / 255.0f;
  light.Diffuse.g = static_cast<float>(g) / 255.0f;
  light.Diffuse.b = static_cast<float>(b) / 255.0f;
  light.Diffuse.a = 0.0f;
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &direction);
  light.Direction = n;
  return SetLight(index, light);
}

bool LIGHTSTATE::GetLight(int index, D3DLIGHT9& out) const {
  if (index < 0 || static_cast<size_t>(index) >= m_Current.lights.size()) return false;
  const LIGHT_ENTRY& e = m_Current.lights[static_cast<size_t>(index)];
  if (!e.used) return false;
  out = e.light;
  return true;
}

bool LIGHTSTATE::IsLightEnabled(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_Current.lights.size()) return false;
  const LIGHT_ENTRY& e = m_Current.lights[static_cast<size_t>(index)];
  return e.used && e.enabled;
}

bool LIGHTSTATE::EnableLight(int index, bool on) {
  if (index < 0 || static_cast<size_t>(index) >= m_Current.lights.size()) return false;
  LIGHT_ENTRY& e = m_Current.lights[static_cast<size_t>(index)];
  // Only a used entry can be switched; RemoveLight clears both flags but keeps the slot and its
  // light data.
  if (!e.used) return false;
  e.enabled = on;
  return true;
}

bool LIGHTSTATE::RemoveLight(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_Current.lights.size()) return false;
  LIGHT_ENTRY& e = m_Current.lights[static_cast<size_t>(index)];
  e.used = false;
  e.enabled = false;
  return true;
}

bool LIGHTSTATE::SetFog(D3DCOLOR colour, float start, float end, bool enable) {
  uint32_t* fog = m_Current.fog.values;
  // Without the application object nothing changes and the current enable state is returned.
  if (!g_D3DApplication) return fog[0] != 0;
  fog[2] = colour;
  fog[5] = FloatBits(start);
  fog[6] = FloatBits(end);
  const DWORD caps = g_D3DApplication->m_Caps.RasterCaps;
  // Vertex fog is preferred over table fog, with exactly one of the two modes linear; a device
  // with neither gets fog off whatever enable asked.
  if (caps & D3DPRASTERCAPS_FOGVERTEX) {
    fog[4] = D3DFOG_LINEAR;
    fog[3] = D3DFOG_NONE;
    fog[0] = enable ? TRUE : FALSE;
  } else if (caps & D3DPRASTERCAPS_FOGTABLE) {
    fog[3] = D3DFOG_LINEAR;
    fog[4] = D3DFOG_NONE;
    fog[0] = enable ? TRUE : FALSE;
  } else {
    fog[0] = FALSE;
  }
  return fog[0] != 0;
}

void LIGHTSTATE::Apply() {
  IDirect3DDevice9* device = Device();
  if (!g_D3DApplication || !device) return;
  device->SetRenderState(D3DRS_AMBIENT, m_Current.ambient);
  // At most 16 slots are touched; slots past the record's list are switched off so no light the
  // record lacks stays on.
  const DWORD n = std::min<DWORD>(LightSlots(), 16);
  const DWORD applied = std::min<DWORD>(n, static_cast<DWORD>(m_Current.lights.size()));
  for (DWORD i = 0; i < applied; ++i) m_Current.lights[i].Apply(i);
  for (DWORD i = applied; i < n; ++i) device->LightEnable(i, FALSE);
  // All eight fog states are written each time; without SetFog they are the defaults: fog off,
  // colour 0xFF000000, start 0, end 1.
  for (int i = 0; i < 8; ++i) device->SetRenderState(kFogStates[i], m_Current.fog.values[i]);
}

bool LIGHTSTATE::Save() {
  IDirect3DDevice9* device = Device();
  // A second Save before Restore fails, so the first saved state is never overwritten. Lights are
  // not saved.
  if (m_Saved || !device) return false;
  // Failed reads fall back to LIGHT_SET's defaults: white ambient and the FOG_RECORD defaults.
  const LIGHT_SET defaults;
  DWORD v = 0;
  m_SavedSet.ambient = SUCCEEDED(device->GetRenderState(D3DRS_AMBIENT, &v)) ? v : defaults.ambient;
  for (int i = 0; i < 8; ++i)
    m_SavedSet.fog.values[i] = SUCCEEDED(device->GetRenderState(kFogStates[i], &v)) ? v : defaults.fog.values[i];
  m_Saved = true;
  return true;
}

bool LIGHTSTATE::Restore() {
  IDirect3DDevice9* device = Device();
  if (!m_Saved || !device) return false;
  device->SetRenderState(D3DRS_AMBIENT, m_SavedSet.ambient);
  // Lights the device had before are not read back; only used slots are switched off, and their
  // flags cleared so a later Apply disables them until EnableLight.
  for (size_t i = 0; i < m_Current.lights.size(); ++i) {
    LIGHT_ENTRY& e = m_Current.lights[i];
    if (!e.used) continue;
    e.enabled = false;
    device->LightEnable(static_cast<DWORD>(i), FALSE);
  }
  for (int i = 0; i < 8; ++i) device->SetRenderState(kFogStates[i], m_SavedSet.fog.values[i]);
  // Clearing the flag lets Save run again and makes the destructor's Restore do nothing after an
  // explicit one.
  m_Saved = false;
  return true;
}
