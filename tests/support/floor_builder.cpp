/*
 * Collects positions, faces and per-face materials, then copies them into a system-memory D3DX
 * mesh holding positions only. Vertex welds by exact float equality with a linear search, and Rect
 * and Ramp each add two triangles through Vertex and Tri. Mesh reads the vectors as they stand, so
 * it comes after the last addition.
 */
#include "support/floor_builder.h"

#include <cstring>

DWORD FloorBuilder::Material(float r, float g, float b, float a) {
  D3DXMATERIAL m;
  memset(&m, 0, sizeof(m));
  m.MatD3D.Diffuse = D3DCOLORVALUE{r, g, b, a};
  m.MatD3D.Ambient = m.MatD3D.Diffuse;
  materials.push_back(m);
  // Duplicates are not merged; each call adds a record.
  return (DWORD)materials.size() - 1;
}

uint16_t FloorBuilder::Vertex(float x, float y, float z) {
  for (size_t k = 0; k < positions.size(); ++k)
    if (positions[k].x == x && positions[k].y == y && positions[k].z == z) return (uint16_t)k;
  positions.push_back(D3DXVECTOR3(x, y, z));
  return (uint16_t)(positions.size() - 1);
}

void FloorBuilder::Tri(DWORD material, uint16_t a, uint16_t b, uint16_t c) {
  faces.push_back({a, b, c});
  attributes.push_back(material);
}

void FloorBuilder::Rect(DWORD material, float x0, float z0, float x1, float z1, float y) {
  Ramp(material, x0, z0, x1, z1, y, y);
}

void FloorBuilder::Ramp(DWORD material, float x0, float z0, float x1, float z1, float y0, float y1) {
  // Corners a (x0,y0,z0), b (x0,y1,z1), c (x1,y1,z1), d (x1,y0,z0): the height changes only along
  // z.
  uint16_t a = Vertex(x0, y0, z0), b = Vertex(x0, y1, z1), c = Vertex(x1, y1, z1), d = Vertex(x1, y0, z0);
  Tri(material, a, b, c);
  Tri(material, a, c, d);
}

ID3DXMesh* FloorBuilder::Mesh() const {
  ID3DXMesh* m = nullptr;
  if (FAILED(D3DXCreateMeshFVF((DWORD)faces.size(), (DWORD)positions.size(), D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, nullptr,
                               &m)))
    return nullptr;
  void* p = nullptr;
  m->LockVertexBuffer(0, &p);
  memcpy(p, positions.data(), positions.size() * sizeof(D3DXVECTOR3));
  m->UnlockVertexBuffer();
  m->LockIndexBuffer(0, &p);
  // Six bytes per face: three 16-bit indices, the mesh having been made without the 32-bit index
  // flag.
  memcpy(p, faces.data(), faces.size() * 6);
  m->UnlockIndexBuffer();
  std::vector<D3DXATTRIBUTERANGE> table;
  for (DWORD f = 0; f < faces.size(); ++f) {
    // A range opens whenever a face's material differs from the face before, so attributes 0,0,1,0
    // give three ranges, material 0 twice; each range covers every vertex.
    if (table.empty() || table.back().AttribId != attributes[f])
      table.push_back(D3DXATTRIBUTERANGE{attributes[f], f, 0, 0, (DWORD)positions.size()});
    ++table.back().FaceCount;
  }
  m->SetAttributeTable(table.data(), (DWORD)table.size());
  return m;
}
