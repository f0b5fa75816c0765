/*
 * Loads X files into D3DObjects and attaches to each mesh container an array of CXFileMaterial
 * records, one per material, owned through the container's user pointer and free function. Load
 * creates the object, and a prepare walk builds each container's attribute table, second-texture
 * slots and records. It then lets the load callback fill each record and folds the record layers
 * into per-blend maxima. Draw passes select records by the current blend and layer mask:
 * DrawMaterials draws while walking, and DrawMaterialsSorted first collects view-space centres
 * into a reused queue, then sorts and draws. Every walk shares one reused frame stack and the
 * blend, mask, context and queue members set by the public call before it.
 */
#include "field/xfile_model.h"

#include <algorithm>
#include <new>

#include "device/d3d_application.h"
#include "device/mesh.h"
#include "device/object.h"
#include "device/texture.h"
#include "field/mesh_vertex.h"
#include "field/xfile_extend.h"

// The record owns its user data, so deleting a record array also deletes each record's user data.
CXFileMaterial::~CXFileMaterial() { delete userData; }

namespace {

// The container's user pointer holds an array of records when this is its free function.
void FreeMaterialRecords(void* records) { delete[] static_cast<CXFileMaterial*>(records); }

// Arrays made here are recognised by their free function. Containers whose user data came from
// elsewhere yield null and are skipped by drawing, collecting, visiting and clearing.
CXFileMaterial* RecordsOf(D3DMesh* container) {
  return container->m_pfnFreeUserData == FreeMaterialRecords ? static_cast<CXFileMaterial*>(container->m_pUserData)
                                                             : nullptr;
}

// Visits the frames of a hierarchy in the model's order (a frame, its next sibling's subtree,
// then its first child's subtree) without recursion, so that long sibling chains cannot exhaust
// the stack. The stack is the caller's, reused between walks.
template <typename Visit>
HRESULT ForEachFrame(D3DXFRAME* root, std::vector<D3DXFRAME*>* stack, Visit&& visit) {
  stack->clear();
  if (root) stack->push_back(root);
  while (!stack->empty()) {
    D3DXFRAME* frame = stack->back();
    stack->pop_back();
    const HRESULT hr = visit(frame);
    // Any result other than S_OK, including S_FALSE, ends the walk and is returned.
    if (hr != S_OK) return hr;
    // The child is pushed before the sibling, so the sibling pops first and its whole subtree is
    // visited before the child's.
    if (frame->pFrameFirstChild) stack->push_back(frame->pFrameFirstChild);
    if (frame->pFrameSibling) stack->push_back(frame->pFrameSibling);
  }
  return S_OK;
}

}  // namespace

// Material and texture are set only for an index below NumMaterials; otherwise stage 0 gets no
// texture, but the subset is drawn anyway.
HRESULT XFileMaterial_DrawDefault(D3DMesh* container, const CXFileMaterial* material) {
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice || !container->MeshData.pMesh) return E_FAIL;
  const uint32_t i = material->index;
  if (container->pMaterials && i < container->NumMaterials)
    g_D3DApplication->m_pDevice->SetMaterial(&container->pMaterials[i].MatD3D);
  g_D3DApplication->D3D_SetTexture(0, container->m_ppTextures && i < container->NumMaterials
                                          ? container->m_ppTextures[i]
                                          : nullptr);
  return container->MeshData.pMesh->DrawSubset(i);
}

// Every blend starts with no layer in use.
CXFileModel::CXFileModel() { std::fill(m_MaxLayer, m_MaxLayer + kBlendCount, kNoLayer); }

CXFileModel::~CXFileModel() { Clear(); }

D3DObject* CXFileModel::GetFile(int index) const {
  return index >= 0 && index < (int)m_Files.size() ? m_Files[index] : nullptr;
}

HRESULT CXFileModel::Load(const char* path, const D3DXMATRIX* world, XFileMaterialCallback callback, void* user) {
  D3DObject* object = nullptr;
  HRESULT hr = D3D_CreateObject(path, &object, D3DXMESH_MANAGED);
  if (FAILED(hr)) {
    // A failed create may still hand back an object, which is released here.
    if (object) object->Release();
    return hr;
  }
  if (!object) return E_FAIL;
  if (world) object->m_World = *world;
  object->Advance(0.0);
  // These persist in members because the prepare walk reads them.
  m_LoadCallback = callback;
  m_Context = user;
  hr = WalkFile(object, kPrepare);
  if (FAILED(hr)) {
    // Its records and their user data go with the object's containers.
    object->Release();
    return hr;
  }
  // A file is added only after a successful prepare; its position here is its file index.
  m_Files.push_back(object);
  return hr;
}

bool CXFileModel::HasAnimeSet(int file) const {
  const D3DObject* object = GetFile(file);
  return object && object->m_pAnimController;
}

HRESULT CXFileModel::SetAnimeByIndex(uint32_t set, double seconds, int file) {
  // The time is set even when the file index is out of range.
  m_Time = seconds;
  D3DObject* object = GetFile(file);
  if (!object) return E_FAIL;
  return object->SetAnimation((UINT)set, seconds);
}

HRESULT CXFileModel::SetAnimeByName(const char* name, double seconds, int file) {
  m_Time = seconds;
  D3DObject* object = GetFile(file);
  if (!object) return E_FAIL;
  return object->SetAnimation(name, seconds);
}

HRESULT CXFileModel::AdvanceTime(double seconds) {
  m_Time += seconds;
  HRESULT first = S_OK;
  // Every file is advanced even after a failure, and the first failure is returned.
  for (D3DObject* object : m_Files) {
    const HRESULT hr = object->Advance(seconds);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

// This stops at the first failure, so later files keep their time while m_Time is already 0.
HRESULT CXFileModel::Reset() {
  m_Time = 0.0;
  for (D3DObject* object : m_Files) {
    const HRESULT hr = object->ResetTime();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

uint32_t CXFileModel::GetMaxLayer(uint32_t blend) const { return blend < (uint32_t)kBlendCount ? m_MaxLayer[blend] : kNoLayer; }

// ---- walks ----------------------------------------------------------------------------------
HRESULT CXFileModel::WalkFile(D3DObject* file, Walk walk) {
  // This holds the last container's result, so a success code other than S_OK from the final
  // container is returned; a failure aborts at once.
  HRESULT last = S_OK;
  const HRESULT hr = ForEachFrame(file->m_pRootFrame, &m_FrameStack, [&](D3DXFRAME* frame) -> HRESULT {
    for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
      D3DMesh* container = static_cast<D3DMesh*>(c);
      HRESULT r = S_OK;
      switch (walk) {
        case kPrepare: r = PrepareContainer(file, frame, container); break;
        case kDraw: r = DrawContainer(file, frame, container); break;
        case kCollect: r = CollectContainer(file, frame, container); break;
      }
      if (FAILED(r)) return r;
      last = r;
    }
    return S_OK;
  });
  return FAILED(hr) ? hr : last;
}

HRESULT CXFileModel::PrepareContainer(D3DObject* file, D3DXFRAME* frame, D3DMesh* container) {
  ID3DXMesh* mesh = container->MeshData.pMesh;
  // The table is built once per container. The first call asks only for the count, and at least
  // one element is allocated even when the count is 0.
  if (!container->m_pAttributeTable && mesh) {
    DWORD count = 0;
    mesh->GetAttributeTable(nullptr, &count);
    D3DXATTRIBUTERANGE* table = new (std::nothrow) D3DXATTRIBUTERANGE[count ? count : 1];
    if (!table) return E_FAIL;
    if (count) mesh->GetAttributeTable(table, &count);
    container->m_pAttributeTable = table;
    container->m_AttributeCount = count;
  }
  const DWORD n = container->NumMaterials;
  // One zeroed second-texture slot per material is created once and kept across prepares.
  if (!container->m_ppTextures2) {
    container->m_ppTextures2 = new (std::nothrow) D3DTexture*[n ? n : 1]();
    if (!container->m_ppTextures2) return E_FAIL;
  }
  // Fresh records replace any earlier user data, which is freed with its own free function or with
  // free().
  CXFileMaterial* records = new (std::nothrow) CXFileMaterial[n ? n : 1];
  if (!records) return E_FAIL;
  if (container->m_pUserData) {
    if (container->m_pfnFreeUserData) container->m_pfnFreeUserData(container->m_pUserData);
    else free(container->m_pUserData);
  }
  container->m_pUserData = records;
  container->m_pfnFreeUserData = FreeMaterialRecords;
  HRESULT result = S_OK;
  // Without a callback, the records keep blend 0, layer 0 and no draw routine.
  if (m_LoadCallback) {
    file->UpdateMeshContainer(static_cast<D3DObjectFrame*>(frame), container);
    for (DWORD i = 0; i < n; ++i) {
      CXFileMaterial& r = records[i];
      r.index = i;
      MESH_GetSubsetVertices(container, i, &r.vertices);
      MESH_GetSubsetCentre(container, i, r.vertices, &r.centre);
      // After a failure the records are already attached, so they are freed when Load releases the
      // object.
      result = m_LoadCallback(frame, container, &r, m_Context);
      if (FAILED(result)) return result;
    }
  }
  for (DWORD i = 0; i < n; ++i) {
    const CXFileMaterial& r = records[i];
    // Layers 16 and above count as drawable but are left out of the maximum; for blend 1 with
    // layers 3, 9 and 20, the word becomes 9.
    if (r.layer >= 16 || r.blend >= (uint32_t)kBlendCount) continue;
    uint32_t& word = m_MaxLayer[r.blend];
    // kNoLayer is above any counted layer, so it is replaced rather than compared.
    word = word == kNoLayer ? r.layer : std::max(word, r.layer);
  }
  return result;
}

// The walk reads these members, so they must be set before it starts.
HRESULT CXFileModel::DrawMaterials(uint32_t blend, uint32_t mask, void* user) {
  m_Blend = blend;
  m_Mask = mask;
  m_Context = user;
  HRESULT last = S_OK;
  for (D3DObject* file : m_Files) {
    last = WalkFile(file, kDraw);
    if (FAILED(last)) return last;
  }
  return last;
}

HRESULT CXFileModel::DrawContainer(D3DObject* file, D3DXFRAME* frame, D3DMesh* container) {
  CXFileMaterial* records = RecordsOf(container);
  if (!records) return S_OK;
  HRESULT last = S_OK;
  bool updated = false;
  for (DWORD i = 0; i < container->NumMaterials; ++i) {
    CXFileMaterial& r = records[i];
    if (!Matches(r)) continue;
    // The container is updated only once, and only when at least one of its materials matches.
    if (!updated) {
      last = file->UpdateMeshContainer(static_cast<D3DObjectFrame*>(frame), container);
      if (FAILED(last)) return last;
      updated = true;
    }
    // A draw routine that returns nonzero has drawn the material itself.
    if (r.draw && r.draw(frame, container, &r, m_Context)) continue;
    last = XFileMaterial_DrawDefault(container, &r);
    if (FAILED(last)) return last;
  }
  return last;
}

// Only DrawMaterialsSorted sets m_Queue, so this walk runs only under it.
HRESULT CXFileModel::CollectContainer(D3DObject* file, D3DXFRAME* frame, D3DMesh* container) {
  CXFileMaterial* records = RecordsOf(container);
  if (!records) return S_OK;
  bool updated = false;
  D3DXMATRIX toView;
  for (DWORD i = 0; i < container->NumMaterials; ++i) {
    CXFileMaterial& r = records[i];
    if (!Matches(r)) continue;
    if (!updated) {
      const HRESULT hr = file->UpdateMeshContainer(static_cast<D3DObjectFrame*>(frame), container);
      if (FAILED(hr)) return hr;
      D3DXMATRIX world;
      // The world transform is read back after the container update and combined with the queue's
      // view matrix once per container.
      g_D3DApplication->GetTransform(D3DTS_WORLD, &world);
      D3DXMatrixMultiply(&toView, &world, &m_Queue->view);
      updated = true;
    }
    CXFileDrawEntry entry;
    // Each centre is taken from mesh space to view space for sorting.
    D3DXVec3TransformCoord(&entry.centre, &r.centre, &toView);
    entry.file = file;
    entry.frame = frame;
    entry.container = container;
    entry.material = &r;
    m_Queue->entries.push_back(entry);
  }
  return S_OK;
}

HRESULT CXFileModel::DrawMaterialsSorted(int backToFront, uint32_t blend, uint32_t mask, void* user) {
  if (!g_D3DApplication) return E_FAIL;
  m_Blend = blend;
  m_Mask = mask;
  CXFileDrawQueue& queue = m_QueueStore;  // keeps its storage from draw to draw
  queue.entries.clear();
  queue.user = user;
  g_D3DApplication->GetTransform(D3DTS_VIEW, &queue.view);
  // The previous queue is restored after collecting, whether it succeeded or failed.
  CXFileDrawQueue* outer = m_Queue;
  m_Queue = &queue;
  HRESULT hr = S_OK;
  for (D3DObject* file : m_Files) {
    hr = WalkFile(file, kCollect);
    if (FAILED(hr)) break;
  }
  m_Queue = outer;
  if (FAILED(hr)) return hr;
  if (queue.entries.empty()) return S_OK;
  // This sorts descending by view z while keeping hierarchy order on ties: z values 10, 3 and 7
  // become 10, 7, 3, and backToFront 0 draws them as 3, 7, 10.
  std::stable_sort(queue.entries.begin(), queue.entries.end(),
                   [](const CXFileDrawEntry& a, const CXFileDrawEntry& b) { return a.centre.z > b.centre.z; });
  HRESULT last = S_OK;
  const size_t count = queue.entries.size();
  const CXFileDrawEntry* previous = nullptr;
  for (size_t k = 0; k < count; ++k) {
    const CXFileDrawEntry& e = queue.entries[backToFront ? k : count - 1 - k];
    // Sorting interleaves containers, so the container is updated again whenever the frame or
    // container changes from the previous entry.
    if (!previous || previous->container != e.container || previous->frame != e.frame) {
      last = e.file->UpdateMeshContainer(static_cast<D3DObjectFrame*>(e.frame), e.container);
      if (FAILED(last)) return last;
    }
    previous = &e;
    // The draw routine gets this call's user value; m_Context is not set by the sorted draw.
    if (e.material->draw && e.material->draw(e.frame, e.container, e.material, user)) continue;
    last = XFileMaterial_DrawDefault(e.container, e.material);
    if (FAILED(last)) return last;
  }
  return last;
}

bool CXFileModel::VisitContainer(D3DXFRAME* frame, D3DMesh* container, int32_t* answer) {
  CXFileMaterial* records = RecordsOf(container);
  if (!records) return true;
  for (DWORD i = 0; i < container->NumMaterials; ++i) {
    *answer = m_VisitCallback(frame, container, &records[i], m_Context);
    // Any answer of 0 stops this container and, through S_FALSE, the whole walk.
    if (*answer == 0) return false;
  }
  return true;
}

uint32_t CXFileModel::ForEachMeshContainer(XFileMaterialCallback visit, void* user) {
  m_VisitCallback = visit;
  m_Context = user;
  // The answer is the last callback's: a file, frame or container without materials neither
  // ends the walk nor changes it.
  int32_t answer = 1;
  for (D3DObject* file : m_Files) {
    const HRESULT hr = ForEachFrame(file->m_pRootFrame, &m_FrameStack, [&](D3DXFRAME* frame) -> HRESULT {
      for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer)
        if (!VisitContainer(frame, static_cast<D3DMesh*>(c), &answer)) return S_FALSE;
      return S_OK;
    });
    // A walk stopped by a 0 answer also skips the remaining files.
    if (hr != S_OK) break;
  }
  return (uint32_t)answer;
}

void CXFileModel::Clear() {
  for (D3DObject* file : m_Files) {
    ForEachFrame(file->m_pRootFrame, &m_FrameStack, [](D3DXFRAME* frame) -> HRESULT {
      for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
        D3DMesh* container = static_cast<D3DMesh*>(c);
        // Only arrays made here are freed; the pointer and free function are cleared so the
        // container no longer refers to the freed array.
        if (!RecordsOf(container)) continue;
        FreeMaterialRecords(container->m_pUserData);
        container->m_pUserData = nullptr;
        container->m_pfnFreeUserData = nullptr;
      }
      return S_OK;
    });
    file->Release();
  }
  m_Files.clear();
  // The layer maxima go back to kNoLayer so that later loads start fresh.
  std::fill(m_MaxLayer, m_MaxLayer + kBlendCount, kNoLayer);
}
