// X files, the flat load: the input is "mesh\obj\fuzz.x", loaded as one mesh with its
// materials and adjacency as the game loads a mesh by itself (text, binary and compressed
// forms). No device: the mesh keeps its vertices in memory, which runs the same reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/mesh.h"
#include "platform/d3dx9/mesh.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("mesh/obj/fuzz.x", data, size);
  static const std::string path = FuzzFolder().Game("mesh\\obj\\fuzz.x");
  D3DMesh* mesh = nullptr;
  D3D_CreateMesh(path.c_str(), &mesh, D3DXMESH_MANAGED);
  if (mesh) mesh->Release();

  // The direct load with the adjacency the collision mesh asks for.
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  ID3DXMesh* m = nullptr;
  if (SUCCEEDED(D3DXLoadMeshFromXInMemory(data, (DWORD)size, D3DXMESH_SYSTEMMEM, nullptr, &adjacency, &materials,
                                          nullptr, &count, &m))) {
    m->Release();
    if (adjacency) adjacency->Release();
    if (materials) materials->Release();
  }
  return 0;
}
