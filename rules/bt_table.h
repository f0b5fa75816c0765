// The game-data tables: fixed-size little-endian records loaded whole from "data\%s" on first
// use, sorted by their signed 32-bit id and searched by binary search; and the small text
// table "BtText.dat", addressed by position.
//
// The file buffer is the record array: records are used in place, never copied, and stay
// valid until the program ends. Every table is a function-local static made by its accessor.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rules/action_records.h"
#include "rules/unit_records.h"
#include "rules/visual_records.h"

// Texts that a record's own data leaves unterminated are cut at their last byte, so every
// text field reads as a C string of at most its size - 1 bytes. One overload per record type.
void BtTerminateTexts(BtPlayer* records, uint32_t count);
void BtTerminateTexts(BtEnemy* records, uint32_t count);
void BtTerminateTexts(BtObject* records, uint32_t count);
void BtTerminateTexts(BtGem* records, uint32_t count);
void BtTerminateTexts(BtMagic* records, uint32_t count);
void BtTerminateTexts(BtTechnique* records, uint32_t count);
void BtTerminateTexts(BtEquip* records, uint32_t count);
void BtTerminateTexts(BtItem* records, uint32_t count);
void BtTerminateTexts(BtAction* records, uint32_t count);
void BtTerminateTexts(BtAffect* records, uint32_t count);
void BtTerminateTexts(BtVisual* records, uint32_t count);
void BtTerminateTexts(BtMap* records, uint32_t count);
void BtTerminateTexts(BtText* records, uint32_t count);

// Loads a whole file through the file layer: the buffer (LocalFree) or null, and its size.
void* BtLoadRecordFile(const char* path, uint32_t* size);
// How many whole records of recordSize fit in size bytes. Logs the bytes that do not fill a
// record, and a file too short to hold one, naming the source.
uint32_t BtCountRecords(uint32_t size, uint32_t recordSize, const char* source);
// Releases a buffer of the file layer and clears the pointer.
void BtFreeRecordBuffer(void*& buffer);

// The id of a record: its first four bytes, a signed little-endian integer.
template <class T>
inline int32_t BtRecordId(const T& record) {
  int32_t id;
  std::memcpy(&id, &record, sizeof id);
  return id;
}

// The records of one file, in file order. The array owns the file buffer.
template <class T>
class BT_RECORD_ARRAY {
 public:
  BT_RECORD_ARRAY() = default;
  BT_RECORD_ARRAY(const BT_RECORD_ARRAY&) = delete;
  BT_RECORD_ARRAY& operator=(const BT_RECORD_ARRAY&) = delete;
  virtual ~BT_RECORD_ARRAY() { Clear(); }

  // Loads the file at path; false for a null path, a missing file or one shorter than a record.
  virtual bool Read(const char* path) {
    if (!path) return false;
    Clear();
    uint32_t size = 0;
    void* buffer = BtLoadRecordFile(path, &size);
    return Assign(buffer, size, path);
  }

  // Takes a buffer of the file layer holding size bytes of a table file (the buffer is owned
  // from here on, also on failure). Whole records are kept; trailing bytes are ignored.
  bool Assign(void* buffer, uint32_t size, const char* source) {
    Clear();
    uint32_t count = buffer ? BtCountRecords(size, sizeof(T), source) : 0;
    if (count == 0) {
      BtFreeRecordBuffer(buffer);
      return false;
    }
    m_buffer = buffer;
    m_count = count;
    m_capacity = count;
    BtTerminateTexts(Data(), m_count);
    return true;
  }

  void Clear() {
    BtFreeRecordBuffer(m_buffer);
    m_count = 0;
    m_capacity = 0;
  }

  uint32_t Count() const { return m_count; }
  T* Data() const { return static_cast<T*>(m_buffer); }

 protected:
  void* m_buffer = nullptr;
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
};

// The record array of a `BT_TABLE`: sorted by id (signed, ascending) after each read.
template <class T>
class BT_SORTED_RECORD_ARRAY : public BT_RECORD_ARRAY<T> {
 public:
  bool Read(const char* path) override {
    if (!BT_RECORD_ARRAY<T>::Read(path)) return false;
    Sort();
    return true;
  }
  bool Assign(void* buffer, uint32_t size, const char* source) {
    if (!BT_RECORD_ARRAY<T>::Assign(buffer, size, source)) return false;
    Sort();
    return true;
  }

 private:
  void Sort() {
    T* first = this->Data();
    std::sort(first, first + this->Count(),
              [](const T& a, const T& b) { return BtRecordId(a) < BtRecordId(b); });
  }
};

const char* BtMakeDataPath(const char* fileName);

// One game-data table: the file name, the loaded flag and the sorted records.
template <class T>
class BT_TABLE {
 public:
  explicit BT_TABLE(const char* fileName) : m_fileName(fileName) {}
  BT_TABLE(const BT_TABLE&) = delete;
  BT_TABLE& operator=(const BT_TABLE&) = delete;
  virtual ~BT_TABLE() = default;

  // Marks the table loaded (whatever the outcome) and reads "data\<file name>".
  virtual bool Load() {
    m_loaded = true;
    if (!m_fileName) return false;
    return m_records.Read(BtMakeDataPath(m_fileName));
  }

  // The record of the id, or null. The first call loads the table; a table that failed to
  // load stays empty for the rest of the run and is not looked for again.
  const T* Find(int32_t id) {
    if (!EnsureLoaded()) return nullptr;
    const T* first = m_records.Data();
    const T* last = first + m_records.Count();
    const T* it = std::lower_bound(first, last, id,
                                   [](const T& r, int32_t key) { return BtRecordId(r) < key; });
    if (it == last || BtRecordId(*it) != id) return nullptr;
    return it;
  }

  // The first record and one past the last, in id order; null for an empty table.
  const T* Begin() { return EnsureLoaded() ? m_records.Data() : nullptr; }
  const T* End() { return EnsureLoaded() ? m_records.Data() + m_records.Count() : nullptr; }
  uint32_t Count() { return EnsureLoaded() ? m_records.Count() : 0; }

  bool IsLoaded() const { return m_loaded; }
  const char* GetFileName() const { return m_fileName; }

 protected:
  bool EnsureLoaded() {
    if (!m_loaded) {
      m_loaded = true;
      Load();
    }
    return m_records.Count() > 0;
  }

  const char* m_fileName;
  bool m_loaded = false;
  BT_SORTED_RECORD_ARRAY<T> m_records;
};

// The table accessors: each creates its table on first use.
BT_TABLE<BtPlayer>& GetBtPlayerTable();
BT_TABLE<BtEnemy>& GetBtEnemyTable();
BT_TABLE<BtObject>& GetBtObjectTable();
BT_TABLE<BtGem>& GetBtGemTable();
BT_TABLE<BtMagic>& GetBtMagicTable();
BT_TABLE<BtTechnique>& GetBtTechniqueTable();
BT_TABLE<BtEquip>& GetBtEquipTable();
BT_TABLE<BtItem>& GetBtItemTable();
BT_TABLE<BtAction>& GetBtActionTable();
BT_TABLE<BtAffect>& GetBtAffectTable();
BT_TABLE<BtVisual>& GetBtVisualTable();
BT_TABLE<BtMap>& GetBtMapTable();

// Lookups by id: the record or null.
const BtPlayer* FindBtPlayer(int32_t id);
const BtEnemy* FindBtEnemy(int32_t id);
const BtObject* FindBtObject(int32_t id);
const BtGem* FindBtGem(int32_t id);
const BtMagic* FindBtMagic(int32_t id);
const BtTechnique* FindBtTechnique(int32_t id);
const BtEquip* FindBtEquip(int32_t id);
const BtItem* FindBtItem(int32_t id);
const BtAction* FindBtAction(int32_t id);
const BtAffect* FindBtAffect(int32_t id);
const BtVisual* FindBtVisual(int32_t id);
const BtMap* FindBtMap(int32_t id);

// The unit head of the player record of the id, else of the enemy record, else null.
const BtUnitHead* FindUnitRecord(int32_t id);
// The action head of the equipment record of the id, else of the item record, else null.
const BtActionHead* FindEquipOrItem(int32_t id);

// Forwarders for the script side and the screens.
const BtPlayer* GetPlayerRecord(int32_t id);
const BtEnemy* GetEnemyRecord(int32_t id);
const BtUnitHead* GetUnitRecord(int32_t id);
const BtGem* GetGemRecord(int32_t id);
const BtMagic* GetMagicRecord(int32_t id);
const BtTechnique* GetTechniqueRecord(int32_t id);
const BtEquip* GetEquipRecord(int32_t id);
const BtItem* GetItemRecord(int32_t id);
const BtActionHead* GetEquipOrItemRecord(int32_t id);

// The number of interface texts the program uses.
constexpr int BT_TEXT_COUNT = 60;

// "BtText.dat": texts addressed by position, read once on first use.
class BT_TEXT_TABLE {
 public:
  BT_TEXT_TABLE() = default;
  explicit BT_TEXT_TABLE(const char* fileName) : m_fileName(fileName) {}

  // Text i for 0 <= i < 60 when the file holds it; the empty text otherwise.
  const char* Get(int index);
  // Reads the file at path (the table is then loaded, whatever the outcome).
  bool Read(const char* path);
  bool IsLoaded() const { return m_loaded; }
  uint32_t Count() const { return m_records.Count(); }

 private:
  const char* m_fileName = "BtText.dat";
  bool m_loaded = false;
  BT_RECORD_ARRAY<BtText> m_records;
};

// Interface text 0 to 59 of "BtText.dat"; the empty text for any other index.
const char* GetBtText(int index);
