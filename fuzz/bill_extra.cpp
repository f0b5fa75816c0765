// Extra-sprite databases ("FldSprite.dat" with "BtBBExtra.dat" as its second database): the
// input is both files of the data folder, loaded as the databases load on their first lookup,
// and every record is looked up by id and by name and its chain of links collected, as a
// billboard's extras are gathered. The records' reader and writer must also round-trip what
// was read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sprite/bill_extra_database.h"
#include "sprite/bill_extra_file.h"
#include "support/fuzz_env.h"

namespace {
void RoundTrip(const uint8_t* data, size_t size) {
  std::vector<BillExtraRecord> records;
  BillExtraFile_Read(data, size, &records);
  if (records.size() != size / kBillExtraRecordSize) __builtin_trap();
  std::vector<uint8_t> bytes;
  std::string error;
  if (!BillExtraFile_Write(records, &bytes, &error)) __builtin_trap();  // every name read ends in its field
  std::vector<BillExtraRecord> again;
  if (BillExtraFile_Read(bytes.data(), bytes.size(), &again) != 0 || again.size() != records.size()) __builtin_trap();
  if (!again.empty() && std::memcmp(again.data(), records.data(), again.size() * sizeof again[0]) != 0)
    __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  RoundTrip(data, size);
  FuzzWriteFile("data/FldSprite.dat", data, size);
  FuzzWriteFile("data/BtBBExtra.dat", data, size);
  BillExtraDatabase second("BtBBExtra.dat", nullptr);
  BillExtraDatabase first("FldSprite.dat", &second);
  if (!first.Load()) return 0;
  std::vector<BillExtraRecord> records;
  BillExtraFile_Read(data, size, &records);
  std::vector<std::string> names;
  for (const BillExtraRecord& r : records) {
    first.CollectById(r.id, &names);
    if (names.size() > 2 * records.size()) __builtin_trap();  // each record at most once per database
    first.CollectByName(r.name, &names);
    second.CollectById((int32_t)(0u - (uint32_t)r.id), &names);
  }
  first.CollectByName("", &names);
  first.CollectByName(nullptr, &names);
  return 0;
}
