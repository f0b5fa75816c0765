// The sprite builder and dump (tools/sprite): a description builds a file the reader accepts
// with the pictures it names; the dump of a file builds the same bytes again, Shift-JIS labels
// and texts that are no Shift-JIS included; the demo game's sprites build and load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "platform/d3dx9/image.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/bill_extra_file.h"
#include "sprite/billboard_share.h"
#include "sprite/sprite_file.h"
#include "support/game_folder.h"
#include "support/sprite_builder.h"

namespace fs = std::filesystem;
using namespace spritetest;

namespace {

// KARVO_TOOLS, when set and not empty, names the tools folder; otherwise the build folder's tools
// subfolder is used, with the program `sprite` inside it.
std::string Tool() {
  const char* tools = std::getenv("KARVO_TOOLS");
  return std::string(tools && *tools ? tools : KARVO_BINARY_DIR "/tools") + "/sprite";
}

// The tool path is quoted and the arguments are passed as given; stderr is discarded, and the raw
// std::system status comes back, which is 0 when the tool succeeded.
int RunTool(const std::string& args) { return std::system(("\"" + Tool() + "\" " + args + " 2>/dev/null").c_str()); }

// Reads the whole file in binary mode, so Shift-JIS text and PNG bytes come back unchanged.
std::string ReadText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

class SpriteToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process id under the system temp folder; it is removed first so that files
    // left by an earlier run with the same id cannot leak in.
    dir_ = fs::temp_directory_path() / ("sprite_tool_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string P(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

const char* kDescription = R"json({
  "magic": "QJX5",
  "sections": ["animations", "extras", "parts", "points", "textures"],
  "pages": 2,
  "textures": [{"name": "body.png", "blend": 1}, {"name": "shade.png", "blend": 3}],
  "points": [[[10, -20], [-3, 4]], []],
  "parts": [{"texture": 0, "page": 0, "source": [0, 0, 16, 24], "offset": [-8, -24]},
            {"texture": 1, "page": 1, "source": [4, 4, 8, 8], "offset": [-4, -8]}],
  "extras": [{"page": 1, "part": 0, "rotation": [0, 0, 0.5], "scale": [2, 1, 1]}],
  "animations": [{"label": "\u6b69\u304f", "script": "P0 1(\u8db3\u97f3)"},
                 {"label": "bytes", "script_hex": "50300a8a"}],
  "pictures": [{"name": "body.png", "size": [16, 24], "fill": "FF102030",
                "rects": [{"rect": [2, 2, 4, 4], "color": "80FF0000"}]},
               {"name": "shade.png", "size": [16, 16], "alpha": false}]
})json";

}  // namespace

TEST_F(SpriteToolTest, BuildsTheDescribedFileAndPictures) {
  WriteText(dir_ / "hero.json", kDescription);
  // build takes the description and the output path; exit status 0 means success.
  ASSERT_EQ(RunTool("build " + P("hero.json") + " " + P("hero.qjx")), 0);
  std::string bytes = ReadText(dir_ / "hero.qjx");
  SpriteFileData d;
  ASSERT_TRUE(SpriteFile_Read(bytes.data(), bytes.size(), SPRITE_READ_EXTRAS, &d));
  EXPECT_TRUE(d.is3D);
  EXPECT_EQ(d.version, 3);
  EXPECT_EQ(d.pageCount, 2);
  ASSERT_EQ(d.textures.size(), 2u);
  EXPECT_EQ(d.textures[1].blendLevel, 3);
  EXPECT_EQ(d.points[0], (std::vector<uint32_t>{Pt(10, -20), Pt(-3, 4)}));
  ASSERT_EQ(d.parts.size(), 2u);
  EXPECT_EQ(d.parts[1].sourceX, 4);
  EXPECT_EQ(d.parts[1].offsetY, -8);
  ASSERT_EQ(d.extras.size(), 1u);
  EXPECT_EQ(d.extras[0].scale[0], 2.0f);
  ASSERT_EQ(d.animes.size(), 2u);
  EXPECT_EQ(d.animes[0].label, "\x95\xe0\x82\xad");  // 歩く in Shift-JIS
  EXPECT_EQ(d.animes[0].script, "P0 1(\x91\xab\x89\xb9)");
  // The script_hex entry reaches the file byte for byte; the explicit length makes the string hold
  // exactly these four bytes.
  EXPECT_EQ(d.animes[1].script, std::string("P0\n\x8a", 4));

  std::string body = ReadText(dir_ / "body.png");
  D3DXIMAGE_INFO info{};
  // The picture header is read from memory to check the size and format the build chose.
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(body.data(), (UINT)body.size(), &info), S_OK);
  EXPECT_EQ(info.Width, 16u);
  EXPECT_EQ(info.Height, 24u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  std::string shade = ReadText(dir_ / "shade.png");
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(shade.data(), (UINT)shade.size(), &info), S_OK);
  // With "alpha": false the picture is written without an alpha channel, hence X8R8G8B8 rather
  // than A8R8G8B8.
  EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
}

TEST_F(SpriteToolTest, DumpBuildsTheSameBytesAgain) {
  WriteText(dir_ / "hero.json", kDescription);
  ASSERT_EQ(RunTool("build " + P("hero.json") + " " + P("hero.qjx")), 0);
  ASSERT_EQ(RunTool("dump " + P("hero.qjx") + " " + P("dump.json")), 0);
  std::string dump = ReadText(dir_ / "dump.json");
  // The dump writes script_hex for a script that is not Shift-JIS text, as with the second
  // animation.
  EXPECT_NE(dump.find("\"script_hex\""), std::string::npos);
  // The dump keeps no section order: rebuilt, the sections come in table order, with the
  // same records.
  ASSERT_EQ(RunTool("build " + P("dump.json") + " " + P("again.qjx")), 0);
  std::string a = ReadText(dir_ / "hero.qjx"), b = ReadText(dir_ / "again.qjx");
  SpriteFileData da, db;
  ASSERT_TRUE(SpriteFile_Read(a.data(), a.size(), SPRITE_READ_EXTRAS, &da));
  ASSERT_TRUE(SpriteFile_Read(b.data(), b.size(), SPRITE_READ_EXTRAS, &db));
  // Dumping the rebuilt file must give the very same text, so the dump does not depend on the
  // section order of the file it reads.
  ASSERT_EQ(RunTool("dump " + P("again.qjx") + " " + P("dump2.json")), 0);
  EXPECT_EQ(ReadText(dir_ / "dump2.json"), dump);
  // Every magic: written by the game's writer, dumped and rebuilt byte for byte.
  for (const char* magic : kAllMagics) {
    std::vector<uint8_t> bytes = WriteSprite(SampleSprite(magic));
    // Every magic goes through the same name m.qja, so the tool works from the magic, not from the
    // extension.
    WriteText(dir_ / "m.qja", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(RunTool("dump " + P("m.qja") + " " + P("m.json")), 0) << magic;
    ASSERT_EQ(RunTool("build " + P("m.json") + " " + P("m2.qja")), 0) << magic;
    EXPECT_EQ(ReadText(dir_ / "m2.qja"), std::string(bytes.begin(), bytes.end())) << magic;
  }
}

TEST_F(SpriteToolTest, RefusesBadInput) {
  // QJA9 is no known magic, a four-byte file holds nothing but a magic, and an unknown command
  // fails too.
  WriteText(dir_ / "bad.json", R"({"magic": "QJA9", "pages": 1})");
  EXPECT_NE(RunTool("build " + P("bad.json") + " " + P("bad.qja")), 0);
  WriteText(dir_ / "bad.qja", "QJA2");
  EXPECT_NE(RunTool("dump " + P("bad.qja")), 0);
  EXPECT_NE(RunTool("frobnicate"), 0);
}

TEST_F(SpriteToolTest, BuildsAndDumpsExtraSpriteDatabases) {
  // Names may be plain, start with '*', come as hex bytes or be absent; links may hold zeros and
  // negatives, which come back unchanged.
  WriteText(dir_ / "fld.json", R"json({"records": [
    {"id": 10, "name": "ch\\\u9aea.qjx", "links": [20, 30]},
    {"id": 20, "name": "*group", "links": [40, 0, -5]},
    {"id": 30, "name_hex": "8a2e716a78"},
    {"id": 40}
  ]})json");
  ASSERT_EQ(RunTool("extras-build " + P("fld.json") + " " + P("FldSprite.dat")), 0);
  const std::string bytes = ReadText(dir_ / "FldSprite.dat");
  std::vector<BillExtraRecord> r;
  EXPECT_EQ(BillExtraFile_Read(bytes.data(), bytes.size(), &r), 0);
  // Each record takes 64 bytes in the file, so four records make 256.
  ASSERT_EQ(bytes.size(), 4u * 64u);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_STREQ(r[0].name, "ch\\\x94\xaf.qjx");  // 髪 in Shift-JIS
  EXPECT_EQ(r[0].links[1], 30);
  EXPECT_EQ(r[1].links[2], -5);
  EXPECT_STREQ(r[2].name, "\x8a.qjx");
  // A record without a name reads back with an empty name.
  EXPECT_STREQ(r[3].name, "");

  // The dump builds the same bytes again.
  ASSERT_EQ(RunTool("extras-dump " + P("FldSprite.dat") + " " + P("dump.json")), 0);
  const std::string dump = ReadText(dir_ / "dump.json");
  EXPECT_NE(dump.find("name_hex"), std::string::npos);
  ASSERT_EQ(RunTool("extras-build " + P("dump.json") + " " + P("again.dat")), 0);
  EXPECT_EQ(ReadText(dir_ / "again.dat"), bytes);

  // A 28-character name is refused.
  WriteText(dir_ / "long.json", R"({"records": [{"id": 1, "name": "0123456789012345678901234567"}]})");
  EXPECT_NE(RunTool("extras-build " + P("long.json") + " " + P("long.dat")), 0);
  // Nine links are more than one record takes.
  WriteText(dir_ / "links.json", R"({"records": [{"id": 1, "links": [1, 2, 3, 4, 5, 6, 7, 8, 9]}]})");
  EXPECT_NE(RunTool("extras-build " + P("links.json") + " " + P("links.dat")), 0);
}

TEST_F(SpriteToolTest, DemoSpritesBuildAndLoad) {
  GameFolder folder;
  WriteLog("start");
  const std::string src = std::string(KARVO_SOURCE_DIR) + "/tools/demo/sprites/";
  // Each entry names a description file and the extension to build it with, split at the space.
  for (const char* n : {"hero.json qjx", "cape.json qjx", "cursor.json qja", "girl.json qja"}) {
    std::string name = n;
    std::string json = name.substr(0, name.find(' ')), ext = name.substr(name.find(' ') + 1);
    // Drops the five characters of ".json", so hero.json becomes sprite/hero.qjx inside the game
    // folder.
    std::string out = folder.Linux("sprite/" + json.substr(0, json.size() - 5) + "." + ext);
    std::filesystem::create_directories(folder.Linux("sprite"));
    ASSERT_EQ(RunTool("build " + src + json + " " + out), 0) << json;
  }
  BBControl_Body* m = BBControl_Body::Instance();
  std::string key;
  BillboardShare* hero = m->GetShareForQJA("hero", &key);
  ASSERT_NE(hero, nullptr);
  EXPECT_TRUE(hero->Is3D());
  // The demo hero has 20 pages and walk animations walk0A to walk4A.
  EXPECT_EQ(hero->GetPageCount(), 20);
  for (int d = 0; d < 5; ++d) EXPECT_NE(hero->FindAnime(("walk" + std::to_string(d) + "A").c_str()), nullptr) << d;
  BillboardShare* cape = m->GetShareForQJA("cape", &key);
  ASSERT_NE(cape, nullptr);
  cape->PreloadExtra();
  // The cape hangs behind the body seen from the front and the sides (pages 0 to 11) and over
  // it seen from behind (pages 12 to 19, shown as they are).
  EXPECT_EQ(cape->GetClothRules().orderTable[3], -1);
  EXPECT_EQ(cape->GetClothRules().orderTable[11], -1);
  EXPECT_EQ(cape->ConvertPage(17), 17);
  BillboardShare* girl = m->GetShareForQJA("girl", &key);
  ASSERT_NE(girl, nullptr);
  // Converted(false, "") turns the wink script into frames; the third frame shows page 2 and
  // carries one event.
  const auto& frames = girl->FindAnime("wink")->scripts[0].Converted(false, "");
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[2].page, 2);
  EXPECT_EQ(frames[2].events.size(), 1u);
  BillboardShare* cursor = m->GetShareForQJA("cursor", &key);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->GetPage(1)->parts[1].blendLevel, 2);
  for (BillboardShare* s : {hero, cape, girl, cursor}) s->Release();
  // Each share took one reference above and gives it back before ReleaseAll(1) is called.
  m->ReleaseAll(1);
}
