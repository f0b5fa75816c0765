// X files, the hierarchy load: the input is "mesh\obj\fuzz.x", loaded as the game loads an
// animated object (frames, mesh containers, skin information, the program's transform and
// event records, animation sets), then every animation set is chosen in turn and the object is
// advanced, which runs the controller over the file's keys and skins the meshes in software.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/object.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("mesh/obj/fuzz.x", data, size);
  static const std::string path = FuzzFolder().Game("mesh\\obj\\fuzz.x");
  D3DObject* object = nullptr;
  if (SUCCEEDED(D3D_CreateObject(path.c_str(), &object, D3DXMESH_MANAGED))) {
    const UINT sets = object->m_pAnimController ? object->m_pAnimController->GetNumAnimationSets() : 0;
    for (UINT i = 0; i < sets && i < 8; ++i) {
      object->SetAnimation(i, 0.0);
      object->Advance(0.25);
      object->Advance(10.0);
    }
    object->Advance(0.0);
  }
  if (object) object->Release();
  return 0;
}
