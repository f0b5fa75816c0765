// D3DObject: one X file loaded with its frame hierarchy (D3DObjectFrame), mesh containers
// (D3DMesh), software skinning and an animation controller with two tracks and animation
// events. The object stands in the world through a base matrix (the file's transform record),
// a position, a rotation and a scale; Advance moves the animation and the frame matrices,
// Render draws the meshes in one of three passes. Every live object stands in
// g_D3DObjectList (creation order).
//
// Event data: the pointer handed to the event callback for an event key points at a
// D3DObjectEventData {type, value, sound}; a sound event (type 0) also carries the sound made
// for it (a pointer does not fit the 32-bit value on this platform). The end of a set hands
// over a null pointer.
#pragma once
#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/d3dx9/anim.h"
#include "platform/d3dx9/math.h"
#include "platform/d3dx9/mesh.h"

class D3DMesh;
class D3DObject;
class DSSound;

// A frame of an object's hierarchy: the D3DXFRAME fields, then the combined matrix.
struct D3DObjectFrame : public D3DXFRAME {
  D3DXMATRIX CombinedTransformationMatrix;
  // This frame, else the search from the next sibling, else from the first child (names
  // compared without regard to case).
  D3DObjectFrame* Find(const char* name);
};

struct D3DObjectEventData {
  LONG type;
  LONG value;
  DSSound* sound;  // type 0: the sound made for the event (null when it was not made)
};

struct D3DObjectEvent {
  DWORD time;  // ticks of the set
  D3DObjectEventData data;
};

struct D3DObjectEventTable {
  DWORD playback;  // D3DXPLAYBACK_TYPE given to the set
  DWORD count;
  std::vector<D3DObjectEvent> events;
};

// The receiver of animation events other than sounds: (object, animation-set name, event data
// or null for the end of a set, user value).
typedef void (*D3DObjectEventCallback)(D3DObject* object, const char* setName, const D3DObjectEventData* data,
                                       void* user);

// The hierarchy callbacks of D3DX, building frames and containers for one object.
class AllocateHierarchy : public ID3DXAllocateHierarchy {
 public:
  explicit AllocateHierarchy(D3DObject* owner) : m_pOwner(owner) {}
  HRESULT CreateFrame(const char* name, LPD3DXFRAME* newFrame) override;
  HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                              const D3DXEFFECTINSTANCE* effectInstances, DWORD numMaterials, const DWORD* adjacency,
                              LPD3DXSKININFO skinInfo, LPD3DXMESHCONTAINER* newMeshContainer) override;
  HRESULT DestroyFrame(LPD3DXFRAME frame) override;
  HRESULT DestroyMeshContainer(LPD3DXMESHCONTAINER meshContainer) override;

  D3DObject* m_pOwner;
};

// Reads the program's own top-level records (transform and event records).
class D3DObjectUserDataLoader : public ID3DXLoadUserData {
 public:
  explicit D3DObjectUserDataLoader(D3DObject* owner) : m_pOwner(owner) {}
  HRESULT LoadTopLevelData(LPDIRECTXFILEDATA data) override;
  HRESULT LoadFrameChildData(LPD3DXFRAME, LPDIRECTXFILEDATA) override { return S_OK; }
  HRESULT LoadMeshChildData(LPD3DXMESHCONTAINER, LPDIRECTXFILEDATA) override { return S_OK; }

  D3DObject* m_pOwner;
};

// Hands the controller's callback keys to the object.
class D3DObjectEventHandler : public ID3DXAnimationCallbackHandler {
 public:
  explicit D3DObjectEventHandler(D3DObject* owner) : m_pOwner(owner) {}
  virtual ~D3DObjectEventHandler() = default;
  HRESULT HandleCallback(UINT track, void* data) override;

  D3DObject* m_pOwner;
};

// Template identifiers of the program's own records.
extern const GUID DXFILEOBJ_ObjectTransform;  // {DC2BED6E-02A4-41C5-98E9-A38269DE0459}
extern const GUID DXFILEOBJ_AnimationEvents;  // {46787183-A277-4CCB-B4FB-FA4ECA5676F6}

#define D3DOBJECT_FLAG_WORLD_DIRTY 1u

class D3DObject {
 public:
  D3DObject();
  // Destroys the hierarchy, the controller and the event tables and leaves the list. Users
  // release objects; a few delete them directly.
  ~D3DObject();
  D3DObject(const D3DObject&) = delete;
  D3DObject& operator=(const D3DObject&) = delete;

  ULONG AddRef();
  ULONG Release();
  HRESULT Load(const char* path, DWORD meshOptions);
  // The part of Load after reading the file: hierarchy, bones, name (from the file path, when
  // one is set) and animation sets. Not logged.
  HRESULT LoadFromMemory(const void* data, DWORD size, DWORD meshOptions);
  HRESULT SetName(const char* name);
  const char* GetName(char* buffer);
  const char* GetFilePath(char* buffer);

  void SetPosition(const D3DXVECTOR3* position);
  void SetPositionXYZ(float x, float y, float z);
  void SetRotationY(float radians);
  void SetScale(float x, float y, float z);
  void SetScale(const D3DXVECTOR3* scale);

  HRESULT Advance(double seconds);
  HRESULT Render(int mode);
  HRESULT UpdateMeshContainer(D3DObjectFrame* frame, D3DMesh* container);
  D3DObjectFrame* FindFrame(const char* name);

  // Animation tracks and events.
  void SetEventCallback(D3DObjectEventCallback callback, void* user);
  HRESULT SetAnimation(UINT index, double transition);
  HRESULT SetAnimation(const char* name, double transition);
  // A plain integer index (a literal 0 would otherwise also match the name form).
  HRESULT SetAnimation(int index, double transition) { return SetAnimation((UINT)index, transition); }
  int FindAnimationSet(const char* name);
  HRESULT ResetTime();
  HRESULT SetEvents(const char* setName, DWORD playback, DWORD count, const DWORD* words);
  void OnAnimationEvent(UINT track, void* data);

  // Building blocks of the operations above.
  HRESULT LinkBones(D3DMesh* container);
  HRESULT LinkAllBones(D3DObjectFrame* frame);
  void CombineFrameMatrices(D3DObjectFrame* frame, const D3DXMATRIX* parent);
  // Draws the frame's containers, then the whole subtree of its next sibling, then the whole
  // subtree of its first child (the order matters for translucent parts); a failure stops it.
  HRESULT DrawFrame(D3DObjectFrame* frame, int mode);
  HRESULT DrawMeshContainer(D3DObjectFrame* frame, D3DMesh* container, int mode);
  HRESULT RebuildAnimationSets();
  // Grows the bone-matrix workspace to at least count matrices (16-byte aligned).
  HRESULT ReserveBoneMatrices(DWORD count);
  void SetBaseTransform(const D3DXVECTOR3& scale, const D3DXVECTOR3& rotateDegrees, const D3DXVECTOR3& position);

  // Fields, in order. Public: the field, battle and effect code reads and writes them.
  ULONG m_RefCount;
  DWORD m_Flags;  // bit 0: world matrix out of date
  char* m_pName;
  char* m_pFilePath;
  ID3DXAnimationController* m_pAnimController;
  double m_Time;
  DWORD m_CurrentTrack;
  std::vector<std::string> m_AnimSetNames;  // controller order
  DWORD m_TrackActive[2];
  DWORD m_BoneMatrixCount;
  D3DXMATRIX* m_pBoneMatrices;  // workspace of skinning, shared by every skinned container
  D3DXVECTOR3 m_Position;
  D3DXVECTOR3 m_Scale;
  float m_RotationX, m_RotationY, m_RotationZ;
  DWORD m_AnimSetCount;
  std::map<std::string, D3DObjectEventTable*>* m_pEventTables;  // by set name, case-sensitive
  D3DObjectEventHandler* m_pEventHandler;
  D3DObjectEventCallback m_pfnEventCallback;
  void* m_pEventUser;
  D3DObjectFrame* m_pRootFrame;
  D3DXMATRIX m_BaseMatrix;
  D3DXMATRIX m_World;
  // Frames still to draw, kept between draws so that drawing allocates nothing.
  std::vector<D3DObjectFrame*> m_DrawStack;
};

extern std::list<D3DObject*> g_D3DObjectList;

// A new object in *out (handed out even when loading fails; E_OUTOFMEMORY when it cannot be
// made), loaded from path.
HRESULT D3D_CreateObject(const char* path, D3DObject** out, DWORD meshOptions);
// The first live object of that name (case ignored), without a new reference; null if none.
D3DObject* D3D_FindObject(const char* name);
// Releases every object, then every mesh container, until the lists are empty.
void D3D_DestroyAllObjects();
// The mesh (0x10) and object (0x20, 0x40 with frame trees) sections of the resource report.
void D3D_DumpObjects(DWORD mask);
void D3D_DumpFrameTree(D3DObjectFrame* frame, std::string* prefix);
