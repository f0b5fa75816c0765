// The command window's own drawing on the headless device, read back: the rows' texts in their
// colours (white and grey) with the shadow pass under them, at the columns the layout gave,
// the column headers in light green above the list, and the title window above.
#include "battle/command_window.h"

#include <gtest/gtest.h>

#include <functional>

#include "battle_test_env.h"
#include "platform/d3d9/d3d9.h"

using namespace battletest;

namespace {

class DrawWindow : public COMMANDWINDOW {
 public:
  DrawWindow(BATTLEMAIN* battle, std::function<void(DrawWindow&)> build)
      : COMMANDWINDOW(battle, nullptr, CMDWINDOW_UNITLIST, kCmdWindowNoMinimum), build_(std::move(build)) {}
  bool Build(bool*) override {
    build_(*this);
    return true;
  }
  bool OnDecide(COMMANDWINDOWROW*, bool, int32_t) override { return false; }
  COMMANDWINDOWROW* Row(const char* text, bool usable) {
    COMMANDWINDOWROW* r = AddRow();
    r->SetText(0, text);
    r->Mark(usable, usable);
    return r;
  }
  using COMMANDWINDOW::SetHeader;
  using COMMANDWINDOW::SetTitle;

 private:
  std::function<void(DrawWindow&)> build_;
};

class CommandWindowDraw : public BattleEnv {
 protected:
  CommandWindowDraw() : BattleEnv(true) {}
  void TearDown() override {
    MenuWindow_DestroyAll();
    BattleEnv::TearDown();
  }
  void DrawMenus() {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(dev_->BeginScene(), S_OK);
    MenuWindow_UpdateAll(0.0);
    MenuWindow_DrawAll();
    dev_->EndScene();
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    pixels_.assign((size_t)w * h, 0);
    D3D9_ReadBackBuffer(dev_, pixels_.data(), &w, &h);
    width_ = w;
  }
  // How many pixels of the box have exactly the colour.
  int Count(int x0, int y0, int x1, int y1, uint32_t colour) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == colour ? 1 : 0;
    return n;
  }
};

TEST_F(CommandWindowDraw, RowsAreDrawnInTheirColoursAndHeadersInGreen) {
  DrawWindow w(battle_, [](DrawWindow& self) {
    self.SetTitle("Ren");
    self.SetHeader(0, "Name");
    self.Row("WWWW", true);
    self.Row("GGGG", false);
  });
  ASSERT_TRUE(w.Open());
  ASSERT_NE(w.GetFont(), nullptr);
  ASSERT_NE(w.GetListWindow(), nullptr);
  DrawMenus();
  RECT inner;
  w.GetListWindow()->GetInnerRect(&inner);
  ASSERT_EQ(inner.top, 92) << "the header line takes the first 20 pixels";
  const int x0 = inner.left + w.GetColumnPosition(0);
  const int x1 = x0 + 4 * 9 + 4;
  // Row 0: white text; row 1: grey text, no white. The text starts 2 pixels below the row's top.
  EXPECT_GT(Count(x0, 92, x1, 112, 0xFFFFFF), 10);
  EXPECT_GT(Count(x0, 112, x1, 132, 0x808080), 10);
  EXPECT_EQ(Count(x0, 112, x1, 132, 0xFFFFFF), 0);
  // The header sits 22 pixels above the list's rows, in light green.
  EXPECT_GT(Count(x0, 70, x1, 90, 0x80FF80), 10);
  // The title window stands above, with its own text in light green.
  ASSERT_NE(w.GetTitleWindow(), nullptr);
  RECT title;
  w.GetTitleWindow()->GetInnerRect(&title);
  EXPECT_GT(Count(title.left, title.top, title.right, title.bottom, 0x80FF80), 5);
}

}  // namespace
