// Battle group files "data\BtG%05d.dat": one file per group number, holding one or more groups
// of enemies of which a battle picks one at random. The body is an array of 24-byte records of
// six little-endian 32-bit words, without a file header; a trailing partial record is ignored.
//
// A record whose word 0 is 0xFFFFFFFF is a header line and opens a group: word 1 the BtMap id,
// word 2 the group flags, words 3 to 5 kept with the header and read by nothing. The records
// after it, up to the next header line or the end of the file, are the group's enemy lines
// (word 0 the BtEnemy id, 1 the enemy flags, 2 the level, 3 unused, 4 the formation row, 5 the
// x place in the formation as a float). Records before the first header line belong to no
// group.
//
// The reader copies the records and lists the header lines; every index it hands out lies
// inside the file. The writer makes a file from groups (the tables tool, tests).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t kBattleGroupMarker = 0xFFFFFFFFu;
constexpr int32_t kBattleGroupRecordWords = 6;
constexpr uint32_t kBattleGroupRecordSize = 24;

// The words of a header line.
enum : int32_t { BATTLE_GROUP_MARKER = 0, BATTLE_GROUP_MAP = 1, BATTLE_GROUP_FLAGS = 2, BATTLE_GROUP_WORDS = 6 };

// Group flags (header word 2).
enum : uint32_t {
  BATTLE_GROUP_FLAG_NO_ESCAPE = 0x1,   // escape is not allowed
  BATTLE_GROUP_FLAG_NO_RESULTS = 0x2,  // the result display shows no result pages
  BATTLE_GROUP_FLAG_RING = 0x4,        // the space ring at the camera target, faded with the scene
  BATTLE_GROUP_FLAG_SMOKE = 0x8,       // four smokes; party unit 1 to the front middle
};

struct BATTLE_GROUP_RECORD {
  uint32_t words[kBattleGroupRecordWords] = {};
  bool IsHeader() const { return words[0] == kBattleGroupMarker; }
};

// One group as the writer takes it: the header line (word 0 is written as the marker) and the
// enemy lines.
struct BATTLE_GROUP {
  BATTLE_GROUP_RECORD header;
  std::vector<BATTLE_GROUP_RECORD> enemies;
};

// The records of one group: the header line's index and the enemy lines [first, end).
struct BATTLE_GROUP_RANGE {
  int32_t header = -1;
  int32_t first = 0;
  int32_t end = 0;
};

class BATTLE_GROUP_FILE {
 public:
  // Reads the bytes (not kept): the records, then the header lines in file order. A header
  // line followed at once by another header line has no enemy line: it is dropped from the
  // list and remembered among the dropped ones. A header line that is the file's last record
  // stays. Always true; an empty or short file has no records.
  bool Read(const void* data, size_t size);

  int32_t GetRecordCount() const { return (int32_t)records_.size(); }
  // The record at the index, or null outside the file.
  const BATTLE_GROUP_RECORD* GetRecord(int32_t index) const;
  // The header lines that open groups, by record index, in file order.
  const std::vector<int32_t>& GetHeaders() const { return headers_; }
  // The header lines dropped for want of an enemy line, by record index, in file order.
  const std::vector<int32_t>& GetDroppedHeaders() const { return dropped_; }
  // The records of the group opened by the header of list index k (0 to GetHeaders().size()
  // - 1): its enemy lines run to the next header line, listed or dropped, or the end of the
  // file. False for any other k.
  bool GetGroup(int32_t k, BATTLE_GROUP_RANGE* out) const;

 private:
  std::vector<BATTLE_GROUP_RECORD> records_;
  std::vector<int32_t> headers_;
  std::vector<int32_t> dropped_;
};

// The bytes of a group file holding the groups in order.
std::vector<uint8_t> WriteBattleGroupFile(const std::vector<BATTLE_GROUP>& groups);
// Reads every header line of a file back as a group with the enemy lines after it (a header
// line without enemy lines as a group without enemies). Records before the first header line
// are not among them: loose (when not null) counts them. False when the file holds no header.
bool ReadBattleGroups(const void* data, size_t size, std::vector<BATTLE_GROUP>* out, int32_t* loose = nullptr);
