// D3DMesh: the program's mesh container, a D3DXMESHCONTAINER with a reference count, one
// texture (and one second texture) per material, user data of other modules and, for skinned
// meshes, the source mesh, the drawn copy's attribute table and the bone matrices. Every live
// container stands in g_D3DMeshList (creation order).
#pragma once
#include <list>

#include "platform/d3dx9/mesh.h"

class D3DTexture;
class D3DObject;

class D3DMesh : public D3DXMESHCONTAINER {
 public:
  D3DMesh();
  // Releases the meshes, textures and skin information and frees every array (see mesh.cpp).
  ~D3DMesh();
  D3DMesh(const D3DMesh&) = delete;
  D3DMesh& operator=(const D3DMesh&) = delete;

  ULONG AddRef();
  // Deletes the container when the count reaches 0; returns the remaining count.
  ULONG Release();
  HRESULT SetName(const char* name);
  // Copies the name (or file path) into buffer when both exist; returns it or null.
  const char* GetName(char* buffer);
  const char* GetFilePath(char* buffer);
  // Loads a mesh file by itself (mesh data type 1) with its materials and textures.
  HRESULT Load(const char* path, DWORD options);
  // Copies the materials (ambient = diffuse, texture names cleared) and takes their textures
  // from the folder of path (or of the container's own file path).
  HRESULT LoadMaterials(const char* path, const D3DXMATERIAL* materials);
  // Replaces the drawn mesh of a skinned container by a copy of the source mesh and takes its
  // attribute table; grows the object's bone-matrix workspace.
  HRESULT GenerateSkinnedMesh(D3DObject* object);
  // Draws the subsets the render mode selects: 1 those whose texture file name does not begin
  // with "@" (and those without texture), 2 only those that do, any other mode all.
  HRESULT Draw(int mode);
  // "Mesh", "PMesh", "Patch" or "Unknown" for the mesh data type.
  const char* GetTypeName() const;

  // Fields after those of D3DXMESHCONTAINER, in order.
  ULONG m_RefCount;
  char* m_pFilePath;                   // only for a mesh loaded by itself
  D3DTexture** m_ppTextures;           // one per material, null where there is none
  D3DTexture** m_ppTextures2;          // filled by other modules; released with the container
  void* m_pUserData;                   // filled by other modules; freed with the container
  void (*m_pfnFreeUserData)(void*);    // how m_pUserData is freed (free() when null)
  ID3DXMesh* m_pSourceMesh;            // skinned containers: the mesh as loaded
  DWORD m_AttributeCount;
  D3DXATTRIBUTERANGE* m_pAttributeTable;  // skinned containers: the drawn mesh's table
  D3DXMATRIX** m_ppBoneMatrixPtrs;     // per bone: the combined matrix of its frame (null: missing)
  D3DXMATRIX* m_pBoneOffsets;          // per bone
};

extern std::list<D3DMesh*> g_D3DMeshList;

// A new container in *out (handed out even when loading fails) loaded from path.
HRESULT D3D_CreateMesh(const char* path, D3DMesh** out, DWORD options);
