// The staff roll on the device: the credit lines where the time puts them, the rising
// background, the end with its result, skipping and fast-forward through the keyboard state of
// the window layer. Without music the time is the fast-forward alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_control.h"
#include "platform/win32/sdl_window.h"
#include "script/staff_roll.h"
#include "support/image_builder.h"
#include "support/story_fixture.h"

namespace {

using storytest::StoryEnv;

constexpr int kScancodeEscape = 41, kScancodeLeftCtrl = 224;  // SDL's
constexpr uint32_t kBackground = 0xFF0055FFu;

// Credit row r of picture k is one flat colour: its number 12 k + r in base 4, one digit per
// channel in steps of 0x55, so that the pictures' 4-bit channels and a 16-bit back buffer keep
// rows told apart (neighbouring rows differ in red).
uint32_t RowColour(int k, int r) {
  const int id = 12 * k + r;
  return 0xFF000000u | (uint32_t)(0x55 * (id % 4)) << 16 | (uint32_t)(0x55 * (id / 4 % 4)) << 8 | (uint32_t)(0x55 * (id / 16 % 4));
}

// Each channel within 30 of the expected one.
bool Near(uint32_t got, uint32_t want) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = (int)((got >> shift) & 0xFF), b = (int)((want >> shift) & 0xFF);
    if (a - b > 30 || b - a > 30) return false;
  }
  return true;
}

class StaffRollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < kStaffRollPictures; ++k) {
      std::vector<uint32_t> px(432 * 480);
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 432; ++x) px[(size_t)y * 432 + x] = RowColour(k, y / 40);
      char name[64];
      std::snprintf(name, sizeof name, "bmp/staffroll%02d.png", k + 1);
      env_.WriteFile(name, BuildPng(432, 480, px, PngKind::kRgba));
    }
    env_.WriteFile("bmp/v609a.png", BuildPng(800, 200, std::vector<uint32_t>(800 * 200, kBackground), PngKind::kRgba));
    GameMode = 9;
  }
  void TearDown() override {
    DestroyStaffRoll();
    Win32_InjectKey(kScancodeEscape, false);
    Win32_InjectKey(kScancodeLeftCtrl, false);
    Win32_PumpEvents();
    GetAsyncKeyState(VK_ESCAPE);
    GetAsyncKeyState(VK_CONTROL);
  }
  // Sub-command 51 with its arguments, run as a script.
  void Command(const std::vector<int>& args) {
    std::string src = ".label top\n  push int 51\n";
    for (int a : args) src += "  push int " + std::to_string(a) + "\n";
    src += "  cmd 0 " + std::to_string(args.size() + 1) + "\n  pop\n  end\n";
    const std::string name = "roll" + std::to_string(n_++);
    ASSERT_TRUE(env_.Start(name.c_str(), src));
    env_.Frame();
  }
  std::vector<uint32_t> Frame(double step = 0.02) {
    IDirect3DDevice9* dev = g_D3DApplication->m_pDevice;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    dev->BeginScene();
    StaffRoll_Frame(step);
    dev->EndScene();
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev, nullptr, &w, &h);
    std::vector<uint32_t> px((size_t)w * h);
    EXPECT_TRUE(D3D9_ReadBackBuffer(dev, px.data(), &w, &h));
    width_ = w;
    return px;
  }
  uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[(size_t)y * width_ + x] & 0xFFFFFFu; }

  StoryEnv env_{storytest::StoryOptions{false, true}};
  UINT width_ = 0;
  int n_ = 0;
};

}  // namespace

TEST(StaffRollLines, TheTableHoldsEveryRowOnceInOrder) {
  int rows = 0, last = 0;
  for (int line = 0; line < kStaffRollLines; ++line) {
    const int n = StaffRoll_LineEntry(line);
    if (!n) continue;
    ++rows;
    EXPECT_EQ(n, last + 1) << line;
    last = n;
  }
  EXPECT_EQ(rows, 110);
  const struct {
    int line, row;
  } spots[] = {{0, 1}, {1, 2}, {2, 0}, {11, 3}, {155, 51}, {156, 0}, {157, 52}, {306, 109}, {327, 0}, {328, 110}, {329, 0}};
  for (const auto& s : spots) EXPECT_EQ(StaffRoll_LineEntry(s.line), s.row) << s.line;
}

TEST_F(StaffRollTest, LinesScrollWithTheTimeAndTheBackgroundRisesAtTheEnd) {
  Command({1, 1});
  ASSERT_NE(g_StaffRoll, nullptr);
  EXPECT_EQ(GameMode, 9);  // made, not shown
  Command({2});
  ASSERT_NE(g_StaffRoll, nullptr);
  EXPECT_EQ(GameMode, 4);
  EXPECT_EQ(g_StaffRoll->m_Duration, 205000u);  // no music: the roll starts at 0

  // Halfway: scroll trunc(13460 x 0.5) = 6730, line 0 at 600 - 6730 = -6130. Line 155 (row 51:
  // picture 5, row 2) stands at y 70, line 156 is blank, line 157 (row 52) at y 150.
  g_StaffRoll->m_Offset = 102500;
  std::vector<uint32_t> px = Frame(0);
  EXPECT_TRUE(Near(At(px, 400, 90), RowColour(4, 2)));
  EXPECT_TRUE(Near(At(px, 185, 90), RowColour(4, 2)));
  EXPECT_TRUE(Near(At(px, 182, 90), 0));  // beside the 432-pixel rows: the roll's black
  EXPECT_TRUE(Near(At(px, 400, 130), 0));
  EXPECT_TRUE(Near(At(px, 400, 170), RowColour(4, 3)));
  EXPECT_TRUE(Near(At(px, 400, 590), 0));  // no background before the second half

  // Three quarters: the background (800 x 200) has risen half its height: its top at 500.
  g_StaffRoll->m_Offset = 153750;
  px = Frame(0);
  EXPECT_TRUE(Near(At(px, 50, 497), 0));  // (the plane's own edge is the plane's business)
  EXPECT_TRUE(Near(At(px, 50, 502), kBackground));

  // The end: line 328 (row 110: picture 10, row 1) stands at y 260, the background at 400; the
  // roll is gone, the last picture is kept and variable 9 says it was watched.
  SetVar(9, 77);
  g_StaffRoll->m_Offset = 205000;
  px = Frame(0);
  EXPECT_EQ(g_StaffRoll, nullptr);
  EXPECT_EQ(GetVar(9), 1u);
  EXPECT_EQ(GameMode, 1);  // the mode it was made in: the script's
  EXPECT_TRUE(Near(At(px, 400, 270), RowColour(9, 1)));
  EXPECT_TRUE(Near(At(px, 50, 397), 0));
  EXPECT_TRUE(Near(At(px, 50, 402), kBackground));
}

TEST_F(StaffRollTest, SkipAndFastForwardOnlyWhenSkippable) {
  Command({1, 0});
  Command({2});
  ASSERT_NE(g_StaffRoll, nullptr);
  Win32_InjectKey(kScancodeEscape, true);
  Win32_InjectKey(kScancodeLeftCtrl, true);
  Win32_PumpEvents();
  Frame(0.05);
  ASSERT_NE(g_StaffRoll, nullptr);  // not skippable: Esc and Ctrl do nothing
  EXPECT_EQ(g_StaffRoll->m_Offset, 0u);
  Win32_InjectKey(kScancodeEscape, false);
  Win32_PumpEvents();
  GetAsyncKeyState(VK_ESCAPE);  // forget the press

  Command({1, 1});
  Command({2});
  ASSERT_NE(g_StaffRoll, nullptr);
  Frame(0.05);  // Ctrl is still held: 50 ms run nine times as fast
  EXPECT_EQ(g_StaffRoll->m_Offset, 400u);
  SetVar(9, 77);
  Win32_InjectKey(kScancodeEscape, true);
  Win32_PumpEvents();
  Frame(0.05);
  EXPECT_EQ(g_StaffRoll, nullptr);
  EXPECT_EQ(GetVar(9), 0u);  // skipped before the end

  // Started at or after the end (a late start), the roll ends on its first frame.
  Command({1, 1});
  Command({2});
  ASSERT_NE(g_StaffRoll, nullptr);
  g_StaffRoll->m_Start = 205000;
  g_StaffRoll->m_Duration = 0;
  g_StaffRoll->m_Offset = 205000;
  Win32_InjectKey(kScancodeEscape, false);
  Win32_InjectKey(kScancodeLeftCtrl, false);
  Win32_PumpEvents();
  GetAsyncKeyState(VK_ESCAPE);
  GetAsyncKeyState(VK_CONTROL);
  SetVar(9, 77);
  Frame(0);
  EXPECT_EQ(g_StaffRoll, nullptr);
  EXPECT_EQ(GetVar(9), 1u);
}
