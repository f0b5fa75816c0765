// Effect pictures and models by name, and the table of references an effect keeps for its
// lifetime. Pictures are "bmp\effect\<name>.png"; models "mesh\obj\<name>.x", else
// "mesh\enemy\<name>.x". Both load under the FieldReduce texture divisor (2^FieldReduce, set
// back to 1 afterwards) and share what is already loaded: a picture of the same file is handed
// out again with one more reference, a model named after a live object is that object.
//
// A picture or model that cannot be loaded leaves the reference empty (the effect goes on
// without it: untextured sprites, no model) and is said once in the log; later loads of the same
// file are not tried again, so an effect that emits every frame costs no further file reads.
#pragma once
#include <vector>

#include "platform/d3d9/d3d9.h"

class D3DTexture;
class D3DObject;

// Loads the picture into *texture (an old reference there is released on success). Effects
// pass flags 0, usage 0, format 0, D3DPOOL_MANAGED and D3DX_FILTER_NONE.
HRESULT LoadEffectTexture(D3DTexture** texture, const char* name, DWORD flags, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, DWORD filter);
// As LoadEffectTexture, under the divisor only when reduce is set.
HRESULT LoadEffectTextureReduced(D3DTexture** texture, const char* name, bool reduce, DWORD flags, DWORD usage,
                                 D3DFORMAT format, D3DPOOL pool, DWORD filter);
// Loads the model into *object: the live object of objectName (one more reference) when there
// is one, else the file, named objectName when one is given.
HRESULT LoadEffectModel(D3DObject** object, const char* fileName, const char* objectName, DWORD meshOptions);
// The same from a ready path.
HRESULT LoadEffectModelPath(D3DObject** object, const char* path, const char* objectName, DWORD meshOptions);

// Forgets which files failed to load, so that they are tried (and logged) again.
void ForgetFailedEffectLoads();

class EffectTable {
 public:
  EffectTable() = default;
  // Releases the textures.
  ~EffectTable();
  EffectTable(const EffectTable&) = delete;
  EffectTable& operator=(const EffectTable&) = delete;

  // Loads the picture (under the divisor when reduce is set) and keeps it; null when it
  // cannot be loaded.
  D3DTexture* AddTexture(const char* name, bool reduce);
  // Loads the model with the mesh options 0x220 and keeps it; null when it cannot be loaded.
  D3DObject* AddModel(const char* fileName, const char* objectName);
  void ReleaseTextures();
  void ReleaseModels();

  const std::vector<D3DTexture*>& Textures() const { return m_Textures; }
  const std::vector<D3DObject*>& Models() const { return m_Models; }

 private:
  std::vector<D3DTexture*> m_Textures;
  std::vector<D3DObject*> m_Models;
};

constexpr DWORD kEffectModelOptions = 0x220;
