// The game-data tables: the input is read as a table file of every record kind (as the tables'
// first lookups read "data\Bt*.dat": whole records, texts cut to their fields, sorted by id),
// as the interface texts "BtText.dat" and as the balance record "BtBalancer.dat".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/file.h"
#include "platform/win32/memory.h"
#include "rules/balancer.h"
#include "rules/bt_table.h"
#include "support/fuzz_env.h"

namespace {
// Reads the file as a table of T and runs the binary search the lookups use on every id.
template <class T>
void ReadTable(const char* path) {
  BT_SORTED_RECORD_ARRAY<T> records;
  if (!records.Read(path)) return;
  const T* first = records.Data();
  const T* last = first + records.Count();
  for (const T* r = first; r != last; ++r) {
    const int32_t id = BtRecordId(*r);
    const T* it = std::lower_bound(first, last, id, [](const T& x, int32_t key) { return BtRecordId(x) < key; });
    if (it == last || BtRecordId(*it) != id) __builtin_trap();  // sorted by id, so always found
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("data/Fuzz.dat", data, size);
  static const std::string path = BtMakeDataPath("Fuzz.dat");
  const char* p = path.c_str();
  ReadTable<BtPlayer>(p);
  ReadTable<BtEnemy>(p);
  ReadTable<BtObject>(p);
  ReadTable<BtGem>(p);
  ReadTable<BtMagic>(p);
  ReadTable<BtTechnique>(p);
  ReadTable<BtEquip>(p);
  ReadTable<BtItem>(p);
  ReadTable<BtAction>(p);
  ReadTable<BtAffect>(p);
  ReadTable<BtVisual>(p);
  ReadTable<BtMap>(p);

  BT_TEXT_TABLE texts("Fuzz.dat");
  for (int i = -1; i <= BT_TEXT_COUNT; ++i) {
    const char* text = texts.Get(i);
    if (std::strlen(text) >= sizeof(BtText::text)) __builtin_trap();
  }

  uint32_t got = 0;
  if (void* bytes = LoadFile(p, &got, 0)) {
    BalancerData balance;
    balance.SetDefaults();
    balance.Apply(bytes, got);
    LocalFree(bytes);
  }
  return 0;
}
