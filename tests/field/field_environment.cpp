// The field's environment setters and the field title, whose font needs the headless device.
#include "field/field_environment.h"

#include <gtest/gtest.h>

#include <cmath>

#include "device/d3d_application.h"
#include "device/font.h"
#include "field/scene_environment.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/device_holder.h"
#include "support/game_folder.h"

namespace {

// Each setter writes straight into the shared scene environment, reset to a default record first
// so earlier tests leave nothing behind. Worked fog: -1 taken as unsigned is 4294967295, which
// rounds to 4294967296 as a float. Only the low byte of each colour counts, so 0x1FF, 0, 0x100
// give red FF, green 00, blue 00, with alpha FF.
TEST(FieldSetters, FogAmbientLightAndSky) {
  SCENE_ENVIRONMENT* env = GetSceneEnvironment();
  *env = SCENE_ENVIRONMENT();
  Field_SetFog(-1, 900, 0x1FF, 0, 0x100);
  EXPECT_EQ(env->GetFogStart(), 4294967296.0f);  // taken as unsigned
  EXPECT_EQ(env->GetFogEnd(), 900.0f);
  EXPECT_EQ(env->GetFogColor(), 0xFFFF0000u);
  EXPECT_EQ(env->GetFogEnable(), 1);
  Field_SetFog(0, 10, 256, 512, 0);  // every byte 0: black, fog off
  EXPECT_EQ(env->GetFogColor(), 0xFF000000u);
  EXPECT_EQ(env->GetFogEnable(), 0);
  // 259 keeps its low byte 3, so the ambient becomes 0xFF010203.
  Field_SetAmbient(1, 2, 259);
  EXPECT_EQ(env->GetAmbient(), 0xFF010203u);
  // Lighting is switched off first, so the 1 read back below shows that Field_SetLight turns it
  // on.
  env->SetLightEnable(0);
  // Azimuth 0, elevation 45 degrees: (cos 45, sin 45, 0).
  Field_SetLight(255, 0, 102, 0.0f, 0.78539819f);
  const D3DLIGHT9* l = env->GetLight();
  EXPECT_EQ(l->Type, D3DLIGHT_DIRECTIONAL);
  // Diffuse components are the bytes over 255 (255 gives 1.0, 102 gives 0.4), alpha is fixed at 1,
  // and specular takes the same values.
  EXPECT_EQ(l->Diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(l->Diffuse.b, 0.4f);
  EXPECT_EQ(l->Diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(l->Specular.b, 0.4f);
  EXPECT_NEAR(l->Direction.x, 0.70710677f, 1e-6);
  EXPECT_NEAR(l->Direction.y, 0.70710677f, 1e-6);
  EXPECT_NEAR(l->Direction.z, 0.0f, 1e-6);
  EXPECT_EQ(env->GetLightEnable(), 1);
  Field_SetSky("clouds.png", 0.1f, 0.2f);
  EXPECT_STREQ(env->GetSkyTexture(), "clouds.png");
  EXPECT_EQ(env->GetSky().skyScroll[1], 0.2f);
  Field_SetSkyLayer("mist.png", 128, 0.3f, 0.4f);
  EXPECT_EQ(env->GetSky().layerTexture, "mist.png");
  EXPECT_EQ(env->GetSky().layerAlpha, 128);
  EXPECT_EQ(env->GetSky().layerScroll[0], 0.3f);
}

// The title's font needs a device, so each test resets the device overrides and starts the
// headless device. Teardown clears the title before destroying every device object.
class FieldTitleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    D3D9_ResetOverrides();
    ASSERT_TRUE(StartDeviceHolder());
  }
  void TearDown() override {
    Field_ClearTitle();
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
  }
  GameFolder folder_;
};

TEST_F(FieldTitleTest, ATitleGetsItsFontAndItsMeasuredSize) {
  // The width is measured from the text, so eight characters at height 24 come out wider than 40.
  ASSERT_EQ(Field_SetTitle("Old town", 0xFFFFFFFF, 10, 20, 24, 0xFF000000, 3, 1, 0, nullptr), 1);
  const FIELD_TITLE* t = Field_GetTitle();
  ASSERT_NE(t->font, nullptr);
  EXPECT_EQ(t->text, "Old town");
  EXPECT_GT(t->textSize[0], 40);
  EXPECT_EQ(t->textSize[1], 24);  // a positive height is the cell height
  EXPECT_EQ(t->font->m_LogFont.lfWeight, 700);
  EXPECT_EQ(t->logFont.lfCharSet, SHIFTJIS_CHARSET);  // from the default record
  EXPECT_STREQ(t->logFont.lfFaceName, g_DefaultLogFont.lfFaceName);
  // A second title replaces the font; an empty one clears everything.
  const size_t fonts = g_D3DFontList.size();
  ASSERT_EQ(Field_SetTitle("x", 0xFFFFFFFF, 0, 0, 12, 0, 0, 0, 1, nullptr), 1);
  EXPECT_EQ(g_D3DFontList.size(), fonts);
  EXPECT_EQ(Field_GetTitle()->logFont.lfItalic, 1);
  EXPECT_EQ(Field_SetTitle("", 0xFFFFFFFF, 0, 0, 12, 0, 0, 0, 0, nullptr), 1);
  // t is still valid because Field_GetTitle returns one persistent record that is reset in place.
  EXPECT_EQ(t->font, nullptr);
  EXPECT_EQ(t->text, "");
  EXPECT_EQ(t->textSize[0], 0);
  EXPECT_EQ(g_D3DFontList.size(), fonts - 1);
}

// The face name holds at most 31 bytes plus its terminator. Cutting 42 bytes at 31 would keep the
// lead byte at offset 30 without its trail, so the whole pair goes and 30 bytes remain. A face of
// single-byte characters is cut at 31.
TEST_F(FieldTitleTest, ALongFaceIsCutToWholeCharactersWithin31Bytes) {
  std::string face = "ab";
  for (int i = 0; i < 20; ++i) face += "\x82\xA0";  // 2 + 40 bytes
  ASSERT_EQ(Field_SetTitle("t", 0xFFFFFFFF, 0, 0, 16, 0, 0, 0, 0, face.c_str()), 1);
  EXPECT_EQ(std::string(Field_GetTitle()->logFont.lfFaceName), face.substr(0, 30));
  ASSERT_EQ(Field_SetTitle("t", 0xFFFFFFFF, 0, 0, 16, 0, 0, 0, 0, std::string(40, 'f').c_str()), 1);
  EXPECT_EQ(std::string(Field_GetTitle()->logFont.lfFaceName), std::string(31, 'f'));
}

// D3D_DestroyAllFonts frees the title's font. Clearing the title afterwards must only drop the
// pointer.
TEST_F(FieldTitleTest, AFontTheDeviceLayerDestroyedIsNotDeletedTwice) {
  ASSERT_EQ(Field_SetTitle("t", 0xFFFFFFFF, 0, 0, 16, 0, 0, 0, 0, nullptr), 1);
  D3D_DestroyAllFonts();
  Field_ClearTitle();  // the sanitizer would report a second delete
  EXPECT_EQ(Field_GetTitle()->font, nullptr);
}

}  // namespace
