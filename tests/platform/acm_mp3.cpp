// MPEG layer-3 conversion: format suggestion, the size bound and the exact decoded length.
#include "platform/acm/acm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/audio_fixtures.h"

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

}  // namespace
