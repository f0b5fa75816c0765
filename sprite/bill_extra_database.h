// Extra-sprite databases: read-only tables, each loaded from one data file (the records of
// sprite/bill_extra_file.h), that say which further sprite files are drawn over a sprite
// (clothing over a body and the like), by record id or by sprite file name, through chains of
// linked records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sprite/bill_extra_file.h"

class Billboard;

// Chains of links deeper than this are not followed further.
constexpr int kBillExtraMaxDepth = 64;

class BillExtraDatabase {
 public:
  // The file (in the data folder) is read on the first lookup. A null or empty file name
  // throws the text "BillExtraDatabase::BillExtraDatabase  no file name.".
  BillExtraDatabase(const char* fileName, BillExtraDatabase* second);
  virtual ~BillExtraDatabase();
  BillExtraDatabase(const BillExtraDatabase&) = delete;
  BillExtraDatabase& operator=(const BillExtraDatabase&) = delete;

  // Loads the records on first use (a missing file is tried again next time); true when they
  // are present.
  bool Load();
  const BillExtraRecord* FindById(int32_t id);
  // Without regard to case; group records ('*') are never found by name.
  const BillExtraRecord* FindByName(const char* name);

  // Depth first, each record once: the record's own file, then its links in order. True when
  // any name was collected.
  bool Collect(const BillExtraRecord* record, std::vector<std::string>* names,
               std::vector<const BillExtraRecord*>* visited);
  // The record alone, without its links.
  bool CollectOne(const BillExtraRecord* record, std::vector<std::string>* names,
                  std::vector<const BillExtraRecord*>* visited);
  // The files listed for a sprite name (resolved to its share key first): true with the list;
  // false with the name alone when it is not listed.
  bool CollectByName(const char* spriteName, std::vector<std::string>* names);
  // The files listed for an id; false with an empty list when there are none.
  bool CollectById(int32_t id, std::vector<std::string>* names);

  // Collect, then register each collected file other than the billboard's own as an extra
  // share of the billboard. True when there is nothing to register; false when a registration
  // failed. The sprite name defaults to the billboard's name.
  bool RegistExtrasByName(Billboard* billboard, const char* spriteName);
  bool RegistExtrasById(Billboard* billboard, int32_t id);

  int32_t GetCount() const { return m_Count; }
  const std::string& GetFileName() const { return m_FileName; }

 private:
  bool CollectDepth(const BillExtraRecord* record, std::vector<std::string>* names,
                    std::vector<const BillExtraRecord*>* visited, int depth);
  bool Register(Billboard* billboard, const std::string& ownFile, const std::vector<std::string>& names);

  struct NameEntry {
    const char* name;
    int32_t index;
  };

  BillExtraDatabase* m_Second;
  std::string m_FileName;
  std::vector<BillExtraRecord> m_Records;  // sorted by id
  bool m_Loaded = false;
  int32_t m_Count = 0;
  std::vector<NameEntry> m_NameIndex;  // built on the first name lookup
};
