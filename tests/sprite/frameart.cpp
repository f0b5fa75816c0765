// The demo game's frame and balloon pictures (tools/frameart) fit the menu windows: edges,
// corners and scroll parts of 8 pixels, balloon cells of 16, and a window and its balloon
// drawn with them show the frame's line along the edges and rounded, see-through corners.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "menu_test_env.h"

using namespace menutest;

namespace {

std::string Tool() {
  const char* tools = std::getenv("KARVO_TOOLS");
  return std::string(tools && *tools ? tools : KARVO_BINARY_DIR "/tools") + "/frameart";
}

class FrameArt : public MenuScreen {};

TEST_F(FrameArt, DemoPicturesDrawAFramedWindowAndABalloon) {
  std::filesystem::create_directories(folder_->Linux("bmp"));
  ASSERT_EQ(0, std::system(("\"" + Tool() + "\" \"" + folder_->Linux("bmp") + "\"").c_str()));
  MenuWindow_LoadFramePictures(folder_->Game("bmp\\frame.png").c_str());
  MenuWindow* w = rec_.Make(200, 200, 200, 100, 20, 0, 10);
  ASSERT_NE(nullptr, w);
  const UINT sizes[5][2] = {{32, 32}, {16, 32}, {32, 16}, {16, 16}, {16, 16}};
  for (int n = 0; n < 5; ++n) {
    ASSERT_NE(nullptr, w->m_pFrame[n]) << n;
    EXPECT_EQ(sizes[n][0], w->m_pFrame[n]->GetWidth()) << n;
    EXPECT_EQ(sizes[n][1], w->m_pFrame[n]->GetHeight()) << n;
  }
  w->GetItem(0)->help = "A balloon/of two lines";
  w->SetFocus();
  g_BaloonTime = 0;
  MenuWindow_RestartBalloon();
  Frame(0.0);  // lays the window out
  Frame(0.0);  // opens the balloon over the laid-out row and draws it
  ASSERT_EQ(1u, g_BaloonWindowList.size());
  const Picture p = Capture();
  // Outer rectangle (192, 192)-(408, 308): the frame's light line runs one pixel inside it
  // all round, corners included (the balloon's tail and the down arrow lie over its middle),
  // and the thumb covers the right edge's top.
  const uint32_t clear = kClearColour & 0xFFFFFF, line = 0xC8D2FFu;
  EXPECT_EQ(clear, p.At(191, 191));
  for (POINT q : {POINT{250, 193}, POINT{193, 250}, POINT{250, 306}, POINT{193, 193}, POINT{406, 306},
                  POINT{193, 306}, POINT{406, 193}})
    EXPECT_EQ(line, p.At(q.x, q.y)) << q.x << "," << q.y;
  EXPECT_NE(clear, p.At(404, 210)) << "the thumb";
  // The balloon hangs over the first row with its tail pointing at it.
  const BaloonWindow* b = g_BaloonWindowList.front();
  EXPECT_EQ(300, b->m_AnchorX);
  EXPECT_EQ(200, b->m_AnchorY);
  EXPECT_EQ(0xFFFFFFu, p.At(300, b->m_Rect.bottom - 20)) << "inside the tail";
  EXPECT_EQ(0xFFFFFFu, p.At((b->m_Rect.left + b->m_Rect.right) / 2, b->m_Rect.top + 8));
}

}  // namespace
