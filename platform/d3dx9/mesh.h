// D3DX meshes: mesh objects with vertex, index and attribute buffers and an attribute table,
// format conversion, adjacency, normals, bounding spheres and ray-triangle tests; X-file
// loading into one mesh or into a frame hierarchy with mesh containers, materials and skin
// information; software skinning.
//
// Rules this implementation keeps (the game relies on them):
// - Indices are 16-bit, three per triangle; a mesh has at most 65,535 vertices (larger meshes
//   and D3DXMESH_32BIT are refused with D3DERR_INVALIDCALL). A mesh may have no faces or no
//   vertices (an empty Mesh object of a file loads as such).
// - A mesh made with a device keeps its vertices and indices in that device's buffers and can
//   be drawn; a mesh made without a device (null) keeps them in memory, needs no GL context,
//   and answers D3DERR_INVALIDCALL to DrawSubset and GetDevice.
// - Loading an X file keeps the file's vertex indices, except that a vertex whose face corners
//   carry different normals is split, so that hard edges stay hard: the file's vertex takes
//   the normal of its first corner in file order, and each further normal value a copy of the
//   vertex (position, texture coordinates, colour and skin weights; in X files the texture
//   coordinates and colours belong to the vertex, so only normals differ by corner), appended
//   after the file's vertices in the order of first use; corners with equal normals share one
//   vertex. A vertex is never split between materials. Polygons of n corners become the n - 2
//   triangles (c0, c1, c2), (c0, c2, c3), ... in file order, each with its polygon's material.
//   The triangles are then sorted by attribute id, stably (file order within one id), and
//   the attribute table holds one range per id in ascending order, covering every face;
//   a range's vertex start and count span the smallest and largest index its faces use.
// - A loaded mesh's FVF is D3DFVF_XYZ, plus D3DFVF_NORMAL with MeshNormals, D3DFVF_DIFFUSE
//   with MeshVertexColors (vertices without a colour are opaque white) and D3DFVF_TEX1 with
//   MeshTextureCoords. Without a MeshMaterialList every face has attribute 0 and there are
//   no materials; with one, face indexes beyond the list take the list's last index (0 for
//   an empty list), and declared materials the list does not contain are white.
// - Materials: diffuse = the file's face colour exactly, ambient = diffuse, specular and
//   emissive = the file's colours with alpha 1, power as in the file; the texture name is the
//   first TextureFilename of the material, as written (null without one).
// - D3DXLoadMeshFromXInMemory merges every mesh of the file (depth first, file order) into
//   one, each placed by its frames' combined matrices (positions as points, normals by the
//   inverse transpose, renormalised); materials follow each other and attribute ids are
//   offset accordingly. Adjacency is GenerateAdjacency(0). Effect instances are not made.
// - CloneMeshFVF converts each vertex component by component: positions (x, y, z; the whole
//   position block when both position kinds are equal), normal, point size, diffuse,
//   specular and texture sets (the floats both sets have) are copied; components that only
//   the new format has are zero-filled. Formats without a position (a normal or a diffuse
//   colour alone) are accepted. Indices, the attribute buffer and the attribute table are
//   copied unchanged.
// - DrawSubset (id) draws every range of the table with that id; without a table, every run
//   of consecutive faces with that id in the attribute buffer. SetAttributeTable also writes
//   each range's id into the attribute buffer of its faces.
// - GenerateAdjacency (epsilon) pairs triangle edges whose end positions coincide within
//   epsilon per axis (in either direction); of more than two faces on one edge, the first and
//   second (in face order) are paired, then the third and fourth, and so on.
// - D3DXComputeNormals: each vertex normal is the normalised sum of the unit normals of the
//   faces using it (a face normal is (v1 - v0) x (v2 - v0) normalised); with adjacency, the
//   vertices at the two ends of an adjacent edge that share a position are summed together.
// - D3DXComputeBoundingSphere: centre = the mean of the positions, radius = the largest
//   distance from it. D3DXIntersectTri is two-sided and reports hits at distances >= 0 only.
// - Skin information: UpdateSkinnedMesh writes only the position (and normal, when the
//   format has one) of each vertex: the sum over the vertex's influences, in bone order, of
//   weight x (point x bone matrix) (normals by the upper 3x3, or by the inverse-transpose
//   matrices when given; not renormalised). Weights are used as given. A vertex without
//   influences keeps its source position and normal. Other components of the destination are
//   left as they are.
// - Hierarchies: top-level frames (and top-level meshes, each in an unnamed frame) form the
//   root's sibling chain in file order; child frames and mesh containers keep file order. A
//   frame's matrix is its first FrameTransformMatrix (identity without one). Top-level
//   objects other than Frame, Mesh, AnimationSet, AnimTicksPerSecond and the template
//   declarations go to LoadTopLevelData, other children of frames to LoadFrameChildData,
//   other children of meshes (after the container is made) to LoadMeshChildData, in file
//   order. Effect instances are not made (null). Animation sets keep file order; the
//   controller has two tracks, set 0 on track 0. A failing callback destroys what was built
//   (D3DXFrameDestroy) and its result is returned.
#pragma once
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"
#include "platform/d3dx9/xfile.h"

struct ID3DXAnimationController;

// ---------------------------------------------------------------------------------------
// Mesh options.
#define D3DXMESH_32BIT 0x001
#define D3DXMESH_DONOTCLIP 0x002
#define D3DXMESH_POINTS 0x004
#define D3DXMESH_RTPATCHES 0x008
#define D3DXMESH_VB_SYSTEMMEM 0x010
#define D3DXMESH_VB_MANAGED 0x020
#define D3DXMESH_VB_WRITEONLY 0x040
#define D3DXMESH_VB_DYNAMIC 0x080
#define D3DXMESH_IB_SYSTEMMEM 0x100
#define D3DXMESH_IB_MANAGED 0x200
#define D3DXMESH_IB_WRITEONLY 0x400
#define D3DXMESH_IB_DYNAMIC 0x800
#define D3DXMESH_VB_SHARE 0x1000
#define D3DXMESH_USEHWONLY 0x2000
#define D3DXMESH_NPATCHES 0x4000
#define D3DXMESH_VB_SOFTWAREPROCESSING 0x8000
#define D3DXMESH_IB_SOFTWAREPROCESSING 0x10000
#define D3DXMESH_SYSTEMMEM 0x110
#define D3DXMESH_MANAGED 0x220
#define D3DXMESH_WRITEONLY 0x440
#define D3DXMESH_DYNAMIC 0x880
#define D3DXMESH_SOFTWAREPROCESSING 0x18000

#define D3DXERR_INVALIDMESH MAKE_HRESULT(1, 0x876, 2901)
#define D3DXERR_LOADEDMESHASNODATA MAKE_HRESULT(1, 0x876, 2906)
#ifndef D3DXERR_INVALIDDATA
#define D3DXERR_INVALIDDATA MAKE_HRESULT(1, 0x876, 2905)
#endif

typedef enum _D3DXMESHDATATYPE {
  D3DXMESHTYPE_MESH = 1,
  D3DXMESHTYPE_PMESH = 2,
  D3DXMESHTYPE_PATCHMESH = 3,
  D3DXMESHTYPE_FORCE_DWORD = 0x7fffffff
} D3DXMESHDATATYPE;

typedef struct _D3DXATTRIBUTERANGE {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
} D3DXATTRIBUTERANGE;

typedef struct _D3DXMATERIAL {
  D3DMATERIAL9 MatD3D;
  LPSTR pTextureFilename;
} D3DXMATERIAL, *LPD3DXMATERIAL;

typedef struct _D3DXEFFECTINSTANCE {
  LPSTR pEffectFilename;
  DWORD NumDefaults;
  void* pDefaults;
} D3DXEFFECTINSTANCE, *LPD3DXEFFECTINSTANCE;

// ---------------------------------------------------------------------------------------
// A block of bytes with a reference count.
struct ID3DXBuffer {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;

 protected:
  virtual ~ID3DXBuffer() = default;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A zero-filled buffer of size bytes.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);

// ---------------------------------------------------------------------------------------
struct ID3DXMesh;

struct ID3DXBaseMesh {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT DrawSubset(DWORD attribId) = 0;
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  virtual DWORD GetFVF() = 0;
  virtual DWORD GetNumBytesPerVertex() = 0;
  virtual DWORD GetOptions() = 0;
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) = 0;
  virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) = 0;
  virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) = 0;
  virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  // With a null table only the number of entries is written to size; else the entries.
  virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) = 0;
  // Three entries per face: the neighbour across edge k (corner k to corner k + 1), or
  // 0xFFFFFFFF.
  virtual HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;

 protected:
  virtual ~ID3DXBaseMesh() = default;
};

struct ID3DXMesh : public ID3DXBaseMesh {
  virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
  virtual HRESULT UnlockAttributeBuffer() = 0;
  // Ranges must lie inside the faces and vertices (else D3DERR_INVALIDCALL).
  virtual HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) = 0;
};
typedef ID3DXMesh* LPD3DXMESH;
typedef ID3DXBaseMesh* LPD3DXBASEMESH;

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh);

// Bytes of one vertex of the format (0 for formats of no size).
UINT D3DXGetFVFVertexSize(DWORD fvf);
HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh, const DWORD* adjacency);
HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride,
                                  D3DXVECTOR3* center, float* radius);
// The ray p + t × dir meets the triangle at p0 + u × (p1 − p0) + v × (p2 − p0), t = *dist.
BOOL D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                      const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, float* u, float* v, float* dist);

// ---------------------------------------------------------------------------------------
// Skin information: bones with names, offset matrices and vertex influences.
struct ID3DXSkinInfo {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices, const float* weights) = 0;
  virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
  virtual HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) = 0;
  virtual HRESULT GetMaxVertexInfluences(DWORD* maxInfluences) = 0;
  virtual DWORD GetNumBones() = 0;
  virtual HRESULT SetBoneName(DWORD bone, const char* name) = 0;
  virtual const char* GetBoneName(DWORD bone) = 0;
  virtual HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* offset) = 0;
  virtual D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) = 0;
  virtual DWORD GetFVF() = 0;
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  virtual HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposeTransforms,
                                    const void* source, void* destination) = 0;

 protected:
  virtual ~ID3DXSkinInfo() = default;
};
typedef ID3DXSkinInfo* LPD3DXSKININFO;

HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** skinInfo);

// ---------------------------------------------------------------------------------------
// Frame hierarchies.
typedef struct _D3DXMESHDATA {
  D3DXMESHDATATYPE Type;
  union {
    ID3DXMesh* pMesh;
    void* pPMesh;
    void* pPatchMesh;
  };
} D3DXMESHDATA;

typedef struct _D3DXMESHCONTAINER {
  LPSTR Name;
  D3DXMESHDATA MeshData;
  LPD3DXMATERIAL pMaterials;
  LPD3DXEFFECTINSTANCE pEffects;
  DWORD NumMaterials;
  DWORD* pAdjacency;
  LPD3DXSKININFO pSkinInfo;
  struct _D3DXMESHCONTAINER* pNextMeshContainer;
} D3DXMESHCONTAINER, *LPD3DXMESHCONTAINER;

typedef struct _D3DXFRAME {
  LPSTR Name;
  D3DXMATRIX TransformationMatrix;
  LPD3DXMESHCONTAINER pMeshContainer;
  struct _D3DXFRAME* pFrameSibling;
  struct _D3DXFRAME* pFrameFirstChild;
} D3DXFRAME, *LPD3DXFRAME;

// The program's allocator of frames and mesh containers. CreateMeshContainer receives the
// loader's mesh, materials (texture names valid during the call), adjacency and skin
// information; it keeps what it needs with its own references.
struct ID3DXAllocateHierarchy {
  virtual HRESULT CreateFrame(const char* name, LPD3DXFRAME* newFrame) = 0;
  virtual HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                                      const D3DXEFFECTINSTANCE* effectInstances, DWORD numMaterials,
                                      const DWORD* adjacency, LPD3DXSKININFO skinInfo,
                                      LPD3DXMESHCONTAINER* newMeshContainer) = 0;
  virtual HRESULT DestroyFrame(LPD3DXFRAME frame) = 0;
  virtual HRESULT DestroyMeshContainer(LPD3DXMESHCONTAINER meshContainer) = 0;

 protected:
  ~ID3DXAllocateHierarchy() = default;
};
typedef ID3DXAllocateHierarchy* LPD3DXALLOCATEHIERARCHY;

// The program's reader of objects of its own templates (see the rules above).
struct ID3DXLoadUserData {
  virtual HRESULT LoadTopLevelData(LPDIRECTXFILEDATA data) = 0;
  virtual HRESULT LoadFrameChildData(LPD3DXFRAME frame, LPDIRECTXFILEDATA data) = 0;
  virtual HRESULT LoadMeshChildData(LPD3DXMESHCONTAINER meshContainer, LPDIRECTXFILEDATA data) = 0;

 protected:
  ~ID3DXLoadUserData() = default;
};
typedef ID3DXLoadUserData* LPD3DXLOADUSERDATA;

// Loads every mesh of an X file in memory as one mesh. materials (D3DXMATERIAL records, null
// when there are none), adjacency and effectInstances (always null) are optional.
HRESULT D3DXLoadMeshFromXInMemory(const void* data, DWORD size, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                  DWORD* numMaterials, ID3DXMesh** mesh);

// Loads the frame hierarchy of an X file in memory. userData and controller are optional; the
// controller is null for a file without animation sets.
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* data, DWORD size, DWORD options, IDirect3DDevice9* device,
                                           ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData* userData,
                                           LPD3DXFRAME* rootFrame, ID3DXAnimationController** controller);

// Destroys a frame, its sibling chain and children with the allocator (containers first).
HRESULT D3DXFrameDestroy(LPD3DXFRAME frame, ID3DXAllocateHierarchy* alloc);
// The first frame of the exact name: the frame itself, then its children, then its siblings.
LPD3DXFRAME D3DXFrameFind(const D3DXFRAME* root, const char* name);
