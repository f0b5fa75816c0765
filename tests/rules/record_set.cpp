// Expansion of set records into leaf lists, with its bounds against cyclic and huge sets.
#include "rules/record_set.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <map>
#include <vector>

#include "rules_test_util.h"

using namespace rules_test;

namespace {

// The records the lookups answer; each test fills them.
std::map<int32_t, BtAffect> g_affects;
std::map<int32_t, BtVisual> g_visuals;

// Returns nullptr for an id no test added, which the expansion treats as an unknown id; std::map
// never moves its nodes, so pointers handed out stay valid while a test goes on adding records.
const BtAffect* LookupAffect(int32_t id) {
  auto it = g_affects.find(id);
  return it == g_affects.end() ? nullptr : &it->second;
}
const BtVisual* LookupVisual(int32_t id) {
  auto it = g_visuals.find(id);
  return it == g_visuals.end() ? nullptr : &it->second;
}

// Builds a zeroed record byte by byte: the id goes in bytes 0 to 3, the type in bytes 4 to 7, and
// each word in the next 4-byte slot from byte 8. For example, words {100, 103, 0, 0, 200, 201}
// fill bytes 8 to 31.
template <class R>
R Record(int32_t id, int32_t type, std::initializer_list<uint32_t> words = {}) {
  R r = ZeroRecord<R>();
  std::memcpy(&r, &id, 4);
  std::memcpy(reinterpret_cast<uint8_t*>(&r) + 4, &type, 4);
  int i = 0;
  for (uint32_t w : words) std::memcpy(reinterpret_cast<uint8_t*>(&r) + 8 + 4 * i++, &w, 4);
  return r;
}

// Adding an id twice replaces the earlier record.
void AddAffect(int32_t id, int32_t type, std::initializer_list<uint32_t> words = {}) {
  g_affects[id] = Record<BtAffect>(id, type, words);
}
void AddVisual(int32_t id, int32_t type, std::initializer_list<uint32_t> words = {}) {
  g_visuals[id] = Record<BtVisual>(id, type, words);
}

// Keeps the list's order, so tests can check the order the expansion produced.
template <class R>
std::vector<int32_t> Ids(const std::vector<const R*>& list) {
  std::vector<int32_t> ids;
  for (const R* r : list) ids.push_back(r->id);
  return ids;
}

class RecordSetTest : public testing::Test {
 protected:
  // The maps are globals that outlive each test, so clearing them here keeps one test's records
  // out of the next.
  void SetUp() override {
    g_affects.clear();
    g_visuals.clear();
  }
  // The reached flag gets ExpandRecordSet's result, which the tests show is true once any leaf is
  // reached, even one already in the list.
  std::vector<int32_t> ExpandAffects(uint32_t id, int element = RECORD_SET_NO_ELEMENT,
                                     bool* reached = nullptr) {
    std::vector<const BtAffect*> list;
    bool r = ExpandRecordSet(list, id, &LookupAffect, element);
    if (reached) *reached = r;
    return Ids(list);
  }
};

}  // namespace

// Ranges are pairs with the upper bound left out: [100, 103) gives 100 and 102 because 101 has no
// record, [0, 0) gives nothing, and [200, 201) gives 200.
TEST_F(RecordSetTest, RangesExpandTheIdsThatExistInFieldOrder) {
  for (int32_t id : {100, 102, 103, 200}) AddAffect(id, 20);
  AddAffect(1, RECORD_SET_RANGES, {100, 103, 0, 0, 200, 201});
  bool reached = false;
  EXPECT_EQ(ExpandAffects(1, 0, &reached), (std::vector<int32_t>{100, 102, 200}));
  EXPECT_TRUE(reached);
}

// The element picks the field at that index, so 0 gives 10 and 5 gives 15. Elements 6, -1 and 100
// fall outside the six fields, so nothing is reached.
TEST_F(RecordSetTest, ElementSetsPickOneIdAndNothingWithoutAnElement) {
  for (int32_t id : {10, 11, 12, 13, 14, 15}) AddAffect(id, 20);
  AddAffect(3, RECORD_SET_BY_ELEMENT, {10, 11, 12, 13, 14, 15});
  struct Case {
    int element;
    std::vector<int32_t> leaves;
  };
  for (const Case& c : {Case{0, {10}}, Case{2, {12}}, Case{5, {15}}, Case{6, {}}, Case{-1, {}},
                        Case{100, {}}}) {
    bool reached = true;
    EXPECT_EQ(ExpandAffects(3, c.element, &reached), c.leaves) << c.element;
    EXPECT_EQ(reached, !c.leaves.empty()) << c.element;
  }
}

TEST_F(RecordSetTest, ListsKeepTheFirstPlaceOfALeafReachedTwice) {
  for (int32_t id : {10, 11, 12}) AddAffect(id, 20);
  AddAffect(2, RECORD_SET_LIST, {11, 10, 11, 999, 0, 12});  // 999 and 0 do not exist
  AddAffect(4, RECORD_SET_LIST, {12, 2, 10});               // nested, depth first
  // Set 4 gives 12 first, then set 2 adds 11 and 10 (its 12 is already there), and the final 10 is
  // a duplicate, so the result is 12, 11, 10.
  EXPECT_EQ(ExpandAffects(2), (std::vector<int32_t>{11, 10, 12}));
  EXPECT_EQ(ExpandAffects(4), (std::vector<int32_t>{12, 11, 10}));

  // A leaf that the list already holds still counts as reached.
  std::vector<const BtAffect*> list{LookupAffect(10)};
  EXPECT_TRUE(ExpandRecordSet(list, 10, &LookupAffect, 0));
  EXPECT_EQ(list.size(), 1u);
  // An unknown id adds nothing; a leaf id stands for itself.
  bool reached = true;
  EXPECT_TRUE(ExpandAffects(77, 0, &reached).empty());
  EXPECT_FALSE(reached);
  EXPECT_EQ(ExpandAffects(12), (std::vector<int32_t>{12}));
}

// A visual range record has four pairs, so (1,2), (3,4), (5,6) and (7,8) each give only their
// lower id; a list record keeps all eight ids in their field order.
TEST_F(RecordSetTest, VisualSetsHoldFourRangesAndEightIds) {
  for (int32_t id = 1; id <= 8; ++id) AddVisual(id, 10);
  AddVisual(85, RECORD_SET_RANGES, {1, 2, 3, 4, 5, 6, 7, 8});
  AddVisual(86, RECORD_SET_LIST, {8, 7, 6, 5, 4, 3, 2, 1});
  std::vector<const BtVisual*> list;
  EXPECT_TRUE(ExpandRecordSet(list, 85, &LookupVisual, 0));
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 3, 5, 7}));
  list.clear();
  EXPECT_TRUE(ExpandRecordSet(list, 86, &LookupVisual, 0));
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(RecordSetTest, CyclicSetsEndWithALogLine) {
  AddAffect(5, 20);
  AddAffect(6, 20);
  AddAffect(1, RECORD_SET_LIST, {2, 5});
  AddAffect(2, RECORD_SET_LIST, {1, 6});         // 1 -> 2 -> 1
  AddAffect(3, RECORD_SET_RANGES, {0, 10});      // a range that holds the set itself
  {
    LogCapture log;
    // Set 1 goes into set 2, which names set 1 again; that step is refused and logged, so set 2
    // gives 6 and set 1 then adds 5.
    EXPECT_EQ(ExpandAffects(1), (std::vector<int32_t>{6, 5}));
    EXPECT_TRUE(log.Contains("set 1 names itself")) << log.Text();
  }
  {
    LogCapture log;
    // 0..9 in order: set 1 gives 6 (through set 2) and then 5; 5 and 6 stand once.
    EXPECT_EQ(ExpandAffects(3), (std::vector<int32_t>{6, 5}));
    EXPECT_TRUE(log.Contains("set 3 names itself")) << log.Text();
  }
}

// The leaf lies four sets past the depth limit, and the whole expansion then yields nothing rather
// than the sets it passed through.
TEST_F(RecordSetTest, DeepNestingStopsAtTheLimit) {
  // A chain of sets, each naming the next, ending in a leaf.
  const int chain = RECORD_SET_MAX_DEPTH + 4;
  for (int i = 0; i < chain; ++i) AddAffect(1000 + i, RECORD_SET_LIST, {uint32_t(1001 + i)});
  AddAffect(1000 + chain, 20);
  LogCapture log;
  bool reached = true;
  EXPECT_TRUE(ExpandAffects(1000, 0, &reached).empty());
  EXPECT_FALSE(reached);
  EXPECT_TRUE(log.Contains("nested deeper than")) << log.Text();

  // A chain within the limit reaches its leaf.
  g_affects.clear();
  // This chain has RECORD_SET_MAX_DEPTH - 1 sets before its leaf, which stays within the limit.
  for (int i = 0; i < RECORD_SET_MAX_DEPTH - 1; ++i)
    AddAffect(1000 + i, RECORD_SET_LIST, {uint32_t(1001 + i)});
  AddAffect(1000 + RECORD_SET_MAX_DEPTH - 1, 20);
  EXPECT_EQ(ExpandAffects(1000), (std::vector<int32_t>{1000 + RECORD_SET_MAX_DEPTH - 1}));
}

TEST_F(RecordSetTest, HugeRangesEndWithALogLineAtOnce) {
  AddAffect(7, 20);
  AddAffect(8, 20);
  // The range [0, 4000000000) is refused at once with a log line, while the later pairs [7, 8) and
  // [8, 9) still give 7 and 8.
  AddAffect(1, RECORD_SET_RANGES, {0, 4000000000u, 7, 8, 8, 9});
  // A tree of lists, six wide and seven deep, asks for more lookups than one expansion may make.
  for (uint32_t level = 0; level < 7; ++level) {
    uint32_t next = 101 + level;
    AddAffect(100 + level, RECORD_SET_LIST, {next, next, next, next, next, next});
  }
  AddAffect(107, 20);

  // The time bound checks that both cases stop early instead of visiting every id, or all 6^7 =
  // 279936 paths through the tree.
  auto start = std::chrono::steady_clock::now();
  {
    LogCapture log;
    EXPECT_EQ(ExpandAffects(1), (std::vector<int32_t>{7, 8}));
    EXPECT_TRUE(log.Contains("asks for too many lookups")) << log.Text();
  }
  {
    LogCapture log;
    EXPECT_EQ(ExpandAffects(100), (std::vector<int32_t>{107}));
    EXPECT_TRUE(log.Contains("expansion stopped")) << log.Text();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
