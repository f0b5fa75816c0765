// storyart OUTDIR: makes the demo story's own pictures and sounds in a game folder:
//   bmp/mina.png     a face picture (180 x 240, transparent around the head)
//   voice/Ko001.mp3  two short spoken-sounding tones of the speaker "Ko" (vowel-like, falling
//   voice/Ko002.mp3  pitch), encoded by the system's LAME library when it can be loaded, else
//                    silent MPEG-1 layer-3 frames of the same length
//   sound/se001.wav  the choice sound (a rising blip) and the cancel sound (a falling one)
//   sound/se002.wav
// and single sounds of the same kinds for other parts of the demo (a ".mp3" file name encodes
// MP3 as above, any other name a 16-bit mono WAV):
//   storyart blip FILE FROM_HZ TO_HZ SECONDS   a blip gliding from one pitch to the other
//   storyart voice FILE PITCH_HZ SYLLABLES      a vowel-like voice of so many syllables
//   storyart notes FILE BEAT_SECONDS NOTE...    a tune of brass-like notes, one after another:
//                                               NAME[+NAME...][:BEATS], a NAME being a pitch
//                                               such as C5, F#4 or Bb3 (A4 is 440 Hz) or R for
//                                               a rest, several joined by + sounding together;
//                                               BEATS (default 1) may be a fraction. The tune
//                                               is scaled to a peak of 12000 (about -8.7 dBFS).
#include <dlfcn.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tools/common/wav.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// ---- The face ----------------------------------------------------------------------------

constexpr int kFaceW = 180, kFaceH = 240;

struct Canvas {
  std::vector<uint32_t> px = std::vector<uint32_t>((size_t)kFaceW * kFaceH, 0);  // RGBA bytes, little end
  void Ellipse(float cx, float cy, float rx, float ry, uint32_t rgba) {
    for (int y = 0; y < kFaceH; ++y)
      for (int x = 0; x < kFaceW; ++x) {
        const float dx = ((float)x + 0.5f - cx) / rx, dy = ((float)y + 0.5f - cy) / ry;
        if (dx * dx + dy * dy <= 1.0f) px[(size_t)y * kFaceW + x] = rgba;
      }
  }
  void Rect(int x0, int y0, int x1, int y1, uint32_t rgba) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) px[(size_t)y * kFaceW + x] = rgba;
  }
};

// Colours as the bytes R, G, B, A in memory order.
constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b) { return 0xFF000000u | (uint32_t)b << 16 | (uint32_t)g << 8 | r; }

bool WriteFace(const std::string& path) {
  Canvas c;
  const uint32_t hair = Rgba(60, 40, 90), skin = Rgba(250, 220, 200), eye = Rgba(40, 70, 140),
                 white = Rgba(255, 255, 255), mouth = Rgba(200, 80, 90), cloth = Rgba(70, 110, 170);
  c.Ellipse(90, 235, 80, 45, cloth);       // shoulders
  c.Rect(78, 170, 102, 200, skin);         // neck
  c.Ellipse(90, 100, 72, 82, hair);        // hair behind
  c.Ellipse(90, 112, 58, 66, skin);        // face
  c.Ellipse(90, 58, 66, 30, hair);         // fringe
  c.Ellipse(66, 118, 11, 14, white);
  c.Ellipse(114, 118, 11, 14, white);
  c.Ellipse(67, 120, 7, 10, eye);
  c.Ellipse(113, 120, 7, 10, eye);
  c.Ellipse(90, 154, 10, 4, mouth);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kFaceW;
  image.height = kFaceH;
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, c.px.data(), 0, nullptr) != 0;
}

// ---- Sounds ------------------------------------------------------------------------------

std::vector<uint8_t> Wav(const std::vector<int16_t>& mono) { return tools_wav::Bytes(mono, 1, kRate); }

// A blip gliding from one pitch to another, with a short fade in and a longer fade out.
std::vector<int16_t> Blip(double fromHz, double toHz, double seconds) {
  const size_t n = (size_t)(seconds * kRate);
  std::vector<int16_t> s(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = (double)i / (double)n;
    phase += 2 * kPi * (fromHz + (toHz - fromHz) * t) / kRate;
    const double envelope = std::min(1.0, t * 50.0) * (1.0 - t);
    s[i] = (int16_t)(9000.0 * envelope * std::sin(phase));
  }
  return s;
}

// A vowel-like sound: a falling pitch with its harmonics shaped by two formants, in syllables.
std::vector<int16_t> Voice(double pitch, int syllables) {
  const double syllable = 0.18;
  const size_t n = (size_t)(syllable * syllables * kRate);
  std::vector<int16_t> s(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = (double)i / kRate;
    const double within = std::fmod(t, syllable) / syllable;
    const double f0 = pitch * (1.0 - 0.15 * t / (syllable * syllables));
    phase += 2 * kPi * f0 / kRate;
    const int k = (int)(t / syllable);
    const double f1 = 500 + 250 * ((k * 7) % 3), f2 = 1200 + 500 * ((k * 5) % 3);
    double v = 0;
    for (int h = 1; h <= 12; ++h) {
      const double fh = h * f0;
      const double a = std::exp(-std::pow((fh - f1) / 180.0, 2)) + 0.6 * std::exp(-std::pow((fh - f2) / 250.0, 2));
      v += a * std::sin(h * phase);
    }
    const double envelope = std::sin(kPi * within);
    s[i] = (int16_t)(6000.0 * envelope * v);
  }
  return s;
}

// The frequency of a note name: a letter A to G, an optional # or b, an octave 0 to 8 ("C5",
// "F#4", "Bb3"; A4 is 440 Hz, equal temperament); 0 for the rest "R"; -1 for anything else.
double NoteHz(const std::string& name) {
  if (name == "R" || name == "r") return 0;
  static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2 || name.size() > 3) return -1;
  const char letter = (char)std::toupper((unsigned char)name[0]);
  if (letter < 'A' || letter > 'G') return -1;
  int semitone = kSemitones[letter - 'A'];
  size_t at = 1;
  if (name[at] == '#') ++semitone, ++at;
  else if (name[at] == 'b') --semitone, ++at;
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') return -1;
  const int midi = 12 * (name[at] - '0' + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

constexpr double kTunePeak = 12000.0;

// A tune: each note "NAME[+NAME...][:BEATS]" sounds for its beats and ends before the next;
// a note has a bright tone (five harmonics falling off as 1/h), a quick attack, a swell that
// settles to three quarters and a short fade at its end, so that nothing clicks. The whole
// is scaled to kTunePeak. Empty, with the reason, for a note that does not parse.
std::vector<int16_t> Notes(double beat, const std::vector<std::string>& notes, std::string* error) {
  std::vector<double> mix;
  for (const std::string& note : notes) {
    const size_t colon = note.find(':');
    const double beats = colon == std::string::npos ? 1.0 : std::atof(note.c_str() + colon + 1);
    const std::string names = note.substr(0, colon);
    std::vector<double> pitches;  // a rest has none
    bool ok = beats > 0 && beats <= 64;
    for (size_t start = 0; ok && start != std::string::npos;) {
      const size_t plus = names.find('+', start);
      const double hz = NoteHz(names.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
      ok = hz > 0 || (hz == 0 && start == 0 && plus == std::string::npos);
      if (hz > 0) pitches.push_back(hz);
      start = plus == std::string::npos ? plus : plus + 1;
    }
    const size_t n = ok ? (size_t)(beat * beats * kRate) : 0;
    if (n == 0) {
      *error = "not a note: " + note;
      return {};
    }
    const size_t at = mix.size();
    mix.resize(at + n, 0.0);
    const double seconds = (double)n / kRate;
    for (const double hz : pitches)
      for (size_t i = 0; i < n; ++i) {
        const double t = (double)i / kRate;
        const double envelope = std::min(1.0, t / 0.008) * std::min(1.0, (seconds - t) / 0.03) *
                                (0.75 + 0.25 * std::exp(-t / 0.08));
        double v = 0;
        for (int h = 1; h <= 5; ++h) v += std::sin(2 * kPi * hz * h * t) / h;
        mix[at + i] += envelope * v;
      }
  }
  double peak = 0;
  for (const double v : mix) peak = std::max(peak, std::fabs(v));
  std::vector<int16_t> s(mix.size(), 0);
  if (peak > 0)
    for (size_t i = 0; i < mix.size(); ++i) s[i] = (int16_t)std::lround(mix[i] * kTunePeak / peak);
  return s;
}

// LAME, loaded at run time: the library is part of the system; its headers need not be.
struct Lame {
  void* lib = dlopen("libmp3lame.so.0", RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F Get(const char* name) const {
    return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
  }
};

std::vector<uint8_t> Mp3(const std::vector<int16_t>& mono) {
  static Lame lame;
  auto init = lame.Get<void* (*)()>("lame_init");
  auto set = [&](const char* name, void* g, int v) {
    auto f = lame.Get<int (*)(void*, int)>(name);
    return f && f(g, v) >= 0;
  };
  auto initParams = lame.Get<int (*)(void*)>("lame_init_params");
  auto encode = lame.Get<int (*)(void*, const short*, const short*, int, unsigned char*, int)>("lame_encode_buffer");
  auto flush = lame.Get<int (*)(void*, unsigned char*, int)>("lame_encode_flush");
  auto close = lame.Get<int (*)(void*)>("lame_close");
  if (init && initParams && encode && flush && close) {
    if (void* g = init()) {
      std::vector<uint8_t> out(mono.size() * 5 / 4 + 7200 + 16384);
      int n = -1, m = -1;
      if (set("lame_set_in_samplerate", g, kRate) && set("lame_set_out_samplerate", g, kRate) &&
          set("lame_set_num_channels", g, 1) && set("lame_set_mode", g, 3) && set("lame_set_brate", g, 64) &&
          set("lame_set_bWriteVbrTag", g, 0) && initParams(g) >= 0) {
        n = encode(g, mono.data(), mono.data(), (int)mono.size(), out.data(), (int)out.size());
        if (n >= 0) m = flush(g, out.data() + n, (int)out.size() - n);
      }
      close(g);
      if (n >= 0 && m >= 0) {
        out.resize((size_t)n + (size_t)m);
        return out;
      }
    }
  }
  // Without LAME: silent frames of 128 kbit/s at 44100 Hz (417 bytes, all-zero side
  // information), one per 1152 samples.
  const size_t frames = mono.size() / 1152 + 1;
  std::vector<uint8_t> v(frames * 417, 0);
  for (size_t i = 0; i < frames; ++i) {
    v[i * 417] = 0xFF;
    v[i * 417 + 1] = 0xFB;
    v[i * 417 + 2] = 0x90;
    v[i * 417 + 3] = 0x64;
  }
  return v;
}

}  // namespace

// One sound into a file, by the file's extension.
int WriteSound(const std::string& path, const std::vector<int16_t>& mono) {
  const bool mp3 = path.size() > 4 && path.compare(path.size() - 4, 4, ".mp3") == 0;
  const std::vector<uint8_t> bytes = mp3 ? Mp3(mono) : Wav(mono);
  if (mono.empty() || !WriteFile(path, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "storyart: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "blip") {
    const double from = std::atof(argv[3]), to = std::atof(argv[4]), seconds = std::atof(argv[5]);
    if (!(from > 0 && to > 0 && seconds > 0 && seconds <= 10)) {
      std::fprintf(stderr, "storyart: blip needs positive pitches and 0 < SECONDS <= 10\n");
      return 2;
    }
    return WriteSound(argv[2], Blip(from, to, seconds));
  }
  if (argc == 5 && std::string(argv[1]) == "voice") {
    const double pitch = std::atof(argv[3]);
    const int syllables = std::atoi(argv[4]);
    if (!(pitch > 0) || syllables < 1 || syllables > 50) {
      std::fprintf(stderr, "storyart: voice needs a positive pitch and 1 to 50 syllables\n");
      return 2;
    }
    return WriteSound(argv[2], Voice(pitch, syllables));
  }
  if (argc >= 5 && std::string(argv[1]) == "notes") {
    const double beat = std::atof(argv[3]);
    if (!(beat > 0 && beat <= 2)) {
      std::fprintf(stderr, "storyart: notes needs 0 < BEAT_SECONDS <= 2\n");
      return 2;
    }
    std::string error;
    const std::vector<int16_t> tune = Notes(beat, std::vector<std::string>(argv + 4, argv + argc), &error);
    if (!error.empty()) {
      std::fprintf(stderr, "storyart: %s\n", error.c_str());
      return 2;
    }
    return WriteSound(argv[2], tune);
  }
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: storyart OUTDIR | storyart blip FILE FROM TO SECONDS | storyart voice FILE PITCH N |\n"
                 "       storyart notes FILE BEAT_SECONDS NOTE...\n");
    return 2;
  }
  const std::string out = argv[1];
  for (const char* d : {"/bmp", "/voice", "/sound"}) mkdir((out + d).c_str(), 0755);
  bool ok = WriteFace(out + "/bmp/mina.png");
  const std::vector<uint8_t> v1 = Mp3(Voice(230.0, 5)), v2 = Mp3(Voice(250.0, 7));
  ok = ok && WriteFile(out + "/voice/Ko001.mp3", v1.data(), v1.size());
  ok = ok && WriteFile(out + "/voice/Ko002.mp3", v2.data(), v2.size());
  const std::vector<uint8_t> s1 = Wav(Blip(660, 990, 0.12)), s2 = Wav(Blip(660, 330, 0.15));
  ok = ok && WriteFile(out + "/sound/se001.wav", s1.data(), s1.size());
  ok = ok && WriteFile(out + "/sound/se002.wav", s2.data(), s2.size());
  if (!ok) {
    std::fprintf(stderr, "storyart: cannot write into %s\n", out.c_str());
    return 1;
  }
  return 0;
}
