// Internals of the D3DX mesh library shared by its sources (not part of the D3DX interface).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3dx9/mesh.h"

namespace d3dxmesh {

// Where each component of a flexible vertex format lies (byte offsets, -1 when absent).
struct FvfLayout {
  bool valid = true;
  DWORD posKind = 0;  // the position bits of the format (0: none)
  UINT posBytes = 0;
  int normal = -1, psize = -1, diffuse = -1, specular = -1;
  int texCount = 0;
  int tex[8] = {};
  int texFloats[8] = {};
  UINT stride = 0;
};
FvfLayout Layout(DWORD fvf);
// One vertex converted between layouts (see the CloneMeshFVF rule in mesh.h).
void ConvertVertex(const FvfLayout& from, const uint8_t* src, const FvfLayout& to, uint8_t* dst);

// D3DXCreateMeshFVF that also makes meshes without faces or vertices (loaded files).
HRESULT D3DXCreateMeshFVFAllowEmpty(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                                    IDirect3DDevice9* device, ID3DXMesh** mesh);
// Direct access to a mesh made by this library. After writing vertices or indices call
// MeshTouch so that device buffers upload them again.
uint8_t* MeshVertices(ID3DXMesh* mesh);
uint16_t* MeshIndices(ID3DXMesh* mesh);
DWORD* MeshAttributes(ID3DXMesh* mesh);
void MeshSetTable(ID3DXMesh* mesh, const std::vector<D3DXATTRIBUTERANGE>& table);
void MeshTouch(ID3DXMesh* mesh);

std::vector<DWORD> PointReps(const uint8_t* vertices, UINT stride, DWORD count, float epsilon);
void MakeAdjacency(const uint8_t* vertices, UINT stride, DWORD vertexCount, const uint16_t* indices, DWORD faces,
                   float epsilon, DWORD* adjacency);

}  // namespace d3dxmesh
