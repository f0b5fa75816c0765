// Sprite names: the short names by which the game names sprite files and their pictures (a
// name relative to the sprite folder, with or without its extension, or a path) turned into
// the full path of an existing file, the share key (the path relative to the sprite folder,
// with its extension) and the folder the pictures are loaded from.
//
// Every path made here stays inside the program folder: "." and ".." are resolved and never
// climb above it, so names read from sprite files cannot reach other files.
#pragma once
#include <string>

enum SpriteExtensionSet : int {
  SPRITE_EXTENSIONS_SPRITE = 0,   // ".qja", ".qjx"
  SPRITE_EXTENSIONS_PICTURE = 1,  // ".png", ".bmp", ".jpg"
};

// The sprite folder (path kind 3 with an empty name), with a trailing backslash.
const std::string& GetSpriteFolder();
// The full path of the name; true when that file exists, else after trying each extension of
// the set in turn (the first that exists wins). Without any, the path as built and false.
std::string ResolveSpritePath(const char* name, int extensionSet, bool* exists = nullptr);
// The path relative to the sprite folder ("ch\hero.qja", "..\bmp\x.png"); the full path itself
// (and false) when no relative path exists. dropExtension cuts the extension off.
std::string MakeSpriteRelativeName(const char* fullPath, bool dropExtension, bool* ok = nullptr);
// Full path, share key and picture folder (ending in a backslash) of a name; false and all
// three empty for an empty or null name.
bool MakeFileNames(const char* name, std::string* fullPath, std::string* key, std::string* folder, int extensionSet);
