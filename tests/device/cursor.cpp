// The FPS overlay's font, dialog-box mode and screenshots on the headless device.
#include "device/cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/d3d_application.h"
#include "device/font.h"
#include "device/texture.h"
#include "engine/app_state.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/d3dx9/image.h"
#include "support/game_folder.h"

namespace {

class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = new GameFolder();
    D3D9_ResetOverrides();
    ASSERT_TRUE(D3D_CreateApplication());
    ASSERT_EQ(S_OK, g_D3DApplication->SetDevice(nullptr, &g_D3DPresentParameters, 0, D3DDEVTYPE_HAL,
                                                D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    dev_ = g_D3DApplication->m_pDevice;
  }
  void TearDown() override {
    g_ShowFps = 0;
    g_Paused = 0;
    g_DialogBoxMode = 0;
    ReleaseCursor();
    D3D_DestroyAllFonts();
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    D3D9_ResetOverrides();
    delete folder_;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  GameFolder* folder_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
};

// A font that cannot be made is given back and not tried again every frame; after the cursor
// objects are released (a new device) it is tried again.
TEST_F(CursorTest, AFailedFpsFontIsNeitherKeptNorRetriedEveryFrame) {
  g_ShowFps = 1;
  const size_t fonts = g_D3DFontList.size(), textures = g_D3DTextureList.size();
  D3D9_SetFormatRefused(D3DFMT_A4R4G4B4, true);  // the font's glyph texture
  for (int frame = 0; frame < 3; ++frame) {
    dev_->BeginScene();
    DrawFpsOverlay(30, 1.0);
    dev_->EndScene();
  }
  EXPECT_EQ(g_D3DFontList.size(), fonts);
  EXPECT_EQ(g_D3DTextureList.size(), textures);
  EXPECT_EQ(Count(folder_->Log(), "D3DFont::Create: "), 1u) << folder_->Log();

  D3D9_SetFormatRefused(D3DFMT_A4R4G4B4, false);
  ReleaseCursor();
  dev_->BeginScene();
  DrawFpsOverlay(30, 1.0);
  dev_->EndScene();
  EXPECT_EQ(g_D3DFontList.size(), fonts + 1);
  EXPECT_EQ(Count(folder_->Log(), "D3DFont::Create: "), 1u);
}

// Dialog-box mode pauses the game with it, and switching it off ends any pause, also one the
// Pause key started; without a device nothing changes.
TEST_F(CursorTest, DialogBoxModeSetsAndEndsThePause) {
  g_Paused = 1;  // the Pause key
  SetDialogBoxMode(1);
  EXPECT_EQ(g_DialogBoxMode, 1u);
  EXPECT_EQ(g_Paused, 1u);
  SetDialogBoxMode(0);
  EXPECT_EQ(g_DialogBoxMode, 0u);
  EXPECT_EQ(g_Paused, 0u);
  SetDialogBoxMode(1);
  EXPECT_EQ(g_Paused, 1u);
  SetDialogBoxMode(0);
  EXPECT_EQ(g_Paused, 0u);

  D3D_DestroyAll();
  g_D3DApplication = nullptr;
  SetDialogBoxMode(1);
  EXPECT_EQ(g_DialogBoxMode, 0u);
  EXPECT_EQ(g_Paused, 0u);
}

// Screenshots are numbered on from the highest number in the folder (a name that is no number
// counts as 0); the folder is looked at once, then the count goes on by itself.
TEST_F(CursorTest, ScreenshotsAreNumberedOnFromTheHighest) {
  folder_->Write("00007.png", "x");
  folder_->Write("notes.png", "x");
  folder_->Write("00003.PNG", "x");
  folder_->Write("00099.txt", "x");
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(S_OK, dev_->CreateOffscreenPlainSurface(4, 2, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr));
  const std::vector<uint32_t> pixels = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u,
                                        0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  ASSERT_TRUE(D3D9_WriteSurface(surface, nullptr, pixels.data()));
  ASSERT_EQ(S_OK, SaveScreenshot(surface));
  EXPECT_TRUE(folder_->Exists("00008.png"));
  folder_->Write("00050.png", "x");  // not looked at again
  ASSERT_EQ(S_OK, SaveScreenshot(surface));
  EXPECT_TRUE(folder_->Exists("00009.png"));
  EXPECT_FALSE(folder_->Exists("00051.png"));

  // The file holds the surface.
  std::string bytes = folder_->Read("00008.png");
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(S_OK, dev_->CreateOffscreenPlainSurface(4, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &back, nullptr));
  ASSERT_EQ(S_OK, D3DXLoadSurfaceFromFileInMemory(back, nullptr, nullptr, bytes.data(), (UINT)bytes.size(), nullptr,
                                                  D3DX_FILTER_NONE, 0, nullptr));
  std::vector<uint32_t> read(8);
  ASSERT_TRUE(D3D9_ReadSurface(back, nullptr, read.data()));
  EXPECT_EQ(read, pixels);
  back->Release();
  surface->Release();
}

}  // namespace
