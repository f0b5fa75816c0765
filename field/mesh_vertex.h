// Free functions over D3DX meshes and the device layer's mesh containers: vertex components in
// flat arrays, placing a mesh with a matrix, merging two meshes with welding, and the vertices,
// centre, box and capsule of one material of a container. All answer an HRESULT; a negative
// value is the failure of the mesh call that failed.
//
// A mesh kept in memory (made without a device) has no device to hand out; its copies are then
// kept in memory too, so these functions work without a window.
#pragma once
#include <cstdint>
#include <set>

#include "engine/rawarray.h"
#include "platform/d3dx9/math.h"
#include "platform/d3dx9/mesh.h"

class D3DMesh;

// One element per vertex of the mesh's component f (D3DFVF_XYZ or D3DFVF_NORMAL: vectors;
// D3DFVF_DIFFUSE: 32-bit words). A mesh without the component answers 0 with out empty.
HRESULT MESH_GetVertexFVF(ID3DXMesh* mesh, DWORD f, RAWARRAY<D3DXVECTOR3>* out);
HRESULT MESH_GetVertexFVF(ID3DXMesh* mesh, DWORD f, RAWARRAY<uint32_t>* out);
// Every position := position × m (as a point).
HRESULT MESH_TransformVertices(ID3DXMesh* mesh, const D3DXMATRIX* m);
// A copy with another vertex format (the mesh's own options, its device).
HRESULT MESH_CloneFVF(ID3DXMesh** out, ID3DXMesh* mesh, DWORD fvf);
// A new mesh holding a and then b (b's attribute ids raised by attributeOffset), with vertices
// closer than weld distance welded.
HRESULT MESH_Merge(ID3DXMesh** out, DWORD options, float weld, ID3DXMesh* a, DWORD attributeOffset, ID3DXMesh* b);

// The vertices of the faces of the container's attribute ranges with that id.
HRESULT MESH_CollectSubsetVertices(D3DMesh* container, DWORD id, std::set<uint16_t>* out);
// The same, ascending, as a list.
HRESULT MESH_GetSubsetVertices(D3DMesh* container, DWORD id, RAWARRAY<uint16_t>* list);
// The mean position of the listed vertices ((0, 0, 0) for none).
HRESULT MESH_GetSubsetCentre(D3DMesh* container, DWORD id, const RAWARRAY<uint16_t>& list, D3DXVECTOR3* centre);
// The box of the listed vertices round the centre (low = high = centre for none).
HRESULT MESH_GetSubsetBox(D3DMesh* container, DWORD id, const RAWARRAY<uint16_t>& list, const D3DXVECTOR3& centre,
                          D3DXVECTOR3* low, D3DXVECTOR3* high);
// A capsule fitted to the listed vertices: two end points and two radii. A list with no vertex
// on one side of the centre along the chosen axis gives the box instead (its two corners, radii
// 0).
HRESULT MESH_GetSubsetCapsule(D3DMesh* container, DWORD id, const RAWARRAY<uint16_t>& list, const D3DXVECTOR3& centre,
                              D3DXVECTOR3* a, D3DXVECTOR3* b, float* ra, float* rb);
