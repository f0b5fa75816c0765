// The game's own mouse cursor in the real program, started headless as its own process: the
// software cursor draws the cell of the current shape from "cursor.png" (1 once the pointer
// moves over the story that the sandbox's start script runs) with its top-left corner on the
// pointer and follows the pointer; the hardware cursor leaves the frame
// alone; a missing, broken or too small picture leaves the program running without a drawn
// cursor.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/picture_compare.h"
#include "support/image_builder.h"
#include "support/program_sandbox.h"

namespace fs = std::filesystem;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;

namespace {

constexpr int kCell = 32;
constexpr int kShapes = 5;
// Each cell holds a solid block of its own colour in its top-left corner (kBlock x kBlock) and
// transparency elsewhere. Every channel is 0 or 255, so the colours survive a 5-bit format.
constexpr int kBlock = 20;
constexpr uint32_t kCellColours[kShapes] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu};

void WriteCursor(const Sandbox& box, const std::vector<uint8_t>& bytes) {
  box.WriteGameFile(fs::path("bmp") / "cursor.png", std::string(bytes.begin(), bytes.end()));
}

// The cursor strip: kShapes cells side by side.
std::vector<uint8_t> CursorStrip(int cells, int height) {
  const int width = cells * kCell;
  std::vector<uint32_t> px((size_t)width * height, 0x00000000u);
  for (int n = 0; n < cells; ++n)
    for (int y = 0; y < kBlock && y < height; ++y)
      for (int x = 0; x < kBlock; ++x) px[(size_t)y * width + n * kCell + x] = kCellColours[n % kShapes];
  return BuildPng((uint32_t)width, (uint32_t)height, px, PngKind::kRgba);
}

// A captured frame as 0xAARRGGBB words.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return px[(size_t)y * width + x] | 0xFF000000u;
  }
  // Pixels of exactly this colour.
  int Count(uint32_t colour) const {
    int n = 0;
    for (uint32_t p : px)
      if ((p | 0xFF000000u) == colour) ++n;
    return n;
  }
};

bool ReadPicture(const fs::path& path, Picture* out) {
  return picture_compare::ReadPngAs(path, PNG_FORMAT_BGRA, &out->px, &out->width, &out->height);
}

// Lines that hold nothing but an error's name: the cursor's own failure lines.
std::vector<std::string> BareErrorLines(const std::string& log) {
  std::vector<std::string> out;
  std::regex re("(?:^|\r\n)((?:D3DERR|D3DXERR|E)_[A-Z_]+)(?=\r\n)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

std::string Hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "%08X", v);
  return b;
}

// Checks that the block of cell `shape` sits with its top-left corner at (x, y) and that the
// transparent rest of the cell shows what lies under it.
void ExpectCellAt(const Picture& pic, int shape, int x, int y) {
  const uint32_t c = kCellColours[shape];
  const uint32_t under = pic.At(x + kCell - 2, y + kCell - 2);
  EXPECT_NE(under, c) << "the transparent part of the cell is drawn";
  EXPECT_EQ(pic.At(x, y), c) << "top-left pixel at " << x << "," << y << " is " << Hex(pic.At(x, y));
  EXPECT_EQ(pic.At(x + kBlock - 1, y + kBlock - 1), c) << "bottom-right pixel of the block";
  EXPECT_NE(pic.At(x - 1, y), c) << "left of the cell";
  EXPECT_NE(pic.At(x, y - 1), c) << "above the cell";
  EXPECT_NE(pic.At(x + kBlock, y), c) << "right of the block";
  EXPECT_NE(pic.At(x, y + kBlock), c) << "below the block";
  EXPECT_EQ(pic.Count(c), kBlock * kBlock) << "exactly one block of the shape's colour";
  for (int n = 0; n < kShapes; ++n)
    if (n != shape) {
      EXPECT_EQ(pic.Count(kCellColours[n]), 0) << "cell " << n << " is drawn too";
    }
}

// Start-up dialog answers: the advanced variant (3), there windowed (1001 off), the hardware
// cursor (1216) on or off, then Start.
std::string Startup(bool hardwareCursor) {
  return std::string("dialog 109 3; dialog 210 1001=0 1216=") + (hardwareCursor ? "1" : "0") + " 1; ";
}

TEST(AppCursor, SoftwareCursorDrawsTheStoryShapeOnThePointerAndFollowsIt) {
  REQUIRE_PROGRAM();
  Sandbox box;
  WriteCursor(box, CursorStrip(kShapes, kCell));
  const fs::path a = box.root() / "a.png", b = box.root() / "b.png";
  ProgramRun r = box.RunScript(Startup(false) + "at 3 move 100 120; at 6 capture " + a.string() +
                         "; at 7 move 300 200; at 10 capture " + b.string() + "; at 11 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Picture first, second;
  ASSERT_TRUE(ReadPicture(a, &first)) << r.err;
  ASSERT_TRUE(ReadPicture(b, &second)) << r.err;
  // The story mode turns the pointer into shape 1 when it moves.
  {
    SCOPED_TRACE("pointer at 100,120");
    ExpectCellAt(first, 1, 100, 120);
  }
  {
    SCOPED_TRACE("pointer at 300,200");
    ExpectCellAt(second, 1, 300, 200);
  }
  EXPECT_TRUE(BareErrorLines(r.log).empty()) << r.log;
}

TEST(AppCursor, HardwareCursorLeavesTheFrameAlone) {
  REQUIRE_PROGRAM();
  Sandbox box;
  WriteCursor(box, CursorStrip(kShapes, kCell));
  const fs::path a = box.root() / "a.png";
  ProgramRun r = box.RunScript(Startup(true) + "at 3 move 100 120; at 6 capture " + a.string() + "; at 7 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Picture pic;
  ASSERT_TRUE(ReadPicture(a, &pic)) << r.err;
  for (int n = 0; n < kShapes; ++n) EXPECT_EQ(pic.Count(kCellColours[n]), 0) << "cell " << n;
  EXPECT_TRUE(BareErrorLines(r.log).empty()) << r.log;
}

// Pictures the cursor cannot be made from: the program runs on without a drawn cursor. A
// missing or unreadable file is reported by the file and plane loaders, and the cursor adds no
// line of its own; a picture too small for the cell makes the copy into the cursor fail, which
// the cursor logs by the error's bare name.
struct BadPicture {
  const char* name;
  bool write;
  std::vector<uint8_t> bytes;
  bool hardwareCursor;
  const char* loaderLine;  // a line the loaders write, or null
  const char* bareName;    // the cursor's own line, or null for none
};

void PrintTo(const BadPicture& b, std::ostream* os) { *os << b.name; }

class AppCursorBadPicture : public ::testing::TestWithParam<BadPicture> {};

TEST_P(AppCursorBadPicture, ProgramRunsWithoutACursor) {
  REQUIRE_PROGRAM();
  const BadPicture& c = GetParam();
  Sandbox box;
  if (c.write) WriteCursor(box, c.bytes);
  const fs::path a = box.root() / "a.png";
  ProgramRun r = box.RunScript(Startup(c.hardwareCursor) + "at 3 move 100 120; at 6 capture " + a.string() +
                         "; at 7 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("captured frame 6"), std::string::npos) << "frames ran: " << r.err;
  Picture pic;
  ASSERT_TRUE(ReadPicture(a, &pic)) << r.err;
  for (int n = 0; n < kShapes; ++n) EXPECT_EQ(pic.Count(kCellColours[n]), 0) << "cell " << n;
  if (c.loaderLine) {
    // The picture is looked for when the cursor is made (start, and the quit question's
    // dialog-box mode on and off), not on every one of the frames that ran; the line names it.
    const std::string line = std::string("\r\n") + c.loaderLine + " (" + (box.root() / "game").string() +
                             "\\bmp\\cursor.png)\r\n";
    int times = 0;
    for (size_t at = r.log.find(line); at != std::string::npos; at = r.log.find(line, at + 1)) ++times;
    EXPECT_GE(times, 1) << r.log;
    EXPECT_LE(times, 3) << r.log;
  }
  std::vector<std::string> bare = BareErrorLines(r.log);
  if (c.bareName) {
    // Logged on every frame it fails, not once.
    EXPECT_GE(bare.size(), 6u) << r.log;
    for (const std::string& b : bare) EXPECT_EQ(b, c.bareName);
  } else {
    EXPECT_TRUE(bare.empty()) << r.log;
  }
}

std::vector<uint8_t> Truncated() {
  std::vector<uint8_t> b = CursorStrip(kShapes, kCell);
  b.resize(b.size() / 2);  // cut in the middle of the image data
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, AppCursorBadPicture,
    ::testing::Values(
        BadPicture{"Missing", false, {}, false, "D3DPlane::LoadSurface: E_FAIL", nullptr},
        BadPicture{"MissingHardware", false, {}, true, "D3DPlane::LoadSurface: E_FAIL", nullptr},
        BadPicture{"Truncated", true, Truncated(), false, "D3DPlane::LoadSurface: D3DXERR_INVALIDDATA", nullptr},
        BadPicture{"TooSmallSoftware", true, CursorStrip(1, 16), false, nullptr, "D3DERR_INVALIDCALL"},
        BadPicture{"TooSmallHardware", true, CursorStrip(1, 16), true, nullptr, "D3DERR_INVALIDCALL"}),
    [](const ::testing::TestParamInfo<BadPicture>& i) { return std::string(i.param.name); });

}  // namespace
