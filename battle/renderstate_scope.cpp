/*
 * Sets one Direct3D render state when constructed and puts its earlier value back when destroyed.
 * state_ stays 0 when there is no device or the device cannot report the state, and the destructor
 * then does nothing.
 */
#include "battle/renderstate_scope.h"

#include "device/d3d_application.h"
#include "platform/d3d9/d3d9.h"

RENDERSTATE_SCOPE::RENDERSTATE_SCOPE(const RENDERSTATE_VALUE& setting) {
  IDirect3DDevice9* device = D3D_GetDevice();
  DWORD previous = 0;
  if (!device || FAILED(device->GetRenderState((D3DRENDERSTATETYPE)setting.state, &previous))) return;
  state_ = setting.state;
  previous_ = previous;
  device->SetRenderState((D3DRENDERSTATETYPE)setting.state, setting.value);
}

RENDERSTATE_SCOPE::~RENDERSTATE_SCOPE() {
  if (state_ == 0) return;
  if (IDirect3DDevice9* device = D3D_GetDevice()) device->SetRenderState((D3DRENDERSTATETYPE)state_, previous_);
}
