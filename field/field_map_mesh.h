// CFieldMapMesh: the drawn map of a field or battlefield. Its two description files lie beside
// the mesh: "<map>_env.txt" (camera, light, fog, sky, title) and "<map>.txt" (materials).
#pragma once
#include <string>

class CXFileExtend;

class CFieldMapMesh {
 public:
  CFieldMapMesh() = default;
  CFieldMapMesh(const CFieldMapMesh&) = delete;
  CFieldMapMesh& operator=(const CFieldMapMesh&) = delete;

  // Clears the field title and reads "<map>_env.txt" beside the map into the field's state;
  // false when the file is missing or stopped at an error (the caller carries on either way).
  bool LoadEnvironment(const char* mapPath);
  // Reads "<map>.txt" beside the map into the reader; the reader when that succeeded, null when
  // the file is missing or the reading stopped at an error (the blocks read before it stay in
  // the reader and are used all the same).
  CXFileExtend* LoadMaterialText(const char* mapPath, CXFileExtend* reader);
};

// The path of a file beside mapPath: same drive and folder, the map's file name followed by
// suffix, and the extension (without its dot).
std::string Field_SiblingPath(const char* mapPath, const char* suffix, const char* extension);
