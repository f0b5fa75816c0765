// Extra-sprite database files ("FldSprite.dat", "BtBBExtra.dat"): one array of 64-byte records
// without a header (trailing bytes ignored), little-endian:
//
//   i32 id; char name[28]; i32 links[8]
//
// The name is a share key (the path of a sprite file relative to the sprite folder, with its
// extension), NUL-terminated within its field; an empty name or one beginning with '*' marks a
// group record without a file of its own. A link names another record by id (0: none; the
// record's own id: skipped); a negative link -n names record n of a second database.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kBillExtraRecordSize = 64;
constexpr int kBillExtraNameSize = 28;
constexpr int kBillExtraLinkCount = 8;

struct BillExtraRecord {
  int32_t id;
  char name[kBillExtraNameSize];
  int32_t links[kBillExtraLinkCount];
};
static_assert(sizeof(BillExtraRecord) == kBillExtraRecordSize);

// The records of a file held in memory, in file order. A name that does not end inside its
// field is no file name: it comes back empty (the record keeps its id and links). Answers the
// number of such names.
int BillExtraFile_Read(const void* data, size_t size, std::vector<BillExtraRecord>* out);

// The bytes of the records. False, with the reason, for a name that does not fit its field
// with its end (more than 27 bytes).
bool BillExtraFile_Write(const std::vector<BillExtraRecord>& records, std::vector<uint8_t>* out, std::string* error);

// A record from its parts; false when the name does not fit or there are more than 8 links.
bool BillExtraFile_MakeRecord(int32_t id, const std::string& name, const std::vector<int32_t>& links, BillExtraRecord* out);
