// Present parameters for tests that make a Direct3D device of their own.
#pragma once
#include "platform/d3d9/d3d9.h"

// A windowed X8R8G8B8 back buffer of width x height, discarded on present; the rest zero.
inline D3DPRESENT_PARAMETERS WindowedParams(UINT width, UINT height) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  return pp;
}
