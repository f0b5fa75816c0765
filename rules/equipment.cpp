/*
 * Keeps one equipment slot of a player unit, and the gem levels of a unit. EQUIPMENT holds the
 * equipped article and its sockets, fixed ones first and free ones after. Equip, Unequip and
 * SetSocket move articles and gems between the slot and the party stocks, and first check that
 * anything returned fits under the stock caps. ResizeSockets matches the sockets to the article
 * and returns the gems of dropped sockets; every change raises m_changeCount. GEM_LEVELS stores
 * each gem's level as a float from 1 to 3, and its fraction is the progress toward the next level.
 */
#include "rules/equipment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/clamped_value.h"
#include "engine/log.h"
#include "engine/math_util.h"
#include "rules/bt_table.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"

namespace {

const char* const kPlayer = "Player::";

int32_t CountOrZero(int32_t n) { return n < 0 ? 0 : n; }

// The socket counts an article asks for, bounded.
int32_t WantedSockets(int32_t n, const BtEquip* article, const char* which) {
  // Negative counts become 0, and counts above EQUIP_MAX_SOCKETS_PER_GROUP are logged and cut to
  // it; article is read only in the logging branch.
  n = CountOrZero(n);
  if (n > EQUIP_MAX_SOCKETS_PER_GROUP) {
    WriteLog("%sEQUIPMENT::ResizeSockets: too many %s sockets; %d used. %d:%s", kPlayer, which,
             EQUIP_MAX_SOCKETS_PER_GROUP, article->head.id, article->head.name);
    n = EQUIP_MAX_SOCKETS_PER_GROUP;
  }
  return n;
}

}  // namespace

const GEM_SOCKET& EmptyGemSocket() {
  // One shared empty socket, so GetSocket can return a reference even for an index out of range.
  static const GEM_SOCKET empty;
  return empty;
}

bool IsEquipUser(const BtEquip* record, int32_t playerId) {
  // Bit playerId of userMask marks a permitted user; the id is taken modulo 32, so id 33 reads the
  // same bit as id 1.
  return record && (record->userMask & (1u << ((uint32_t)playerId & 31u))) != 0;
}

// ---------------------------------------------------------------------------------------

EQUIPMENT::EQUIPMENT(PLAYER_UNIT* owner, int32_t slotKind) : m_owner(owner), m_slotKind(slotKind) {}

PlayerData* EQUIPMENT::Party() const { return m_owner ? m_owner->GetParty() : nullptr; }

void EQUIPMENT::Touched() {
  // Article changes and resets raise both counters and call the owner's InvalidateEquipStats;
  // socket edits raise only m_changeCount.
  ++m_articleCount;
  ++m_changeCount;
  if (m_owner) m_owner->InvalidateEquipStats();
}

bool EQUIPMENT::CanEquip(const BtEquip* record, bool checkStock) const {
  if (!record || record->slotKind != m_slotKind) return false;
  if (!m_owner || !IsEquipUser(record, m_owner->GetId())) return false;
  // Without the stock check, or for the article already worn, the slot kind and the user bit are
  // enough; otherwise the party must hold at least one.
  if (!checkStock || record == m_article) return true;
  PlayerData* party = Party();
  return party && party->GetItemCount(record->head.id) >= 1;
}

bool EQUIPMENT::CanReturnArticle() const {
  // Returning the article fails only when its stock already sits at ITEM_STOCK_CAP; with no
  // article or no party there is nothing to refuse.
  if (!m_article) return true;
  PlayerData* party = Party();
  if (!party) return true;
  return party->GetItemCount(m_article->head.id) < ITEM_STOCK_CAP;
}

bool EQUIPMENT::CanReturnGems(int32_t from) const {
  PlayerData* party = Party();
  if (!party) return true;
  // Identical id-and-list pairs from index from onward are counted together, so each stock is
  // asked once for all the copies that would come back.
  std::map<std::pair<uint32_t, uint32_t>, int32_t> copies;
  for (size_t i = (size_t)std::max(from, 0); i < m_sockets.size(); ++i)
    if (!m_sockets[i].IsEmpty()) ++copies[{m_sockets[i].gemId, m_sockets[i].gemList}];
  const bool member = m_owner && m_owner->IsPartyMember();
  for (const auto& c : copies)
    if (!party->CanTakeBackGem(GEM_SOCKET(c.first.first, c.first.second), member, c.second)) return false;
  return true;
}

bool EQUIPMENT::Equip(const BtEquip* record, bool flag) {
  // Methods taking flag return it when nothing changes and true when something did, so a caller's
  // earlier true survives. A null record unequips.
  if (!record) return Unequip(false) || flag;
  // Equipping the same article id again changes nothing.
  if (m_article && m_article->head.id == record->head.id) return flag;
  if (!CanEquip(record, true)) return flag;
  PlayerData* party = Party();
  if (!party) return flag;

  // Nothing may be lost on the way: the present article and the gems of the sockets the new
  // article does not have must fit back into their stocks.
  const int32_t newTotal = WantedSockets(record->fixedSockets, record, "fixed") +
                           WantedSockets(record->freeSockets, record, "free");
  // Example: an article with 2 fixed and 3 free sockets gives newTotal 5, so only the gems at
  // index 5 and beyond must fit back.
  if (!CanReturnArticle() || !CanReturnGems(newTotal)) {
    WriteLog("%sEQUIPMENT::Equip: a stock is full; the equipment stays as it is. %s %d", kPlayer,
             m_owner ? m_owner->GetName() : "", record->head.id);
    return flag;
  }

  bool moved = false;
  // The old article goes back to stock first. If taking the new one then fails, the slot stays
  // empty and ResizeSockets drops every socket.
  if (m_article) {
    party->AddItemCount(m_article->head.id, +1, false);
    m_article = nullptr;
    moved = true;
  }
  if (party->AddItemCount(record->head.id, -1, false)) {
    m_article = record;
    moved = true;
  }
  // The change is recorded with Touched only when ResizeSockets answers true, which moved or a new
  // layout makes it do.
  if (ResizeSockets(moved)) {
    Touched();
    return true;
  }
  return flag;
}

bool EQUIPMENT::Unequip(bool flag) {
  if (!m_article) return flag;
  // Unequipping returns every socketed gem, so the check starts at index 0.
  if (!CanReturnArticle() || !CanReturnGems(0)) {
    WriteLog("%sEQUIPMENT::Unequip: a stock is full; the article stays equipped. %s %d:%s", kPlayer,
             m_owner ? m_owner->GetName() : "", m_article->head.id, m_article->head.name);
    return flag;
  }
  return UnequipUnchecked(flag);
}

// The article and its gems go back to stock without the cap checks that Unequip makes.
bool EQUIPMENT::UnequipUnchecked(bool flag) {
  if (!m_article) return flag;
  if (PlayerData* party = Party()) party->AddItemCount(m_article->head.id, +1, false);
  m_article = nullptr;
  ResizeSockets(true);
  Touched();
  return true;
}

bool EQUIPMENT::ResizeSockets(bool flag) {
  int32_t fixed = 0, total = 0;
  if (m_article) {
    fixed = WantedSockets(m_article->fixedSockets, m_article, "fixed");
    total = fixed + WantedSockets(m_article->freeSockets, m_article, "free");
  }
  // m_fixedCount is updated even when the size stays, because two articles can share a total but
  // split it differently, such as 2+1 against 1+2.
  const int32_t oldFixed = m_fixedCount;
  m_fixedCount = fixed;
  const int32_t size = (int32_t)m_sockets.size();
  if (size == total) {
    if (oldFixed == fixed) return flag;
    ++m_changeCount;
    return true;
  }
  if (size < total) {
    m_sockets.resize((size_t)total, EmptyGemSocket());
  } else {
    PlayerData* party = Party();
    // Sockets are dropped from the back, so free ones go before fixed ones, and each gem in them
    // returns to the party stock.
    while ((int32_t)m_sockets.size() > total) {
      const GEM_SOCKET lost = m_sockets.back();
      m_sockets.pop_back();
      if (!lost.IsEmpty() && party) party->AddGemCount(lost, +1, false);
    }
  }
  ++m_changeCount;
  return true;
}

bool EQUIPMENT::Initialize(uint32_t articleId, int32_t) {
  m_article = nullptr;
  m_sockets.clear();
  m_fixedCount = 0;
  if (articleId != 0) {
    const BtEquip* record = FindBtEquip((int32_t)articleId);
    const char* owner = m_owner ? m_owner->GetName() : "";
    if (!record) {
      WriteLog("%s%s The specified initial equipment article does not exist. %s %d", kPlayer,
               "EQUIPMENT::Initialize:", owner, (int32_t)articleId);
    } else if (PlayerData* party = Party()) {
      const int32_t n = party->GetItemCount(record->head.id);
      // The article is put into stock for Equip to take, and the stock is then restored to n, so
      // initial equipment leaves the stock unchanged.
      if (n < 1) party->SetItemCount(record->head.id, 1, false);
      if (!Equip(record, false))
        WriteLog("%s%s It has not equipped the first stage. %s %d:%s", kPlayer, "EQUIPMENT::Initialize:", owner,
                 record->head.id, record->head.name);
      party->SetItemCount(record->head.id, n, false);
    }
  }
  // Touched runs even when no article was set, which marks the emptied slot.
  Touched();
  return true;
}

// ---------------------------------------------------------------------------------------

void EQUIPMENT::GroupRange(int32_t group, int32_t* begin, int32_t* end) const {
  const int32_t size = (int32_t)m_sockets.size();
  // The fixed count is clamped to the vector size. Fixed sockets take the front and free sockets
  // the rest, and any other group means all sockets.
  const int32_t fixed = std::min(m_fixedCount, size);
  if (group == SOCKET_GROUP_FIXED) {
    *begin = 0;
    *end = fixed;
  } else if (group == SOCKET_GROUP_FREE) {
    *begin = fixed;
    *end = size;
  } else {
    *begin = 0;
    *end = size;
  }
}

int32_t EQUIPMENT::GetSocketCount(int32_t group) const {
  int32_t b, e;
  GroupRange(group, &b, &e);
  return e - b;
}

const GEM_SOCKET& EQUIPMENT::GetSocket(int32_t index, int32_t group) const {
  int32_t b, e;
  GroupRange(group, &b, &e);
  // index counts within the group: with 2 fixed sockets, GetSocket(0, SOCKET_GROUP_FREE) reads
  // m_sockets[2].
  if (index < 0 || index >= e - b) return EmptyGemSocket();
  return m_sockets[(size_t)(b + index)];
}

bool EQUIPMENT::SetSocket(int32_t index, const GEM_SOCKET& socket, int32_t group, bool flag) {
  int32_t b, e;
  GroupRange(group, &b, &e);
  if (index < 0 || index >= e - b) return flag;
  GEM_SOCKET& slot = m_sockets[(size_t)(b + index)];
  if (slot == socket) return flag;
  // An empty socket may always be written, but a non-empty one must be a valid gem key.
  if (!socket.IsEmpty() && !socket.IsValidKey()) {
    WriteLog("%sEQUIPMENT::SetSocket: not a gem. %u %u", kPlayer, socket.gemId, socket.gemList);
    return flag;
  }
  PlayerData* party = Party();
  const GEM_SOCKET old = slot;
  // The gem being removed must fit back into its stock before anything changes.
  if (!old.IsEmpty() && party && !party->CanTakeBackGem(old, m_owner && m_owner->IsPartyMember(), 1)) {
    WriteLog("%sEQUIPMENT::SetSocket: the gem stock is full; the gem stays socketed. %u %u", kPlayer, old.gemId,
             old.gemList);
    return flag;
  }
  slot = socket;
  if (party) {
    // The old gem returns one to its stock and the new gem takes one from its stock.
    if (!old.IsEmpty()) party->AddGemCount(old, +1, false);
    if (!socket.IsEmpty()) party->AddGemCount(socket, -1, false);
  }
  ++m_changeCount;
  if (m_owner) m_owner->InvalidateEquipStats();
  return true;
}

bool EQUIPMENT::HasSocket(const GEM_SOCKET& socket, int32_t group) const { return CountSocket(socket, group) > 0; }

int32_t EQUIPMENT::CountSocket(const GEM_SOCKET& socket, int32_t group) const {
  // Non-gem ids count zero, so HasSocket is false for an empty socket.
  if (!IsGemId(socket.gemId)) return 0;
  int32_t b, e, n = 0;
  GroupRange(group, &b, &e);
  for (int32_t i = b; i < e; ++i)
    if (m_sockets[(size_t)i] == socket) ++n;
  return n;
}

bool EQUIPMENT::HasGem(int32_t gemId, int32_t group) const { return CountGem(gemId, group) > 0; }

int32_t EQUIPMENT::CountGem(int32_t gemId, int32_t group) const {
  if (!IsGemId(gemId)) return 0;
  int32_t b, e, n = 0;
  GroupRange(group, &b, &e);
  for (int32_t i = b; i < e; ++i)
    if (m_sockets[(size_t)i].gemId == (uint32_t)gemId) ++n;
  return n;
}

int32_t EQUIPMENT::FindGemState(int32_t gemId, int32_t group) const {
  if (!IsGemId(gemId)) return -1;
  // List 1 wins when a gem sits in both lists; -1 means not socketed or not a gem id.
  if (HasSocket(GEM_SOCKET((uint32_t)gemId, 1), group)) return 1;
  if (HasSocket(GEM_SOCKET((uint32_t)gemId, 0), group)) return 0;
  return -1;
}

// ---------------------------------------------------------------------------------------

int32_t EQUIPMENT::SaveSockets(CHUNK_ARCHIVE& archive, int32_t slot) const {
  const int32_t n = (int32_t)m_sockets.size();
  if (n > 0) {
    std::vector<float> floats;
    // Each socket is stored as two floats, id then list, in one chunk keyed by the slot; no
    // sockets means no chunk.
    floats.reserve((size_t)n * 2);
    for (const GEM_SOCKET& s : m_sockets) {
      floats.push_back(EncodedFloatFromInt((int32_t)s.gemId));
      floats.push_back(EncodedFloatFromInt((int32_t)s.gemList));
    }
    archive.Add(CHUNK_UNIT_SOCKETS + (uint32_t)slot, floats.data(), (uint32_t)(floats.size() * sizeof(float)));
  }
  return n;
}

bool EQUIPMENT::LoadSockets(uint32_t articleId, const CHUNK_READER& reader, int32_t slot, int32_t savedCount) {
  Initialize(articleId, 0);
  bool ok = true;
  uint32_t size = 0;
  const void* data = reader.Find(CHUNK_UNIT_SOCKETS + (uint32_t)slot, &size);
  if (savedCount > 0 && data) {
    // Each saved entry is 8 bytes; only as many entries as both the rebuilt sockets and the chunk
    // hold are read, and the others stay empty.
    const size_t count = std::min(m_sockets.size(), (size_t)(size / 8));
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i) {
      float f[2];
      std::memcpy(f, bytes + i * 8, sizeof f);
      GEM_SOCKET s;
      const bool finite = std::isfinite(f[0]) && std::isfinite(f[1]);
      // Non-finite values become -1, so the checks below reject them.
      const double id = finite ? std::trunc((double)f[0]) : -1.0;
      const double list = finite ? std::trunc((double)f[1]) : -1.0;
      // A pair of zeros stands for an empty socket.
      if (id == 0.0 && list == 0.0) {
        s = EmptyGemSocket();
      } else {
        // The id must be 0 to 63 and have a gem record, the list must be 0 or 1, and the gem's
        // listMask must have that list's bit, so list 1 needs bit 0x2.
        const BtGem* gem = IsGemId((int64_t)(id >= 0 && id < 64 ? id : -1)) ? FindBtGem((int32_t)id) : nullptr;
        const bool listOk = list == 0.0 || list == 1.0;
        if (!gem || !listOk || !(gem->listMask & (1u << (uint32_t)list))) {
          WriteLog("%sEQUIPMENT::LoadSockets: a saved socket does not hold a gem of its list; left empty. %s %d %d",
                   kPlayer, m_owner ? m_owner->GetName() : "", slot, (int32_t)i);
          ok = false;
          // A rejected entry leaves its socket empty and makes the load answer false, but later
          // entries are still read.
          continue;
        }
        s = GEM_SOCKET((uint32_t)id, (uint32_t)list);
      }
      m_sockets[i] = s;
    }
  }
  Touched();
  return ok;
}

// ---------------------------------------------------------------------------------------

GEM_LEVELS::GEM_LEVELS(PLAYER_UNIT* owner) : m_owner(owner) {}

bool GEM_LEVELS::Reset() {
  // Every gem restarts at 1.0, which is level 1 with no progress.
  for (float& f : m_levels) f = 1.0f;
  ++m_changeCount;
  return true;
}

int32_t GEM_LEVELS::GetLevel(const BtGem* gem) const {
  if (!gem || !IsGemId(gem->id)) return 0;
  // The whole level is the integer part: 2.75 reads as level 2.
  return FloatToInt(m_levels[gem->id]);
}

float GEM_LEVELS::GetValue(const BtGem* gem) const {
  if (!gem || !IsGemId(gem->id)) return 0.0f;
  return m_levels[gem->id];
}

float GEM_LEVELS::GetProgress(const BtGem* gem) const {
  if (!gem || !IsGemId(gem->id)) return 0.0f;
  const float f = m_levels[gem->id];
  // Progress is the fraction: 2.75 gives 0.75.
  return f - (float)FloatToInt(f);
}

bool GEM_LEVELS::SetValue(const BtGem* gem, float value, bool flag) {
  if (!gem || !IsGemId(gem->id)) return flag;
  if (!std::isfinite(value)) {
    WriteLog("%sGEM_LEVELS::SetValue: not a level. %d", kPlayer, gem->id);
    return flag;
  }
  // Growing gems are clamped to 1 through 3, and non-growing gems stay at 1.
  value = gem->grows ? std::clamp(value, 1.0f, 3.0f) : 1.0f;
  float& stored = m_levels[gem->id];
  const int32_t oldWhole = FloatToInt(stored);
  const bool changed = AssignIfChanged(stored, value, false);
  // Example: with an old value of 1.5, a new 1.0 leaves m_changeCount alone because it equals the
  // old whole level 1, while a new 2.0 raises it.
  if (stored != (float)oldWhole) ++m_changeCount;
  return changed || flag;
}

bool GEM_LEVELS::SetWholeLevel(const BtGem* gem, int32_t level, bool flag) {
  if (!gem || !IsGemId(gem->id)) return flag;
  // The fraction is kept: 1.4 set to whole level 2 becomes 2.4, and whole level 3 with progress
  // 0.4 clamps to 3.0.
  return SetValue(gem, GetProgress(gem) + (float)level, flag);
}

bool GEM_LEVELS::SetProgress(const BtGem* gem, float fraction, bool flag) {
  if (!gem || !IsGemId(gem->id)) return flag;
  // The whole level is kept: 2.3 given fraction 0.8 becomes 2.8.
  return SetValue(gem, (float)GetLevel(gem) + fraction, flag);
}

bool GEM_LEVELS::IsMagicUnlocked(const BtMagic* magic, const BtGem* hint) const {
  if (!magic) return false;
  // The hint is used only when it is the magic's own gem; otherwise the gem is looked up.
  const BtGem* gem = (hint && (uint32_t)hint->id == magic->gemId) ? hint : FindBtGem((int32_t)magic->gemId);
  if (!gem || !IsGemId(gem->id)) return false;
  if (GetDebugPlayerFlags().FreeMagic()) return true;
  // A gem at level n unlocks its first n magic entries, up to three, so level 2 unlocks magic[0]
  // and magic[1].
  const int32_t n = std::min(GetLevel(gem), 3);
  for (int32_t i = 0; i < n; ++i)
    if ((int32_t)gem->magic[i] == magic->head.id) return true;
  return false;
}

bool GEM_LEVELS::Grow(const BtGem* gem, int32_t need, int32_t count) {
  if (need < 1) return false;
  float& stored = m_levels[gem->id];
  const float f = stored;
  const int32_t w = FloatToInt(f);
  // Each call adds count / need, with count at least 1, scaled by the owner's gem-growth
  // condition; need 4 and count 1 give 0.25 per call.
  float inc = (float)std::max(count, 1) / (float)need;
  if (m_owner) inc = m_owner->ApplyConditionPercent(CONDITION_GEM_GROWTH, inc);
  float grown = f + inc;
  if (!(grown == grown)) grown = f;  // a NaN gain changes nothing
  AssignIfChanged(stored, std::clamp(grown, 1.0f, 3.0f), false);
  // Only crossing into a higher whole level counts as growth and invalidates the owner's equipment
  // stats.
  if (w >= FloatToInt(stored)) return false;
  ++m_changeCount;
  if (m_owner) m_owner->InvalidateEquipStats();
  return true;
}

bool GEM_LEVELS::GrowByMagic(const BtMagic* magic, int32_t count) {
  if (!magic || !IsGemId(magic->gemId)) return false;
  const BtGem* gem = FindBtGem((int32_t)magic->gemId);
  if (!gem || !gem->grows) return false;
  // Level 1 uses the casts toward level 2, and levels 2 and 3 use the casts toward level 3; at 3.0
  // the clamp in Grow stops any further gain.
  const int32_t i = std::clamp(FloatToInt(m_levels[gem->id]), 1, 2) - 1;
  return Grow(gem, i == 0 ? magic->castsToLevel2 : magic->castsToLevel3, count);
}

bool GEM_LEVELS::GrowGem(const BtGem* gem, int32_t count) {
  if (!gem || !IsGemId(gem->id) || !gem->grows) return false;
  const int32_t i = std::clamp(FloatToInt(m_levels[gem->id]), 1, 2) - 1;
  // The same scheme as GrowByMagic, using the gem's own point thresholds.
  return Grow(gem, i == 0 ? gem->pointsToLevel2 : gem->pointsToLevel3, count);
}
