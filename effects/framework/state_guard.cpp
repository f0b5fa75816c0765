/*
 * Implements the guard's begin, set and end calls for six kinds of device setting, using the
 * device from D3D_GetDevice. Every Begin first ends whatever the guard held and reads the current
 * value. Only then does it record the kind, device and old value, and it sets the new value last.
 * End dispatches on the kind, writes the remembered value back and empties the guard; the
 * destructor calls it.
 */
#include "effects/framework/state_guard.h"

#include "device/d3d_application.h"

HRESULT EffectStateGuard::BeginRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Ending first means a reused guard restores its earlier setting before taking this one. If the
  // read below then fails, the guard is left empty.
  End();
  IDirect3DDevice9* device = D3D_GetDevice();
  DWORD old = 0;
  if (!device || FAILED(device->GetRenderState(state, &old))) return D3DERR_INVALIDCALL;
  m_Kind = kRenderState;
  m_pDevice = device;
  m_Index = (DWORD)state;
  m_Value = old;
  // SetRenderState's result is returned, but the guard is already armed, so End restores the old
  // value even when this set failed.
  return device->SetRenderState(state, value);
}

HRESULT EffectStateGuard::BeginSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  End();
  IDirect3DDevice9* device = D3D_GetDevice();
  DWORD old = 0;
  if (!device || FAILED(device->GetSamplerState(sampler, type, &old))) return D3DERR_INVALIDCALL;
  m_Kind = kSamplerState;
  m_pDevice = device;
  m_Index = sampler;
  m_Type = (DWORD)type;
  m_Value = old;
  return device->SetSamplerState(sampler, type, value);
}

HRESULT EffectStateGuard::BeginStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  End();
  IDirect3DDevice9* device = D3D_GetDevice();
  DWORD old = 0;
  if (!device || FAILED(device->GetTextureStageState(stage, type, &old))) return D3DERR_INVALIDCALL;
  m_Kind = kStageState;
  m_pDevice = device;
  m_Index = stage;
  m_Type = (DWORD)type;
  m_Value = old;
  return device->SetTextureStageState(stage, type, value);
}

HRESULT EffectStateGuard::BeginTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  End();
  IDirect3DDevice9* device = D3D_GetDevice();
  IDirect3DBaseTexture9* old = nullptr;
  // Under COM rules GetTexture adds a reference to the texture it returns. The guard keeps that
  // reference in m_pTexture until End restores and releases it.
  if (!device || FAILED(device->GetTexture(stage, &old))) return D3DERR_INVALIDCALL;
  m_Kind = kTexture;
  m_pDevice = device;
  m_Index = stage;
  m_pTexture = old;
  return device->SetTexture(stage, texture);
}

HRESULT EffectStateGuard::BeginIndices(IDirect3DIndexBuffer9* indices) {
  End();
  IDirect3DDevice9* device = D3D_GetDevice();
  IDirect3DIndexBuffer9* old = nullptr;
  if (!device || FAILED(device->GetIndices(&old))) return D3DERR_INVALIDCALL;
  m_Kind = kIndices;
  m_pDevice = device;
  m_pIndices = old;
  return device->SetIndices(indices);
}

HRESULT EffectStateGuard::BeginStream(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  End();
  IDirect3DDevice9* device = D3D_GetDevice();
  IDirect3DVertexBuffer9* old = nullptr;
  UINT oldOffset = 0, oldStride = 0;
  if (!device || FAILED(device->GetStreamSource(stream, &old, &oldOffset, &oldStride))) return D3DERR_INVALIDCALL;
  m_Kind = kStream;
  m_pDevice = device;
  m_Index = stream;
  m_pBuffer = old;
  // The old offset shares m_Value with the state values, since a stream guard stores no state
  // value.
  m_Value = oldOffset;
  m_Stride = oldStride;
  return device->SetStreamSource(stream, buffer, offset, stride);
}

HRESULT EffectStateGuard::Set(DWORD value) {
  switch (m_Kind) {
    case kRenderState: return m_pDevice->SetRenderState((D3DRENDERSTATETYPE)m_Index, value);
    case kSamplerState: return m_pDevice->SetSamplerState(m_Index, (D3DSAMPLERSTATETYPE)m_Type, value);
    case kStageState: return m_pDevice->SetTextureStageState(m_Index, (D3DTEXTURESTAGESTATETYPE)m_Type, value);
    // Texture, index and stream guards cannot take a DWORD, and an empty guard has no device, so
    // all of them answer D3DERR_INVALIDCALL.
    default: return D3DERR_INVALIDCALL;
  }
}

HRESULT EffectStateGuard::SetTexture(IDirect3DBaseTexture9* texture) {
  if (m_Kind != kTexture) return D3DERR_INVALIDCALL;
  return m_pDevice->SetTexture(m_Index, texture);
}

HRESULT EffectStateGuard::End() {
  HRESULT hr = D3D_OK;
  switch (m_Kind) {
    // An empty guard returns at once without touching its fields, so the destructor's End on an
    // empty guard does nothing.
    case kNone: return D3DERR_INVALIDCALL;
    case kRenderState: hr = m_pDevice->SetRenderState((D3DRENDERSTATETYPE)m_Index, m_Value); break;
    case kSamplerState: hr = m_pDevice->SetSamplerState(m_Index, (D3DSAMPLERSTATETYPE)m_Type, m_Value); break;
    case kStageState:
      hr = m_pDevice->SetTextureStageState(m_Index, (D3DTEXTURESTAGESTATETYPE)m_Type, m_Value);
      break;
    case kTexture:
      hr = m_pDevice->SetTexture(m_Index, m_pTexture);
      // Release comes only after the old texture is set back, so the device's own reference keeps
      // it alive. A null texture is restored without a release.
      if (m_pTexture) m_pTexture->Release();
      m_pTexture = nullptr;
      break;
    case kIndices:
      hr = m_pDevice->SetIndices(m_pIndices);
      if (m_pIndices) m_pIndices->Release();
      m_pIndices = nullptr;
      break;
    case kStream:
      hr = m_pDevice->SetStreamSource(m_Index, m_pBuffer, m_Value, m_Stride);
      if (m_pBuffer) m_pBuffer->Release();
      m_pBuffer = nullptr;
      break;
  }
  // The guard is emptied even after a failed restore, so a second End or the destructor never
  // restores twice.
  m_Kind = kNone;
  m_pDevice = nullptr;
  return hr;
}
