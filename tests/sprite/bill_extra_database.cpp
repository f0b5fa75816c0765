// Extra-sprite databases: the 64-byte records read from and written to their file, names that
// must end inside their fields; lookups by id and by name, the depth-first collection of linked
// records with its cycle guard and depth bound; and a billboard that registers the collected
// extras and draws them in the order of their "@CLOTH" rules.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "billboard_test_env.h"
#include "sprite/bill_extra_database.h"
#include "sprite/bill_extra_file.h"
#include "sprite/billboard.h"
#include "support/game_folder.h"

namespace {

BillExtraRecord Record(int32_t id, const std::string& name, const std::vector<int32_t>& links) {
  BillExtraRecord r;
  EXPECT_TRUE(BillExtraFile_MakeRecord(id, name, links, &r)) << name;
  return r;
}

std::vector<uint8_t> Bytes(const std::vector<BillExtraRecord>& records) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(BillExtraFile_Write(records, &bytes, &error)) << error;
  return bytes;
}

}  // namespace

TEST(BillExtraFile, RecordsAreSixtyFourBytesWithTrailingBytesIgnored) {
  std::vector<uint8_t> bytes = Bytes({Record(10, "a.qjx", {20, -5}), Record(-7, "*group", {})});
  ASSERT_EQ(bytes.size(), 128u);
  // id 10, the name at 4, the links at 32, little-endian.
  EXPECT_EQ(bytes[0], 10);
  EXPECT_EQ(std::string((const char*)&bytes[4]), "a.qjx");
  EXPECT_EQ(bytes[32], 20);
  EXPECT_EQ(bytes[36], 0xFB);
  EXPECT_EQ(bytes[39], 0xFF);
  EXPECT_EQ(bytes[64], 0xF9);
  bytes.push_back(1);
  bytes.push_back(2);  // 130 bytes: two records
  std::vector<BillExtraRecord> read;
  EXPECT_EQ(BillExtraFile_Read(bytes.data(), bytes.size(), &read), 0);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].id, 10);
  EXPECT_STREQ(read[0].name, "a.qjx");
  EXPECT_EQ(read[0].links[0], 20);
  EXPECT_EQ(read[0].links[1], -5);
  EXPECT_EQ(read[0].links[2], 0);
  EXPECT_EQ(read[1].id, -7);
  EXPECT_STREQ(read[1].name, "*group");
  EXPECT_EQ(BillExtraFile_Read(bytes.data(), 63, &read), 0);
  EXPECT_TRUE(read.empty());
}

TEST(BillExtraFile, NamesMustEndInsideTheirField) {
  const std::string longest(27, 'n');
  std::vector<uint8_t> bytes = Bytes({Record(1, longest, {2}), Record(2, "b.qja", {})});
  // Fill the first name's last byte: the name no longer ends inside its field.
  bytes[4 + 27] = 'x';
  std::vector<BillExtraRecord> read;
  EXPECT_EQ(BillExtraFile_Read(bytes.data(), bytes.size(), &read), 1);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_STREQ(read[0].name, "");
  EXPECT_EQ(read[0].links[0], 2);  // the record keeps its links
  EXPECT_STREQ(read[1].name, "b.qja");

  BillExtraRecord r;
  EXPECT_FALSE(BillExtraFile_MakeRecord(1, std::string(28, 'n'), {}, &r));
  EXPECT_FALSE(BillExtraFile_MakeRecord(1, "a", std::vector<int32_t>(9, 1), &r));
  std::memset(r.name, 'n', sizeof r.name);
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(BillExtraFile_Write({r}, &out, &error));
  EXPECT_FALSE(error.empty());
}

// ---- the database on a game folder ------------------------------------------------------------

namespace {

class BillExtraDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = new GameFolder(); }
  void TearDown() override { delete folder_; }
  void WriteDatabase(const char* name, const std::vector<BillExtraRecord>& records) {
    folder_->Write(std::string("data/") + name, Bytes(records));
  }
  GameFolder* folder_ = nullptr;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(BillExtraDatabaseTest, LinksAreCollectedDepthFirstOnce) {
  // Records in no order of id; the cycle 40 -> 10 ends at the record already visited.
  WriteDatabase("FldSprite.dat", {Record(30, "C.qjx", {}), Record(10, "A.qjx", {20, 30}), Record(40, "D.qjx", {10}),
                                  Record(20, "*group", {40, 20}), Record(50, "", {-5, 0, 30})});
  BillExtraDatabase db("FldSprite.dat", nullptr);
  Names names;
  EXPECT_TRUE(db.CollectById(10, &names));
  EXPECT_EQ(names, (Names{"A.qjx", "D.qjx", "C.qjx"}));
  EXPECT_EQ(db.GetCount(), 5);
  // A group record collects its links; a negative link without a second database is ignored.
  EXPECT_TRUE(db.CollectById(20, &names));
  EXPECT_EQ(names, (Names{"D.qjx", "A.qjx", "C.qjx"}));
  EXPECT_TRUE(db.CollectById(50, &names));
  EXPECT_EQ(names, (Names{"C.qjx"}));
  names = {"stale"};
  EXPECT_FALSE(db.CollectById(99, &names));
  EXPECT_TRUE(names.empty());
  // CollectOne takes the record alone.
  std::vector<const BillExtraRecord*> visited;
  names.clear();
  EXPECT_TRUE(db.CollectOne(db.FindById(10), &names, &visited));
  EXPECT_FALSE(db.CollectOne(db.FindById(10), &names, &visited));
  EXPECT_FALSE(db.CollectOne(db.FindById(20), &names, &visited));
  EXPECT_EQ(names, (Names{"A.qjx"}));
}

TEST_F(BillExtraDatabaseTest, NegativeLinksReachTheSecondDatabase) {
  WriteDatabase("second.dat", {Record(5, "five.qja", {6}), Record(6, "six.qja", {})});
  WriteDatabase("first.dat", {Record(1, "one.qja", {-5, INT32_MIN, 2}), Record(2, "two.qja", {})});
  BillExtraDatabase second("second.dat", nullptr);
  BillExtraDatabase first("first.dat", &second);
  Names names;
  EXPECT_TRUE(first.CollectById(1, &names));
  // Record 5's link 6 is followed inside the second database.
  EXPECT_EQ(names, (Names{"one.qja", "five.qja", "six.qja", "two.qja"}));
}

TEST_F(BillExtraDatabaseTest, NamesAreFoundWithoutRegardToCase) {
  folder_->Write("sprite/ch/hero.qjx", std::string("QJX0"));
  WriteDatabase("BtBBExtra.dat", {Record(1, "ch\\hero.qjx", {2}), Record(2, "ch\\cape.qjx", {}),
                                  Record(3, "*ch\\hero.qjx", {}), Record(4, "", {})});
  BillExtraDatabase db("BtBBExtra.dat", nullptr);
  ASSERT_NE(db.FindByName("CH\\HERO.QJX"), nullptr);
  EXPECT_EQ(db.FindByName("CH\\HERO.QJX")->id, 1);
  EXPECT_EQ(db.FindByName("*ch\\hero.qjx"), nullptr);  // group records are not named
  EXPECT_EQ(db.FindByName(nullptr), nullptr);
  ASSERT_NE(db.FindByName(""), nullptr);  // the empty name is listed
  EXPECT_EQ(db.FindByName("")->id, 4);
  // A sprite name is resolved to its file and key first: here the extension comes from the
  // file that exists.
  Names names;
  EXPECT_TRUE(db.CollectByName("ch\\Hero", &names));
  EXPECT_EQ(names, (Names{"ch\\hero.qjx", "ch\\cape.qjx"}));
  // A sprite without a record hands back its own name.
  EXPECT_FALSE(db.CollectByName("villager", &names));
  EXPECT_EQ(names, (Names{"villager"}));
  EXPECT_FALSE(db.CollectByName("", &names));
  EXPECT_TRUE(names.empty());
}

TEST_F(BillExtraDatabaseTest, AMissingFileIsTriedAgainAndBadRecordsAreTamed) {
  BillExtraDatabase db("FldSprite.dat", nullptr);
  Names names;
  EXPECT_FALSE(db.Load());
  EXPECT_EQ(db.FindById(1), nullptr);
  EXPECT_FALSE(db.CollectByName("hero", &names));
  EXPECT_EQ(names, (Names{"hero"}));
  EXPECT_EQ(folder_->Log().find("BillExtraDatabase"), std::string::npos);  // nothing logged

  // A chain longer than the depth bound stops there; a name without an end is no name.
  std::vector<BillExtraRecord> chain;
  for (int id = 1; id <= 100; ++id) chain.push_back(Record(id, "n" + std::to_string(id), {id + 1}));
  std::vector<uint8_t> bytes = Bytes(chain);
  std::memset(&bytes[64 * 2 + 4], 'x', kBillExtraNameSize);  // record 3
  folder_->Write("data/FldSprite.dat", bytes);
  EXPECT_TRUE(db.CollectById(1, &names));
  ASSERT_EQ(names.size(), (size_t)kBillExtraMaxDepth);  // 65 records, record 3 without a name
  EXPECT_EQ(names[1], "n2");
  EXPECT_EQ(names[2], "n4");
  EXPECT_EQ(names.back(), "n65");
  const std::string log = folder_->Log();
  EXPECT_NE(log.find("BillExtraDatabase::Load: 1 names without an end. (FldSprite.dat)"), std::string::npos);
  EXPECT_NE(log.find("BillExtraDatabase::Collect: links deeper than 64. (FldSprite.dat)"), std::string::npos);

  EXPECT_THROW(BillExtraDatabase(nullptr, nullptr), std::invalid_argument);
  EXPECT_THROW(BillExtraDatabase("", nullptr), std::invalid_argument);
}

namespace {

class ExtrasDrawTest : public bbtest::BillboardEnv {
 protected:
  ExtrasDrawTest() : BillboardEnv(true) {}
  void SetUp() override {
    BillboardEnv::SetUp();
    if (HasFatalFailure()) return;
    folder_->Write("sprite/green.png", bbtest::SolidPng(32, 32, kGreen));
    folder_->Write("sprite/cloth/red.png", bbtest::SolidPng(16, 32, kRed));
    folder_->Write("sprite/cloth/blue.png", bbtest::SolidPng(64, 32, kBlue));
  }
  // A 2-D sprite of one part on page 0, its top-left corner 16 pixels left of and 32 above the
  // position, and the given "@CLOTH" rules.
  void Sprite(const std::string& file, const char* picture, int width, const char* cloth) {
    SpriteFileData d;
    d.version = SpriteFile_MagicVersion("QJA4", &d.is3D);
    d.pageCount = 1;
    d.textures = {{picture, 0}};
    d.points = {{}};
    d.parts = {spritetest::Part(0, 0, 0, 0, width, 32, -16, -32)};
    d.animes = {spritetest::Anime("show", "P0")};
    if (cloth) d.animes.push_back(spritetest::Anime("@CLOTH", cloth));
    WriteSpriteFile(file, d);
  }
  uint32_t DrawAt(int x, int y) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404040, 1.0f, 0);
    dev_->BeginScene();
    EXPECT_TRUE(BBControl_Body::Instance()->DrawAll(BB_LEVELS_ALL, 0));
    dev_->EndScene();
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    std::vector<uint32_t> px((size_t)w * h);
    D3D9_ReadBackBuffer(dev_, px.data(), &w, &h);
    return px[(size_t)y * w + x] & 0xFFFFFFu;
  }
  static constexpr uint32_t kGreen = 0xFF20A040u, kRed = 0xFFE00000u, kBlue = 0xFF0000E0u;
};

}  // namespace

TEST_F(ExtrasDrawTest, CollectedExtrasDrawInClothOrder) {
  Sprite("body.qja", "green.png", 32, nullptr);
  Sprite("cloth/red.qja", "red.png", 16, "[TOTALORDER,5]");
  // A negative total order would be ignored: the order table gives page 0 the order -1.
  Sprite("cloth/blue.qja", "blue.png", 64, "[ORDER,1,0][ORDER,0,-1]");
  folder_->Write("data/FldSprite.dat",
                 Bytes({Record(1, "body.qja", {2, 3}), Record(2, "cloth\\red.qja", {}), Record(3, "*coat", {4}),
                        Record(4, "cloth\\blue.qja", {})}));
  BillExtraDatabase db("FldSprite.dat", nullptr);
  Names names;
  ASSERT_TRUE(db.CollectByName("body", &names));
  EXPECT_EQ(names, (Names{"body.qja", "cloth\\red.qja", "cloth\\blue.qja"}));

  // As the field loads a character: the first listed file, then the others as extras.
  Billboard* b = Billboard::LoadOrDelete(new Billboard(), names[0].c_str(), 0xFFFFFFFFu);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(db.RegistExtrasByName(b, nullptr));
  ASSERT_TRUE(b->SetAnime("show", 0xFFFFFFFFu, 0));
  b->SetClientPosition(D3DXVECTOR3(200, 200, 0.5f));
  // Registered main, red, blue; drawn by order: blue (-1), the body (0), red (5). The body
  // covers x 184..215, red 184..199, blue 184..247.
  EXPECT_EQ(DrawAt(190, 180), kRed & 0xFFFFFF);
  EXPECT_EQ(DrawAt(205, 180), kGreen & 0xFFFFFF);
  EXPECT_EQ(DrawAt(225, 180), kBlue & 0xFFFFFF);

  // By id, with a sprite name given: the same extras, the billboard's own file left out.
  Billboard* c = Billboard::LoadOrDelete(new Billboard(), "body.qja", 0xFFFFFFFFu);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(db.RegistExtrasById(c, 1));
  EXPECT_TRUE(db.RegistExtrasByName(c, "sprite\\BODY.QJA"));
  // Nothing listed: nothing to register.
  EXPECT_TRUE(db.RegistExtrasById(c, 77));
  EXPECT_FALSE(db.RegistExtrasById(nullptr, 1));
  // A listed file that cannot be loaded makes the answer false.
  folder_->Write("data/BtBBExtra.dat", Bytes({Record(9, "body.qja", {10}), Record(10, "missing.qja", {})}));
  BillExtraDatabase battle("BtBBExtra.dat", nullptr);
  EXPECT_FALSE(battle.RegistExtrasById(c, 9));
  b->Delete();
  c->Delete();
}
