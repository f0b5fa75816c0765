// Collision floors for the tests, made as memory meshes (no device): positions welded by exact
// position, triangles with a material each, the attribute table one range per run of equal
// materials in face order, and the material records.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/d3dx9/mesh.h"

struct FloorBuilder {
  std::vector<D3DXVECTOR3> positions;
  std::vector<std::array<uint16_t, 3>> faces;
  std::vector<DWORD> attributes;
  std::vector<D3DXMATERIAL> materials;

  // A material by its diffuse colour; answers its index.
  DWORD Material(float r, float g, float b, float a = 1.0f);
  // The index of a vertex at that position (made when new).
  uint16_t Vertex(float x, float y, float z);
  void Tri(DWORD material, uint16_t a, uint16_t b, uint16_t c);
  // A level rectangle facing up: (x0,z0), (x0,z1), (x1,z1) and (x0,z0), (x1,z1), (x1,z0),
  // clockwise seen from above.
  void Rect(DWORD material, float x0, float z0, float x1, float z1, float y);
  // The same rising from y0 at z0 to y1 at z1.
  void Ramp(DWORD material, float x0, float z0, float x1, float z1, float y0, float y1);
  // The mesh (one reference for the caller).
  ID3DXMesh* Mesh() const;
};
