// Field maps, the whole load: the input is the map model "mesh\map\fuzz.x", loaded as a field
// loads its map, beside the demo map's material and environment files (kept in the game data
// as "fuzz.txt" and "fuzz_env.txt") and its textures: every mesh container's materials are
// classified by the material file's blocks and the first animation set is chosen. The map is
// then advanced and a texture scroll set, as the field's commands do.
#include <cstddef>
#include <cstdint>
#include <string>

#include "field/field_map_mesh.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzInstallGameData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzDevice();
  FuzzWriteFile("mesh/map/fuzz.x", data, size);
  static const std::string path = FuzzFolder().Game("mesh\\map\\fuzz.x");
  CFieldMapMesh map;
  if (map.Load(path.c_str())) {
    map.SetTextureScroll("flow.png", 0.25f, -0.5f, 0.0f);
    map.AdvanceTime(0.5);
    map.AdvanceTime(30.0);
    map.GetTime();
  }
  map.Release();
  return 0;
}
