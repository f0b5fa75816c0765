// The effect stage's scenes against their reference pictures: every capture of every scene
// (support/effect_stage_scenes.cpp) must match tests/effects/reference/<label>.png within a
// small tolerance per channel, with only a few pixels beyond it, so that a rounding change of
// the software renderer passes while a missing, misplaced or miscoloured effect does not.
//
// With KARVO_EFFECT_REFERENCES set to a folder the test writes the captures there instead of
// comparing (tests/effects/update-references.sh does this and copies them into place).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/effect_tasks.h"
#include "support/effect_stage.h"

namespace fs = std::filesystem;

namespace {

const fs::path kReferences = fs::path(KARVO_SOURCE_DIR) / "tests" / "effects" / "reference";
constexpr int kChannelTolerance = 8;
constexpr int kDifferingPerMillion = 2000;

bool WritePng(const fs::path& path, const std::vector<uint32_t>& argb, int width, int height) {
  std::vector<uint8_t> rgb((size_t)width * height * 3);
  for (size_t i = 0; i < (size_t)width * height; ++i) {
    rgb[3 * i] = (uint8_t)(argb[i] >> 16);
    rgb[3 * i + 1] = (uint8_t)(argb[i] >> 8);
    rgb[3 * i + 2] = (uint8_t)argb[i];
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)width;
  image.height = (png_uint_32)height;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

bool ReadPng(const fs::path& path, std::vector<uint8_t>* rgb, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) return false;
  *width = (int)image.width;
  *height = (int)image.height;
  return true;
}

// Empty when the capture matches the reference; else what differs.
std::string Compare(const std::vector<uint32_t>& got, const std::vector<uint8_t>& want, int width, int height) {
  if (width != EffectStage::kWidth || height != EffectStage::kHeight || got.size() * 3 != want.size())
    return "size " + std::to_string(width) + "x" + std::to_string(height);
  long differing = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const int r = (int)((got[i] >> 16) & 0xFF), g = (int)((got[i] >> 8) & 0xFF), b = (int)(got[i] & 0xFF);
    if (std::abs(r - want[3 * i]) > kChannelTolerance || std::abs(g - want[3 * i + 1]) > kChannelTolerance ||
        std::abs(b - want[3 * i + 2]) > kChannelTolerance)
      ++differing;
  }
  if (differing * 1000000L > (long)kDifferingPerMillion * (long)got.size())
    return std::to_string(differing) + " of " + std::to_string(got.size()) + " pixels differ";
  return "";
}

class EffectStageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stage_ = new EffectStage();
    const char* tools = std::getenv("KARVO_TOOLS");
    error_.clear();
    if (!stage_->Open(tools ? tools : KARVO_BINARY_DIR "/tools", &error_)) error_ = "no stage: " + error_;
  }
  static void TearDownTestSuite() {
    delete stage_;
    stage_ = nullptr;
  }
  static inline EffectStage* stage_ = nullptr;
  static inline std::string error_;
};

TEST_F(EffectStageTest, EveryCaptureOfEveryEffectMatchesItsReference) {
  ASSERT_TRUE(stage_->IsOpen()) << error_;
  const char* update = std::getenv("KARVO_EFFECT_REFERENCES");
  for (const EffectStageScene& scene : EffectStageScenes()) {
    stage_->Run(scene, [&](const std::string& label, const std::vector<uint32_t>& pixels) {
      if (update && *update) {
        EXPECT_TRUE(WritePng(fs::path(update) / (label + ".png"), pixels, EffectStage::kWidth, EffectStage::kHeight))
            << label;
        return;
      }
      std::vector<uint8_t> want;
      int width = 0, height = 0;
      const fs::path reference = kReferences / (label + ".png");
      if (!ReadPng(reference, &want, &width, &height)) {
        ADD_FAILURE() << "no reference picture " << reference << " (tests/effects/update-references.sh makes it)";
        return;
      }
      const std::string difference = Compare(pixels, want, width, height);
      EXPECT_TRUE(difference.empty()) << label << ": " << difference;
    });
    ResetEffectTasks();
  }
}

}  // namespace
