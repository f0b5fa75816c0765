// The party functions: the failure value of every function for a missing id and for a unit
// outside the party, membership, the snapshot, the vital tests, the with-socketed and
// with-equipped counts, equipping and socketing, and the encounter modifier.
#include "rules/party_functions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "party_tables.h"
#include "rules/bt_table.h"
#include "rules/player_unit.h"

namespace {

// Registers the table environment once for the whole test program. Google Test takes ownership of
// the object and runs its SetUp before the first test. The returned pointer is kept only so that
// the registration runs during static initialization.
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new party_tables::Environment);

// Every test starts from freshly initialized player data with the debug switches cleared, and
// clears both afterwards. A unit, stock or membership change made in one test therefore never
// reaches the next.
class PartyFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The switches are reset before initialization because tests turn some of them on, and they
    // change what CanUnitUseMagic, IsUnitTechniqueAvailable and CanUseItemInField answer.
    GetDebugPlayerFlags() = DEBUG_PLAYER_FLAGS();
    ASSERT_TRUE(InitializePlayerData());
  }
  void TearDown() override {
    GetDebugPlayerFlags() = DEBUG_PLAYER_FLAGS();
    ClearPlayerData();
  }
  // Tests dereference the result directly, so they pass only ids that their own loops show to
  // exist (1 to 6).
  PLAYER_UNIT* Unit(int32_t id) { return GetPlayerData().GetUnit(id); }
  // Puts a gem from the stock into a fixed socket of the unit's slot.
  void Socket(int32_t id, int32_t slot, int32_t index, GEM_SOCKET gem) {
    // The copy goes into stock first, so the stock holds the gem that PutGem places.
    GetPlayerData().AddGemCount(gem, 1, false);
    // An ASSERT inside a helper ends only the helper. The calling test keeps running after a
    // failed socketing and reports the later mismatch too.
    ASSERT_TRUE(Unit(id)->PutGem(gem, slot, index, SOCKET_GROUP_FIXED, nullptr));
  }
};

}  // namespace

// Each row wraps one party function in a predicate that is true only when the call gives its
// failure answer. That includes resetting its output parameters: slot -1, previous 0, an emptied
// list, an empty GEM_SOCKET.
TEST_F(PartyFunctions, EveryFunctionAnswersItsFailureValueForMissingAndNonMembers) {
  // Stock of article 502 and gem 1 is provided, so a failure here comes from the id or membership,
  // not from empty stock.
  GetPlayerData().SetItemCount(502, 5, false);
  GetPlayerData().SetGemCount(GEM_SOCKET(1, 0), 5, false);
  // Non-member 6 gets a socketed gem, so the socket queries would find something if membership
  // were not checked.
  Socket(6, 2, 0, GEM_SOCKET(1, 0));
  const float vitals[2] = {1.0f, 1.0f};
  struct Row {
    const char* name;
    std::function<bool(int32_t)> fails;
  };
  const Row rows[] = {
      {"IsPartyMember", [](int32_t id) { return !IsPartyMember(id); }},
      {"RaiseUnitLevel", [](int32_t id) { return !RaiseUnitLevel(id, 10); }},
      {"RestorePartyUnits", [](int32_t id) { return id == 0 || !RestorePartyUnits(id); }},  // 0: all
      {"GetUnitInfo",
       [](int32_t id) {
         UNIT_INFO info;
         // The icon is preset to 9, so the row also proves that failure writes 2 rather than
         // leaving the field untouched.
         info.stateIcon = 9;
         const bool ok = GetUnitInfo(id, &info);
         return !ok && info.id == 0 && std::string(info.name).empty() && info.level == 0 && info.stateIcon == 2 &&
                info.vitals[0] == 0.0f && info.maxVitals[1] == 0.0f && info.stats[6] == 0.0f &&
                info.elementResist[5] == 0.0f;
       }},
      {"GetUnitVitals",
       [](int32_t id) {
         // The outputs are prefilled with 7, so the row sees failure zero them.
         float v[2] = {7.0f, 7.0f};
         return !GetUnitVitals(id, v) && v[0] == 0.0f && v[1] == 0.0f;
       }},
      {"SetUnitVitals", [&](int32_t id) { return !SetUnitVitals(id, vitals); }},
      {"IsUnitVitalEmpty", [](int32_t id) { return !IsUnitVitalEmpty(id, 0); }},
      {"IsUnitVitalLow", [](int32_t id) { return !IsUnitVitalLow(id, 0); }},
      {"IsUnitVitalFull", [](int32_t id) { return !IsUnitVitalFull(id, 0); }},
      {"GetUnitGemLevel", [](int32_t id) { return GetUnitGemLevel(id, 1) == 0.0f; }},
      {"SetUnitGemLevel", [](int32_t id) { return !SetUnitGemLevel(id, 1, 2.0f); }},
      {"GetUnitMagicCost", [](int32_t id) { return GetUnitMagicCost(id, 19) == 0.0f; }},
      {"IsUnitTechniqueAvailable", [](int32_t id) { return !IsUnitTechniqueAvailable(id, 300); }},
      {"IsUnitMagicAvailable", [](int32_t id) { return !IsUnitMagicAvailable(id, 19); }},
      {"CanUnitUseMagic", [](int32_t id) { return !CanUnitUseMagic(id, 19); }},
      {"GetUnitEquipped", [](int32_t id) { return GetUnitEquipped(id, 2) == nullptr; }},
      {"GetUnitEquippedId", [](int32_t id) { return GetUnitEquippedId(id, 2) == 0; }},
      {"EquipUnitById",
       [](int32_t id) {
         // Both outputs start at 5, so the row detects the reset to -1 and 0.
         int32_t slot = 5, previous = 5;
         return !EquipUnitById(id, 502, &slot, &previous) && slot == -1 && previous == 0;
       }},
      {"GetEquipSlotFor",
       [](int32_t id) {
         int32_t slot = 5;
         return !GetEquipSlotFor(id, 502, &slot, false) && slot == -1;
       }},
      {"FindEquippedSlot",
       [](int32_t id) {
         int32_t slot = 5;
         return !FindEquippedSlot(id, 503, &slot) && slot == -1;
       }},
      {"GetEquippableList",
       [](int32_t id) {
         // The list starts non-empty, so the row checks that failure clears it rather than leaving
         // it as it was.
         std::vector<int32_t> list = {1, 2};
         return !GetEquippableList(id, 0, &list, false) && list.empty();
       }},
      {"GetSocketCount", [](int32_t id) { return GetSocketCount(id, 2, -1) == 0; }},
      {"GetSocketInfo", [](int32_t id) { return GetSocketInfo(id, 0, -1, 0) == GEM_SOCKET(); }},
      {"SetSocketGem",
       [](int32_t id) {
         // The previous gem starts non-empty, so failure must overwrite it with an empty
         // GEM_SOCKET.
         GEM_SOCKET previous(9, 1);
         return !SetSocketGem(id, 0, -1, 1, GEM_SOCKET(1, 0), &previous) && previous == GEM_SOCKET();
       }},
      {"HasSocketedGem", [](int32_t id) { return !HasSocketedGem(id, -1, -1, GEM_SOCKET(1, 0)); }},
      {"FindSocketedGem", [](int32_t id) { return FindSocketedGem(id, -1, -1, 1) == -1; }},
  };
  // Ids 0, -1, 7 and 504 are expected to name no unit. Id 6 is a unit outside the party, which
  // holds the socketed gem from above.
  for (int32_t id : {0, -1, 7, 504, 6}) {
    for (const Row& r : rows) EXPECT_TRUE(r.fails(id)) << r.name << " for id " << id;
  }
  // A member answers otherwise for the calls that cannot fail for it.
  const std::set<std::string> succeed = {"IsPartyMember", "RaiseUnitLevel", "RestorePartyUnits", "GetUnitInfo",
                                         "GetUnitVitals", "SetUnitVitals", "GetUnitGemLevel", "GetUnitMagicCost",
                                         "IsUnitMagicAvailable", "GetUnitEquipped", "GetUnitEquippedId",
                                         "GetEquipSlotFor", "FindEquippedSlot", "GetEquippableList", "GetSocketCount"};
  // Only the rows in the set are checked against member 1. The others, such as the vital tests,
  // SetUnitGemLevel or CanUnitUseMagic, may still answer false for a member because of its current
  // state.
  for (const Row& r : rows) {
    if (succeed.count(r.name)) {
      EXPECT_FALSE(r.fails(1)) << r.name << " for a member";
    }
  }
}

TEST_F(PartyFunctions, Membership) {
  // SetPartyMember returns true only when membership actually changes. Any nonzero value joins: 7
  // makes 6 a member, and 0 removes it.
  EXPECT_FALSE(SetPartyMember(1, 1)) << "already a member: nothing changes";
  EXPECT_TRUE(IsPartyMember(1));
  EXPECT_FALSE(SetPartyMember(99, 1));
  EXPECT_FALSE(IsPartyMember(6));
  EXPECT_TRUE(SetPartyMember(6, 7));
  EXPECT_TRUE(IsPartyMember(6));
  EXPECT_TRUE(SetPartyMember(6, 0));
  EXPECT_FALSE(IsPartyMember(6));
  EXPECT_FALSE(SetPartyMember(6, 0));

  // RaiseUnitLevel only raises. 1 leaves level 1, 4 raises to 4, and 3 afterwards keeps 4.
  EXPECT_TRUE(RaiseUnitLevel(2, 1)) << "true for any member, also when nothing changed";
  EXPECT_EQ(Unit(2)->GetLevelInt(), 1);
  EXPECT_TRUE(RaiseUnitLevel(2, 4));
  EXPECT_EQ(Unit(2)->GetLevelInt(), 4);
  EXPECT_TRUE(RaiseUnitLevel(2, 3));
  EXPECT_EQ(Unit(2)->GetLevelInt(), 4) << "never lowers";
}

TEST_F(PartyFunctions, RestoreOneOrAll) {
  // With every HP at 10, restoring unit 2 fills only it to 100. Id 0 then restores all members.
  for (int32_t id = 1; id <= 5; ++id) Unit(id)->SetHp(10.0f, false);
  EXPECT_TRUE(RestorePartyUnits(2));
  EXPECT_EQ(Unit(2)->GetHp().current, 100.0f);
  EXPECT_EQ(Unit(3)->GetHp().current, 10.0f);
  EXPECT_TRUE(RestorePartyUnits(0));
  for (int32_t id = 1; id <= 5; ++id) EXPECT_EQ(Unit(id)->GetHp().current, 100.0f) << id;
  // With all six removed from the party, restore-all finds nobody and fails.
  for (int32_t id = 1; id <= 6; ++id) SetPartyMember(id, 0);
  EXPECT_FALSE(RestorePartyUnits(0)) << "no member found";
}

TEST_F(PartyFunctions, UnitInfo) {
  PLAYER_UNIT* kai = Unit(3);
  kai->SetHp(15.0f, false);
  // Status bit 0x4 is set while HP is 15 of 100. The pinch icon 1 wins; after HP is refilled, the
  // icon becomes 4 from the status bits.
  kai->SetStatusBits(0x4);
  UNIT_INFO info;
  ASSERT_TRUE(GetUnitInfo(3, &info));
  EXPECT_EQ(info.id, 3);
  EXPECT_STREQ(info.name, "Kai");
  EXPECT_EQ(info.level, 1);
  EXPECT_EQ(info.nextExperience, ExpForLevel(2));
  EXPECT_EQ(info.stateIcon, 1) << "in a pinch comes before the status bits";
  EXPECT_EQ(info.baseElement, 4);
  EXPECT_EQ(info.vitals[0], 15.0f);
  EXPECT_EQ(info.maxVitals[0], 100.0f);
  EXPECT_EQ(info.stats[STAT_SPEED], 10.0f);
  kai->SetHp(100.0f, false);
  ASSERT_TRUE(GetUnitInfo(3, &info));
  EXPECT_EQ(info.stateIcon, 4);

  // Experience beyond the level-99 threshold still reports level 99, and nextExperience then
  // equals the current experience.
  kai->SetExp(ExpForLevel(99) + 5, false, false);
  ASSERT_TRUE(GetUnitInfo(3, &info));
  EXPECT_EQ(info.level, 99);
  EXPECT_EQ(info.nextExperience, info.experience) << "at level 99 the next experience is the experience";
}

TEST_F(PartyFunctions, VitalTests) {
  // HP maximum is 100 and MP maximum is 50. Low means under a fifth of the maximum: 19.9 HP is low
  // but 20 is not, and 9 MP is low but 10 is not. 0.5 already counts as empty. Full needs the
  // exact maximum, so 99.5 is not full. Vital indices 2 and -1 answer false to all three.
  struct Case {
    float current;
    int32_t vital;
    bool empty, low, full;
  } cases[] = {
      {19.0f, 0, false, true, false},  {20.0f, 0, false, false, false}, {19.9f, 0, false, true, false},
      {0.5f, 0, true, true, false},    {100.0f, 0, false, false, true}, {99.5f, 0, false, false, false},
      {9.0f, 1, false, true, false},   {10.0f, 1, false, false, false}, {50.0f, 1, false, false, true},
      {50.0f, 2, false, false, false}, {50.0f, -1, false, false, false},
  };
  for (const Case& c : cases) {
    // Reinitializing per case returns unit 1 to its starting vitals, so one case's SetHp or SetMp
    // never leaks into the next.
    ASSERT_TRUE(InitializePlayerData());
    if (c.vital == 1) {
      Unit(1)->SetMp(c.current, false);
    } else {
      Unit(1)->SetHp(c.current, false);
    }
    EXPECT_EQ(IsUnitVitalEmpty(1, c.vital), c.empty) << c.current << " vital " << c.vital;
    EXPECT_EQ(IsUnitVitalLow(1, c.vital), c.low) << c.current << " vital " << c.vital;
    EXPECT_EQ(IsUnitVitalFull(1, c.vital), c.full) << c.current << " vital " << c.vital;
  }
  // A maximum of 0 is never low (0 / 0), and full.
  STAT_VALUES v = Unit(1)->GetBaseStats().GetValues();
  // MP maximum drops to 0 through the base stats. The asserts then show it counted as empty and
  // full, but not low.
  v.vitals.SetMp(0.0f, false);
  Unit(1)->SetBaseStats(v, false);
  EXPECT_EQ(Unit(1)->GetMp().maximum, 0.0f);
  EXPECT_FALSE(IsUnitVitalLow(1, 1));
  EXPECT_TRUE(IsUnitVitalEmpty(1, 1));
  EXPECT_TRUE(IsUnitVitalFull(1, 1));

  // 500 MP exceeds the maximum of 50 and is stored as 50.
  const float set[2] = {33.0f, 500.0f};
  ASSERT_TRUE(SetUnitVitals(2, set));
  float got[2];
  ASSERT_TRUE(GetUnitVitals(2, got));
  EXPECT_EQ(got[0], 33.0f);
  EXPECT_EQ(got[1], 50.0f) << "clamped to the maximum";
}

// Fewer and more gems cancel one for one: 1 and 1 gives normal, and 2 fewer against 1 more gives
// fewer. Any none gem overrides everything. Gems on non-member 6 are ignored.
TEST_F(PartyFunctions, EncounterModifier) {
  const GEM_SOCKET fewer(5, 0), none(6, 0), more(7, 0);
  struct Case {
    std::vector<std::pair<int32_t, GEM_SOCKET>> gems;  // member, gem in a fixed socket
    int32_t expected;
  } cases[] = {
      {{}, ENCOUNTER_NORMAL},
      {{{1, fewer}}, ENCOUNTER_FEWER},
      {{{1, more}}, ENCOUNTER_MORE},
      {{{1, fewer}, {2, more}}, ENCOUNTER_NORMAL},
      {{{1, fewer}, {1, fewer}, {2, more}}, ENCOUNTER_FEWER},
      {{{3, none}, {1, more}, {2, more}}, ENCOUNTER_NONE},
      {{{1, more}, {5, none}}, ENCOUNTER_NONE},
      {{{6, none}, {1, more}}, ENCOUNTER_MORE},  // 6 is not a member
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(InitializePlayerData());
    // The array counts gems already placed per unit. The first goes to slot 2 index 0, the second
    // to slot 0 index 0, the third to slot 0 index 1.
    int32_t index[7] = {};
    for (const auto& [id, gem] : c.gems) {
      // Units 1 and 2 have two fixed sockets in slot 0; everyone one in slot 2.
      const int32_t slot = index[id] == 0 ? 2 : 0;
      const int32_t at = index[id] == 0 ? 0 : index[id] - 1;
      Socket(id, slot, at, gem);
      ++index[id];
    }
    EXPECT_EQ(GetEncounterModifier(), c.expected) << c.gems.size();
  }
}

// The last argument of GetGemCount selects stock only (0) or stock plus copies socketed by members
// (1). Trace: stock of 4, three placed, leaves 1. Two are on members, so the total is 3.
TEST_F(PartyFunctions, GemCountsWithSocketedCopies) {
  const GEM_SOCKET fire(1, 0);
  GetPlayerData().SetGemCount(fire, 4, false);
  ASSERT_TRUE(Unit(1)->PutGem(fire, 0, 0, SOCKET_GROUP_FIXED, nullptr));
  ASSERT_TRUE(Unit(2)->PutGem(fire, 2, 0, SOCKET_GROUP_FIXED, nullptr));
  // Unit 6 joins only while its socket is filled, then leaves, so its copy is a non-member's.
  SetPartyMember(6, 1);
  ASSERT_TRUE(Unit(6)->PutGem(fire, 2, 0, SOCKET_GROUP_FIXED, nullptr));
  SetPartyMember(6, 0);
  EXPECT_EQ(GetGemCount(1, 0, 0), 1);
  EXPECT_EQ(CountSocketedGems(fire), 2) << "members only";
  EXPECT_EQ(GetGemCount(1, 0, 1), 3);
  EXPECT_EQ(GetGemCount(1, 1, 1), 0);
  // Invalid ids or lists make Get answer 0 and make Set and Add fail: id 0, id 24, list 2, list
  // -1, id INT_MIN.
  for (auto [id, list] : {std::pair{0, 0}, {24, 0}, {1, 2}, {1, -1}, {INT_MIN, 0}}) {
    EXPECT_EQ(GetGemCount(id, list, 1), 0) << id << "/" << list;
    EXPECT_FALSE(SetGemCount(id, list, 5, 0)) << id << "/" << list;
    EXPECT_FALSE(AddGemCount(id, list, 5)) << id << "/" << list;
  }
  // In mode 1 the count given is the total. 10 minus 2 socketed leaves 8; 1 minus 2 gives -1,
  // stored as 0.
  EXPECT_TRUE(SetGemCount(1, 0, 10, 1));
  EXPECT_EQ(GetGemCount(1, 0, 0), 8) << "a total of 10 with two socketed leaves 8 in stock";
  EXPECT_EQ(GetGemCount(1, 0, 1), 10);
  EXPECT_TRUE(SetGemCount(1, 0, 1, 1));
  EXPECT_EQ(GetGemCount(1, 0, 0), 0) << "a negative difference is clamped to 0";
  EXPECT_TRUE(SetGemCount(1, 0, INT_MIN, 1));
  EXPECT_EQ(GetGemCount(1, 0, 0), 0) << "no overflow";
  // The stock stops at GEM_STOCK_CAP minus the two socketed copies. Adding INT_MIN then drops it
  // to 0, never below.
  EXPECT_TRUE(AddGemCount(1, 0, INT_MAX));
  EXPECT_EQ(GetGemCount(1, 0, 0), GEM_STOCK_CAP - 2);
  EXPECT_TRUE(AddGemCount(1, 0, INT_MIN));
  EXPECT_EQ(GetGemCount(1, 0, 0), 0);
}

TEST_F(PartyFunctions, ItemCountsWithEquippedCopies) {
  // Only members' equipment is counted: 501 is worn twice, and 503 five times.
  EXPECT_EQ(CountEquippedItems(501), 2);
  EXPECT_EQ(CountEquippedItems(503), 5) << "members only";
  EXPECT_TRUE(SetItemCount(501, 3, 1));
  EXPECT_EQ(GetItemCount(501, 0), 1) << "3 with two equipped leaves 1 in stock";
  EXPECT_EQ(GetItemCount(501, 1), 3);
  EXPECT_TRUE(SetItemCount(501, 1, 1));
  EXPECT_EQ(GetItemCount(501, 0), 0);
  // A total of INT_MIN leaves 0. INT_MAX added stops at ITEM_STOCK_CAP, and -5 subtracts from the
  // cap.
  EXPECT_TRUE(SetItemCount(400, INT_MIN, 1));
  EXPECT_EQ(GetItemCount(400, 1), 0);
  EXPECT_TRUE(AddItemCount(400, INT_MAX));
  EXPECT_EQ(GetItemCount(400, 0), ITEM_STOCK_CAP);
  EXPECT_TRUE(AddItemCount(400, -5));
  EXPECT_EQ(GetItemCount(400, 0), ITEM_STOCK_CAP - 5);
  // SetItemCount reports success even for article 5000, which still holds nothing afterwards.
  EXPECT_TRUE(SetItemCount(5000, 3, 0)) << "always true";
  EXPECT_EQ(GetItemCount(5000, 0), 0);
  EXPECT_EQ(GetItemCount(-1, 1), 0);
}

TEST_F(PartyFunctions, EquipAndSocket) {
  int32_t slot = 9, previous = 9;
  // The failure also resets both outputs from 9 to -1 and 0.
  EXPECT_FALSE(EquipUnitById(3, 505, &slot, &previous)) << "no copy in stock";
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(previous, 0);
  // Unit 1 already wears 501, so re-equipping it succeeds with no copy in stock.
  EXPECT_TRUE(EquipUnitById(1, 501, &slot, &previous)) << "the equipped article needs no stock";
  GetPlayerData().SetItemCount(505, 1, false);
  // Equipping 505 on unit 3 replaces 504 in slot 0. 505 leaves stock, and 504 returns to it.
  ASSERT_TRUE(EquipUnitById(3, 505, &slot, &previous));
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(previous, 504);
  EXPECT_EQ(GetItemCount(505, 0), 0);
  EXPECT_EQ(GetItemCount(504, 0), 1);
  EXPECT_EQ(GetUnitEquippedId(3, 0), 505);
  EXPECT_TRUE(FindEquippedSlot(3, 505, &slot));
  EXPECT_EQ(slot, 0);
  // For unit 3, article 502 gives slot 1 with the flag false. With the flag true it gives no slot,
  // and -1.
  EXPECT_TRUE(GetEquipSlotFor(3, 502, &slot, false));
  EXPECT_EQ(slot, 1);
  EXPECT_FALSE(GetEquipSlotFor(3, 502, &slot, true));
  EXPECT_EQ(slot, -1);
  std::vector<int32_t> list;
  // The list for slot 0 comes back in id order. It includes 505, the article now equipped, and
  // 504, which is back in stock.
  ASSERT_TRUE(GetEquippableList(3, 0, &list, false));
  EXPECT_EQ(list, (std::vector<int32_t>{501, 504, 505}));

  // Unit 1's slot 0 has 3 sockets over all groups (-1), 1 of them free. Slot 3 answers 0.
  EXPECT_EQ(GetSocketCount(1, 0, -1), 3);
  EXPECT_EQ(GetSocketCount(1, 0, SOCKET_GROUP_FREE), 1);
  EXPECT_EQ(GetSocketCount(1, 3, -1), 0);
  GEM_SOCKET old(9, 9);
  // With no copy in stock the call fails and still clears the previous gem from 9/9.
  EXPECT_FALSE(SetSocketGem(1, 0, -1, 0, GEM_SOCKET(2, 1), &old)) << "no copy in stock";
  EXPECT_EQ(old, GEM_SOCKET());
  EXPECT_EQ(GetSocketInfo(1, 0, -1, 0), GEM_SOCKET());
  GetPlayerData().SetGemCount(GEM_SOCKET(2, 1), 1, false);
  ASSERT_TRUE(SetSocketGem(1, 0, -1, 0, GEM_SOCKET(2, 1), &old));
  EXPECT_EQ(GetSocketInfo(1, 0, -1, 0), GEM_SOCKET(2, 1));
  EXPECT_EQ(GetSocketInfo(1, 0, -1, 5), GEM_SOCKET()) << "an index outside the group";
  EXPECT_TRUE(HasSocketedGem(1, -1, -1, GEM_SOCKET(2, 1)));
  EXPECT_FALSE(HasSocketedGem(1, -1, -1, GEM_SOCKET(2, 0)));
  // FindSocketedGem answers 1 for gem 2, the second value of the socketed GEM_SOCKET(2, 1). An
  // absent gem gives -1.
  EXPECT_EQ(FindSocketedGem(1, -1, -1, 2), 1);
  EXPECT_EQ(FindSocketedGem(1, -1, -1, 24), -1);
  EXPECT_TRUE(AnyUnitHasGem(2, -1, -1));
  EXPECT_FALSE(FindGemUser(2, -1, -1)) << "a permanent copy is socketed";
  // An empty GEM_SOCKET empties the socket, reports the old gem and returns its copy to stock.
  ASSERT_TRUE(SetSocketGem(1, 0, -1, 0, GEM_SOCKET(), &old));
  EXPECT_EQ(old, GEM_SOCKET(2, 1));
  EXPECT_EQ(GetGemCount(2, 1, 0), 1) << "back in stock";
  EXPECT_FALSE(AnyUnitHasGem(2, -1, -1));

  // A non-member's gem still counts for AnyUnitHasGem, but only a member gives one up.
  SetPartyMember(6, 1);
  GetPlayerData().SetGemCount(GEM_SOCKET(8, 0), 1, false);
  ASSERT_TRUE(SetSocketGem(6, 2, -1, 0, GEM_SOCKET(8, 0), nullptr));
  SetPartyMember(6, 0);
  EXPECT_TRUE(AnyUnitHasGem(8, -1, -1));
  EXPECT_FALSE(FindGemUser(8, -1, -1));
  // FindGemUser takes this stock copy, so it reports false yet the stock drops to 0.
  GetPlayerData().SetGemCount(GEM_SOCKET(8, 0), 1, false);
  EXPECT_FALSE(FindGemUser(8, -1, -1)) << "a copy from the stock is not in a slot";
  EXPECT_EQ(GetGemCount(8, 0, 0), 0) << "but it was used up";
  GetPlayerData().SetGemCount(GEM_SOCKET(8, 0), 1, false);
  ASSERT_TRUE(SetSocketGem(4, 2, -1, 0, GEM_SOCKET(8, 0), nullptr));
  EXPECT_TRUE(FindGemUser(8, -1, -1)) << "member 4 gives up the copy in its ring";
  EXPECT_EQ(GetSocketInfo(4, 2, -1, 0), GEM_SOCKET());
}

TEST_F(PartyFunctions, GemsTechniquesAndMagic) {
  // Gem levels: 24 and 3 give 0. Setting the same level again fails, and 7 stops at 3.
  EXPECT_EQ(GetUnitGemLevel(1, 1), 1.0f);
  EXPECT_EQ(GetUnitGemLevel(1, 24), 0.0f);
  EXPECT_EQ(GetUnitGemLevel(1, 3), 0.0f) << "no record";
  EXPECT_TRUE(SetUnitGemLevel(1, 1, 2.5f));
  EXPECT_EQ(GetUnitGemLevel(1, 1), 2.5f);
  EXPECT_FALSE(SetUnitGemLevel(1, 1, 2.5f)) << "no change";
  EXPECT_TRUE(SetUnitGemLevel(1, 1, 7.0f));
  EXPECT_EQ(GetUnitGemLevel(1, 1), 3.0f);
  SetUnitGemLevel(1, 8, 2.0f);
  EXPECT_EQ(GetUnitGemLevel(1, 8), 1.0f) << "a gem that does not grow stays at 1";

  // Magic 19 costs unit 2 5 MP. An unknown magic costs 0.
  EXPECT_EQ(GetUnitMagicCost(2, 19), 5.0f);
  EXPECT_EQ(GetUnitMagicCost(2, 999), 0.0f);
  EXPECT_TRUE(IsUnitMagicAvailable(2, 19)) << "learnt; the gem need not be socketed";
  EXPECT_FALSE(IsUnitMagicAvailable(2, 21)) << "gem level 1 unlocks only the first magic";
  EXPECT_FALSE(CanUnitUseMagic(2, 19)) << "its gem is not socketed";
  GetPlayerData().SetGemCount(GEM_SOCKET(1, 1), 1, false);
  ASSERT_TRUE(SetSocketGem(2, 2, -1, 0, GEM_SOCKET(1, 1), nullptr));
  EXPECT_TRUE(CanUnitUseMagic(2, 19));
  EXPECT_FALSE(CanUnitUseMagic(2, 20)) << "battle only";
  Unit(2)->SetMp(4.0f, false);
  EXPECT_FALSE(CanUnitUseMagic(2, 19)) << "too little MP";
  // Switch 2 lets unit 2 cast 19 with 4 MP, below the cost of 5.
  GetDebugPlayerFlags().flags[2] = 1;
  EXPECT_TRUE(CanUnitUseMagic(2, 19));

  EXPECT_FALSE(IsUnitTechniqueAvailable(1, 300)) << "level 5 needed";
  EXPECT_FALSE(IsUnitTechniqueAvailable(2, 300)) << "not its own";
  // Switch 1 makes unit 1's technique 300 available below the level that otherwise blocks it.
  GetDebugPlayerFlags().flags[1] = 1;
  EXPECT_TRUE(IsUnitTechniqueAvailable(1, 300));
}

TEST_F(PartyFunctions, ItemsUsableInTheField) {
  EXPECT_FALSE(CanUseItemInField(400)) << "none in stock";
  GetPlayerData().SetItemCount(400, 1, false);
  GetPlayerData().SetItemCount(401, 1, false);
  GetPlayerData().SetItemCount(402, 1, false);
  EXPECT_TRUE(CanUseItemInField(400));
  EXPECT_FALSE(CanUseItemInField(401)) << "battle only";
  EXPECT_FALSE(CanUseItemInField(402)) << "no affect";
  EXPECT_FALSE(CanUseItemInField(999)) << "no record";
  // Switch 0 makes item 10 usable in the field with none in stock.
  GetDebugPlayerFlags().flags[0] = 1;
  EXPECT_TRUE(CanUseItemInField(10)) << "the free-items switch";
}

TEST_F(PartyFunctions, DeployAndSaveData) {
  int32_t grid[2][3];
  ASSERT_TRUE(GetDeploy(grid));
  const int32_t swapped[2][3] = {{4, 5, 6}, {1, 2, 3}};
  // Swapping the two rows means the first cell now reads 4. That value later shows whether a
  // failed load reset the grid.
  SetDeploy(swapped);
  ASSERT_TRUE(GetDeploy(grid));
  EXPECT_EQ(grid[0][0], 4);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(SavePlayerData(bytes));
  // The save holds unit 1 as a member. Removing it first lets the later IsPartyMember checks tell
  // whether a load read anything.
  SetPartyMember(1, 0);
  EXPECT_FALSE(LoadPlayerData(nullptr, bytes.size()));
  EXPECT_FALSE(IsPartyMember(1)) << "a null position reads nothing";
  const uint8_t* none = nullptr;
  EXPECT_FALSE(LoadPlayerData(&none, bytes.size()));
  EXPECT_FALSE(IsPartyMember(1)) << "an address holding no position reads nothing and resets nothing";
  ASSERT_TRUE(GetDeploy(grid));
  EXPECT_EQ(grid[0][0], 4);
  const uint8_t* at = bytes.data();
  // A successful load restores membership and advances the position by exactly the saved size.
  ASSERT_TRUE(LoadPlayerData(&at, bytes.size()));
  EXPECT_TRUE(IsPartyMember(1));
  EXPECT_EQ(at, bytes.data() + bytes.size());
}
