// Equipment and gem sockets: pieces move between the party's stocks and the units without
// appearing or vanishing, full stocks refuse a return instead of losing the piece, gem use,
// gem levels and their growth.
#include "rules/equipment.h"

#include <gtest/gtest.h>

#include "party_fixture.h"
#include "rules/bt_table.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "rules_test_util.h"

namespace {

// Registers the party fixture environment for the whole program; each test then builds and
// initializes its own PlayerData.
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new party_fixture::Environment);

// Each key pairs a gem id with a list index, so kFire0 and kFire1 are the same gem 1 in lists 0
// and 1, with separate stocks.
const GEM_SOCKET kFire0{1, 0}, kFire1{1, 1}, kPower0{3, 0}, kWard1{4, 1}, kSpent0{6, 0};

// Pieces of an article or a gem in the stock plus those on the units.
int64_t ArticleTotal(PlayerData& party, int32_t id) {
  // The stock holds only unworn pieces, so adding each unit's equipped copies gives a total that
  // no move between stock and units may change.
  int64_t n = party.GetItemCount(id);
  for (UNIT_STATUS* u : party.Units()) n += static_cast<PLAYER_UNIT*>(u)->CountEquipped(id);
  return n;
}
int64_t GemTotal(PlayerData& party, const GEM_SOCKET& key) {
  int64_t n = party.GetGemCount(key);
  for (UNIT_STATUS* u : party.Units()) n += static_cast<PLAYER_UNIT*>(u)->CountSocketedGem(key, -1, SOCKET_GROUP_ALL);
  return n;
}

class EquipmentTest : public ::testing::Test {
 protected:
  // Units 1 and 2 are used for equipping, and unit 6 is the non-member in the full-stock test.
  void SetUp() override {
    ASSERT_TRUE(party.Initialize(false));
    u1 = party.GetUnit(1);
    u2 = party.GetUnit(2);
    u6 = party.GetUnit(6);
    ASSERT_TRUE(u1 && u2 && u6);
  }
  PlayerData party;
  PLAYER_UNIT* u1 = nullptr;
  PLAYER_UNIT* u2 = nullptr;
  PLAYER_UNIT* u6 = nullptr;
};

}  // namespace

// The starting sword 501 and vest 510 are worn while the stock of 501 stays 0. The sword has two
// fixed sockets and one free socket.
TEST_F(EquipmentTest, InitialArticlesCostNoStock) {
  EXPECT_EQ(u1->GetEquippedRecord(0)->head.id, 501);
  EXPECT_EQ(u1->GetEquippedRecord(1)->head.id, 510);
  EXPECT_EQ(u1->GetEquippedRecord(2), nullptr);
  EXPECT_EQ(party.GetItemCount(501), 0);
  EXPECT_EQ(u1->GetSocketCount(0, SOCKET_GROUP_FIXED), 2);
  EXPECT_EQ(u1->GetSocketCount(0, SOCKET_GROUP_FREE), 1);
  EXPECT_EQ(u1->GetSocketCount(0, SOCKET_GROUP_ALL), 3);
  EXPECT_EQ(u1->GetSocketCount(1, SOCKET_GROUP_ALL), 1);
  // Sword +10 HP, vest +20 HP, sword +5 strength.
  EXPECT_EQ(u1->GetHp().maximum, 230.0f);
  EXPECT_EQ(u1->GetHp().current, 230.0f);
  EXPECT_EQ(u1->GetEffectiveStats().GetStats().Get(STAT_STRENGTH), 15.0f);

  // An unknown article id is logged, yet Initialize still answers true and leaves the slot without
  // a record.
  rules_test::LogCapture log;
  EQUIPMENT* ring = u1->GetEquipment(2);
  EXPECT_TRUE(ring->Initialize(9999, 0));
  EXPECT_EQ(ring->GetRecord(), nullptr);
  EXPECT_TRUE(log.Contains("The specified initial equipment article does not exist."));
}

TEST_F(EquipmentTest, StockIsConservedAcrossEquipUnequipAndSocketMoves) {
  party.SetItemCount(502, 2, false);
  party.SetItemCount(503, 1, false);
  party.SetItemCount(511, 1, false);
  party.SetGemCount(kFire0, 5, false);
  party.SetGemCount(kPower0, 3, false);
  party.SetGemCount(kFire1, 2, false);
  const int32_t articles[] = {501, 502, 503, 504, 510, 511};
  const GEM_SOCKET gems[] = {kFire0, kFire1, kPower0};
  std::vector<int64_t> before;
  for (int32_t a : articles) before.push_back(ArticleTotal(party, a));
  for (const GEM_SOCKET& g : gems) before.push_back(GemTotal(party, g));
  // Compares every total with the one recorded before the first move, and names the step in any
  // failure.
  auto check = [&](const char* step) {
    size_t k = 0;
    for (int32_t a : articles) EXPECT_EQ(ArticleTotal(party, a), before[k++]) << step << " article " << a;
    for (const GEM_SOCKET& g : gems) EXPECT_EQ(GemTotal(party, g), before[k++]) << step << " gem " << g.gemId;
  };

  GEM_SOCKET previous;
  EXPECT_TRUE(u1->PutGem(kFire0, 0, 0, SOCKET_GROUP_FIXED, &previous));
  EXPECT_TRUE(previous.IsEmpty());
  EXPECT_TRUE(u1->PutGem(kPower0, 0, 1, SOCKET_GROUP_FIXED, &previous));
  EXPECT_TRUE(u1->PutGem(kFire1, 0, 0, SOCKET_GROUP_FREE, &previous));
  // Socketing kFire0 took one copy from its stock of 5, leaving 4.
  EXPECT_EQ(party.GetGemCount(kFire0), 4);
  check("socketing");
  EXPECT_TRUE(u1->PutGem(kPower0, 0, 0, SOCKET_GROUP_FIXED, &previous));  // replaces fire
  EXPECT_EQ(previous, kFire0);
  // The replaced kFire0 comes back to its stock, going from 4 to 5 again.
  EXPECT_EQ(party.GetGemCount(kFire0), 5);
  check("replacing a gem");

  // The blade has one fixed socket: the sockets beyond it go back from the end.
  const BtEquip* old = nullptr;
  // Swapping to 502 returns 501 to its stock (0 to 1) and keeps only the first fixed socket;
  // kFire1 leaves the free socket, so its stock is 2 again.
  EXPECT_EQ(u1->EquipById(502, &old), 0);
  EXPECT_EQ(old->head.id, 501);
  EXPECT_EQ(u1->GetSocketCount(0, SOCKET_GROUP_ALL), 1);
  EXPECT_EQ(u1->GetSocket(0, 0, SOCKET_GROUP_FIXED), kPower0);
  EXPECT_EQ(party.GetGemCount(kFire1), 2);
  EXPECT_EQ(party.GetItemCount(501), 1);
  check("a smaller article");

  EXPECT_EQ(u2->EquipById(503, &old), 0);
  EXPECT_TRUE(u2->PutGem(kFire0, 0, 2, SOCKET_GROUP_FIXED, &previous));
  EXPECT_EQ(u2->EquipById(501, &old), 0);  // 503 back, its third fixed socket dropped
  check("exchanging articles");
  EXPECT_EQ(u1->UnequipSlot(0)->head.id, 502);
  // UnequipById answers the slot index 1 the first time and -1 once nothing with that id is worn;
  // 511 then goes into slot 2.
  EXPECT_EQ(u1->UnequipById(510), 1);
  EXPECT_EQ(u1->UnequipById(510), -1);
  EXPECT_EQ(u1->EquipById(511, &old), 2);
  check("unequipping");
  GEM_SOCKET removed;
  EXPECT_TRUE(u1->PutGem(kFire0, 2, 0, SOCKET_GROUP_FIXED, &previous));
  EXPECT_TRUE(u1->RemoveGem(&removed, 2, 0, SOCKET_GROUP_FIXED));
  EXPECT_EQ(removed, kFire0);
  EXPECT_FALSE(u1->TakeGem(3, -1, SOCKET_GROUP_ALL));  // nothing socketed
  EXPECT_TRUE(u1->PutGem(kPower0, 2, 0, SOCKET_GROUP_FIXED, &previous));
  // TakeGem of gem 3 fails while none is socketed, and succeeds once kPower0 is in slot 2,
  // emptying that socket.
  EXPECT_TRUE(u1->TakeGem(3, -1, SOCKET_GROUP_ALL));
  EXPECT_TRUE(u1->GetSocket(2, 0, SOCKET_GROUP_FIXED).IsEmpty());
  check("removing");

  // No stock: nothing is socketed.
  party.SetGemCount(kWard1, 0, false);
  // With the stock at 0, PutGem fails and previous stays empty.
  EXPECT_FALSE(u2->PutGem(kWard1, 0, 0, SOCKET_GROUP_FIXED, &previous));
  EXPECT_TRUE(previous.IsEmpty());
  check("without stock");
}

TEST_F(EquipmentTest, EquippingWhatIsEquippedMovesNothing) {
  EQUIPMENT* slot = u1->GetEquipment(0);
  const BtEquip* sword = FindBtEquip(501);
  const uint32_t count = slot->GetChangeCount();
  // Equipping the sword already worn answers false when the second argument is false and true when
  // it is true, but neither call moves stock or bumps the change count.
  EXPECT_FALSE(slot->Equip(sword, false));
  EXPECT_TRUE(slot->Equip(sword, true));
  EXPECT_EQ(party.GetItemCount(501), 0);
  EXPECT_EQ(slot->GetChangeCount(), count);
  // An article for another player, another slot, or a slot kind that is no slot.
  party.SetItemCount(520, 1, false);
  // Article 520 fits unit 2's slot 0 but not unit 1's, and 510 cannot go in slot 0.
  EXPECT_FALSE(slot->CanEquip(FindBtEquip(520), true));
  EXPECT_TRUE(u2->GetEquipment(0)->CanEquip(FindBtEquip(520), true));
  EXPECT_FALSE(slot->CanEquip(FindBtEquip(510), false));
  party.SetItemCount(530, 1, false);
  // old starts non-null, so the check shows that a failed EquipById of 530 writes nullptr.
  const BtEquip* old = reinterpret_cast<const BtEquip*>(1);
  EXPECT_EQ(u1->EquipById(530, &old), -1);
  EXPECT_EQ(old, nullptr);
  EXPECT_EQ(u1->FindEquipRecord(530), nullptr);
  // With true, GetEquipSlotForId needs a piece in stock; with false it answers slot 0 anyway.
  EXPECT_EQ(u1->GetEquipSlotForId(502, true), -1);  // none in stock
  EXPECT_EQ(u1->GetEquipSlotForId(502, false), 0);
  std::vector<const BtEquip*> list;
  EXPECT_TRUE(u1->ListEquipable(0, list, false));
  EXPECT_EQ(list.size(), 4u);  // 501 to 504; not 520
}

TEST_F(EquipmentTest, AFullStockRefusesTheReturnInsteadOfLosingThePiece) {
  rules_test::LogCapture log;
  // With 501 at 99, which the log calls full, the sword cannot go back: it stays worn and the
  // stock does not change. Swapping in 502 fails for the same reason.
  party.SetItemCount(501, 99, false);
  EXPECT_EQ(u1->UnequipSlot(0)->head.id, 501);  // the previous record is answered either way
  EXPECT_EQ(u1->GetEquippedRecord(0)->head.id, 501);
  EXPECT_EQ(party.GetItemCount(501), 99);
  party.SetItemCount(502, 1, false);
  const BtEquip* old = nullptr;
  EXPECT_EQ(u1->EquipById(502, &old), -1);
  EXPECT_EQ(u1->GetEquippedRecord(0)->head.id, 501);
  EXPECT_EQ(party.GetItemCount(502), 1);
  EXPECT_TRUE(log.Contains("stock is full"));

  // A gem leaving a non-member's socket needs room that party members' sockets do not take.
  party.SetItemCount(511, 1, false);
  ASSERT_EQ(u6->EquipById(511, &old), 2);
  party.SetGemCount(kPower0, 1, false);
  GEM_SOCKET previous;
  ASSERT_TRUE(u6->PutGem(kPower0, 2, 0, SOCKET_GROUP_FIXED, &previous));
  // Setting the stock to 999 leaves no room, so removing the gem fails, removed stays empty and
  // the socket keeps kPower0.
  EXPECT_TRUE(party.SetGemCount(kPower0, 999, false));
  GEM_SOCKET removed;
  EXPECT_FALSE(u6->RemoveGem(&removed, 2, 0, SOCKET_GROUP_FIXED));
  EXPECT_TRUE(removed.IsEmpty());
  EXPECT_EQ(u6->GetSocket(2, 0, SOCKET_GROUP_FIXED), kPower0);
  // Unequipping the ring is refused as well: it stays worn with its gem, and the stock stays 999.
  EXPECT_EQ(u6->UnequipSlot(2)->head.id, 511);
  EXPECT_EQ(u6->GetEquippedRecord(2)->head.id, 511);
  EXPECT_EQ(party.GetGemCount(kPower0), 999);
}

TEST_F(EquipmentTest, UsingAGemTakesTheStockFirstAndNeverAListOneGem) {
  GEM_SOCKET previous;
  // slot starts at 7 so the checks show UseGem writing either the emptied socket index (0) or -1
  // when the stock paid.
  int32_t slot = 7;
  party.SetGemCount(kSpent0, 1, false);
  ASSERT_TRUE(u1->PutGem(kSpent0, 0, 0, SOCKET_GROUP_FIXED, &previous));
  EXPECT_EQ(party.GetGemCount(kSpent0), 0);
  EXPECT_TRUE(u1->UseGem(6, -1, SOCKET_GROUP_ALL, &slot));  // none in stock: the socket empties
  EXPECT_EQ(slot, 0);
  EXPECT_TRUE(u1->GetSocket(0, 0, SOCKET_GROUP_FIXED).IsEmpty());
  EXPECT_EQ(party.GetGemCount(kSpent0), 0);

  party.SetGemCount(kSpent0, 2, false);
  ASSERT_TRUE(u1->PutGem(kSpent0, 0, 0, SOCKET_GROUP_FIXED, &previous));
  EXPECT_TRUE(u1->UseGem(6, -1, SOCKET_GROUP_ALL, &slot));  // one in stock: the stock pays
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(u1->GetSocket(0, 0, SOCKET_GROUP_FIXED), kSpent0);
  EXPECT_EQ(party.GetGemCount(kSpent0), 0);

  party.SetGemCount(kWard1, 1, false);
  ASSERT_TRUE(u1->PutGem(kWard1, 0, 1, SOCKET_GROUP_FIXED, &previous));
  // A list-1 gem is never used up: UseGem fails and the socket keeps kWard1. FindGemState gives 1
  // for a list-1 gem, 0 for a list-0 gem, and -1 for an unsocketed or unknown id.
  EXPECT_FALSE(u1->UseGem(4, -1, SOCKET_GROUP_ALL, &slot));
  EXPECT_EQ(u1->GetSocket(0, 1, SOCKET_GROUP_FIXED), kWard1);
  EXPECT_EQ(u1->FindGemState(4, -1, SOCKET_GROUP_ALL), 1);
  EXPECT_EQ(u1->FindGemState(6, -1, SOCKET_GROUP_ALL), 0);
  EXPECT_EQ(u1->FindGemState(2, -1, SOCKET_GROUP_ALL), -1);
  EXPECT_EQ(u1->FindGemState(99, -1, SOCKET_GROUP_ALL), -1);
}

TEST_F(EquipmentTest, GemLevelsGrowAndCap) {
  GEM_LEVELS& levels = u1->GetGemLevels();
  const BtGem* fire = FindBtGem(1);
  const BtGem* life = FindBtGem(2);
  EXPECT_EQ(levels.GetLevel(fire), 1);

  // A gem that does not grow stays at 1.0 whatever it is given.
  EXPECT_FALSE(levels.SetValue(life, 2.5f, false));
  EXPECT_EQ(levels.GetValue(life), 1.0f);
  // NaN is refused and the value stays 1.0.
  EXPECT_FALSE(levels.SetValue(fire, std::numeric_limits<float>::quiet_NaN(), false));
  EXPECT_EQ(levels.GetValue(fire), 1.0f);
  EXPECT_FALSE(levels.GrowGem(life, 5));

  // Casts: 2 for level 2 of magic 200, so each cast is half a level.
  const BtMagic* fireMagic = FindBtMagic(200);
  // At level 1, magic 201 is still locked.
  EXPECT_FALSE(levels.IsMagicUnlocked(FindBtMagic(201), nullptr));
  // The first cast moves 1.0 to 1.5 and answers false; the second reaches 2.0, answers true and
  // unlocks 201.
  EXPECT_FALSE(levels.GrowByMagic(fireMagic, 1));
  EXPECT_FLOAT_EQ(levels.GetValue(fire), 1.5f);
  EXPECT_TRUE(levels.GrowByMagic(fireMagic, 1));
  EXPECT_EQ(levels.GetLevel(fire), 2);
  EXPECT_TRUE(levels.IsMagicUnlocked(FindBtMagic(201), nullptr));

  // 2.9 + 6 / 30 reaches 3.0 exactly and reports the level; at 3.0 nothing more.
  levels.SetValue(fire, 2.9f, false);
  // The change count is recorded to show that reaching 3.0 bumps it.
  const uint32_t count = levels.GetChangeCount();
  EXPECT_TRUE(levels.GrowGem(fire, 6));
  EXPECT_EQ(levels.GetValue(fire), 3.0f);
  EXPECT_GT(levels.GetChangeCount(), count);
  EXPECT_FALSE(levels.GrowGem(fire, 6));
  EXPECT_EQ(levels.GetValue(fire), 3.0f);
  // SetWholeLevel drops the fraction (3.0 to 1.0), SetProgress sets only the fraction, and a null
  // gem reports level 0.
  EXPECT_TRUE(levels.SetWholeLevel(fire, 1, false));
  EXPECT_EQ(levels.GetValue(fire), 1.0f);
  EXPECT_TRUE(levels.SetProgress(fire, 0.25f, false));
  EXPECT_FLOAT_EQ(levels.GetProgress(fire), 0.25f);
  EXPECT_EQ(levels.GetLevel(nullptr), 0);
}

TEST_F(EquipmentTest, ALevelUpRefreshesTheAbilitiesOfTheGem) {
  GEM_SOCKET previous;
  party.SetGemCount(kPower0, 1, false);
  ASSERT_TRUE(u1->PutGem(kPower0, 0, 0, SOCKET_GROUP_FIXED, &previous));
  // Power at level 1: +50 % of base 10 + sword 5.
  EXPECT_FLOAT_EQ(u1->GetEffectiveStats().GetStats().Get(STAT_STRENGTH), 22.5f);
  EXPECT_TRUE(u1->GetGemLevels().GrowGem(FindBtGem(3), 2));  // 2 points: level 2
  // At level 2 the power gem doubles 15 to 30, against 15 × 1.5 = 22.5 at level 1.
  EXPECT_FLOAT_EQ(u1->GetEffectiveStats().GetStats().Get(STAT_STRENGTH), 30.0f);
}

TEST_F(EquipmentTest, SocketCountsFromDataAreBounded) {
  rules_test::LogCapture log;
  party.SetItemCount(540, 1, false);
  const BtEquip* old = nullptr;
  // Article 540 declares more fixed sockets than allowed; the count is cut to
  // EQUIP_MAX_SOCKETS_PER_GROUP and a line is logged.
  ASSERT_EQ(u1->EquipById(540, &old), 2);
  EXPECT_EQ(u1->GetSocketCount(2, SOCKET_GROUP_FIXED), EQUIP_MAX_SOCKETS_PER_GROUP);
  EXPECT_TRUE(log.Contains("too many fixed sockets"));
  // Indexes outside a group answer the empty socket and change nothing.
  EXPECT_TRUE(u1->GetSocket(2, EQUIP_MAX_SOCKETS_PER_GROUP, SOCKET_GROUP_FIXED).IsEmpty());
  // Slot 7 is outside the slots and reads as an empty socket.
  EXPECT_TRUE(u1->GetSocket(7, 0, SOCKET_GROUP_FIXED).IsEmpty());
  // A negative socket index and gem id 30 are both refused by SetSocket.
  EXPECT_FALSE(u1->GetEquipment(2)->SetSocket(-1, kFire0, SOCKET_GROUP_FIXED, false));
  EXPECT_FALSE(u1->GetEquipment(2)->SetSocket(0, GEM_SOCKET{30, 0}, SOCKET_GROUP_FIXED, false));
}
