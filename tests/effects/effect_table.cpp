// Effect pictures and models by name: shared loads, the FieldReduce divisor, the model found by
// its object name, and the missing file said once in the log.
#include <string>

#include "device/object.h"
#include "effect_fixture.h"
#include "effects/framework/effect_table.h"
#include "support/game_folder.h"
#include "support/xfile_fixtures.h"

namespace {

// Adds to the shared effect fixture a way to count how often a message reached the stage's file
// log, which the tests use to check that a failing file is reported only once, however many times
// it is asked for.
class EffectTableTest : public EffectTest {
 protected:
  size_t LogCount(const std::string& text) {
    const std::string log = stage_->Files()->Log();
    size_t n = 0;
    // Each search restarts one character past the last hit, so overlapping occurrences are counted
    // too; an empty log gives 0.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
};

// Both sprites ask for the same name and get one texture object holding two references, one per
// sprite.
TEST_F(EffectTableTest, SpritesShareTheEffectPictureOfAName) {
  CEffectSprite* a = AddSpriteWithTexture("ball_03", ScreenSprite(10, 10, 4, 0xFFFFFFFFu, kEffectLayerAdd));
  CEffectSprite* b = AddSpriteWithTexture("ball_03", ScreenSprite(20, 10, 4, 0xFFFFFFFFu, kEffectLayerAdd));
  ASSERT_NE(a->m_pTexture, nullptr);
  EXPECT_EQ(a->m_pTexture, b->m_pTexture);
  EXPECT_EQ(a->m_pTexture->GetRefCount(), 2u);
  EXPECT_NE(std::string(a->m_pTexture->GetFilePath()).find("ball_03.png"), std::string::npos);
  EXPECT_EQ(a->m_pTexture->GetImageWidth(), 64u);
  D3DTexture* shared = a->m_pTexture;
  // The test takes a reference of its own so the texture outlives the reset; Release then
  // returning 0 shows that the reset gave back both sprite references and nothing else holds one.
  shared->AddRef();
  ResetEffectTasks();  // the sprites give their references back
  EXPECT_EQ(shared->Release(), 0u);
}

// With FieldReduce at 1, the load asked to reduce comes out 32 wide while the one asked not to
// stays 64 wide, and the global divisor reads 1 afterwards.
TEST_F(EffectTableTest, PicturesLoadUnderTheFieldReduceDivisor) {
  g_Main.FieldReduce = 1;
  EffectTable table;
  D3DTexture* reduced = table.AddTexture("ball_05", true);
  ASSERT_NE(reduced, nullptr);
  EXPECT_EQ(reduced->GetImageWidth(), 32u);
  EXPECT_EQ(D3D_GetTextureDivisor(), 1u);
  D3DTexture* full = table.AddTexture("circle_02", false);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->GetImageWidth(), 64u);
  EXPECT_EQ(table.Textures().size(), 2u);
  // The extra reference leaves only the test's own after ReleaseTextures, so Release returning 0
  // proves the table held exactly one.
  full->AddRef();
  table.ReleaseTextures();
  EXPECT_TRUE(table.Textures().empty());
  EXPECT_EQ(full->Release(), 0u);
}

TEST_F(EffectTableTest, AMissingPictureLeavesTheSpriteUntexturedAndIsSaidOnce) {
  for (int i = 0; i < 3; ++i) {
    CEffectSprite* s = AddSpriteWithTexture("no_such_picture", ScreenSprite(10, 10, 4, 0xFFFFFFFFu, kEffectLayerAdd));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_pTexture, nullptr);
  }
  // The three untextured sprites are drawn in a single draw run.
  EXPECT_EQ(EffectsFrame(1.0f / 60.0f).draws, 1u);  // drawn untextured, in one run
  EXPECT_EQ(LogCount("no_such_picture.png cannot be loaded"), 1u) << stage_->Files()->Log();
  // A fresh table asking for the same missing name gets null, stores nothing and adds no second
  // log line, so the once-only report is not kept per table.
  EffectTable table;
  EXPECT_EQ(table.AddTexture("no_such_picture", true), nullptr);
  EXPECT_TRUE(table.Textures().empty());
  EXPECT_EQ(LogCount("no_such_picture.png cannot be loaded"), 1u);
}

TEST_F(EffectTableTest, ABrokenPictureIsSaidOnceToo) {
  // The written content fails to load on each of the three tries below, leaves the texture null
  // and is logged once.
  stage_->Files()->Write("bmp/effect/broken.png", std::string("\x89PNG\r\n\x1a\nnot really", 18));
  D3DTexture* texture = nullptr;
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(FAILED(LoadEffectTexture(&texture, "broken", 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 1)));
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(LogCount("broken.png cannot be loaded"), 1u) << stage_->Files()->Log();
}

TEST_F(EffectTableTest, ModelsComeFromTheObjectFolderTheEnemyFolderOrALiveObject) {
  stage_->Files()->Write("mesh/obj/quad.x", XText(kQuadX));
  stage_->Files()->Write("mesh/enemy/beast.x", XText(kQuadX));
  EffectTable table;
  D3DObject* quad = table.AddModel("quad", "effect_quad");
  ASSERT_NE(quad, nullptr);
  EXPECT_STREQ(quad->m_pName, "effect_quad");
  // The live object of that name, with one more reference, whatever the file.
  D3DObject* again = nullptr;
  // A different file with the same object name returns the object already loaded, now with two
  // references; the Release below takes the count back to one.
  EXPECT_EQ(LoadEffectModel(&again, "beast", "effect_quad", kEffectModelOptions), S_OK);
  EXPECT_EQ(again, quad);
  EXPECT_EQ(quad->m_RefCount, 2u);
  again->Release();
  // Not in mesh\obj: mesh\enemy.
  D3DObject* beast = table.AddModel("beast", nullptr);
  ASSERT_NE(beast, nullptr);
  EXPECT_EQ(table.Models().size(), 2u);
  // Nowhere: said once.
  EXPECT_EQ(table.AddModel("ghost", nullptr), nullptr);
  EXPECT_EQ(table.AddModel("ghost", nullptr), nullptr);
  EXPECT_EQ(LogCount("ghost.x cannot be loaded"), 1u) << stage_->Files()->Log();
  // Loading models leaves the texture divisor at 1.
  EXPECT_EQ(D3D_GetTextureDivisor(), 1u);
  table.ReleaseModels();
  // Releasing the table's models also removes the named object, so looking it up finds nothing.
  EXPECT_EQ(D3D_FindObject("effect_quad"), nullptr);
}

}  // namespace
