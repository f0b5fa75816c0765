// D3DMesh: the mesh container of X-file objects and meshes loaded by themselves.
#include "device/mesh.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/d3d_application.h"
#include "device/object.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/log.h"
#include "platform/d3dx9/image.h"
#include "device/name_text.h"
#include "platform/win32/memory.h"
#include "platform/win32/path.h"

// The constructor appends each container here and the destructor removes it, so the list holds the
// containers not yet destroyed, oldest first.
std::list<D3DMesh*> g_D3DMeshList;

D3DMesh::D3DMesh() {
  Name = nullptr;
  MeshData.Type = D3DXMESHTYPE_MESH;
  MeshData.pMesh = nullptr;
  pMaterials = nullptr;
  pEffects = nullptr;
  NumMaterials = 0;
  pAdjacency = nullptr;
  pSkinInfo = nullptr;
  pNextMeshContainer = nullptr;
  // The creator holds this first reference: one Release with no AddRef deletes the container.
  m_RefCount = 1;
  m_pFilePath = nullptr;
  m_ppTextures = nullptr;
  m_ppTextures2 = nullptr;
  m_pUserData = nullptr;
  m_pfnFreeUserData = nullptr;
  m_pSourceMesh = nullptr;
  m_AttributeCount = 0;
  m_pAttributeTable = nullptr;
  m_ppBoneMatrixPtrs = nullptr;
  m_pBoneOffsets = nullptr;
  g_D3DMeshList.push_back(this);
}

// Both texture arrays are walked with NumMaterials, so that count has to match their length
// whenever they are non-null; user data goes to the registered free function when one is set,
// otherwise to free(), so a module that allocates it differently must set m_pfnFreeUserData.
D3DMesh::~D3DMesh() {
  if (MeshData.pMesh) MeshData.pMesh->Release();
  if (m_pSourceMesh) m_pSourceMesh->Release();
  for (D3DTexture** list : {m_ppTextures, m_ppTextures2}) {
    if (!list) continue;
    for (DWORD k = 0; k < NumMaterials; ++k)
      if (list[k]) list[k]->Release();
  }
  delete[] m_ppTextures;
  delete[] m_ppTextures2;
  if (pSkinInfo) pSkinInfo->Release();
  if (m_pUserData) {
    if (m_pfnFreeUserData) m_pfnFreeUserData(m_pUserData);
    else free(m_pUserData);
  }
  delete[] m_ppBoneMatrixPtrs;
  delete[] m_pBoneOffsets;
  delete[] m_pAttributeTable;
  delete[] pMaterials;
  delete[] pAdjacency;
  delete[] Name;
  delete[] m_pFilePath;
  g_D3DMeshList.remove(this);
}

ULONG D3DMesh::AddRef() { return ++m_RefCount; }

// Ends with delete this, so a container must come from new, as D3D_CreateMesh makes it; once 0 is
// returned the object is gone.
ULONG D3DMesh::Release() {
  ULONG r = --m_RefCount;
  if (r == 0) delete this;
  return r;
}

HRESULT D3DMesh::SetName(const char* name) { return ReplaceText(Name, name); }

const char* D3DMesh::GetName(char* buffer) { return CopyTextOut(Name, buffer); }

const char* D3DMesh::GetFilePath(char* buffer) { return CopyTextOut(m_pFilePath, buffer); }

const char* D3DMesh::GetTypeName() const {
  switch (MeshData.Type) {
    case D3DXMESHTYPE_MESH: return "Mesh";
    case D3DXMESHTYPE_PMESH: return "PMesh";
    case D3DXMESHTYPE_PATCHMESH: return "Patch";
    default: return "Unknown";
  }
}

HRESULT D3DMesh::LoadMaterials(const char* path, const D3DXMATERIAL* materials) {
  // The old arrays go (textures released) before the new ones are made.
  if (m_ppTextures) {
    for (DWORD k = 0; k < NumMaterials; ++k)
      if (m_ppTextures[k]) m_ppTextures[k]->Release();
  }
  delete[] pMaterials;
  delete[] m_ppTextures;
  pMaterials = nullptr;
  m_ppTextures = nullptr;
  // The count comes from NumMaterials, which the caller sets first (Load does); at least one slot
  // is allocated so that zero materials still leave non-null arrays.
  DWORD n = NumMaterials;
  pMaterials = new (std::nothrow) D3DXMATERIAL[n ? n : 1];
  // The trailing () makes every slot null, so a material without a texture reads as null in Draw
  // and in the destructor.
  m_ppTextures = new (std::nothrow) D3DTexture*[n ? n : 1]();
  if (!pMaterials || !m_ppTextures) return E_OUTOFMEMORY;
  const char* base = path ? path : m_pFilePath;
  bool loading = true;
  for (DWORD k = 0; k < n; ++k) {
    pMaterials[k] = materials[k];
    pMaterials[k].MatD3D.Ambient = pMaterials[k].MatD3D.Diffuse;
    // The name points into the caller's buffer (in Load, the material buffer released right
    // after), so it is not kept.
    pMaterials[k].pTextureFilename = nullptr;
    const char* texture = materials[k].pTextureFilename;
    if (!loading || !texture || !texture[0]) continue;
    // Textures lie beside the X file, whatever folder the material names.
    std::string file = base ? base : "";
    // Keeps the base path up to its file name, separator included: base data\model\a.x and texture
    // tex\b.bmp give data\model\b.bmp; with no base at all only b.bmp is left.
    file.resize((size_t)(PathFindFileNameA(file.c_str()) - file.c_str()));
    file += PathFindFileNameA(texture);
    if (FAILED(D3D_CreateTextureFromFile(file.c_str(), &m_ppTextures[k], 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                         D3DX_FILTER_NONE))) {
      // A texture that cannot be loaded leaves this material and the later ones without.
      if (m_ppTextures[k]) m_ppTextures[k]->Release();
      m_ppTextures[k] = nullptr;
      loading = false;
    }
  }
  // Texture failures are not reported; only a failed allocation fails the call.
  return S_OK;
}

HRESULT D3DMesh::Load(const char* path, DWORD options) {
  uint32_t size = 0;
  // A null path or an unread file leaves hr at E_FAIL and changes nothing in the container.
  void* data = path ? LoadFile(path, &size, 0) : nullptr;
  HRESULT hr = E_FAIL;
  if (data) {
    delete[] m_pFilePath;
    // The file path is replaced as soon as the file is read, even when parsing fails below.
    m_pFilePath = CopyText(path);
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    ID3DXMesh* mesh = nullptr;
    // Adjacency and effect instances are not requested, so pAdjacency and pEffects keep what they
    // held.
    hr = D3DXLoadMeshFromXInMemory(data, size, options, D3D_GetDevice(), nullptr, &materials, nullptr, &count, &mesh);
    if (SUCCEEDED(hr)) {
      if (MeshData.pMesh) MeshData.pMesh->Release();
      MeshData.Type = D3DXMESHTYPE_MESH;
      MeshData.pMesh = mesh;
      NumMaterials = count;
      hr = LoadMaterials(path,
                         materials ? static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr);
      // A container that already has a name keeps it; otherwise data\model\a.x is named a.x.
      if (SUCCEEDED(hr) && !Name) hr = SetName(PathFindFileNameA(path));
    }
    if (materials) materials->Release();
    LocalFree(data);
  }
  return D3D_LogFailure("D3DMesh::Load", hr);
}

// Containers without skin information return S_OK untouched; without a source mesh the result is
// E_FAIL and the drawn mesh stays. The attribute table is asked for twice, once for its length and
// once to fill it.
HRESULT D3DMesh::GenerateSkinnedMesh(D3DObject* object) {
  if (!pSkinInfo) return S_OK;
  HRESULT hr = E_FAIL;
  if (m_pSourceMesh) {
    if (MeshData.pMesh) MeshData.pMesh->Release();
    // Cleared before cloning so that a failed clone leaves null rather than a released pointer,
    // and Draw then fails at once.
    MeshData.pMesh = nullptr;
    hr = m_pSourceMesh->CloneMeshFVF(D3DXMESH_MANAGED, m_pSourceMesh->GetFVF(), D3D_GetDevice(), &MeshData.pMesh);
  }
  if (SUCCEEDED(hr)) {
    DWORD count = 0;
    hr = MeshData.pMesh->GetAttributeTable(nullptr, &count);
    if (SUCCEEDED(hr)) {
      delete[] m_pAttributeTable;
      // Zero until the new table is filled, so a failed query leaves Draw with no skinned subsets
      // to draw.
      m_AttributeCount = 0;
      m_pAttributeTable = new (std::nothrow) D3DXATTRIBUTERANGE[count ? count : 1];
      if (!m_pAttributeTable) hr = E_OUTOFMEMORY;
      else hr = MeshData.pMesh->GetAttributeTable(m_pAttributeTable, &count);
      if (SUCCEEDED(hr)) m_AttributeCount = count;
    }
  }
  if (SUCCEEDED(hr)) hr = object->ReserveBoneMatrices(pSkinInfo->GetNumBones());
  return D3D_LogFailure("D3DMesh::GenerateSkinnedMesh", hr);
}

HRESULT D3DMesh::Draw(int mode) {
  if (!MeshData.pMesh || !g_D3DApplication || !g_D3DApplication->m_pDevice) return D3D_LogFailure("D3DMesh::Draw", E_FAIL);
  IDirect3DDevice9* device = g_D3DApplication->m_pDevice;
  bool skinned = pSkinInfo != nullptr;
  DWORD subsets = skinned ? m_AttributeCount : NumMaterials;
  HRESULT hr = S_OK;
  for (DWORD k = 0; k < subsets && SUCCEEDED(hr); ++k) {
    // A plain mesh draws subset k with material k; a skinned one draws each attribute range, whose
    // AttribId indexes both the subset and the material.
    DWORD a = skinned ? m_pAttributeTable[k].AttribId : k;
    if (a >= NumMaterials) continue;  // a subset without a material record is not drawn
    D3DTexture* texture = m_ppTextures ? m_ppTextures[a] : nullptr;
    // Only the texture's bare file name is tested: data\fx\@glow.bmp gives @glow.bmp, so mode 1
    // skips that subset and mode 2 draws it.
    const char* file = texture && texture->GetFilePath() ? PathFindFileNameA(texture->GetFilePath()) : "";
    bool special = file[0] == '@';
    if ((mode == 1 && special) || (mode == 2 && !special)) continue;
    hr = device->SetMaterial(&pMaterials[a].MatD3D);
    if (SUCCEEDED(hr)) hr = g_D3DApplication->D3D_SetTexture(0, texture);
    if (SUCCEEDED(hr)) hr = MeshData.pMesh->DrawSubset(a);
  }
  return D3D_LogFailure("D3DMesh::Draw", hr);
}

HRESULT D3D_CreateMesh(const char* path, D3DMesh** out, DWORD options) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) D3DMesh();
  if (!*out) return E_OUTOFMEMORY;
  return (*out)->Load(path, options);
}
