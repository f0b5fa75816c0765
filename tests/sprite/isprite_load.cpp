// The screen-sprite reader on the headless device: the data record filled from a file of the
// sprite folder (textures made from the named pictures, blend levels kept, points, parts and
// the framing of the compiled animations), and the files it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "platform/d3d9/d3d9_control.h"
#include "sprite/isprite.h"
#include "sprite/sprite_file.h"
#include "support/game_folder.h"
#include "support/image_builder.h"
#include "support/sprite_builder.h"

using namespace spritetest;

namespace {

class ISpriteLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = new GameFolder();
    D3D9_ResetOverrides();
    D3D_SetTextureDivisor(1);
    ASSERT_TRUE(D3D_CreateApplication());
    D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
    ASSERT_EQ(g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, 0x44), S_OK);
    folder_->Write("sprite/body.png", BuildPng(64, 32, PatternPixels(64, 32, true), PngKind::kRgba));
    folder_->Write("sprite/glow.png", BuildPng(32, 32, PatternPixels(32, 32, false), PngKind::kRgb));
  }
  void TearDown() override {
    data_.Clear();
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    delete folder_;
  }
  void WriteSpriteFile(const std::string& name, const SpriteFileData& d) {
    std::vector<uint8_t> bytes = WriteSprite(d);
    ASSERT_FALSE(bytes.empty());
    folder_->Write("sprite/" + name, bytes);
  }
  GameFolder* folder_ = nullptr;
  ISpriteData data_;
};

uint16_t U16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

}  // namespace

TEST_F(ISpriteLoadTest, FillsTheRecordFromTheFile) {
  SpriteFileData d = SampleSprite("QJX4");
  d.textures[1].blendLevel = 7;  // kept as stored
  WriteSpriteFile("hero.qja", d);
  ASSERT_TRUE(ISprite::Load("hero", &data_));
  EXPECT_EQ(data_.refCount, 1);
  EXPECT_STREQ(data_.name, "hero");
  EXPECT_EQ(data_.is3D, 1);
  EXPECT_EQ(data_.textureCount, 2);
  EXPECT_EQ(data_.partCount, 5);
  EXPECT_EQ(data_.pageCount, 3);
  EXPECT_EQ(data_.animeCount, 2);
  EXPECT_EQ(data_.blendLevels[0], 0);
  EXPECT_EQ(data_.blendLevels[1], 7);
  ASSERT_NE(data_.textures[0], nullptr);
  ASSERT_NE(data_.textures[1], nullptr);
  EXPECT_EQ(data_.textures[0]->GetImageWidth(), 64u);
  EXPECT_EQ(data_.textures[1]->GetImageHeight(), 32u);
  EXPECT_EQ(data_.textures[2], nullptr);
  // Every sprite gets textures of its own.
  EXPECT_EQ(data_.textures[0]->GetRefCount(), 1u);

  ASSERT_EQ(data_.pagePoints.size(), 3u);
  EXPECT_EQ(data_.pagePoints[0].count, 2);
  EXPECT_EQ(data_.pagePoints[0].points[1], Pt(-5, 7));
  EXPECT_EQ(data_.pagePoints[1].count, 0);
  ASSERT_EQ(data_.parts.size(), 5u);
  const ISpritePart& p = data_.parts[3];
  EXPECT_EQ(p.page, 2);
  EXPECT_EQ(p.texture, 0u);
  EXPECT_EQ(p.offsetX, -8);
  EXPECT_EQ(p.offsetY, -24);
  EXPECT_EQ(p.source.left, 16);
  EXPECT_EQ(p.source.top, 8);
  EXPECT_EQ(p.source.right, 32);
  EXPECT_EQ(p.source.bottom, 32);
}

TEST_F(ISpriteLoadTest, AnimationRecordsAreFramedByLengthLabelAndEndToken) {
  SpriteFileData d = SampleSprite("QJA2");
  d.animes = {Anime("ab", ""), Anime("abc", "")};  // label with NUL: 3 bytes (padded to 4), then 4
  WriteSpriteFile("frames.qja", d);
  ASSERT_TRUE(ISprite::Load("frames.qja", &data_));
  EXPECT_TRUE(data_.pagePoints.empty());  // version 0 has no points
  const std::vector<uint8_t>& b = data_.animations;
  ASSERT_EQ(b.size(), 16u);
  EXPECT_EQ(U16(&b[0]), 8);
  EXPECT_STREQ((const char*)&b[2], "ab");
  EXPECT_EQ(b[5], 0);
  EXPECT_EQ(U16(&b[6]), ISPRITE_TOKEN_END);
  EXPECT_EQ(U16(&b[8]), 8);
  EXPECT_STREQ((const char*)&b[10], "abc");
  EXPECT_EQ(U16(&b[14]), ISPRITE_TOKEN_END);
}

TEST_F(ISpriteLoadTest, RefusedFilesLeaveAnEmptyRecord) {
  EXPECT_FALSE(ISprite::Load("missing", &data_));

  SpriteFileData d = SampleSprite("QJA4");
  d.textures[1].name = "nothere.png";
  WriteSpriteFile("nopic.qja", d);
  EXPECT_FALSE(ISprite::Load("nopic", &data_));
  EXPECT_EQ(data_.textures[0], nullptr);
  EXPECT_EQ(data_.textureCount, 0);

  d = SampleSprite("QJA4");
  d.textures.assign(33, SpriteTextureRecord{"glow.png", 0});
  WriteSpriteFile("many.qja", d);
  EXPECT_FALSE(ISprite::Load("many", &data_));
  EXPECT_NE(folder_->Log().find("ISprite::Load: not a valid sprite file. (many)"), std::string::npos);
}

// Unlike the billboard reader, the screen sprites take the parts' page and texture indices as
// they are, without a word in the log: a part beyond the pages or textures loads (its drawing
// skips it).
TEST_F(ISpriteLoadTest, PartIndicesBeyondThePagesOrTexturesAreTakenAsTheyAre) {
  SpriteFileData d = SampleSprite("QJA4");
  d.parts[0].page = 3;
  d.parts[1].texture = 7;
  WriteSpriteFile("badpart.qja", d);
  const size_t logBefore = folder_->Log().size();
  ASSERT_TRUE(ISprite::Load("badpart", &data_));
  EXPECT_EQ(data_.partCount, (int32_t)d.parts.size());
  EXPECT_EQ(data_.parts[0].page, 3);
  EXPECT_EQ(data_.parts[1].texture, 7u);
  EXPECT_EQ(folder_->Log().size(), logBefore) << folder_->Log();
  // The billboard reader still refuses such a file.
  std::vector<uint8_t> bytes = WriteSprite(d);
  SpriteFileData out;
  EXPECT_FALSE(SpriteFile_Read(bytes.data(), bytes.size(), 0, &out));
  EXPECT_FALSE(SpriteFile_Read(bytes.data(), bytes.size(), SPRITE_READ_EXTRAS, &out));
}

// Sections of length 0 are read nowhere, so the screen sprites take them wherever their offset
// points, beyond the file too: a version-3 file with no textures whose texture offset is
// 0xFFFFFFFF, and an animation with an empty script at an offset past the end. The billboard
// reader refuses both; a section with bytes to read past the end stays refused.
TEST_F(ISpriteLoadTest, EmptySectionsMayPointAnywhere) {
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
  };
  SpriteFileData d = SampleSprite("QJA5");
  d.textures.clear();
  std::vector<uint8_t> noTextures = WriteSprite(d);
  ASSERT_FALSE(noTextures.empty());
  put32(noTextures, 16, 0xFFFFFFFFu);  // the texture offset of the section table
  folder_->Write("sprite/notex.qja", noTextures);
  ASSERT_TRUE(ISprite::Load("notex", &data_)) << folder_->Log();
  EXPECT_EQ(data_.textureCount, 0);
  EXPECT_EQ(data_.partCount, 5);
  EXPECT_EQ(data_.animeCount, 2);
  data_.Clear();

  d = SampleSprite("QJA5");
  d.animes.push_back(Anime("still", ""));
  std::vector<uint8_t> emptyScript = WriteSprite(d);
  ASSERT_FALSE(emptyScript.empty());
  ASSERT_LT(emptyScript.size(), 0xFFFFu);
  const size_t records = U16(&emptyScript[32]) | (size_t)U16(&emptyScript[34]) << 16;
  emptyScript[records + 2 * 36 + 32] = 0xFF;  // the third script at offset 0xFFFF, length 0
  emptyScript[records + 2 * 36 + 33] = 0xFF;
  folder_->Write("sprite/still.qja", emptyScript);
  ASSERT_TRUE(ISprite::Load("still", &data_)) << folder_->Log();
  EXPECT_EQ(data_.animeCount, 3);
  // Its record: length 2 + "still" with its NUL (6 bytes) + the end token.
  const std::vector<uint8_t>& b = data_.animations;
  ASSERT_GE(b.size(), 10u);
  EXPECT_EQ(U16(&b[b.size() - 10]), 10);
  EXPECT_STREQ((const char*)&b[b.size() - 8], "still");
  EXPECT_EQ(U16(&b[b.size() - 2]), ISPRITE_TOKEN_END);
  data_.Clear();

  SpriteFileData out;
  for (const std::vector<uint8_t>* bytes : {&noTextures, &emptyScript}) {
    EXPECT_FALSE(SpriteFile_Read(bytes->data(), bytes->size(), SPRITE_READ_EXTRAS, &out));
    EXPECT_FALSE(SpriteFile_Read(bytes->data(), bytes->size(), 0, &out));
  }

  // With bytes to read, the same places are refused.
  std::vector<uint8_t> oneTexture = WriteSprite(SampleSprite("QJA5"));
  put32(oneTexture, 16, 0xFFFFFFFFu);
  folder_->Write("sprite/fartex.qja", oneTexture);
  EXPECT_FALSE(ISprite::Load("fartex", &data_));
  std::vector<uint8_t> farScript = emptyScript;
  farScript[records + 2 * 36 + 34] = 1;  // length 1 at 0xFFFF
  folder_->Write("sprite/farscript.qja", farScript);
  EXPECT_FALSE(ISprite::Load("farscript", &data_));
  std::vector<uint8_t> justPast = WriteSprite(d);
  justPast[records + 2 * 36 + 32] = (uint8_t)justPast.size();  // length 0 just at the end: read by both
  justPast[records + 2 * 36 + 33] = (uint8_t)(justPast.size() >> 8);
  EXPECT_TRUE(SpriteFile_Read(justPast.data(), justPast.size(), SPRITE_READ_EXTRAS, &out));
}

TEST_F(ISpriteLoadTest, LongNamesKeepThirtyOneCharacters) {
  std::string name(40, 'n');
  WriteSpriteFile(name + ".qja", SampleSprite("QJA5"));
  ASSERT_TRUE(ISprite::Load(name.c_str(), &data_));
  EXPECT_EQ(std::strlen(data_.name), 31u);
}

TEST_F(ISpriteLoadTest, CutFilesAreRefused) {
  std::vector<uint8_t> full = WriteSprite(SampleSprite("QJA5"));
  for (size_t n = 0; n < full.size(); n += 7) {
    folder_->Write("sprite/cut.qja", std::vector<uint8_t>(full.begin(), full.begin() + (ptrdiff_t)n));
    ASSERT_FALSE(ISprite::Load("cut", &data_)) << n;
  }
}
