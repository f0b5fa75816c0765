// Sound file decoding: WAV headers and byte limits, MPEG frame headers and the decoded length,
// and malformed input refused without reading outside the file.
#include "device/sound_decode.h"

#include <cstring>
#include <filesystem>

#include "platform/win32/memory.h"
#include "platform/win32/wave_format.h"
#include "support/audio_fixtures.h"
#include <gtest/gtest.h>

namespace {

class DecodeTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fixtures::MakeTempDir("decode"); }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    EXPECT_TRUE(fixtures::WriteFile(path, bytes));
    return path;
  }
  std::string dir_;
};

TEST_F(DecodeTest, WavLimitsPadWithZerosAndTheSizeQueryReadsTheHeader) {
  auto pcm = fixtures::MakePattern16(250, 2, 31);  // 1000 bytes
  std::string path = Write("a.wav", fixtures::MakeWav(pcm, 2, 22050, 16));
  WAVEFORMATEX f;
  std::memset(&f, 0xCC, sizeof f);
  void* data = nullptr;
  ASSERT_EQ(4096u, DecodeSoundFile(path.c_str(), &f, &data, 4096));
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(0, std::memcmp(data, pcm.data(), 1000));
  for (int i = 1000; i < 4096; ++i) ASSERT_EQ(0, static_cast<uint8_t*>(data)[i]);
  LocalFree(data);
  EXPECT_EQ(WAVE_FORMAT_PCM, f.wFormatTag);
  EXPECT_EQ(2, f.nChannels);
  EXPECT_EQ(22050u, f.nSamplesPerSec);
  EXPECT_EQ(4u * 22050, f.nAvgBytesPerSec);
  EXPECT_EQ(4, f.nBlockAlign);
  EXPECT_EQ(16, f.wBitsPerSample);
  EXPECT_EQ(1000u, DecodeSoundFile(path.c_str(), nullptr, nullptr, 0));
  // A limit below the data count hands out exactly the limit, into the caller's block.
  std::vector<uint8_t> mine(300, 0xEE);
  void* into = mine.data();
  ASSERT_EQ(300u, DecodeSoundFile(path.c_str(), nullptr, &into, 300));
  EXPECT_EQ(0, std::memcmp(mine.data(), pcm.data(), 300));
}

TEST_F(DecodeTest, MalformedFilesAreRefused) {
  auto pcm = fixtures::MakePattern16(100, 2, 32);
  struct Case { const char* name; std::vector<uint8_t> bytes; uint32_t limit; } cases[] = {
      {"cut.wav", std::vector<uint8_t>(30, 1), 0},
      {"long.wav", fixtures::MakeWav(pcm, 2, 44100, 16, 1 << 30), 0},
      {"longlimit.wav", fixtures::MakeWav(pcm, 2, 44100, 16, 1 << 30), 4096},
      {"reservedrate.mp3", {0xFF, 0xFB, 0x9C, 0x64, 0, 0, 0, 0}, 0},
      {"freeformat.mp3", {0xFF, 0xFB, 0x00, 0x64, 0, 0, 0, 0}, 0},
      {"badrate.mp3", {0xFF, 0xFB, 0xF0, 0x64, 0, 0, 0, 0}, 0},
      {"reservedlayer.mp3", {0xFF, 0xF9, 0x90, 0x64, 0, 0, 0, 0}, 0},
      {"header.mp3", {0xFF, 0xFB, 0x90}, 0},
      {"noaudio.mp3", {0xFF, 0xFB, 0x90, 0x64}, 0},
      {"garbage.mp3", std::vector<uint8_t>(2000, 0xFF), 0},
  };
  for (const Case& c : cases) {
    std::string path = Write(c.name, c.bytes);
    WAVEFORMATEX f{};
    void* data = nullptr;
    EXPECT_EQ(0u, DecodeSoundFile(path.c_str(), &f, &data, c.limit)) << c.name;
    EXPECT_EQ(nullptr, data) << c.name;
  }
  EXPECT_EQ(0u, DecodeSoundFile((dir_ + "/missing.wav").c_str(), nullptr, nullptr, 0));
}

TEST_F(DecodeTest, MpegHeadersGiveTheirFormat) {
  // Silent frames decode whatever the encoder; the first frame's header is not passed on, so
  // that frame is lost, and an ID3v1 record at the end is not audio.
  auto mp3 = fixtures::MakeSilentMp3(10);
  std::vector<uint8_t> tag(128, 'x');
  std::memcpy(tag.data(), "TAG", 3);
  auto tagged = mp3;
  tagged.insert(tagged.end(), tag.begin(), tag.end());
  for (const auto& bytes : {mp3, tagged}) {
    std::string path = Write("silent.mp3", bytes);
    WAVEFORMATEX f{};
    void* data = nullptr;
    uint32_t n = DecodeSoundFile(path.c_str(), &f, &data, 0);
    EXPECT_EQ(WAVE_FORMAT_PCM, f.wFormatTag);
    EXPECT_EQ(2, f.nChannels);
    EXPECT_EQ(44100u, f.nSamplesPerSec);
    EXPECT_EQ(16, f.wBitsPerSample);
    EXPECT_EQ(0u, n % 4608);
    EXPECT_GE(n, 8u * 4608);
    EXPECT_LE(n, 9u * 4608);
    ASSERT_NE(nullptr, data);
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(0, static_cast<uint8_t*>(data)[i]);
    LocalFree(data);
  }
}

TEST_F(DecodeTest, EncodedMp3DecodesToItsExactLengthAndALimitIsZeroFilled) {
  if (!fixtures::HaveLame()) GTEST_SKIP() << "libmp3lame is not installed";
  struct Case { int channels, rate, kbps; } cases[] = {{2, 44100, 128}, {1, 24000, 48}, {1, 11025, 16}};
  for (const Case& c : cases) {
    auto tone = fixtures::MakeSine((size_t)c.rate, c.channels, c.rate, 440.0, 10000.0);
    auto mp3 = fixtures::EncodeMp3(tone, c.channels, c.rate, c.kbps);
    ASSERT_FALSE(mp3.empty());
    std::string path = Write("tone.mp3", mp3);
    WAVEFORMATEX f{};
    void* data = nullptr;
    uint32_t n = DecodeSoundFile(path.c_str(), &f, &data, 0);
    uint32_t spf = c.rate >= 32000 ? 1152 : 576;
    uint32_t frameBytes = spf * 2 * c.channels;
    EXPECT_EQ(0u, n % (2u * c.channels)) << c.rate;
    // About one second of audio: the encoder adds a few frames of delay and padding.
    EXPECT_GE(n, (uint32_t)c.rate * 2 * c.channels - frameBytes) << c.rate;
    EXPECT_LE(n, (uint32_t)c.rate * 2 * c.channels + 4 * frameBytes) << c.rate;
    EXPECT_EQ(c.channels, f.nChannels);
    EXPECT_EQ((DWORD)c.rate, f.nSamplesPerSec);
    double energy = 0;
    auto* s = static_cast<int16_t*>(data);
    for (uint32_t i = n / 4; i < n / 2; ++i) energy += std::abs(s[i]);
    EXPECT_GT(energy / (n / 4), 3000.0) << c.rate;
    LocalFree(data);
    // A limit larger than the audio: exactly the limit, zeros behind the audio.
    data = nullptr;
    uint32_t limit = 2 * n;
    std::string whole = Write("tone2.mp3", mp3);
    EXPECT_EQ(limit, DecodeSoundFile(whole.c_str(), nullptr, &data, limit));
    ASSERT_NE(nullptr, data);
    for (uint32_t i = n + frameBytes * 2; i < limit; ++i)
      ASSERT_EQ(0, static_cast<uint8_t*>(data)[i]) << i;
    LocalFree(data);
  }
}

// Every cut of a WAV and of an MPEG file, and every byte of their headers flipped: each read is
// refused or answers a count inside what was asked for, and nothing is read outside the file.
TEST_F(DecodeTest, CutAndFlippedFilesNeverReadOutsideTheirBytes) {
  auto check = [&](const std::vector<uint8_t>& bytes, uint32_t limit, const char* what, size_t at) {
    std::string path = Write("fuzz.bin", bytes);
    WAVEFORMATEX f{};
    void* data = nullptr;
    uint32_t n = DecodeSoundFile(path.c_str(), &f, &data, limit);
    if (limit) {
      EXPECT_TRUE(n == 0 || n == limit) << what << " " << at;
    }
    if (n) {
      EXPECT_NE(nullptr, data) << what << " " << at;
      // The whole block is there to read.
      uint8_t sum = 0;
      for (uint32_t i = 0; i < n; ++i) sum ^= static_cast<uint8_t*>(data)[i];
      volatile uint8_t sink = sum;
      (void)sink;
    }
    if (data) LocalFree(data);
    return n;
  };

  auto wav = fixtures::MakeWav(fixtures::MakePattern16(16, 2, 7), 2, 22050, 16);  // 64 data bytes
  for (size_t cut = 0; cut <= wav.size(); ++cut) {
    std::vector<uint8_t> part(wav.begin(), wav.begin() + (long)cut);
    uint32_t whole = check(part, 0, "wav cut", cut);
    EXPECT_EQ(cut == wav.size() ? 64u : 0u, whole) << cut;
    uint32_t limited = check(part, 16, "wav cut, limit", cut);
    EXPECT_EQ(cut >= 44 + 16 ? 16u : 0u, limited) << cut;
  }
  for (size_t at = 0; at < 44; ++at) {
    auto flipped = wav;
    flipped[at] ^= 0xFF;
    check(flipped, 0, "wav flip", at);
    check(flipped, 4096, "wav flip, limit", at);
  }

  auto mp3 = fixtures::MakeSilentMp3(3);
  for (size_t cut = 0; cut <= mp3.size(); cut += (cut < 600 ? 1 : 13)) {
    std::vector<uint8_t> part(mp3.begin(), mp3.begin() + (long)cut);
    uint32_t n = check(part, 0, "mp3 cut", cut);
    EXPECT_EQ(0u, n % 4) << cut;
    check(part, 8192, "mp3 cut, limit", cut);
  }
  for (size_t at = 0; at < 48; ++at) {
    for (uint8_t mask : {0x01, 0x10, 0xFF}) {
      auto flipped = mp3;
      flipped[at] ^= mask;
      check(flipped, 0, "mp3 flip", at);
    }
  }
}

}  // namespace
