// CFieldMapMesh: the drawn map of a field or battlefield: an animated X-file model
// ("mesh\map\<m>.x") whose materials carry the extensions of the map's material description
// file ("<m>.txt"), with the environment file ("<m>_env.txt") read on load. It keeps a summary
// of the special materials, renders a mirrored view into a square "REFLECT" texture when the
// map has a mirror surface, and draws the map in a fixed sequence of passes by blend mode and
// layer, calling back into its owner between them (phase 6 before anything, 0 opaque objects,
// 1 ground shadows, 2 effects; a 0 answer ends the passes of that image).
#pragma once
#include <cstdint>
#include <string>

#include "field/map_material.h"
#include "field/xfile_model.h"
#include "platform/d3dx9/math.h"

class CXFileExtend;
class D3DTexture;
class SCENE_ENVIRONMENT;

// Summary bits beyond the material flags: set by every successful load, cleared when the sky
// texture cannot be loaded (so that it is not tried again).
constexpr uint32_t kMapLoaded = 0x1000;

// (phase, reflection pass 1 or 0, context) -> 0 stops the passes of the image.
typedef int32_t (*FieldMapDrawCallback)(int32_t phase, int32_t reflectionPass, void* context);

// What the materials of one load add up to.
struct CMapLoadContext {
  CXFileExtend* parser = nullptr;
  uint32_t flags = 0;
  uint32_t transCopyLayer = 32;
  uint32_t transAntiLayer = 32;
  D3DXVECTOR3 reflectionPoint = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 reflectionNormal = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  int32_t reflectionCount = 0;
};

class CFieldMapMesh {
 public:
  CFieldMapMesh();
  virtual ~CFieldMapMesh();
  CFieldMapMesh(const CFieldMapMesh&) = delete;
  CFieldMapMesh& operator=(const CFieldMapMesh&) = delete;

  // Reads the environment file, the material file and the model; false (and released) when
  // the model cannot be loaded.
  bool Load(const char* path);
  // Adds a further X file placed by world (identity when null).
  bool Append(const char* path, const D3DXMATRIX* world);
  bool IsLoaded() const { return m_pModel != nullptr; }
  // Deletes the model, releases the reflection target and the sky texture, clears the title.
  void Release();
  void SetDrawCallback(FieldMapDrawCallback callback, void* context) {
    m_pfnCallback = callback;
    m_pCallbackContext = context;
  }
  HRESULT SetAnime(const char* name, double start);
  void AdvanceTime(double seconds);
  double GetTime() const;
  // Scrolls every material whose texture has that file name (case ignored): mode 0 becomes 1.
  void SetTextureScroll(const char* textureName, float u, float v, float w);
  // The whole draw into target (null: the back buffer); answers 0.
  int32_t Draw(D3DTexture* target, SCENE_ENVIRONMENT* environment);
  // The pass table; 1 when all passes ran, 0 when the callback stopped them.
  int32_t DrawPasses(CMapDrawContext* context);
  // Keeps the reflection target and the sky texture in step with ReflectLevel.
  void PrepareReflection(SCENE_ENVIRONMENT* environment);

  bool LoadEnvironment(const char* mapPath);
  CXFileExtend* LoadMaterialText(const char* mapPath, CXFileExtend* reader);
  // The load callback: classifies one material (Part of the map loading).
  static int32_t OnMeshContainer(D3DXFRAME* frame, D3DMesh* container, CXFileMaterial* material, void* context);

  CXFileModel* GetModel() const { return m_pModel; }
  uint32_t GetSummary() const { return m_Summary; }
  uint32_t GetTransCopyLayer() const { return m_TransCopyLayer; }
  uint32_t GetTransAntiLayer() const { return m_TransAntiLayer; }
  const D3DXVECTOR3& GetReflectionPoint() const { return m_ReflectionPoint; }
  const D3DXVECTOR3& GetReflectionNormal() const { return m_ReflectionNormal; }
  const D3DXPLANE& GetReflectionPlane() const { return m_ReflectionPlane; }
  D3DTexture* GetReflectionTarget() const { return m_pReflectionTarget; }
  D3DTexture* GetSkyTexture() const { return m_pSkyTexture; }

 private:
  bool Callback(int32_t phase, int32_t reflectionPass);
  void DrawReflection(CMapDrawContext* context, SCENE_ENVIRONMENT* environment);

  // Fields, in order.
  CXFileModel* m_pModel = nullptr;
  FieldMapDrawCallback m_pfnCallback = nullptr;
  void* m_pCallbackContext = nullptr;
  uint32_t m_Summary = 0;
  uint32_t m_TransCopyLayer = 32;
  uint32_t m_TransAntiLayer = 32;
  D3DXVECTOR3 m_ReflectionPoint = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 m_ReflectionNormal = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  D3DXPLANE m_ReflectionPlane = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
  D3DTexture* m_pReflectionTarget = nullptr;
  D3DTexture* m_pSkyTexture = nullptr;
  // The device states of the frame the reflection pass changes and restores.
  DWORD m_Lighting = 0, m_Ambient = 0, m_FogEnable = 0, m_FogColor = 0;
  D3DCOLOR m_LightColor = 0xFFFFFFFF;
};

// The rotation that turns vector a toward b: axis a x b, angle asin |a x b| (pi minus that when
// a . b < 0); for parallel vectors angle 0 and an axis perpendicular to a.
void RotationBetween(D3DXVECTOR3* axis, float* angle, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// The path of a file beside mapPath: same drive and folder, the map's file name followed by
// suffix, and the extension (without its dot).
std::string Field_SiblingPath(const char* mapPath, const char* suffix, const char* extension);
