// The billboard share reader: every magic loads into the same pages, parts, texture
// coordinates and points; the files it refuses; part extras and draw groups; the "@CLOTH"
// rules; page points; the texture set's replacements; and cut or flipped files read safely.
#include "sprite/billboard_share.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "billboard_test_env.h"
#include "sprite/billboard_texture_cache.h"

using namespace bbtest;
using namespace spritetest;

namespace {

// Fixture for the share reader on top of BillboardEnv, whose SetUp writes body.png (64x32, opaque)
// and glow.png (32x32, half alpha) into the sprite folder that these loads use as their picture
// folder.
class ShareTest : public BillboardEnv {
 protected:
  // A share loaded from the bytes with the sprite folder as picture folder.
  BillboardShare* Load(const std::vector<uint8_t>& bytes, bool is3D = true) {
    BillboardShare* s = new BillboardShare("test.qja", is3D);
    std::string folder = folder_->Game("sprite") + "\\";
    // A refused load releases the share here, so callers get either a loaded share or nullptr and
    // never have to clean up half-read objects.
    if (!s->Load("test.qja", folder.c_str(), bytes.data(), (uint32_t)bytes.size(), 0)) {
      s->Release();
      return nullptr;
    }
    return s;
  }
  // Adds an animation labelled "@cloth" carrying the rule text, then calls PreloadExtra, which is
  // the step that turns the pending cloth rules into parsed tables (see the pending checks further
  // down).
  BillboardShare* LoadCloth(const std::string& rules) {
    SpriteFileData d = SampleSprite("QJX4");
    d.animes.push_back(Anime("@cloth", rules));
    BillboardShare* s = Load(WriteSprite(d));
    if (s) s->PreloadExtra();
    return s;
  }
};

}  // namespace

TEST_F(ShareTest, EveryMagicLoadsTheSamePagesAndPoints) {
  for (const char* magic : kAllMagics) {
    SCOPED_TRACE(magic);
    SpriteFileData d = SampleSprite(magic);
    std::vector<uint8_t> bytes = magic[3] == '5' ? WriteSprite(d, ReverseLayout()) : WriteSprite(d);
    BillboardShare* s = Load(bytes, magic[2] == 'X');
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetPageCount(), 3);
    ASSERT_EQ(s->GetTextureCount(), 2);
    EXPECT_EQ(s->GetShareTexture(1).blendLevel, 2);
    EXPECT_EQ(s->GetShareTexture(0).path, folder_->Game("sprite") + "\\body.png");
    ASSERT_EQ(s->GetPage(0)->parts.size(), 2u);
    ASSERT_EQ(s->GetPage(1)->parts.size(), 1u);
    ASSERT_EQ(s->GetPage(2)->parts.size(), 2u);
    // Part 0 of page 0: source (0, 0, 32, 32) in the 64x32 body picture, offset (-16, -32).
    const BBPart& p = s->GetPage(0)->parts[0];
    // Texture coordinates are pixels over picture size: the 32x32 source in the 64x32 body gives u
    // = 32 / 64 = 0.5 and v = 32 / 32 = 1 for the bottom-right corner.
    EXPECT_EQ(p.uv[0][0], 0.0f);
    EXPECT_EQ(p.uv[0][1], 0.0f);
    EXPECT_EQ(p.uv[2][0], 0.5f);
    EXPECT_EQ(p.uv[2][1], 1.0f);
    EXPECT_EQ(p.uv[3][0], 0.0f);
    EXPECT_EQ(p.uv[3][1], 1.0f);
    // The origin is the source corner minus the offset, over the picture size: x = (0 + 16) / 64 =
    // 0.25.
    EXPECT_EQ(p.origin[0], 0.25f);
    EXPECT_EQ(p.origin[1], 1.0f);  // (0 + 32) / 32, clamped into [vT, vB]
    // Sizes and offsets are the pixel values divided by 48, as these expectations show: 32 / 48
    // and -32 / 48.
    EXPECT_EQ(p.size[0], 32.0f / 48.0f);
    EXPECT_EQ(p.offset[1], -32.0f / 48.0f);
    EXPECT_EQ(p.is3D, magic[2] == 'X');
    // Part 0 of page 2: source (16, 8, 16, 24) of body, offset (-8, -24).
    const BBPart& q = s->GetPage(2)->parts[0];
    // Top-right corner of source (16, 8, 16, 24): u = (16 + 16) / 64 = 0.5, v = 8 / 32 = 0.25; the
    // origin x is (16 + 8) / 64 = 0.375 and y is (8 + 24) / 32 = 1.
    EXPECT_EQ(q.uv[1][0], 0.5f);
    EXPECT_EQ(q.uv[1][1], 0.25f);
    EXPECT_EQ(q.origin[0], 0.375f);
    EXPECT_EQ(q.origin[1], 1.0f);
    EXPECT_EQ(s->GetPage(2)->parts[1].blendLevel, 2);
    // Version 0 files carry no page points, so the count is -1 and both lookups fail.
    if (d.version == 0) {
      EXPECT_EQ(s->GetPointCount(0), -1);
      float x, y;
      EXPECT_FALSE(s->GetPoint(0, 0, &x, &y));
      std::vector<D3DXVECTOR2> pts;
      EXPECT_FALSE(s->GetPoints(0, &pts));
    } else {
      // Page 1 has no points: GetPoints still succeeds and empties the vector that was filled
      // beforehand. A page index past the page count reports -1.
      EXPECT_EQ(s->GetPointCount(0), 2);
      EXPECT_EQ(s->GetPointCount(1), 0);
      float x = 0, y = 0;
      ASSERT_TRUE(s->GetPoint(0, 1, &x, &y));
      EXPECT_EQ(x, -5.0f);
      EXPECT_EQ(y, 7.0f);
      std::vector<D3DXVECTOR2> pts{D3DXVECTOR2(1, 1)};
      EXPECT_TRUE(s->GetPoints(1, &pts));
      EXPECT_TRUE(pts.empty());
      EXPECT_EQ(s->GetPointCount(3), -1);
    }
    EXPECT_EQ(s->GetAnimeCount(), 2);
    EXPECT_STREQ(s->GetAnime(1), "Walk");
    // Animation lookup ignores case, and an empty or null label finds nothing; texture lookup also
    // ignores case and gives -1 when the name is unknown.
    BBAnimeEntry* walk = s->FindAnime("WALK");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->scripts.size(), 1u);
    EXPECT_EQ(walk->scripts[0].GetName(), "(NoName)");
    EXPECT_FALSE(walk->scripts[0].IsConverted());
    EXPECT_EQ(s->FindAnime(""), nullptr);
    EXPECT_EQ(s->FindAnime(nullptr), nullptr);
    EXPECT_EQ(s->FindTexture("GLOW.png"), 1);
    EXPECT_EQ(s->FindTexture("none"), -1);
    s->Release();
  }
}

// Each case spoils one field of a valid QJX5 sample; every one of them must make Load return
// nullptr.
TEST_F(ShareTest, RefusedFiles) {
  struct Case {
    const char* what;
    std::function<void(SpriteFileData&)> spoil;
  } cases[] = {
      {"no pages", [](SpriteFileData& d) {
         d.pageCount = 0;
         d.parts.clear();
         d.points.clear();
       }},
      {"no animations", [](SpriteFileData& d) { d.animes.clear(); }},
      {"empty label", [](SpriteFileData& d) { d.animes[1].label = ""; }},
      {"empty texture name", [](SpriteFileData& d) { d.textures[0].name = ""; }},
      {"missing picture", [](SpriteFileData& d) { d.textures[1].name = "nothere.png"; }},
      {"page index equal to the page count", [](SpriteFileData& d) { d.parts[2].page = 3; }},
      {"texture index out of range", [](SpriteFileData& d) { d.parts[2].texture = 2; }},
      {"extra part index beyond its page", [](SpriteFileData& d) { d.extras[0].part = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpriteFileData d = SampleSprite("QJX5");
    c.spoil(d);
    EXPECT_EQ(Load(WriteSprite(d)), nullptr);
  }
  std::vector<uint8_t> ok = WriteSprite(SampleSprite("QJX5"));
  BillboardShare s("x", true);
  // A null name, null data, or an 11-byte buffer are each refused before any parsing.
  EXPECT_FALSE(s.Load(nullptr, "", ok.data(), (uint32_t)ok.size(), 0));
  EXPECT_FALSE(s.Load("x", "", nullptr, 100, 0));
  EXPECT_FALSE(s.Load("x", "", ok.data(), 11, 0));
  // A script whose text reaches past the end of the file.
  std::vector<uint8_t> b = ok;
  // Reads the little-endian 32-bit value at byte 32 as the animation section offset, then
  // overwrites the two low bytes of the field 32 bytes into that section with size - 1.
  uint32_t animeAt = b[32] | (b[33] << 8) | (b[34] << 16) | ((uint32_t)b[35] << 24);
  b[animeAt + 32] = (uint8_t)(b.size() - 1);
  b[animeAt + 33] = (uint8_t)((b.size() - 1) >> 8);
  EXPECT_EQ(Load(b), nullptr);
  // Nothing leaks into the cache: refused shares released their texture entries.
  EXPECT_EQ(BillboardTextureCache::Instance()->GetAliveCount(), 0u);
}

// Two pages; the extras rotate or scale single parts, and the draw groups of a page are built from
// runs of parts.
TEST_F(ShareTest, ExtrasAndDrawGroups) {
  SpriteFileData d = SampleSprite("QJX5");
  d.pageCount = 2;
  d.points.resize(2);
  // Page 1: levels 0, 0 (turned about z), 2, 2 (scaled in y), 0.
  d.parts = {Part(0, 0, 0, 0, 8, 8, 0, 0), Part(0, 1, 0, 0, 8, 8, 0, 0), Part(0, 1, 0, 0, 8, 8, 0, 0),
             Part(1, 1, 0, 0, 8, 8, 0, 0), Part(1, 1, 0, 0, 8, 8, 0, 0), Part(0, 1, 0, 0, 8, 8, 0, 0)};
  d.extras = {Extra(1, 1, 0, 0, 0.5f), Extra(1, 3, 0, 0, 0, 1, 2, 1), Extra(0, 0, 7.0f, -1.0f, 0, 3, 1, 1)};
  BillboardShare* s = Load(WriteSprite(d));
  ASSERT_NE(s, nullptr);
  const BBPart& turned = s->GetPage(0)->parts[0];
  // Rotations are wrapped by a full turn of 6.2831855: 7 becomes about 0.717 and -1 becomes about
  // 5.283.
  EXPECT_EQ(turned.rotation[0], 7.0f - 6.2831855f);
  EXPECT_NEAR(turned.rotation[1], 6.2831855f - 1.0f, 1e-6f);
  EXPECT_EQ(turned.scale[0], 3.0f);
  ASSERT_EQ(s->GetPage(0)->groups.size(), 1u);
  const auto& groups = s->GetPage(1)->groups;
  // Runs: [0, 0 turned about z] [2] [2 scaled in y] [0].
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0]->GetCount(), 2);
  EXPECT_EQ(groups[0]->GetPart(1), &s->GetPage(1)->parts[1]);
  EXPECT_EQ(groups[0]->GetPart(2), nullptr);
  EXPECT_EQ(groups[1]->GetCount(), 1);
  EXPECT_EQ(groups[1]->GetPart(1), nullptr);
  EXPECT_EQ(groups[2]->GetPart(0), &s->GetPage(1)->parts[3]);
  EXPECT_EQ(groups[3]->End() - groups[3]->Begin(), 1);
  s->Release();
}

// Each row gives the rule text and the tables expected after PreloadExtra; an empty page map means
// hasPageMap is false.
TEST_F(ShareTest, ClothRules) {
  struct Case {
    const char* rules;
    std::vector<int32_t> pageMap;
    std::vector<int32_t> orderTable;
    int32_t total;
    bool hasOrder;
  } cases[] = {
      {"[PAGE,3,5][HIDE,3]", {0, 1, 2, 5}, {}, 0, false},
      {"[HIDE,3][PAGE,3,5]", {0, 1, 2, 5}, {}, 0, false},
      {"[HIDE,2]", {0, 1, -1}, {}, 0, false},
      {"[TOTALORDER,70000]", {}, {}, 70000, true},
      {"[ORDER,0,9]", {}, {}, 0, false},
      {"[order,3,5]", {}, {}, 0, false},
      {"[ORDER,2,-4][ORDER,1,7]", {}, {0, 7, -4}, 0, true},
      {"[ORDER,3]", {}, {}, 0, false},
      {"[ORDER,-2,5][HIDE,-1]", {}, {}, 0, false},
      {"[PAGE,1,x]", {0, 0}, {}, 0, false},  // a field without digits counts as 0
      {"[]P1[HIDE]", {}, {}, 0, false},
  };
  // Rows such as [ORDER,0,9], lowercase "order", a missing field, or negative indices leave every
  // table empty and hasOrderRules false.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    BillboardShare* s = LoadCloth(c.rules);
    ASSERT_NE(s, nullptr);
    const BBClothRules& r = s->GetClothRules();
    EXPECT_FALSE(r.pending);
    EXPECT_EQ(r.pageMap, c.pageMap);
    EXPECT_EQ(r.hasPageMap, !c.pageMap.empty());
    EXPECT_EQ(r.orderTable, c.orderTable);
    EXPECT_EQ(r.totalOrder, c.total);
    EXPECT_EQ(r.hasOrderRules, c.hasOrder);
    s->Release();
  }
  BillboardShare* s = LoadCloth("[PAGE,3,5][HIDE,3]");
  // ConvertPage maps pages through the table and returns any page beyond it unchanged.
  EXPECT_EQ(s->ConvertPage(3), 5);
  EXPECT_EQ(s->ConvertPage(7), 7);
  EXPECT_EQ(s->ConvertPage(1), 1);
  s->Release();
  // An order index of 40000 grows the table only to its 32768-entry limit and stores the value in
  // the last slot.
  s = LoadCloth("[ORDER,40000,1]");
  ASSERT_EQ(s->GetClothRules().orderTable.size(), 32768u);
  EXPECT_EQ(s->GetClothRules().orderTable[32767], 1);
  s->Release();
  // Without "@CLOTH" the rules stay empty; they are read once.
  s = Load(WriteSprite(SampleSprite("QJX4")));
  EXPECT_TRUE(s->GetClothRules().pending);
  s->PreloadExtra();
  EXPECT_FALSE(s->GetClothRules().hasPageMap);
  EXPECT_EQ(s->ConvertPage(2), 2);
  s->Release();
}

// The texture set holds a reference on the share for its own lifetime and keeps one override entry
// per slot.
TEST_F(ShareTest, TextureSetReplacesAndResetsSlots) {
  folder_->Write("sprite/red.png", SolidPng(64, 32, 0xFFFF0000));
  BillboardShare* s = Load(WriteSprite(SampleSprite("QJX4")));
  ASSERT_NE(s, nullptr);
  BillboardTextureCache* cache = BillboardTextureCache::Instance();
  {
    BillboardTextureSet set(s);
    EXPECT_EQ(s->GetRefCount(), 2);
    EXPECT_EQ(set.FindSlot("body.png", false), kBBNoSlot);  // nothing replaced yet
    EXPECT_EQ(set.FindSlot("nothing.png", true), kBBNoSlot);
    // With create set, a case-insensitive name match opens slot 0, whose override starts as the
    // share's own entry, raising that entry's count to 2.
    int32_t slot = set.FindSlot("BODY.png", true);
    EXPECT_EQ(slot, 0);
    EXPECT_TRUE(set.HasOverrides());
    EXPECT_EQ(set.GetOverride(0), s->GetTextureEntry(0));
    EXPECT_EQ(s->GetTextureEntry(0)->GetRefCount(), 2);
    size_t alive = cache->GetAliveCount();
    // Replacing asks the cache for red.png (one more alive entry) and drops the slot's reference
    // on the share's entry.
    ASSERT_TRUE(set.Replace(slot, "red.png"));
    EXPECT_EQ(cache->GetAliveCount(), alive + 1);
    BBTextureEntry* red = set.GetOverride(0);
    EXPECT_STREQ(red->GetFileName(), "red.png");
    EXPECT_EQ(s->GetTextureEntry(0)->GetRefCount(), 1);
    // The file the slot already shows: the cache is not asked.
    ASSERT_TRUE(set.Replace(slot, "RED.PNG"));
    EXPECT_EQ(set.GetOverride(0), red);
    EXPECT_EQ(red->GetRefCount(), 1);
    EXPECT_EQ(set.FindSlotByFile("red.png", false), 0);
    // A failed replacement leaves the slot empty rather than keeping the previous entry; Reset
    // restores the share's entry.
    EXPECT_FALSE(set.Replace(slot, "missing.png"));
    EXPECT_EQ(set.GetOverride(0), nullptr);
    EXPECT_TRUE(set.Reset(slot));
    EXPECT_EQ(set.GetOverride(0), s->GetTextureEntry(0));
    EXPECT_TRUE(set.Replace(slot, nullptr));
    EXPECT_EQ(set.GetOverride(0), nullptr);
    EXPECT_FALSE(set.Replace(kBBNoSlot, "red.png"));
    EXPECT_FALSE(set.Reset(kBBNoSlot));
    EXPECT_TRUE(set.Clear());
    EXPECT_FALSE(set.HasOverrides());
  }
  // Leaving the scope destroyed the set and gave back its reference on the share.
  EXPECT_EQ(s->GetRefCount(), 1);
  s->Release();
}

// Cut at every length and flipped at every byte, the reader never reads outside the image
// (AddressSanitizer watches a buffer of exactly the cut size).
TEST_F(ShareTest, CutAndFlippedImagesNeverReadOutside) {
  // One share holds the entries so that the lookups below find them alive.
  BillboardShare* keep = Load(WriteSprite(SampleSprite("QJX5")));
  ASSERT_NE(keep, nullptr);
  std::string folder = folder_->Game("sprite") + "\\";
  for (const char* magic : {"QJA2", "QJX3", "QJA4", "QJX5"}) {
    std::vector<uint8_t> full = WriteSprite(SampleSprite(magic));
    // Every third cut length and every single-byte change are loaded in turn. A cut must always be
    // refused, while the result of a flipped load is not checked; only the memory reads are.
    for (size_t n = 0; n < full.size(); n += 3) {
      std::vector<uint8_t> cut(full.begin(), full.begin() + (ptrdiff_t)n);
      BillboardShare s("x", true);
      EXPECT_FALSE(s.Load("x", folder.c_str(), cut.data(), (uint32_t)cut.size(), 0));
    }
    for (size_t i = 0; i < full.size(); ++i) {
      std::vector<uint8_t> flipped = full;
      flipped[i] ^= (uint8_t)(0x81 + i);
      BillboardShare s("x", true);
      s.Load("x", folder.c_str(), flipped.data(), (uint32_t)flipped.size(), 0);
    }
  }
  keep->Release();
}
