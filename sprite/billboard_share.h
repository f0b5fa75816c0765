// A billboard share: one loaded sprite file in the form the billboard system draws. Its
// textures are bound to the billboard texture cache, its pages are lists of parts with ready
// texture coordinates and world sizes (48 pixels per world unit), and its animations keep their
// scripts to be compiled on first use. One share serves every billboard that shows the file;
// the billboard manager creates, lists and hands it out by name, and each billboard core holds
// a reference and a texture set of its own. "@CLOTH" rules say how the share behaves when it is
// worn as an extra share over another billboard.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx9/math.h"
#include "sprite/bbanime_script.h"

class BBControl_Body;
class BBTextureEntry;
class BillboardCore;
class D3DTexture;
class BillboardShare;
struct BBDrawBatch;
struct BBDrawEntry;
class BBWriteContext;
class BBDrawState;
struct tagRECT;

// The reserved label whose script holds the extra-share rules instead of an animation.
#define BB_CLOTH_LABEL "@CLOTH"

// A counted reference to a texture cache entry: copying adds a reference, destroying releases.
class BBTextureRef {
 public:
  BBTextureRef() = default;
  // Takes over a reference the caller already holds.
  explicit BBTextureRef(BBTextureEntry* adopt) : m_Entry(adopt) {}
  BBTextureRef(const BBTextureRef& other);
  BBTextureRef& operator=(const BBTextureRef& other);
  ~BBTextureRef();
  BBTextureEntry* Get() const { return m_Entry; }
  // Releases the held reference and takes over `adopt`'s.
  void Reset(BBTextureEntry* adopt = nullptr);

 private:
  BBTextureEntry* m_Entry = nullptr;
};

struct BBShareTexture {
  std::string name;  // the file's texture name
  std::string path;  // folder prefix + name
  int32_t blendLevel = 0;
  BBTextureRef entry;
};

class BBPart {
 public:
  virtual ~BBPart() = default;
  // The part's matrix (part space -> page space, world units), cached for the last (rotate,
  // plain) pair: for a 3-D part scale and rotation about its centre, and for a glow copy (plain
  // clear) 7.5 % larger about the point halfway between its centre and the page origin; then the
  // offset.
  const D3DXMATRIX& GetMatrix(bool rotate, bool plain, bool force);

  int32_t textureIndex = 0;
  float uv[4][2] = {};      // top-left, top-right, bottom-right, bottom-left
  float origin[2] = {};     // texture (u, v) of the page origin; v clamped into the part
  float size[2] = {};       // world units
  float offset[2] = {};     // world units
  int32_t blendLevel = 0;   // 0..4
  float rotation[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  bool is3D = false;
  struct {
    bool valid = false;
    bool rotate = false;
    bool plain = false;
    D3DXMATRIX matrix;
  } cache;
};

// The draw group of a page: a run of parts that may be drawn together.
class BBPartGroup {
 public:
  virtual ~BBPartGroup() = default;
  virtual bool IsEmpty() const = 0;
  virtual int32_t GetCount() const = 0;
  virtual const BBPart* GetPart(int32_t index) const = 0;
  virtual BBPart* GetPart(int32_t index) = 0;
  virtual BBPart* const* Begin() const = 0;
  virtual BBPart** Begin() = 0;
  virtual BBPart* const* End() const = 0;
  virtual BBPart** End() = 0;
};

class BBSinglePartGroup : public BBPartGroup {
 public:
  explicit BBSinglePartGroup(BBPart* part) : m_Part(part) {}
  bool IsEmpty() const override { return !m_Part; }
  int32_t GetCount() const override { return m_Part ? 1 : 0; }
  const BBPart* GetPart(int32_t index) const override { return index == 0 ? m_Part : nullptr; }
  BBPart* GetPart(int32_t index) override { return index == 0 ? m_Part : nullptr; }
  BBPart* const* Begin() const override { return &m_Part; }
  BBPart** Begin() override { return &m_Part; }
  BBPart* const* End() const override { return &m_Part + GetCount(); }
  BBPart** End() override { return &m_Part + GetCount(); }

 private:
  BBPart* m_Part;
};

class BBMultiPartGroup : public BBPartGroup {
 public:
  explicit BBMultiPartGroup(std::vector<BBPart*> parts) : m_Parts(std::move(parts)) {}
  bool IsEmpty() const override { return m_Parts.empty(); }
  int32_t GetCount() const override { return (int32_t)m_Parts.size(); }
  const BBPart* GetPart(int32_t index) const override {
    return index >= 0 && index < GetCount() ? m_Parts[(size_t)index] : nullptr;
  }
  BBPart* GetPart(int32_t index) override { return index >= 0 && index < GetCount() ? m_Parts[(size_t)index] : nullptr; }
  BBPart* const* Begin() const override { return m_Parts.data(); }
  BBPart** Begin() override { return m_Parts.data(); }
  BBPart* const* End() const override { return m_Parts.data() + m_Parts.size(); }
  BBPart** End() override { return m_Parts.data() + m_Parts.size(); }

 private:
  std::vector<BBPart*> m_Parts;
};

struct BBPage {
  std::vector<BBPart> parts;  // file order; never moves once the groups point into it
  std::vector<std::unique_ptr<BBPartGroup>> groups;
};

struct BBAnimeEntry {
  std::string label;
  std::vector<BBAnime_Script> scripts;
};

struct BBClothRules {
  bool pending = true;
  bool hasPageMap = false;
  bool hasOrderRules = false;
  int32_t totalOrder = 0;
  std::vector<int32_t> orderTable;  // converted page -> drawing order
  std::vector<int32_t> pageMap;     // main page -> this share's page, -1 hidden
};

class BillboardShare {
 public:
  BillboardShare(const char* name, bool is3D);
  virtual ~BillboardShare();
  BillboardShare(const BillboardShare&) = delete;
  BillboardShare& operator=(const BillboardShare&) = delete;

  // Reads a sprite file image: textures (entries of the texture cache under prefix + name,
  // with the demanded format), page points, pages and parts, part extras and animations.
  // False for a file the billboard system cannot show; what was built stays for the destructor.
  bool Load(const char* key, const char* prefix, const void* data, uint32_t size, uint32_t format);

  int32_t AddRef() { return ++m_RefCount; }
  // Deletes the share at 0 and answers 0.
  int32_t Release();
  int32_t GetRefCount() const { return m_RefCount; }

  // A new animation core for a billboard showing this share; null while the share has no owner.
  BillboardCore* CreateCore(uint32_t passStamp);
  bool PreloadTextures();
  BBTextureEntry* GetTextureEntry(int32_t index) const;
  D3DTexture* GetTexture(int32_t index, bool half) const;
  int32_t FindTexture(const char* name) const;
  BBAnimeEntry* FindAnime(const char* label);
  int32_t GetAnimeCount() const { return (int32_t)m_Animes.size(); }
  const char* GetAnime(int32_t index) const;
  int32_t GetPointCount(int32_t page) const;
  bool GetPoint(int32_t page, int32_t index, float* x, float* y) const;
  bool GetPoints(int32_t page, std::vector<D3DXVECTOR2>* out) const;
  // Reads the "@CLOTH" rules once.
  void PreloadExtra();
  static void PreloadExtra(BillboardShare* share) {
    if (share) share->PreloadExtra();
  }
  int32_t ConvertPage(int32_t page) const;
  void DumpRow() const;

  // Drawing (the share's half of the batched billboard drawing).
  bool AddDrawEntry(BBDrawBatch* batch, BillboardCore* core, class BillboardTextureSet* set, int32_t page, bool mapPage,
                    bool plain);
  bool WriteEntry(BBDrawEntry* entry, BBWriteContext* context);
  // Appends the draws of the entry's parts that a pass of `levelMask` draws, in drawing order;
  // alphaRef is the alpha reference the pass starts from.
  bool CollectDraws(BBDrawEntry* entry, uint32_t levelMask, uint32_t alphaRef, std::vector<struct BBPartDraw>* out);
  bool GetPageBounds(float* rect, BillboardCore* core, int32_t page, bool mapPage);

  BBControl_Body* GetOwner() const { return m_Owner; }
  void SetOwner(BBControl_Body* owner) { m_Owner = owner; }
  bool Is3D() const { return m_Is3D; }
  const std::string& GetName() const { return m_Name; }
  const BBClothRules& GetClothRules() const { return m_Cloth; }
  int32_t GetTextureCount() const { return (int32_t)m_Textures.size(); }
  const BBShareTexture& GetShareTexture(int32_t index) const { return m_Textures[(size_t)index]; }
  int32_t GetPageCount() const { return (int32_t)m_Pages.size(); }
  BBPage* GetPage(int32_t page) { return page >= 0 && page < GetPageCount() ? &m_Pages[(size_t)page] : nullptr; }
  const BBPage* GetPage(int32_t page) const {
    return page >= 0 && page < GetPageCount() ? &m_Pages[(size_t)page] : nullptr;
  }
  bool HasPoints() const { return !m_PagePoints.empty(); }

 private:
  bool WriteLocalQuads(BBDrawEntry* e, BBWriteContext* c);
  bool WriteProjectedQuads(BBDrawEntry* e, BBWriteContext* c);
  bool WritePlaneQuads(BBDrawEntry* e, BBWriteContext* c);
  bool WriteScreenQuads(BBDrawEntry* e, BBWriteContext* c);

  int32_t m_RefCount = 1;
  BBControl_Body* m_Owner = nullptr;
  bool m_Is3D;
  std::string m_Name;
  BBClothRules m_Cloth;
  std::vector<BBShareTexture> m_Textures;
  std::vector<std::vector<D3DXVECTOR3>> m_PagePoints;  // (x, y, NaN) pixels; empty for version 0
  std::vector<BBPage> m_Pages;
  std::vector<BBAnimeEntry> m_Animes;
};

// A billboard's view of a share's textures, through which single textures can be replaced for
// that billboard. Slots are positions in the overrides; kBBNoSlot is none.
constexpr int32_t kBBNoSlot = -1;

class BillboardTextureSet {
 public:
  explicit BillboardTextureSet(BillboardShare* share);
  virtual ~BillboardTextureSet();
  BillboardTextureSet(const BillboardTextureSet&) = delete;
  BillboardTextureSet& operator=(const BillboardTextureSet&) = delete;

  D3DTexture* GetTexture(int32_t index, bool half) const;
  bool Init();
  int32_t FindSlot(const char* textureName, bool create);
  int32_t FindSlotByFile(const char* fileName, bool create);
  bool Replace(int32_t slot, const char* fileName);
  bool Reset(int32_t slot);
  bool Clear();

  BillboardShare* GetShare() const { return m_Share; }
  bool HasOverrides() const { return !m_Overrides.empty(); }
  BBTextureEntry* GetOverride(int32_t slot) const {
    return slot >= 0 && slot < (int32_t)m_Overrides.size() ? m_Overrides[(size_t)slot].Get() : nullptr;
  }

 private:
  BillboardShare* m_Share;
  std::vector<BBTextureRef> m_Overrides;
};
