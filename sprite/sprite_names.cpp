/*
 * Turns sprite and picture names into full paths under a sprite folder, which is cached per
 * program folder, and turns full paths back into keys. BuildPath chooses how a name joins that
 * folder from its first characters. ResolveSpritePath checks that the file exists, then tries each
 * extension of the chosen set. MakeSpriteRelativeName makes a folder-relative key from a full
 * path, and MakeFileNames chains both steps to give the path, the key and the containing folder.
 */
#include "sprite/sprite_names.h"

#include <cstdio>
#include <cstring>

#include "engine/file.h"
#include "engine/path_kind.h"
#include "platform/win32/file.h"
#include "platform/win32/shlwapi.h"

namespace {

// Indexed by SpriteExtensionSet; the null third entry of the sprite row is skipped by the lookup
// loop.
const char* const kExtensions[2][3] = {{".qja", ".qjx", nullptr}, {".png", ".bmp", ".jpg"}};

bool Contains(const char* s, char c) { return std::strchr(s, c) != nullptr; }

// The path of the name by its shape: appended to the sprite folder or combined with it (which
// resolves ".." and a leading backslash); a network path or a drive path stays as it is. The
// result is resolved once more so that no form climbs out of the program folder.
std::string BuildPath(const char* name) {
  const std::string& folder = GetSpriteFolder();
  char out[kShellPathSize];
  std::string raw;
  auto combine = [&](const char* n) {
    raw = PathCombineA(out, folder.c_str(), n) ? std::string(out) : std::string();
  };
  if (name[0] == '.') {
    // All leading dots are skipped: "..\x" combines "\x" with the folder, while ".x" is appended
    // as "x".
    const char* rest = name;
    while (*rest == '.') ++rest;
    if (*rest == '\\')
      combine(rest);
    else
      raw = folder + rest;
  } else if (name[0] == '\\') {
    // Two backslashes mark a network path, which is returned without the final resolve.
    if (name[1] == '\\')
      return name;
    combine(name);
  } else if (name[0] && name[1] == ':') {
    // Only "C:\..." is returned as it stands; a drive-relative "C:x" is combined with the folder.
    if (name[2] == '\\') return name;
    combine(name);
  } else if (Contains(name, '\\')) {
    combine(name);
  } else {
    raw = folder + name;
  }
  // A failed combine leaves raw empty, and that empty string reaches callers as a miss.
  if (raw.empty()) return raw;
  return PathCombineA(out, raw.c_str(), nullptr) ? std::string(out) : std::string();
}

}  // namespace

const std::string& GetSpriteFolder() {
  static std::string folder;
  static std::string madeFor;
  // Kept once per program folder (tests move it).
  std::string program = GetProgramFolder();
  // The folder is rebuilt whenever the program folder differs from the one it was made for, so
  // callers holding the returned reference then see the new value.
  if (folder.empty() || madeFor != program) {
    folder = MakePath(PATH_SPRITE, "");
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    madeFor = program;
  }
  return folder;
}

std::string ResolveSpritePath(const char* name, int extensionSet, bool* exists) {
  if (exists) *exists = false;
  if (!name) return std::string();
  std::string path = BuildPath(name);
  if (!path.empty() && FileExists(path.c_str())) {
    if (exists) *exists = true;
    return path;
  }
  if (extensionSet == SPRITE_EXTENSIONS_SPRITE || extensionSet == SPRITE_EXTENSIONS_PICTURE) {
    for (const char* ext : kExtensions[extensionSet]) {
      // With an empty path there is nothing to rename, so every extension is skipped and the empty
      // path is returned.
      if (!ext || path.empty()) continue;
      char buf[kShellPathSize];
      // PathRenameExtensionA edits in place, so each try works on a fresh copy and the built path
      // stays intact for the next extension.
      std::snprintf(buf, sizeof buf, "%s", path.c_str());
      if (!PathRenameExtensionA(buf, ext)) continue;
      if (FileExists(buf)) {
        if (exists) *exists = true;
        return buf;
      }
    }
  }
  return path;
}

std::string MakeSpriteRelativeName(const char* fullPath, bool dropExtension, bool* ok) {
  if (ok) *ok = false;
  if (!fullPath) return std::string();
  // Room for the path and its terminator, never less than 520 bytes.
  size_t size = std::strlen(fullPath) + 2;
  if (size < 520) size = 520;
  std::string buf(size, '\0');
  std::string result;
  if (PathRelativePathToA(buf.data(), GetSpriteFolder().c_str(), FILE_ATTRIBUTE_DIRECTORY, fullPath,
                          FILE_ATTRIBUTE_NORMAL)) {
    result = buf.c_str();
    // A single leading backslash is dropped but a network prefix is kept; then ".\" is dropped, so
    // ".\ch\hero.qja" becomes "ch\hero.qja".
    if (result.size() >= 1 && result[0] == '\\' && (result.size() < 2 || result[1] != '\\')) result.erase(0, 1);
    if (result.size() >= 2 && result[0] == '.' && result[1] == '\\') result.erase(0, 2);
    if (ok) *ok = true;
  } else {
    result = fullPath;
  }
  if (dropExtension) {
    std::string cut = result;
    // The extra terminator gives PathRemoveExtensionA a writable end; reading back through c_str
    // stops at the first NUL it writes.
    cut.push_back('\0');
    PathRemoveExtensionA(cut.data());
    result = cut.c_str();
  }
  return result;
}

bool MakeFileNames(const char* name, std::string* fullPath, std::string* key, std::string* folder, int extensionSet) {
  std::string full, k, dir;
  if (!name || !*name) {
    if (fullPath) fullPath->clear();
    if (key) key->clear();
    if (folder) folder->clear();
    return false;
  }
  full = ResolveSpritePath(name, extensionSet);
  k = MakeSpriteRelativeName(full.c_str(), false);
  const char* fileName = PathFindFileNameA(full.c_str());
  // The folder is everything before the file name, ending in its separator.
  dir = full.substr(0, (size_t)(fileName - full.c_str()));
  // An empty relative name falls back to the file-name part of the full path.
  if (k.empty()) k = fileName;
  if (fullPath) *fullPath = full;
  if (key) *key = k;
  if (folder) *folder = dir;
  return true;
}
