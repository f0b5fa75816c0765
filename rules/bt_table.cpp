// The thirteen game-data tables, their lookups and the interface texts.
#include "rules/bt_table.h"

#include "engine/file.h"
#include "engine/log.h"
#include "platform/win32/memory.h"

// The size is cleared before anything else, so a caller reads 0 whenever no buffer comes back. A
// null or empty path returns null without calling the file layer.
void* BtLoadRecordFile(const char* path, uint32_t* size) {
  *size = 0;
  if (!path || !*path) return nullptr;
  return LoadFile(path, size, 0);
}

// Only whole records count. For example, size 100 with recordSize 32 gives count 3 and rest 4,
// logs the 4 trailing bytes and returns 3. Size 20 gives count 0 and logs that the file is too
// short. A recordSize of 0 returns 0 before the division.
uint32_t BtCountRecords(uint32_t size, uint32_t recordSize, const char* source) {
  if (recordSize == 0) return 0;
  uint32_t count = size / recordSize;
  uint32_t rest = size % recordSize;
  if (count == 0) {
    WriteLog("BT_TABLE::Read: %s is shorter than one record. (%u,%u)", source ? source : "",
             size, recordSize);
  } else if (rest != 0) {
    WriteLog("BT_TABLE::Read: %s ends in %u bytes that do not fill a record; ignored. (%u,%u)",
             source ? source : "", rest, size, recordSize);
  }
  return count;
}

// The pointer is taken by reference so the caller's copy is nulled. A second call then sees null
// and frees nothing.
void BtFreeRecordBuffer(void*& buffer) {
  if (buffer) LocalFree(buffer);
  buffer = nullptr;
}

// Every table and the text table build their load path here from a bare file name.
const char* BtMakeDataPath(const char* fileName) { return MakePath(PATH_DATA, fileName); }

namespace {

// N is deduced from the field's own array type, so the zero always lands on the field's last byte.
// A text already terminated earlier in the field reads the same as before.
template <size_t N>
void Terminate(char (&text)[N]) {
  text[N - 1] = 0;
}

}  // namespace

void BtTerminateTexts(BtPlayer* r, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) Terminate(r[i].head.name);
}
void BtTerminateTexts(BtEnemy* r, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) Terminate(r[i].head.name);
}
void BtTerminateTexts(BtObject* r, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) Terminate(r[i].modelName);
}
void BtTerminateTexts(BtGem* r, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    Terminate(r[i].shortName);
    Terminate(r[i].name);
    Terminate(r[i].description);
  }
}
void BtTerminateTexts(BtMagic* r, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    Terminate(r[i].head.name);
    Terminate(r[i].description);
  }
}
void BtTerminateTexts(BtTechnique* r, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    Terminate(r[i].head.name);
    Terminate(r[i].description);
  }
}
void BtTerminateTexts(BtEquip* r, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    Terminate(r[i].head.name);
    Terminate(r[i].description);
  }
}
void BtTerminateTexts(BtItem* r, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) Terminate(r[i].head.name);
}
void BtTerminateTexts(BtAction* r, uint32_t n) {
  // The last name byte lies beyond the ids of a set record, so sets are left intact too.
  for (uint32_t i = 0; i < n; ++i) Terminate(r[i].head.name);
}
// No text field of BtAffect is cut, but the overload must exist so that the record array's Assign
// compiles for this record type.
void BtTerminateTexts(BtAffect*, uint32_t) {}
void BtTerminateTexts(BtVisual* r, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) Terminate(r[i].actionSound);
}
void BtTerminateTexts(BtMap* r, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) Terminate(r[i].fieldMap);
}
void BtTerminateTexts(BtText* r, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) Terminate(r[i].text);
}

// Each expansion defines an accessor whose function-local static table is built on the first call,
// not at program start. It also defines a Find function that goes through that accessor, so the
// first lookup both builds the table and loads its file.
#define BT_TABLE_ACCESSOR(Record, file)        \
  BT_TABLE<Record>& Get##Record##Table() {     \
    static BT_TABLE<Record> table(file);       \
    return table;                              \
  }                                            \
  const Record* Find##Record(int32_t id) { return Get##Record##Table().Find(id); }

// Twelve tables get accessors here; the text table is instead built by GetBtText.
BT_TABLE_ACCESSOR(BtPlayer, "BtPlayer.dat")
BT_TABLE_ACCESSOR(BtEnemy, "BtEnemy.dat")
BT_TABLE_ACCESSOR(BtObject, "BtObject.dat")
BT_TABLE_ACCESSOR(BtGem, "BtGem.dat")
BT_TABLE_ACCESSOR(BtMagic, "BtMagic.dat")
BT_TABLE_ACCESSOR(BtTechnique, "BtTechnique.dat")
BT_TABLE_ACCESSOR(BtEquip, "BtEquip.dat")
BT_TABLE_ACCESSOR(BtItem, "BtItem.dat")
BT_TABLE_ACCESSOR(BtAction, "BtAction.dat")
BT_TABLE_ACCESSOR(BtAffect, "BtAffect.dat")
BT_TABLE_ACCESSOR(BtVisual, "BtVisual.dat")
BT_TABLE_ACCESSOR(BtMap, "BtMap.dat")

#undef BT_TABLE_ACCESSOR

const BtUnitHead* FindUnitRecord(int32_t id) {
  // Players are searched first, so an id held by both tables yields the player's head.
  if (const BtPlayer* player = FindBtPlayer(id)) return &player->head;
  if (const BtEnemy* enemy = FindBtEnemy(id)) return &enemy->head;
  return nullptr;
}

// Equipment is searched before items, so an id held by both tables yields the equipment head.
const BtActionHead* FindEquipOrItem(int32_t id) {
  if (const BtEquip* equip = FindBtEquip(id)) return &equip->head;
  if (const BtItem* item = FindBtItem(id)) return &item->head;
  return nullptr;
}

const BtPlayer* GetPlayerRecord(int32_t id) { return FindBtPlayer(id); }
const BtEnemy* GetEnemyRecord(int32_t id) { return FindBtEnemy(id); }
const BtUnitHead* GetUnitRecord(int32_t id) { return FindUnitRecord(id); }
const BtGem* GetGemRecord(int32_t id) { return FindBtGem(id); }
const BtMagic* GetMagicRecord(int32_t id) { return FindBtMagic(id); }
const BtTechnique* GetTechniqueRecord(int32_t id) { return FindBtTechnique(id); }
const BtEquip* GetEquipRecord(int32_t id) { return FindBtEquip(id); }
const BtItem* GetItemRecord(int32_t id) { return FindBtItem(id); }
const BtActionHead* GetEquipOrItemRecord(int32_t id) { return FindEquipOrItem(id); }

// The loaded flag is set before reading, so a failed read leaves the table loaded and Get never
// retries it.
bool BT_TEXT_TABLE::Read(const char* path) {
  m_loaded = true;
  return m_records.Read(path);
}

const char* BT_TEXT_TABLE::Get(int index) {
  // The file is looked for once: a missing text file must not cost a file search per text.
  if (!m_loaded) Read(m_fileName ? BtMakeDataPath(m_fileName) : nullptr);
  // Three bounds apply: a negative index, one at or past 60, and one past the records actually
  // read. For example, with a file of 40 records, index 45 returns the empty text.
  if (index < 0 || index >= BT_TEXT_COUNT || static_cast<uint32_t>(index) >= m_records.Count())
    return "";
  // The pointer aims into the file buffer the array owns, and the text was cut at its last byte
  // when assigned.
  return m_records.Data()[index].text;
}

const char* GetBtText(int index) {
  // The default constructor names "BtText.dat", and the one static table serves every caller.
  static BT_TEXT_TABLE table;
  return table.Get(index);
}
