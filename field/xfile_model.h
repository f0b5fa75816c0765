// CXFileModel: the drawable model behind the field map. It holds one or more X files, each an
// animated frame hierarchy (D3DObject), and gives every material of every mesh container a
// CXFileMaterial record: its blend mode and layer, the vertices it uses and their centre, an
// optional draw routine that replaces the default drawing, and user data. The owner fills the
// records through a per-material callback while a file loads, then draws the model in passes,
// each naming one blend mode and a set of layers (bit n = layer n), in hierarchy order or
// collected and sorted by view depth. The model keeps a time in seconds for texture scrolling.
//
// Hierarchy order: files in load order; in a file, from the root frame, a frame's mesh
// containers in chain order, then the whole subtree of its next sibling, then the whole subtree
// of its first child; within a container the materials in index order.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/rawarray.h"
#include "platform/d3dx9/math.h"
#include "platform/d3dx9/mesh.h"

class D3DMesh;
class D3DObject;
class CMaterialUserData;
struct CXFileMaterial;

// (frame, mesh container, material record, user value). As load callback: an HRESULT, a
// negative one stops the load. As visit callback: 0 stops the walk. As draw routine: nonzero
// means the material is drawn and the default drawing is skipped.
typedef int32_t (*XFileMaterialCallback)(D3DXFRAME* frame, D3DMesh* container, CXFileMaterial* material,
                                         void* user);

// The record of one material of one mesh container; the model hangs one array per container on
// the container's user pointer.
struct CXFileMaterial {
  CXFileMaterial() = default;
  ~CXFileMaterial();
  CXFileMaterial(const CXFileMaterial&) = delete;
  CXFileMaterial& operator=(const CXFileMaterial&) = delete;

  uint32_t index = 0;  // material index in the container
  uint32_t blend = 0;  // 0 copy, 1 alpha, 2 add, 3 sub, 4 anti, 6 alpha2
  uint32_t layer = 0;  // 0..31
  RAWARRAY<uint16_t> vertices;  // distinct vertices of the material's faces, ascending
  D3DXVECTOR3 centre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);  // mean position, mesh space
  XFileMaterialCallback draw = nullptr;
  CMaterialUserData* userData = nullptr;  // owned
};

// One material collected by a sorted draw.
struct CXFileDrawEntry {
  D3DXVECTOR3 centre;  // view space
  D3DObject* file;
  D3DXFRAME* frame;
  D3DMesh* container;
  CXFileMaterial* material;
};

struct CXFileDrawQueue {
  std::vector<CXFileDrawEntry> entries;
  D3DXMATRIX view;
  void* user = nullptr;
};

class CXFileModel {
 public:
  CXFileModel();
  virtual ~CXFileModel();
  CXFileModel(const CXFileModel&) = delete;
  CXFileModel& operator=(const CXFileModel&) = delete;

  // Adds one X file placed by world (identity when null); the callback fills each material's
  // record. A failed load leaves the model with the files it held before.
  HRESULT Load(const char* path, const D3DXMATRIX* world, XFileMaterialCallback callback, void* user);
  int GetFileCount() const { return (int)m_Files.size(); }
  D3DObject* GetFile(int index) const;
  bool HasAnimeSet(int file) const;
  // The model time becomes seconds first; E_FAIL for a file index out of range.
  HRESULT SetAnimeByIndex(uint32_t set, double seconds, int file);
  HRESULT SetAnimeByName(const char* name, double seconds, int file);
  HRESULT AdvanceTime(double seconds);
  double GetTime() const { return m_Time; }
  HRESULT Reset();
  // Immediate draw in hierarchy order of the materials of blend whose layer is in mask.
  HRESULT DrawMaterials(uint32_t blend, uint32_t mask, void* user);
  // Collected draw sorted by view depth, farthest first; backToFront 0 draws nearest first.
  HRESULT DrawMaterialsSorted(int backToFront, uint32_t blend, uint32_t mask, void* user);
  // The highest layer below 16 used by blend (0..6); 32 when none.
  uint32_t GetMaxLayer(uint32_t blend) const;
  // Calls visit for every material record of every file until one answers 0; the last answer
  // (1 when no material exists). Files and frames without containers are passed over.
  uint32_t ForEachMeshContainer(XFileMaterialCallback visit, void* user);
  // Releases every file with its records; the layer words become 32, the time stays.
  void Clear();

  static constexpr uint32_t kNoLayer = 32;
  static constexpr int kBlendCount = 7;

 private:
  enum Walk { kPrepare, kDraw, kCollect };
  HRESULT WalkFile(D3DObject* file, Walk walk);
  HRESULT PrepareContainer(D3DObject* file, D3DXFRAME* frame, D3DMesh* container);
  HRESULT DrawContainer(D3DObject* file, D3DXFRAME* frame, D3DMesh* container);
  HRESULT CollectContainer(D3DObject* file, D3DXFRAME* frame, D3DMesh* container);
  // Visits the container's records, keeping the last answer; false when one answered 0.
  bool VisitContainer(D3DXFRAME* frame, D3DMesh* container, int32_t* answer);
  bool Matches(const CXFileMaterial& m) const { return m.blend == m_Blend && m.layer < 32 && (m_Mask >> m.layer) & 1; }

  std::vector<D3DObject*> m_Files;
  double m_Time = 0.0;
  XFileMaterialCallback m_LoadCallback = nullptr;
  XFileMaterialCallback m_VisitCallback = nullptr;
  void* m_Context = nullptr;
  uint32_t m_Blend = 0;
  uint32_t m_Mask = 0;
  uint32_t m_MaxLayer[kBlendCount];
  CXFileDrawQueue* m_Queue = nullptr;
  // Storage reused by every walk and sorted draw.
  std::vector<D3DXFRAME*> m_FrameStack;
  CXFileDrawQueue m_QueueStore;
};

// Draws one material the default way: its D3DMATERIAL9, its texture on stage 0, its subset.
HRESULT XFileMaterial_DrawDefault(D3DMesh* container, const CXFileMaterial* material);
