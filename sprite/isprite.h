// Screen sprites: a sprite file played directly on the 800x600 screen. The file's contents are
// loaded once per file name into an ISpriteData shared by reference count; each ISprite has its
// own position, colour, flags, animation state and callbacks.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/win32/types.h"

class D3DTexture;
class DSSound;
class ISprite;
struct SpriteFileData;

constexpr int kISpriteMaxTextures = 32;
constexpr int kISpriteMaxSounds = 64;
constexpr int kISpriteNameSize = 32;
// The compiled animations of one file together never exceed this many bytes.
constexpr uint32_t kISpriteAnimeBufferSize = 65536;

// Tokens of the compiled animation stream (16-bit words).
enum : uint16_t {
  ISPRITE_TOKEN_END = 0xFFFF,
  ISPRITE_TOKEN_SPEED = 0xFFFE,
  ISPRITE_TOKEN_LIST = 0xFFFD,
  ISPRITE_TOKEN_MOVE = 0xFFFC,
  ISPRITE_TOKEN_SOUND = 0xFF04,
  ISPRITE_TOKEN_MARKER = 0xFF03,
  ISPRITE_TOKEN_LIST_END = 0xFF01,
  ISPRITE_TOKEN_FIRST = 0xFF00,  // page numbers lie below
};

struct ISpritePart {
  uint16_t page;
  uint32_t texture;
  int32_t offsetX, offsetY;
  RECT source;  // left, top, right = left + width, bottom = top + height
};

// The points of one page as stored in the file: x in the low 16 bits, y in the high 16 bits.
struct ISpritePagePoints {
  int32_t count = 0;
  std::vector<uint32_t> points;
};

struct ISpriteData {
  int32_t refCount = 0;
  char name[kISpriteNameSize] = {};
  int32_t textureCount = 0, partCount = 0, pageCount = 0, animeCount = 0;
  int32_t soundCount = 0;
  int32_t is3D = 0;
  std::vector<ISpritePagePoints> pagePoints;  // empty for a version-0 file
  D3DTexture* textures[kISpriteMaxTextures] = {};
  int32_t blendLevels[kISpriteMaxTextures] = {};
  DSSound* sounds[kISpriteMaxSounds] = {};
  std::vector<ISpritePart> parts;
  // The animation records one after another: u16 record length (this field included), the
  // label with its NUL (padded to an even length), the tokens, ISPRITE_TOKEN_END.
  std::vector<uint8_t> animations;

  // Releases the textures and sounds and empties every field (the reference count included).
  void Clear();
};

class ISprite {
 public:
  // Loads the sprite file of that name (path kind 3) into the data record: textures, points,
  // parts and the compiled animations with the sounds their scripts name. The record is
  // cleared first and again on failure. The reference count becomes 1.
  static bool Load(const char* name, ISpriteData* data);

  // Compiles one animation record (label and script text) onto the end of the data's
  // animation buffer; false when the buffer would grow beyond kISpriteAnimeBufferSize.
  static bool CompileAnime(ISpriteData* data, const char* label, const char* text, uint32_t length);
  // Writes the tokens of one script text (between the record's label and its end token). An
  // unrecognised command abandons the animation: the tokens written so far are dropped.
  static void CompileTokens(ISpriteData* data, const char* text, uint32_t length, std::vector<uint16_t>* tokens);
};
