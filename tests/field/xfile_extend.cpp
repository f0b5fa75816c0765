// The material description file "<map>.txt": blocks, their flags, layers, blends and the bump,
// second-texture, scroll and trans records; faulty attributes and the blocks kept before them.
#include "field/xfile_extend.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/file.h"
#include "engine/test_hooks.h"
#include "field/field_map_mesh.h"
#include "platform/win32/mbcs.h"
#include "support/game_folder.h"

namespace {

// Log lines are compared as CP932 bytes, so each expected message, written here in UTF-8, is
// converted first; a failed conversion fails the test.
std::string Sjis(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(Win32_Utf8ToCp932(utf8, &out));
  return out;
}

class MaterialFileTest : public ::testing::Test {
 protected:
  // Writes the map's material file and reads it as the map loading does.
  CXFileExtend* Load(const std::string& text) {
    folder_.Write("mesh/map/town.txt", text);
    // The reader is a member, so it outlives the temporary CFieldMapMesh. Success returns the
    // reader's own address and failure returns nullptr, and the tests compare against these.
    return CFieldMapMesh().LoadMaterialText(MakePath(11, "town"), &reader_);
  }
  std::string ErrorLine(int line, const std::string& messageUtf8, const std::string& token) {
    // The expected log line is the prefix, the file's game path with backslashes, the 1-based line
    // number, the CP932 message followed directly by the offending token, and CRLF.
    return "CXFileExtend: error: file(" + folder_.Game("mesh\\map\\town.txt") + "): line(" + std::to_string(line) +
           "): " + Sjis(messageUtf8) + token + "\r\n";
  }
  GameFolder folder_;
  CXFileExtend reader_;
};

TEST_F(MaterialFileTest, BlocksCarryEveryAttribute) {
  // This gives four blocks: a line starting with // is skipped, attributes run on over the
  // following lines until the next @texture or @material, and quotes keep the space in the bump
  // name.
  ASSERT_EQ(Load("// materials of the town\r\n"
                 "@texture Floor.PNG\r\n"
                 "  @blend alpha @layer 3 @trans 8.5 51 2 @water @reflect\r\n"
                 "  @bump \"bump map.png\" 128 @multi detail.png 2 3 @scroll 1 0.5 -0.25 4\r\n"
                 "  @effect_only @normal_light @poket @clip\r\n"
                 "@material \"stone\" @blend ALPHA2\r\n"
                 "@texture floor.png @blend add\r\n"
                 "@texture plain.png\r\n"),
            &reader_);
  ASSERT_EQ(reader_.GetBlocks().size(), 4u);
  const CMaterialExtend* f = reader_.Find(kExtendKindTexture, "FLOOR.png");  // first of two, any case
  ASSERT_EQ(f, &reader_.GetBlocks()[0]);
  EXPECT_EQ(f->name, "Floor.PNG");
  EXPECT_EQ(f->blend, kBlendAlpha);
  EXPECT_EQ(f->layer, 3u);
  // 0x3F7 gathers the flag attributes given to the Floor block; the plain block asks for none, so
  // its flags stay 0.
  EXPECT_EQ(f->flags, 0x3F7u);
  EXPECT_EQ(f->trans.spread, 8.5f);
  // The second trans number is a byte: 51 / 255 = 0.2. The plain block below shows the default
  // 0.4.
  EXPECT_FLOAT_EQ(f->trans.minAlpha, 0.2f);
  EXPECT_EQ(f->trans.mode, 2);
  EXPECT_EQ(f->trans.baseAlpha, 1.0f);
  EXPECT_EQ(f->trans.fade, 1.0f);
  EXPECT_EQ(f->bump.texture, "bump map.png");
  EXPECT_EQ(f->bump.alpha, 128);
  EXPECT_EQ(f->multi.texture, "detail.png");
  EXPECT_EQ(f->multi.scaleU, 2.0f);
  EXPECT_EQ(f->multi.scaleV, 3.0f);
  EXPECT_EQ(f->scroll.mode, 1);
  EXPECT_EQ(f->scroll.speedU, 0.5f);
  EXPECT_EQ(f->scroll.speedV, -0.25f);
  EXPECT_EQ(f->scroll.period, 4.0f);
  const CMaterialExtend* stone = reader_.Find(kExtendKindMaterial, "STONE");
  ASSERT_NE(stone, nullptr);
  EXPECT_EQ(stone->blend, kBlendAlpha2);
  EXPECT_EQ(reader_.Find(kExtendKindTexture, "stone"), nullptr);  // kinds apart
  const CMaterialExtend* plain = reader_.Find(kExtendKindTexture, "plain.png");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->blend, kBlendCopy);
  EXPECT_EQ(plain->flags, 0u);
  EXPECT_EQ(plain->bump.alpha, 255);
  EXPECT_EQ(plain->multi.scaleU, 1.0f);
  EXPECT_EQ(plain->trans.spread, 4.0f);
  EXPECT_FLOAT_EQ(plain->trans.minAlpha, 0.4f);
  EXPECT_EQ(folder_.Log(), "");
}

TEST_F(MaterialFileTest, AcceptedEdgeValues) {
  // Layer 31 passes, while 32 fails in the next test. A scroll with only its mode leaves the
  // speeds and period at zero, and a bare @trans or @bump keeps spread 4, mode 0 and alpha 255.
  ASSERT_EQ(Load("@texture a @layer 31 @scroll 1\n"
                 "@texture b @trans @water @bump b.png\n"
                 "@texture @water @blend sub\n"
                 "@texture c @trans 2 @layer 1 @multi m.png 0.5\n"),
            &reader_);
  const CMaterialExtend* a = reader_.Find(kExtendKindTexture, "a");
  EXPECT_EQ(a->layer, 31u);
  EXPECT_EQ(a->scroll.mode, 1);
  EXPECT_EQ(a->scroll.speedU, 0.0f);
  EXPECT_EQ(a->scroll.period, 0.0f);
  const CMaterialExtend* b = reader_.Find(kExtendKindTexture, "b");
  EXPECT_EQ(b->flags, kMaterialTrans | kMaterialWater | kMaterialBump);
  EXPECT_EQ(b->trans.spread, 4.0f);
  EXPECT_EQ(b->trans.mode, 0);
  EXPECT_EQ(b->bump.alpha, 255);
  const CMaterialExtend* w = reader_.Find(kExtendKindTexture, "@water");  // any token names a block
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->blend, kBlendSub);
  // Taken as the name, @water sets no flag.
  EXPECT_EQ(w->flags, 0u);
  const CMaterialExtend* c = reader_.Find(kExtendKindTexture, "C");
  EXPECT_EQ(c->trans.spread, 2.0f);
  // Trans numbers stop at the next @ attribute, so after spread 2 the minimum alpha keeps its 0.4;
  // a single @multi scale sets only U.
  EXPECT_FLOAT_EQ(c->trans.minAlpha, 0.4f);
  EXPECT_EQ(c->layer, 1u);
  EXPECT_EQ(c->multi.scaleU, 0.5f);
  EXPECT_EQ(c->multi.scaleV, 1.0f);
}

// "null" is the token when input ended where a value was due. The line counted is the one the
// reader had reached, so a trailing newline or CRLF moves it on.
TEST_F(MaterialFileTest, FaultyAttributesStopTheReadingAndKeepWhatCameBefore) {
  struct Case {
    const char* text;
    int line;
    const char* message;  // UTF-8
    const char* token;
    size_t blocks;
  } cases[] = {
      {"@texture a @layer 32", 1, "レイヤーの指定が間違ってます。", "32", 1},
      {"@texture a @layer -1", 1, "レイヤーの指定が間違ってます。", "-1", 1},
      {"@texture a\n@layer x", 2, "レイヤーの指定が間違ってます。", "x", 1},
      {"@texture a @scroll 3", 1, "スクロールの指定が間違ってます。", "3", 1},
      {"@texture a @scroll -1 1", 1, "スクロールの指定が間違ってます。", "-1", 1},
      {"@texture a @scroll 1 x", 1, "スクロールの指定が間違ってます。", "x", 1},
      {"@texture a @blend @layer 2", 1, "ブレンドの指定が間違ってます。", "@layer", 1},
      {"@texture a @blend\n", 2, "ブレンドの指定が間違ってます。", "null", 1},
      {"@texture a alpha", 1, "拡張データの記述が間違ってます。", "alpha", 1},
      {"@texture a @fog", 1, "拡張データの記述が間違ってます。", "@fog", 1},
      {"@texture a b", 1, "拡張データの記述が間違ってます。", "b", 1},
      {"@sky", 1, "拡張データの記述が間違ってます。", "@sky", 0},
      {"@texture a\n@texture\r\n", 3, "名前の指定がありません。", "", 2},
      {"@texture a @bump", 1, "バンプの指定が間違ってます。", "null", 1},
      {"@texture a @bump @water", 1, "バンプの指定が間違ってます。", "@water", 1},
      {"@texture a @bump b.png x", 1, "バンプの指定が間違ってます。", "x", 1},
      {"@texture a @multi m.png 2 x", 1, "マルチレイヤ－の指定が間違ってます。", "x", 1},
      {"@texture a @trans x", 1, "トランスの指定が間違ってます。", "x", 1},
      {"@texture a @trans 1 x", 1, "トランスの指定が間違ってます。", "x", 1},
      {"@texture a @trans 1e40", 1, "トランスの指定が間違ってます。", "1e40", 1},
  };
  // Each case gets a fresh reader and a reset log. Reading ends at the first faulty attribute with
  // nullptr, the blocks opened so far stay (including the one being read), and the log must hold
  // exactly one line.
  for (const Case& c : cases) {
    Log_ResetRun();
    CXFileExtend reader;
    folder_.Write("mesh/map/town.txt", c.text);
    EXPECT_EQ(CFieldMapMesh().LoadMaterialText(MakePath(11, "town"), &reader), nullptr) << c.text;
    EXPECT_EQ(reader.GetBlocks().size(), c.blocks) << c.text;
    EXPECT_EQ(folder_.Log(), ErrorLine(c.line, c.message, c.token)) << c.text;
  }
}

TEST_F(MaterialFileTest, ValuesReadBeforeAnErrorStayInTheBlock) {
  // The blend, the @multi flag, its texture and scale U are stored before x fails as scale V,
  // which keeps 1. The @layer after the error is never read, so the layer stays 0.
  EXPECT_EQ(Load("@texture a @blend add @multi m.png 2 x @layer 5"), nullptr);
  const CMaterialExtend* a = reader_.Find(kExtendKindTexture, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->blend, kBlendAdd);
  EXPECT_EQ(a->flags, kMaterialMulti);
  EXPECT_EQ(a->multi.texture, "m.png");
  EXPECT_EQ(a->multi.scaleU, 2.0f);
  EXPECT_EQ(a->multi.scaleV, 1.0f);
  EXPECT_EQ(a->layer, 0u);
}

TEST_F(MaterialFileTest, AMissingFileGivesNoReaderAndNoLine) {
  // A missing file is silent: no reader, no blocks and no log line.
  EXPECT_EQ(CFieldMapMesh().LoadMaterialText(MakePath(11, "nowhere"), &reader_), nullptr);
  EXPECT_TRUE(reader_.GetBlocks().empty());
  EXPECT_EQ(folder_.Log(), "");
}

TEST(CMaterialUserData, DefaultsAndOwnedColours) {
  // Deleting through the base pointer runs the derived destructor only if CUserData's destructor
  // is virtual, and the array given to savedColors must be freed by that delete.
  CUserData* data = new CMaterialUserData();
  CMaterialUserData* m = static_cast<CMaterialUserData*>(data);
  EXPECT_EQ(m->flags, 0u);
  EXPECT_EQ(m->blend, 0);
  EXPECT_EQ(m->bump.alpha, 255);
  EXPECT_EQ(m->multi.scaleV, 1.0f);
  EXPECT_EQ(m->scroll.mode, 0);
  EXPECT_EQ(m->trans.minAlpha, 0.4f);
  EXPECT_EQ(m->state, 0);
  m->savedColors = new uint32_t[4]{1, 2, 3, 4};
  delete data;  // frees the colours through the base (the leak checker watches)
}

}  // namespace
