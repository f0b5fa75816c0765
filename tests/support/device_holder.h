// The device holder for drawing tests: made with its headless device on an X8R8G8B8 back
// buffer of the holder's usual size, so that read-back pixels have a known layout.
#pragma once
#include <gtest/gtest.h>

#include "device/d3d_application.h"

// Makes g_D3DApplication and its device with the creation `flags`; use as
// ASSERT_TRUE(StartDeviceHolder(...)).
inline ::testing::AssertionResult StartDeviceHolder(DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING) {
  if (!D3D_CreateApplication()) return ::testing::AssertionFailure() << "D3D_CreateApplication failed";
  D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  const HRESULT hr = g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, flags);
  if (hr != S_OK) return ::testing::AssertionFailure() << "SetDevice answered " << hr;
  return ::testing::AssertionSuccess();
}
