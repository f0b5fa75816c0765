// The demo road: the demo folder built by the project's tools, played by the real program
// headless in two runs along tools/demo/road/road1.auto and road2.auto (fixed frame step and
// random seed; the second run starts the program again in the same folders and loads the first
// run's save). The runs' logs must tell the road's steps in order, the save file must hold the
// save point, and every frame they capture must match its reference picture in
// tools/demo/road/reference/ (made only by tools/demo/road/update-references.sh): each channel
// within a small tolerance, and only a few pixels beyond it, so that a rounding change of the
// software renderer passes while a missing or misplaced picture does not. A few small areas (a
// character's eyes) must match with hardly a pixel beyond the tolerance, as a change there is
// too small for the whole-frame bound.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoad = fs::path(KARVO_SOURCE_DIR) / "tools" / "demo" / "road";

// How far a channel may be off, and how many pixels (per million) may be further off.
constexpr int kChannelTolerance = 8;
constexpr int kDifferingPerMillion = 2000;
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

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top down
};

bool ReadPng(const fs::path& path, Image* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  out->width = (int)png_get_image_width(png, info);
  out->height = (int)png_get_image_height(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes != (size_t)out->width * 3) longjmp(png_jmpbuf(png), 1);
  out->rgb.assign(rowBytes * out->height, 0);
  for (int y = 0; y < out->height; ++y) png_read_row(png, out->rgb.data() + rowBytes * y, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(f);
  return true;
}

// Whether the pixel at byte i is beyond the tolerance in any channel.
bool Differs(const Image& got, const Image& want, size_t i) {
  for (size_t c = 0; c < 3; ++c)
    if (std::abs((int)got.rgb[i + c] - (int)want.rgb[i + c]) > kChannelTolerance) return true;
  return false;
}

// Empty when the picture matches the reference; else what differs.
std::string Compare(const Image& got, const Image& want) {
  if (got.width != want.width || got.height != want.height)
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", reference " +
           std::to_string(want.width) + "x" + std::to_string(want.height);
  long differing = 0;
  for (size_t i = 0; i < got.rgb.size(); i += 3)
    if (Differs(got, want, i)) ++differing;
  const long pixels = (long)want.width * want.height;
  if (differing * 1000000L > (long)kDifferingPerMillion * pixels)
    return std::to_string(differing) + " of " + std::to_string(pixels) + " pixels differ";
  return "";
}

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
      if (Differs(got, want, ((size_t)y * want.width + x) * 3)) ++differing;
  if (differing > kDetailDiffering)
    return std::to_string(differing) + " pixels differ in (" + std::to_string(a.left) + ", " + std::to_string(a.top) +
           ")-(" + std::to_string(a.right) + ", " + std::to_string(a.bottom) + ")";
  return "";
}

std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The file names a road script captures ("at N capture NAME" lines), in order.
std::vector<std::string> Captures(const std::string& script) {
  std::vector<std::string> names;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string at, when, verb, name;
    if (words >> at >> when >> verb >> name && at == "at" && verb == "capture") names.push_back(name);
  }
  return names;
}

// The road's two runs: a new game saved with File > Save 1, then the program started again in
// the same folders, loading it.
const char* const kScripts[] = {"road1.auto", "road2.auto"};
constexpr int kRuns = 2;

struct RoadRun {
  int exitCode = -1;
  std::string err, log;
  std::vector<int> frameLabels;  // the label of every present after the first, in order
};

// The labels of the frame-time file: one "MS LABEL" line a present.
std::vector<int> FrameLabels(const std::string& text) {
  std::vector<int> labels;
  std::istringstream in(text);
  double ms = 0;
  int label = 0;
  while (in >> ms >> label) labels.push_back(label);
  return labels;
}

// Finds each step in the text in order; empty when all are there, else the first one missing.
std::string MissingStep(const std::string& text, const std::vector<std::string>& steps) {
  size_t at = 0;
  for (const std::string& step : steps) {
    const size_t found = text.find(step, at);
    if (found == std::string::npos) return step;
    at = found + step.size();
  }
  return "";
}

// Builds the demo folder once and plays the road's runs once for every test of this file.
class Road : public ::testing::Environment {
 public:
  static inline RoadRun runs[kRuns];
  static inline bool played = false;
  static inline std::string skipped;
  static inline fs::path folder;        // where the captures are
  static inline std::string saveFile;   // save\save01.dat after the first run

  void SetUp() override {
    if (access((fs::path(KARVO_BINARY_DIR) / "karvo2").c_str(), X_OK) != 0) {
      skipped = "karvo2 is not built";
      return;
    }
    root_ = fs::temp_directory_path() / ("karvo_road_" + std::to_string(getpid()));
    fs::remove_all(root_);
    for (const char* d : {"run", "config", "runtime"}) fs::create_directories(root_ / d);
    const fs::path demo = root_ / "demo";
    const fs::path made = root_ / "build_demo.txt";
    const std::string make = "\"" KARVO_SOURCE_DIR "/tools/demo/build_demo.sh\" \"" KARVO_BINARY_DIR "\" \"" +
                             demo.string() + "\" >\"" + made.string() + "\" 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << make << "\n" << Read(made);
    folder = root_ / "run";
    for (int n = 0; n < kRuns; ++n) {
      // The road script as it is.
      runs[n] = Play(Read(kRoad / kScripts[n]), "road" + std::to_string(n + 1));
      if (n == 0) saveFile = Read(root_ / "demo" / "save" / "save01.dat");
    }
    played = true;
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  // Plays an automation script with the program on the demo folder, in the folder where the
  // captures go and with the road's user configuration; `name` names its stderr and frame-time
  // files.
  static RoadRun Play(const std::string& automation, const std::string& name) {
    const fs::path program = fs::path(KARVO_BINARY_DIR) / "karvo2";
    const fs::path demo = root_ / "demo";
    const fs::path errPath = root_ / ("stderr-" + name + ".txt");
    const fs::path timesPath = root_ / ("frametimes-" + name + ".txt");
    const std::string script = automation + "\nframetimes " + timesPath.string() + "\n";
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(folder.c_str()) != 0) _exit(122);
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
      setenv("KARVO_AUTOMATION_SCRIPT", script.c_str(), 1);
      unsetenv("KARVO_AUTOMATION");
      if (!freopen(errPath.c_str(), "w", stderr)) _exit(120);
      execl(program.c_str(), program.c_str(), demo.c_str(), (char*)nullptr);
      _exit(121);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RoadRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = Read(errPath);
    r.log = Read(demo / "karvo2.log");  // each run writes the log anew
    r.frameLabels = FrameLabels(Read(timesPath));
    return r;
  }

 private:
  static inline fs::path root_;
};

[[maybe_unused]] ::testing::Environment* const g_road = ::testing::AddGlobalTestEnvironment(new Road);

#define REQUIRE_ROAD()                                     \
  if (!Road::skipped.empty()) GTEST_SKIP() << Road::skipped; \
  ASSERT_TRUE(Road::played)

// The lines of the log that tell of a file that could not be loaded, but for save games, which
// a new game does not have yet.
std::string LoadErrors(const std::string& log) {
  std::string errors;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find("load error") != std::string::npos && line.find("\\save\\save") == std::string::npos)
      errors += line + "\n";
  return errors;
}

// The first run as its log tells it: start-up, the prologue, the story's pages (the auto-mode
// page ended by the click, the timed page by its time), the save point, the second answer of
// the choice, and File > Save 1. Its messages boxes (the save's report, the question before
// closing) are answered. No file of the demo folder is missing.
TEST(DemoRoad, FirstRunPlaysANewGameToSaveOne) {
  REQUIRE_ROAD();
  const RoadRun& r = Road::runs[0];
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("automation: timeout"), std::string::npos) << r.err;
  EXPECT_EQ(MissingStep(r.log, {"[DirectSound]", "[Direct3D]", "[DirectInput]",
                                "story: click wait\r\n", "story: page ends (click)",  // the prologue
                                "story: voice Ko001", "story: page ends (click)", "story: page ends (click)",
                                "story: page ends (click)", "story: voice Ko002", "story: click wait, or 500 ms",
                                "story: page ends (click)", "story: click wait, or 3000 ms", "story: page ends (auto)",
                                "saveload:SaveToSlot: slot 20 saved", "story: choice of 3", "story: choice 1 (502)",
                                "story: page ends (click)", "saveload:SaveToSlot: slot 1 saved"}),
            "")
      << r.log;
  EXPECT_EQ(LoadErrors(r.log), "");
  EXPECT_EQ(MissingStep(r.err, {"automation: frame 30: click", "automation: frame 184: click",
                                "automation: frame 450: command", "automation: message box",
                                "automation: frame 470: quit", "answered 6"}),
            "")
      << r.err;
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

// The second run as its log tells it: File > Load 1 on the title screen resumes at the choice,
// whose third answer this time takes the rod's branch; after the picture scene the story enters
// the plaza field, where Enter opens the main menu (closed with its last entry), the patrolling
// guard finds the hero and sends him back, and the hero walks out through its exit; the staff
// roll follows, Esc ends it, and the title screen's Exit ends the program.
// The movie showed its first two pictures, was clicked away, and the scene went on to its end
// within a few frames.
TEST(DemoRoad, SecondRunLoadsSaveOneAndPlaysOn) {
  REQUIRE_ROAD();
  const RoadRun& r = Road::runs[1];
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("automation: timeout"), std::string::npos) << r.err;
  EXPECT_EQ(MissingStep(r.log, {"[DirectInput]", "saveload:LoadGameData: slot 1 loaded", "story: message of 34 bytes",
                                "story: choice of 3", "story: choice 2 (506)", "story: page ends (click)",
                                "story: page ends (click)",
                                // the field: the main menu, the guard's find, the exit
                                "story: message of 44 bytes", "story: choice of 4", "story: choice 3 (4)",
                                "story: message of 21 bytes",
                                "story: page ends (click)", "story: message of 20 bytes", "story: page ends (click)"}),
            "")
      << r.log;
  EXPECT_EQ(r.log.find("story: voice"), std::string::npos) << "the load resumes after the voiced pages";
  EXPECT_EQ(LoadErrors(r.log), "");
  EXPECT_EQ(MissingStep(r.err, {"automation: frame 30: command", "automation: frame 70: key",
                                "automation: frame 921: click", "automation: frame 955: key",
                                "automation: frame 1020: click", "automation: frame 1060: key",
                                "automation: frame 1080: key", "automation: frame 1110: click", "answered 6"}),
            "")
      << r.err;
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
  const auto roll = std::find(field, labels.end(), 4);
  ASSERT_NE(roll, labels.end()) << "no staff roll frame";
  const auto title = std::find(roll, labels.end(), 6);
  ASSERT_NE(title, labels.end()) << "no title frame after the staff roll";
  EXPECT_GE(std::count(roll, title, 4), 15) << "staff roll frames";
  EXPECT_GE(std::count(title, labels.end(), 6), 25) << "title frames";
}

// Every frame the road captures has a reference picture and matches it, in the whole frame and
// in its detail areas; every reference picture belongs to a capture of the road.
TEST(DemoRoad, CapturedFramesMatchTheirReferencePictures) {
  REQUIRE_ROAD();
  std::vector<std::string> names;
  for (const char* script : kScripts) {
    const std::vector<std::string> some = Captures(Read(kRoad / script));
    names.insert(names.end(), some.begin(), some.end());
  }
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << "captured twice";
    Image got, want;
    ASSERT_TRUE(ReadPng(kRoad / "reference" / name, &want)) << "no reference picture; see update-references.sh";
    ASSERT_TRUE(ReadPng(Road::folder / name, &got)) << "not captured\n" << Road::runs[0].err << Road::runs[1].err;
    EXPECT_EQ(Compare(got, want), "");
    for (const Detail& d : kDetails) {
      if (name != d.capture) continue;
      EXPECT_EQ(CompareArea(got, want, d.area), "");
    }
  }
  for (const Detail& d : kDetails)
    EXPECT_NE(std::find(names.begin(), names.end(), d.capture), names.end()) << d.capture << " is not captured";
  for (const auto& e : fs::directory_iterator(kRoad / "reference"))
    EXPECT_NE(std::find(names.begin(), names.end(), e.path().filename().string()), names.end())
        << e.path().filename() << " is captured by no step of the road";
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
  EXPECT_EQ(Compare(Rows(got, kMessageBandTop), Rows(want, kMessageBandTop)), "");
  fs::remove(Road::folder / "skipped-choice.png");
}

// The comparison itself: renderer rounding passes; a missing, moved or wrongly coloured
// picture, or a frame of another size, fails.
TEST(DemoRoad, ComparisonToleratesRoundingButNotAMissingOrMovedPicture) {
  auto make = [](int w, int h, int left, int top, uint8_t r, uint8_t g, uint8_t b) {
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
  };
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
