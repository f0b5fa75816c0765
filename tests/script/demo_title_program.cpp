// The demo's title pages, played by the real program headless on the demo folder built by the
// project's tools: the main page's GALLERY button opens the gallery, and on the gallery Esc and
// a right click go back to the main page wherever the pointer rests, while a left click on the
// page's empty space leaves the gallery as it is, the arrow keys still go to BACK and the
// thumbnails still answer their clicks. Each page is told by a capture compared with a capture
// of the page taken earlier in the same run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/picture_compare.h"
#include "support/program_sandbox.h"

namespace {

namespace fs = std::filesystem;
using program_sandbox::CopyDemo;
using program_sandbox::DemoFolder;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;

[[maybe_unused]] ::testing::Environment* const g_demo =
    ::testing::AddGlobalTestEnvironment(new DemoFolder("demo_title"));

// The main page's buttons are 200 x 40 from (300, 260), 50 apart: GALLERY is the third. On the
// gallery BACK is 120 x 40 at (340, 480), the picture's thumbnail 160 x 120 at (200, 260).
constexpr const char* kGallery = "400 380";
constexpr const char* kAwayFromButtons = "100 100";

class DemoTitleProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PROGRAM();
    ASSERT_TRUE(DemoFolder::failure.empty()) << DemoFolder::failure;
    CopyDemo(box_);
  }

  // Runs the program with the actions (after the start-up dialog's Start), then quits.
  ProgramRun Run(const std::string& actions, int quitAt) {
    return box_.RunScript("dialog 109 1001=0 1; " + actions + "; at " + std::to_string(quitAt) +
                          " quit; timeout 90");
  }

  fs::path Shot(const std::string& name) const { return box_.root() / (name + ".png"); }
  std::string Capture(int frame, const std::string& name) const {
    return "at " + std::to_string(frame) + " capture " + Shot(name).string() + "; ";
  }

  // Empty when the two captures show the same page (the road's tolerance: the pointer and a
  // rounding of the renderer pass); else what differs.
  std::string Differ(const std::string& a, const std::string& b) const {
    picture_compare::Image x, y;
    if (!picture_compare::ReadPng(Shot(a), &x)) return a + " was not captured";
    if (!picture_compare::ReadPng(Shot(b), &y)) return b + " was not captured";
    return picture_compare::Compare(x, y);
  }

  Sandbox box_;
};

// Esc and a right click anywhere on the gallery go back; a left click on its empty space does
// not. The main page and the gallery are first captured with the pointer away from every
// button, and every later capture must show one of them.
TEST_F(DemoTitleProgram, EscAndARightClickAnywhereOnTheGalleryGoBack) {
  const std::string actions =
      std::string("at 20 move ") + kAwayFromButtons + "; " + Capture(24, "main") +
      "at 26 move " + kGallery + "; at 28 click; at 36 move " + kAwayFromButtons + "; " + Capture(42, "gallery") +
      // A left click on the page's empty space: still the gallery.
      "at 44 click; " + Capture(54, "left-click") +
      // Esc with the pointer away from BACK: the main page.
      "at 56 key ESCAPE; " + Capture(66, "after-esc") +
      // Open again; a right click on empty space, far from BACK: the main page.
      "at 68 move " + kGallery + "; at 70 click; at 78 move 700 120; " + Capture(84, "gallery-again") +
      "at 86 click right; " + Capture(96, "after-right-click") +
      // Esc on the main page has nothing to go back to: the page stays.
      "at 98 move " + kAwayFromButtons + "; at 100 key ESCAPE; " + Capture(110, "main-after-esc");
  const ProgramRun r = Run(actions, 112);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  ASSERT_NE(Differ("main", "gallery"), "") << "the gallery did not open\n" << r.err;
  EXPECT_EQ(Differ("left-click", "gallery"), "") << "a left click on empty space left the gallery";
  EXPECT_EQ(Differ("after-esc", "main"), "") << "Esc away from BACK did not go back";
  ASSERT_EQ(Differ("gallery-again", "gallery"), "") << "the gallery did not open again";
  EXPECT_EQ(Differ("after-right-click", "main"), "") << "a right click on empty space did not go back";
  EXPECT_EQ(Differ("main-after-esc", "main"), "") << "Esc changed the main page";
}

// The page under the buttons takes no part in the keys and the left clicks. With the gallery's
// picture and scene seen (both thumbnails shown), from a pointer over empty space Down goes to
// the nearest button below it, the picture's thumbnail; Right to the scene's, Down to BACK,
// each drawn hovered in its turn, and Enter presses BACK. Esc with the pointer over a thumbnail
// (which has no right-click action of its own) goes back, and a click on the picture's thumbnail
// still shows the picture.
TEST_F(DemoTitleProgram, KeysAndThumbnailsOfTheGalleryStillAnswer) {
  box_.WriteGameFile("save/save99.dat", std::string("\1\1\1\1\2\x12", 6));
  const std::string actions =
      std::string("at 20 move ") + kAwayFromButtons + "; " + Capture(24, "main") +
      "at 26 move " + kGallery + "; at 28 click; at 36 move " + kAwayFromButtons + "; " + Capture(42, "gallery") +
      "at 44 key DOWN; " + Capture(50, "on-picture") + "at 52 key RIGHT; " + Capture(58, "on-scene") +
      "at 60 key DOWN; " + Capture(66, "on-back") + "at 68 key RETURN; " +
      // The pointer stays where the keys put it, over EXIT on the main page: away with it.
      "at 74 move " + kAwayFromButtons + "; " + Capture(78, "after-enter") +
      // Esc over the scene's thumbnail: the main page.
      "at 80 move " + kGallery + "; at 82 click; at 90 move 520 320; at 94 key ESCAPE; " +
      Capture(104, "after-esc-on-thumbnail") +
      // A click on the picture's thumbnail shows the picture (for three seconds).
      "at 106 move " + kGallery + "; at 108 click; at 116 move 280 320; at 120 click; " + Capture(134, "picture");
  const ProgramRun r = Run(actions, 136);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  ASSERT_NE(Differ("main", "gallery"), "") << "the gallery did not open\n" << r.err;

  // Which of the three buttons each capture shows hovered: the pixels of a button's rectangle
  // that differ from the gallery's first capture (the pointer over empty space).
  struct Button {
    const char* name;
    int left, top, right, bottom;
  };
  const Button buttons[] = {{"picture", 200, 260, 360, 380}, {"scene", 440, 260, 600, 380}, {"back", 340, 480, 460, 520}};
  picture_compare::Image still;
  ASSERT_TRUE(picture_compare::ReadPng(Shot("gallery"), &still));
  for (const char* shot : {"on-picture", "on-scene", "on-back"}) {
    picture_compare::Image got;
    ASSERT_TRUE(picture_compare::ReadPng(Shot(shot), &got)) << shot << "\n" << r.err;
    std::string hovered;
    for (const Button& b : buttons) {
      int differing = 0;
      for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
          differing += picture_compare::Differs(got, still, ((size_t)y * (size_t)got.width + (size_t)x) * 3) ? 1 : 0;
      if (differing > 500) hovered += (hovered.empty() ? "" : " ") + std::string(b.name);
    }
    EXPECT_EQ("on-" + hovered, shot);
  }
  EXPECT_EQ(Differ("after-enter", "main"), "") << "Enter on BACK did not go back";
  EXPECT_EQ(Differ("after-esc-on-thumbnail", "main"), "") << "Esc over a thumbnail did not go back";

  // The picture (bmp\cg01): green ground below y 420 and a pale sun at (520, 80)-(620, 180).
  picture_compare::Image shot;
  ASSERT_TRUE(picture_compare::ReadPng(Shot("picture"), &shot)) << r.err;
  auto at = [&](int x, int y) {
    const size_t i = ((size_t)y * (size_t)shot.width + (size_t)x) * 3;
    return std::vector<int>{shot.rgb[i], shot.rgb[i + 1], shot.rgb[i + 2]};
  };
  EXPECT_EQ(at(570, 130), (std::vector<int>{255, 240, 180})) << "the picture's sun";
  EXPECT_EQ(at(100, 500), (std::vector<int>{60, 120, 60})) << "the picture's ground";
}

}  // namespace
