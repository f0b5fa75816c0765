// The material description file of a map ("<map>.txt" beside the mesh): how each material of
// the drawn map is drawn. CXFileExtend reads it into CMaterialExtend blocks, one per "@texture"
// (or "@material") name, each with its blend, layer, flags and the bump, second-texture, scroll
// and trans records. While the mesh loads, every material looks up the "@texture" block of its
// texture's file name (case ignored, first block wins) and keeps a CMaterialUserData copy, from
// which the drawing works.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "field/extend_parser.h"
#include "platform/d3dx9/math.h"

// Flag bits of a material.
constexpr uint32_t kMaterialPoket = 0x1;        // background material (also set by classification)
constexpr uint32_t kMaterialClip = 0x2;         // depth-only material (also set by classification)
constexpr uint32_t kMaterialTrans = 0x4;        // fades between the camera and its target
constexpr uint32_t kMaterialWater = 0x10;
constexpr uint32_t kMaterialReflect = 0x20;
constexpr uint32_t kMaterialBump = 0x40;
constexpr uint32_t kMaterialMulti = 0x80;
constexpr uint32_t kMaterialEffectOnly = 0x100;
constexpr uint32_t kMaterialNormalLight = 0x200;

// Blend values.
constexpr int32_t kBlendCopy = 0;
constexpr int32_t kBlendAlpha = 1;
constexpr int32_t kBlendAdd = 2;
constexpr int32_t kBlendSub = 3;
constexpr int32_t kBlendAnti = 4;
constexpr int32_t kBlendAlpha2 = 6;

// Block kinds.
constexpr int32_t kExtendKindTexture = 1;
constexpr int32_t kExtendKindMaterial = 2;

struct CMaterialBump {
  std::string texture;
  int32_t alpha = 255;
};

struct CMaterialMulti {
  std::string texture;
  float scaleU = 1.0f;
  float scaleV = 1.0f;
};

struct CMaterialScroll {
  int32_t mode = 0;  // 0 none, 1 or 2
  float speedU = 0.0f;
  float speedV = 0.0f;
  float period = 0.0f;
};

// The fade shape and state of a trans material: mode 0 or 1 a capsule from A to B with the
// radii, 2 a box; spread widens the fading zone; the fade runs from 1 down to minAlpha.
struct CMaterialTrans {
  int32_t mode = 0;
  D3DXVECTOR3 pointA = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 pointB = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  float radiusA = 0.0f;
  float radiusB = 0.0f;
  float spread = 4.0f;
  float baseAlpha = 1.0f;
  float minAlpha = 0.4f;
  float fade = 1.0f;
};

// One block of the file.
struct CMaterialExtend {
  int32_t kind = kExtendKindTexture;
  std::string name;
  int32_t blend = kBlendCopy;
  uint32_t layer = 0;
  uint32_t flags = 0;
  CMaterialBump bump;
  CMaterialMulti multi;
  CMaterialScroll scroll;
  CMaterialTrans trans;
};

// Base of the user records that meshes keep per material.
class CUserData {
 public:
  virtual ~CUserData() = default;
};

// The per-material copy the drawing reads.
class CMaterialUserData : public CUserData {
 public:
  CMaterialUserData() = default;
  ~CMaterialUserData() override;
  CMaterialUserData(const CMaterialUserData&) = delete;
  CMaterialUserData& operator=(const CMaterialUserData&) = delete;

  uint32_t flags = 0;
  int32_t blend = 0;
  CMaterialBump bump;
  CMaterialMulti multi;
  CMaterialScroll scroll;
  CMaterialTrans trans;
  uint32_t* savedColors = nullptr;  // owned vertex colours, one per vertex of the mesh
  int32_t state = 0;                // 2: the next draw skips the occlusion test once
  uint32_t savedColorCount = 0;     // entries of savedColors
};

class CXFileExtend : public CExtendParser {
 public:
  CXFileExtend() : CExtendParser("CXFileExtend") {}
  ~CXFileExtend() override = default;

  bool Parse(char* token) override;
  // Appends a block of the keyword's kind and reads its name (any token).
  bool BeginBlock(int keyword, char* token);
  // Attribute keywords of the last block, until the next block or the end of the text.
  bool ParseAttributes(char* token);
  bool ParseBlend(char* token);
  bool ParseLayer(char* token);
  bool ParseTrans(char* token);
  bool ParseBump(char* token);
  bool ParseMulti(char* token);
  bool ParseScroll(char* token);

  // The first block of the kind whose name equals name, case ignored; null when none.
  const CMaterialExtend* Find(int32_t kind, const char* name) const;
  const std::vector<CMaterialExtend>& GetBlocks() const { return m_Blocks; }

 private:
  std::vector<CMaterialExtend> m_Blocks;
};
