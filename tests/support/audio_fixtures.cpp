/*
 * Builds audio test inputs in memory and on disk: WAV bytes with a fixed 44-byte header around
 * given PCM, pseudo-random and sine PCM, file writes and temporary folders. MP3 data comes either
 * from a LAME library opened with dlopen on first use or from silent frames assembled by hand. The
 * LAME handle and its entry points live in one function-local instance shared by HaveLame and
 * EncodeMp3. A failed load is retried on every call, and a successful one is reused for the rest
 * of the process.
 */
#include "audio_fixtures.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fixtures {

namespace {

// Writes little-endian into bytes the caller has already allocated; neither this nor Put32 checks
// bounds.
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  v[at] = (uint8_t)x;
  v[at + 1] = (uint8_t)(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (uint8_t)(x >> (8 * i));
}

// The few LAME entry points the encoder uses, loaded at run time.
struct Lame {
  // Handle from dlopen; null until a load has fully succeeded, and set back to null when any
  // symbol is missing.
  void* lib = nullptr;
  void* (*init)() = nullptr;
  int (*setInRate)(void*, int) = nullptr;
  int (*setOutRate)(void*, int) = nullptr;
  int (*setChannels)(void*, int) = nullptr;
  int (*setMode)(void*, int) = nullptr;
  int (*setBitRate)(void*, int) = nullptr;
  int (*setWriteVbrTag)(void*, int) = nullptr;
  int (*initParams)(void*) = nullptr;
  int (*encodeInterleaved)(void*, short*, int, unsigned char*, int) = nullptr;
  int (*encodeMono)(void*, const short*, const short*, int, unsigned char*, int) = nullptr;
  int (*flush)(void*, unsigned char*, int) = nullptr;
  int (*close)(void*) = nullptr;

  // Returns at once when already loaded; otherwise every entry point must resolve, or the library
  // is closed again so the next call starts from scratch.
  bool Load() {
    if (lib) return true;
    lib = dlopen("libmp3lame.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    bool ok = Get(init, "lame_init") && Get(setInRate, "lame_set_in_samplerate") &&
              Get(setOutRate, "lame_set_out_samplerate") &&
              Get(setChannels, "lame_set_num_channels") && Get(setMode, "lame_set_mode") &&
              Get(setBitRate, "lame_set_brate") && Get(setWriteVbrTag, "lame_set_bWriteVbrTag") &&
              Get(initParams, "lame_init_params") &&
              Get(encodeInterleaved, "lame_encode_buffer_interleaved") &&
              Get(encodeMono, "lame_encode_buffer") && Get(flush, "lame_encode_flush") &&
              Get(close, "lame_close");
    if (!ok) {
      dlclose(lib);
      lib = nullptr;
    }
    return ok;
  }
  template <class F>
  bool Get(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
  }
};

// A function-local static: one instance per process, built on the first call.
Lame& TheLame() {
  static Lame lame;
  return lame;
}

}  // namespace

std::vector<uint8_t> MakeWav(const std::vector<uint8_t>& pcm, int channels, int rate, int bits,
                             int64_t dataCount) {
  // The header is 44 bytes; the RIFF size at offset 4 counts everything after its own eight bytes,
  // hence 36 + pcm.size().
  std::vector<uint8_t> v(44 + pcm.size());
  std::memcpy(v.data(), "RIFF", 4);
  Put32(v, 4, (uint32_t)(36 + pcm.size()));
  std::memcpy(v.data() + 8, "WAVEfmt ", 8);
  Put32(v, 16, 16);
  Put16(v, 20, 1);
  Put16(v, 22, (uint16_t)channels);
  Put32(v, 24, (uint32_t)rate);
  // Example: 2 channels of 16 bits give a block align of 4 and, at 44100 Hz, 176400 bytes a
  // second.
  int align = channels * bits / 8;
  Put32(v, 28, (uint32_t)(rate * align));
  Put16(v, 32, (uint16_t)align);
  Put16(v, 34, (uint16_t)bits);
  std::memcpy(v.data() + 36, "data", 4);
  // A negative dataCount writes the real PCM size; otherwise the given count is written even when
  // it disagrees with the bytes that follow.
  Put32(v, 40, dataCount >= 0 ? (uint32_t)dataCount : (uint32_t)pcm.size());
  if (!pcm.empty()) std::memcpy(v.data() + 44, pcm.data(), pcm.size());
  return v;
}

std::vector<uint8_t> MakePattern16(size_t frames, int channels, uint32_t seed) {
  std::vector<uint8_t> v(frames * channels * 2);
  // The seed is mixed into the starting state by a multiplication before the first step.
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < frames * channels; ++i) {
    // A linear congruential step; its upper 16 bits become the sample, which is written
    // little-endian.
    x = x * 1664525u + 1013904223u;
    int16_t s = (int16_t)((x >> 16) & 0xFFFF);
    // Division truncates toward zero, so samples span -16384 to 16383 and any sum of two stays
    // within -32768 to 32766.
    s = (int16_t)(s / 2);  // keep headroom, so that sums of two do not clamp
    v[2 * i] = (uint8_t)s;
    v[2 * i + 1] = (uint8_t)((uint16_t)s >> 8);
  }
  return v;
}

std::vector<int16_t> MakeSine(size_t frames, int channels, int rate, double hz, double amplitude) {
  std::vector<int16_t> v(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    double s = amplitude * std::sin(2.0 * M_PI * hz * (double)i / rate);
    // Every channel gets the same rounded value; values beyond the int16 range are not clamped
    // here.
    for (int c = 0; c < channels; ++c) v[i * channels + c] = (int16_t)std::lround(s);
  }
  return v;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // An empty vector skips fwrite; a failed close also counts as failure.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::string MakeTempDir(const char* tag) {
  std::string pattern = std::string("/tmp/karvo_") + tag + "_XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  const char* dir = mkdtemp(buf.data());
  // If mkdtemp fails, the shared /tmp is returned instead of a fresh folder.
  return dir ? dir : "/tmp";
}

bool HaveLame() { return TheLame().Load(); }

std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& pcm, int channels, int rate,
                               int kbps) {
  Lame& l = TheLame();
  if (!l.Load()) return {};
  void* g = l.init();
  if (!g) return {};
  l.setInRate(g, rate);
  l.setOutRate(g, rate);
  l.setChannels(g, channels);
  l.setMode(g, channels == 1 ? 3 : 1);  // mono, or joint stereo
  l.setBitRate(g, kbps);
  l.setWriteVbrTag(g, 0);
  // Once init has succeeded, every exit path calls close, so the encoder state is freed on failure
  // too.
  if (l.initParams(g) < 0) {
    l.close(g);
    return {};
  }
  int frames = (int)(pcm.size() / channels);
  // Room for 1.25 times the frame count plus 7200 bytes, and 16384 more for the flush; e.g. 44100
  // frames give 55125 + 7200 + 16384 = 78709 bytes.
  std::vector<uint8_t> out((size_t)frames * 5 / 4 + 7200 + 16384);
  int n;
  // With one channel the same buffer is passed as both left and right input.
  if (channels == 2)
    n = l.encodeInterleaved(g, const_cast<short*>(pcm.data()), frames, out.data(), (int)out.size());
  else
    n = l.encodeMono(g, pcm.data(), pcm.data(), frames, out.data(), (int)out.size());
  if (n < 0) {
    l.close(g);
    return {};
  }
  // The flush writes its last frames after the n bytes already encoded, into the space that
  // remains.
  int m = l.flush(g, out.data() + n, (int)out.size() - n);
  l.close(g);
  if (m < 0) return {};
  // Trims the buffer to the bytes actually produced.
  out.resize((size_t)n + (size_t)m);
  return out;
}

std::vector<uint8_t> MakeSilentMp3(int frames) {
  // 128 kbit/s at 44100 Hz: 417 bytes a frame without padding. After the header the side
  // information (32 bytes for stereo) is all zero: no main data, every granule silent.
  const size_t frameBytes = 417;
  // The buffer is zero-filled, so only the four header bytes of each frame need writing.
  std::vector<uint8_t> v((size_t)frames * frameBytes, 0);
  for (int i = 0; i < frames; ++i) {
    uint8_t* f = v.data() + (size_t)i * frameBytes;
    f[0] = 0xFF;
    f[1] = 0xFB;
    f[2] = 0x90;
    f[3] = 0x64;
  }
  return v;
}

}  // namespace fixtures
