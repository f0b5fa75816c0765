// sprite: builds sprite files ("QJA2" ... "QJX5") from a readable JSON description, with the
// pictures they name, and dumps a sprite file back to that description.
//
//   sprite build DESCRIPTION.json OUT.qja   (pictures are written beside OUT)
//   sprite dump FILE.qja [OUT.json]         (without OUT.json the text goes to standard output)
//   sprite extras-build DESCRIPTION.json OUT.dat   extra-sprite databases ("FldSprite.dat",
//   sprite extras-dump FILE.dat [OUT.json]         "BtBBExtra.dat")
//
// Description:
//   {
//     "magic": "QJX5",                 one of QJA2 QJA3 QJA4 QJA5 QJX0 QJX3 QJX4 QJX5
//     "sections": ["animations", "extras", "parts", "points", "textures"],
//                                      version 3 only: the order of the sections in the file
//     "pages": 4,
//     "textures": [{"name": "body.png", "blend": 0}],
//     "points": [[[10, -20], [3, 4]], []],       per page, pixels (versions 1 to 3)
//     "parts": [{"texture": 0, "page": 0, "source": [x, y, w, h], "offset": [x, y]}],
//     "extras": [{"page": 0, "part": 1, "rotation": [0, 0, 0.5], "scale": [1, 1, 1]}],
//     "animations": [{"label": "walk", "script": "S100P0-3"}],
//     "pictures": [{"name": "body.png", "size": [64, 64], "alpha": true, "fill": "00000000",
//                   "rects": [{"rect": [0, 0, 32, 48], "color": "FF20C040"}]}]
//   }
// Extra-sprite database description (records in file order; at most 8 links, 0 = none, a
// negative link names a record of the second database):
//   {"records": [{"id": 10, "name": "ch\\hero.qjx", "links": [20, 30]},
//                {"id": 20, "name": "*group", "links": [40]}]}
// Texts are UTF-8 in the description and Shift-JIS in the file; a text that is not Shift-JIS
// is dumped as "label_hex" / "script_hex" / "name_hex" with its bytes in hexadecimal. Colours
// are ARGB in hexadecimal. Files are read and written through the game's own file layer and
// sprite file reader and writer.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/file.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/memory.h"
#include "sprite/bill_extra_file.h"
#include "sprite/sprite_file.h"

namespace {

using json = nlohmann::ordered_json;

// Indexed by section number: FromJson turns each name in "sections" into its index here and stores
// it in the layout's order, so the n-th entry of "sections" gives the section written n-th.
const char* const kSectionNames[SPRITE_SECTION_COUNT] = {"textures", "points", "parts", "extras", "animations"};

// Exit status 2 sets a wrong command line apart from the status 1 that the commands return when a
// file or description fails.
int Usage() {
  std::fprintf(stderr,
               "usage: sprite build DESCRIPTION.json OUT.qja\n"
               "       sprite dump FILE.qja [OUT.json]\n"
               "       sprite extras-build DESCRIPTION.json OUT.dat\n"
               "       sprite extras-dump FILE.dat [OUT.json]\n");
  return 2;
}

// Every file path passes through here before it reaches the file layer. If the absolute form
// cannot be made, the path is used as given rather than failing.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.string();
}

// The file layer returns a buffer and its size. The bytes are copied into the vector so the buffer
// can be released with LocalFree before returning.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  uint32_t size = 0;
  void* buffer = LoadFile(Absolute(path).c_str(), &size, 0);
  if (!buffer) return false;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  bytes->assign(p, p + size);
  LocalFree(buffer);
  return true;
}

// The size is narrowed to 32 bits for the file layer.
bool WriteWhole(const std::string& path, const void* data, size_t size) {
  return SaveFile(Absolute(path).c_str(), data, (uint32_t)size);
}

// Raised by the description helpers. Build and ExtrasBuild catch it as std::exception, together
// with the JSON library's parse and type errors, and print its text after the input path.
struct Failure : std::exception {
  explicit Failure(std::string w) : why(std::move(w)) {}
  const char* what() const noexcept override { return why.c_str(); }
  std::string why;
};

// Two lowercase digits per byte, high nibble first: the bytes 0x01 0xFF give "01ff". Unhex reads
// this form back.
std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// An odd length is refused before any pair is read. Each pair is then parsed in base 16 into one
// byte.
std::string Unhex(const std::string& hex) {
  if (hex.size() % 2) throw Failure("odd hexadecimal text: " + hex);
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) out += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
  return out;
}

// A Shift-JIS text of the file as a JSON member: key, or key_hex when it is not convertible.
void PutText(json& j, const char* key, const std::string& sjis) {
  std::string utf8;
  if (Win32_Cp932ToUtf8(sjis, &utf8) && json::accept(json(utf8).dump()))
    j[key] = utf8;
  else
    j[std::string(key) + "_hex"] = Hex(sjis);
}

// When both forms are present, key_hex is used and the plain key is ignored. With neither present,
// it throws. A UTF-8 text with no Shift-JIS form also throws instead of being stored changed.
std::string GetText(const json& j, const char* key) {
  std::string hexKey = std::string(key) + "_hex";
  if (j.contains(hexKey)) return Unhex(j.at(hexKey).get<std::string>());
  if (!j.contains(key)) throw Failure(std::string("missing \"") + key + "\"");
  std::string utf8 = j.at(key).get<std::string>(), sjis;
  if (!Win32_Utf8ToCp932(utf8, &sjis)) throw Failure("text has no Shift-JIS form: " + utf8);
  return sjis;
}

// The value is plain hexadecimal ARGB without a prefix: "FF20C040" gives 0xFF20C040, whose top
// byte 0xFF is the alpha. A missing key gives the fallback.
uint32_t Colour(const json& j, const char* key, uint32_t fallback) {
  if (!j.contains(key)) return fallback;
  return (uint32_t)std::stoul(j.at(key).get<std::string>(), nullptr, 16);
}

// x goes in the low 16 bits and y in the high 16 bits, each cut to a signed 16-bit value first.
// For example, (10, -20) packs as 0x000A | 0xFFEC << 16 = 0xFFEC000A.
uint32_t PackPoint(int x, int y) { return (uint32_t)(uint16_t)(int16_t)x | ((uint32_t)(uint16_t)(int16_t)y << 16); }

// Draws a test picture: the whole area is set to "fill" (default transparent black), then each
// rect is painted in list order, so later rects cover earlier ones.
void WritePicture(const json& pic, const std::filesystem::path& folder) {
  std::string name = pic.at("name").get<std::string>();
  int w = pic.at("size").at(0).get<int>(), h = pic.at("size").at(1).get<int>();
  // This bound keeps w * h * 4 well inside size_t and rejects empty or negative sizes before any
  // buffer is allocated.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) throw Failure("picture size out of range: " + name);
  bool alpha = pic.value("alpha", true);
  std::vector<uint32_t> px((size_t)w * h, Colour(pic, "fill", 0));
  if (pic.contains("rects"))
    for (const json& r : pic.at("rects")) {
      int x0 = r.at("rect").at(0).get<int>(), y0 = r.at("rect").at(1).get<int>();
      int x1 = x0 + r.at("rect").at(2).get<int>(), y1 = y0 + r.at("rect").at(3).get<int>();
      uint32_t c = Colour(r, "color", 0xFFFFFFFF);
      // Rects are clipped to the picture. A rect lying wholly outside, or with a zero or negative
      // width or height, paints nothing.
      for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(w, x1); ++x) px[(size_t)y * w + x] = c;
    }
  // libpng's simplified writer takes R, G, B, A bytes.
  std::vector<uint8_t> rgba((size_t)w * h * 4);
  // ARGB words are split into R, G, B, A bytes: 0xFF20C040 becomes 20 C0 40 FF.
  for (size_t i = 0; i < px.size(); ++i) {
    rgba[i * 4 + 0] = (uint8_t)(px[i] >> 16);
    rgba[i * 4 + 1] = (uint8_t)(px[i] >> 8);
    rgba[i * 4 + 2] = (uint8_t)px[i];
    rgba[i * 4 + 3] = (uint8_t)(px[i] >> 24);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)w;
  image.height = (png_uint_32)h;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<uint8_t> rows;
  const void* pixels = rgba.data();
  // Without alpha, libpng's RGB format expects three bytes per pixel, so the first three bytes of
  // each RGBA group are packed into a separate buffer.
  if (!alpha) {
    rows.resize((size_t)w * h * 3);
    for (size_t i = 0; i < px.size(); ++i) std::memcpy(&rows[i * 3], &rgba[i * 4], 3);
    pixels = rows.data();
  }
  std::string path = (folder / name).string();
  // A row stride of 0 lets libpng take the rows as tightly packed, which matches both buffers
  // above.
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr))
    throw Failure("cannot write picture " + path + ": " + image.message);
}

// Checks the magic, then fills each list from its JSON array in order. Any absent array leaves
// that list empty.
SpriteFileData FromJson(const json& j, SpriteFileLayout* layout) {
  SpriteFileData d;
  std::string magic = j.at("magic").get<std::string>();
  if (magic.size() != 4) throw Failure("magic must have four letters");
  // The magic gives both the version and the 3D flag. A negative version means the magic is not
  // one the reader knows.
  d.version = SpriteFile_MagicVersion(magic.data(), &d.is3D);
  if (d.version < 0) throw Failure("unknown magic " + magic);
  d.pageCount = j.value("pages", 0);
  // Without "sections", the layout's order is left as constructed.
  if (j.contains("sections")) {
    const json& s = j.at("sections");
    if (s.size() != SPRITE_SECTION_COUNT) throw Failure("\"sections\" must name all five sections");
    for (int i = 0; i < SPRITE_SECTION_COUNT; ++i) {
      std::string n = s.at((size_t)i).get<std::string>();
      int k = 0;
      while (k < SPRITE_SECTION_COUNT && n != kSectionNames[k]) ++k;
      if (k == SPRITE_SECTION_COUNT) throw Failure("unknown section " + n);
      layout->order[i] = k;
    }
  }
  if (j.contains("textures"))
    for (const json& t : j.at("textures")) d.textures.push_back({GetText(t, "name"), t.value("blend", 0)});
  if (j.contains("points"))
    for (const json& page : j.at("points")) {
      std::vector<uint32_t> pts;
      for (const json& pt : page) pts.push_back(PackPoint(pt.at(0).get<int>(), pt.at(1).get<int>()));
      d.points.push_back(pts);
    }
  // Each number is narrowed by a cast, so values outside 16 bits wrap instead of being refused.
  if (j.contains("parts"))
    for (const json& p : j.at("parts")) {
      SpritePartRecord r{};
      r.texture = (uint16_t)p.at("texture").get<int>();
      r.page = (uint16_t)p.at("page").get<int>();
      r.sourceX = (int16_t)p.at("source").at(0).get<int>();
      r.sourceY = (int16_t)p.at("source").at(1).get<int>();
      r.width = (int16_t)p.at("source").at(2).get<int>();
      r.height = (int16_t)p.at("source").at(3).get<int>();
      r.offsetX = (int16_t)p.at("offset").at(0).get<int>();
      r.offsetY = (int16_t)p.at("offset").at(1).get<int>();
      d.parts.push_back(r);
    }
  if (j.contains("extras"))
    for (const json& e : j.at("extras")) {
      SpritePartExtra x{};
      x.page = (uint16_t)e.at("page").get<int>();
      x.part = (uint16_t)e.at("part").get<int>();
      // Rotation and scale are all or nothing per record: without "rotation" every axis is 0, and
      // without "scale" every axis is 1.
      for (int k = 0; k < 3; ++k) {
        x.rotation[k] = e.contains("rotation") ? e.at("rotation").at(k).get<float>() : 0.0f;
        x.scale[k] = e.contains("scale") ? e.at("scale").at(k).get<float>() : 1.0f;
      }
      d.extras.push_back(x);
    }
  if (j.contains("animations"))
    for (const json& a : j.at("animations")) {
      SpriteAnimeRecord r{};
      r.label = GetText(a, "label");
      r.script = GetText(a, "script");
      d.animes.push_back(r);
    }
  return d;
}

// Writes only the members this version holds: points when the version is above 0, and extras only
// for version 3. The magic is taken from the file's own four bytes.
json ToJson(const SpriteFileData& d) {
  json j;
  j["magic"] = std::string(d.magic, 4);
  j["pages"] = d.pageCount;
  j["textures"] = json::array();
  for (const SpriteTextureRecord& t : d.textures) {
    json r;
    PutText(r, "name", t.name);
    r["blend"] = t.blendLevel;
    j["textures"].push_back(r);
  }
  if (d.version > 0) {
    j["points"] = json::array();
    for (const std::vector<uint32_t>& page : d.points) {
      json pts = json::array();
      // Undoes PackPoint: 0xFFEC000A gives [10, -20].
      for (uint32_t p : page) pts.push_back({(int16_t)(p & 0xFFFF), (int16_t)(p >> 16)});
      j["points"].push_back(pts);
    }
  }
  j["parts"] = json::array();
  for (const SpritePartRecord& r : d.parts)
    j["parts"].push_back({{"texture", r.texture},
                          {"page", r.page},
                          {"source", {r.sourceX, r.sourceY, r.width, r.height}},
                          {"offset", {r.offsetX, r.offsetY}}});
  if (d.version == 3) {
    j["extras"] = json::array();
    for (const SpritePartExtra& e : d.extras)
      j["extras"].push_back({{"page", e.page},
                             {"part", e.part},
                             {"rotation", {e.rotation[0], e.rotation[1], e.rotation[2]}},
                             {"scale", {e.scale[0], e.scale[1], e.scale[2]}}});
  }
  j["animations"] = json::array();
  for (const SpriteAnimeRecord& a : d.animes) {
    json r;
    PutText(r, "label", a.label);
    PutText(r, "script", a.script);
    j["animations"].push_back(r);
  }
  return j;
}

// The sprite file is written before any picture. A picture that fails still returns 1, but the
// sprite file stays written.
int Build(const std::string& in, const std::string& out) {
  std::vector<uint8_t> text;
  if (!ReadWhole(in, &text)) {
    std::fprintf(stderr, "sprite: cannot read %s\n", in.c_str());
    return 1;
  }
  try {
    json j = json::parse(text.begin(), text.end());
    SpriteFileLayout layout;
    SpriteFileData d = FromJson(j, &layout);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!SpriteFile_Write(d, layout, &bytes, &error)) throw Failure(error);
    if (!WriteWhole(out, bytes.data(), bytes.size())) throw Failure("cannot write " + out);
    // Pictures go into the folder of the absolute output path, so a bare output name places them
    // in the working folder.
    std::filesystem::path folder = std::filesystem::path(Absolute(out)).parent_path();
    if (j.contains("pictures"))
      for (const json& pic : j.at("pictures")) WritePicture(pic, folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sprite: %s: %s\n", in.c_str(), e.what());
    return 1;
  }
  return 0;
}

int Dump(const std::string& in, const char* out) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(in, &bytes)) {
    std::fprintf(stderr, "sprite: cannot read %s\n", in.c_str());
    return 1;
  }
  SpriteFileData d;
  // SPRITE_READ_EXTRAS is passed so that the extras ToJson writes for version 3 are read as well.
  if (!SpriteFile_Read(bytes.data(), bytes.size(), SPRITE_READ_EXTRAS, &d)) {
    std::fprintf(stderr, "sprite: %s: not a valid sprite file\n", in.c_str());
    return 1;
  }
  // Indented by two spaces and ended with a newline.
  std::string textOut = ToJson(d).dump(2) + "\n";
  if (!out) {
    std::fwrite(textOut.data(), 1, textOut.size(), stdout);
    return 0;
  }
  if (!WriteWhole(out, textOut.data(), textOut.size())) {
    std::fprintf(stderr, "sprite: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

// A null out path means standard output, which cannot fail here.
bool WriteText(const char* out, const std::string& text) {
  if (!out) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return true;
  }
  if (WriteWhole(out, text.data(), text.size())) return true;
  std::fprintf(stderr, "sprite: cannot write %s\n", out);
  return false;
}

int ExtrasBuild(const std::string& in, const std::string& out) {
  std::vector<uint8_t> text;
  if (!ReadWhole(in, &text)) {
    std::fprintf(stderr, "sprite: cannot read %s\n", in.c_str());
    return 1;
  }
  try {
    json j = json::parse(text.begin(), text.end());
    std::vector<BillExtraRecord> records;
    for (const json& r : j.at("records")) {
      std::vector<int32_t> links;
      if (r.contains("links"))
        for (const json& l : r.at("links")) links.push_back(l.get<int32_t>());
      BillExtraRecord rec;
      // A record may leave the name out entirely. It is then made with an empty name instead of
      // making GetText throw.
      const std::string name = r.contains("name") || r.contains("name_hex") ? GetText(r, "name") : std::string();
      if (!BillExtraFile_MakeRecord(r.at("id").get<int32_t>(), name, links, &rec))
        throw Failure("record " + std::to_string(records.size()) + ": a name of at most 27 bytes and at most 8 links");
      records.push_back(rec);
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!BillExtraFile_Write(records, &bytes, &error)) throw Failure(error);
    if (!WriteWhole(out, bytes.data(), bytes.size())) throw Failure("cannot write " + out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sprite: %s: %s\n", in.c_str(), e.what());
    return 1;
  }
  return 0;
}

int ExtrasDump(const std::string& in, const char* out) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(in, &bytes)) {
    std::fprintf(stderr, "sprite: cannot read %s\n", in.c_str());
    return 1;
  }
  std::vector<BillExtraRecord> records;
  BillExtraFile_Read(bytes.data(), bytes.size(), &records);
  json j;
  j["records"] = json::array();
  for (const BillExtraRecord& r : records) {
    json e;
    e["id"] = r.id;
    PutText(e, "name", r.name);
    // Trailing zero links are dropped: 20 30 0 0 0 0 0 0 is dumped as [20, 30]. A zero between
    // links is kept, so building the dump gives the same slots back.
    int used = kBillExtraLinkCount;
    while (used > 0 && r.links[used - 1] == 0) --used;
    e["links"] = json::array();
    for (int k = 0; k < used; ++k) e["links"].push_back(r.links[k]);
    j["records"].push_back(e);
  }
  return WriteText(out, j.dump(2) + "\n") ? 0 : 1;
}

}  // namespace

// Each command needs its exact argument count. Any other count, or an unknown command, prints the
// usage and returns 2.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "build") == 0) return Build(argv[2], argv[3]);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2], argc == 4 ? argv[3] : nullptr);
  if (argc == 4 && std::strcmp(argv[1], "extras-build") == 0) return ExtrasBuild(argv[2], argv[3]);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "extras-dump") == 0)
    return ExtrasDump(argv[2], argc == 4 ? argv[3] : nullptr);
  return Usage();
}
