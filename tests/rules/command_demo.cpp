// The action resolution end to end on the demo data: a party member attacks an enemy, casts a
// magic on it and another member uses an item on the first; each goes through prospect,
// selection, adjustment, processing and application and changes the units as computed by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "rules/bt_table.h"
#include "rules/command.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "demo_data.h"
#include "support/game_folder.h"
#include "support/scripted_random.h"

namespace {

// An enemy of the demo data as the battle would field it.
class DemoEnemy : public UNIT_STATUS {
 public:
  explicit DemoEnemy(const BtEnemy* record)
      : UNIT_STATUS(&record->head, &PlayerStatLowerLimits(), &PlayerStatUpperLimits()) {
    ResetStats(0);
    const VITALS max(GetMaxVitals());
    SetVitals(max.GetData(), false);
  }
  bool IsPartyMember() const override { return true; }
  int32_t GetSide() const override { return 1; }
  int32_t GetVisualId() const override { return 0; }
  int32_t GetElement() const override { return GetRecord()->element; }
  int32_t GetSecondElement() const override { return GetElement(); }
};

bool Resolve(COMMAND& cmd, const BtActionHead* action, UNIT_STATUS* target) {
  return cmd.SetAction(action) && cmd.Prospect() && cmd.Select(target) && cmd.AdjustTarget() && cmd.Process() &&
         cmd.Apply();
}

}  // namespace

TEST(CommandDemo, AttackMagicAndItemResolveAndApply) {
  PlayerData& party = GetPlayerData();
  ScriptedRandom random({}, 0);  // every draw 0: hits, the spread -2, the first visual
  ASSERT_TRUE(party.Initialize(false));
  PLAYER_UNIT* ren = party.GetUnit(1);
  PLAYER_UNIT* mio = party.GetUnit(2);
  ASSERT_TRUE(ren && mio);
  const BtEnemy* slimeRecord = FindBtEnemy(101);
  ASSERT_NE(slimeRecord, nullptr);
  DemoEnemy slime(slimeRecord);

  BTLUNIT_LIST pool;
  for (int32_t id = 1; id <= 6; ++id) pool.Add(party.GetUnit(id));
  pool.Add(&slime);

  // Attack: Ren's strength 13 + 5 (sword) against the slime's physical defence 6: 12, then
  // the spread -2. Elements 1 against 2 with all element values 100: no change.
  ASSERT_EQ(ren->GetEffectiveStats().GetStats().Get(STAT_STRENGTH), 18.0f);
  ASSERT_EQ(slime.GetEffectiveStats().GetStats().Get(STAT_PHYSICAL_DEFENCE), 6.0f);
  {
    COMMAND attack(&pool, ren);
    ASSERT_TRUE(Resolve(attack, &FindBtAction(1)->head, &slime));
    ASSERT_NE(attack.GetVisual(), nullptr);
    EXPECT_EQ(attack.GetVisual()->id, 1);
    EXPECT_EQ(attack.GetResults()[1]->hit, HIT_YES);
    EXPECT_TRUE(attack.GetResults()[1]->HasFlag(RESULT_FLAG_CONTACT));
    EXPECT_EQ(slime.GetHp().current, 60.0f - 10.0f);
  }

  // Fire: spirit 11 x 120 % = 13.2 against magic defence 6: 7.2, spread -2: 5.2. Costs 6 MP,
  // uses up the list-0 gem from the socket and grows the gem.
  const BtMagic* fire = FindBtMagic(200);
  ASSERT_NE(fire, nullptr);
  party.SetGemCount(GEM_SOCKET(1, 0), 1, false);
  GEM_SOCKET previous;
  ASSERT_TRUE(ren->PutGem(GEM_SOCKET(1, 0), 0, 0, SOCKET_GROUP_FIXED, &previous));
  const float mpBefore = ren->GetMp().current;
  const float levelBefore = ren->GetGemLevels().GetValue(FindBtGem(1));
  {
    COMMAND magic(&pool, ren);
    ASSERT_TRUE(Resolve(magic, &fire->head, &slime));
    EXPECT_EQ(magic.GetMagic(), fire);
    EXPECT_FLOAT_EQ(slime.GetHp().current, 50.0f - 5.2f);
    EXPECT_EQ(magic.GetResults()[1]->element, 1);
  }
  EXPECT_EQ(ren->GetMp().current, mpBefore - 6.0f);
  EXPECT_EQ(ren->FindGemState(1, -1, SOCKET_GROUP_ALL), -1) << "a list-0 gem is used up by the cast";
  EXPECT_GT(ren->GetGemLevels().GetValue(FindBtGem(1)), levelBefore);
  {
    COMMAND again(&pool, ren);
    ASSERT_TRUE(again.SetAction(&fire->head) && again.Prospect() && again.Select(&slime) && again.AdjustTarget());
    EXPECT_FALSE(again.Process()) << "without its gem the magic cannot be paid";
  }

  // Potion: Mio heals Ren by 60, spread -2; one potion leaves the stock.
  ren->SetHp(50.0f, false);
  party.SetItemCount(400, 2, false);
  {
    COMMAND item(&pool, mio);
    ASSERT_TRUE(Resolve(item, &FindBtItem(400)->head, ren));
    EXPECT_EQ(item.GetItem(), FindBtItem(400));
  }
  EXPECT_EQ(ren->GetHp().current, 108.0f);
  EXPECT_EQ(party.GetItemCount(400), 1);

  // An item cannot be aimed at an enemy.
  COMMAND wrong(&pool, mio);
  ASSERT_TRUE(wrong.SetAction(&FindBtItem(400)->head) && wrong.Prospect());
  EXPECT_FALSE(wrong.Select(&slime));
  party.Clear();
}
