/*
 * Implements a party member on top of UNIT_STATUS. It holds three EQUIPMENT slots reached through
 * m_slots, a GEM_LEVELS table, experience, a party flag, and the PlayerData stocks that articles
 * and gems move to and from. GetConditions turns gems in fixed sockets into per-kind ability lists
 * and caches them against the change counters of the gem levels and of each slot. Any counter
 * change therefore forces a rebuild on the next call. RecomputeEquipStats, ApplyRevive,
 * GetMagicCost and GrowSocketedGems build on those lists and the gem levels, and ApplyRevive and
 * GetMagicCost may use up gems through UseGem. InitFromRecord sets the new-game state in a fixed
 * order that ends with full vitals.
 */
#include "rules/player_unit.h"

#include <algorithm>
#include <cmath>

#include "engine/clamped_value.h"
#include "engine/log.h"
#include "engine/math_util.h"
#include "rules/bt_table.h"
#include "rules/player_data.h"

// Built once on the first call. Vitals and stats bottom out at 0, and both element arrays bottom
// out at -300.
const STAT_VALUES& PlayerStatLowerLimits() {
  static const STAT_VALUES limits(VITAL_FLOATS(0.0f).Data(), STAT_FLOATS(0.0f).Data(), ELEMENT_FLOATS(-300.0f).Data(),
                                  ELEMENT_FLOATS(-300.0f).Data());
  return limits;
}

// Vitals have separate caps, 9999 and then 999 in vital order. Stats cap at 999 and both element
// arrays at 300.
const STAT_VALUES& PlayerStatUpperLimits() {
  static const float vitals[VITAL_COUNT] = {9999.0f, 999.0f};
  static const STAT_VALUES limits(vitals, STAT_FLOATS(999.0f).Data(), ELEMENT_FLOATS(300.0f).Data(),
                                  ELEMENT_FLOATS(300.0f).Data());
  return limits;
}

// Allocated on the heap and never deleted, so the flags stay reachable from code that runs during
// static destruction.
DEBUG_PLAYER_FLAGS& GetDebugPlayerFlags() {
  static DEBUG_PLAYER_FLAGS* flags = new DEBUG_PLAYER_FLAGS();  // kept until exit
  return *flags;
}

// m_slots starts out pointing at the unit's own m_equipment entries, and each EQUIPMENT gets this
// unit and its slot index 0..2. The base class receives the record's head, or null when there is
// no record.
PLAYER_UNIT::PLAYER_UNIT(PlayerData* party, const BtPlayer* record)
    : UNIT_STATUS(record ? &record->head : nullptr, &PlayerStatLowerLimits(), &PlayerStatUpperLimits()),
      m_gemLevels(this),
      m_party(party),
      m_player(record),
      m_equipment{EQUIPMENT(this, 0), EQUIPMENT(this, 1), EQUIPMENT(this, 2)},
      m_slots{&m_equipment[0], &m_equipment[1], &m_equipment[2]} {}

PLAYER_UNIT::~PLAYER_UNIT() = default;

// ---------------------------------------------------------------------------------------

int32_t PLAYER_UNIT::GetVisualId() const {
  // The first slot, in order 0, 1, 2, whose article has a nonzero visualId decides. With none, the
  // record's visualId is used, or 0 when there is no record.
  for (const EQUIPMENT* e : m_slots)
    if (e->GetRecord() && e->GetRecord()->visualId != 0) return (int32_t)e->GetRecord()->visualId;
  return GetRecord() ? GetRecord()->visualId : 0;
}

int32_t PLAYER_UNIT::GetEquipNumber() const {
  // Unlike GetVisualId, only the first slot holding an article is examined. If its visualId is 0
  // the loop breaks and the base class answers, even when a later slot has a nonzero visualId.
  for (const EQUIPMENT* e : m_slots) {
    if (!e->GetRecord()) continue;
    if (e->GetRecord()->visualId != 0) return (int32_t)e->GetRecord()->visualId;
    break;
  }
  return UNIT_STATUS::GetEquipNumber();
}

int32_t PLAYER_UNIT::GetElement() const {
  // The element of slot 0's article wins unless it is -1. Otherwise the record's element is used,
  // and 6 when there is no record.
  const BtEquip* weapon = m_slots[0]->GetRecord();
  if (weapon && weapon->head.element != -1) return weapon->head.element;
  return GetRecord() ? GetRecord()->element : 6;
}

int32_t PLAYER_UNIT::GetGemLevel(int32_t gemId) const {
  // Ids that are not gem ids give 0 without any lookup.
  return IsGemId(gemId) ? m_gemLevels.GetLevel(FindBtGem(gemId)) : 0;
}

// Out-of-range kinds give null before any cache check. The lists are rebuilt only when the
// gem-level counter or some slot's counter differs from the stamp taken at the last rebuild.
const CONDITION_LIST* PLAYER_UNIT::GetConditions(int32_t kind) {
  if (kind < 0 || kind >= CONDITION_KIND_COUNT) return nullptr;
  bool stale = m_gemLevels.GetChangeCount() != m_stampGemLevels;
  for (int s = 0; s < EQUIP_SLOT_COUNT; ++s) stale = stale || m_slots[s]->GetChangeCount() != m_stampEquipment[s];
  if (stale) {
    // The stamps are taken before rebuilding, so the next call with nothing changed reuses the
    // lists as they are.
    m_stampGemLevels = m_gemLevels.GetChangeCount();
    for (int s = 0; s < EQUIP_SLOT_COUNT; ++s) m_stampEquipment[s] = m_slots[s]->GetChangeCount();
    for (CONDITION_LIST& list : m_conditions) list.clear();
    for (int32_t s = 0; s < EQUIP_SLOT_COUNT; ++s) {
      const EQUIPMENT* e = m_slots[s];
      const int32_t n = e->GetSocketCount(SOCKET_GROUP_FIXED);
      for (int32_t i = 0; i < n; ++i) {
        const GEM_SOCKET& socket = e->GetSocket(i, SOCKET_GROUP_FIXED);
        if (socket.IsEmpty()) continue;
        const BtGem* gem = FindBtGem((int32_t)socket.gemId);
        if (!gem) continue;
        // Levels are clamped to 1..3 to index the per-slot, per-level ability table. A level-0 gem
        // still uses its level-1 ability, and a level-5 gem uses its level-3 ability.
        const int32_t level = std::clamp(m_gemLevels.GetLevel(gem), 1, 3);
        const BtAffect* ability = FindBtAffect((int32_t)gem->abilities[s][level - 1]);
        // Only ability-type affects with a kind inside 0..CONDITION_KIND_COUNT-1 join a list.
        // Anything else is skipped without a log.
        if (!ability || ability->type != AFFECT_TYPE_ABILITY) continue;
        const int32_t k = AbilityKind(ability);
        if (k < 0 || k >= CONDITION_KIND_COUNT) continue;
        CONDITION_ENTRY entry;
        entry.gem = gem;
        entry.gemList = socket.gemList;
        entry.slot = s;
        // Group is always 0 here because only fixed sockets are scanned.
        entry.group = 0;
        entry.ability = ability;
        m_conditions[k].push_back(entry);
      }
    }
    // Gems that are never used up (list 1) first, then lower slots first.
    for (CONDITION_LIST& list : m_conditions)
      std::stable_sort(list.begin(), list.end(), [](const CONDITION_ENTRY& a, const CONDITION_ENTRY& b) {
        // A higher gemList sorts first, then a lower slot. stable_sort keeps socket order among
        // entries with the same list and slot.
        if (a.gemList != b.gemList) return a.gemList > b.gemList;
        return a.slot < b.slot;
      });
  }
  return m_conditions[kind].empty() ? nullptr : &m_conditions[kind];
}

// Rebuilds m_equip from zero on every call and always answers true. It first sums the bonuses of
// the articles, then adds only what the abilities of each condition kind change.
bool PLAYER_UNIT::RecomputeEquipStats() {
  m_equipDirty = 0;
  m_equip = ZeroStatBundle();
  VITAL_FLOATS vitals(0.0f);
  STAT_FLOATS stats(0.0f);
  ELEMENT_FLOATS attack(0.0f), resist(0.0f);
  for (const EQUIPMENT* e : m_slots) {
    const BtEquip* a = e->GetRecord();
    if (!a) continue;
    vitals.AddArray(a->vitalBonus);
    stats.AddArray(a->statBonus);
    attack.AddArray(a->elementAttackBonus);
    resist.AddArray(a->elementResistanceBonus);
  }
  // The abilities act on base plus article sum, and only the difference is added. For example,
  // base HP 500 plus an article's 100 gives 600. If the adjustment yields 660, vitals gains 60 on
  // top of the article's 100.
  if (HasConditionKind(CONDITION_VITALS)) {
    VITAL_FLOATS b(GetBaseStats().GetVitals().GetData());
    b.AddArray(vitals.Data());
    for (int i = 0; i < VITAL_COUNT; ++i) vitals[i] += ApplyConditionPercentWith(CONDITION_VITALS, b[i], i) - b[i];
  }
  if (HasConditionKind(CONDITION_STATS)) {
    STAT_FLOATS b(GetBaseStats().GetStats().GetData());
    b.AddArray(stats.Data());
    for (int i = 0; i < STAT_COUNT; ++i) stats[i] += ApplyConditionPercentWith(CONDITION_STATS, b[i], i) - b[i];
  }
  // Element entries start at index 1, so index 0 keeps article bonuses only. Abilities act on a
  // reference of 100: a result of 120 adds 20 to that element, and a result of 90 subtracts 10.
  if (HasConditionKind(CONDITION_ELEMENT_ATTACK))
    for (int i = 1; i < ELEMENT_SLOT_COUNT; ++i)
      attack[i] += ApplyConditionPercentWith(CONDITION_ELEMENT_ATTACK, 100.0f, i) - 100.0f;
  if (HasConditionKind(CONDITION_ELEMENT_RESIST))
    for (int i = 1; i < ELEMENT_SLOT_COUNT; ++i)
      resist[i] += ApplyConditionPercentWith(CONDITION_ELEMENT_RESIST, 100.0f, i) - 100.0f;
  m_equip.AssignElementResist(resist.Data(), false);
  m_equip.AssignElementAttack(attack.Data(), false);
  m_equip.AssignStats(stats.Data(), false);
  m_equip.AssignVitals(vitals.Data(), false);
  return true;
}

// outHp is 0 on every refusal. Only a unit that is out of action and has a revive entry with an
// ability comes back.
bool PLAYER_UNIT::ApplyRevive(float* outHp) {
  if (outHp) *outHp = 0.0f;
  if (!IsOutOfAction()) return false;
  const CONDITION_ENTRY* found = FindFirstCondition(CONDITION_REVIVE);
  if (!found || !found->ability) return false;
  // The entry is copied so nothing below depends on the cached list staying as it was once UseGem
  // changes a socket.
  const CONDITION_ENTRY e = *found;
  const float maxHp = GetMaxVitals().GetHp();
  // For example, 25 percent of max HP 800 gives 200. With an ability minimum of 300, the unit
  // revives at 300.
  const float hp = std::max((float)AbilityPercent(e.ability) * maxHp / 100.0f, (float)AbilityMinimum(e.ability));
  if (outHp) *outHp = hp;
  SetHp(hp, false);
  if (AbilityUsesUpGem(e.ability)) UseGem(e.GemId(), e.slot, 0, nullptr);
  return true;
}

namespace {

// Everything one growth step can change: the growing gem's level, the gem stocks (a growth
// ability that uses up its gem takes one from its stock) and the sockets (or empties a socket
// once the stock is out). A step that changes none of it leaves the unit as it found it, so
// every later step would do the same: the growth has reached its fixed point.
struct GrowthMark {
  float level = 0;
  int64_t stock = 0;
  uint32_t sockets[EQUIP_SLOT_COUNT] = {};

  bool operator==(const GrowthMark& o) const {
    return level == o.level && stock == o.stock && std::equal(sockets, sockets + EQUIP_SLOT_COUNT, o.sockets);
  }
};

}  // namespace

// Grows each growing gem in any socket, free or fixed, of the three slots, one step at a time and
// up to amount steps per socket. An amount of 0 or below grows nothing. It always answers true.
bool PLAYER_UNIT::GrowSocketedGems(int32_t amount) {
  auto mark = [this](const BtGem* gem) {
    GrowthMark m;
    m.level = m_gemLevels.GetValue(gem);
    // Stock is the total over every gem id and list, so a change to any stock counts as progress.
    // Without a party, stock stays 0.
    if (m_party)
      for (uint32_t id = GEM_ID_MIN; id < (uint32_t)GEM_ID_END; ++id)
        for (uint32_t list = 0; list < (uint32_t)GEM_LIST_COUNT; ++list)
          m.stock += m_party->GetGemCount(GEM_SOCKET(id, list));
    // The slots' change counters stand in for their sockets in the comparison.
    for (int32_t s = 0; s < EQUIP_SLOT_COUNT; ++s) m.sockets[s] = m_slots[s]->GetChangeCount();
    return m;
  };
  for (EQUIPMENT* e : m_slots) {
    const int32_t n = e->GetSocketCount(SOCKET_GROUP_ALL);
    for (int32_t i = 0; i < n; ++i) {
      const GEM_SOCKET& socket = e->GetSocket(i, SOCKET_GROUP_ALL);
      if (socket.IsEmpty()) continue;
      const BtGem* gem = FindBtGem((int32_t)socket.gemId);
      if (!gem || !gem->grows) continue;
      // Each of the amount steps grows the gem and runs the growth abilities, which may use up
      // gems also at 3.0. A huge amount stops at the first step that changes nothing.
      GrowthMark before = mark(gem);
      for (int32_t k = 0; k < amount; ++k) {
        m_gemLevels.GrowGem(gem, 1);
        const GrowthMark after = mark(gem);
        // after == before means this step changed nothing that GrowthMark records, so the loop
        // ends early.
        if (after == before) break;
        before = after;
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------

void PLAYER_UNIT::ClampExperience() {
  // Clamps experience into [ExpForLevel(level), ExpForLevel(level + 1)], and both tests use the
  // value read before any Set. For a band of 400..700, 350 becomes 400 and 900 becomes 700.
  const int32_t level = GetLevelInt();
  const int32_t lo = ExpForLevel(level), hi = ExpForLevel(level + 1);
  const int32_t exp = m_experience.GetInt();
  if (exp < lo) m_experience.Set(lo);
  if (exp > hi) m_experience.Set(hi);
}

bool PLAYER_UNIT::SetLevel(int32_t level, bool withGrowth, bool flag) {
  // A refused level change answers the caller's flag and leaves experience untouched. The base
  // class always gets false as its flag.
  if (!UNIT_STATUS::SetLevel(level, withGrowth, false)) return flag;
  ClampExperience();
  return true;
}

bool PLAYER_UNIT::SetExp(int32_t total, bool withGrowth, bool flag) {
  // Negative totals become 0. An unchanged total answers flag without touching the level.
  total = std::max(total, 0);
  if (total == m_experience.GetInt()) return flag;
  m_experience.Set(total);
  // The level follows the new experience, and SetLevel then clamps experience into that level's
  // band.
  SetLevel(LevelForExp(m_experience.GetInt()), withGrowth, false);
  return true;
}

bool PLAYER_UNIT::SetPartyFlag(bool member, bool flag) {
  const uint8_t v = member ? 1 : 0;
  // An unchanged flag answers the caller's flag, and any real change answers true.
  if (m_partyFlag == v) return flag;
  m_partyFlag = v;
  return true;
}

bool PLAYER_UNIT::InitFromRecord(bool flag) {
  // Fails without a record or when ResetStats(0) refuses. Later steps can also fail after earlier
  // ones have already changed the unit.
  if (!m_player || !ResetStats(0)) return false;
  // The record's initialLevel is used when positive. Otherwise the current level is only raised to
  // 1 when it is below 1.
  if (m_player->initialLevel > 0)
    SetLevel(m_player->initialLevel, false, flag);
  else if (GetLevelInt() < 1)
    SetLevel(1, false, flag);
  ClampExperience();
  // Any slot that refuses its initial article ends the set-up with false, and slots already
  // initialized keep their article.
  for (int32_t s = 0; s < EQUIP_SLOT_COUNT; ++s)
    if (!m_slots[s]->Initialize(m_player->initialEquipment[s], 0)) return false;
  RecomputeEquipStats();
  if (!m_gemLevels.Reset()) return false;
  // Only gem ids 1 to 15 are read, with initialGemLevels indexed by the id itself. A level of 0
  // leaves that gem at its reset value.
  for (int32_t id = 1; id <= 15; ++id) {
    const float level = m_player->initialGemLevels[id];
    if (level != 0.0f) m_gemLevels.SetValue(FindBtGem(id), level, false);
  }
  m_partyFlag = m_player->partyFlag != 0 ? 1 : 0;
  // Vitals are filled last, from a copy of the maximum, so they reflect the level and equipment
  // set above.
  const VITALS max(GetMaxVitals());
  SetVitals(max.GetData(), false);
  return true;
}

// ---------------------------------------------------------------------------------------

bool PLAYER_UNIT::IsTechniqueAvailable(const BtTechnique* technique, uint32_t context) const {
  // The technique must belong to this unit (owner equals GetId()) and share at least one bit with
  // context. The debug flag skips only the level requirement.
  if (!technique || technique->owner != GetId() || !(technique->contextMask & context)) return false;
  if (GetDebugPlayerFlags().FreeTechniques()) return true;
  return GetLevelInt() >= technique->requiredLevel;
}

bool PLAYER_UNIT::CanUseTechnique(const BtTechnique* technique, uint32_t context) {
  if (!IsTechniqueAvailable(technique, context) || !IsPartyMember()) return false;
  // MP must be at least the cost: with a cost of 30, MP 30 passes and 29 fails. Party membership
  // is required even with the debug flag.
  return GetDebugPlayerFlags().FreeTechniques() || !(GetMp().current < technique->mpCost);
}

bool PLAYER_UNIT::IsMagicInContext(const BtMagic* magic, uint32_t context, const BtGem* gem) const {
  return magic && (magic->contextMask & context) && m_gemLevels.IsMagicUnlocked(magic, gem);
}

bool PLAYER_UNIT::IsMagicAvailable(const BtMagic* magic, uint32_t context, const BtGem* gemHint) const {
  if (!magic) return false;
  // gemHint is used only when its id matches the magic's gemId. Otherwise the gem is looked up,
  // and an unknown gem makes the magic unavailable.
  const BtGem* gem = (gemHint && (uint32_t)gemHint->id == magic->gemId) ? gemHint : FindBtGem((int32_t)magic->gemId);
  if (!gem) return false;
  if (!IsMagicInContext(magic, context, gem)) return false;
  if (GetDebugPlayerFlags().FreeMagic()) return true;
  // The state comes from the first slot, over all groups, that holds the gem. A result of -1 (not
  // socketed) or any state other than 0 and 1 refuses the magic.
  const int32_t state = FindGemState(gem->id, -1, SOCKET_GROUP_ALL);
  return state == 0 || state == 1;
}

bool PLAYER_UNIT::CanUseMagic(const BtMagic* magic, uint32_t context, const BtGem* gemHint) {
  if (!IsMagicAvailable(magic, context, gemHint) || !IsPartyMember()) return false;
  // The cost is computed with useGems false, so checking usability never uses up a gem.
  return GetDebugPlayerFlags().FreeMagic() || !(GetMp().current < GetMagicCost(magic, false));
}

float PLAYER_UNIT::GetMagicCost(const BtMagic* magic, bool useGems) {
  // A null magic or a zero cost gives 0. Without MP-cost abilities the record's cost comes back as
  // is, with no truncation and no raise to 1.
  if (!magic || magic->mpCost == 0.0f) return 0.0f;
  const CONDITION_LIST* list = GetConditions(CONDITION_MP_COST);
  if (!list) return magic->mpCost;
  int64_t percent = 0;
  std::vector<CONDITION_ENTRY> usedUp;
  for (const CONDITION_ENTRY& e : *list) {
    if (!e.ability) continue;
    // Percents of all entries add up first and are applied once.
    percent += AbilityPercent(e.ability);
    if (useGems && AbilityUsesUpGem(e.ability)) usedUp.push_back(e);
  }
  // Gems are used only after the walk, since using one can change sockets and, through them, the
  // cached list being walked.
  for (const CONDITION_ENTRY& e : usedUp) UseGem(e.GemId(), e.slot, 0, nullptr);
  const float cost = magic->mpCost;
  // For example, cost 20 with percents -25 and -10 gives 20 - 7 = 13. Cost 3 with -90 gives 0.3,
  // which truncates to 0 and is then raised to 1.
  const float adjusted = cost + (float)percent * cost / 100.0f;
  // Non-finite results become 1, and finite ones are capped at the largest int32 value.
  const double truncated = std::isfinite(adjusted) ? std::trunc((double)adjusted) : 1.0;
  return (float)std::max(1.0, std::min(truncated, 2147483647.0));
}

// ---------------------------------------------------------------------------------------

const BtEquip* PLAYER_UNIT::FindEquipRecord(int32_t id) const {
  // Returns null unless the record exists, names a real slot kind, and lists this unit's id as a
  // user.
  const BtEquip* r = FindBtEquip(id);
  if (!r || !IsEquipSlot(r->slotKind) || !IsEquipUser(r, GetId())) return nullptr;
  return r;
}

int32_t PLAYER_UNIT::GetEquipSlotForRecord(const BtEquip* record, bool checkStock) const {
  if (!record || !IsEquipSlot(record->slotKind)) return -1;
  // The slot index is the record's slotKind itself. CanEquip decides, optionally also checking the
  // stock.
  return m_slots[record->slotKind]->CanEquip(record, checkStock) ? record->slotKind : -1;
}

int32_t PLAYER_UNIT::GetEquipSlotForId(int32_t id, bool checkStock) const {
  return GetEquipSlotForRecord(FindBtEquip(id), checkStock);
}

bool PLAYER_UNIT::ListEquipable(int32_t slotKind, std::vector<const BtEquip*>& out, bool checkStock) const {
  // out is cleared first and filled in table order. The method always answers true, even when
  // nothing matches.
  out.clear();
  BT_TABLE<BtEquip>& table = GetBtEquipTable();
  const BtEquip* end = table.End();
  for (const BtEquip* r = table.Begin(); r && r != end; ++r)
    if (GetEquipSlotForRecord(r, checkStock) == slotKind) out.push_back(r);
  return true;
}

const BtEquip* PLAYER_UNIT::GetEquippedRecord(int32_t slot) const {
  return IsEquipSlot(slot) ? m_slots[slot]->GetRecord() : nullptr;
}

int32_t PLAYER_UNIT::FindEquippedSlot(int32_t id) const {
  for (int32_t s = 0; s < EQUIP_SLOT_COUNT; ++s)
    if (m_slots[s]->GetRecord() && m_slots[s]->GetRecord()->head.id == id) return s;
  return -1;
}

int32_t PLAYER_UNIT::CountEquipped(int32_t id) const {
  int32_t n = 0;
  for (const EQUIPMENT* e : m_slots)
    if (e->GetRecord() && e->GetRecord()->head.id == id) ++n;
  return n;
}

int32_t PLAYER_UNIT::EquipById(int32_t id, const BtEquip** previous) {
  // previous stays null on every failure. CanEquip is checked with the stock before Equip is
  // attempted.
  if (previous) *previous = nullptr;
  const BtEquip* r = FindBtEquip(id);
  if (!r || !IsEquipSlot(r->slotKind) || !m_slots[r->slotKind]->CanEquip(r, true)) return -1;
  const BtEquip* before = m_slots[r->slotKind]->GetRecord();
  // A refused move (a stock that cannot take the present article back) equips nothing.
  if (!m_slots[r->slotKind]->Equip(r, false)) return -1;
  if (previous) *previous = before;
  return r->slotKind;
}

const BtEquip* PLAYER_UNIT::UnequipSlot(int32_t slot) {
  if (!IsEquipSlot(slot)) return nullptr;
  // Answers the article that was there, which is null for an empty slot. Unequip's result is not
  // checked.
  const BtEquip* previous = m_slots[slot]->GetRecord();
  m_slots[slot]->Unequip(false);
  return previous;
}

int32_t PLAYER_UNIT::UnequipById(int32_t id) {
  // Answers -1 when no slot holds the id. Only the first matching slot is emptied.
  const int32_t slot = FindEquippedSlot(id);
  if (slot >= 0) m_slots[slot]->Unequip(false);
  return slot;
}

int32_t PLAYER_UNIT::GetSocketCount(int32_t slot, int32_t group) const {
  return IsEquipSlot(slot) ? m_slots[slot]->GetSocketCount(group) : 0;
}

const GEM_SOCKET& PLAYER_UNIT::GetSocket(int32_t slot, int32_t index, int32_t group) const {
  // An invalid slot gives a reference to the shared empty socket.
  return IsEquipSlot(slot) ? m_slots[slot]->GetSocket(index, group) : EmptyGemSocket();
}

bool PLAYER_UNIT::PutGem(const GEM_SOCKET& socket, int32_t slot, int32_t index, int32_t group, GEM_SOCKET* previous) {
  // Putting an empty socket is a removal, with previous taking the removed gem.
  if (socket.IsEmpty()) {
    RemoveGem(previous, slot, index, group);
    return true;
  }
  if (previous) *previous = EmptyGemSocket();
  if (!IsEquipSlot(slot)) return false;
  const GEM_SOCKET before = m_slots[slot]->GetSocket(index, group);
  if (previous) *previous = before;
  // Re-putting the gem already there succeeds without any stock check. A new gem needs a party
  // holding at least one copy.
  if (before == socket) return true;
  if (!m_party || m_party->GetGemCount(socket) < 1) {
    if (previous) *previous = EmptyGemSocket();
    return false;
  }
  if (m_slots[slot]->SetSocket(index, socket, group, false)) return true;
  // On any refusal, previous is reset to empty so it reports nothing as moved.
  if (previous) *previous = EmptyGemSocket();
  return false;
}

bool PLAYER_UNIT::RemoveGem(GEM_SOCKET* removed, int32_t slot, int32_t index, int32_t group) {
  if (removed) *removed = EmptyGemSocket();
  if (!IsEquipSlot(slot)) return false;
  const GEM_SOCKET before = m_slots[slot]->GetSocket(index, group);
  // removed is filled only after SetSocket accepted the change.
  if (!m_slots[slot]->SetSocket(index, EmptyGemSocket(), group, false)) return false;
  if (removed) *removed = before;
  return true;
}

bool PLAYER_UNIT::HasSocket(const GEM_SOCKET& socket, int32_t slot, int32_t group) const {
  // Slot -1 asks whether any of the three slots holds the socket.
  if (slot == -1) {
    for (const EQUIPMENT* e : m_slots)
      if (e->HasSocket(socket, group)) return true;
    return false;
  }
  return IsEquipSlot(slot) && m_slots[slot]->HasSocket(socket, group);
}

int32_t PLAYER_UNIT::FindGemState(int32_t gemId, int32_t slot, int32_t group) const {
  // With slot -1, the first slot answering a state other than -1 wins.
  if (slot == -1) {
    for (const EQUIPMENT* e : m_slots) {
      const int32_t state = e->FindGemState(gemId, group);
      if (state != -1) return state;
    }
    return -1;
  }
  return IsEquipSlot(slot) ? m_slots[slot]->FindGemState(gemId, group) : -1;
}

int32_t PLAYER_UNIT::CountSocketedGem(const GEM_SOCKET& socket, int32_t slot, int32_t group) const {
  if (slot == -1) {
    int32_t n = 0;
    for (const EQUIPMENT* e : m_slots) n += e->CountSocket(socket, group);
    return n;
  }
  return IsEquipSlot(slot) ? m_slots[slot]->CountSocket(socket, group) : 0;
}

int32_t PLAYER_UNIT::CountGemId(int32_t gemId, int32_t slot, int32_t group) const {
  if (slot == -1) {
    int32_t n = 0;
    for (const EQUIPMENT* e : m_slots) n += e->CountGem(gemId, group);
    return n;
  }
  return IsEquipSlot(slot) ? m_slots[slot]->CountGem(gemId, group) : 0;
}

namespace {

// The first socket equal to `socket` in the slot: among the free sockets when the group is 1
// or -1, then among the fixed ones when it is 0 or -1. The index within its group, or -1.
int32_t FindSocketIndex(const EQUIPMENT* e, const GEM_SOCKET& socket, int32_t group, int32_t* foundGroup) {
  // Free sockets are searched before fixed ones. foundGroup is written only on a match.
  const int32_t order[2] = {SOCKET_GROUP_FREE, SOCKET_GROUP_FIXED};
  for (int32_t g : order) {
    // Group -1 searches both groups, while 1 or 0 limits the search to one of them.
    const bool wanted = g == SOCKET_GROUP_FREE ? (group == 1 || group == -1) : (group == 0 || group == -1);
    if (!wanted) continue;
    const int32_t n = e->GetSocketCount(g);
    for (int32_t i = 0; i < n; ++i)
      if (e->GetSocket(i, g) == socket) {
        *foundGroup = g;
        return i;
      }
  }
  return -1;
}

}  // namespace

bool PLAYER_UNIT::TakeSocketedGemInSlot(const GEM_SOCKET& socket, int32_t slot, int32_t group) {
  int32_t g = 0;
  // slot is not checked here, and both callers pass only valid slots.
  const int32_t i = FindSocketIndex(m_slots[slot], socket, group, &g);
  return i >= 0 && RemoveGem(nullptr, slot, i, g);
}

bool PLAYER_UNIT::TakeSocketedGem(const GEM_SOCKET& socket, int32_t slot, int32_t group) {
  if (slot == -1) {
    for (int32_t s = 0; s < EQUIP_SLOT_COUNT; ++s)
      if (TakeSocketedGemInSlot(socket, s, group)) return true;
    return false;
  }
  return IsEquipSlot(slot) && TakeSocketedGemInSlot(socket, slot, group);
}

bool PLAYER_UNIT::TakeGem(int32_t gemId, int32_t slot, int32_t group) {
  // Refuses when a list-1 copy of the gem is socketed within the range. Otherwise only a list-0
  // copy is removed.
  if (HasSocket(GEM_SOCKET((uint32_t)gemId, 1), slot, group)) return false;
  return TakeSocketedGem(GEM_SOCKET((uint32_t)gemId, 0), slot, group);
}

bool PLAYER_UNIT::UseGem(int32_t gemId, int32_t slot, int32_t group, int32_t* outSlot) {
  if (outSlot) *outSlot = -1;
  // Like TakeGem, a socketed list-1 copy blocks the call. The list-0 copy is then consumed, from
  // the stock first.
  if (HasSocket(GEM_SOCKET((uint32_t)gemId, 1), slot, group)) return false;
  return ConsumeGem(GEM_SOCKET((uint32_t)gemId, 0), slot, group, outSlot);
}

// Called only from ConsumeGem, which has already checked m_party and the key.
bool PLAYER_UNIT::ConsumeGemInSlot(const GEM_SOCKET& socket, int32_t slot, int32_t group) {
  int32_t g = 0;
  const int32_t i = FindSocketIndex(m_slots[slot], socket, group, &g);
  if (i < 0) return false;
  // If SetSocket refuses, the stock count is left as it was.
  const int32_t before = m_party->GetGemCount(socket);
  if (!m_slots[slot]->SetSocket(i, EmptyGemSocket(), g, false)) return false;
  m_party->SetGemCount(socket, before, false);  // the gem went back to the stock: take it out again
  return true;
}

bool PLAYER_UNIT::ConsumeGem(const GEM_SOCKET& socket, int32_t slot, int32_t group, int32_t* outSlot) {
  if (outSlot) *outSlot = -1;
  if (!m_party || !socket.IsValidKey()) return false;
  // A copy in the stock is taken first, without touching any socket, and outSlot stays -1.
  if (m_party->GetGemCount(socket) >= 1) return m_party->AddGemCount(socket, -1, false);
  // Otherwise slots are tried in order 0..2, restricted to slot when it is not -1. A slot outside
  // 0..2 matches none, so the call fails.
  for (int32_t s = 0; s < EQUIP_SLOT_COUNT; ++s) {
    if (slot != -1 && s != slot) continue;
    if (ConsumeGemInSlot(socket, s, group)) {
      if (outSlot) *outSlot = s;
      return true;
    }
  }
  return false;
}
