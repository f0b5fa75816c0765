/*
 * Reads the material description text into a list of blocks that materials later look up by name.
 * Parse accepts only block keywords at the top level; BeginBlock appends a block and names it from
 * the following token, and ParseAttributes applies attribute keywords to the last block until the
 * next block keyword or the end of the text. The argument readers fill the blend, layer, trans,
 * bump, second-texture and scroll records of that last block. A missing required argument fails,
 * while a missing optional one ends that keyword's arguments and leaves the defaults. Every
 * failure reports through Error and returns false, keeping the blocks appended so far.
 */
#include "field/xfile_extend.h"

#include "engine/math_util.h"

namespace {
// 名前の指定がありません。
const char kNoNameMessage[] = "\x96\xBC\x91\x4F\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";
// ブレンドの指定が間違ってます。%s
const char kBlendMessage[] =
    "\x83\x75\x83\x8C\x83\x93\x83\x68\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82\xDC\x82"
    "\xB7\x81\x42%s";
// レイヤーの指定が間違ってます。%s
const char kLayerMessage[] =
    "\x83\x8C\x83\x43\x83\x84\x81\x5B\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82\xDC\x82"
    "\xB7\x81\x42%s";
// トランスの指定が間違ってます。%s
const char kTransMessage[] =
    "\x83\x67\x83\x89\x83\x93\x83\x58\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82\xDC\x82"
    "\xB7\x81\x42%s";
// バンプの指定が間違ってます。%s
const char kBumpMessage[] =
    "\x83\x6F\x83\x93\x83\x76\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82\xDC\x82\xB7\x81"
    "\x42%s";
// マルチレイヤ－の指定が間違ってます。%s
const char kMultiMessage[] =
    "\x83\x7D\x83\x8B\x83\x60\x83\x8C\x83\x43\x83\x84\x81\x7C\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82"
    "\xC1\x82\xC4\x82\xDC\x82\xB7\x81\x42%s";
// スクロールの指定が間違ってます。%s
const char kScrollMessage[] =
    "\x83\x58\x83\x4E\x83\x8D\x81\x5B\x83\x8B\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82"
    "\xDC\x82\xB7\x81\x42%s";

// Layers 0 to 31 are accepted.
constexpr uint32_t kLayerCount = 32;
// Scroll modes 0, 1 and 2 are accepted.
constexpr uint32_t kScrollModeCount = 3;
}  // namespace

// The array is owned by this record, so it is freed only here.
CMaterialUserData::~CMaterialUserData() {
  delete[] savedColors;
  savedColors = nullptr;
}

// Each pass of the loop reads one whole block. ParseAttributes returns either at the end of the
// text or after pushing back the next block keyword, so the Next() below yields that keyword or
// null.
bool CXFileExtend::Parse(char* token) {
  while (token) {
    const int keyword = FindExtendKeyword(token);
    if (keyword != kExtendTexture && keyword != kExtendMaterial) {
      Error(kExtendBadTokenMessage, token);
      return false;
    }
    if (!BeginBlock(keyword, token)) return false;
    if (!ParseAttributes(Next())) return false;
    token = Next();
  }
  return true;
}

// The keyword token itself is not used; only the keyword value decides the kind.
bool CXFileExtend::BeginBlock(int keyword, char*) {
  CMaterialExtend block;
  block.kind = keyword == kExtendTexture ? kExtendKindTexture : kExtendKindMaterial;
  // The block is appended before its name is read, so a missing name leaves a nameless block
  // behind when the parse fails.
  m_Blocks.push_back(block);
  // Any token names the block, even one that begins with the keyword mark.
  char* name = Next();
  // Null means the text ended right after the block keyword.
  if (!name) {
    Error("%s", kNoNameMessage);
    return false;
  }
  m_Blocks.back().name = name;
  return true;
}

bool CXFileExtend::ParseAttributes(char* token) {
  while (token) {
    CMaterialExtend& block = m_Blocks.back();
    const int keyword = FindExtendKeyword(token);
    // Keyword values above kExtendNormalLight are rejected, so the switch sees only values up to
    // it and its default branch handles the rest.
    if (keyword > kExtendNormalLight) {
      Error(kExtendBadTokenMessage, token);
      return false;
    }
    bool ok = true;
    switch (keyword) {
      case kExtendTexture:
      case kExtendMaterial:
        // Pushing the keyword back lets Parse's next read start the new block with it.
        Unget();  // the next block begins
        return true;
      // Blend value keywords are valid only as the argument of the blend keyword, never on their
      // own.
      case kExtendCopy:
      case kExtendAlpha:
      case kExtendAdd:
      case kExtendSub:
      case kExtendAnti:
      case kExtendAlpha2:
        Error(kExtendBadTokenMessage, token);
        return false;
      case kExtendBlend: ok = ParseBlend(Next()); break;
      case kExtendLayer: ok = ParseLayer(Next()); break;
      case kExtendScroll: ok = ParseScroll(Next()); break;
      // Flag keywords take no arguments.
      case kExtendPoket: block.flags |= kMaterialPoket; break;
      case kExtendClip: block.flags |= kMaterialClip; break;
      case kExtendWater: block.flags |= kMaterialWater; break;
      case kExtendReflect: block.flags |= kMaterialReflect; break;
      case kExtendEffectOnly: block.flags |= kMaterialEffectOnly; break;
      case kExtendNormalLight: block.flags |= kMaterialNormalLight; break;
      // The flag is set even when every trans argument is absent, leaving spread 4, minAlpha 0.4
      // and mode 0.
      case kExtendTrans:
        block.flags |= kMaterialTrans;
        ok = ParseTrans(Next());
        break;
      case kExtendBump:
        block.flags |= kMaterialBump;
        ok = ParseBump(Next());
        break;
      default:  // kExtendMulti
        block.flags |= kMaterialMulti;
        ok = ParseMulti(Next());
        break;
    }
    // One bad attribute ends the whole parse, not just this block.
    if (!ok) return false;
    token = Next();
  }
  return true;
}

// The readers are given their first argument, the current token, and push it back so that the
// argument readers take every argument alike.

bool CXFileExtend::ParseBlend(char* token) {
  // The table is indexed by keyword minus kExtendCopy, so the six keywords must be consecutive in
  // this order; kExtendAdd gives index 2 and blend 2, while kExtendAlpha2 gives index 5 and blend
  // 6.
  static const int32_t kValues[] = {kBlendCopy, kBlendAlpha, kBlendAdd, kBlendSub, kBlendAnti, kBlendAlpha2};
  const int keyword = FindExtendKeyword(token);
  if (keyword < kExtendCopy || keyword > kExtendAlpha2) {
    Error(kBlendMessage, Shown(token));
    return false;
  }
  m_Blocks.back().blend = kValues[keyword - kExtendCopy];
  return true;
}

bool CXFileExtend::ParseLayer(char*) {
  Unget();
  int32_t layer = 0;
  // The layer is required, so any result other than kArgRead fails.
  if (ReadInt(false, &layer, kLayerMessage) != kArgRead) return false;
  // The unsigned cast turns a negative value such as -1 into 4294967295, so one comparison rejects
  // both negatives and values from 32 up.
  if ((uint32_t)layer >= kLayerCount) {
    Error(kLayerMessage, GetCurrentToken());
    return false;
  }
  m_Blocks.back().layer = (uint32_t)layer;
  return true;
}

bool CXFileExtend::ParseTrans(char*) {
  Unget();
  CMaterialTrans& trans = m_Blocks.back().trans;
  float spread = 0.0f;
  // All three trans arguments are optional: the first absent one stops reading with success, and
  // only kArgFailed fails.
  ArgResult a = ReadReal(true, &spread, kTransMessage);
  if (a != kArgRead) return a != kArgFailed;
  trans.spread = spread;
  int32_t minAlpha = 0;
  a = ReadInt(true, &minAlpha, kTransMessage);
  if (a != kArgRead) return a != kArgFailed;
  // The file gives minAlpha on a 0 to 255 scale, so 102 becomes 0.4.
  trans.minAlpha = (float)(minAlpha / 255.0);
  int32_t mode = 0;
  a = ReadInt(true, &mode, kTransMessage);
  if (a != kArgRead) return a != kArgFailed;
  trans.mode = mode;
  return true;
}

bool CXFileExtend::ParseBump(char*) {
  Unget();
  CMaterialBump& bump = m_Blocks.back().bump;
  const char* texture = nullptr;
  // The bump texture name is required; the alpha after it is optional and stays 255 when absent.
  if (ReadName(false, &texture, kBumpMessage) != kArgRead) return false;
  bump.texture = texture;
  int32_t alpha = 0;
  const ArgResult a = ReadInt(true, &alpha, kBumpMessage);
  if (a == kArgRead) bump.alpha = alpha;
  return a != kArgFailed;
}

bool CXFileExtend::ParseMulti(char*) {
  Unget();
  CMaterialMulti& multi = m_Blocks.back().multi;
  const char* texture = nullptr;
  // The texture is required, and scaleV is read only when scaleU was present.
  if (ReadName(false, &texture, kMultiMessage) != kArgRead) return false;
  multi.texture = texture;
  float scale = 0.0f;
  ArgResult a = ReadReal(true, &scale, kMultiMessage);
  if (a != kArgRead) return a != kArgFailed;
  multi.scaleU = scale;
  a = ReadReal(true, &scale, kMultiMessage);
  if (a != kArgRead) return a != kArgFailed;
  multi.scaleV = scale;
  return true;
}

bool CXFileExtend::ParseScroll(char*) {
  Unget();
  CMaterialScroll& scroll = m_Blocks.back().scroll;
  int32_t mode = 0;
  if (ReadInt(false, &mode, kScrollMessage) != kArgRead) return false;
  if ((uint32_t)mode >= kScrollModeCount) {
    Error(kScrollMessage, GetCurrentToken());
    return false;
  }
  scroll.mode = mode;
  // These are read in order, each one optional, and the loop stops at the first absent value.
  float* speeds[] = {&scroll.speedU, &scroll.speedV, &scroll.period};
  for (float* target : speeds) {
    float value = 0.0f;
    const ArgResult a = ReadReal(true, &value, kScrollMessage);
    if (a != kArgRead) return a != kArgFailed;
    *target = value;
  }
  return true;
}

// This is a linear search where the first match wins, so a later block with the same kind and name
// is never returned.
const CMaterialExtend* CXFileExtend::Find(int32_t kind, const char* name) const {
  for (const CMaterialExtend& block : m_Blocks) {
    if (block.kind == kind && CompareNoCase(block.name.c_str(), name) == 0) return &block;
  }
  return nullptr;
}
