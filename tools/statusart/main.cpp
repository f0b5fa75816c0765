// statusart OUTDIR: draws the demo game's pictures and sounds of the status and formation
// screens and the member menu into a game folder:
//   bmp/bg16d.png        the screens' 800 x 600 background
//   bmp/name.png         the members' name plates (256 x 256, at the places the screen cuts)
//   bmp/st_winm.png      the panel captions (256 x 256)
//   bmp/st_property.png  the element emblems, 64 x 64 cells, four to a row (256 x 128)
//   bmp/c01.png..c06.png the members' portraits (304 x 440, transparent around the figure)
//   bmp/form.png         the formation cell: its glow above, the cell below (128 x 128)
//   sound/se003.wav      a refusal buzz, the sounds of setting and removing a gem and of
//   sound/se103.wav      healing magic
//   sound/se104.wav
//   sound/ef108.wav
// Letters are drawn from a small built-in 5 x 7 font.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tools/common/png_write.h"
#include "tools/common/wav.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 22050;

// ---- Pictures ------------------------------------------------------------------------------

struct Picture {
  int w, h;
  std::vector<uint32_t> px;  // RGBA bytes in memory order (R lowest)
  Picture(int width, int height, uint32_t fill = 0) : w(width), h(height), px((size_t)width * height, fill) {}

  void Set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = c;
  }
  void Rect(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Set(x, y, c);
  }
  void Ellipse(float cx, float cy, float rx, float ry, uint32_t c) {
    for (int y = (int)(cy - ry) - 1; y <= (int)(cy + ry) + 1; ++y)
      for (int x = (int)(cx - rx) - 1; x <= (int)(cx + rx) + 1; ++x) {
        const float dx = ((float)x + 0.5f - cx) / rx, dy = ((float)y + 0.5f - cy) / ry;
        if (dx * dx + dy * dy <= 1.0f) Set(x, y, c);
      }
  }
  // A diamond with its corners at the middles of the rectangle's edges.
  void Diamond(int x0, int y0, int x1, int y1, uint32_t c) {
    const float cx = (float)(x0 + x1) / 2.0f, cy = (float)(y0 + y1) / 2.0f;
    const float hw = (float)(x1 - x0) / 2.0f, hh = (float)(y1 - y0) / 2.0f;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (std::fabs((float)x + 0.5f - cx) / hw + std::fabs((float)y + 0.5f - cy) / hh <= 1.0f) Set(x, y, c);
  }
  bool Write(const std::string& path) const {
    return tools_png::Write("statusart", path, w, h, PNG_FORMAT_RGBA, px.data());
  }
};

constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return (uint32_t)a << 24 | (uint32_t)b << 16 | (uint32_t)g << 8 | r;
}

// 5 x 7 capitals and a few signs; each row's five bits, the leftmost highest.
struct Glyph {
  char c;
  uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}}, {'M', {17, 27, 21, 21, 17, 17, 17}},
    {'N', {17, 25, 21, 19, 17, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}},
    {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'W', {17, 17, 17, 21, 21, 21, 10}}, {'Y', {17, 17, 10, 4, 4, 4, 4}},    {'.', {0, 0, 0, 0, 0, 12, 12}},
};

const Glyph* FindGlyph(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}

// Text with its top-left corner at (x, y), each font pixel `scale` pixels wide.
void Text(Picture& p, int x, int y, const char* text, int scale, uint32_t colour) {
  for (const char* s = text; *s; ++s, x += 6 * scale) {
    const Glyph* g = FindGlyph(*s);
    if (!g) continue;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g->rows[row] & (16 >> col)) p.Rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour);
  }
}

int TextWidth(const char* text, int scale) { return (int)std::strlen(text) * 6 * scale - scale; }

// A plate with a light edge and the text centred on it.
void Plate(Picture& p, int l, int t, int r, int b, uint32_t fill, const char* text, int scale, uint32_t ink) {
  p.Rect(l, t, r, b, Rgba(230, 230, 240));
  p.Rect(l + 2, t + 2, r - 2, b - 2, fill);
  Text(p, (l + r - TextWidth(text, scale)) / 2, (t + b - 7 * scale) / 2, text, scale, ink);
}

// The members' colours, by unit id 1 to 6.
constexpr uint32_t kMemberColours[7] = {0,
                                        Rgba(200, 60, 60),
                                        Rgba(60, 100, 210),
                                        Rgba(60, 170, 80),
                                        Rgba(230, 140, 40),
                                        Rgba(150, 80, 200),
                                        Rgba(40, 170, 170)};
const char* const kMemberNames[7] = {"", "REN", "MIO", "KAI", "SORA", "AKI", "YUNA"};

bool Background(const std::string& path) {
  Picture p(800, 600);
  for (int y = 0; y < 600; ++y) {
    const uint8_t v = (uint8_t)(24 + y * 40 / 600);
    p.Rect(0, y, 800, y + 1, Rgba((uint8_t)(v / 2), (uint8_t)(v * 3 / 4), v));
  }
  // A lattice of faint diagonal lines.
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if ((x + y) % 48 == 0 || (x - y + 960) % 48 == 0) p.Set(x, y, Rgba(40, 60, 90));
  return p.Write(path);
}

bool NamePlates(const std::string& path) {
  Picture p(256, 256);
  const int plates[7][4] = {{0, 0, 0, 0},      {0, 18, 64, 74},    {0, 96, 64, 152},  {80, 18, 228, 74},
                            {0, 178, 104, 234}, {80, 96, 228, 152}, {128, 178, 232, 234}};
  for (int id = 1; id <= 6; ++id)
    Plate(p, plates[id][0], plates[id][1], plates[id][2], plates[id][3], kMemberColours[id], kMemberNames[id], 2,
          Rgba(255, 255, 255));
  return p.Write(path);
}

bool Captions(const std::string& path) {
  Picture p(256, 256);
  struct {
    int l, t, r, b;
    const char* text;
    int scale;
  } const captions[] = {
      {0, 0, 68, 40, "STATUS", 1},     {0, 40, 180, 84, "VITALS", 3},  {98, 88, 194, 136, "GEMS", 3},
      {0, 198, 158, 238, "STATS", 3},  {0, 144, 96, 192, "ATTACK", 2}, {104, 144, 200, 192, "RESIST", 2},
      {0, 90, 80, 138, "EQUIP", 2},
  };
  for (const auto& c : captions) Plate(p, c.l, c.t, c.r, c.b, Rgba(40, 50, 110, 220), c.text, c.scale, Rgba(255, 230, 140));
  return p.Write(path);
}

bool Elements(const std::string& path) {
  Picture p(256, 128);
  // 0 none, 1 fire, 2 water, 3 wind, 4 earth, 5 light, 6 none again.
  const uint32_t colours[8] = {Rgba(140, 140, 140), Rgba(230, 70, 40),   Rgba(50, 110, 230), Rgba(70, 200, 110),
                               Rgba(160, 110, 60),  Rgba(250, 230, 110), Rgba(140, 140, 140), Rgba(140, 140, 140)};
  for (int e = 0; e < 8; ++e) {
    const float cx = 32.0f + 64.0f * (float)(e % 4), cy = 32.0f + 64.0f * (float)(e / 4);
    p.Ellipse(cx, cy, 28, 28, Rgba(240, 240, 240));
    p.Ellipse(cx, cy, 24, 24, colours[e]);
    p.Ellipse(cx - 6, cy - 8, 7, 5, Rgba(255, 255, 255, 160));
  }
  return p.Write(path);
}

bool Portrait(const std::string& path, int id) {
  Picture p(304, 440);
  const uint32_t c = kMemberColours[id];
  const uint32_t skin = Rgba(250, 220, 200), hair = Rgba(50, 40, 60), eye = Rgba(30, 30, 50);
  p.Ellipse(152, 420, 130, 120, c);               // shoulders
  p.Rect(134, 250, 170, 310, skin);               // neck
  p.Ellipse(152, 170, 95, 110, hair);             // hair behind
  p.Ellipse(152, 185, 75, 90, skin);              // face
  p.Ellipse(152, 110, 88, 40, hair);              // fringe
  p.Ellipse(124, 190, 10, 13, eye);
  p.Ellipse(180, 190, 10, 13, eye);
  p.Ellipse(152, 240, 14, 5, Rgba(200, 80, 90));  // mouth
  return p.Write(path);
}

bool Form(const std::string& path) {
  Picture p(128, 128);
  // Upper half (rows 0 to 61): the glow, brighter at the rim.
  p.Diamond(0, 0, 128, 62, Rgba(255, 255, 200, 200));
  p.Diamond(12, 6, 116, 56, Rgba(255, 255, 200, 90));
  // Lower half (rows 62 to 127): the cell with a rim and a two-pixel edge below.
  p.Diamond(0, 62, 128, 128, Rgba(30, 40, 60));
  p.Diamond(0, 62, 128, 126, Rgba(170, 180, 210));
  p.Diamond(6, 65, 122, 123, Rgba(80, 100, 150));
  return p.Write(path);
}

// ---- Sounds --------------------------------------------------------------------------------

std::vector<uint8_t> Wav(const std::vector<int16_t>& mono) { return tools_wav::Bytes(mono, 1, kRate); }

// Tones one after another: {frequency, seconds} each, square (buzz) or sine, fading out.
std::vector<int16_t> Tones(const std::vector<std::pair<double, double>>& notes, bool square) {
  std::vector<int16_t> s;
  for (const auto& [hz, seconds] : notes) {
    const size_t n = (size_t)(seconds * kRate);
    for (size_t i = 0; i < n; ++i) {
      const double t = (double)i / kRate;
      const double wave = std::sin(2 * kPi * hz * t);
      const double v = square ? (wave >= 0 ? 0.5 : -0.5) : wave;
      const double envelope = std::min(1.0, (double)i / 200.0) * (1.0 - (double)i / (double)n);
      s.push_back((int16_t)(8000.0 * envelope * v));
    }
  }
  return s;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: statusart OUTDIR\n");
    return 2;
  }
  const std::string out = argv[1];
  for (const char* d : {"/bmp", "/sound"}) mkdir((out + d).c_str(), 0755);
  bool ok = Background(out + "/bmp/bg16d.png") && NamePlates(out + "/bmp/name.png") &&
            Captions(out + "/bmp/st_winm.png") && Elements(out + "/bmp/st_property.png") && Form(out + "/bmp/form.png");
  for (int id = 1; id <= 6 && ok; ++id) {
    char name[32];
    std::snprintf(name, sizeof name, "/bmp/c%02d.png", id);
    ok = Portrait(out + name, id);
  }
  ok = ok && WriteFile(out + "/sound/se003.wav", Wav(Tones({{110, 0.12}, {90, 0.12}}, true))) &&
       WriteFile(out + "/sound/se103.wav", Wav(Tones({{880, 0.06}, {1320, 0.12}}, false))) &&
       WriteFile(out + "/sound/se104.wav", Wav(Tones({{1320, 0.06}, {660, 0.12}}, false))) &&
       WriteFile(out + "/sound/ef108.wav", Wav(Tones({{523, 0.08}, {659, 0.08}, {784, 0.08}, {1047, 0.2}}, false)));
  if (!ok) std::fprintf(stderr, "statusart: could not write everything into %s\n", out.c_str());
  return ok ? 0 : 1;
}
