// titledata: builds the title's data files from JSON, and draws the demo game's title pictures.
//
//   titledata layout SOURCE.json OUT.dat   the title screen's layout records
//   titledata names SOURCE.json OUT.dat    "tiName.dat": the gallery and scene-recall names
//   titledata flags SOURCE.json OUT.dat    a title flags file (save slot 99)
//   titledata art FOLDER                   the demo's title, gallery, staff-roll and map pictures
//                                          into FOLDER (the picture folder "bmp") and FOLDER/title
//
// layout: an array of records; every field may be left out (the default in brackets):
//   {"pictures": ["menu", "menu", "menu"]  state 0, 1, 2 picture under bmp\title ["*"]
//    "count": [A, B] [1, 1], "max": N [A x B], "order": 1 [1],
//    "cell": [W, H], "step": [x, y] [W, H], "origin": [x, y] [0, 0],
//    "source": [[x, y], [x, y], [x, y]] [0, 0 each],
//    "script": "title" ["*"], "label": "go" ["*"], "click": ID [-1], "right": ID [-1],
//    "gate": [wanted state, first flag index] [-1, -1]}
// names: an array of texts (UTF-8 in the description, Shift-JIS in the file).
// flags: {"gallery": [a, b], "scenes": [c, d], "states": [bytes...]}.
#include <png.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/win32/mbcs.h"
#include "script/title_layout.h"
#include "tools/common/png_write.h"

namespace {

using json = nlohmann::json;

int Usage() {
  std::fprintf(stderr,
               "usage: titledata layout SOURCE.json OUT.dat\n"
               "       titledata names SOURCE.json OUT.dat\n"
               "       titledata flags SOURCE.json OUT.dat\n"
               "       titledata art FOLDER\n");
  return 2;
}

bool ReadJson(const char* path, json* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "titledata: cannot read %s\n", path);
    return false;
  }
  try {
    *out = json::parse(in);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "titledata: %s: %s\n", path, e.what());
    return false;
  }
  return true;
}

bool WriteBytes(const char* path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  if (!out) std::fprintf(stderr, "titledata: cannot write %s\n", path);
  return (bool)out;
}

std::string Sjis(const std::string& utf8) {
  std::string out;
  return Win32_Utf8ToCp932(utf8, &out) ? out : utf8;
}

int32_t Int(const json& j, const char* key, int index, int32_t def) {
  if (!j.contains(key)) return def;
  const json& v = j[key];
  if (index < 0) return v.get<int32_t>();
  return (int)v.size() > index ? v[index].get<int32_t>() : def;
}

bool BuildLayout(const json& src, std::vector<uint8_t>* out) {
  if (!src.is_array()) return false;
  for (const json& j : src) {
    TitleLayoutRecord r;
    for (int s = 0; s < kTitleStates; ++s)
      r.picture[s] = j.contains("pictures") && (int)j["pictures"].size() > s ? Sjis(j["pictures"][s].get<std::string>()) : "*";
    r.countA = Int(j, "count", 0, 1);
    r.countB = Int(j, "count", 1, 1);
    r.maximum = Int(j, "max", -1, r.countA * r.countB);
    r.order = Int(j, "order", -1, 1);
    r.cellWidth = Int(j, "cell", 0, 0);
    r.cellHeight = Int(j, "cell", 1, 0);
    r.stepX = Int(j, "step", 0, r.cellWidth);
    r.stepY = Int(j, "step", 1, r.cellHeight);
    r.originX = Int(j, "origin", 0, 0);
    r.originY = Int(j, "origin", 1, 0);
    for (int s = 0; s < kTitleStates; ++s) {
      if (j.contains("source") && (int)j["source"].size() > s) {
        r.sourceX[s] = j["source"][s][0].get<int32_t>();
        r.sourceY[s] = j["source"][s][1].get<int32_t>();
      }
    }
    r.script = Sjis(j.value("script", std::string("*")));
    r.label = Sjis(j.value("label", std::string("*")));
    r.clickId = Int(j, "click", -1, -1);
    r.rightId = Int(j, "right", -1, -1);
    r.wantedState = Int(j, "gate", 0, -1);
    r.flagIndex = Int(j, "gate", 1, -1);
    TitleLayout_Append(r, out);
  }
  return true;
}

// ---- Pictures -------------------------------------------------------------------------------

// RGBA bytes in memory order (little-endian words 0xAABBGGRR).
uint32_t Rgba(int r, int g, int b, int a = 255) {
  return (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16 | (uint32_t)a << 24;
}

// A 5x7 font of the capitals, digits and a few signs, one row of 5 bits per line.
const char* Glyph(char c) {
  switch (c) {
    case 'A': return "\x0E\x11\x11\x1F\x11\x11\x11";
    case 'B': return "\x1E\x11\x11\x1E\x11\x11\x1E";
    case 'C': return "\x0E\x11\x10\x10\x10\x11\x0E";
    case 'D': return "\x1E\x11\x11\x11\x11\x11\x1E";
    case 'E': return "\x1F\x10\x10\x1E\x10\x10\x1F";
    case 'F': return "\x1F\x10\x10\x1E\x10\x10\x10";
    case 'G': return "\x0E\x11\x10\x17\x11\x11\x0F";
    case 'H': return "\x11\x11\x11\x1F\x11\x11\x11";
    case 'I': return "\x0E\x04\x04\x04\x04\x04\x0E";
    case 'K': return "\x11\x12\x14\x18\x14\x12\x11";
    case 'L': return "\x10\x10\x10\x10\x10\x10\x1F";
    case 'M': return "\x11\x1B\x15\x15\x11\x11\x11";
    case 'N': return "\x11\x19\x15\x13\x11\x11\x11";
    case 'O': return "\x0E\x11\x11\x11\x11\x11\x0E";
    case 'P': return "\x1E\x11\x11\x1E\x10\x10\x10";
    case 'R': return "\x1E\x11\x11\x1E\x14\x12\x11";
    case 'S': return "\x0F\x10\x10\x0E\x01\x01\x1E";
    case 'T': return "\x1F\x04\x04\x04\x04\x04\x04";
    case 'U': return "\x11\x11\x11\x11\x11\x11\x0E";
    case 'V': return "\x11\x11\x11\x11\x11\x0A\x04";
    case 'W': return "\x11\x11\x11\x15\x15\x15\x0A";
    case 'X': return "\x11\x11\x0A\x04\x0A\x11\x11";
    case 'Y': return "\x11\x11\x0A\x04\x04\x04\x04";
    case '0': return "\x0E\x11\x13\x15\x19\x11\x0E";
    case '1': return "\x04\x0C\x04\x04\x04\x04\x0E";
    case '2': return "\x0E\x11\x01\x02\x04\x08\x1F";
    case '3': return "\x1F\x02\x04\x02\x01\x11\x0E";
    case '4': return "\x02\x06\x0A\x12\x1F\x02\x02";
    case '5': return "\x1F\x10\x1E\x01\x01\x11\x0E";
    case '6': return "\x06\x08\x10\x1E\x11\x11\x0E";
    case '7': return "\x1F\x01\x02\x04\x08\x08\x08";
    case '8': return "\x0E\x11\x11\x0E\x11\x11\x0E";
    case '9': return "\x0E\x11\x11\x0F\x01\x02\x0C";
    default: return nullptr;
  }
}

class Picture {
 public:
  Picture(int w, int h, uint32_t fill = 0) : w_(w), h_(h), px_((size_t)w * h, fill) {}
  void Fill(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = std::max(y0, 0); y < std::min(y1, h_); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, w_); ++x) px_[(size_t)y * w_ + x] = c;
  }
  void Frame(int x0, int y0, int x1, int y1, int t, uint32_t c) {
    Fill(x0, y0, x1, y0 + t, c);
    Fill(x0, y1 - t, x1, y1, c);
    Fill(x0, y0, x0 + t, y1, c);
    Fill(x1 - t, y0, x1, y1, c);
  }
  // Text in the 5x7 font at `scale` pixels per dot; the width it takes.
  int Text(int x, int y, const std::string& s, int scale, uint32_t c) {
    int at = x;
    for (char ch : s) {
      if (const char* g = Glyph(ch)) {
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (g[row] & (0x10 >> col)) Fill(at + col * scale, y + row * scale, at + (col + 1) * scale, y + (row + 1) * scale, c);
      }
      at += 6 * scale;
    }
    return at - x;
  }
  static int TextWidth(const std::string& s, int scale) { return (int)s.size() * 6 * scale - scale; }
  void Gradient(uint32_t top, uint32_t bottom) {
    for (int y = 0; y < h_; ++y) {
      uint32_t c = 0;
      for (int k = 0; k < 4; ++k) {
        const int a = (int)((top >> (8 * k)) & 0xFF), b = (int)((bottom >> (8 * k)) & 0xFF);
        c |= (uint32_t)(a + (b - a) * y / std::max(h_ - 1, 1)) << (8 * k);
      }
      Fill(0, y, w_, y + 1, c);
    }
  }
  bool Write(const std::string& path) const {
    return tools_png::Write("titledata", path, w_, h_, PNG_FORMAT_RGBA, px_.data());
  }

 private:
  int w_, h_;
  std::vector<uint32_t> px_;
};

// The demo's pictures. The title's main buttons are one sheet: a row per button (200 x 40),
// columns normal, hover and pressed.
bool DrawArt(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder + "/title", ec);
  bool ok = true;
  const uint32_t white = Rgba(255, 255, 255), ink = Rgba(30, 30, 60);

  Picture back(800, 600);
  back.Gradient(Rgba(20, 30, 90), Rgba(120, 60, 140));
  for (int i = 0; i < 12; ++i) back.Fill(60 * i + 20, 420 + (i % 3) * 20, 60 * i + 50, 600, Rgba(40, 20, 70));
  const std::string logo = "KARVO 2";
  back.Text((800 - Picture::TextWidth(logo, 10)) / 2, 80, logo, 10, Rgba(250, 230, 160));
  ok &= back.Write(folder + "/title/back.png");

  const char* mainLabels[] = {"START", "LOAD", "GALLERY", "STAFF", "MAP", "EXIT"};
  Picture menu(600, 240);
  const uint32_t faces[3] = {Rgba(230, 230, 240, 220), Rgba(255, 220, 120, 240), Rgba(255, 160, 80, 255)};
  for (int row = 0; row < 6; ++row)
    for (int s = 0; s < 3; ++s) {
      const int x = 200 * s, y = 40 * row;
      menu.Fill(x + 2, y + 2, x + 198, y + 38, faces[s]);
      menu.Frame(x + 2, y + 2, x + 198, y + 38, 2, ink);
      menu.Text(x + (200 - Picture::TextWidth(mainLabels[row], 3)) / 2, y + 9, mainLabels[row], 3, ink);
    }
  ok &= menu.Write(folder + "/title/menu.png");

  Picture backButton(360, 40);
  for (int s = 0; s < 3; ++s) {
    backButton.Fill(120 * s + 2, 2, 120 * s + 118, 38, faces[s]);
    backButton.Frame(120 * s + 2, 2, 120 * s + 118, 38, 2, ink);
    backButton.Text(120 * s + (120 - Picture::TextWidth("BACK", 3)) / 2, 9, "BACK", 3, ink);
  }
  ok &= backButton.Write(folder + "/title/back_button.png");

  // Thumbnails: column 0 the picture, column 1 the scene; rows normal, hover, pressed (the
  // source moves with the button's place in its grid, so entries lie as they do on the screen).
  Picture thumbs(320, 360);
  const char* thumbLabels[] = {"CG 1", "SCENE 1"};
  const uint32_t thumbFaces[2] = {Rgba(90, 160, 220), Rgba(120, 200, 120)};
  for (int col = 0; col < 2; ++col)
    for (int s = 0; s < 3; ++s) {
      const int x = 160 * col, y = 120 * s;
      thumbs.Fill(x + 4, y + 4, x + 156, y + 116, thumbFaces[col]);
      thumbs.Frame(x + 4, y + 4, x + 156, y + 116, s == 0 ? 2 : 5, s == 0 ? ink : faces[2]);
      thumbs.Text(x + (160 - Picture::TextWidth(thumbLabels[col], 3)) / 2, y + 50, thumbLabels[col], 3, white);
    }
  ok &= thumbs.Write(folder + "/title/thumbs.png");

  Picture cg(800, 600);
  cg.Gradient(Rgba(40, 90, 160), Rgba(200, 220, 255));
  cg.Fill(0, 420, 800, 600, Rgba(60, 120, 60));
  cg.Fill(520, 80, 620, 180, Rgba(255, 240, 180));
  cg.Text(60, 60, "CG 1", 8, white);
  ok &= cg.Write(folder + "/cg01.png");

  // Staff roll: ten pictures of twelve 432 x 40 rows; row n (from 1) reads "ROLE n" or "NAME n".
  for (int k = 0; k < 10; ++k) {
    Picture roll(432, 480);
    for (int r = 0; r < 12; ++r) {
      const int n = 12 * k + r + 1;
      const std::string text = (n % 2 ? "ROLE " : "NAME ") + std::to_string(n);
      roll.Text((432 - Picture::TextWidth(text, 3)) / 2, 40 * r + 10, text, 3, n % 2 ? Rgba(255, 220, 140) : white);
    }
    char name[64];
    std::snprintf(name, sizeof name, "/staffroll%02d.png", k + 1);
    ok &= roll.Write(folder + name);
  }
  Picture rise(800, 300);
  rise.Gradient(Rgba(10, 10, 40), Rgba(200, 120, 60));
  rise.Text((800 - Picture::TextWidth("THE END", 8)) / 2, 120, "THE END", 8, white);
  ok &= rise.Write(folder + "/v609a.png");

  // The map selection's mornings and afternoons.
  const char* maps[2] = {"/sc_am.png", "/sc_pm.png"};
  const uint32_t skies[2][2] = {{Rgba(150, 200, 240), Rgba(90, 170, 90)}, {Rgba(240, 170, 100), Rgba(120, 110, 60)}};
  for (int m = 0; m < 2; ++m) {
    Picture map(800, 600);
    map.Gradient(skies[m][0], skies[m][1]);
    map.Fill(0, 300, 800, 330, Rgba(170, 150, 110));
    map.Fill(380, 0, 410, 600, Rgba(170, 150, 110));
    map.Text(40, 40, m ? "AFTERNOON" : "MORNING", 4, white);
    ok &= map.Write(folder + maps[m]);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if (command == "art") return DrawArt(argv[2]) ? 0 : 1;
  if (argc < 4) return Usage();
  json src;
  if (!ReadJson(argv[2], &src)) return 1;
  std::vector<uint8_t> bytes;
  try {
    if (command == "layout") {
      if (!BuildLayout(src, &bytes)) {
        std::fprintf(stderr, "titledata: %s: not an array of records\n", argv[2]);
        return 1;
      }
    } else if (command == "names") {
      for (const json& n : src) TitleNames_Append(Sjis(n.get<std::string>()), &bytes);
    } else if (command == "flags") {
      bytes.push_back((uint8_t)src["gallery"][0].get<int>());
      bytes.push_back((uint8_t)src["gallery"][1].get<int>());
      bytes.push_back((uint8_t)src["scenes"][0].get<int>());
      bytes.push_back((uint8_t)src["scenes"][1].get<int>());
      for (const json& s : src["states"]) bytes.push_back((uint8_t)s.get<int>());
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "titledata: %s: %s\n", argv[2], e.what());
    return 1;
  }
  return WriteBytes(argv[3], bytes) ? 0 : 1;
}
