// Battle group files: records of six words read whole (a partial record at the end ignored),
// header lines listed in file order with those directly followed by another header dropped,
// the groups' ranges of enemy lines, and the writer's files read back.
#include "rules/battle_group_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a header record. Word 0 holds kBattleGroupMarker, which is what makes the record read as
// a header. Word 1 holds the map and word 2 the flags. The other words keep whatever
// BATTLE_GROUP_RECORD's construction gives them.
BATTLE_GROUP_RECORD Header(uint32_t map, uint32_t flags = 0) {
  BATTLE_GROUP_RECORD r;
  r.words[0] = kBattleGroupMarker;
  r.words[1] = map;
  r.words[2] = flags;
  return r;
}

// Builds an enemy line with the id in word 0 and the level in word 2. It reads as an enemy line
// only while the id differs from kBattleGroupMarker.
BATTLE_GROUP_RECORD Enemy(uint32_t id, uint32_t level = 1) {
  BATTLE_GROUP_RECORD r;
  r.words[0] = id;
  r.words[2] = level;
  return r;
}

// The records as a file: six little-endian words each.
std::vector<uint8_t> Bytes(const std::vector<BATTLE_GROUP_RECORD>& records) {
  std::vector<uint8_t> out;
  // Each word goes out low byte first, one shift of 8 bits per byte, so 0x12345678 becomes 78 56
  // 34 12 and every record takes 24 bytes.
  for (const BATTLE_GROUP_RECORD& r : records)
    for (uint32_t w : r.words)
      for (int i = 0; i < 4; ++i) out.push_back((uint8_t)(w >> (8 * i)));
  return out;
}

// Each case gives record indexes. The headers are the kept header indexes in file order, the
// dropped ones are headers followed directly by another header, and the ranges are the half-open
// [first, end) enemy lines after each kept header. In "two groups" the headers sit at 0 and 2, so
// the first group is record 1 alone, {1, 2}, and the second is records 3 and 4, {3, 5}. A header
// at the end gets the empty {3, 3}.
TEST(BattleGroupFile, ListsTheHeadersAndTheirEnemyLines) {
  struct Case {
    const char* name;
    std::vector<BATTLE_GROUP_RECORD> records;
    // Bytes of 0xFF appended after the whole records. 23 is one byte short of a 24-byte record and
    // 20 alone makes no record, so neither changes the record count.
    size_t extraBytes;
    std::vector<int32_t> headers;
    std::vector<int32_t> dropped;
    // first and end of each listed group's enemy lines
    std::vector<std::pair<int32_t, int32_t>> ranges;
  };
  const std::vector<Case> cases = {
      {"one group", {Header(1), Enemy(101), Enemy(102)}, 0, {0}, {}, {{1, 3}}},
      {"trailing bytes ignored", {Header(1), Enemy(101)}, 23, {0}, {}, {{1, 2}}},
      {"two groups", {Header(1), Enemy(101), Header(2), Enemy(102), Enemy(103)}, 0, {0, 2}, {}, {{1, 2}, {3, 5}}},
      {"a header without lines is dropped", {Header(1), Header(2), Enemy(101)}, 0, {1}, {0}, {{2, 3}}},
      {"three in a row drop two", {Header(1), Header(2), Header(3), Enemy(101)}, 0, {2}, {0, 1}, {{3, 4}}},
      {"a dropped header ends the group before it",
       {Header(1), Enemy(101), Header(2), Header(3), Enemy(102)},
       0,
       {0, 3},
       {2},
       {{1, 2}, {4, 5}}},
      {"a header at the end stays", {Header(1), Enemy(101), Header(2)}, 0, {0, 2}, {}, {{1, 2}, {3, 3}}},
      {"lines before the first header", {Enemy(101), Enemy(102), Header(1), Enemy(103)}, 0, {2}, {}, {{3, 4}}},
      {"no header", {Enemy(101), Enemy(102)}, 0, {}, {}, {}},
      {"shorter than a record", {}, 20, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = Bytes(c.records);
    bytes.insert(bytes.end(), c.extraBytes, 0xFF);
    BATTLE_GROUP_FILE file;
    ASSERT_TRUE(file.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(file.GetRecordCount(), (int32_t)c.records.size());
    EXPECT_EQ(file.GetHeaders(), c.headers);
    EXPECT_EQ(file.GetDroppedHeaders(), c.dropped);
    // Group k is the k-th kept header, so its range.header must equal c.headers[k]; dropped
    // headers have no group index at all.
    for (size_t k = 0; k < c.ranges.size(); ++k) {
      BATTLE_GROUP_RANGE range;
      ASSERT_TRUE(file.GetGroup((int32_t)k, &range));
      EXPECT_EQ(range.header, c.headers[k]);
      EXPECT_EQ(range.first, c.ranges[k].first);
      EXPECT_EQ(range.end, c.ranges[k].second);
    }
    BATTLE_GROUP_RANGE none;
    // The index one past the kept headers and -1 are both refused, and GetRecord answers null
    // outside [0, count).
    EXPECT_FALSE(file.GetGroup((int32_t)c.headers.size(), &none));
    EXPECT_FALSE(file.GetGroup(-1, &none));
    EXPECT_EQ(file.GetRecord(-1), nullptr);
    EXPECT_EQ(file.GetRecord(file.GetRecordCount()), nullptr);
  }
}

TEST(BattleGroupFile, RecordsAreLittleEndianWords) {
  // Exactly one 24-byte record. The expectations read words 1, 3 and 5 back low byte first, so the
  // record's last byte ends up as the top byte of word 5.
  const uint8_t bytes[24] = {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x00, 0x00, 0x08, 0, 0, 0,
                             0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0x80};
  BATTLE_GROUP_FILE file;
  file.Read(bytes, sizeof bytes);
  ASSERT_EQ(file.GetRecordCount(), 1);
  const BATTLE_GROUP_RECORD* r = file.GetRecord(0);
  EXPECT_TRUE(r->IsHeader());
  EXPECT_EQ(r->words[BATTLE_GROUP_MAP], 0x102u);
  EXPECT_EQ(r->words[BATTLE_GROUP_FLAGS], BATTLE_GROUP_FLAG_SMOKE);
  EXPECT_EQ(r->words[3], 0x12345678u);
  EXPECT_EQ(r->words[5], 0x80000000u);
  // Read again from nothing: no records left over.
  file.Read(nullptr, 100);
  // Reading a null buffer leaves no records and no headers, so each Read starts from an empty file
  // instead of adding to the previous contents.
  EXPECT_EQ(file.GetRecordCount(), 0);
  EXPECT_TRUE(file.GetHeaders().empty());
}

TEST(BattleGroupFile, TheWriterMarksHeadersAndReadsBack) {
  BATTLE_GROUP first{Header(3, BATTLE_GROUP_FLAG_RING), {Enemy(101, 4), Enemy(102, 5)}};
  first.header.words[0] = 0;  // the writer sets the marker
  // A word the writer does not set itself must survive the round trip, as the check on groups[0]
  // shows.
  first.header.words[5] = 77;
  const BATTLE_GROUP empty{Header(4), {}};
  const BATTLE_GROUP last{Header(5), {Enemy(103)}};
  const std::vector<uint8_t> bytes = WriteBattleGroupFile({first, empty, last});
  EXPECT_EQ(bytes.size(), 6u * kBattleGroupRecordSize);

  BATTLE_GROUP_FILE file;
  file.Read(bytes.data(), bytes.size());
  // The group without enemies is a header followed by a header: dropped when read.
  EXPECT_EQ(file.GetHeaders(), (std::vector<int32_t>{0, 4}));
  EXPECT_EQ(file.GetDroppedHeaders(), (std::vector<int32_t>{3}));

  std::vector<BATTLE_GROUP> groups;
  // Starts at -1 so the 0 checked below is known to be written by ReadBattleGroups: the number of
  // enemy lines before the first header.
  int32_t loose = -1;
  // Unlike GetHeaders, ReadBattleGroups keeps the group with no lines, so three groups come back
  // and the middle one has no enemies.
  ASSERT_TRUE(ReadBattleGroups(bytes.data(), bytes.size(), &groups, &loose));
  EXPECT_EQ(loose, 0);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].header.words[0], kBattleGroupMarker);
  EXPECT_EQ(groups[0].header.words[1], 3u);
  EXPECT_EQ(groups[0].header.words[2], BATTLE_GROUP_FLAG_RING);
  EXPECT_EQ(groups[0].header.words[5], 77u);
  ASSERT_EQ(groups[0].enemies.size(), 2u);
  EXPECT_EQ(groups[0].enemies[1].words[0], 102u);
  EXPECT_EQ(groups[0].enemies[1].words[2], 5u);
  EXPECT_TRUE(groups[1].enemies.empty());
  EXPECT_EQ(groups[2].enemies.size(), 1u);

  // Lines before the first header are counted, not kept.
  const std::vector<uint8_t> lead = Bytes({Enemy(1), Enemy(2), Header(9), Enemy(3)});
  ASSERT_TRUE(ReadBattleGroups(lead.data(), lead.size(), &groups, &loose));
  EXPECT_EQ(loose, 2);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].enemies.size(), 1u);
  const std::vector<uint8_t> none = Bytes({Enemy(1)});
  // Lines without any header give no group, and ReadBattleGroups reports failure.
  EXPECT_FALSE(ReadBattleGroups(none.data(), none.size(), &groups, &loose));
}

}  // namespace
