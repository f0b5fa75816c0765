// 16-bit PCM WAVE files for the tools that make the demo's sounds.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tools_wav {

// The bytes of a WAVE file of 16-bit samples, `channels` of them interleaved, `rate` frames a
// second.
inline std::vector<uint8_t> Bytes(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate) {
  const uint32_t data = (uint32_t)(samples.size() * 2);
  std::vector<uint8_t> v(44 + data);
  auto put32 = [&v](size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = (uint8_t)(x >> (8 * i));
  };
  auto put16 = [&v](size_t at, uint16_t x) {
    v[at] = (uint8_t)x;
    v[at + 1] = (uint8_t)(x >> 8);
  };
  auto text = [&v](size_t at, const char* s) {
    for (size_t i = 0; s[i]; ++i) v[at + i] = (uint8_t)s[i];
  };
  text(0, "RIFF");
  put32(4, 36 + data);
  text(8, "WAVEfmt ");
  put32(16, 16);
  put16(20, 1);  // PCM
  put16(22, channels);
  put32(24, rate);
  put32(28, rate * 2 * channels);
  put16(32, (uint16_t)(2 * channels));
  put16(34, 16);
  text(36, "data");
  put32(40, data);
  for (size_t i = 0; i < samples.size(); ++i) put16(44 + 2 * i, (uint16_t)samples[i]);
  return v;
}

// Writes such a file; false when it cannot be written.
inline bool Write(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::vector<uint8_t> bytes = Bytes(samples, channels, rate);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return (std::fclose(f) == 0) && written;
}

}  // namespace tools_wav
