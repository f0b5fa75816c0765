// Extra-sprite databases: the 64-byte records read from and written to their file, names that
// must end inside their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sprite/bill_extra_file.h"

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
