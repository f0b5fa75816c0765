/*
 * Converts between the raw bytes of an extra-sprite database file and BillExtraRecord values, and
 * builds single records from their parts. Reading and writing go field by field through
 * little-endian helpers instead of copying whole structs, so the host's byte order plays no part;
 * the name field is copied as raw bytes. Reading tolerates trailing bytes and unterminated names,
 * while writing refuses any record whose name has no terminator.
 */
#include "sprite/bill_extra_file.h"

#include <cstring>

namespace {

int32_t ReadI32(const uint8_t* p) {
  // Each byte is widened to unsigned before shifting. Bytes 01 00 00 00 give 1, and FF FF FF FF
  // give -1 through the final cast.
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

void PutI32(uint8_t* p, int32_t v) {
  // Going through unsigned keeps the shifts of a negative id well defined; -1 is written as FF FF
  // FF FF.
  const uint32_t u = (uint32_t)v;
  p[0] = (uint8_t)u;
  p[1] = (uint8_t)(u >> 8);
  p[2] = (uint8_t)(u >> 16);
  p[3] = (uint8_t)(u >> 24);
}

constexpr size_t kNameOffset = 4;
constexpr size_t kLinksOffset = kNameOffset + kBillExtraNameSize;

}  // namespace

int BillExtraFile_Read(const void* data, size_t size, std::vector<BillExtraRecord>* out) {
  out->clear();
  if (!data) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Integer division drops a partial record at the end: 130 bytes give 2 records, and the last 2
  // bytes are ignored.
  const size_t count = size / kBillExtraRecordSize;
  out->resize(count);
  int unterminated = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = bytes + i * kBillExtraRecordSize;
    BillExtraRecord& r = (*out)[i];
    r.id = ReadI32(p);
    std::memcpy(r.name, p + kNameOffset, kBillExtraNameSize);
    for (int k = 0; k < kBillExtraLinkCount; ++k) r.links[k] = ReadI32(p + kLinksOffset + 4 * (size_t)k);
    // The check runs after the copy. A 28-byte name with no NUL is wiped to all zeros, so later
    // C-string use of the name stays inside its field.
    if (!std::memchr(r.name, 0, kBillExtraNameSize)) {
      std::memset(r.name, 0, kBillExtraNameSize);
      ++unterminated;
    }
  }
  return unterminated;
}

bool BillExtraFile_Write(const std::vector<BillExtraRecord>& records, std::vector<uint8_t>* out, std::string* error) {
  // The output is sized and zeroed up front, then filled record by record; it is cleared on
  // failure, so partial bytes are never handed back.
  out->assign(records.size() * kBillExtraRecordSize, 0);
  for (size_t i = 0; i < records.size(); ++i) {
    const BillExtraRecord& r = records[i];
    if (!std::memchr(r.name, 0, kBillExtraNameSize)) {
      if (error) *error = "record " + std::to_string(i) + ": the name does not end inside its 28 bytes";
      out->clear();
      return false;
    }
    uint8_t* p = out->data() + i * kBillExtraRecordSize;
    PutI32(p, r.id);
    std::memcpy(p + kNameOffset, r.name, kBillExtraNameSize);
    for (int k = 0; k < kBillExtraLinkCount; ++k) PutI32(p + kLinksOffset + 4 * (size_t)k, r.links[k]);
  }
  return true;
}

bool BillExtraFile_MakeRecord(int32_t id, const std::string& name, const std::vector<int32_t>& links, BillExtraRecord* out) {
  // The name needs room for its terminator, so at most 27 characters fit. The memset leaves unused
  // links at 0, which means no link, and zeroes the rest of the name field.
  if (name.size() >= (size_t)kBillExtraNameSize || links.size() > (size_t)kBillExtraLinkCount) return false;
  std::memset(out, 0, sizeof *out);
  out->id = id;
  std::memcpy(out->name, name.data(), name.size());
  for (size_t k = 0; k < links.size(); ++k) out->links[k] = links[k];
  return true;
}
