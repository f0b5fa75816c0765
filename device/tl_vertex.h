// The pre-transformed vertex of all 2D drawing: screen position with reciprocal w, colour and
// one pair of texture coordinates (28 bytes, FVF D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1).
#pragma once
#include <cstdint>

#define TLVERTEX_FVF 0x144u

struct TLVertex {
  float x, y, z, rhw;
  uint32_t color;  // D3DCOLOR, ARGB
  float u, v;

  TLVertex() : x(0), y(0), z(0), rhw(1.0f), color(0xFFFFFFFFu), u(0), v(0) {}
  TLVertex(float px, float py, uint32_t c, float tu, float tv)
      : x(px), y(py), z(0), rhw(1.0f), color(c), u(tu), v(tv) {}
  TLVertex(float px, float py, float tu, float tv)
      : x(px), y(py), z(0), rhw(1.0f), color(0xFFFFFFFFu), u(tu), v(tv) {}
};
static_assert(sizeof(TLVertex) == 28, "TLVertex is 28 bytes");
