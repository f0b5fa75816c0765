// Scoped guards of single device settings: each remembers one setting when it is begun, sets a
// new value, and puts the remembered value back when it is ended or destroyed. The effect
// render pass and the sprite batches change the device only through them, so that the scene
// finds the device as it left it.
//
// Begin reads the current value first; when the read fails the guard stays empty, sets nothing
// and answers D3DERR_INVALIDCALL. Set changes the value again and keeps the remembered one.
// End restores at once (D3DERR_INVALIDCALL when empty). Guards that remember a texture, a
// vertex buffer or an index buffer hold a reference to it until they restore.
#pragma once
#include "platform/d3d9/d3d9.h"

class EffectStateGuard {
 public:
  enum Kind { kNone, kRenderState, kSamplerState, kStageState, kTexture, kIndices, kStream };

  EffectStateGuard() = default;
  ~EffectStateGuard() { End(); }
  EffectStateGuard(const EffectStateGuard&) = delete;
  EffectStateGuard& operator=(const EffectStateGuard&) = delete;

  HRESULT BeginRenderState(D3DRENDERSTATETYPE state, DWORD value);
  HRESULT BeginSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
  HRESULT BeginStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  HRESULT BeginTexture(DWORD stage, IDirect3DBaseTexture9* texture);
  HRESULT BeginIndices(IDirect3DIndexBuffer9* indices);
  HRESULT BeginStream(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);

  // A new value for a render, sampler or stage state guard (the value argument), a texture
  // guard (texture); D3DERR_INVALIDCALL when empty or of another kind.
  HRESULT Set(DWORD value);
  HRESULT SetTexture(IDirect3DBaseTexture9* texture);

  HRESULT End();
  bool IsEmpty() const { return m_Kind == kNone; }

 private:
  Kind m_Kind = kNone;
  IDirect3DDevice9* m_pDevice = nullptr;
  DWORD m_Index = 0;  // state, sampler, stage or stream
  DWORD m_Type = 0;   // sampler or stage state type
  DWORD m_Value = 0;  // remembered value, or offset of a stream
  UINT m_Stride = 0;
  IDirect3DBaseTexture9* m_pTexture = nullptr;
  IDirect3DIndexBuffer9* m_pIndices = nullptr;
  IDirect3DVertexBuffer9* m_pBuffer = nullptr;
};
