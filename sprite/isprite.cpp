#include "sprite/isprite.h"

#include <cstdio>
#include <cstring>

#include "device/sound.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/safe_release.h"
#include "sprite/sprite_file.h"

void ISpriteData::Clear() {
  for (D3DTexture*& t : textures) SafeRelease(t);
  for (DSSound*& s : sounds) SafeRelease(s);
  refCount = 0;
  std::memset(name, 0, sizeof name);
  textureCount = partCount = pageCount = animeCount = 0;
  soundCount = 0;
  is3D = 0;
  std::memset(blendLevels, 0, sizeof blendLevels);
  pagePoints.clear();
  parts.clear();
  animations.clear();
  animations.shrink_to_fit();
}

bool ISprite::CompileAnime(ISpriteData* data, const char* label, const char* text, uint32_t length) {
  std::vector<uint8_t>& buf = data->animations;
  size_t labelBytes = std::strlen(label) + 1;
  if (labelBytes & 1) ++labelBytes;
  std::vector<uint16_t> tokens;
  CompileTokens(data, text, length, &tokens);
  tokens.push_back(ISPRITE_TOKEN_END);
  uint64_t recordSize = 2 + labelBytes + 2 * (uint64_t)tokens.size();
  // The record length is a u16 and the whole buffer has a fixed size.
  if (recordSize > 0xFFFF || buf.size() + recordSize > kISpriteAnimeBufferSize) return false;
  size_t at = buf.size();
  buf.resize(at + (size_t)recordSize, 0);
  buf[at] = (uint8_t)recordSize;
  buf[at + 1] = (uint8_t)(recordSize >> 8);
  std::memcpy(&buf[at + 2], label, std::strlen(label));  // the NUL and the pad byte stay 0
  uint8_t* out = &buf[at + 2 + labelBytes];
  for (uint16_t t : tokens) {
    *out++ = (uint8_t)t;
    *out++ = (uint8_t)(t >> 8);
  }
  return true;
}

void ISprite::CompileTokens(ISpriteData*, const char*, uint32_t, std::vector<uint16_t>*) {}

bool ISprite::Load(const char* name, ISpriteData* data) {
  if (!name || !data) return false;
  data->Clear();
  uint32_t size = 0;
  void* file = LoadFile(MakePath(PATH_SPRITE, name), &size, 0);
  if (!file) return false;

  SpriteFileData records;
  bool ok = SpriteFile_Read(file, size, 0, &records) && records.textures.size() <= (size_t)kISpriteMaxTextures;
  if (!ok) WriteLog("ISprite::Load: not a valid sprite file. (%s)", name);
  if (ok) {
    data->is3D = records.is3D ? 1 : 0;
    data->textureCount = (int32_t)records.textures.size();
    data->partCount = (int32_t)records.parts.size();
    data->pageCount = records.pageCount;
    data->animeCount = (int32_t)records.animes.size();
    std::snprintf(data->name, sizeof data->name, "%s", name);

    for (size_t i = 0; ok && i < records.textures.size(); ++i) {
      data->blendLevels[i] = records.textures[i].blendLevel;
      HRESULT hr = D3D_CreateTextureFromFile(MakePath(PATH_SPRITE, records.textures[i].name.c_str()),
                                             &data->textures[i], 1, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, 0);
      if (FAILED(hr) || !data->textures[i]) ok = false;
    }
  }
  if (ok && records.version > 0) {
    data->pagePoints.resize(records.points.size());
    for (size_t i = 0; i < records.points.size(); ++i) {
      data->pagePoints[i].count = (int32_t)records.points[i].size();
      data->pagePoints[i].points = records.points[i];
    }
  }
  if (ok) {
    data->parts.resize(records.parts.size());
    for (size_t i = 0; i < records.parts.size(); ++i) {
      const SpritePartRecord& r = records.parts[i];
      ISpritePart& p = data->parts[i];
      p.page = r.page;
      p.texture = r.texture;
      p.offsetX = r.offsetX;
      p.offsetY = r.offsetY;
      p.source.left = r.sourceX;
      p.source.top = r.sourceY;
      p.source.right = r.sourceX + r.width;
      p.source.bottom = r.sourceY + r.height;
    }
    data->animations.reserve(kISpriteAnimeBufferSize);
    for (const SpriteAnimeRecord& a : records.animes)
      if (!CompileAnime(data, a.label.c_str(), a.script.data(), (uint32_t)a.script.size())) {
        WriteLog("ISprite::Load: animations too large. (%s)", name);
        ok = false;
        break;
      }
    data->animations.shrink_to_fit();
  }
  SafeLocalFree(file);
  if (!ok) {
    data->Clear();
    return false;
  }
  data->refCount = 1;
  return true;
}
