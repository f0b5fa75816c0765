#include "field/field_map_mesh.h"

#include <string>

#include "engine/file.h"
#include "field/field_environment.h"
#include "field/field_extend.h"
#include "field/xfile_extend.h"
#include "platform/win32/mbcs.h"

std::string Field_SiblingPath(const char* mapPath, const char* suffix, const char* extension) {
  const std::string path = mapPath ? mapPath : "";
  // Drive "X:", then the folder up to the last separator, then the name up to its last dot.
  size_t nameStart = 0, lastDot = std::string::npos;
  const size_t driveEnd = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  for (size_t i = driveEnd; i < path.size();) {
    const char c = path[i];
    if (c == '\\' || c == '/') {
      nameStart = i + 1;
      lastDot = std::string::npos;
    } else if (c == '.') {
      lastDot = i;
    }
    // A trail byte of a double-byte character is never a separator or a dot.
    i += IsDBCSLeadByte((BYTE)c) && i + 1 < path.size() ? 2 : 1;
  }
  if (nameStart < driveEnd) nameStart = driveEnd;
  const size_t nameEnd = lastDot == std::string::npos ? path.size() : lastDot;
  std::string out = path.substr(0, nameStart);
  out += path.substr(nameStart, nameEnd - nameStart);
  out += suffix ? suffix : "";
  if (extension && *extension) {
    if (*extension != '.') out += '.';
    out += extension;
  }
  return out;
}

bool CFieldMapMesh::LoadEnvironment(const char* mapPath) {
  const std::string path = Field_SiblingPath(mapPath, "_env", "txt");
  Field_ClearTitle();
  if (!FileExists(path.c_str())) return false;
  CFieldExtend reader;
  return reader.Load(path.c_str());
}

CXFileExtend* CFieldMapMesh::LoadMaterialText(const char* mapPath, CXFileExtend* reader) {
  if (!reader) return nullptr;
  const std::string path = Field_SiblingPath(mapPath, "", "txt");
  if (!FileExists(path.c_str())) return nullptr;
  return reader->Load(path.c_str()) ? reader : nullptr;
}
