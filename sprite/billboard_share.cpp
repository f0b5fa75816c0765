/*
 * Builds billboard shares from sprite file images and serves their textures, pages, page points
 * and animations, together with the counted texture references, part matrices and per-billboard
 * texture sets that use them. Load turns file records into cache-bound textures, pages of parts
 * with texture coordinates and world sizes, draw groups and uncompiled animation scripts.
 * PreloadExtra reads the "@CLOTH" rules once into an order table and a page map, which ConvertPage
 * then consults. BBTextureRef carries the cache reference counts shared by share textures and
 * texture-set overrides. A texture set holds a share reference and, after Init, one override
 * reference per share texture, which Replace and Reset swap.
 */
#include "sprite/billboard_share.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "engine/log.h"
#include "engine/math_util.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/billboard_texture_cache.h"
#include "sprite/sprite_file.h"

namespace {

// Upper bound of the range that part rotations are wrapped into by Load.
constexpr float kTwoPi = 6.283185307179586f;
// Cap on cloth rule indices, which bounds the order table and page map at 32768 entries.
constexpr int32_t kRuleLimit = 32767;

// Runs one step of a longer operation; an exception passing through it is logged with the
// step's code and passed on.
template <typename F>
void GuardStep(const char* name, const char* code, F&& f) {
  try {
    f();
  } catch (...) {
    WriteLog("%s Error. exception. %s", name, code);
    throw;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Texture references

BBTextureRef::BBTextureRef(const BBTextureRef& other) : m_Entry(other.m_Entry) {
  // The copy takes its own reference, so each copy releases exactly one.
  if (m_Entry) m_Entry->AddRef();
}

// The reference is added before Reset releases the old one, so self-assignment leaves the count
// unchanged instead of dropping the entry to zero first.
BBTextureRef& BBTextureRef::operator=(const BBTextureRef& other) {
  if (other.m_Entry) other.m_Entry->AddRef();
  Reset(other.m_Entry);
  return *this;
}

BBTextureRef::~BBTextureRef() { Reset(); }

// The old entry is released only after the new one is stored, so adopting the same entry, already
// AddRef'd, keeps it alive.
void BBTextureRef::Reset(BBTextureEntry* adopt) {
  BBTextureEntry* old = m_Entry;
  m_Entry = adopt;
  if (old) old->Release();
}

// ---------------------------------------------------------------------------------------
// Parts

const D3DXMATRIX& BBPart::GetMatrix(bool rotate, bool plain, bool force) {
  // A hit needs the same rotate and plain flags; force rebuilds anyway. Load clears valid whenever
  // extras change rotation or scale.
  if (cache.valid && !force && cache.rotate == rotate && cache.plain == plain) return cache.matrix;
  D3DXMATRIX m, t;
  D3DXMatrixIdentity(&m);
  if (is3D) {
    // Each multiply appends the next transform, so the steps apply in written order: centre to
    // origin, scale, glow, rotate, back to the corner, then the offset.
    const float cx = size[0] / 2, cy = size[1] / 2;
    D3DXMatrixMultiply(&m, &m, D3DXMatrixTranslation(&t, -cx, -cy, 0));
    D3DXMatrixMultiply(&m, &m, D3DXMatrixScaling(&t, scale[0], scale[1], scale[2]));
    if (!plain) {
      // The glow copy: 7.5 % larger about the point halfway between the part's centre and
      // the page origin.
      const float ax = (cx - offset[0]) / 2, ay = (cy - offset[1]) / 2;
      D3DXMatrixMultiply(&m, &m, D3DXMatrixTranslation(&t, cx, cy, 0));
      D3DXMatrixMultiply(&m, &m, D3DXMatrixTranslation(&t, -ax, -ay, 0));
      D3DXMatrixMultiply(&m, &m, D3DXMatrixScaling(&t, 1.075f, 1.075f, 1.075f));
      D3DXMatrixMultiply(&m, &m, D3DXMatrixTranslation(&t, ax, ay, 0));
      D3DXMatrixMultiply(&m, &m, D3DXMatrixTranslation(&t, -cx, -cy, 0));
    }
    // Yaw takes the negated Y rotation, pitch the X rotation and roll the negated Z rotation.
    if (rotate) D3DXMatrixMultiply(&m, &m, D3DXMatrixRotationYawPitchRoll(&t, -rotation[1], rotation[0], -rotation[2]));
    D3DXMatrixMultiply(&m, &m, D3DXMatrixTranslation(&t, cx, cy, 0));
  }
  // 2-D parts skip the block above and get only this offset translation.
  D3DXMatrixMultiply(&m, &m, D3DXMatrixTranslation(&t, offset[0], offset[1], 0));
  cache.matrix = m;
  cache.valid = true;
  cache.rotate = rotate;
  cache.plain = plain;
  return cache.matrix;
}

// ---------------------------------------------------------------------------------------
// Share

BillboardShare::BillboardShare(const char* name, bool is3D) : m_Is3D(is3D), m_Name(name ? name : "") {}

BillboardShare::~BillboardShare() {
  // The owning manager drops this share from its list before the share is freed.
  if (m_Owner) m_Owner->RemoveShare(this);
  m_Animes.clear();
  m_Pages.clear();
  m_PagePoints.clear();
  m_Textures.clear();
}

int32_t BillboardShare::Release() {
  // The count starts at 1 for the creator; once this reaches 0 the share is gone and the caller
  // must not touch it.
  if (--m_RefCount > 0) return m_RefCount;
  delete this;
  return 0;
}

bool BillboardShare::Load(const char* key, const char* prefix, const void* data, uint32_t size, uint32_t format) {
  // The image must be at least a sprite header long before it is parsed.
  if (!key || !data || size < kSpriteHeaderSize) return false;
  SpriteFileData file;
  if (!SpriteFile_Read(data, size, SPRITE_READ_EXTRAS, &file)) return false;

  // Textures: entries of the cache under the folder prefix and the record's name.
  m_Textures.reserve(file.textures.size());
  for (const SpriteTextureRecord& r : file.textures) {
    BBShareTexture t;
    t.name = r.name;
    // For example, prefix "chr/" and name "body" give the cache path "chr/body".
    t.path = std::string(prefix ? prefix : "") + r.name;
    // Out-of-range levels are pinned: 7 becomes 4 and -1 becomes 0.
    t.blendLevel = std::clamp(r.blendLevel, 0, 4);
    if (t.name.empty() || t.path.empty()) return false;
    BBTextureEntry* e = BillboardTextureCache::Instance()->Get(t.path.c_str(), 0, 0, format, 1, 1);
    if (!e) return false;
    // The cache entry is adopted without AddRef; an early false below leaves the textures already
    // pushed for the destructor to release.
    t.entry.Reset(e);
    // A picture without size cannot give texture coordinates.
    if (e->GetImageWidth() <= 0 || e->GetImageHeight() <= 0) return false;
    m_Textures.push_back(std::move(t));
  }

  // Version 0 files carry no points, so HasPoints stays false and every point query fails.
  if (file.version > 0) {
    m_PagePoints.resize(file.points.size());
    for (size_t p = 0; p < file.points.size(); ++p)
      for (uint32_t packed : file.points[p])
        m_PagePoints[p].push_back(D3DXVECTOR3((float)(int16_t)(packed & 0xFFFF), (float)(int16_t)(packed >> 16), GetNaN()));
  }

  if (file.pageCount < 1) return false;
  m_Pages.resize((size_t)file.pageCount);
  for (const SpritePartRecord& r : file.parts) {
    const BBShareTexture& tex = m_Textures[r.texture];
    const float tw = tex.entry.Get()->GetImageWidth(), th = tex.entry.Get()->GetImageHeight();
    BBPart part;
    part.textureIndex = r.texture;
    // Example: tw = 256, sourceX = 64 and width = 32 give uL = 0.25 and uR = 0.375.
    const float uL = (float)r.sourceX / tw, uR = (float)(r.sourceX + r.width) / tw;
    const float vT = (float)r.sourceY / th, vB = (float)(r.sourceY + r.height) / th;
    part.uv[0][0] = uL, part.uv[0][1] = vT;
    part.uv[1][0] = uR, part.uv[1][1] = vT;
    part.uv[2][0] = uR, part.uv[2][1] = vB;
    part.uv[3][0] = uL, part.uv[3][1] = vB;
    // The page origin's texture position is the part's source corner minus its offset; only v is
    // clamped into the part's range.
    part.origin[0] = (float)(r.sourceX - r.offsetX) / tw;
    part.origin[1] = std::clamp((float)(r.sourceY - r.offsetY) / th, std::min(vT, vB), std::max(vT, vB));
    // Pixel sizes and offsets become world units.
    part.size[0] = (float)r.width / kSpritePixelsPerUnit;
    part.size[1] = (float)r.height / kSpritePixelsPerUnit;
    part.offset[0] = (float)r.offsetX / kSpritePixelsPerUnit;
    part.offset[1] = (float)r.offsetY / kSpritePixelsPerUnit;
    part.blendLevel = tex.blendLevel;
    part.is3D = m_Is3D;
    // Parts are stored by value, and pointers to them are taken only in the grouping loop below,
    // after every push_back that might reallocate.
    m_Pages[r.page].parts.push_back(part);
  }

  for (const SpritePartExtra& x : file.extras) {
    BBPart& part = m_Pages[x.page].parts[x.part];
    for (int k = 0; k < 3; ++k) {
      // Rotations are wrapped into [0, 2π); scale is taken as given.
      part.rotation[k] = WrapFloat(x.rotation[k], 0.0f, kTwoPi);
      part.scale[k] = x.scale[k];
    }
    part.cache.valid = false;
  }

  // Draw groups: runs of parts that share a blend level and need no rotation of their own.
  for (BBPage& page : m_Pages) {
    // A page with one part gets a single group, and a page with no parts gets none.
    if (page.parts.size() == 1) page.groups.push_back(std::make_unique<BBSinglePartGroup>(&page.parts[0]));
    if (page.parts.size() < 2) continue;
    std::vector<BBPart*> run;
    auto flush = [&] {
      if (run.size() == 1)
        page.groups.push_back(std::make_unique<BBSinglePartGroup>(run[0]));
      else if (!run.empty())
        page.groups.push_back(std::make_unique<BBMultiPartGroup>(run));
      run.clear();
    };
    for (BBPart& p : page.parts) {
      // Only the joining part is tested, not the run's first part: it joins when its blend level
      // matches the first part's, it has no X or Y rotation and no Y or Z scale, and it has either
      // no Z rotation or no X scale. Z rotation 0.5 with X scale 1 joins; with X scale 2 it starts
      // a new run.
      bool joins = !run.empty() && p.blendLevel == run[0]->blendLevel && p.rotation[0] == 0 && p.rotation[1] == 0 &&
                   p.scale[1] == 1 && p.scale[2] == 1 && (p.rotation[2] == 0 || p.scale[0] == 1);
      if (!joins) flush();
      run.push_back(&p);
    }
    flush();
  }

  // A file without any animation is rejected.
  if (file.animes.empty()) return false;
  m_Animes.reserve(file.animes.size());
  for (const SpriteAnimeRecord& a : file.animes) {
    if (a.label.empty()) return false;
    BBAnimeEntry e;
    e.label = a.label;
    // Each animation keeps one script named "(NoName)" over its raw bytes.
    e.scripts.emplace_back("(NoName)", a.script.data(), a.script.size());
    m_Animes.push_back(std::move(e));
  }
  return true;
}

bool BillboardShare::PreloadTextures() {
  // Every texture is asked even after a miss; the answer is true only if each entry gives a
  // texture.
  bool all = true;
  for (BBShareTexture& t : m_Textures)
    if (!t.entry.Get() || !t.entry.Get()->GetTexture()) all = false;
  return all;
}

BBTextureEntry* BillboardShare::GetTextureEntry(int32_t index) const {
  if (index < 0 || index >= GetTextureCount()) return nullptr;
  return m_Textures[(size_t)index].entry.Get();
}

D3DTexture* BillboardShare::GetTexture(int32_t index, bool half) const {
  BBTextureEntry* e = GetTextureEntry(index);
  if (!e) return nullptr;
  return half ? e->GetHalfTexture() : e->GetTexture();
}

int32_t BillboardShare::FindTexture(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < m_Textures.size(); ++i)
    if (CompareNoCase(m_Textures[i].name.c_str(), name) == 0) return (int32_t)i;
  return -1;
}

BBAnimeEntry* BillboardShare::FindAnime(const char* label) {
  if (!label || !*label) return nullptr;
  for (BBAnimeEntry& a : m_Animes)
    if (CompareNoCase(a.label.c_str(), label) == 0) return &a;
  return nullptr;
}

const char* BillboardShare::GetAnime(int32_t index) const {
  if (index < 0 || index >= GetAnimeCount()) return nullptr;
  return m_Animes[(size_t)index].label.c_str();
}

int32_t BillboardShare::GetPointCount(int32_t page) const {
  // -1 for a page that has no point list, which includes every page of a version 0 file.
  if (page < 0 || page >= (int32_t)m_PagePoints.size()) return -1;
  return (int32_t)m_PagePoints[(size_t)page].size();
}

bool BillboardShare::GetPoint(int32_t page, int32_t index, float* x, float* y) const {
  if (page < 0 || page >= (int32_t)m_PagePoints.size()) return false;
  const std::vector<D3DXVECTOR3>& pts = m_PagePoints[(size_t)page];
  if (index < 0 || index >= (int32_t)pts.size()) return false;
  if (x) *x = pts[(size_t)index].x;
  if (y) *y = pts[(size_t)index].y;
  return true;
}

bool BillboardShare::GetPoints(int32_t page, std::vector<D3DXVECTOR2>* out) const {
  if (page < 0 || page >= (int32_t)m_PagePoints.size()) return false;
  if (out) {
    out->clear();
    for (const D3DXVECTOR3& p : m_PagePoints[(size_t)page]) out->push_back(D3DXVECTOR2(p.x, p.y));
  }
  return true;
}

void BillboardShare::PreloadExtra() {
  static const char* const kName = "BillboardShare::PreloadExtra";
  // pending is cleared first, so the rules are read at most once even when a step throws and
  // GuardStep rethrows.
  if (!m_Cloth.pending) return;
  m_Cloth.pending = false;
  m_Cloth.hasPageMap = false;
  m_Cloth.hasOrderRules = false;
  BBAnimeEntry* cloth = nullptr;
  GuardStep(kName, "0000", [&] { cloth = FindAnime(BB_CLOTH_LABEL); });
  // Without a "@CLOTH" animation both flags stay false, and ConvertPage passes pages through.
  if (!cloth || cloth->scripts.empty()) return;
  BBAnime_Script& script = cloth->scripts[0];

  struct Pair {
    int32_t a, b;
  };
  std::vector<Pair> orders, pages;
  std::vector<int32_t> hides;
  int32_t maxOrder = 0, maxPage = 0, maxHide = 0;
  GuardStep(kName, "0010", [&] {
    int32_t count = script.GetBlockCount(m_Is3D, nullptr);
    std::string keyword, scratch;
    for (int32_t i = 0; i < count; ++i) {
      const char* block = script.GetBlock(i, m_Is3D, nullptr);
      int pos = BBAnime_GetField(&keyword, block, 0);
      if (!pos) continue;
      int32_t a = 0, b = 0;
      if (keyword == "ORDER" || keyword == "PAGE") {
        pos = BBAnime_GetIntField(&a, &scratch, block, pos);
        // ORDER and PAGE need two integers and a non-negative first one. Only PAGE caps its second
        // value, which may be negative.
        if (!pos || !BBAnime_GetIntField(&b, &scratch, block, pos) || a < 0) continue;
        a = std::min(a, kRuleLimit);
        if (keyword == "ORDER") {
          orders.push_back({a, b});
          maxOrder = std::max(maxOrder, a);
        } else {
          b = std::min(b, kRuleLimit);
          pages.push_back({a, b});
          maxPage = std::max(maxPage, a);
        }
      } else if (keyword == "HIDE") {
        if (!BBAnime_GetIntField(&a, &scratch, block, pos) || a < 0) continue;
        a = std::min(a, kRuleLimit);
        hides.push_back(a);
        maxHide = std::max(maxHide, a);
      } else if (keyword == "TOTALORDER") {
        if (!BBAnime_GetIntField(&a, &scratch, block, pos) || a < 0) continue;
        // The last TOTALORDER read wins.
        m_Cloth.totalOrder = a;
      }
    }
  });
  GuardStep(kName, "0100", [&] {
    if (maxOrder != 0) {
      m_Cloth.orderTable.assign((size_t)maxOrder + 1, 0);
      // Unlisted indices keep order 0; a repeated index takes its last rule.
      for (const Pair& p : orders) m_Cloth.orderTable[(size_t)p.a] = p.b;
    }
  });
  GuardStep(kName, "0200", [&] {
    // Default mapping is the identity up to the highest PAGE or HIDE index. HIDE writes -1 first
    // and PAGE is applied afterwards, so "HIDE 3" with "PAGE 3 5" maps page 3 to 5.
    int32_t top = std::max(maxPage, maxHide);
    if (top != 0) {
      m_Cloth.pageMap.resize((size_t)top + 1);
      for (int32_t i = 0; i <= top; ++i) m_Cloth.pageMap[(size_t)i] = i;
      for (int32_t h : hides) m_Cloth.pageMap[(size_t)h] = -1;
      for (const Pair& p : pages) m_Cloth.pageMap[(size_t)p.a] = p.b;
    }
  });
  m_Cloth.hasPageMap = !m_Cloth.pageMap.empty();
  m_Cloth.hasOrderRules = m_Cloth.totalOrder != 0 || !m_Cloth.orderTable.empty();
}

int32_t BillboardShare::ConvertPage(int32_t page) const {
  // Negative pages and pages beyond the map pass unchanged: with a map of 4 entries, page 7 stays
  // 7.
  if (m_Cloth.hasPageMap && page >= 0 && page < (int32_t)m_Cloth.pageMap.size()) return m_Cloth.pageMap[(size_t)page];
  return page;
}

void BillboardShare::DumpRow() const {
  size_t points = 0;
  for (const std::vector<D3DXVECTOR3>& p : m_PagePoints) points += p.size();
  // One log row: address, references, textures, total points, pages, animations and name.
  WriteLog("%08" PRIxPTR " %5d  %5d %5d %5d %5d %s", (uintptr_t)this, m_RefCount, GetTextureCount(), (int)points,
           GetPageCount(), GetAnimeCount(), m_Name.c_str());
}

// ---------------------------------------------------------------------------------------
// Texture set

BillboardTextureSet::BillboardTextureSet(BillboardShare* share) : m_Share(share) {
  // The set holds a share reference for its whole life.
  if (m_Share) m_Share->AddRef();
}

BillboardTextureSet::~BillboardTextureSet() {
  // Overrides are released before the share reference.
  m_Overrides.clear();
  if (m_Share) m_Share->Release();
}

D3DTexture* BillboardTextureSet::GetTexture(int32_t index, bool half) const {
  // With overrides, an empty slot gives null instead of falling back to the share's texture.
  if (m_Overrides.empty()) return m_Share ? m_Share->GetTexture(index, half) : nullptr;
  BBTextureEntry* e = GetOverride(index);
  if (!e) return nullptr;
  return half ? e->GetHalfTexture() : e->GetTexture();
}

bool BillboardTextureSet::Init() {
  int32_t count = m_Share ? m_Share->GetTextureCount() : 0;
  // A share without textures leaves no overrides and fails.
  if (count <= 0) {
    m_Overrides.clear();
    return false;
  }
  // The row is rebuilt only when its size differs, so existing replacements survive a repeated
  // Init; each slot starts as a counted copy of the share's entry.
  if ((int32_t)m_Overrides.size() != count) {
    m_Overrides.clear();
    m_Overrides.resize((size_t)count);
    for (int32_t i = 0; i < count; ++i) {
      BBTextureEntry* e = m_Share->GetTextureEntry(i);
      if (e) e->AddRef();
      m_Overrides[(size_t)i].Reset(e);
    }
  }
  return true;
}

int32_t BillboardTextureSet::FindSlot(const char* textureName, bool create) {
  if (!m_Share) return kBBNoSlot;
  // A slot equals the share's texture index; without overrides it exists only when create is set
  // and Init succeeds.
  int32_t index = m_Share->FindTexture(textureName);
  if (index < 0) return kBBNoSlot;
  if (m_Overrides.empty()) {
    if (!create || !Init()) return kBBNoSlot;
  }
  return index;
}

int32_t BillboardTextureSet::FindSlotByFile(const char* fileName, bool create) {
  // Overrides are searched by file name first, ignoring case; the file name is then retried as a
  // texture name.
  if (m_Overrides.empty() || !fileName) return FindSlot(fileName, create);
  for (size_t i = 0; i < m_Overrides.size(); ++i) {
    BBTextureEntry* e = m_Overrides[i].Get();
    if (e && CompareNoCase(e->GetFileName(), fileName) == 0)
      return (int32_t)i < m_Share->GetTextureCount() ? (int32_t)i : kBBNoSlot;
  }
  return FindSlot(fileName, create);
}

bool BillboardTextureSet::Replace(int32_t slot, const char* fileName) {
  if (slot < 0 || slot >= (int32_t)m_Overrides.size()) return false;
  BBTextureRef& ref = m_Overrides[(size_t)slot];
  // The same file is already in the slot, so nothing changes.
  if (fileName && ref.Get() && CompareNoCase(ref.Get()->GetFileName(), fileName) == 0) return true;
  ref.Reset();
  // A null file name leaves the slot empty and still answers true.
  if (!fileName) return true;
  BBTextureKey key;
  // The key starts from the share entry's key, so the replacement differs only by name.
  if (BBTextureEntry* base = m_Share->GetTextureEntry(slot)) key = base->GetKey();
  key.name = fileName;
  ref.Reset(BillboardTextureCache::Instance()->GetOrCreate(key));
  // False when the cache gives no entry; the slot is then left empty.
  return ref.Get() != nullptr;
}

bool BillboardTextureSet::Reset(int32_t slot) {
  if (slot < 0 || slot >= (int32_t)m_Overrides.size()) return false;
  // Reset gives the slot back the share's own entry with a fresh reference.
  BBTextureEntry* e = m_Share->GetTextureEntry(slot);
  if (e) e->AddRef();
  m_Overrides[(size_t)slot].Reset(e);
  return true;
}

bool BillboardTextureSet::Clear() {
  // With no overrides left, GetTexture falls back to the share's textures.
  m_Overrides.clear();
  return true;
}
