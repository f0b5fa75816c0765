// The billboard texture cache: entries made from the picture header alone, textures at full
// and half size made on first use, key matching, the dead list of 16, purging and the clock
// wrap, and the format chosen from the colour limit and the back buffer.
#include "sprite/billboard_texture_cache.h"

#include <gtest/gtest.h>

#include "billboard_test_env.h"
#include "platform/d3d9/d3d9.h"

using namespace bbtest;

namespace {

class TextureCacheTest : public BillboardEnv {
 protected:
  TextureCacheTest() : BillboardEnv(false) {}
  BillboardTextureCache* cache() { return BillboardTextureCache::Instance(); }
  BBTextureEntry* Get(const char* name, uint32_t format = 0) { return cache()->Get(name, 0, 0, format, 1, 1); }
};

class TextureCacheDeviceTest : public TextureCacheTest {
 protected:
  TextureCacheDeviceTest() { withDevice_ = true; }
};

}  // namespace

TEST_F(TextureCacheTest, EntryReadsOnlyTheHeaderAndLoadsNothing) {
  // A picture larger than 4096 bytes whose data after the first 4096 bytes is spoilt: the
  // header in front is all the entry reads.
  std::vector<uint32_t> noise(128 * 128);
  uint32_t seed = 12345;
  for (uint32_t& px : noise) px = seed = seed * 1664525u + 1013904223u;
  std::vector<uint8_t> png = BuildPng(128, 128, noise, PngKind::kRgba);
  ASSERT_GT(png.size(), 8192u);
  for (size_t i = 4096; i < png.size(); ++i) png[i] = 0;
  folder_->Write("sprite/big.png", png);
  BBTextureEntry* e = Get("big.png");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetImageWidth(), 128.0f);
  EXPECT_EQ(e->GetImageHeight(), 128.0f);
  EXPECT_EQ(e->GetRefCount(), 1);
  EXPECT_FALSE(e->HasTexture());
  // The chosen format is the picture's (unrestricted).
  EXPECT_EQ(e->GetKey().format, (uint32_t)D3DFMT_A8R8G8B8);
  // A name without extension finds the picture by the picture extensions.
  BBTextureEntry* again = Get("BIG");
  EXPECT_NE(again, nullptr);
  EXPECT_NE(again, e);  // another key name
  again->Release();
  e->Release();
  // Entries that never held a texture leave at once.
  EXPECT_EQ(cache()->GetAliveCount(), 0u);
  EXPECT_EQ(cache()->GetDeadCount(), 0u);
  EXPECT_EQ(Get("missing.png"), nullptr);
  EXPECT_EQ(Get(""), nullptr);
  folder_->Write("sprite/bad.png", std::string("not a picture"));
  EXPECT_EQ(Get("bad.png"), nullptr);
  EXPECT_EQ(cache()->GetAliveCount(), 0u);
}

// A picture that cannot be read (or is not there) gets no entry; the log names it the first
// time it is asked for, not again at every later request.
TEST_F(TextureCacheTest, APictureWithoutEntryIsNamedOnce) {
  folder_->Write("sprite/spoilt.png", std::string("no picture at all, only words"));
  EXPECT_EQ(Get("spoilt.png"), nullptr);
  EXPECT_EQ(Get("SPOILT.png"), nullptr);
  EXPECT_EQ(Get("gone.png"), nullptr);
  EXPECT_EQ(Get("gone.png"), nullptr);
  const std::string log = folder_->Log();
  const std::string spoilt =
      "BillboardTextureCache::GetOrCreate: D3DXERR_INVALIDDATA (" + folder_->Game("sprite\\spoilt.png") + ")\r\n";
  const std::string gone =
      "BillboardTextureCache::GetOrCreate: D3DERR_NOTFOUND (" + folder_->Game("sprite\\gone.png") + ")\r\n";
  ASSERT_NE(log.find(spoilt), std::string::npos) << log;
  EXPECT_EQ(log.find(spoilt), log.rfind(spoilt));
  ASSERT_NE(log.find(gone), std::string::npos) << log;
  EXPECT_EQ(log.find(gone), log.rfind(gone));
}

TEST_F(TextureCacheTest, KeysMatchWithoutCaseAndFormatZeroMatchesAny) {
  BBTextureEntry* a = Get("body.png");
  BBTextureEntry* b = Get("BODY.PNG");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->GetRefCount(), 2);
  BBTextureEntry* other = cache()->Get("body.png", 0, 0, 0, 1, 2);  // another filter
  EXPECT_NE(other, a);
  // With colour limit 0 (and a back buffer of a known format) the picture's A8R8G8B8 becomes
  // A4R4G4B4; a request for A8R8G8B8 does not match that entry, a request for format 0 does.
  const D3DPRESENT_PARAMETERS saved = g_D3DPresentParameters;
  g_D3DPresentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
  cache()->SetColourLimit(0);
  BBTextureEntry* high = Get("glow.png");
  EXPECT_EQ(high->GetKey().format, (uint32_t)D3DFMT_A4R4G4B4);
  BBTextureEntry* any = Get("glow.png");
  EXPECT_EQ(any, high);
  cache()->SetColourLimit(2);
  BBTextureEntry* exact = Get("glow.png", D3DFMT_A8R8G8B8);
  EXPECT_NE(exact, high);
  for (BBTextureEntry* e : {a, b, other, high, any, exact}) e->Release();
  g_D3DPresentParameters = saved;
}

TEST_F(TextureCacheTest, FormatFromColourLimitAndBackBuffer) {
  D3DPRESENT_PARAMETERS saved = g_D3DPresentParameters;
  struct Case {
    int32_t limit;
    D3DFORMAT backBuffer, source, expected;
  } cases[] = {
      {0, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4},
      {0, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5},
      {0, D3DFMT_X8R8G8B8, D3DFMT_P8, D3DFMT_A1R5G5B5},
      {2, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4},
      {2, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
      {2, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10, D3DFMT_A8R8G8B8},
      {2, D3DFMT_A2R10G10B10, D3DFMT_A2R10G10B10, D3DFMT_A2R10G10B10},
      {2, D3DFMT_A2R10G10B10, D3DFMT_P8, D3DFMT_A8R8G8B8},
      {1, D3DFMT_A2R10G10B10, D3DFMT_A16B16G16R16, D3DFMT_A8R8G8B8},
      {1, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5},
      {-4, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4},  // clamped to 0
      {9, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},   // clamped to 2
  };
  for (const Case& c : cases) {
    g_D3DPresentParameters.BackBufferFormat = c.backBuffer;
    cache()->SetColourLimit(c.limit);
    EXPECT_EQ(cache()->ChooseFormat(c.source), (uint32_t)c.expected) << c.limit << " " << c.backBuffer << " " << c.source;
  }
  EXPECT_EQ(cache()->GetColourLimit(), 2);
  // A new limit forgets the back-buffer format seen (it becomes 0, the unknown format): a back
  // buffer of a known format recomputes the class at the next choice, one of format 0 does not.
  g_D3DPresentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
  EXPECT_EQ(cache()->ChooseFormat(D3DFMT_A8R8G8B8), (uint32_t)D3DFMT_A8R8G8B8);  // class 1
  g_D3DPresentParameters.BackBufferFormat = D3DFMT_UNKNOWN;
  cache()->SetColourLimit(0);
  EXPECT_EQ(cache()->ChooseFormat(D3DFMT_A8R8G8B8), (uint32_t)D3DFMT_A8R8G8B8);  // still class 1
  g_D3DPresentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
  EXPECT_EQ(cache()->ChooseFormat(D3DFMT_A8R8G8B8), (uint32_t)D3DFMT_A4R4G4B4);  // class 0
  g_D3DPresentParameters = saved;
  cache()->SetColourLimit(2);
  cache()->ChooseFormat(D3DFMT_A8R8G8B8);
}

TEST_F(TextureCacheTest, ClockWrapRescalesLastUsesAndPurgeFreesTheOldest) {
  cache()->TickAt(4000000000u);
  BBTextureEntry* e[3] = {Get("body.png"), Get("glow.png"), Get("body.png", D3DFMT_A8R8G8B8)};
  ASSERT_NE(e[2], e[0]);
  e[0]->SetLastUse(4000000000u);
  e[1]->SetLastUse(2000000000u);
  e[2]->SetLastUse(1000000000u);
  // The clock went back: the last uses are squeezed into [0, 1000] keeping their order, with
  // no overflow of last use x cap.
  cache()->TickAt(1000);
  EXPECT_EQ(e[0]->GetLastUse(), 1000u);
  EXPECT_EQ(e[1]->GetLastUse(), 500u);
  EXPECT_EQ(e[2]->GetLastUse(), 250u);
  cache()->TickAt(1000);
  EXPECT_EQ(e[1]->GetLastUse(), 500u);  // no wrap, no change
  // A small clock still gives a cap of 10.
  cache()->TickAt(3);
  EXPECT_EQ(e[0]->GetLastUse(), 10u);
  EXPECT_EQ(e[1]->GetLastUse(), 5u);
  EXPECT_EQ(e[2]->GetLastUse(), 2u);
  // Purging without loaded textures frees nothing.
  EXPECT_FALSE(cache()->Purge(false));
  for (BBTextureEntry* x : e) x->Release();
}

TEST_F(TextureCacheDeviceTest, FullAndHalfSizeLoadOnFirstUse) {
  folder_->Write("sprite/pic.png", BuildPng(64, 64, PatternPixels(64, 64, true), PngKind::kRgba));
  BBTextureEntry* e = Get("pic.png");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->PeekTexture(), nullptr);
  D3DTexture* full = e->GetTexture();
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->GetImageWidth(), 64u);
  EXPECT_STREQ(full->GetName(nullptr), "pic.png");
  EXPECT_EQ(e->GetTexture(), full);  // made once
  EXPECT_EQ(e->PeekHalfTexture(), nullptr);
  D3DTexture* half = e->GetHalfTexture();
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->GetImageWidth(), 32u);
  EXPECT_STREQ(half->GetName(nullptr), "pic.png(half size)");
  EXPECT_EQ(D3D_GetTextureDivisor(), 1u);  // restored
  EXPECT_NE(e->GetD3DTexture(), nullptr);
  // A released entry with a texture waits in the dead list and comes back on request, to the
  // end of the alive list.
  BBTextureEntry* other = Get("body.png");
  e->Release();
  EXPECT_EQ(cache()->GetDeadCount(), 1u);
  EXPECT_EQ(cache()->GetAliveCount(), 1u);
  BBTextureEntry* back = Get("PIC.png");
  EXPECT_EQ(back, e);
  EXPECT_EQ(cache()->GetDeadCount(), 0u);
  EXPECT_EQ(cache()->GetAlive().back(), e);
  EXPECT_EQ(back->GetTexture(), full);
  back->Release();
  other->Release();
}

TEST_F(TextureCacheDeviceTest, DeadListKeepsTheSixteenNewest) {
  std::vector<BBTextureEntry*> entries;
  for (int i = 0; i < 17; ++i) {
    std::string name = "t" + std::to_string(i) + ".png";
    folder_->Write("sprite/" + name, SolidPng(8, 8, 0xFF000000u + (uint32_t)i));
    BBTextureEntry* e = Get(name.c_str());
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->GetTexture(), nullptr);
    entries.push_back(e);
  }
  for (BBTextureEntry* e : entries) e->Release();
  EXPECT_EQ(cache()->GetDeadCount(), 16u);
  EXPECT_EQ(cache()->GetDead().front(), entries[16]);  // newest first
  // The first released (t0) was pushed out: asking for it reads the picture again.
  BBTextureEntry* first = Get("t0.png");
  EXPECT_EQ(first->PeekTexture(), nullptr);
  BBTextureEntry* second = Get("t1.png");
  EXPECT_EQ(second, entries[1]);
  EXPECT_NE(second->PeekTexture(), nullptr);
  // Purge frees every dead texture first.
  EXPECT_TRUE(cache()->Purge(false));
  EXPECT_EQ(cache()->GetDeadCount(), 0u);
  // Then, among alive textures, only those used least recently.
  ASSERT_NE(first->GetTexture(), nullptr);
  first->SetLastUse(5);
  second->SetLastUse(9);
  EXPECT_TRUE(cache()->Purge(false));
  EXPECT_EQ(first->PeekTexture(), nullptr);
  EXPECT_NE(second->PeekTexture(), nullptr);
  // One texture left: all loaded textures share one last use, nothing is freed.
  EXPECT_FALSE(cache()->Purge(false));
  EXPECT_TRUE(cache()->Purge(true));
  EXPECT_EQ(second->PeekTexture(), nullptr);
  // Unloaded slots may load again.
  EXPECT_NE(second->GetTexture(), nullptr);
  first->Release();
  second->Release();
}

TEST_F(TextureCacheDeviceTest, FailedCreationPurgesAndRetriesOnlyWhileSomethingIsFreed) {
  BBTextureEntry* keep = Get("glow.png");
  ASSERT_NE(keep->GetTexture(), nullptr);
  keep->Release();  // dead, holding a texture
  ASSERT_EQ(cache()->GetDeadCount(), 1u);
  // The picture disappears after the entry was made: creation fails, the purge frees the dead
  // texture and the creation is tried once more, then the slot stays empty.
  folder_->Write("sprite/gone.png", SolidPng(8, 8, 0xFFFFFFFF));
  BBTextureEntry* e = Get("gone.png");
  ASSERT_NE(e, nullptr);
  RemoveTree(folder_->Linux("sprite/gone.png"));
  EXPECT_EQ(e->GetTexture(), nullptr);
  EXPECT_EQ(cache()->GetDeadCount(), 0u);
  // Not tried again until Unload.
  folder_->Write("sprite/gone.png", SolidPng(8, 8, 0xFFFFFFFF));
  EXPECT_EQ(e->GetTexture(), nullptr);
  e->Unload();
  EXPECT_NE(e->GetTexture(), nullptr);
  e->Release();
}

TEST_F(TextureCacheDeviceTest, DumpListsAliveAndDeadEntries) {
  BBTextureEntry* a = Get("body.png");
  BBTextureEntry* b = Get("glow.png");
  ASSERT_NE(b->GetTexture(), nullptr);
  b->Release();
  NewLog();
  cache()->Dump();
  std::string log = NewLog();
  EXPECT_NE(log.find("Ptr        Ref       Time        Size   Pool          Format              Store    DoA   Name"),
            std::string::npos);
  EXPECT_NE(log.find(std::string(91, '-')), std::string::npos);
  EXPECT_NE(log.find("  64 x   32   MANAGED"), std::string::npos) << log;
  EXPECT_NE(log.find("unloaded alive"), std::string::npos) << log;
  EXPECT_NE(log.find("loaded   dead  glow.png"), std::string::npos) << log;
  a->Release();
  cache()->ReleaseAll();
  NewLog();
  cache()->Dump();
  EXPECT_EQ(NewLog(), "");
}
