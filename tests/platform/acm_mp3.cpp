// MPEG layer-3 conversion: format suggestion, the size bound, the exact decoded length, and where
// the PCM of a source that starts inside a stream begins.
#include "platform/acm/acm.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/audio_fixtures.h"
#include "support/program_sandbox.h"

namespace {

MPEGLAYER3WAVEFORMAT Source(int channels, int rate, int kbps) {
  MPEGLAYER3WAVEFORMAT s;
  std::memset(&s, 0, sizeof s);
  s.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  s.wfx.nChannels = (WORD)channels;
  s.wfx.nSamplesPerSec = (DWORD)rate;
  s.wfx.nAvgBytesPerSec = (DWORD)kbps * 125;
  s.wfx.nBlockAlign = 1;
  s.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  return s;
}

TEST(AcmMp3, ConvertsWholeStreamsToTheirDecodedLength) {
  auto mp3 = fixtures::MakeSilentMp3(12);
  MPEGLAYER3WAVEFORMAT src = Source(2, 44100, 128);
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  ASSERT_EQ(0u, acmFormatSuggest(nullptr, &src.wfx, &pcm, sizeof pcm, ACM_FORMATSUGGESTF_WFORMATTAG));
  EXPECT_EQ(2, pcm.nChannels);
  EXPECT_EQ(44100u, pcm.nSamplesPerSec);
  EXPECT_EQ(16, pcm.wBitsPerSample);
  EXPECT_EQ(4, pcm.nBlockAlign);
  HACMSTREAM s = nullptr;
  ASSERT_EQ(0u, acmStreamOpen(&s, nullptr, &src.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME));
  DWORD bound = 0;
  ASSERT_EQ(0u, acmStreamSize(s, (DWORD)mp3.size(), &bound, ACM_STREAMSIZEF_SOURCE));
  std::vector<uint8_t> out(bound, 0xAB);
  ACMSTREAMHEADER h;
  std::memset(&h, 0, sizeof h);
  h.cbStruct = sizeof h;
  h.pbSrc = mp3.data();
  h.cbSrcLength = (DWORD)mp3.size();
  h.pbDst = out.data();
  h.cbDstLength = bound;
  EXPECT_EQ((MMRESULT)ACMERR_UNPREPARED, acmStreamConvert(s, &h, 0));
  ASSERT_EQ(0u, acmStreamPrepareHeader(s, &h, 0));
  ASSERT_EQ(0u, acmStreamConvert(s, &h, 0));
  EXPECT_EQ(12u * 4608, h.cbDstLengthUsed);
  EXPECT_GE(bound, h.cbDstLengthUsed);
  for (DWORD i = 0; i < h.cbDstLengthUsed; ++i) ASSERT_EQ(0, out[i]);
  EXPECT_EQ(0xAB, out[h.cbDstLengthUsed]);
  EXPECT_EQ(0u, acmStreamUnprepareHeader(s, &h, 0));
  EXPECT_EQ(0u, acmStreamClose(s, 0));
}

TEST(AcmMp3, RefusesWhatItCannotConvert) {
  MPEGLAYER3WAVEFORMAT src = Source(2, 44100, 128);
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  acmFormatSuggest(nullptr, &src.wfx, &pcm, sizeof pcm, 0);
  MPEGLAYER3WAVEFORMAT odd = Source(2, 44000, 128);
  HACMSTREAM s = nullptr;
  EXPECT_EQ((MMRESULT)ACMERR_NOTPOSSIBLE, acmStreamOpen(&s, nullptr, &odd.wfx, &pcm, nullptr, 0, 0, 0));
  WAVEFORMATEX eight = pcm;
  eight.wBitsPerSample = 8;
  EXPECT_EQ((MMRESULT)ACMERR_NOTPOSSIBLE, acmStreamOpen(&s, nullptr, &src.wfx, &eight, nullptr, 0, 0, 0));
  ASSERT_EQ(0u, acmStreamOpen(&s, nullptr, &src.wfx, &pcm, nullptr, 0, 0, 0));
  std::vector<uint8_t> noise(3000, 0x11);
  DWORD bound = 0;
  acmStreamSize(s, (DWORD)noise.size(), &bound, ACM_STREAMSIZEF_SOURCE);
  std::vector<uint8_t> out(bound);
  ACMSTREAMHEADER h;
  std::memset(&h, 0, sizeof h);
  h.cbStruct = sizeof h;
  h.pbSrc = noise.data();
  h.cbSrcLength = (DWORD)noise.size();
  h.pbDst = out.data();
  h.cbDstLength = bound;
  acmStreamPrepareHeader(s, &h, 0);
  EXPECT_EQ((MMRESULT)ACMERR_NOTPOSSIBLE, acmStreamConvert(s, &h, 0));
  acmStreamUnprepareHeader(s, &h, 0);
  acmStreamClose(s, 0);
}

// The first frame is trusted only when the header of a next frame follows where its length says.
// Silent frames of 417 bytes (128 kbit/s, 44100 Hz, stereo); a header-shaped pattern planted in
// the first frame's data claims 1044 bytes (320 kbit/s), which end inside the third frame.
TEST(AcmMp3, TrustsAFirstHeaderOnlyWhenAnotherFollowsIt) {
  const uint8_t falseHeader[4] = {0xFF, 0xFB, 0xE0, 0x64};
  struct Case {
    const char* what;
    int frames;
    size_t cut;
    bool plant;
    MMRESULT result;
    DWORD decodedFrames;
  } cases[] = {
      {"the whole stream", 6, 0, false, 0, 6},
      {"without the first header", 6, 4, false, 0, 5},
      {"without the first header, a false one in its data", 6, 4, true, 0, 5},
      {"the false one right at the start", 6, 100, true, 0, 5},
      {"one frame after the cut header, nothing to confirm it", 2, 4, false, ACMERR_NOTPOSSIBLE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto mp3 = fixtures::MakeSilentMp3(c.frames);
    if (c.plant) std::memcpy(mp3.data() + 100, falseHeader, sizeof falseHeader);
    MPEGLAYER3WAVEFORMAT src = Source(2, 44100, 128);
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    ASSERT_EQ(0u, acmFormatSuggest(nullptr, &src.wfx, &pcm, sizeof pcm, ACM_FORMATSUGGESTF_WFORMATTAG));
    HACMSTREAM s = nullptr;
    ASSERT_EQ(0u, acmStreamOpen(&s, nullptr, &src.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME));
    const DWORD length = (DWORD)(mp3.size() - c.cut);
    DWORD bound = 0;
    ASSERT_EQ(0u, acmStreamSize(s, length, &bound, ACM_STREAMSIZEF_SOURCE));
    std::vector<uint8_t> out(bound, 0xAB);
    ACMSTREAMHEADER h;
    std::memset(&h, 0, sizeof h);
    h.cbStruct = sizeof h;
    h.pbSrc = mp3.data() + c.cut;
    h.cbSrcLength = length;
    h.pbDst = out.data();
    h.cbDstLength = bound;
    ASSERT_EQ(0u, acmStreamPrepareHeader(s, &h, 0));
    EXPECT_EQ(c.result, acmStreamConvert(s, &h, 0));
    EXPECT_EQ(c.decodedFrames * 4608, h.cbDstLengthUsed);
    for (DWORD i = 0; i < h.cbDstLengthUsed; ++i) ASSERT_EQ(0, out[i]) << i;
    acmStreamUnprepareHeader(s, &h, 0);
    acmStreamClose(s, 0);
  }
}

// ---- Where the PCM starts ----------------------------------------------------------------------

// One Layer III frame as the file lays it out: where it starts, its length, how far back its
// main data begins (into the main data of the frames before it: the bit reservoir) and how many
// main-data bytes it carries itself.
struct Frame {
  size_t pos, size, reservoirBack, mainBytes;
};

struct Stream {
  int channels = 0, rate = 0, kbps = 0;  // of the first header
  size_t samplesPerFrame = 0;            // per channel
  size_t reservoirLimit = 0;             // the most main-data bytes a frame can reach back
  std::vector<Frame> frames;
};

// The file's Layer III frames, header after header from its first byte, as ISO/IEC 11172-3 and
// 13818-3 lay them out (with or without CRC, MPEG-1, 2 and 2.5).
Stream WalkFrames(const std::vector<uint8_t>& f) {
  static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  static const int kKbps[2][15] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                   {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
  Stream s;
  for (size_t p = 0; p + 6 <= f.size();) {
    const uint8_t b1 = f[p + 1], b2 = f[p + 2], b3 = f[p + 3];
    const int versionBits = (b1 >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG 2.5
    if (f[p] != 0xFF || (b1 & 0xE0) != 0xE0 || versionBits == 1 || ((b1 >> 1) & 3) != 1) break;
    const int version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
    const int bitIndex = b2 >> 4, rateIndex = (b2 >> 2) & 3;
    if (bitIndex == 0 || bitIndex == 15 || rateIndex == 3) break;
    const bool mpeg1 = version == 0, mono = (b3 >> 6) == 3;
    const int kbps = kKbps[mpeg1 ? 0 : 1][bitIndex], rate = kRates[version][rateIndex];
    const size_t size = (size_t)(mpeg1 ? 144000 : 72000) * kbps / rate + ((b2 >> 1) & 1);
    const size_t crc = (b1 & 1) ? 0 : 2;
    const size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    if (p + size > f.size() || size < 4 + crc + side) break;
    const uint8_t* si = f.data() + p + 4 + crc;
    const size_t back = mpeg1 ? (size_t)((si[0] << 1) | (si[1] >> 7)) : si[0];
    if (s.frames.empty()) {
      s.channels = mono ? 1 : 2;
      s.rate = rate;
      s.kbps = kbps;
      s.samplesPerFrame = mpeg1 ? 1152 : 576;
      s.reservoirLimit = mpeg1 ? 511 : 255;
    }
    s.frames.push_back({p, size, back, size - 4 - crc - side});
    p += size;
  }
  return s;
}

// The library's own decoding of the whole file through its own file reader, plain like the
// converter's (no gapless trimming): frame i gives samples i * samplesPerFrame on.
std::vector<int16_t> DecodeWholeFile(const std::string& path, const Stream& s) {
  mpg123_init();
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return {};
  long flags = 0;
  double unused = 0;
  mpg123_getparam(mh, MPG123_FLAGS, &flags, &unused);
  mpg123_param(mh, MPG123_FLAGS, (flags | MPG123_QUIET) & ~(long)MPG123_GAPLESS, 0);
  mpg123_format_none(mh);
  mpg123_format(mh, s.rate, s.channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
  std::vector<int16_t> pcm;
  if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
    std::vector<int16_t> block(8192);
    for (;;) {
      size_t done = 0;
      int ret = mpg123_read(mh, block.data(), block.size() * 2, &done);
      pcm.insert(pcm.end(), block.begin(), block.begin() + (long)(done / 2));
      if (ret != MPG123_OK && ret != MPG123_NEW_FORMAT) break;
    }
    mpg123_close(mh);
  }
  mpg123_delete(mh);
  return pcm;
}

// The converter's PCM of the file from byte `cut` on, opened with the stream's own format (as
// the sound loader opens it).
std::vector<int16_t> Convert(const std::vector<uint8_t>& file, size_t cut, const Stream& s, MMRESULT* result) {
  MPEGLAYER3WAVEFORMAT src = Source(s.channels, s.rate, s.kbps);
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  *result = acmFormatSuggest(nullptr, &src.wfx, &pcm, sizeof pcm, ACM_FORMATSUGGESTF_WFORMATTAG);
  if (*result) return {};
  HACMSTREAM stream = nullptr;
  *result = acmStreamOpen(&stream, nullptr, &src.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
  if (*result) return {};
  std::vector<uint8_t> source(file.begin() + (long)cut, file.end());
  DWORD bound = 0;
  *result = acmStreamSize(stream, (DWORD)source.size(), &bound, ACM_STREAMSIZEF_SOURCE);
  std::vector<int16_t> out(bound / 2);
  ACMSTREAMHEADER h;
  std::memset(&h, 0, sizeof h);
  h.cbStruct = sizeof h;
  h.pbSrc = source.data();
  h.cbSrcLength = (DWORD)source.size();
  h.pbDst = reinterpret_cast<LPBYTE>(out.data());
  h.cbDstLength = bound;
  if (!*result) *result = acmStreamPrepareHeader(stream, &h, 0);
  if (!*result) *result = acmStreamConvert(stream, &h, 0);
  acmStreamUnprepareHeader(stream, &h, 0);
  acmStreamClose(stream, 0);
  out.resize(*result ? 0 : h.cbDstLengthUsed / 2);
  return out;
}

// What a converter handed the file from byte `cut` on must give, worked out from the file's
// frames and the library's decoding of the whole file:
// - the frames whose header the cut took are lost, and nothing else: every frame whose header is
//   in the source gives its samples, in place;
// - a frame whose bit reservoir reaches back past the cut has lost data, and the first frame
//   decoded whole after the cut lacks the overlap of the frame before it: these may differ from
//   the whole file's decoding (unless the source is the whole stream);
// - from there on the output matches the whole file's decoding sample for sample, to within one
//   step of rounding that shows in a few samples only (the synthesis filter's sums follow its
//   position in its ring, which counts the granules decoded before);
// - no sample lies beyond the loudest sample of the whole file's decoding (plus that step).
void ExpectStartsWhole(const std::string& what, const std::vector<uint8_t>& file, size_t cut) {
  SCOPED_TRACE(what + ", cut at byte " + std::to_string(cut));
  const Stream s = WalkFrames(file);
  ASSERT_GE(s.frames.size(), 4u) << "not a Layer III stream of a few frames";
  const std::string path = fixtures::MakeTempDir("acm_whole") + "/whole.mp3";
  ASSERT_TRUE(fixtures::WriteFile(path, file));
  const std::vector<int16_t> whole = DecodeWholeFile(path, s);
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  const size_t frameSamples = s.samplesPerFrame * (size_t)s.channels;
  ASSERT_EQ(s.frames.size() * frameSamples, whole.size());

  // The first frame whose header is in the source, and the first decoded whole after the cut.
  size_t first = 0;
  while (first < s.frames.size() && s.frames[first].pos < cut) ++first;
  ASSERT_LT(first + 1, s.frames.size());
  size_t firstWhole = first, held = 0;
  for (size_t i = first; i < s.frames.size(); ++i) {
    if (s.frames[i].reservoirBack > held) firstWhole = i + 1;
    held = std::min(held + s.frames[i].mainBytes, s.reservoirLimit);
  }
  // The first frame decoded whole lacks the overlap of its first granule of 576 samples, and the
  // synthesis filter (16 slots of 32 samples) carries that into the next granule. From there on
  // (a sample of the whole file's decoding) the output must match.
  const size_t exactFrom =
      firstWhole == 0 ? 0 : (firstWhole * s.samplesPerFrame + 2 * 576) * (size_t)s.channels;

  MMRESULT result = 0;
  const std::vector<int16_t> pcm = Convert(file, cut, s, &result);
  ASSERT_EQ(0u, result);
  int peak = 0;
  for (int16_t v : whole) peak = std::max(peak, std::abs((int)v));
  const size_t loud =
      (size_t)std::count_if(pcm.begin(), pcm.end(), [&](int16_t v) { return std::abs((int)v) > peak + 1; });
  EXPECT_EQ(0u, loud) << "samples beyond the file's peak " << peak;
  const size_t offset = first * frameSamples;
  ASSERT_EQ(whole.size() - offset, pcm.size())
      << "frames lost or invented: " << (double)pcm.size() / frameSamples << " frames for " << s.frames.size() - first;
  size_t differing = 0;
  for (size_t j = exactFrom - offset; j < pcm.size(); ++j) {
    const int d = std::abs(pcm[j] - whole[offset + j]);
    ASSERT_LE(d, 1) << "sample " << j << " (frame " << first + j / frameSamples << "): " << pcm[j] << " for "
                    << whole[offset + j];
    if (d) ++differing;
  }
  EXPECT_LE(differing, pcm.size() / 500) << "samples one step off";
}

class AcmMp3DemoVoices : public ::testing::Test {
 protected:
  // The demo folder, built by the project's tools once for these tests.
  static void SetUpTestSuite() {
    root_ = fixtures::MakeTempDir("acm_demo");
    const std::string made = root_ + "/build_demo.txt";
    const std::string command = program_sandbox::BuildDemoCommand(root_ + "/demo", made);
    if (std::system(command.c_str()) != 0) failure_ = command + "\n" + program_sandbox::ReadFile(made);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(root_); }

  // Every voice of the demo: name and bytes.
  static std::vector<std::pair<std::string, std::vector<uint8_t>>> Voices() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> voices;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/demo/voice")) {
      if (e.path().extension() != ".mp3") continue;
      const std::string bytes = program_sandbox::ReadFile(e.path());
      voices.emplace_back(e.path().filename().string(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    std::sort(voices.begin(), voices.end());
    return voices;
  }

  static inline std::string root_, failure_;
};

// The sound loader hands the converter a voice file without its first frame's 4 header bytes.
TEST_F(AcmMp3DemoVoices, EveryVoiceStartsWholeWithoutItsFirstHeader) {
  ASSERT_TRUE(failure_.empty()) << failure_;
  const auto voices = Voices();
  ASSERT_GE(voices.size(), 17u);
  for (const auto& [name, bytes] : voices) ExpectStartsWhole(name, bytes, 4);
}

// Sources that start elsewhere in the first frames: the whole stream, inside the first header,
// inside its side information, inside its main data, at the second frame's header and just
// after it.
TEST_F(AcmMp3DemoVoices, VoicesCutInsideTheirFirstFramesStartWhole) {
  ASSERT_TRUE(failure_.empty()) << failure_;
  for (const auto& [name, bytes] : Voices()) {
    const Stream s = WalkFrames(bytes);
    ASSERT_GE(s.frames.size(), 2u) << name;
    const size_t second = s.frames[1].pos;
    for (size_t cut : {(size_t)0, (size_t)1, (size_t)3, (size_t)9, second / 2, second, second + 1})
      ExpectStartsWhole(name, bytes, cut);
  }
}

// Voices of other kinds, as the loader cuts them: stereo, and the half-rate versions' frames of
// 576 samples with their shorter reservoir. Like the game's voices they are syllables that swell
// and fade.
TEST(AcmMp3, VoicesOfEveryKindStartWholeWithoutTheirFirstHeader) {
  if (!fixtures::HaveLame()) GTEST_SKIP() << "libmp3lame is not installed";
  struct Case {
    int channels, rate, kbps;
  } cases[] = {{2, 44100, 128}, {2, 48000, 96}, {1, 24000, 48}, {2, 22050, 64}, {1, 11025, 16}};
  for (const Case& c : cases) {
    const double syllable = 0.18;
    auto voice = fixtures::MakeSine((size_t)(3 * syllable * c.rate), c.channels, c.rate, 330.0, 12000.0);
    for (size_t i = 0; i < voice.size(); ++i) {
      const double t = (double)(i / (size_t)c.channels) / c.rate;
      voice[i] = (int16_t)std::lround(voice[i] * std::sin(M_PI * std::fmod(t, syllable) / syllable));
    }
    const auto mp3 = fixtures::EncodeMp3(voice, c.channels, c.rate, c.kbps);
    ASSERT_FALSE(mp3.empty());
    for (size_t cut : {(size_t)0, (size_t)4}) ExpectStartsWhole(std::to_string(c.rate) + " Hz", mp3, cut);
  }
}

}  // namespace
