// Builders of audio fixtures for the sound tests: canonical 44-byte-header WAV files from
// samples, and MPEG layer-3 files encoded at test time by the system's LAME library
// (libmp3lame, loaded when present) or, without it, made of silent frames built here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// A WAV file: the canonical header, then the PCM bytes. `dataCount` overrides the header's data
// count when not negative.
std::vector<uint8_t> MakeWav(const std::vector<uint8_t>& pcm, int channels, int rate, int bits,
                             int64_t dataCount = -1);
// 16-bit PCM of a test pattern: sample i of channel c is a deterministic value.
std::vector<uint8_t> MakePattern16(size_t frames, int channels, uint32_t seed);
// 16-bit stereo PCM of a sine tone.
std::vector<int16_t> MakeSine(size_t frames, int channels, int rate, double hz, double amplitude);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// A fresh temporary folder for one test.
std::string MakeTempDir(const char* tag);

// True when libmp3lame can be loaded.
bool HaveLame();
// Encodes interleaved 16-bit PCM as a CBR MP3 (empty on failure).
std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& pcm, int channels, int rate,
                               int kbps);
// An MPEG-1 layer-3 file of `frames` silent frames at 128 kbit/s, 44100 Hz, joint stereo
// (header FF FB 90 64).
std::vector<uint8_t> MakeSilentMp3(int frames);

}  // namespace fixtures
