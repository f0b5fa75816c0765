// Player units: experience and level, abilities from gems in fixed sockets only, magic
// availability and cost, element and visual, revival, gem growth after battles, and the
// placement of a unit whose preferred deploy row is not a row.
#include "rules/player_unit.h"

#include <gtest/gtest.h>

#include "party_fixture.h"
#include "rules/bt_table.h"
#include "rules/player_data.h"
#include "rules_test_util.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new party_fixture::Environment);

const GEM_SOCKET kFire0{1, 0}, kFire1{1, 1}, kLife0{2, 0}, kPower0{3, 0}, kThrift0{5, 0}, kSpent0{6, 0},
    kFire7{7, 0}, kHaste0{8, 0};

class PlayerUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(party.Initialize(false));
    unit = party.GetUnit(1);
    ASSERT_NE(unit, nullptr);
  }
  void Socket(const GEM_SOCKET& gem, int32_t slot, int32_t index, int32_t group) {
    party.AddGemCount(gem, 1, false);
    GEM_SOCKET previous;
    ASSERT_TRUE(unit->PutGem(gem, slot, index, group, &previous));
  }
  PlayerData party;
  PLAYER_UNIT* unit = nullptr;
};

}  // namespace

TEST_F(PlayerUnitTest, ExperienceSetsTheLevelAndStopsAtTheLastLevel) {
  EXPECT_EQ(unit->GetLevelInt(), 1);
  EXPECT_EQ(unit->GetExperienceInt(), 0);
  EXPECT_TRUE(unit->SetExp(1000, false, false));
  EXPECT_EQ(unit->GetLevelInt(), LevelForExp(1000));
  EXPECT_TRUE(unit->SetExp(-50, false, false));
  EXPECT_EQ(unit->GetExperienceInt(), 0);
  EXPECT_EQ(unit->GetLevelInt(), 1);
  EXPECT_FALSE(unit->SetExp(0, false, false));

  EXPECT_TRUE(unit->AddExp(ExpForLevel(100) + 5000));
  EXPECT_EQ(unit->GetLevelInt(), 99);
  EXPECT_EQ(unit->GetExperienceInt(), ExpForLevel(100));

  // A level set directly pulls the experience into its range.
  EXPECT_TRUE(unit->SetLevel(10, false, false));
  EXPECT_EQ(unit->GetExperienceInt(), ExpForLevel(11));
  EXPECT_TRUE(unit->SetLevel(12, false, false));
  EXPECT_EQ(unit->GetExperienceInt(), ExpForLevel(12));
}

TEST_F(PlayerUnitTest, OnlyGemsInFixedSocketsGiveAbilities) {
  const BtMagic* fire = FindBtMagic(200);
  EXPECT_FALSE(unit->IsMagicAvailable(fire, 1, nullptr));
  Socket(kFire0, 0, 0, SOCKET_GROUP_FREE);
  EXPECT_TRUE(unit->IsMagicAvailable(fire, 1, nullptr));  // found over all groups
  EXPECT_FALSE(unit->HasConditionKind(CONDITION_MP_COST));
  EXPECT_EQ(unit->GetMagicCost(fire, false), 10.0f);
  EXPECT_FALSE(unit->IsMagicAvailable(fire, 4, nullptr));  // context shares no bit

  GEM_SOCKET removed;
  ASSERT_TRUE(unit->RemoveGem(&removed, 0, 0, SOCKET_GROUP_FREE));
  Socket(kFire0, 0, 1, SOCKET_GROUP_FIXED);
  EXPECT_TRUE(unit->HasConditionKind(CONDITION_MP_COST));
  EXPECT_EQ(unit->GetMagicCost(fire, false), 7.0f);  // 10 - 2.5, truncated

  // A list-1 copy stands before list-0 entries.
  Socket(kFire1, 0, 0, SOCKET_GROUP_FIXED);
  const CONDITION_LIST* list = unit->GetConditions(CONDITION_MP_COST);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].gemList, 1u);
  EXPECT_EQ((*list)[1].gemList, 0u);
  EXPECT_EQ(unit->GetConditions(CONDITION_KIND_COUNT), nullptr);
  EXPECT_EQ(unit->GetConditions(-1), nullptr);
}

TEST_F(PlayerUnitTest, MagicCostCases) {
  const BtMagic* fire = FindBtMagic(200);
  EXPECT_EQ(unit->GetMagicCost(FindBtMagic(201), false), 0.0f);
  EXPECT_EQ(unit->GetMagicCost(nullptr, false), 0.0f);
  Socket(kFire0, 0, 0, SOCKET_GROUP_FIXED);
  Socket(kFire7, 0, 1, SOCKET_GROUP_FIXED);
  EXPECT_EQ(unit->GetMagicCost(fire, false), 5.0f);  // -25 % and -25 %
  EXPECT_EQ(unit->GetMagicCost(FindBtMagic(201), false), 0.0f);

  GEM_SOCKET removed;
  ASSERT_TRUE(unit->RemoveGem(&removed, 0, 1, SOCKET_GROUP_FIXED));
  ASSERT_TRUE(unit->RemoveGem(&removed, 0, 0, SOCKET_GROUP_FIXED));
  Socket(kThrift0, 0, 0, SOCKET_GROUP_FIXED);
  EXPECT_EQ(unit->GetMagicCost(fire, false), 1.0f);  // -150 %: never below 1

  // An ability that uses up its gem does so only when the cost is paid.
  ASSERT_TRUE(unit->RemoveGem(&removed, 0, 0, SOCKET_GROUP_FIXED));
  party.SetGemCount(kThrift0, 0, false);
  Socket(kSpent0, 0, 0, SOCKET_GROUP_FIXED);
  EXPECT_EQ(unit->GetMagicCost(fire, false), 7.0f);
  EXPECT_EQ(unit->GetSocket(0, 0, SOCKET_GROUP_FIXED), kSpent0);
  EXPECT_EQ(unit->GetMagicCost(fire, true), 7.0f);
  EXPECT_TRUE(unit->GetSocket(0, 0, SOCKET_GROUP_FIXED).IsEmpty());
  EXPECT_EQ(party.GetGemCount(kSpent0), 0);

  // Can use: available, a member, and enough MP.
  Socket(kFire0, 0, 1, SOCKET_GROUP_FIXED);
  EXPECT_TRUE(unit->CanUseMagic(fire, 1, nullptr));
  unit->SetMp(6.0f, false);
  EXPECT_FALSE(unit->CanUseMagic(fire, 1, nullptr));
  GetDebugPlayerFlags().flags[2] = 1;
  EXPECT_TRUE(unit->CanUseMagic(fire, 1, nullptr));
  GetDebugPlayerFlags().flags[2] = 0;
}

TEST_F(PlayerUnitTest, TechniquesNeedTheOwnerTheContextAndTheLevel) {
  BtTechnique t = rules_test::ZeroRecord<BtTechnique>();
  t.owner = 1;
  t.contextMask = 1;
  t.requiredLevel = 3;
  t.mpCost = 20.0f;
  EXPECT_FALSE(unit->IsTechniqueAvailable(&t, 1));
  unit->SetLevel(3, false, false);
  EXPECT_TRUE(unit->IsTechniqueAvailable(&t, 1));
  EXPECT_FALSE(unit->IsTechniqueAvailable(&t, 2));
  EXPECT_FALSE(party.GetUnit(2)->IsTechniqueAvailable(&t, 1));
  EXPECT_TRUE(unit->CanUseTechnique(&t, 1));
  unit->SetMp(19.0f, false);
  EXPECT_FALSE(unit->CanUseTechnique(&t, 1));
  EXPECT_FALSE(unit->IsTechniqueAvailable(nullptr, 1));
}

TEST_F(PlayerUnitTest, ElementAndVisualComeFromTheArticles) {
  const int32_t own = FindBtPlayer(1)->head.element;
  EXPECT_EQ(unit->GetElement(), own);  // the sword's element is -1; the vest's is never used
  EXPECT_EQ(unit->GetSecondElement(), own);
  EXPECT_EQ(unit->GetVisualId(), 11);
  party.SetItemCount(502, 1, false);
  ASSERT_EQ(unit->EquipById(502, nullptr), 0);
  EXPECT_EQ(unit->GetElement(), 4);
  EXPECT_EQ(unit->GetVisualId(), 77);
  EXPECT_EQ(unit->ResolveElement(-1), 4);
}

TEST_F(PlayerUnitTest, RevivalGivesAtLeastTheMinimum) {
  Socket(kLife0, 0, 0, SOCKET_GROUP_FIXED);
  float hp = -1.0f;
  EXPECT_FALSE(unit->ApplyRevive(&hp));  // not out of action
  EXPECT_EQ(hp, 0.0f);
  unit->SetHp(0.0f, false);
  ASSERT_TRUE(unit->IsOutOfAction());
  EXPECT_TRUE(unit->ApplyRevive(&hp));
  EXPECT_EQ(hp, 100.0f);  // 30 % of 230 is 69, the minimum is 100
  EXPECT_EQ(unit->GetHp().current, 100.0f);
  EXPECT_EQ(unit->GetSocket(0, 0, SOCKET_GROUP_FIXED), kLife0);  // not used up

  PLAYER_UNIT* other = party.GetUnit(3);
  other->SetHp(0.0f, false);
  EXPECT_FALSE(other->ApplyRevive(&hp));  // no ability
}

TEST_F(PlayerUnitTest, SocketedGemsGrowPerSocketAfterABattle) {
  Socket(kPower0, 0, 0, SOCKET_GROUP_FIXED);
  Socket(kPower0, 0, 0, SOCKET_GROUP_FREE);
  const BtGem* power = FindBtGem(3);
  ASSERT_EQ(unit->GetGemLevels().GetValue(power), 1.0f);
  EXPECT_TRUE(unit->GrowSocketedGems(1));  // two sockets, half a level each
  EXPECT_EQ(unit->GetGemLevels().GetLevel(power), 2);
  EXPECT_TRUE(unit->GrowSocketedGems(INT32_MAX));  // ends at 3.0 without running it out
  EXPECT_EQ(unit->GetGemLevels().GetValue(power), 3.0f);
}

// A growth ability that uses up its gem does so at every growth step, also once the growing
// gem stands at 3.0; a huge amount still ends, when the last copy is gone.
TEST_F(PlayerUnitTest, GrowthAbilitiesUseUpTheirGemsAlsoAtTheTopLevel) {
  const BtGem* power = FindBtGem(3);
  Socket(kPower0, 0, 0, SOCKET_GROUP_FIXED);
  Socket(kHaste0, 0, 1, SOCKET_GROUP_FIXED);
  party.SetGemCount(kHaste0, 5, false);
  // Below the top: one step of 1/2 doubled by the ability is a whole level, one haste used.
  EXPECT_TRUE(unit->GrowSocketedGems(1));
  EXPECT_EQ(unit->GetGemLevels().GetValue(power), 2.0f);
  EXPECT_EQ(party.GetGemCount(kHaste0), 4);
  // Two steps of 1/4 doubled reach 3.0, using two.
  EXPECT_TRUE(unit->GrowSocketedGems(2));
  EXPECT_EQ(unit->GetGemLevels().GetValue(power), 3.0f);
  EXPECT_EQ(party.GetGemCount(kHaste0), 2);
  // At the top each step still uses one up.
  EXPECT_TRUE(unit->GrowSocketedGems(1));
  EXPECT_EQ(unit->GetGemLevels().GetValue(power), 3.0f);
  EXPECT_EQ(party.GetGemCount(kHaste0), 1);
  // A huge amount takes the last one from the stock, then the socketed copy, then stops.
  EXPECT_TRUE(unit->GrowSocketedGems(INT32_MAX));
  EXPECT_EQ(party.GetGemCount(kHaste0), 0);
  EXPECT_TRUE(unit->GetSocket(0, 1, SOCKET_GROUP_FIXED).IsEmpty());
  EXPECT_EQ(unit->GetSocket(0, 0, SOCKET_GROUP_FIXED), kPower0);
  EXPECT_EQ(unit->GetGemLevels().GetValue(power), 3.0f);
}

TEST_F(PlayerUnitTest, ARowThatIsNoRowIsRefusedAndTheUnitStillPlaced) {
  // Players 1..3 prefer row 0, 4 and 5 row 1, 6 names row 7.
  int32_t grid[2][3];
  party.GetDeploy(grid);
  const int32_t expected[2][3] = {{2, 3, 1}, {5, 4, 6}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(grid[r][c], expected[r][c]) << r << "," << c;

  rules_test::LogCapture log;
  party.ClearDeploy();
  EXPECT_EQ(party.PlaceInDeploy(6).row, 0);  // the first free cell of rows 0, 1
  EXPECT_TRUE(log.Contains("deploy row is not 0 or 1"));
  EXPECT_EQ(party.PlaceInDeploy(99).row, -1);
  // A socketed copy in a unit that is not a party member does not count against the cap.
  party.SetGemCount(kPower0, 1, false);
  GEM_SOCKET previous;
  party.SetItemCount(511, 1, false);
  PLAYER_UNIT* guest = party.GetUnit(6);
  ASSERT_FALSE(guest->IsPartyMember());
  ASSERT_EQ(guest->EquipById(511, nullptr), 2);
  ASSERT_TRUE(guest->PutGem(kPower0, 2, 0, SOCKET_GROUP_FIXED, &previous));
  EXPECT_EQ(party.CountSocketedGems(kPower0), 0);
  Socket(kPower0, 0, 0, SOCKET_GROUP_FIXED);
  EXPECT_EQ(party.CountSocketedGems(kPower0), 1);
  party.SetGemCount(kPower0, 5000, false);
  EXPECT_EQ(party.GetGemCount(kPower0), 998);
}
