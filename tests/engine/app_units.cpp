// The application frame's small rules: the clamped time step, the typed keywords, the window
// placement and the cursor glide.
#include <gtest/gtest.h>

#include "engine/cursor_glide.h"
#include "engine/frame_step.h"
#include "engine/window_place.h"
#include "engine/typed_keys.h"

namespace {

// Steps below 0.002 are raised to 0.002 and steps above 1/15 are lowered to it: 0.5 gives about
// 0.0667, while 0.0021 and 0.05 pass unchanged.
TEST(AppFrameStep, ClampsIntoTheRange) {
  struct Case {
    double in, out;
  } cases[] = {{0.0, 0.002}, {0.001, 0.002}, {0.002, 0.002}, {0.0021, 0.0021}, {0.05, 0.05}, {0.5, 1.0 / 15.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ClampFrameStep(c.in), c.out) << c.in;
}

TEST(AppTypedKeys, KeepsTheLast79AndMatchesOnceWithoutCase) {
  // The test relies on the null call leaving the typed text empty, as the checks at its end show.
  MatchTypedKeyword(nullptr);
  for (int i = 0; i < 100; ++i) AddTypedKey((char)('a' + i % 26));
  EXPECT_EQ(strlen(g_TypedKeys), 79u);
  // After 100 keys only the newest 79 stay, so the last one, 'a' + 99 % 26 = 'v', sits at index
  // 78.
  EXPECT_EQ(g_TypedKeys[78], (char)('a' + 99 % 26));
  for (char c : std::string("xxLINTMOSS")) AddTypedKey(c);
  // Uppercase keys after the other letters still match, since the word is compared without case
  // against the text's end.
  EXPECT_TRUE(MatchTypedKeyword("lintmoss"));
  EXPECT_EQ(g_TypedKeys[0], 0) << "a match empties the text";
  EXPECT_FALSE(MatchTypedKeyword("lintmoss"));
  AddTypedKey('a');
  EXPECT_FALSE(MatchTypedKeyword("quodlamp")) << "a word longer than the text never matches";
  EXPECT_FALSE(MatchTypedKeyword(nullptr));
  EXPECT_EQ(g_TypedKeys[0], 0);
}

TEST(AppWindowPlace, KeepsTheWindowOnTheScreen) {
  struct Case {
    LONG left, top;
    LONG x, y;
  } cases[] = {{-50, -10, 0, 0}, {100, 80, 100, 80}, {5000, 4000, 1920 - 806, 1080 - 648}};
  for (const Case& c : cases) {
    POINT p = PlaceWindow(c.left, c.top, 806, 648, 1920, 1080);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

TEST(AppCursorGlide, LandsOrSettlesAsTheSpeedSays) {
  struct Case {
    int speed, frames;
    double endX, endY;
  } cases[] = {{1, 2, 100, 50}, {2, 8, 100, 50}, {4, 125, 102, 52}};
  for (const Case& c : cases) {
    double x = 0, y = 0;
    int frames = 0;
    // A frame ends the glide when the pointer is on the target or the step stopped moving it.
    for (;;) {
      ++frames;
      // The cast truncates, so a pointer anywhere in [100, 101) x [50, 51) counts as on the
      // target.
      if ((int)x == 100 && (int)y == 50) break;
      if (!StepCursorGlide(&x, &y, 100, 50, c.speed)) break;
      ASSERT_LT(frames, 1000);
    }
    EXPECT_EQ(frames, c.frames) << "speed " << c.speed;
    EXPECT_EQ((int)x, (int)c.endX);
    EXPECT_EQ((int)y, (int)c.endY);
  }
}

}  // namespace
