// D3DObject: loading an X file's hierarchy, linking bones, frame matrices, skinning, drawing
// and the object and mesh sections of the resource report.
#include "device/object.h"


#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "device/d3d_application.h"
#include "device/mesh.h"
#include "device/resource_report.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/log.h"
#include "platform/d3d9/dxerr.h"
#include "device/name_text.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/memory.h"
#include "platform/win32/path.h"

// Every live D3DObject in creation order: the constructor appends, the destructor removes, and
// lookup, mass destruction and the report walk it.
std::list<D3DObject*> g_D3DObjectList;

namespace {

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// Pointers as 32-bit numbers for the report's eight-digit column; wider pointers show only their
// low bits.
unsigned Addr(const void* p) { return (unsigned)(uintptr_t)p; }

}  // namespace

// ---- frames --------------------------------------------------------------------------------
D3DObjectFrame* D3DObjectFrame::Find(const char* name) {
  if (!name) return nullptr;
  // Names compare without case; a frame without a name never matches.
  if (Name && lstrcmpiA(Name, name) == 0) return this;
  // Depth first with siblings ahead of children: the whole sibling chain and its subtrees are
  // searched before this frame's children, and the first match wins.
  if (pFrameSibling) {
    if (D3DObjectFrame* f = static_cast<D3DObjectFrame*>(pFrameSibling)->Find(name)) return f;
  }
  if (pFrameFirstChild) return static_cast<D3DObjectFrame*>(pFrameFirstChild)->Find(name);
  return nullptr;
}

// ---- hierarchy callbacks -----------------------------------------------------------------
HRESULT AllocateHierarchy::CreateFrame(const char* name, LPD3DXFRAME* newFrame) {
  HRESULT hr = S_OK;
  D3DObjectFrame* f = new (std::nothrow) D3DObjectFrame();
  if (!f) {
    hr = E_OUTOFMEMORY;
  } else {
    f->Name = nullptr;
    if (name) {
      f->Name = CopyText(name);
      if (!f->Name) hr = E_OUTOFMEMORY;
    }
    D3DXMatrixIdentity(&f->TransformationMatrix);
    D3DXMatrixIdentity(&f->CombinedTransformationMatrix);
    f->pMeshContainer = nullptr;
    f->pFrameSibling = nullptr;
    f->pFrameFirstChild = nullptr;
    // A frame whose name could not be copied is deleted and handed back as null with
    // E_OUTOFMEMORY.
    if (FAILED(hr)) {
      delete f;
      f = nullptr;
    }
  }
  *newFrame = f;
  return D3D_LogFailure("AllocateHierarchy::CreateFrame", hr);
}

HRESULT AllocateHierarchy::CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData,
                                               const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE*,
                                               DWORD numMaterials, const DWORD* adjacency, LPD3DXSKININFO skinInfo,
                                               LPD3DXMESHCONTAINER* newMeshContainer) {
  *newMeshContainer = nullptr;
  // Only plain meshes with a vertex format are taken; patch and progressive meshes, and meshes
  // with no format, fail the container.
  if (!meshData || meshData->Type != D3DXMESHTYPE_MESH || !meshData->pMesh || meshData->pMesh->GetFVF() == 0)
    return D3D_LogFailure("AllocateHierarchy::CreateMeshContainer", E_FAIL);
  D3DMesh* c = new (std::nothrow) D3DMesh();
  if (!c) return D3D_LogFailure("AllocateHierarchy::CreateMeshContainer", E_OUTOFMEMORY);
  ID3DXMesh* mesh = meshData->pMesh;
  DWORD faces = mesh->GetNumFaces();
  HRESULT hr = c->SetName(name);
  c->NumMaterials = numMaterials;
  if (SUCCEEDED(hr)) {
    // Three neighbours per face, plus one spare element.
    c->pAdjacency = new (std::nothrow) DWORD[(size_t)faces * 3 + 1];
    if (!c->pAdjacency) hr = E_OUTOFMEMORY;
  }
  // Material textures are resolved against the owning object's file path, which Load sets before
  // loading.
  if (SUCCEEDED(hr)) hr = c->LoadMaterials(m_pOwner->m_pFilePath, materials);
  if (SUCCEEDED(hr)) {
    c->MeshData.Type = D3DXMESHTYPE_MESH;
    c->MeshData.pMesh = mesh;
    // The container holds its own reference to the loader's mesh.
    mesh->AddRef();
    // Without adjacency from the loader, every entry becomes 0xFFFFFFFF, D3DX's mark for no
    // neighbour.
    if (adjacency) memcpy(c->pAdjacency, adjacency, (size_t)faces * 3 * sizeof(DWORD));
    else memset(c->pAdjacency, 0xFF, (size_t)faces * 3 * sizeof(DWORD));
  }
  if (SUCCEEDED(hr) && skinInfo) {
    c->pSkinInfo = skinInfo;
    skinInfo->AddRef();
    // The unskinned mesh is kept under a second reference as the read-only source that
    // UpdateMeshContainer skins from.
    c->m_pSourceMesh = mesh;
    mesh->AddRef();
    DWORD bones = skinInfo->GetNumBones();
    // At least one matrix, so a skin without bones still gets an array.
    c->m_pBoneOffsets = new (std::nothrow) D3DXMATRIX[bones ? bones : 1];
    if (!c->m_pBoneOffsets) hr = E_OUTOFMEMORY;
    // The loop stops at the first failure, including a failed allocation just above.
    for (DWORD b = 0; SUCCEEDED(hr) && b < bones; ++b) c->m_pBoneOffsets[b] = *skinInfo->GetBoneOffsetMatrix(b);
    if (SUCCEEDED(hr)) hr = c->GenerateSkinnedMesh(m_pOwner);
  }
  if (FAILED(hr)) {
    D3D_LogFailure("AllocateHierarchy::CreateMeshContainer", hr);
    // The partly built container is released the same way a finished one is destroyed;
    // *newMeshContainer stays null.
    DestroyMeshContainer(c);
    return hr;
  }
  *newMeshContainer = c;
  return S_OK;
}

HRESULT AllocateHierarchy::DestroyFrame(LPD3DXFRAME frame) {
  // Frees the name copy CreateFrame made, then the frame itself.
  delete[] frame->Name;
  delete static_cast<D3DObjectFrame*>(frame);
  return S_OK;
}

HRESULT AllocateHierarchy::DestroyMeshContainer(LPD3DXMESHCONTAINER meshContainer) {
  // Containers are reference-counted D3DMesh objects, so they are released, not deleted.
  static_cast<D3DMesh*>(meshContainer)->Release();
  return S_OK;
}

// ---- the object ----------------------------------------------------------------------------
D3DObject::D3DObject()
    : m_RefCount(1),
      m_Flags(0),
      m_pName(nullptr),
      m_pFilePath(nullptr),
      m_pAnimController(nullptr),
      m_Time(0),
      m_CurrentTrack(0),
      m_TrackActive{0, 0},
      m_BoneMatrixCount(0),
      m_pBoneMatrices(nullptr),
      m_Position(0, 0, 0),
      m_Scale(1, 1, 1),
      m_RotationX(0),
      m_RotationY(0),
      m_RotationZ(0),
      m_AnimSetCount(0),
      m_pEventTables(nullptr),
      m_pEventHandler(nullptr),
      m_pfnEventCallback(nullptr),
      m_pEventUser(nullptr),
      m_pRootFrame(nullptr),
      m_BaseMatrix(Identity()),
      m_World(Identity()) {
  // Starts with one reference, held by the creator.
  g_D3DObjectList.push_back(this);
}

D3DObject::~D3DObject() {
  if (m_pRootFrame) {
    // Destroying through an allocator for this object sends every frame and container back through
    // DestroyFrame and DestroyMeshContainer.
    AllocateHierarchy alloc(this);
    D3DXFrameDestroy(m_pRootFrame, &alloc);
    m_pRootFrame = nullptr;
  }
  if (m_pAnimController) m_pAnimController->Release();
  // free matches the aligned_alloc in ReserveBoneMatrices.
  free(m_pBoneMatrices);
  delete[] m_pFilePath;
  delete[] m_pName;
  if (m_pEventTables) {
    for (auto& kv : *m_pEventTables) delete kv.second;  // their sounds stay with the sound device
    delete m_pEventTables;
  }
  delete m_pEventHandler;
  g_D3DObjectList.remove(this);
}

ULONG D3DObject::AddRef() { return ++m_RefCount; }

ULONG D3DObject::Release() {
  // The count is read before the delete, so the return needs no member of a deleted object.
  ULONG r = --m_RefCount;
  if (r == 0) delete this;
  return r;
}

HRESULT D3DObject::SetName(const char* name) { return ReplaceText(m_pName, name); }

const char* D3DObject::GetName(char* buffer) { return CopyTextOut(m_pName, buffer); }

const char* D3DObject::GetFilePath(char* buffer) { return CopyTextOut(m_pFilePath, buffer); }

HRESULT D3DObject::ReserveBoneMatrices(DWORD count) {
  // Only grows: a smaller or equal count, including 0, keeps the current array.
  if (count <= m_BoneMatrixCount) return S_OK;
  // 64 bytes per matrix keep the size a multiple of the 16-byte alignment that aligned_alloc asks
  // for.
  void* p = aligned_alloc(16, (size_t)count * sizeof(D3DXMATRIX));
  if (!p) return E_OUTOFMEMORY;
  // The old matrices are not copied; UpdateMeshContainer rewrites every bone it uses before each
  // skinning.
  free(m_pBoneMatrices);
  m_pBoneMatrices = static_cast<D3DXMATRIX*>(p);
  m_BoneMatrixCount = count;
  return S_OK;
}

HRESULT D3DObject::Load(const char* path, DWORD meshOptions) {
  uint32_t size = 0;
  // A null path, or a file that does not load, fails before anything on the object changes.
  void* data = path ? LoadFile(path, &size, 0) : nullptr;
  if (!data) return D3D_LogFailure("D3DObject::Load", E_FAIL);
  // The path is replaced before loading because material loading and the default name both read
  // it.
  delete[] m_pFilePath;
  m_pFilePath = CopyText(path);
  HRESULT hr = LoadFromMemory(data, size, meshOptions);
  LocalFree(data);
  // The load error line of a missing file names it; a file that was read but is no model the
  // loader takes is named here.
  if (FAILED(hr)) WriteLog("D3DObject::Load: \"%s\" is not a model that loads.", path);
  return D3D_LogFailure("D3DObject::Load", hr);
}

HRESULT D3DObject::LoadFromMemory(const void* data, DWORD size, DWORD meshOptions) {
  AllocateHierarchy alloc(this);
  D3DObjectUserDataLoader loader(this);
  LPD3DXFRAME root = nullptr;
  // The loader calls back into alloc and loader, which both reach this object, and stores the
  // animation controller straight into m_pAnimController.
  HRESULT hr = D3DXLoadMeshHierarchyFromXInMemory(data, size, meshOptions, D3D_GetDevice(), &alloc, &loader, &root,
                                                  &m_pAnimController);
  // Kept even when loading fails, so the destructor frees whatever tree came back.
  m_pRootFrame = static_cast<D3DObjectFrame*>(root);
  // Bones are linked only after the whole tree exists, since a bone may name a frame anywhere in
  // it.
  if (SUCCEEDED(hr)) hr = LinkAllBones(m_pRootFrame);
  // Without a name of its own, the object is named after its file name with the directories
  // stripped.
  if (SUCCEEDED(hr) && !m_pName && m_pFilePath) hr = SetName(PathFindFileNameA(m_pFilePath));
  if (SUCCEEDED(hr) && m_pAnimController) hr = RebuildAnimationSets();
  return hr;
}

HRESULT D3DObject::LinkBones(D3DMesh* c) {
  if (!c->pSkinInfo) return S_OK;
  DWORD bones = c->pSkinInfo->GetNumBones();
  // Any earlier pointer array is replaced, so linking can run again.
  delete[] c->m_ppBoneMatrixPtrs;
  // Zeroed, so a bone with no frame stays null; at least one element.
  c->m_ppBoneMatrixPtrs = new (std::nothrow) D3DXMATRIX*[bones ? bones : 1]();
  if (!c->m_ppBoneMatrixPtrs) return E_OUTOFMEMORY;
  for (DWORD b = 0; b < bones; ++b) {
    const char* name = c->pSkinInfo->GetBoneName(b);
    LPD3DXFRAME f = D3DXFrameFind(m_pRootFrame, name);
    if (!f) {
      // The bone's influence is left out of the skinning.
      WriteLog("%s: %s (%s)", "D3DObject::LinkBones", DXGetErrorString9A(D3DERR_NOTFOUND), name ? name : "(no name)");
      continue;
    }
    // Points at the frame's combined matrix, so each CombineFrameMatrices pass reaches the
    // skinning without relinking.
    c->m_ppBoneMatrixPtrs[b] = &static_cast<D3DObjectFrame*>(f)->CombinedTransformationMatrix;
  }
  return S_OK;
}

HRESULT D3DObject::LinkAllBones(D3DObjectFrame* frame) {
  // Every container of every frame: the frame, its sibling chain, then its children.
  for (; frame; frame = static_cast<D3DObjectFrame*>(frame->pFrameSibling)) {
    for (LPD3DXMESHCONTAINER c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
      HRESULT hr = LinkBones(static_cast<D3DMesh*>(c));
      // The first failure stops the walk and is returned.
      if (FAILED(hr)) return hr;
    }
    HRESULT hr = LinkAllBones(static_cast<D3DObjectFrame*>(frame->pFrameFirstChild));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void D3DObject::SetPosition(const D3DXVECTOR3* position) {
  m_Position = *position;
  // Setters only mark the world matrix; the next Advance rebuilds it.
  m_Flags |= D3DOBJECT_FLAG_WORLD_DIRTY;
}

void D3DObject::SetPositionXYZ(float x, float y, float z) {
  m_Position = D3DXVECTOR3(x, y, z);
  m_Flags |= D3DOBJECT_FLAG_WORLD_DIRTY;
}

void D3DObject::SetRotationY(float radians) {
  m_RotationY = radians;
  m_Flags |= D3DOBJECT_FLAG_WORLD_DIRTY;
}

void D3DObject::SetScale(float x, float y, float z) {
  m_Scale = D3DXVECTOR3(x, y, z);
  m_Flags |= D3DOBJECT_FLAG_WORLD_DIRTY;
}

void D3DObject::SetScale(const D3DXVECTOR3* scale) { SetScale(scale->x, scale->y, scale->z); }

HRESULT D3DObject::Advance(double seconds) {
  // An event callback may release the object: it lives until this advance is over.
  AddRef();
  // m_Time counts every second advanced, whether or not the object has animation.
  m_Time += seconds;
  // The controller moves the frames' local matrices and reports events through m_pEventHandler.
  if (m_pAnimController) m_pAnimController->AdvanceTime(seconds, m_pEventHandler);
  if (m_Flags & D3DOBJECT_FLAG_WORLD_DIRTY) {
    D3DXMATRIX m;
    // The world is rebuilt from the base matrix as scale, then rotations about Y, X and Z, then
    // translation. Example: with an identity base, no rotation, scale 2 and position (1, 0, 0),
    // the point (1, 0, 0) becomes (2, 0, 0) and then (3, 0, 0).
    m_World = m_BaseMatrix;
    D3DXMatrixScaling(&m, m_Scale.x, m_Scale.y, m_Scale.z);
    D3DXMatrixMultiply(&m_World, &m_World, &m);
    D3DXMatrixRotationY(&m, m_RotationY);
    D3DXMatrixMultiply(&m_World, &m_World, &m);
    D3DXMatrixRotationX(&m, m_RotationX);
    D3DXMatrixMultiply(&m_World, &m_World, &m);
    D3DXMatrixRotationZ(&m, m_RotationZ);
    D3DXMatrixMultiply(&m_World, &m_World, &m);
    D3DXMatrixTranslation(&m, m_Position.x, m_Position.y, m_Position.z);
    D3DXMatrixMultiply(&m_World, &m_World, &m);
    m_Flags &= ~D3DOBJECT_FLAG_WORLD_DIRTY;
  }
  // Frames are recombined on every advance, not only when the world changes, since animation
  // changes their local matrices.
  CombineFrameMatrices(m_pRootFrame, &m_World);
  // May delete the object, so nothing after it touches a member.
  Release();
  return S_OK;
}

void D3DObject::CombineFrameMatrices(D3DObjectFrame* frame, const D3DXMATRIX* parent) {
  for (; frame; frame = static_cast<D3DObjectFrame*>(frame->pFrameSibling)) {
    // Each combined matrix is the frame's local matrix times its parent's combined one; siblings
    // share the same parent.
    D3DXMatrixMultiply(&frame->CombinedTransformationMatrix, &frame->TransformationMatrix, parent);
    CombineFrameMatrices(static_cast<D3DObjectFrame*>(frame->pFrameFirstChild), &frame->CombinedTransformationMatrix);
  }
}

D3DObjectFrame* D3DObject::FindFrame(const char* name) { return m_pRootFrame ? m_pRootFrame->Find(name) : nullptr; }

HRESULT D3DObject::UpdateMeshContainer(D3DObjectFrame* frame, D3DMesh* c) {
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice) return E_FAIL;
  if (!c->pSkinInfo) return g_D3DApplication->SetTransform(D3DTS_WORLD, &frame->CombinedTransformationMatrix);
  DWORD bones = c->pSkinInfo->GetNumBones();
  // The object's bone matrices are shared by all its containers and rewritten for each one; they
  // must hold at least this skin's bones, as set by ReserveBoneMatrices.
  if (bones > m_BoneMatrixCount || !c->m_ppBoneMatrixPtrs || !c->m_pSourceMesh || !c->MeshData.pMesh) return E_FAIL;
  for (DWORD b = 0; b < bones; ++b) {
    if (c->m_ppBoneMatrixPtrs[b]) {
      // Bone offset times the bone frame's combined matrix; the combined matrix already carries
      // the object's world.
      D3DXMatrixMultiply(&m_pBoneMatrices[b], &c->m_pBoneOffsets[b], c->m_ppBoneMatrixPtrs[b]);
    } else {
      memset(&m_pBoneMatrices[b], 0, sizeof(D3DXMATRIX));  // a missing bone adds nothing
    }
  }
  // Skinned vertices come out with the world already applied, so the device's world becomes
  // identity.
  D3DXMATRIX identity = Identity();
  HRESULT hr = g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
  void* src = nullptr;
  void* dst = nullptr;
  // The source is locked read-only and the destination is written; both are unlocked whatever
  // UpdateSkinnedMesh returns.
  if (SUCCEEDED(hr)) hr = c->m_pSourceMesh->LockVertexBuffer(D3DLOCK_READONLY, &src);
  if (SUCCEEDED(hr)) {
    hr = c->MeshData.pMesh->LockVertexBuffer(0, &dst);
    if (SUCCEEDED(hr)) {
      hr = c->pSkinInfo->UpdateSkinnedMesh(m_pBoneMatrices, nullptr, src, dst);
      c->MeshData.pMesh->UnlockVertexBuffer();
    }
    c->m_pSourceMesh->UnlockVertexBuffer();
  }
  return hr;
}

HRESULT D3DObject::DrawMeshContainer(D3DObjectFrame* frame, D3DMesh* c, int mode) {
  // The transform, or the skinning, must succeed before the container is drawn.
  HRESULT hr = UpdateMeshContainer(frame, c);
  if (SUCCEEDED(hr)) hr = c->Draw(mode);
  return hr;
}

HRESULT D3DObject::DrawFrame(D3DObjectFrame* frame, int mode) {
  // Without recursion (long sibling chains): the child is pushed below the sibling, so the
  // sibling's whole subtree is drawn before the child's.
  std::vector<D3DObjectFrame*>& stack = m_DrawStack;
  // The stack is a member, reused so a draw does not allocate anew.
  stack.clear();
  if (frame) stack.push_back(frame);
  while (!stack.empty()) {
    D3DObjectFrame* f = stack.back();
    stack.pop_back();
    for (LPD3DXMESHCONTAINER c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
      HRESULT hr = DrawMeshContainer(f, static_cast<D3DMesh*>(c), mode);
      // The first failure ends the draw; frames not yet reached are skipped.
      if (FAILED(hr)) return hr;
    }
    if (f->pFrameFirstChild) stack.push_back(static_cast<D3DObjectFrame*>(f->pFrameFirstChild));
    if (f->pFrameSibling) stack.push_back(static_cast<D3DObjectFrame*>(f->pFrameSibling));
  }
  return S_OK;
}

HRESULT D3DObject::Render(int mode) {
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice) return D3D_LogFailure("D3DObject::Render", E_FAIL);
  D3DXMATRIX saved;
  // The caller's world transform is saved and restored, even when drawing fails.
  g_D3DApplication->GetTransform(D3DTS_WORLD, &saved);
  HRESULT hr = DrawFrame(m_pRootFrame, mode);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &saved);
  return D3D_LogFailure("D3DObject::Render", hr);
}

// ---- free functions ------------------------------------------------------------------------
HRESULT D3D_CreateObject(const char* path, D3DObject** out, DWORD meshOptions) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) D3DObject();
  if (!*out) return E_OUTOFMEMORY;
  // On a failed load the object stays in *out and in the object list with its single reference,
  // which the caller still owns.
  return (*out)->Load(path, meshOptions);
}

D3DObject* D3D_FindObject(const char* name) {
  if (!name) return nullptr;
  // Returns the first object in creation order whose name matches without case; no reference is
  // added.
  for (D3DObject* o : g_D3DObjectList)
    if (o->m_pName && lstrcmpiA(o->m_pName, name) == 0) return o;
  return nullptr;
}

// Each front object is released until its destructor takes it off the list, so an object with
// several references is released that many times. Objects go first, because destroying their
// frames releases their containers before the mesh list is emptied.
void D3D_DestroyAllObjects() {
  while (!g_D3DObjectList.empty()) g_D3DObjectList.front()->Release();
  while (!g_D3DMeshList.empty()) g_D3DMeshList.front()->Release();
}

// Each frame prints as "|-name"; its children get the prefix plus "| " while more siblings follow,
// or two spaces after the last one. Example: A with child C and sibling B prints |-A, | |-C, |-B.
void D3D_DumpFrameTree(D3DObjectFrame* frame, std::string* prefix) {
  for (; frame; frame = static_cast<D3DObjectFrame*>(frame->pFrameSibling)) {
    WriteLog("%s|-%s", prefix->c_str(), frame->Name ? frame->Name : "(no name)");
    size_t keep = prefix->size();
    *prefix += frame->pFrameSibling ? "| " : "  ";
    D3D_DumpFrameTree(static_cast<D3DObjectFrame*>(frame->pFrameFirstChild), prefix);
    // The prefix is cut back so the next sibling prints at this frame's depth.
    prefix->resize(keep);
  }
}

void D3D_DumpObjects(DWORD mask) {
  static const char kDashes[] =
      "-------------------------------------------------------------------------------------------";
  // Each mask bit selects a section; D3D_DUMP_FRAMES also prints the object table, with each
  // object's frame tree under its row.
  if (mask & D3D_DUMP_MESHES) {
    WriteLog("\nMesh Count: %d", (int)g_D3DMeshList.size());
    if (!g_D3DMeshList.empty()) {
      WriteLog("%s", "Ptr        Ref   Type       Faces   Vertices   Material   Option       Name");
      WriteLog("%s", kDashes);
      for (D3DMesh* m : g_D3DMeshList) {
        ID3DXMesh* mesh = m->MeshData.pMesh;
        // A mesh without a D3DX mesh prints 0 faces, vertices and options.
        WriteLog("%08x   %3d   %-5s   %8d   %8d   %8d   0x%08x   %s", Addr(m), (int)m->m_RefCount, m->GetTypeName(),
                 mesh ? (int)mesh->GetNumFaces() : 0, mesh ? (int)mesh->GetNumVertices() : 0, (int)m->NumMaterials,
                 mesh ? (unsigned)mesh->GetOptions() : 0u, m->Name ? m->Name : "(no name)");
      }
    }
  }
  if (mask & (D3D_DUMP_OBJECTS | D3D_DUMP_FRAMES)) {
    WriteLog("\nFrame Count: %d", (int)g_D3DObjectList.size());
    if (!g_D3DObjectList.empty()) {
      WriteLog("%s", "Ptr        Ref   Name                         AnimCtrl");
      WriteLog("%s", kDashes);
      for (D3DObject* o : g_D3DObjectList) {
        char line[512];
        snprintf(line, sizeof(line), "%08x   %3d   %-26s   ", Addr(o), (int)o->m_RefCount,
                 o->m_pName ? o->m_pName : "(no name)");
        if (o->m_pAnimController) {
          size_t n = strlen(line);
          // Appended within what is left of the 512-byte line, and only for objects with a
          // controller.
          snprintf(line + n, sizeof(line) - n, "%8d", (int)o->m_pAnimController->GetNumAnimationSets());
        }
        WriteLog("%s", line);
        if (mask & D3D_DUMP_FRAMES) {
          // Trees start 17 spaces in, under the name column.
          std::string prefix(17, ' ');
          D3D_DumpFrameTree(o->m_pRootFrame, &prefix);
        }
      }
    }
  }
}
