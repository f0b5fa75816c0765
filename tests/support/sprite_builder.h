// Sprite files built in memory with the game's own writer (sprite/sprite_file.h) for the sprite
// and billboard tests: a sample covering every section, and small helpers to make records.
// Header-only, so that only the tests that use it link the sprite library.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sprite/sprite_file.h"

namespace spritetest {

inline uint32_t Pt(int x, int y) { return (uint32_t)(uint16_t)(int16_t)x | ((uint32_t)(uint16_t)(int16_t)y << 16); }

inline SpritePartRecord Part(int texture, int page, int sx, int sy, int w, int h, int ox, int oy) {
  SpritePartRecord r{};
  r.texture = (uint16_t)texture;
  r.page = (uint16_t)page;
  r.sourceX = (int16_t)sx;
  r.sourceY = (int16_t)sy;
  r.width = (int16_t)w;
  r.height = (int16_t)h;
  r.offsetX = (int16_t)ox;
  r.offsetY = (int16_t)oy;
  return r;
}

inline SpritePartExtra Extra(int page, int part, float rx, float ry, float rz, float sx = 1, float sy = 1, float sz = 1) {
  SpritePartExtra e{};
  e.page = (uint16_t)page;
  e.part = (uint16_t)part;
  e.rotation[0] = rx;
  e.rotation[1] = ry;
  e.rotation[2] = rz;
  e.scale[0] = sx;
  e.scale[1] = sy;
  e.scale[2] = sz;
  return e;
}

inline SpriteAnimeRecord Anime(const std::string& label, const std::string& script) {
  SpriteAnimeRecord a{};
  a.label = label;
  a.script = script;
  return a;
}

// The sample sprite in the family and version of the magic: two textures (a 64x32 and a
// 32x32 picture), three pages (page 0 with two parts, page 1 with one, page 2 with two),
// points on pages 0 and 2 (at most two per page, so that version 1 holds them too), one part
// extra on version 3, and two animations.
inline SpriteFileData SampleSprite(const char* magic) {
  SpriteFileData d;
  d.version = SpriteFile_MagicVersion(magic, &d.is3D);
  d.pageCount = 3;
  d.textures = {{"body.png", 0}, {"glow.png", 2}};
  if (d.version > 0) d.points = {{Pt(3, -40), Pt(-5, 7)}, {}, {Pt(16, -1)}};
  d.parts = {Part(0, 0, 0, 0, 32, 32, -16, -32), Part(1, 0, 0, 0, 16, 16, -8, -48), Part(0, 1, 32, 0, 32, 32, -16, -32),
             Part(0, 2, 16, 8, 16, 24, -8, -24), Part(1, 2, 16, 16, 16, 16, 0, -16)};
  if (d.version == 3) d.extras = {Extra(2, 1, 0, 0, 0.5f)};
  d.animes = {Anime("stand", "P0"), Anime("Walk", "S100P0-2")};
  return d;
}

inline std::vector<uint8_t> WriteSprite(const SpriteFileData& d, const SpriteFileLayout& layout = SpriteFileLayout()) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!SpriteFile_Write(d, layout, &bytes, &error)) bytes.clear();
  return bytes;
}

inline SpriteFileLayout ReverseLayout() {
  SpriteFileLayout l;
  for (int i = 0; i < SPRITE_SECTION_COUNT; ++i) l.order[i] = SPRITE_SECTION_COUNT - 1 - i;
  return l;
}

inline const char* const kAllMagics[8] = {"QJA2", "QJA3", "QJA4", "QJA5", "QJX0", "QJX3", "QJX4", "QJX5"};

}  // namespace spritetest
