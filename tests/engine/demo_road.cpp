// The demo road: the demo folder built by the project's tools, played by the real program
// headless in five runs along tools/demo/road/road1.auto to road5.auto (fixed frame step and
// random seed; the later runs start the program again in the same folders and load what an
// earlier run saved). The runs' logs must tell the road's steps in order, the save file must hold the
// save point, and every frame they capture must match its reference picture in
// tools/demo/road/reference/ (made only by tools/demo/road/update-references.sh): each channel
// within a small tolerance, and only a few pixels beyond it, so that a rounding change of the
// software renderer passes while a missing or misplaced picture does not. A few small areas (a
// character's eyes) must match with hardly a pixel beyond the tolerance, as a change there is
// too small for the whole-frame bound. A frame that differs is kept beside the build with a
// picture of its differences, and a failed road keeps the folder of its runs there too
// (build/demo-road-failures/), so that a failure on another machine can be understood.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/picture_compare.h"
#include "support/program_road.h"

namespace fs = std::filesystem;
using picture_compare::Compare;
using picture_compare::Image;
using picture_compare::ReadPng;
using program_road::CheckPictures;
using program_road::KeepFolder;
using program_road::KeepMismatch;
using program_road::LoadErrors;
using program_road::MissingStep;
using program_road::Road;
using program_road::RoadRun;

namespace {

const fs::path kRoad = fs::path(KARVO_SOURCE_DIR) / "tools" / "demo" / "road";

// How many pixels of a detail area may be further off.
constexpr int kDetailDiffering = 4;
// The top of the message window's band (its fading edge) on the 800x600 screen.
constexpr int kMessageBandTop = 397;

struct Area {
  int left, top, right, bottom;  // right and bottom excluded
};

// Detail areas of captures, where the whole-frame bound would let a change through: the two
// standing characters' faces (left slot at x 200, right slot at x 600, feet on the bottom edge)
// when they wink. A wink changes about 30 pixels of each face.
struct Detail {
  const char* capture;
  Area area;
};
constexpr Detail kDetails[] = {
    {"characters.png", {176, 464, 224, 512}}, {"characters.png", {576, 464, 624, 512}},
    {"wink.png", {176, 464, 224, 512}},       {"wink.png", {576, 464, 624, 512}},
};

// The rows of a picture from `top` down.
Image Rows(const Image& im, int top) {
  Image out;
  out.width = im.width;
  out.height = std::max(im.height - top, 0);
  out.rgb.assign(im.rgb.begin() + (ptrdiff_t)3 * im.width * std::min(top, im.height), im.rgb.end());
  return out;
}

// Empty when the area of the picture (of the reference's size) matches; else what differs.
std::string CompareArea(const Image& got, const Image& want, const Area& a) {
  if (got.width != want.width || got.height != want.height) return "size";
  int differing = 0;
  for (int y = std::max(a.top, 0); y < std::min(a.bottom, want.height); ++y)
    for (int x = std::max(a.left, 0); x < std::min(a.right, want.width); ++x)
      if (picture_compare::Differs(got, want, ((size_t)y * want.width + x) * 3)) ++differing;
  if (differing > kDetailDiffering)
    return std::to_string(differing) + " pixels differ in (" + std::to_string(a.left) + ", " + std::to_string(a.top) +
           ")-(" + std::to_string(a.right) + ", " + std::to_string(a.bottom) + ")";
  return "";
}

// A picture of w x h pixels of grey 16 with a 20 x 20 square of the colour at (left, top).
Image Square(int w, int h, int left, int top, uint8_t r, uint8_t g, uint8_t b) {
  Image im;
  im.width = w;
  im.height = h;
  im.rgb.assign((size_t)w * h * 3, 16);
  for (int y = top; y < top + 20 && y < h; ++y)
    for (int x = left; x < left + 20 && x < w; ++x) {
      uint8_t* p = &im.rgb[((size_t)y * w + x) * 3];
      p[0] = r, p[1] = g, p[2] = b;
    }
  return im;
}

// The road's five runs: a new game saved with File > Save 1, then the program started again in
// the same folders, loading it, twice: the second run walks out of the field, the third into its
// encounter's battle. The fourth goes on from the plaza that the third left (the automatic
// save): the main menu's screens, File > Save 2, a battle fled and a second one won; the fifth
// loads that save, loses a battle, loads it again and leaves the plaza.
[[maybe_unused]] ::testing::Environment* const g_road = ::testing::AddGlobalTestEnvironment(
    new Road("road", {"road1.auto", "road2.auto", "road3.auto", "road4.auto", "road5.auto"}));

// The parts of the plaza's picture (800x600, the hero against the west wall) where its effects
// play: the brazier's fire, the heal point's magic circle with its rising streaks, and the
// sparkles east of it. They play from random numbers, so two pictures of the same view differ
// there and nowhere else.
constexpr Area kPlazaFire = {350, 215, 465, 365};
constexpr Area kPlazaCircle = {455, 210, 560, 325};
constexpr Area kPlazaSparkles = {560, 235, 650, 315};

// Empty when the frames from `from` on show the staff roll (game mode 4) for at least 15
// frames and then the title screen (mode 6) for at least 25; else what is missing.
std::string StaffRollThenTitle(const std::vector<int>& labels, std::vector<int>::const_iterator from) {
  const auto roll = std::find(from, labels.end(), 4);
  if (roll == labels.end()) return "no staff roll frame";
  const auto title = std::find(roll, labels.end(), 6);
  if (title == labels.end()) return "no title frame after the staff roll";
  if (std::count(roll, title, 4) < 15) return "staff roll frames: " + std::to_string(std::count(roll, title, 4));
  if (std::count(title, labels.end(), 6) < 25)
    return "title frames: " + std::to_string(std::count(title, labels.end(), 6));
  return "";
}

// A run that ended by itself (exit code 0, no timeout) and found every file it loaded, whose
// log tells the steps and whose standard error tells the inputs, each in their order.
void ExpectRunSteps(const RoadRun& r, const std::vector<std::string>& steps, const std::vector<std::string>& inputs) {
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("automation: timeout"), std::string::npos) << r.err;
  EXPECT_EQ(MissingStep(r.log, steps), "") << r.log;
  EXPECT_EQ(LoadErrors(r.log), "");
  EXPECT_EQ(MissingStep(r.err, inputs), "") << r.err;
}

// The game modes of the frames, each run of equal modes given once.
std::vector<int> ModeChanges(const std::vector<int>& labels) {
  std::vector<int> modes;
  for (int label : labels)
    if (modes.empty() || modes.back() != label) modes.push_back(label);
  return modes;
}

// The picture with the areas painted black.
Image WithoutAreas(Image im, std::initializer_list<Area> areas) {
  for (const Area& a : areas)
    for (int y = std::max(a.top, 0); y < std::min(a.bottom, im.height); ++y)
      for (int x = std::max(a.left, 0); x < std::min(a.right, im.width); ++x)
        for (int c = 0; c < 3; ++c) im.rgb[((size_t)y * im.width + x) * 3 + c] = 0;
  return im;
}

// Pixels of the area that pass the test.
template <typename Test>
int CountIn(const Image& im, const Area& a, Test test) {
  int n = 0;
  for (int y = std::max(a.top, 0); y < std::min(a.bottom, im.height); ++y)
    for (int x = std::max(a.left, 0); x < std::min(a.right, im.width); ++x) {
      const uint8_t* p = &im.rgb[((size_t)y * im.width + x) * 3];
      n += test(p[0], p[1], p[2]) ? 1 : 0;
    }
  return n;
}

// The first run as its log tells it: start-up, the prologue, the story's pages (the auto-mode
// page ended by the click, the timed page by its time), the save point, the second answer of
// the choice, and File > Save 1. Its messages boxes (the save's report, the question before
// closing) are answered. No file of the demo folder is missing.
TEST(DemoRoad, FirstRunPlaysANewGameToSaveOne) {
  REQUIRE_ROAD();
  const RoadRun& r = Road::runs[0];
  ExpectRunSteps(r, {"[DirectSound]", "[Direct3D]", "[DirectInput]",
                    "story: click wait\r\n", "story: page ends (click)",  // the prologue
                    "story: voice Ko001", "story: page ends (click)", "story: page ends (click)",
                    "story: page ends (click)", "story: voice Ko002", "story: click wait, or 500 ms",
                    "story: page ends (click)", "story: click wait, or 3000 ms", "story: page ends (auto)",
                    "saveload:SaveToSlot: slot 20 saved", "story: choice of 3", "story: choice 1 (502)",
                    "story: page ends (click)", "saveload:SaveToSlot: slot 1 saved"},
                 {"automation: frame 30: click", "automation: frame 184: click",
                  "automation: frame 450: command", "automation: message box",
                  "automation: frame 470: quit", "answered 6"});
  // About 30 frames of the title screen (mode 6), the last 400 of the story (mode 1).
  const std::vector<int>& labels = r.frameLabels;
  ASSERT_GE(labels.size(), 430u);
  EXPECT_GE(std::count(labels.begin(), labels.begin() + 30, 6), 25);
  EXPECT_EQ(std::count(labels.end() - 400, labels.end(), 1), 400);
}

// The save file of File > Save 1 holds the save point's game: the label the game resumes at
// ("choose") and a data part that fills the rest of the file.
TEST(DemoRoad, SaveOneHoldsTheSavePoint) {
  REQUIRE_ROAD();
  const std::string& f = Road::saveFile;
  ASSERT_GE(f.size(), 112u) << "save\\save01.dat is missing or short";
  auto u32 = [&](size_t at) {
    return (uint32_t)(uint8_t)f[at] | (uint32_t)(uint8_t)f[at + 1] << 8 | (uint32_t)(uint8_t)f[at + 2] << 16 |
           (uint32_t)(uint8_t)f[at + 3] << 24;
  };
  EXPECT_EQ(u32(0), f.size());  // the total length
  EXPECT_EQ(u32(4), 1u);        // the version
  EXPECT_EQ(std::string(f.c_str() + 72), "choose");  // the label after the 64-byte title
  EXPECT_EQ(112u + u32(108), f.size());
}

// The second run as its log tells it: one click on the title's Load button opens its load menu
// (in the frame that first draws the menu bar), whose slot 1, clicked, resumes at the choice,
// whose third answer this time takes the rod's branch; after the picture scene the story enters
// the plaza field, where Enter opens the main menu (closed with its last entry), the patrolling
// guard finds the hero and sends him back, and the hero walks out through its exit; the staff
// roll follows, Esc ends it, and the title screen's Exit ends the program.
// The movie showed its first two pictures, was clicked away, and the scene went on to its end
// within a few frames.
TEST(DemoRoad, SecondRunLoadsSaveOneAndPlaysOn) {
  REQUIRE_ROAD();
  const RoadRun& r = Road::runs[1];
  ExpectRunSteps(r, {"[DirectInput]", "saveload:LoadGameData: slot 1 loaded", "story: message of 34 bytes",
                    "story: choice of 3", "story: choice 2 (506)", "story: page ends (click)",
                    "story: page ends (click)",
                    // the field: the main menu, the guard's find, the exit
                    "story: message of 44 bytes", "story: choice of 4", "story: choice 3 (4)",
                    "story: message of 21 bytes",
                    "story: page ends (click)", "story: message of 20 bytes", "story: page ends (click)"},
                 {"automation: frame 15: click", "automation: frame 20: pop-up menu open 1",
                  "automation: frame 27: click", "automation: frame 70: key",
                  "automation: frame 921: click", "automation: frame 955: key",
                  "automation: frame 1020: click", "automation: frame 1060: key",
                  "automation: frame 1080: key", "automation: frame 1110: click", "answered 6"});
  EXPECT_EQ(r.log.find("story: voice"), std::string::npos) << "the load resumes after the voiced pages";
  const std::vector<int>& labels = r.frameLabels;
  const auto first = std::find(labels.begin(), labels.end(), -1);
  ASSERT_NE(first, labels.end()) << "no movie picture was presented";
  const auto last = std::find(labels.rbegin(), labels.rend(), -1).base();
  EXPECT_EQ(last - first, 2) << "movie pictures";
  // The scene ends within a few frames of the movie and the story enters the plaza field
  // (game mode 2), which the hero leaves through the exit.
  const auto field = std::find(last, labels.end(), 2);
  ASSERT_NE(field, labels.end()) << "no field frame";
  EXPECT_LE(field - last, 5) << "frames after the movie";
  // Then the staff roll (game mode 4) until Esc, and the title screen (mode 6) again.
  EXPECT_EQ(StaffRollThenTitle(labels, field), "");
}

// The third run as its log tells it: File > Load 1 and the rod's branch to the plaza field as
// in the second run. The hero walks until the plaza's encounter, whose message the click
// closes. In the battle (game mode 3) the player orders Attack for every member, three times
// with Enter through the unit list, the action menu and the target window, three times with
// clicks on them (their captured frames show the windows); the party wins, Enter ends the result
// page and the story goes on with the victory's message of 23 bytes (variable 9 = 0: a battle
// lost or fled says a message of 16 or 21 bytes); then the field's own script builds the plaza
// again and enters it, which writes the automatic save.
TEST(DemoRoad, ThirdRunWinsTheBattleOfTheFieldsEncounter) {
  REQUIRE_ROAD();
  const RoadRun& r = Road::runs[2];
  ExpectRunSteps(r, {"saveload:LoadGameData: slot 1 loaded", "story: choice 2 (506)",
                    "story: message of 31 bytes", "story: page ends (click)",  // the encounter
                    "story: message of 23 bytes", "story: page ends (click)",
                    "saveload:SaveToSlot: slot 20 saved"},  // the plaza entered again
                 {"automation: frame 30: command", "automation: frame 2500: click",
                  "automation: frame 2580: key", "automation: frame 2680: key",
                  "automation: frame 2690: click", "automation: frame 2770: click",
                  "automation: frame 3640: key", "automation: frame 3670: click", "answered 6"});
  // The field, the encounter's message (the story's mode 1) up to the battle, the battle for
  // the whole stretch up to the victory's message, then the field again.
  const std::vector<int>& labels = r.frameLabels;
  const auto field = std::find(labels.begin(), labels.end(), 2);
  ASSERT_NE(field, labels.end()) << "no field frame";
  const auto battle = std::find(field, labels.end(), 3);
  ASSERT_NE(battle, labels.end()) << "no battle frame";
  const auto message = std::find(field, battle, 1);
  EXPECT_EQ(std::count(message, battle, 1), battle - message) << "the encounter's message up to the battle";
  const auto after = std::find_if(battle, labels.end(), [](int label) { return label != 3; });
  ASSERT_NE(after, labels.end()) << "the battle does not end";
  EXPECT_GE(after - battle, 1000) << "battle frames";
  EXPECT_EQ(*after, 1) << "the victory's message";
  EXPECT_NE(std::find(after, labels.end(), 2), labels.end()) << "the plaza again";
}

// The fourth run as its log tells it: File > Load 20 on the title screen resumes the plaza
// that the third run built again after its battle. The main menu opens Status, then Formation,
// and closes; File > Save 2; the hero walks until the encounter, whose battle the party flees
// with every member's Escape, and the story says the message of the flight of 21 bytes
// (variable 9 = 2; a battle won or lost says one of 23 or 16 bytes). Then the field's own
// script builds the plaza again and enters it (the automatic save is written), and the hero
// walks on its ground. A second encounter's battle is won (the victory's message) and the plaza
// is built again. The frames show the main menu over the plaza on a page of its own after each
// screen, and the plaza the same 30 frames after each build as 30 frames after the load, but
// for its effects, which play in all of them.
TEST(DemoRoad, FourthRunReturnsFromTheScreensAndFromAFledBattleAndASecondOne) {
  REQUIRE_ROAD();
  const RoadRun& r = Road::runs[3];
  ExpectRunSteps(r, {"saveload:LoadGameData: slot 20 loaded", "story: choice 0 (1)",  // Status
                    "story: choice 1 (2)", "story: choice 3 (4)",  // Formation, Close
                    "saveload:SaveToSlot: slot 2 saved",
                    "story: message of 31 bytes", "story: page ends (click)",  // the encounter
                    "story: message of 21 bytes", "story: page ends (click)",  // the flight
                    "saveload:SaveToSlot: slot 20 saved",
                    "story: message of 31 bytes", "story: page ends (click)",  // the second encounter
                    "story: message of 23 bytes", "story: page ends (click)",  // its victory
                    "saveload:SaveToSlot: slot 20 saved"},
                 {"automation: frame 30: command", "automation: frame 85: click",
                  "automation: frame 125: click", "automation: frame 185: command",
                  "automation: frame 1750: click", "automation: frame 2086: key",
                  "automation: frame 2275: click", "automation: frame 2310: keydown",
                  "automation: frame 3945: click", "automation: frame 4205: key",
                  "automation: frame 5250: key", "automation: frame 5280: click",
                  "automation: frame 5350: keydown", "answered 6"});
  // The plaza, the main menu (story) with the status and the formation screens (mode 7) between
  // its pages, the plaza again, the encounter's message, the battle, its message and the plaza,
  // where the steps east start no script (its ground is whole again); then the same again for
  // the second encounter, its battle won.
  EXPECT_EQ(ModeChanges(r.frameLabels), (std::vector<int>{6, 2, 1, 7, 1, 7, 1, 2, 1, 3, 1, 2, 1, 3, 1, 2}));

  // The main menu after each screen: the plaza under it (its grass), and its line alone on
  // the first line of a new page (white letters there, none further down).
  for (const char* name : {"menu-after-status.png", "menu-after-formation.png"}) {
    SCOPED_TRACE(name);
    Image menu;
    ASSERT_TRUE(ReadPng(Road::folder / name, &menu)) << r.err;
    EXPECT_GT(CountIn(menu, {0, 0, 800, 400}, [](int r, int g, int b) { return g > 100 && g > r + 40 && g > b + 40; }),
              10000);
    auto letter = [](int r, int g, int b) { return std::min({r, g, b}) > 150; };
    EXPECT_GT(CountIn(menu, {40, 435, 700, 475}, letter), 500);
    EXPECT_EQ(CountIn(menu, {40, 475, 700, 600}, letter), 0);
  }

  // The plaza after the fled battle and after the won one, each as before the first.
  Image before, after, again;
  ASSERT_TRUE(ReadPng(Road::folder / "plaza-before-battle.png", &before)) << r.err;
  ASSERT_TRUE(ReadPng(Road::folder / "plaza-after-battle.png", &after)) << r.err;
  ASSERT_TRUE(ReadPng(Road::folder / "plaza-after-second-battle.png", &again)) << r.err;
  for (const Image* im : {&after, &again}) {
    const Image got = WithoutAreas(*im, {kPlazaFire, kPlazaCircle, kPlazaSparkles});
    const Image want = WithoutAreas(before, {kPlazaFire, kPlazaCircle, kPlazaSparkles});
    const std::string differs = Compare(got, want);
    if (!differs.empty())
      ADD_FAILURE() << (im == &after ? "after the fled battle: " : "after the won battle: ") << differs << "\n"
                    << KeepMismatch(Road::Failures(),
                                    im == &after ? "plaza-after-battle-against-before.png"
                                                 : "plaza-after-second-battle-against-before.png",
                                    got, want);
  }
  for (const Image* im : {&before, &after, &again}) {
    SCOPED_TRACE(im == &before ? "before the battle" : im == &after ? "after the fled battle" : "after the won battle");
    EXPECT_GT(CountIn(*im, kPlazaFire, [](int r, int g, int b) { return r > 200 && g > 180 && b < 150; }), 300);
    EXPECT_GT(CountIn(*im, kPlazaCircle, [](int r, int g, int b) { return b > 60 && b > r + 20 && b > g + 20; }), 80);
    EXPECT_GT(CountIn(*im, kPlazaSparkles, [](int r, int g, int b) { return std::min({r, g, b}) > 200; }), 40);
  }
}

// The fifth run as its log tells it: File > Load 2 on the title screen resumes the plaza that
// the fourth run saved; the hero walks until the encounter, whose battle the typed word of
// defeat loses, and the story says the message of the lost battle of 16 bytes (variable 9 =
// 1): the game is over and the title screen comes back. File > Load 2 again, the hero walks
// onto the exit's black ground, and the game loaded from the save goes on past the field as
// the story's own does: the exit's message, the staff roll (Esc) and the title screen, whose
// Exit ends the program.
TEST(DemoRoad, FifthRunLosesABattleAndLeavesThePlazaOfALoadedGame) {
  REQUIRE_ROAD();
  const RoadRun& r = Road::runs[4];
  ExpectRunSteps(r, {"saveload:LoadGameData: slot 2 loaded",
                    "story: message of 31 bytes", "story: page ends (click)",  // the encounter
                    "story: message of 16 bytes", "story: page ends (click)",  // the defeat
                    "saveload:LoadGameData: slot 2 loaded",
                    "story: message of 20 bytes", "story: page ends (click)"},  // the exit
                 {"automation: frame 30: command", "automation: frame 1862: click",
                  "automation: frame 1962: type", "automation: frame 2062: click",
                  "automation: frame 2092: command", "automation: frame 2172: key",
                  "automation: frame 2222: key", "automation: frame 2262: click", "answered 6"});
  EXPECT_EQ(r.log.find("script: the last script has ended."), std::string::npos) << r.log;
  // The plaza, the encounter's message, the battle and its message, the title screen; the plaza
  // of the save again, the exit's message, the staff roll and the title screen.
  const std::vector<int>& labels = r.frameLabels;
  const std::vector<int> modes = ModeChanges(labels);
  const std::vector<int> head{6, 2, 1, 3, 1, 6, 2, 1};
  ASSERT_GE(modes.size(), head.size());
  EXPECT_EQ(std::vector<int>(modes.begin(), modes.begin() + head.size()), head);
  EXPECT_EQ(StaffRollThenTitle(labels, labels.begin()), "");
}

// Every frame the road captures has a reference picture and matches it, in the whole frame and
// in its detail areas; every reference picture belongs to a capture of the road.
TEST(DemoRoad, CapturedFramesMatchTheirReferencePictures) {
  REQUIRE_ROAD();
  const std::vector<std::string> names =
      Road::CheckCaptures([](const std::string& name, const Image& got, const Image& want) {
        std::string differs;
        for (const Detail& d : kDetails) {
          const std::string area = name == d.capture ? CompareArea(got, want, d.area) : "";
          if (!area.empty()) differs += (differs.empty() ? "" : "; ") + area;
        }
        return differs;
      });
  for (const Detail& d : kDetails)
    EXPECT_NE(std::find(names.begin(), names.end(), d.capture), names.end()) << d.capture << " is not captured";
}

// A side road: a new game skipped with F3 from the story's first page. Every page ends on its
// own, the auto-mode pages too, so the choice shows its question alone in the message window,
// exactly as the first run shows it after clicking through (its reference picture). The voice
// of the auto-mode page plays in real time, so the steps after it wait for seconds, not frames.
TEST(DemoRoad, SkipFromTheFirstPageShowsTheChoiceAlone) {
  REQUIRE_ROAD();
  const RoadRun r = Road::Play(
      "dialog 109 1001=0 1\nframestep 16.667\nseed 37\n"
      "at 28 move 400 280\nat 30 click\nat 58 keydown RETURN\nat 60 keyup RETURN\n"  // Start, the prologue
      "at 90 key F3\n"  // skip from the first page
      // The choice's window brings the pointer to its first item: the pointer is moved away
      // once it is open, as the first run does.
      "after +8 move 700 150\nafter +2 capture skipped-choice.png\nafter +1 quit\nmsgbox yes\ntimeout 120",
      "skip");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(MissingStep(r.log, {"story: voice Ko001", "story: page ends (skip)", "story: page ends (skip)",
                                "story: page ends (skip)", "story: click wait, or", "story: page ends (skip)",
                                "story: click wait, or 3000 ms", "story: page ends (skip)", "story: choice of 3"}),
            "")
      << r.log;
  // The message window's band, from the top of its fading edge (the choice's window above it
  // is drawn with the time it has been open, which the real-time wait leaves open).
  Image got, want;
  ASSERT_TRUE(ReadPng(kRoad / "reference" / "story-choice.png", &want));
  ASSERT_TRUE(ReadPng(Road::folder / "skipped-choice.png", &got)) << r.err;
  const std::string differs = Compare(Rows(got, kMessageBandTop), Rows(want, kMessageBandTop));
  if (!differs.empty())
    ADD_FAILURE() << "the message band: " << differs << "\n"
                  << KeepMismatch(Road::Failures(), "skipped-choice-band.png", Rows(got, kMessageBandTop),
                                  Rows(want, kMessageBandTop));
  fs::remove(Road::folder / "skipped-choice.png");
}

// The comparison itself: renderer rounding passes; a missing, moved or wrongly coloured
// picture, or a frame of another size, fails.
TEST(DemoRoad, ComparisonToleratesRoundingButNotAMissingOrMovedPicture) {
  const auto make = Square;
  // 200x150 = 30000 pixels: 2000 per million allows 60 pixels; the 20x20 square has 400.
  const Image reference = make(200, 150, 50, 40, 200, 120, 40);
  Image rounded = reference;
  for (size_t i = 0; i < rounded.rgb.size(); i += 7) rounded.rgb[i] = (uint8_t)(rounded.rgb[i] + 8);
  EXPECT_EQ(Compare(rounded, reference), "");
  Image speckled = reference;
  for (int i = 0; i < 60; ++i) speckled.rgb[(size_t)i * 3 * 97] = 255;
  EXPECT_EQ(Compare(speckled, reference), "") << "60 pixels may differ";
  speckled.rgb[(size_t)61 * 3 * 97 + 1] = 255;
  EXPECT_EQ(Compare(speckled, reference), "61 of 30000 pixels differ");
  Image offByNine = reference;
  offByNine.rgb[0] = 16 + 9;
  EXPECT_EQ(Compare(offByNine, reference), "");  // one pixel is within the bound
  EXPECT_EQ(Compare(make(200, 150, 0, 0, 16, 16, 16), reference), "400 of 30000 pixels differ");   // missing
  EXPECT_EQ(Compare(make(200, 150, 54, 40, 200, 120, 40), reference), "160 of 30000 pixels differ");  // 4 px right
  EXPECT_EQ(Compare(make(200, 150, 50, 40, 200, 120, 80), reference), "400 of 30000 pixels differ");  // colour
  EXPECT_EQ(Compare(make(100, 150, 50, 40, 200, 120, 40), reference), "size 100x150, reference 200x150");
}

// A frame that differs from its reference is kept with the picture of its differences (the
// reference in dim grey, the pixels beyond the tolerance red), and its failure names both
// files; so is a frame that matches as a whole but fails a further check (a detail area). A
// frame that matches is not kept. The runs' folder of a failed road is moved there whole,
// replacing what an earlier run kept.
TEST(DemoRoad, ADifferingFrameIsKeptWithThePictureOfItsDifferences) {
  const fs::path root = fs::path(::testing::TempDir()) / ("karvo_road_keep_" + std::to_string(getpid()));
  fs::remove_all(root);
  for (const char* d : {"reference", "run", "runs/run"}) fs::create_directories(root / d);
  const fs::path failures = root / "failures";
  const Image reference = Square(200, 150, 50, 40, 200, 120, 40);
  const Image moved = Square(200, 150, 54, 40, 200, 120, 40);  // 4 pixels right
  for (const char* name : {"same.png", "eyes.png", "moved.png"}) {
    ASSERT_TRUE(picture_compare::WritePng(root / "reference" / name, reference));
    ASSERT_TRUE(picture_compare::WritePng(root / "run" / name, std::string(name) == "moved.png" ? moved : reference));
  }
  ::testing::TestPartResultArray failed;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failed);
    CheckPictures({"same.png", "eyes.png", "moved.png"}, root / "reference", root / "run", failures, "",
                  [](const std::string& name, const Image&, const Image&) {
                    return std::string(name == "eyes.png" ? "an eye is closed" : "");
                  });
  }
  ASSERT_EQ(failed.size(), 2);
  const std::string eyes = failed.GetTestPartResult(0).message();
  const std::string move = failed.GetTestPartResult(1).message();
  EXPECT_NE(eyes.find("eyes.png: an eye is closed"), std::string::npos) << eyes;
  EXPECT_NE(move.find("moved.png: 160 of 30000 pixels differ"), std::string::npos) << move;
  for (const fs::path& p : {failures / "moved.png", failures / "moved-diff.png"})
    EXPECT_NE(move.find(p.string()), std::string::npos) << move;
  EXPECT_NE(eyes.find((failures / "eyes-diff.png").string()), std::string::npos) << eyes;
  EXPECT_TRUE(fs::exists(failures / "eyes.png"));
  EXPECT_FALSE(fs::exists(failures / "same.png"));
  EXPECT_FALSE(fs::exists(failures / "same-diff.png"));

  Image kept, diff;
  ASSERT_TRUE(ReadPng(failures / "moved.png", &kept));
  EXPECT_EQ(kept.rgb, moved.rgb);
  ASSERT_TRUE(ReadPng(failures / "moved-diff.png", &diff));
  ASSERT_EQ(diff.width * diff.height, 30000);
  auto at = [&](int x, int y) {
    const uint8_t* p = &diff.rgb[((size_t)y * 200 + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // The square's columns 50 to 53 are gone, 70 to 73 are new; its middle stays, grey
  // (200 + 120 + 40) / 9 = 40; the background (16 * 3) / 9 = 5.
  EXPECT_EQ(at(50, 40), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(at(73, 59), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(at(60, 50), (std::vector<int>{40, 40, 40}));
  EXPECT_EQ(at(0, 0), (std::vector<int>{5, 5, 5}));
  EXPECT_EQ(CountIn(diff, {0, 0, 200, 150}, [](int r, int g, int b) { return r == 255 && g == 0 && b == 0; }), 160);

  // The runs' folder, moved over what an earlier run kept.
  std::ofstream(root / "runs" / "run" / "stderr-road1.txt") << "automation: frame 1: click\n";
  fs::create_directories(failures / "runs");
  std::ofstream(failures / "runs" / "earlier.txt") << "x";
  EXPECT_EQ(KeepFolder(root / "runs", failures / "runs"), "");
  EXPECT_FALSE(fs::exists(root / "runs"));
  EXPECT_FALSE(fs::exists(failures / "runs" / "earlier.txt"));
  EXPECT_EQ(program_sandbox::ReadFile(failures / "runs" / "run" / "stderr-road1.txt"), "automation: frame 1: click\n");
  fs::remove_all(root);
}

// A detail area catches a change of a few pixels (a closed eye) that the whole-frame bound lets
// through; changes outside the area do not count for it.
TEST(DemoRoad, DetailAreaCatchesASmallChange) {
  Image reference;
  reference.width = 200;
  reference.height = 150;
  reference.rgb.assign((size_t)200 * 150 * 3, 16);
  auto paint = [](Image im, int left, int top, int count) {
    for (int i = 0; i < count; ++i) im.rgb[((size_t)top * im.width + left + i) * 3 + 2] = 200;
    return im;
  };
  const Area eyes{100, 60, 110, 66};  // 10x6 pixels
  const Image fourInside = paint(reference, 102, 62, 4);
  EXPECT_EQ(CompareArea(fourInside, reference, eyes), "");
  const Image fiveInside = paint(reference, 102, 62, 5);
  EXPECT_EQ(Compare(fiveInside, reference), "") << "the whole frame allows 60";
  EXPECT_EQ(CompareArea(fiveInside, reference, eyes), "5 pixels differ in (100, 60)-(110, 66)");
  // A row of 10 from x 95: 5 of them (x 100 to 104) are inside; on the row below the area, none.
  EXPECT_EQ(CompareArea(paint(reference, 95, 61, 10), reference, eyes), "5 pixels differ in (100, 60)-(110, 66)");
  EXPECT_EQ(CompareArea(paint(reference, 100, 66, 10), reference, eyes), "");
}

}  // namespace
