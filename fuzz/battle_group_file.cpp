// Battle group files: the input is read as a group file "data\BtG%05d.dat" as the battle's
// set-up reads it; every listed group's range must lie inside the file, open with a header
// line and hold no other, and the groups read back through the writer must list the same
// headers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rules/battle_group_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BATTLE_GROUP_FILE file;
  file.Read(data, size);
  if (file.GetRecordCount() != (int32_t)(size / kBattleGroupRecordSize)) __builtin_trap();
  BATTLE_GROUP_RANGE range;
  int32_t k = 0;
  for (; file.GetGroup(k, &range); ++k) {
    const BATTLE_GROUP_RECORD* header = file.GetRecord(range.header);
    if (!header || !header->IsHeader()) __builtin_trap();
    if (range.first != range.header + 1 || range.end < range.first || range.end > file.GetRecordCount()) __builtin_trap();
    for (int32_t i = range.first; i < range.end; ++i) {
      const BATTLE_GROUP_RECORD* line = file.GetRecord(i);
      if (!line || line->IsHeader()) __builtin_trap();
    }
    // Only the last header may lack enemy lines.
    if (range.end == range.first && k + 1 != (int32_t)file.GetHeaders().size()) __builtin_trap();
  }
  if (k != (int32_t)file.GetHeaders().size()) __builtin_trap();

  std::vector<BATTLE_GROUP> groups;
  ReadBattleGroups(data, size, &groups);
  const std::vector<uint8_t> again = WriteBattleGroupFile(groups);
  BATTLE_GROUP_FILE reread;
  reread.Read(again.data(), again.size());
  if (reread.GetHeaders().size() != file.GetHeaders().size()) __builtin_trap();
  if (reread.GetDroppedHeaders().size() != file.GetDroppedHeaders().size()) __builtin_trap();
  return 0;
}
