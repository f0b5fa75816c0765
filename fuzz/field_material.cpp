// The field's material description file: the input is "mesh\map\fuzz.txt", read beside the
// map "mesh\map\fuzz.x" into the material reader as a field load reads it; every block read is
// then looked up by kind and name as the map's materials look for theirs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "field/field_map_mesh.h"
#include "field/xfile_extend.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("mesh/map/fuzz.txt", data, size);
  static const std::string map = FuzzFolder().Game("mesh\\map\\fuzz.x");
  CFieldMapMesh mesh;
  CXFileExtend reader;
  mesh.LoadMaterialText(map.c_str(), &reader);
  for (const CMaterialExtend& block : reader.GetBlocks())
    if (!reader.Find(block.kind, block.name.c_str())) __builtin_trap();
  return 0;
}
