// Collision meshes: the input is a map's collision mesh file "mesh\map\fuzz_hit.x", loaded as a
// field load builds its walkable ground (mesh, materials and ground colours, neighbours, face
// and outline corner information). A body is then placed on a few faces and walked over the
// ground in every direction, as the player walks, which runs the searches over what was built.
#include <cstddef>
#include <cstdint>
#include <string>

#include "field/collision.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

namespace {
// Faces a body is placed on per input, spread over the mesh.
constexpr uint32_t kPlaces = 4;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("mesh/map/fuzz_hit.x", data, size);
  static const std::string path = FuzzFolder().Game("mesh\\map\\fuzz_hit.x");
  if (SUCCEEDED(Collision_Load(path.c_str()))) {
    COLLISION_MESH& mesh = g_CollisionMesh;
    const uint32_t faces = mesh.m_FaceCount;
    for (uint32_t i = 0; i < kPlaces && i < faces; ++i) {
      const int32_t f = (int32_t)(i * (faces / kPlaces));
      const D3DXVECTOR3 a = mesh.Corner(f, 0), b = mesh.Corner(f, 1), c = mesh.Corner(f, 2);
      const D3DXVECTOR3 centre((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
      COLLISION_QUERY body;
      if (!Collision_Place(&body, &centre, 0.5f)) continue;
      D3DXVECTOR3 normal;
      Collision_GetFaceNormal(&normal, body.face);
      D3DCOLORVALUE colour;
      Collision_GetFaceColor(&colour, body.face);
      for (const D3DXVECTOR3& step : {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, -3), D3DXVECTOR3(-40, 0, 25),
                                      D3DXVECTOR3(0.01f, 0, 0.01f), D3DXVECTOR3(500, 0, 500)})
        Collision_Move(&body, &step, 0.5f);
    }
  }
  Collision_Clear();
  return 0;
}
