// Symbolic names of the result codes the program logs (Direct3D, D3DX, DirectSound,
// DirectInput, DirectShow and the common COM codes), as the log lines print them.
#pragma once
#include "platform/win32/types.h"

// The name of a result code ("D3DERR_DEVICELOST", "E_FAIL", ...); "Unknown" for a code
// without a name. Where several interfaces share one value the common name is given.
const char* DXGetErrorString9A(HRESULT hr);
