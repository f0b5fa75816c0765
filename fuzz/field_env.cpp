// The field's environment description file: the input is "mesh\map\fuzz_env.txt", read beside
// the map "mesh\map\fuzz.x" as a field load reads it (title, sky, camera, perspective, light,
// ambient colour, fog), straight into the field's state.
#include <cstddef>
#include <cstdint>
#include <string>

#include "field/field_map_mesh.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("mesh/map/fuzz_env.txt", data, size);
  static const std::string map = FuzzFolder().Game("mesh\\map\\fuzz.x");
  CFieldMapMesh mesh;
  mesh.LoadEnvironment(map.c_str());
  return 0;
}
