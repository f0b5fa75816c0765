// The party's save data: one chunk archive holding the money, the items, the gems, the deploy
// grid and, for each player unit, a nested unit archive.
//
// Whole numbers are stored as floats (or doubles) carrying a random fraction and read back by
// truncation. Loading trusts nothing: every chunk is read only when it is at least as long as
// its fixed size, every number is checked for NaN, infinity and its range before it becomes
// an integer, and what is missing or refused keeps its new-game state (the result is then
// false, and the caller reports it).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "engine/chunk_archive.h"
#include "engine/log.h"
#include "engine/math_util.h"
#include "rules/bt_table.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"

namespace {

const char* const kLoad = "PlayerData::Load";

// Money chunk: the money as a double at offset 0 and the number of item pairs as a float at offset
// 8.
constexpr uint32_t kMoneySize = 12;
// Gem chunk: 48 floats, with list 0's counts at index id - 1 and list 1's counts at index 24 + id
// - 1.
constexpr uint32_t kGemFloats = 48;
constexpr uint32_t kGemsSize = kGemFloats * 4;
constexpr uint32_t kDeploySize = DEPLOY_ROWS * DEPLOY_COLUMNS * 4;
// Unit head: floats for the id, party flag and level at offsets 0, 4 and 8, the experience as a
// double at 12, and hp and mp floats at 20 and 24.
constexpr uint32_t kUnitHeadSize = 28;
// Unit equipment: three article ids followed by three socket counts, one float each.
constexpr uint32_t kUnitEquipmentSize = 24;
constexpr uint32_t kGemLevelsSize = GEM_ID_END * 4;
constexpr uint32_t kBundleSize = STAT_VALUES_FLOAT_COUNT * 4;
constexpr uint32_t kVitalsSize = VITAL_COUNT * 4;

// Copies through memcpy, so values at unaligned offsets inside chunk data can be read.
template <class T>
T ReadAt(const uint8_t* bytes, size_t offset) {
  T v;
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

// A chunk of at least `size` bytes, else null (a shorter chunk is logged).
const uint8_t* FindChunk(const CHUNK_READER& reader, uint32_t id, uint32_t size, uint32_t* outSize = nullptr) {
  // A size of 0 accepts any chunk that exists, as the item list needs; outSize reports the found
  // length even when the chunk is refused.
  uint32_t found = 0;
  const void* data = reader.Find(id, &found);
  if (outSize) *outSize = found;
  if (!data) return nullptr;
  if (found < size) {
    WriteLog("%s The chunk %08x is too short. (%u of %u bytes)", kLoad, id, found, size);
    return nullptr;
  }
  return static_cast<const uint8_t*>(data);
}

// The whole number a stored float or double stands for, within [lo, hi]. NaN and the
// infinities are refused (false); a number outside the range is clamped. Both are logged.
bool DecodeWhole(double v, int32_t lo, int32_t hi, int32_t* out, const char* what) {
  // Example: 12.9 gives 12, -0.5 truncates to 0, and 1e9 against a money range of [0, 999999]
  // stores 999999 and still answers true.
  if (!std::isfinite(v)) {
    WriteLog("%s A saved number is not a number. (%s)", kLoad, what);
    return false;
  }
  const double t = std::trunc(v);
  if (t < (double)lo || t > (double)hi) {
    WriteLog("%s A saved number is out of range and was clamped. (%s) %.0f", kLoad, what, t);
    *out = t < (double)lo ? lo : hi;
    return true;
  }
  *out = (int32_t)t;
  return true;
}

// The 21 floats of a bundle, refused when any is not finite.
bool DecodeBundle(const uint8_t* bytes, STAT_VALUES* out, const char* what) {
  // Every float is checked before any is used, so a refused bundle leaves out untouched.
  float f[STAT_VALUES_FLOAT_COUNT];
  std::memcpy(f, bytes, sizeof f);
  for (float v : f)
    if (!std::isfinite(v)) {
      WriteLog("%s A saved stat is not a number. (%s)", kLoad, what);
      return false;
    }
  *out = STAT_VALUES::FromFloats(f);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------

uint32_t PLAYER_UNIT::SaveToArchive(std::vector<uint8_t>& out) {
  // Writes the unit as a nested archive. It answers the chunk id the party stores it under
  // (CHUNK_PARTY_UNIT plus the unit id), or 0 when serialising fails, which Save treats as
  // skipping the unit.
  CHUNK_ARCHIVE archive;
  const int32_t id = GetId();
  const VITALS current(GetVitals());

  uint8_t head[kUnitHeadSize];
  const float idF = EncodedFloatFromInt(id), member = EncodedFloatFromInt(m_partyFlag ? 1 : 0),
              level = EncodedFloatFromInt(GetLevelInt());
  // Experience goes out as a double, which keeps whole values beyond the 2^24 that a float holds
  // exactly.
  const double exp = AddRandomFraction(GetExperienceInt());
  const float hp = current.GetHp(), mp = current.GetMp();
  std::memcpy(head + 0, &idF, 4);
  std::memcpy(head + 4, &member, 4);
  std::memcpy(head + 8, &level, 4);
  std::memcpy(head + 12, &exp, 8);
  std::memcpy(head + 20, &hp, 4);
  std::memcpy(head + 24, &mp, 4);
  archive.Add(CHUNK_UNIT_HEAD, head, sizeof head);

  float bundle[STAT_VALUES_FLOAT_COUNT];
  GetBaseStats().GetValues().ToFloats(bundle);
  archive.Add(CHUNK_UNIT_BASE, bundle, sizeof bundle);
  GetBonusStats().GetValues().ToFloats(bundle);
  archive.Add(CHUNK_UNIT_BONUS, bundle, sizeof bundle);
  archive.Add(CHUNK_UNIT_VITALS, current.GetData(), kVitalsSize);

  float gems[GEM_ID_END] = {};
  // Indices below GEM_ID_MIN stay 0; each gem's level sits at byte offset id * 4, which is where
  // the loader looks.
  for (int32_t g = GEM_ID_MIN; g < GEM_ID_END; ++g) gems[g] = m_gemLevels.GetValue(FindBtGem(g));
  archive.Add(CHUNK_UNIT_GEM_LEVELS, gems, sizeof gems);

  float equipment[6];
  for (int32_t s = 0; s < EQUIP_SLOT_COUNT; ++s) {
    // Each slot writes its socket chunks into this archive first; the equipment chunk then records
    // the article id at index s and the saved socket count at index 3 + s.
    const int32_t sockets = m_slots[s]->SaveSockets(archive, s);
    equipment[s] = EncodedFloatFromInt((int32_t)m_slots[s]->GetEquippedId());
    equipment[3 + s] = EncodedFloatFromInt(sockets);
  }
  archive.Add(CHUNK_UNIT_EQUIPMENT, equipment, sizeof equipment);

  if (!archive.Serialize(out)) return 0;
  return CHUNK_PARTY_UNIT + (uint32_t)id;
}

bool PLAYER_UNIT::LoadFromArchive(const CHUNK_READER& party) {
  // Starts the unit from its record so anything missing from the save keeps new-game values; a
  // failed reset makes the answer false even if every chunk reads.
  bool result = InitFromRecord(false);
  try {
    uint32_t size = 0;
    const void* data = party.Find(CHUNK_PARTY_UNIT + (uint32_t)GetId(), &size);
    // A unit with no chunk in the party archive keeps its record state and answers false.
    if (!data) return false;
    CHUNK_READER unit;
    if (!unit.Open(data, size)) return false;
    return LoadUnitChunks(unit) && result;
  } catch (const std::exception&) {
    // An exception mid-load resets the unit to its record again, so a partly applied save is not
    // kept.
    InitFromRecord(false);
    return false;
  }
}

bool PLAYER_UNIT::LoadUnitChunks(const CHUNK_READER& unit) {
  // Each chunk is read on its own: a missing, short or refused one sets the result false and
  // leaves that part as InitFromRecord set it.
  bool result = true;
  const char* name = GetName();

  if (const uint8_t* head = FindChunk(unit, CHUNK_UNIT_HEAD, kUnitHeadSize)) {
    int32_t member = 0, level = 1, exp = 0;
    // Any whole value is accepted, and a nonzero one means a party member.
    if (DecodeWhole(ReadAt<float>(head, 4), INT32_MIN, INT32_MAX, &member, "party member"))
      m_partyFlag = member != 0 ? 1 : 0;
    else
      result = false;
    // The level is clamped to [UNIT_LEVEL_MIN, UNIT_LEVEL_MAX] before SetLevel; the experience
    // must lie in [0, INT32_MAX].
    if (DecodeWhole(ReadAt<float>(head, 8), UNIT_LEVEL_MIN, UNIT_LEVEL_MAX, &level, "level"))
      SetLevel(level, false, false);
    else
      result = false;
    if (DecodeWhole(ReadAt<double>(head, 12), 0, INT32_MAX, &exp, "experience"))
      SetExp(exp, false, false);
    else
      result = false;
  } else {
    result = false;
  }

  STAT_VALUES values;
  // values is reused for the bonus bundle below.
  if (const uint8_t* base = FindChunk(unit, CHUNK_UNIT_BASE, kBundleSize)) {
    if (DecodeBundle(base, &values, name))
      SetBaseStats(values, false);
    else
      result = false;
  } else {
    result = false;
  }

  if (const uint8_t* gems = FindChunk(unit, CHUNK_UNIT_GEM_LEVELS, kGemLevelsSize)) {
    for (int32_t g = GEM_ID_MIN; g < GEM_ID_END; ++g) {
      const float level = ReadAt<float>(gems, (size_t)g * 4);
      if (!std::isfinite(level)) {
        WriteLog("%s A saved gem level is not a number. (%s) %d", kLoad, name, g);
        result = false;
        continue;
      }
      // A non-finite level skips only that gem; ids with no gem table entry are ignored.
      if (const BtGem* gem = FindBtGem(g)) m_gemLevels.SetValue(gem, level, false);
    }
  } else {
    result = false;
  }

  if (const uint8_t* equip = FindChunk(unit, CHUNK_UNIT_EQUIPMENT, kUnitEquipmentSize)) {
    for (int32_t s = 0; s < EQUIP_SLOT_COUNT; ++s) {
      int32_t article = 0, sockets = 0;
      // A refused article id becomes 0, and the slot still loads its sockets with it.
      if (!DecodeWhole(ReadAt<float>(equip, (size_t)s * 4), 0, INT32_MAX, &article, "article")) {
        article = 0;
        result = false;
      }
      // The socket count is clamped to two groups' worth, 2 * EQUIP_MAX_SOCKETS_PER_GROUP.
      if (!DecodeWhole(ReadAt<float>(equip, (size_t)(3 + s) * 4), 0, 2 * EQUIP_MAX_SOCKETS_PER_GROUP, &sockets,
                       "socket count")) {
        sockets = 0;
        result = false;
      }
      // The slot gets the article, the unit archive, its index and the count; a failure here only
      // marks the result.
      if (!m_slots[s]->LoadSockets((uint32_t)article, unit, s, sockets)) result = false;
    }
  } else {
    // Without an equipment chunk, every slot gets the record's initial article, or 0 when the unit
    // has no record.
    result = false;
    for (int32_t s = 0; s < EQUIP_SLOT_COUNT; ++s)
      if (!m_slots[s]->Initialize(m_player ? m_player->initialEquipment[s] : 0, 0)) result = false;
  }

  if (const uint8_t* bonus = FindChunk(unit, CHUNK_UNIT_BONUS, kBundleSize)) {
    if (DecodeBundle(bonus, &values, name))
      SetBonusStats(values, false);
    else
      result = false;
  } else {
    result = false;
  }

  // The bonus of the last battle becomes part of the base.
  {
    float base[STAT_VALUES_FLOAT_COUNT], bonus[STAT_VALUES_FLOAT_COUNT];
    GetBaseStats().GetValues().ToFloats(base);
    GetBonusStats().GetValues().ToFloats(bonus);
    bool folded = false;
    for (int i = 0; i < STAT_VALUES_FLOAT_COUNT; ++i)
      if (bonus[i] != 0.0f) {
        base[i] += bonus[i];
        folded = true;
      }
    // Example: base 10 with bonus 2 becomes base 12 with bonus 0; when every bonus value is zero,
    // neither set runs.
    if (folded) {
      SetBonusStats(ZeroStatBundle(), false);
      SetBaseStats(STAT_VALUES::FromFloats(base), false);
    }
  }

  const uint8_t* vitals = FindChunk(unit, CHUNK_UNIT_VITALS, kVitalsSize);
  // Both floats are read only when the chunk exists; otherwise the zeros are never used.
  const float saved[VITAL_COUNT] = {vitals ? ReadAt<float>(vitals, 0) : 0.0f, vitals ? ReadAt<float>(vitals, 4) : 0.0f};
  if (vitals && std::isfinite(saved[0]) && std::isfinite(saved[1])) {
    SetVitals(saved, false);
  } else {
    if (vitals) {
      WriteLog("%s Saved vitals are not numbers. (%s)", kLoad, name);
      result = false;
    }
    // Missing or non-finite vitals fall back to the unit's maximum vitals, and only the non-finite
    // case fails the result.
    const VITALS max(GetMaxVitals());
    SetVitals(max.GetData(), false);
  }
  return result;
}

// ---------------------------------------------------------------------------------------

bool PlayerData::Save(std::vector<uint8_t>& out) {
  CHUNK_ARCHIVE archive;

  // Only items with a positive count are written, as (id, count) float pairs; the money chunk
  // records how many pairs there are.
  std::vector<float> items;
  for (int32_t id = 0; id < ITEM_ID_END; ++id) {
    const int32_t n = GetItemCount(id);
    if (n <= 0) continue;
    items.push_back(EncodedFloatFromInt(id));
    items.push_back(EncodedFloatFromInt(n));
  }
  archive.Add(CHUNK_PARTY_ITEMS, items.data(), (uint32_t)(items.size() * sizeof(float)));

  float gems[kGemFloats] = {};
  for (int32_t id = GEM_ID_MIN; id < GEM_ID_END; ++id) {
    // Gem id 1 maps to index 0 for list 0 and to index 24 for list 1.
    gems[id - 1] = EncodedFloatFromInt(GetGemCount(GEM_SOCKET((uint32_t)id, 0)));
    gems[24 + id - 1] = EncodedFloatFromInt(GetGemCount(GEM_SOCKET((uint32_t)id, 1)));
  }
  archive.Add(CHUNK_PARTY_GEMS, gems, sizeof gems);

  for (int32_t id = 1; id <= PARTY_UNIT_COUNT; ++id) {
    // A missing unit is skipped, and so is one whose nested archive fails to serialise.
    PLAYER_UNIT* unit = GetUnit(id);
    if (!unit) continue;
    std::vector<uint8_t> bytes;
    const uint32_t chunk = unit->SaveToArchive(bytes);
    if (chunk != 0) archive.Add(chunk, bytes.data(), (uint32_t)bytes.size());
  }

  float deploy[DEPLOY_ROWS * DEPLOY_COLUMNS];
  for (int32_t r = 0; r < DEPLOY_ROWS; ++r)
    for (int32_t c = 0; c < DEPLOY_COLUMNS; ++c) deploy[r * DEPLOY_COLUMNS + c] = EncodedFloatFromInt(m_deploy[r][c]);
  archive.Add(CHUNK_PARTY_DEPLOY, deploy, sizeof deploy);

  uint8_t money[kMoneySize];
  const double m = AddRandomFraction(GetMoney());
  // The pair count is stored beside the money, so Load reads the money chunk before the item list.
  const float entries = EncodedFloatFromInt((int32_t)(items.size() / 2));
  std::memcpy(money, &m, 8);
  std::memcpy(money + 8, &entries, 4);
  archive.Add(CHUNK_PARTY_MONEY, money, sizeof money);

  return archive.Serialize(out);
}

bool PlayerData::Load(const uint8_t** position, size_t length) {
  // A null position reads nothing: it starts a new game and answers false.
  if (!position || !*position) {
    Initialize(false);
    return false;
  }
  bool result = true;
  // Cleared so a failing load is never reported as initialised; only the final result sets the
  // flag.
  m_initialized = false;
  CHUNK_READER reader;
  if (!reader.Open(*position, length)) {
    // Nothing of it can be used: the party starts anew (and is reported not loaded).
    WriteLog("%s The party data cannot be read.", kLoad);
    Initialize(false);
    m_initialized = false;
    return false;
  }

  // The range is narrowed before SetMoney, so the loaded value keeps to [0, MONEY_MAX]; without
  // the chunk, the money stays 0 and itemEntries stays 0.
  ResetMoney();
  int32_t itemEntries = 0;
  if (const uint8_t* money = FindChunk(reader, CHUNK_PARTY_MONEY, kMoneySize)) {
    int32_t value = 0;
    if (DecodeWhole(ReadAt<double>(money, 0), 0, MONEY_MAX, &value, "money"))
      SetMoney(value, false);
    else
      result = false;
    // The entry count caps how many item pairs are read; a refused count leaves 0, so no items
    // load.
    if (!DecodeWhole(ReadAt<float>(money, 8), 0, ITEM_ID_END, &itemEntries, "item entries")) {
      itemEntries = 0;
      result = false;
    }
  } else {
    result = false;
  }

  if (!ClearStocks()) result = false;
  // Units are rebuilt from their records, and each loads its own nested chunk, CHUNK_PARTY_UNIT
  // plus its id.
  m_units.Reset();

  for (int32_t id = 1; id <= PARTY_UNIT_COUNT; ++id) {
    const BtPlayer* record = FindBtPlayer(id);
    if (!record) {
      WriteLog("%s There is no unit information. (%d)", kLoad, id);
      continue;
    }
    PLAYER_UNIT* unit = nullptr;
    try {
      unit = new PLAYER_UNIT(this, record);
      // A unit that could not be read in full keeps its new-game state for what is missing.
      if (!unit->LoadFromArchive(reader)) {
        WriteLog("%s A unit was not loaded in full. (%s)", kLoad, record->head.name);
        result = false;
      }
      // A unit is registered even when it loaded only in part.
      if (!m_units.Add(unit)) {
        delete unit;
        WriteLog("%s A unit has not been created. (%s) [%s]", kLoad, record->head.name, "not registered");
      }
    } catch (...) {
      if (m_units.IndexOf(unit) < 0) delete unit;
      WriteLog("%s A unit has not been created. (%s) [%s]", kLoad, record->head.name, "unknown exception");
    }
  }
  // Fewer than six units fail the result, but the load goes on with the units present.
  if (m_units.Size() < PARTY_UNIT_COUNT) {
    result = false;
    WriteLog("%s Units were not loaded.", kLoad);
  }

  if (const uint8_t* deploy = FindChunk(reader, CHUNK_PARTY_DEPLOY, kDeploySize)) {
    for (int32_t r = 0; r < DEPLOY_ROWS; ++r)
      for (int32_t c = 0; c < DEPLOY_COLUMNS; ++c) {
        int32_t id = 0;
        // A non-finite cell fails the result and empties the cell; an id outside 0 to 6 is only
        // logged and emptied.
        if (!DecodeWhole(ReadAt<float>(deploy, (size_t)(r * DEPLOY_COLUMNS + c) * 4), INT32_MIN, INT32_MAX, &id,
                         "deploy cell")) {
          id = 0;
          result = false;
        } else if (id < 0 || id > PARTY_UNIT_COUNT) {
          WriteLog("%s A saved deploy cell names no unit. (%d)", kLoad, id);
          id = 0;
        }
        m_deploy[r][c] = id;
      }
    // SwapFrontCells is not called here, so the saved arrangement stands, apart from
    // NormalizeDeploy removing repeats and placing units left out.
    NormalizeDeploy();
  } else {
    // Without a saved grid, the layout is built as for a new game.
    ClearDeploy();
    NormalizeDeploy();
    SwapFrontCells();
    result = false;
    WriteLog("%s The deploy was not loaded.", kLoad);
  }

  uint32_t itemSize = 0;
  // Size 0 accepts a chunk of any length. Pairs beyond the recorded count or past the chunk end
  // are ignored: 20 bytes with 3 entries read min(2, 3) = 2 pairs.
  if (const uint8_t* items = FindChunk(reader, CHUNK_PARTY_ITEMS, 0, &itemSize)) {
    const uint32_t n = std::min(itemSize / 8, (uint32_t)itemEntries);
    for (uint32_t i = 0; i < n; ++i) {
      const float id = ReadAt<float>(items, (size_t)i * 8);
      const float count = ReadAt<float>(items, (size_t)i * 8 + 4);
      if (!std::isfinite(id) || !std::isfinite(count)) {
        WriteLog("%s A saved item entry is not a number. (%u)", kLoad, i);
        result = false;
        continue;
      }
      // Ids are truncated and then range-checked; an id out of range is skipped without failing
      // the result.
      const double t = std::trunc((double)id);
      if (t < 0.0 || t >= (double)ITEM_ID_END) {
        WriteLog("%s A saved item id is out of range and was skipped. (%.0f)", kLoad, t);
        continue;
      }
      int32_t value = 0;
      // Finiteness was already checked, so this call cannot refuse the count; it only clamps it
      // into [0, 99].
      DecodeWhole(count, 0, ITEM_STOCK_CAP, &value, "item count");
      SetItemCount((int32_t)t, value, false);
    }
  } else {
    result = false;
    WriteLog("%s The item list was not loaded.", kLoad);
  }

  // Read after the units so that CountSocketedGems sees the loaded sockets when SetGemCount
  // computes each stock's room.
  if (const uint8_t* gems = FindChunk(reader, CHUNK_PARTY_GEMS, kGemsSize)) {
    for (int32_t id = GEM_ID_MIN; id < GEM_ID_END; ++id)
      for (int32_t list = 0; list < GEM_LIST_COUNT; ++list) {
        int32_t value = 0;
        if (!DecodeWhole(ReadAt<float>(gems, (size_t)(list * 24 + id - 1) * 4), 0, GEM_STOCK_CAP, &value, "gem count")) {
          result = false;
          continue;
        }
        // The stock holds at most what the party's sockets leave of the cap.
        SetGemCount(GEM_SOCKET((uint32_t)id, (uint32_t)list), value, false);
      }
  } else {
    result = false;
    WriteLog("%s The gem list was not loaded.", kLoad);
  }

  *position = reader.End();
  // *position has moved to the reader's end even when parts failed; the answer and the initialised
  // flag agree, and the party keeps whatever could be read.
  m_initialized = result;
  return result;
}
