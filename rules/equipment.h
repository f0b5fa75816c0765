// A player unit's equipment: three slots (kinds 0, 1, 2), each holding one article and its gem
// sockets, and the unit's growing level of each of the 23 gems.
//
// Articles and gems are never copies of their own: they are counts in the party's stocks, and
// equipping, unequipping and socketing move one piece between a stock and the unit. A move
// that would put a piece back into a stock that cannot take it is refused (and logged) rather
// than losing the piece.
//
// Sockets: fixed sockets first, then free sockets. An operation names a group: 0 the fixed
// sockets, 1 the free sockets (index i is absolute index fixed count + i), any other value
// (written -1) all sockets by absolute index. Only gems in fixed sockets give abilities.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/chunk_archive.h"
#include "rules/action_records.h"

class PLAYER_UNIT;
class PlayerData;

// Gem ids 1 to 23; gem lists 0 and 1 (a gem of list 1 is never used up).
constexpr int32_t GEM_ID_MIN = 1;
constexpr int32_t GEM_ID_END = 24;
constexpr int32_t GEM_LIST_COUNT = 2;
// Socket groups.
constexpr int32_t SOCKET_GROUP_FIXED = 0;
constexpr int32_t SOCKET_GROUP_FREE = 1;
constexpr int32_t SOCKET_GROUP_ALL = -1;
// Equipment slots 0 to 2.
constexpr int32_t EQUIP_SLOT_COUNT = 3;
// The most sockets of one group an article can have; an article record asking for more gets
// this many (and a log line), so that outside data cannot make a socket array of any size.
constexpr int32_t EQUIP_MAX_SOCKETS_PER_GROUP = 16;

inline bool IsGemId(int64_t id) { return id >= GEM_ID_MIN && id < GEM_ID_END; }
inline bool IsEquipSlot(int32_t slot) { return slot >= 0 && slot < EQUIP_SLOT_COUNT; }

// The content of one socket and the key of a gem stock entry: {gem id (0 = empty), gem list}.
struct GEM_SOCKET {
  uint32_t gemId = 0;
  uint32_t gemList = 0;

  GEM_SOCKET() = default;
  GEM_SOCKET(uint32_t id, uint32_t list) : gemId(id), gemList(list) {}
  bool operator==(const GEM_SOCKET& o) const { return gemId == o.gemId && gemList == o.gemList; }
  bool operator!=(const GEM_SOCKET& o) const { return !(*this == o); }
  bool IsEmpty() const { return gemId == 0; }
  // As a stock key: 1 <= gem id < 24 and gem list 0 or 1.
  bool IsValidKey() const { return IsGemId(gemId) && gemList < (uint32_t)GEM_LIST_COUNT; }
};

// The shared empty socket {0, 0}.
const GEM_SOCKET& EmptyGemSocket();

// player id & 31 names a bit of the article's user mask.
bool IsEquipUser(const BtEquip* record, int32_t playerId);

// Chunk ids of a unit archive that the equipment writes: one per slot with sockets.
constexpr uint32_t CHUNK_UNIT_SOCKETS = 0x13010000;

class EQUIPMENT {
 public:
  EQUIPMENT(PLAYER_UNIT* owner, int32_t slotKind);
  EQUIPMENT(const EQUIPMENT&) = delete;
  EQUIPMENT& operator=(const EQUIPMENT&) = delete;

  // False for no record, another slot kind or a unit that may not wear it; with checkStock,
  // also when the item stock holds none (unless the record is already equipped here).
  bool CanEquip(const BtEquip* record, bool checkStock) const;
  // Moves the present article back to the stock and one piece of the new one out of it.
  bool Equip(const BtEquip* record, bool flag);
  // Moves the article back to the stock and its socketed gems to theirs; refused (the flag,
  // logged) while a stock could not take them back.
  bool Unequip(bool flag);
  // Unequip without that refusal: the stocks take back what fits under their caps. For a caller
  // that empties the stocks next (the second play-through), where nothing may stay equipped.
  bool UnequipUnchecked(bool flag);
  // Sizes the socket array for the article; gems of dropped sockets return to their stocks.
  bool ResizeSockets(bool flag);
  // Puts the article in place without costing stock (the stock count is restored after).
  bool Initialize(uint32_t articleId, int32_t unused);

  const BtEquip* GetRecord() const { return m_article; }
  uint32_t GetEquippedId() const { return m_article ? (uint32_t)m_article->head.id : 0; }
  int32_t GetSlotKind() const { return m_slotKind; }
  uint32_t GetChangeCount() const { return m_changeCount; }
  uint32_t GetArticleCount() const { return m_articleCount; }

  int32_t GetSocketCount(int32_t group) const;
  // The socket, or the shared empty socket for an index outside the group.
  const GEM_SOCKET& GetSocket(int32_t index, int32_t group) const;
  // Stores a socket and moves the gems: the old one back to its stock, the new one out of
  // it. Does not consult the stock (its callers do). Refused (the flag) for an index outside
  // the group, an equal socket, a non-empty socket that is not a valid stock key, or an old
  // gem that its stock could not take back.
  bool SetSocket(int32_t index, const GEM_SOCKET& socket, int32_t group, bool flag);

  bool HasSocket(const GEM_SOCKET& socket, int32_t group) const;
  int32_t CountSocket(const GEM_SOCKET& socket, int32_t group) const;
  bool HasGem(int32_t gemId, int32_t group) const;
  int32_t CountGem(int32_t gemId, int32_t group) const;
  // 1 when a socket holds {id, 1}, else 0 for {id, 0}, else -1.
  int32_t FindGemState(int32_t gemId, int32_t group) const;

  // Writes the sockets as chunk CHUNK_UNIT_SOCKETS + slot (when there are any); the count.
  int32_t SaveSockets(CHUNK_ARCHIVE& archive, int32_t slot) const;
  // Initialize (article id), then restores the saved sockets directly (no stock movement).
  // Saved sockets that do not name an existing gem of their list are left empty (logged).
  bool LoadSockets(uint32_t articleId, const CHUNK_READER& reader, int32_t slot, int32_t savedCount);

 private:
  PlayerData* Party() const;
  // [begin, end) of the group's absolute indexes.
  void GroupRange(int32_t group, int32_t* begin, int32_t* end) const;
  // Whether the gems of sockets [from, size) could all go back to their stocks.
  bool CanReturnGems(int32_t from) const;
  bool CanReturnArticle() const;
  void Touched();

  PLAYER_UNIT* m_owner;
  int32_t m_slotKind;
  const BtEquip* m_article = nullptr;
  std::vector<GEM_SOCKET> m_sockets;
  int32_t m_fixedCount = 0;
  uint32_t m_articleCount = 0;
  uint32_t m_changeCount = 0;
};

// A unit's level of each gem: 1.0 to 3.0, whole part the level, fraction the progress.
class GEM_LEVELS {
 public:
  explicit GEM_LEVELS(PLAYER_UNIT* owner);

  // Every gem at 1.0.
  bool Reset();
  // The whole level (0 for no gem or an id outside 1..23).
  int32_t GetLevel(const BtGem* gem) const;
  float GetValue(const BtGem* gem) const;
  float GetProgress(const BtGem* gem) const;
  // A growing gem's value is clamped to 1..3; one that does not grow gets 1.0. A value that
  // is not a finite number is refused (the flag).
  bool SetValue(const BtGem* gem, float value, bool flag);
  bool SetWholeLevel(const BtGem* gem, int32_t level, bool flag);
  bool SetProgress(const BtGem* gem, float fraction, bool flag);
  // One of the first (whole level) magics of the magic's gem is this magic.
  bool IsMagicUnlocked(const BtMagic* magic, const BtGem* hint) const;
  // Growth by casts of a magic and by battles for socketed gems: true on a level up.
  bool GrowByMagic(const BtMagic* magic, int32_t count);
  bool GrowGem(const BtGem* gem, int32_t count);
  uint32_t GetChangeCount() const { return m_changeCount; }

 private:
  bool Grow(const BtGem* gem, int32_t need, int32_t count);

  PLAYER_UNIT* m_owner;
  float m_levels[GEM_ID_END] = {};
  uint32_t m_changeCount = 0;
};
