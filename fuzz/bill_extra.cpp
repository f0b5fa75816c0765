// Extra-sprite databases ("FldSprite.dat", "BtBBExtra.dat"): the input is read as the records
// of a database, written back with the records' writer and read again, which must give the
// same records: every name that came back is a file name that ends inside its field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sprite/bill_extra_file.h"
#include "support/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  std::vector<BillExtraRecord> records;
  BillExtraFile_Read(data, size, &records);
  if (records.size() != size / kBillExtraRecordSize) __builtin_trap();
  for (const BillExtraRecord& r : records)
    if (std::memchr(r.name, 0, sizeof r.name) == nullptr) __builtin_trap();
  std::vector<uint8_t> bytes;
  std::string error;
  if (!BillExtraFile_Write(records, &bytes, &error)) __builtin_trap();
  std::vector<BillExtraRecord> again;
  if (BillExtraFile_Read(bytes.data(), bytes.size(), &again) != 0) __builtin_trap();
  if (again.size() != records.size()) __builtin_trap();
  for (size_t i = 0; i < records.size(); ++i) {
    if (again[i].id != records[i].id || std::strcmp(again[i].name, records[i].name) != 0 ||
        std::memcmp(again[i].links, records[i].links, sizeof again[i].links) != 0)
      __builtin_trap();
  }
  return 0;
}
