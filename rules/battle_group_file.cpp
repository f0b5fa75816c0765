/*
 * Parses and builds battle group files. Read copies the 24-byte records into words, then lists the
 * header lines, moving any header that is followed at once by another into the dropped list.
 * GetGroup bounds a listed header's enemy lines by scanning forward to the next header line,
 * listed or dropped. ReadBattleGroups builds groups straight from the records and keeps every
 * header, dropped ones included. WriteBattleGroupFile emits the same record layout from a list of
 * groups.
 */
#include "rules/battle_group_file.h"

#include <cstring>

namespace {

// The word is assembled as little-endian whatever the host's byte order.
uint32_t ReadWord(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

void PutWord(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((uint8_t)(v >> (8 * i)));
}

void PutRecord(std::vector<uint8_t>& out, const BATTLE_GROUP_RECORD& r) {
  for (uint32_t w : r.words) PutWord(out, w);
}

}  // namespace

bool BATTLE_GROUP_FILE::Read(const void* data, size_t size) {
  records_.clear();
  headers_.clear();
  dropped_.clear();
  // Null data gives no records whatever the size. Fifty bytes give 2 records, and the last 2 bytes
  // are dropped.
  const size_t count = data ? size / kBattleGroupRecordSize : 0;
  records_.resize(count);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < count; ++i)
    for (int w = 0; w < kBattleGroupRecordWords; ++w)
      records_[i].words[w] = ReadWord(p + i * kBattleGroupRecordSize + 4 * (size_t)w);

  // The start value is far below -1, so at i = 0 the test previous == i - 1 cannot hold.
  int32_t previous = -100;
  for (int32_t i = 0; i < (int32_t)count; ++i) {
    if (!records_[(size_t)i].IsHeader()) continue;
    // With header lines at records 0, 1 and 4, headers_ ends as {1, 4} and dropped_ as {0}.
    if (previous == i - 1) {
      // The previous header is the list's last entry and had no enemy line.
      headers_.pop_back();
      dropped_.push_back(previous);
    }
    headers_.push_back(i);
    previous = i;
  }
  return true;
}

const BATTLE_GROUP_RECORD* BATTLE_GROUP_FILE::GetRecord(int32_t index) const {
  if (index < 0 || index >= (int32_t)records_.size()) return nullptr;
  return &records_[(size_t)index];
}

bool BATTLE_GROUP_FILE::GetGroup(int32_t k, BATTLE_GROUP_RANGE* out) const {
  if (!out || k < 0 || k >= (int32_t)headers_.size()) return false;
  out->header = headers_[(size_t)k];
  // For a header that is the file's last record, first and end both equal the record count, which
  // gives an empty group.
  out->first = out->header + 1;
  // The enemy lines end at the next header line, a dropped one included.
  out->end = out->first;
  while (out->end < (int32_t)records_.size() && !records_[(size_t)out->end].IsHeader()) ++out->end;
  return true;
}

std::vector<uint8_t> WriteBattleGroupFile(const std::vector<BATTLE_GROUP>& groups) {
  std::vector<uint8_t> out;
  for (const BATTLE_GROUP& g : groups) {
    BATTLE_GROUP_RECORD header = g.header;
    // Any word 0 the caller left is overwritten, so each group opens with a header line.
    header.words[BATTLE_GROUP_MARKER] = kBattleGroupMarker;
    PutRecord(out, header);
    for (const BATTLE_GROUP_RECORD& e : g.enemies) PutRecord(out, e);
  }
  return out;
}

bool ReadBattleGroups(const void* data, size_t size, std::vector<BATTLE_GROUP>* out, int32_t* loose) {
  out->clear();
  BATTLE_GROUP_FILE file;
  file.Read(data, size);
  int32_t outside = 0;
  for (int32_t i = 0; i < file.GetRecordCount(); ++i) {
    // The pointer is never null here, because i stays below the record count.
    const BATTLE_GROUP_RECORD& r = *file.GetRecord(i);
    if (r.IsHeader()) {
      out->push_back(BATTLE_GROUP{r, {}});
    } else if (out->empty()) {
      ++outside;
    } else {
      out->back().enemies.push_back(r);
    }
  }
  if (loose) *loose = outside;
  // loose has already been set, even when false is returned.
  return !out->empty();
}
