// RENDERSTATE: a scene's blend-mode holder. It remembers which blend mode the device is in and
// writes the three blend render states only when the mode changes; it also knows the device's
// fog, so that mode 3 (which darkens the destination) can swap the fog colour for its negative.
// Code that sets blend states behind its back calls InvalidateBlendMode afterwards.
//
// LIGHTSTATE: a scene's ambient colour, lights and fog kept as records, applied to the device,
// with the device's ambient colour and fog saved and restored around the scene.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"
#include "sprite/bbrender_param.h"

// The mode that leaves the device's blending undetermined.
constexpr int32_t kBlendModeUnknown = 6;

struct BLEND_MODE_ENTRY {
  uint32_t enable;     // D3DRS_ALPHABLENDENABLE
  uint32_t srcBlend;   // D3DRS_SRCBLEND
  uint32_t destBlend;  // D3DRS_DESTBLEND
};
// Modes 0 to 5: 0, 1 and 4 ordinary alpha blending, 2 additive, 3 darkening by the source
// colour, 5 the source times the inverse of the destination.
const BLEND_MODE_ENTRY* GetBlendModeTable();

class RENDERSTATE {
 public:
  RENDERSTATE() = default;
  virtual ~RENDERSTATE() = default;

  // Reads the device's fog; the blend mode becomes undetermined.
  void Begin();
  void InvalidateBlendMode() { m_BlendMode = kBlendModeUnknown; }
  // False for a mode outside 0 to 5. fogAware: entering or leaving mode 3 swaps the fog colour.
  bool SetBlendMode(int32_t mode, bool fogAware);
  int32_t GetBlendMode() const { return m_BlendMode; }
  const BBFogState& GetFog() const { return m_Fog; }

 private:
  int32_t m_BlendMode = kBlendModeUnknown;
  BBFogState m_Fog;
};

class LIGHTSTATE {
 public:
  // The eight fog states in this order: FOGENABLE, RANGEFOGENABLE, FOGCOLOR, FOGTABLEMODE,
  // FOGVERTEXMODE, FOGSTART, FOGEND, FOGDENSITY (floats as their bits).
  struct FOG_RECORD {
    uint32_t values[8];
    FOG_RECORD();
  };
  struct LIGHT_ENTRY {
    bool used = false;
    bool enabled = false;
    D3DLIGHT9 light{};
    // Reads the device's light index.
    void Capture(uint32_t index);
    // Sets and enables the light when used and enabled, else disables it.
    bool Apply(uint32_t index) const;
  };
  struct LIGHT_SET {
    D3DCOLOR ambient = 0xFFFFFFFFu;
    std::vector<LIGHT_ENTRY> lights;
    FOG_RECORD fog;
  };

  LIGHTSTATE();
  explicit LIGHTSTATE(D3DCOLOR ambient);
  LIGHTSTATE(D3DCOLOR ambient, const FOG_RECORD& fog);
  virtual ~LIGHTSTATE();
  LIGHTSTATE(const LIGHTSTATE&) = delete;
  LIGHTSTATE& operator=(const LIGHTSTATE&) = delete;

  bool SetLight(int index, const D3DLIGHT9& light);
  bool SetDirectionalLight(int index, const D3DXVECTOR3& direction, int r, int g, int b);
  bool GetLight(int index, D3DLIGHT9& out) const;
  bool IsLightEnabled(int index) const;
  bool EnableLight(int index, bool on);
  bool RemoveLight(int index);
  // Linear fog of the kind the device can do; answers whether fog is on.
  bool SetFog(D3DCOLOR colour, float start, float end, bool enable);
  void Apply();
  bool Save();
  bool Restore();

  const LIGHT_SET& GetCurrent() const { return m_Current; }
  const LIGHT_SET& GetSaved() const { return m_SavedSet; }
  bool IsSaved() const { return m_Saved; }

 private:
  bool m_Saved = false;
  LIGHT_SET m_Current;
  LIGHT_SET m_SavedSet;
};
