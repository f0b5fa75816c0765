/*
 * Loads effect textures and models by name and keeps per-effect references in EffectTable. Every
 * loader records each failing path in a process-wide set, logging it once and refusing it later
 * until ForgetFailedEffectLoads clears the set. Loads run under ReduceScope, which sets the
 * FieldReduce texture divisor around the device call and then restores 1. Models first try a live
 * object of the requested name, then the file.
 */
#include "effects/framework/effect_table.h"

#include <string>
#include <string_view>
#include <unordered_set>

#include "device/d3d_application.h"
#include "device/object.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "field/field_state.h"
#include "platform/d3dx9/image.h"

namespace {

// is_transparent with std::equal_to<> lets find take a string_view without building a std::string.
struct PathHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// Files that failed to load: said once, not read again.
std::unordered_set<std::string, PathHash, std::equal_to<>>& FailedLoads() {
  static std::unordered_set<std::string, PathHash, std::equal_to<>> failed;
  return failed;
}

bool HasFailed(const char* path) { return FailedLoads().find(std::string_view(path)) != FailedLoads().end(); }

void NoteFailure(const char* what, const char* path) {
  // insert's second is false for a path already in the set, so each failing path is logged once.
  if (FailedLoads().insert(path).second) WriteLog("%s: %s cannot be loaded", what, path);
}

// Sets the FieldReduce divisor for the scope of a load (when asked), back to 1 afterwards.
class ReduceScope {
 public:
  // The destructor restores the divisor, so it returns to 1 on every exit from the load scope,
  // failure included.
  explicit ReduceScope(bool reduce) : m_Reduce(reduce) {
    if (m_Reduce) D3D_SetTextureDivisor(Field_ReductionDivisor(g_Main.FieldReduce));
  }
  ~ReduceScope() {
    if (m_Reduce) D3D_SetTextureDivisor(1);
  }

 private:
  bool m_Reduce;
};

}  // namespace

void ForgetFailedEffectLoads() { FailedLoads().clear(); }

HRESULT LoadEffectTextureReduced(D3DTexture** texture, const char* name, bool reduce, DWORD flags, DWORD usage,
                                 D3DFORMAT format, D3DPOOL pool, DWORD filter) {
  if (!texture || !name || !*name) return E_INVALIDARG;
  const char* path = MakePath(PATH_EFFECT_BMP, name);
  if (!path || !*path || HasFailed(path)) return E_FAIL;
  if (!D3D_GetDevice()) return E_FAIL;
  // A missing file is said here once, without the device's own failure line.
  if (((flags & 1) || !D3D_FindTextureByFile(path, 1, format, filter)) && !FileExists(path)) {
    NoteFailure("LoadEffectTexture", path);
    return E_FAIL;
  }
  D3DTexture* loaded = nullptr;
  HRESULT hr;
  {
    ReduceScope scope(reduce);
    hr = D3D_CreateTextureFromFile(path, &loaded, flags, usage, format, pool, filter);
  }
  if (FAILED(hr)) {
    // The device hands out the texture it could not fill; nothing of it is kept.
    if (loaded) loaded->Release();
    NoteFailure("LoadEffectTexture", path);
    return hr;
  }
  // The old reference is released only after success, so a failed load leaves *texture untouched.
  if (*texture) (*texture)->Release();
  *texture = loaded;
  return hr;
}

HRESULT LoadEffectTexture(D3DTexture** texture, const char* name, DWORD flags, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, DWORD filter) {
  return LoadEffectTextureReduced(texture, name, true, flags, usage, format, pool, filter);
}

HRESULT LoadEffectModelPath(D3DObject** object, const char* path, const char* objectName, DWORD meshOptions) {
  if (!object || !path || !*path) return E_INVALIDARG;
  if (objectName) {
    // AddRef comes before releasing the old reference, so an old reference to this same object
    // cannot drop its count to zero in between.
    if (D3DObject* live = D3D_FindObject(objectName)) {
      live->AddRef();
      if (*object) (*object)->Release();
      *object = live;
      return S_OK;
    }
  }
  if (HasFailed(path) || !D3D_GetDevice()) return E_FAIL;
  if (!FileExists(path)) {
    NoteFailure("LoadEffectModel", path);
    return E_FAIL;
  }
  D3DObject* loaded = nullptr;
  HRESULT hr;
  {
    ReduceScope scope(true);
    hr = D3D_CreateObject(path, &loaded, meshOptions);
  }
  if (FAILED(hr)) {
    if (loaded) loaded->Release();
    NoteFailure("LoadEffectModel", path);
    return hr;
  }
  // Naming the loaded object lets later loads with this name reuse it through D3D_FindObject.
  if (objectName) loaded->SetName(objectName);
  if (*object) (*object)->Release();
  *object = loaded;
  return hr;
}

HRESULT LoadEffectModel(D3DObject** object, const char* fileName, const char* objectName, DWORD meshOptions) {
  if (!object || !fileName || !*fileName) return E_INVALIDARG;
  if (objectName) {
    if (D3DObject* live = D3D_FindObject(objectName)) {
      live->AddRef();
      if (*object) (*object)->Release();
      *object = live;
      return S_OK;
    }
  }
  const char* path = MakePath(PATH_OBJ, fileName);
  // When neither file exists, the enemy path is passed on and LoadEffectModelPath logs it as
  // missing.
  if (!FileExists(path)) path = MakePath(PATH_ENEMY, fileName);
  return LoadEffectModelPath(object, path, objectName, meshOptions);
}

// Only textures are released here; models stay referenced until ReleaseModels is called.
EffectTable::~EffectTable() { ReleaseTextures(); }

D3DTexture* EffectTable::AddTexture(const char* name, bool reduce) {
  D3DTexture* texture = nullptr;
  if (FAILED(LoadEffectTextureReduced(&texture, name, reduce, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                      D3DX_FILTER_NONE)) ||
      !texture)
    return nullptr;
  // The table keeps the load's reference and gives it up in ReleaseTextures.
  m_Textures.push_back(texture);
  return texture;
}

D3DObject* EffectTable::AddModel(const char* fileName, const char* objectName) {
  D3DObject* object = nullptr;
  if (FAILED(LoadEffectModel(&object, fileName, objectName, kEffectModelOptions)) || !object) return nullptr;
  m_Models.push_back(object);
  return object;
}

void EffectTable::ReleaseTextures() {
  for (D3DTexture* t : m_Textures) t->Release();
  // Clearing after the release keeps a second call from releasing the same pointers again.
  m_Textures.clear();
}

void EffectTable::ReleaseModels() {
  for (D3DObject* o : m_Models) o->Release();
  m_Models.clear();
}
