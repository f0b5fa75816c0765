/*
 * Reads a table of extra-sprite records from a data file on the first lookup and keeps the records
 * sorted by id, with a case-insensitive name index built on the first lookup by name. Collecting
 * walks a record and then its links, depth first. One visited list is shared across this table and
 * the second table that negative links point into, so each record is taken at most once and cycles
 * end. The Regist methods turn the collected file names into extra shares of a billboard, leaving
 * out the billboard's own file. Every lookup calls Load itself, so callers never need to load
 * first.
 */
#include "sprite/bill_extra_database.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/file.h"
#include "engine/log.h"
#include "engine/math_util.h"
#include "engine/safe_release.h"
#include "sprite/billboard.h"
#include "sprite/sprite_names.h"

namespace {

// A record that has a file of its own.
bool HasFile(const BillExtraRecord* r) { return r->name[0] != 0 && r->name[0] != '*'; }

// The text after the last path separator.
const char* FilePart(const char* path) {
  // Starts at the whole path, so a path without separators comes back unchanged; "a/b\\c.spr" ends
  // at "c.spr", since both kinds of separator count.
  const char* part = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') part = p + 1;
  return part;
}

}  // namespace

// Nothing is read here. The second table may be null, and then negative links are ignored while
// collecting.
BillExtraDatabase::BillExtraDatabase(const char* fileName, BillExtraDatabase* second) : m_Second(second) {
  if (!fileName || !*fileName) throw std::invalid_argument("BillExtraDatabase::BillExtraDatabase  no file name.");
  m_FileName = fileName;
}

BillExtraDatabase::~BillExtraDatabase() = default;

bool BillExtraDatabase::Load() {
  // The records never change once loaded, so the name pointers that m_NameIndex keeps into
  // m_Records stay valid.
  if (m_Loaded) return true;
  uint32_t size = 0;
  // When the file is missing, m_Loaded stays false and the next lookup tries to read it again.
  void* file = LoadFile(MakePath(PATH_DATA, m_FileName.c_str()), &size, 0);
  if (!file) return false;
  // A name that fills its field without ending there is no file name: the record keeps only
  // its links.
  const int unterminated = BillExtraFile_Read(file, size, &m_Records);
  m_Count = (int32_t)m_Records.size();
  // The records hold their own copies of the names, so the file buffer can be freed before
  // sorting.
  SafeLocalFree(file);
  if (unterminated)
    WriteLog("BillExtraDatabase::Load: %d names without an end. (%s)", unterminated, m_FileName.c_str());
  // Records of the same id keep their order in the file: the first is the one found.
  std::stable_sort(m_Records.begin(), m_Records.end(),
                   [](const BillExtraRecord& a, const BillExtraRecord& b) { return a.id < b.id; });
  m_Loaded = true;
  return true;
}

const BillExtraRecord* BillExtraDatabase::FindById(int32_t id) {
  if (!Load()) return nullptr;
  // Relies on the sort by id in Load. With duplicate ids, lower_bound lands on the first one,
  // which the stable sort left as the first in file order.
  auto it = std::lower_bound(m_Records.begin(), m_Records.end(), id,
                             [](const BillExtraRecord& r, int32_t v) { return r.id < v; });
  return (it != m_Records.end() && it->id == id) ? &*it : nullptr;
}

const BillExtraRecord* BillExtraDatabase::FindByName(const char* name) {
  if (!name || !Load()) return nullptr;
  // The index is built once, in id order, and only names starting with '*' are left out. With no
  // records it stays empty, lower_bound returns end, and every lookup answers null.
  if (m_NameIndex.empty() && m_Count > 0) {
    for (int32_t i = 0; i < m_Count; ++i)
      if (m_Records[(size_t)i].name[0] != '*') m_NameIndex.push_back(NameEntry{m_Records[(size_t)i].name, i});
    // The stable sort keeps id order among names that are equal without regard to case, so for
    // "Hero.spr" with id 5 and "hero.spr" with id 9, the record with id 5 is found.
    std::stable_sort(m_NameIndex.begin(), m_NameIndex.end(),
                     [](const NameEntry& a, const NameEntry& b) { return CompareNoCase(a.name, b.name) < 0; });
  }
  auto it = std::lower_bound(m_NameIndex.begin(), m_NameIndex.end(), name,
                             [](const NameEntry& e, const char* v) { return CompareNoCase(e.name, v) < 0; });
  // lower_bound gives the first entry not less than the name, which may be a larger name, so
  // equality is checked before answering.
  if (it == m_NameIndex.end() || CompareNoCase(it->name, name) != 0) return nullptr;
  return &m_Records[(size_t)it->index];
}

bool BillExtraDatabase::CollectOne(const BillExtraRecord* record, std::vector<std::string>* names,
                                   std::vector<const BillExtraRecord*>* visited) {
  // A null record, a group record, or one already visited adds nothing and answers false. Load is
  // not called, because the record comes from a lookup that already loaded.
  if (!record || !names || !visited || !HasFile(record)) return false;
  if (std::find(visited->begin(), visited->end(), record) != visited->end()) return false;
  visited->push_back(record);
  names->push_back(record->name);
  return true;
}

bool BillExtraDatabase::Collect(const BillExtraRecord* record, std::vector<std::string>* names,
                                std::vector<const BillExtraRecord*>* visited) {
  // The walk starts at depth 0 with the caller's visited list, which can carry records over from
  // earlier calls.
  return CollectDepth(record, names, visited, 0);
}

bool BillExtraDatabase::CollectDepth(const BillExtraRecord* record, std::vector<std::string>* names,
                                     std::vector<const BillExtraRecord*>* visited, int depth) {
  if (!record || !names || !visited || !Load()) return false;
  // The record is marked before its links are followed, so a link back to an ancestor, or a second
  // path to the same record, stops here.
  if (std::find(visited->begin(), visited->end(), record) != visited->end()) return false;
  visited->push_back(record);
  bool any = false;
  // A group record adds no name but is still marked visited, and its links are still followed.
  if (HasFile(record)) {
    names->push_back(record->name);
    any = true;
  }
  // The record at depth 64 still gives its own name; only its links are dropped.
  if (depth >= kBillExtraMaxDepth) {
    WriteLog("BillExtraDatabase::Collect: links deeper than %d. (%s)", kBillExtraMaxDepth, m_FileName.c_str());
    return any;
  }
  for (int32_t link : record->links) {
    if (link == 0 || link == record->id) continue;
    // A positive link that is missing from this table makes FindById answer null, so the recursive
    // call answers false and the link is skipped.
    if (link > 0) {
      any |= CollectDepth(FindById(link), names, visited, depth + 1);
    } else if (m_Second && link != INT32_MIN) {  // -INT32_MIN has no value
      // The negative link is looked up as a positive id in the second table. The visited list is
      // shared, so a record reached through both tables appears once.
      any |= m_Second->CollectDepth(m_Second->FindById(-link), names, visited, depth + 1);
    }
  }
  return any;
}

bool BillExtraDatabase::CollectByName(const char* spriteName, std::vector<std::string>* names) {
  if (!names) return false;
  names->clear();
  if (spriteName && *spriteName) {
    const std::string path = ResolveSpritePath(spriteName, SPRITE_EXTENSIONS_SPRITE);
    const std::string key = MakeSpriteRelativeName(path.c_str(), false);
    std::vector<const BillExtraRecord*> visited;
    // An unlisted key makes FindByName null and Collect false. A listed group record whose links
    // lead to no files also ends here, with an empty list.
    if (Collect(FindByName(key.c_str()), names, &visited) && !names->empty()) return true;
  }
  names->clear();
  // On failure the list holds the name as the caller gave it, not the resolved key; for example,
  // an unlisted "chr/a.spr" gives {"chr/a.spr"} and false.
  if (spriteName && *spriteName) names->push_back(spriteName);
  return false;
}

bool BillExtraDatabase::CollectById(int32_t id, std::vector<std::string>* names) {
  if (!names) return false;
  names->clear();
  std::vector<const BillExtraRecord*> visited;
  // Collect's answer is not used; the list being non-empty decides the result.
  Collect(FindById(id), names, &visited);
  if (!names->empty()) return true;
  names->clear();
  return false;
}

bool BillExtraDatabase::Register(Billboard* billboard, const std::string& ownFile,
                                 const std::vector<std::string>& names) {
  bool ok = true;
  for (const std::string& name : names) {
    // File parts are compared without regard to case, so "body/Hero.spr" is skipped for a
    // billboard whose own file is "hero.spr". The loop carries on after a failure, so the
    // remaining names are still registered.
    if (CompareNoCase(FilePart(name.c_str()), ownFile.c_str()) == 0) continue;
    if (!billboard->RegistExtraFromAnime(name.c_str())) ok = false;
  }
  return ok;
}

bool BillExtraDatabase::RegistExtrasByName(Billboard* billboard, const char* spriteName) {
  if (!billboard) return false;
  // Only the file part is looked up. With no sprite name and a billboard named "chr/hero.spr",
  // both the key and the own file are "hero.spr".
  const std::string own = FilePart(spriteName ? spriteName : billboard->GetName());
  std::vector<std::string> names;
  // A false answer means the name is not listed, so there is nothing to register and the method
  // answers true.
  if (!CollectByName(own.c_str(), &names)) return true;
  return Register(billboard, own, names);
}

bool BillExtraDatabase::RegistExtrasById(Billboard* billboard, int32_t id) {
  if (!billboard) return false;
  std::vector<std::string> names;
  // The own file comes from the billboard's name, as in the lookup by name.
  if (!CollectById(id, &names)) return true;
  return Register(billboard, FilePart(billboard->GetName()), names);
}
