// The file layer: paths built from path kinds, whole-file loads and saves, existence tests.
// Game paths use backslashes and are absolute against the program folder.
#pragma once
#include <cstdint>

enum PATH_KIND {
  PATH_ANY = 0,          // "%s"
  PATH_PACK = 1,         // "game%02d" ".dat"
  PATH_DATA = 2,         // "data\%s"
  PATH_SPRITE = 3,       // "sprite\%s" ".qja"
  PATH_BMP = 4,          // "bmp\%s" ".png" (falls back to PATH_JPEG)
  PATH_SCRIPT = 5,       // "script\%s" ".scr"
  PATH_MUSIC = 6,        // "music\bgm%02da" ".wav"
  PATH_SOUND = 7,        // "sound\%s" ".wav"
  PATH_MOVIE = 8,        // "movie\%s" ".avi"
  PATH_SAVE = 9,         // "save\save%02d" ".dat"
  PATH_VOICE = 10,       // "voice\%s" ".mp3"
  PATH_MAP = 11,         // "mesh\map\%s" ".x"
  PATH_MAP_WAY = 12,     // "mesh\map\%sway" ".x"
  PATH_MAP_PLANE = 13,   // "mesh\map\%splane" ".x"
  PATH_OBJ = 14,         // "mesh\obj\%s" ".x"
  PATH_ENEMY = 15,       // "mesh\enemy\%s" ".x"
  PATH_EFFECT_BMP = 16,  // "bmp\effect\%s" ".png"
  PATH_JPEG = 17,        // "bmp\%s" ".jpg"
};

// The absolute path of a kind, in the next of 32 ring buffers (valid for 32 further calls).
// An invalid kind, or a relative name that would reach outside the program folder, gives an
// empty string (see engine/path_kind.h).
const char* MakePath(int kind, ...);
// The same path written into the caller's buffer of at least 520 bytes; null for a null buffer.
char* MakePathInto(char* out, int kind, ...);
// The whole file, loose on disk first, then from the packs, followed by a NUL byte.
// The caller frees it with LocalFree (SafeLocalFree). limit 0 reads the whole file.
void* LoadFile(const char* path, uint32_t* outSize, uint32_t limit);
// Writes the bytes as the whole content of the file. The bytes go to a temporary file beside
// the target, which replaces the target only after a complete write: a failed save leaves the
// previous file as it was. No folder is created.
bool SaveFile(const char* path, const void* data, uint32_t size);
// True when the path names a file loose on disk or inside a pack.
bool FileExists(const char* path);

// Where a file lies, found without reading it.
struct FileInfo {
  uint32_t found;   // 1 or 0
  uint32_t inPack;  // 1 when the file lies in a pack
  uint32_t size;    // the size of a file in a pack; 0xFFFFFFFF for a loose file
};
// Locates the file; false and an all-zero record when it is not found or the path is null
// or empty.
bool GetFileInfo(const char* path, FileInfo* info);
