// JSON <-> binary table files.
#include "convert.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <nlohmann/json.hpp>

#include "platform/win32/mbcs.h"
#include "rules/balancer.h"
#include "rules/battle_group_file.h"
#include "schema.h"

using json = nlohmann::ordered_json;

namespace {

// The balancer table is a bare run of 4-byte floats with no schema; building matches this name
// exactly, while dumping compares it ignoring case after stripping ".dat".
const char kBalancerTable[] = "BtBalancer";
// Group sources name this table; when dumping, "BtG" plus digits also counts as a group file (see
// IsGroupTable), but building accepts only this exact name.
const char kGroupTable[] = "BtGroup";
// A key for stray bytes is this prefix followed by the run's decimal byte offset, for example
// "unused@12" for a run starting at byte 12 of the record.
const char kUnusedPrefix[] = "unused@";

// ---- small helpers -------------------------------------------------------------------------

std::string Hex(const uint8_t* p, size_t n) {
  // Two lowercase digits per byte, high nibble first: the bytes 0xAB 0x01 give "ab01", and no
  // bytes give "".
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Reads pairs of hex digits in either case; an odd length or any non-hex pair fails, and out may
// then hold the bytes read so far, which every caller here drops. An empty text gives true and no
// bytes.
bool Unhex(const std::string& s, std::vector<uint8_t>* out) {
  if (s.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    unsigned v = 0;
    auto r = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + i + 2) return false;
    out->push_back(static_cast<uint8_t>(v));
  }
  return true;
}

// True when n is 0, so an empty run or tail counts as zero.
bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// memcpy reads the word at any alignment, in host byte order; Put32 writes it back the same way,
// so a dump and a rebuild on one host reproduce the bytes.
uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Uppercase without zero padding: 255 gives "0xFF" and 0 gives "0x0", both of which ReadInt reads
// back.
std::string HexWord(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// The shortest decimal that reads back as the same float; the bit pattern for the others.
json FloatJson(float f) {
  // JSON has no NaN or infinity, so such floats are kept as their exact bit pattern, {"float
  // bits": "0x" and eight hex digits}, which ReadFloat copies back unchanged.
  if (!std::isfinite(f)) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", bits);
    json j = json::object();
    j["float bits"] = text;
    return j;
  }
  // to_chars gives the shortest text that reads back as the same float, and strtod turns that text
  // into the nearest double; 0.1f thus becomes the double 0.1 rather than 0.100000001490116...,
  // and narrowing it in ReadFloat gives 0.1f again.
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, f);
  return json(std::strtod(std::string(text, r.ptr).c_str(), nullptr));
}

// Plain numbers go through double and are narrowed to float; the object form must hold only "float
// bits", a text with a lowercase "0x" followed by hex digits to its end.
bool ReadFloat(const json& j, float* out, std::string* error, const std::string& where) {
  if (j.is_number()) {
    *out = static_cast<float>(j.get<double>());
    return true;
  }
  if (j.is_object() && j.size() == 1 && j.contains("float bits") && j["float bits"].is_string()) {
    std::string s = j["float bits"].get<std::string>();
    uint32_t bits = 0;
    if (s.size() > 2 && s.rfind("0x", 0) == 0 &&
        std::from_chars(s.data() + 2, s.data() + s.size(), bits, 16).ptr == s.data() + s.size()) {
      std::memcpy(out, &bits, 4);
      return true;
    }
  }
  *error = where + ": a number is expected";
  return false;
}

// A 32-bit integer: a JSON whole number, or a text in decimal or "0x" hexadecimal. Hexadecimal
// texts may use the whole 32-bit pattern for signed fields too.
bool ReadInt(const json& j, bool isSigned, uint32_t* out, std::string* error,
             const std::string& where) {
  // long long holds both the signed and the unsigned 32-bit range, so the range check below can
  // compare either.
  long long v = 0;
  bool hex = false;
  if (j.is_number_integer()) {
    v = j.get<long long>();
  } else if (j.is_string()) {
    std::string s = j.get<std::string>();
    const char* b = s.data();
    const char* e = b + s.size();
    // "0x" or "0X" followed by at least one character switches to base 16; a bare "0x" stays
    // decimal and fails to parse.
    if (s.size() > 2 && (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0)) {
      b += 2;
      hex = true;
    }
    auto r = std::from_chars(b, e, v, hex ? 16 : 10);
    // The text must be non-empty and consumed to its end: "12a", "" and " 5" fail, and so does a
    // value too big for long long.
    if (r.ec != std::errc() || r.ptr != e || b == e) {
      *error = where + ": not a whole number: " + s;
      return false;
    }
  } else {
    *error = where + ": a whole number is expected";
    return false;
  }
  // Decimal texts and numbers for signed fields must lie in INT32_MIN..INT32_MAX; hex texts and
  // unsigned fields in 0..UINT32_MAX. A signed field thus takes -1 or "0xFFFFFFFF" for the same
  // bits but rejects 4294967295 and "0x-1".
  long long lo = isSigned && !hex ? INT32_MIN : 0;
  long long hi = isSigned && !hex ? INT32_MAX : static_cast<long long>(UINT32_MAX);
  if (v < lo || v > hi) {
    *error = where + ": out of range";
    return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

// ---- texts -------------------------------------------------------------------------------

// The text of a fixed field: its Shift-JIS bytes up to the NUL as UTF-8, or {"bytes": hex}
// when the field is not plain text (no NUL, bytes after the NUL, or no conversion).
json TextJson(const uint8_t* p, uint32_t size) {
  // memchr searches only inside the field, so a field with no NUL goes to the bytes form.
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(p, 0, size));
  std::string utf8;
  // Every byte from the NUL to the field's end must be zero, so leftover bytes in the padding are
  // kept exactly by the bytes form.
  if (nul && AllZero(nul, size - (nul - p)) &&
      Win32_Cp932ToUtf8(std::string(reinterpret_cast<const char*>(p), nul - p), &utf8)) {
    std::string back;
    // Only texts that convert back to the very same bytes become strings: an 8-byte field with two
    // ASCII bytes and six zeros gives a string, while a nonzero byte after the NUL gives {"bytes":
    // sixteen hex digits} for the whole field.
    if (Win32_Utf8ToCp932(utf8, &back) && back == std::string(reinterpret_cast<const char*>(p), nul - p))
      return json(utf8);
  }
  json j = json::object();
  j["bytes"] = Hex(p, size);
  return j;
}

bool WriteText(const json& j, uint8_t* p, uint32_t size, std::string* error,
               const std::string& where) {
  std::vector<uint8_t> bytes;
  if (j.is_string()) {
    std::string sjis;
    if (!Win32_Utf8ToCp932(j.get<std::string>(), &sjis)) {
      *error = where + ": the text has characters outside code page 932";
      return false;
    }
    // A string needs room for its NUL, so a 16-byte field takes at most 15 Shift-JIS bytes; the
    // bytes form may fill all 16.
    if (sjis.size() > size - 1) {
      *error = where + ": the text needs " + std::to_string(sjis.size()) + " bytes; at most " +
               std::to_string(size - 1) + " fit";
      return false;
    }
    bytes.assign(sjis.begin(), sjis.end());
  } else if (j.is_object() && j.size() == 1 && j.contains("bytes") && j["bytes"].is_string()) {
    if (!Unhex(j["bytes"].get<std::string>(), &bytes) || bytes.size() > size) {
      *error = where + ": \"bytes\" must be at most " + std::to_string(size) + " bytes of hex";
      return false;
    }
  } else {
    *error = where + ": a text is expected";
    return false;
  }
  // Clearing the whole field first means a shorter value leaves no old bytes behind, and it
  // supplies the NUL after a string.
  std::memset(p, 0, size);
  // The copy is skipped for an empty vector, whose data() may be null.
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  return true;
}

// ---- fields -----------------------------------------------------------------------------

json ScalarJson(const FIELD& f, const uint8_t* p) {
  // The four bytes are read once as a raw word and shown according to the field's type; a type
  // with no case here gives JSON null.
  uint32_t v = Get32(p);
  switch (f.type) {
    case FIELD_I32: return json(static_cast<int32_t>(v));
    case FIELD_U32: return json(v);
    case FIELD_HEX: return json(HexWord(v));
    case FIELD_F32: {
      float x;
      std::memcpy(&x, p, 4);
      return FloatJson(x);
    }
    default: return json();
  }
}

// Float fields take ReadFloat's forms; every other type goes through ReadInt with the signed range
// only for FIELD_I32, so FIELD_HEX and FIELD_U32 accept decimal or hex up to UINT32_MAX.
bool WriteScalar(const FIELD& f, const json& j, uint8_t* p, std::string* error,
                 const std::string& where) {
  if (f.type == FIELD_F32) {
    float x;
    if (!ReadFloat(j, &x, error, where)) return false;
    std::memcpy(p, &x, 4);
    return true;
  }
  uint32_t v;
  if (!ReadInt(j, f.type == FIELD_I32, &v, error, where)) return false;
  Put32(p, v);
  return true;
}

// Field offsets count from the record's start; sub-field offsets count from their group entry,
// which starts at index times stride.
json FieldJson(const FIELD& f, const uint8_t* record) {
  const uint8_t* p = record + f.offset;
  if (f.type == FIELD_TEXT) return TextJson(p, f.count);
  if (f.type == FIELD_GROUP) {
    json list = json::array();
    for (uint32_t i = 0; i < f.count; ++i) {
      json item = json::object();
      // Each entry becomes an object of its sub-fields, through the same function, so a sub-field
      // may itself be a text, an array or a group.
      for (const FIELD& s : f.sub) item[s.name] = FieldJson(s, p + i * f.stride);
      list.push_back(item);
    }
    return list;
  }
  // Numeric fields hold rows times count words in row-major order; a 1 x 1 field is a bare value.
  if (f.count == 1 && f.rows == 1) return ScalarJson(f, p);
  json rows = json::array();
  for (uint32_t r = 0; r < f.rows; ++r) {
    json row = json::array();
    // With rows 2 and count 3, word (r, i) lies at byte 4 * (3r + i), giving [[w0, w1, w2], [w3,
    // w4, w5]] from bytes 0..23.
    for (uint32_t i = 0; i < f.count; ++i) row.push_back(ScalarJson(f, p + 4 * (r * f.count + i)));
    // A single row comes out as a flat list, not a list holding one list.
    if (f.rows == 1) return row;
    rows.push_back(row);
  }
  return rows;
}

// Accepts the shapes FieldJson produces; lists may be shorter than the field, and slots they leave
// out keep the record's current bytes, which are zero when BuildTableFile calls this.
bool WriteField(const FIELD& f, const json& j, uint8_t* record, std::string* error,
                const std::string& where) {
  uint8_t* p = record + f.offset;
  std::string at = where + " \"" + f.name + "\"";
  if (f.type == FIELD_TEXT) return WriteText(j, p, f.count, error, at);
  if (f.type == FIELD_GROUP) {
    // More entries than f.count would reach past the group's space, so such lists are refused.
    if (!j.is_array() || j.size() > f.count) {
      *error = at + ": a list of at most " + std::to_string(f.count) + " entries is expected";
      return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_object()) {
        *error = at + ": entries are objects";
        return false;
      }
      for (auto it = j[i].begin(); it != j[i].end(); ++it) {
        const FIELD* sub = nullptr;
        for (const FIELD& s : f.sub)
          if (s.name == it.key()) sub = &s;
        if (!sub) {
          *error = at + ": unknown entry field \"" + it.key() + "\"";
          return false;
        }
        if (!WriteField(*sub, it.value(), p + i * f.stride, error, at)) return false;
      }
    }
    return true;
  }
  if (f.count == 1 && f.rows == 1) return WriteScalar(f, j, p, error, at);
  // Checks one row's length and writes its values at the same row-major offsets FieldJson reads.
  auto writeRow = [&](const json& row, uint32_t r) {
    if (!row.is_array() || row.size() > f.count) {
      *error = at + ": a list of at most " + std::to_string(f.count) + " values is expected";
      return false;
    }
    for (size_t i = 0; i < row.size(); ++i)
      if (!WriteScalar(f, row[i], p + 4 * (r * f.count + i), error, at)) return false;
    return true;
  };
  // A single-row field expects the flat list FieldJson writes for it.
  if (f.rows == 1) return writeRow(j, 0);
  if (!j.is_array() || j.size() > f.rows) {
    *error = at + ": a list of at most " + std::to_string(f.rows) + " lists is expected";
    return false;
  }
  for (size_t r = 0; r < j.size(); ++r)
    if (!writeRow(j[r], static_cast<uint32_t>(r))) return false;
  return true;
}

// Byte runs of a record that no field covers: {offset, length}.
std::vector<std::pair<uint32_t, uint32_t>> UnusedRuns(const TABLE_SCHEMA& s) {
  // Marks every byte some field covers, with each type's size computed as FieldJson lays it out;
  // the bound on recordSize keeps a field reaching past the record from marking outside the
  // vector.
  std::vector<bool> used(s.recordSize, false);
  for (const FIELD& f : s.fields) {
    uint32_t n = f.type == FIELD_TEXT    ? f.count
                 : f.type == FIELD_GROUP ? f.count * f.stride
                                         : 4 * f.count * f.rows;
    for (uint32_t i = 0; i < n && f.offset + i < s.recordSize; ++i) used[f.offset + i] = true;
  }
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  // Each maximal unmarked stretch becomes one run, in offset order: with recordSize 16 and fields
  // on bytes 0..7 and 12..15 the result is {{8, 4}}.
  for (uint32_t i = 0; i < s.recordSize;) {
    if (used[i]) {
      ++i;
      continue;
    }
    uint32_t start = i;
    while (i < s.recordSize && !used[i]) ++i;
    runs.push_back({start, i - start});
  }
  return runs;
}

// ---- set records ----------------------------------------------------------------------------

uint32_t SetWords(const TABLE_SCHEMA& s) {
  // After the id and type, a set record stores either setRanges pairs or setIds single words in
  // the same place, so the region is the larger count: 4 ranges and 6 ids give 8 words, bytes
  // 8..39.
  return static_cast<uint32_t>(std::max(2 * s.setRanges, s.setIds));
}

// A record is in set form only in a table with set ids, with word 1 (the type) being 1, 2 or 3,
// and with every byte after the set region zero.
bool IsSetForm(const TABLE_SCHEMA& s, const uint8_t* record) {
  if (s.setIds == 0) return false;
  int32_t type = static_cast<int32_t>(Get32(record + 4));
  if (type < 1 || type > 3) return false;
  uint32_t end = 8 + 4 * SetWords(s);
  return AllZero(record + end, s.recordSize - end);
}

json SetJson(const TABLE_SCHEMA& s, const uint8_t* record) {
  json j = json::object();
  int32_t type = static_cast<int32_t>(Get32(record + 4));
  j["id"] = static_cast<int32_t>(Get32(record));
  j["type"] = type;
  // Type 1 stores [first, end] pairs and types 2 and 3 single ids; every slot is listed, zeros
  // included, as unsigned values.
  if (type == 1) {
    json ranges = json::array();
    for (int r = 0; r < s.setRanges; ++r)
      ranges.push_back(json::array({Get32(record + 8 + 8 * r), Get32(record + 12 + 8 * r)}));
    j["ranges"] = ranges;
  } else {
    json ids = json::array();
    for (int i = 0; i < s.setIds; ++i) ids.push_back(Get32(record + 8 + 4 * i));
    j["ids"] = ids;
  }
  return j;
}

// Fills only the set region; WriteRecord has already written the id and type through the record's
// fields.
bool WriteSet(const TABLE_SCHEMA& s, const json& rec, uint8_t* record, std::string* error,
              const std::string& where) {
  if (rec.contains("ranges")) {
    const json& ranges = rec["ranges"];
    if (!ranges.is_array() || ranges.size() > static_cast<size_t>(s.setRanges)) {
      *error = where + ": \"ranges\" holds at most " + std::to_string(s.setRanges) + " ranges";
      return false;
    }
    for (size_t r = 0; r < ranges.size(); ++r) {
      if (!ranges[r].is_array() || ranges[r].size() != 2) {
        *error = where + ": a range is [first, end]";
        return false;
      }
      for (int k = 0; k < 2; ++k) {
        uint32_t v;
        if (!ReadInt(ranges[r][k], false, &v, error, where + " \"ranges\"")) return false;
        // Range r takes words 2r and 2r + 1 of the region, so its first value lies at byte 8 + 8r.
        Put32(record + 8 + 8 * r + 4 * k, v);
      }
    }
  }
  // "ids" use the same words as "ranges" and are written after them, so where a record gives both,
  // the ids win.
  if (rec.contains("ids")) {
    const json& ids = rec["ids"];
    if (!ids.is_array() || ids.size() > static_cast<size_t>(s.setIds)) {
      *error = where + ": \"ids\" holds at most " + std::to_string(s.setIds) + " ids";
      return false;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
      uint32_t v;
      if (!ReadInt(ids[i], false, &v, error, where + " \"ids\"")) return false;
      Put32(record + 8 + 4 * i, v);
    }
  }
  return true;
}

// ---- records ------------------------------------------------------------------------------

json RecordJson(const TABLE_SCHEMA& s, const uint8_t* record) {
  // A texts-only table's record is just the text of its first field, so each JSON record is a bare
  // string or a bytes object.
  if (s.textsOnly) return TextJson(record + s.fields[0].offset, s.fields[0].count);
  if (IsSetForm(s, record)) return SetJson(s, record);
  json j = json::object();
  for (const FIELD& f : s.fields) j[f.name] = FieldJson(f, record);
  // Only nonzero runs are written, since BuildTableFile starts from a zeroed buffer and so
  // restores zero runs by itself.
  for (auto [offset, length] : UnusedRuns(s))
    if (!AllZero(record + offset, length))
      j[kUnusedPrefix + std::to_string(offset)] = Hex(record + offset, length);
  return j;
}

bool WriteRecord(const TABLE_SCHEMA& s, const json& rec, uint8_t* record, std::string* error,
                 const std::string& where) {
  if (s.textsOnly) return WriteText(rec, record + s.fields[0].offset, s.fields[0].count, error, where);
  if (!rec.is_object()) {
    *error = where + ": a record is an object";
    return false;
  }
  // A record is in set form when it has "ranges" or "ids"; its type check waits until all other
  // keys are written.
  bool setForm = rec.contains("ranges") || rec.contains("ids");
  if (setForm && s.setIds == 0) {
    *error = where + ": this table has no set records";
    return false;
  }
  auto runs = UnusedRuns(s);
  // Keys are handled in the source's order, which ordered_json keeps, and each matches the last
  // schema field of that name.
  for (auto it = rec.begin(); it != rec.end(); ++it) {
    const std::string& key = it.key();
    if (key == "ranges" || key == "ids") continue;
    const FIELD* field = nullptr;
    for (const FIELD& f : s.fields)
      if (f.name == key) field = &f;
    if (field) {
      if (!WriteField(*field, it.value(), record, error, where)) return false;
      continue;
    }
    if (key.rfind(kUnusedPrefix, 0) == 0) {
      // The decimal after the prefix is the run's offset; atoi gives 0 when no digits follow.
      uint32_t offset = static_cast<uint32_t>(std::atoi(key.c_str() + sizeof kUnusedPrefix - 1));
      std::vector<uint8_t> bytes;
      bool ok = it.value().is_string() && Unhex(it.value().get<std::string>(), &bytes);
      // The hex must start exactly at a run's start and fit its length: for the run {8, 4},
      // "unused@8": "0102" fills bytes 8 and 9, while "unused@9" fails.
      for (auto [o, n] : runs)
        if (ok && o == offset && bytes.size() <= n) {
          std::memcpy(record + o, bytes.data(), bytes.size());
          // UINT32_MAX marks the key as written; no run starts at that offset, so the loop writes
          // it only once.
          offset = UINT32_MAX;
        }
      if (offset == UINT32_MAX) continue;
      *error = where + ": \"" + key + "\" is not a run of unused bytes with its hex";
      return false;
    }
    *error = where + ": unknown field \"" + key + "\"";
    return false;
  }
  if (setForm) {
    // Word 1 is read as the fields have just written it, so "ranges" or "ids" are accepted only if
    // some field has set bytes 4..7 to 1, 2 or 3; SetJson writes that value under the key "type".
    int32_t type = static_cast<int32_t>(Get32(record + 4));
    if (type < 1 || type > 3) {
      *error = where + ": \"ranges\" and \"ids\" need type 1, 2 or 3";
      return false;
    }
    return WriteSet(s, rec, record, error, where);
  }
  return true;
}

// ---- battle group files ------------------------------------------------------------------

// A battle group file is named "BtG" and a number ("BtG00012"); its source names the table
// "BtGroup".
bool IsGroupTable(const std::string& name) {
  // The name is compared ignoring case: "btg7" and "BTG0012" are group files, while "BtG" alone
  // and "BtG1a" are not.
  if (strcasecmp(name.c_str(), kGroupTable) == 0) return true;
  if (name.size() <= 3 || strncasecmp(name.c_str(), "BtG", 3) != 0) return false;
  return std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The keys of a group and of an enemy line, the words they fill and how they are written.
enum GROUP_KEY_KIND { GROUP_INT, GROUP_HEX, GROUP_FLOAT };
// word is the index into the record's words that the key fills; kind picks signed decimal, hex
// text or float for it.
struct GROUP_KEY {
  const char* name;
  int32_t word;
  GROUP_KEY_KIND kind;
};
const GROUP_KEY kHeaderKeys[] = {{"map", BATTLE_GROUP_MAP, GROUP_INT},
                                 {"flags", BATTLE_GROUP_FLAGS, GROUP_HEX},
                                 {"word 3", 3, GROUP_HEX},
                                 {"word 4", 4, GROUP_HEX},
                                 {"word 5", 5, GROUP_HEX}};
const GROUP_KEY kEnemyKeys[] = {{"id", 0, GROUP_INT},     {"flags", 1, GROUP_HEX}, {"level", 2, GROUP_INT},
                                {"word 3", 3, GROUP_HEX}, {"row", 4, GROUP_INT},   {"x", 5, GROUP_FLOAT}};

// skip names one key left to the caller, so a group object can carry "enemies" beside its header
// keys; keys missing from j leave their words as the record held them.
template <size_t N>
bool ReadGroupWords(const json& j, const GROUP_KEY (&keys)[N], BATTLE_GROUP_RECORD* record, const char* skip,
                    std::string* error, const std::string& where) {
  if (!j.is_object()) {
    *error = where + ": an object is expected";
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (skip && it.key() == skip) continue;
    const GROUP_KEY* key = nullptr;
    for (const GROUP_KEY& k : keys)
      if (it.key() == k.name) key = &k;
    if (!key) {
      *error = where + ": unknown key \"" + it.key() + "\"";
      return false;
    }
    const std::string at = where + ": \"" + it.key() + "\"";
    if (key->kind == GROUP_FLOAT) {
      float f;
      if (!ReadFloat(it.value(), &f, error, at)) return false;
      std::memcpy(&record->words[key->word], &f, 4);
    } else if (!ReadInt(it.value(), key->kind == GROUP_INT, &record->words[key->word], error, at)) {
      return false;
    }
  }
  return true;
}

template <size_t N>
json GroupWordsJson(const BATTLE_GROUP_RECORD& record, const GROUP_KEY (&keys)[N]) {
  json j = json::object();
  for (const GROUP_KEY& k : keys) {
    const uint32_t w = record.words[k.word];
    // Unused words are written only when they hold something.
    if (std::strncmp(k.name, "word", 4) == 0 && w == 0) continue;
    if (k.kind == GROUP_FLOAT) {
      float f;
      std::memcpy(&f, &w, 4);
      j[k.name] = FloatJson(f);
    } else if (k.kind == GROUP_HEX) {
      j[k.name] = HexWord(w);
    } else {
      j[k.name] = static_cast<int32_t>(w);
    }
  }
  return j;
}

// Groups and their enemy lines keep the source's order when WriteBattleGroupFile lays them out.
bool BuildGroupFile(const json& doc, std::vector<uint8_t>* bytes, std::string* error) {
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "table" && it.key() != "groups") {
      *error = "unknown key \"" + it.key() + "\"";
      return false;
    }
  if (!doc.contains("groups") || !doc["groups"].is_array()) {
    *error = "a group source holds \"groups\", a list of groups";
    return false;
  }
  std::vector<BATTLE_GROUP> groups;
  for (size_t g = 0; g < doc["groups"].size(); ++g) {
    const json& source = doc["groups"][g];
    const std::string where = "group " + std::to_string(g);
    BATTLE_GROUP group;
    if (!ReadGroupWords(source, kHeaderKeys, &group.header, "enemies", error, where)) return false;
    if (source.contains("enemies")) {
      if (!source["enemies"].is_array()) {
        *error = where + ": \"enemies\" is a list";
        return false;
      }
      for (size_t e = 0; e < source["enemies"].size(); ++e) {
        BATTLE_GROUP_RECORD line;
        if (!ReadGroupWords(source["enemies"][e], kEnemyKeys, &line, nullptr, error,
                            where + " enemy " + std::to_string(e)))
          return false;
        // An enemy line that IsHeader reports as a header would read back as the start of a new
        // group, so it is refused.
        if (line.IsHeader()) {
          *error = where + " enemy " + std::to_string(e) + ": the id 0xFFFFFFFF marks a header line";
          return false;
        }
        group.enemies.push_back(line);
      }
    }
    groups.push_back(group);
  }
  *bytes = WriteBattleGroupFile(groups);
  return true;
}

// ReadBattleGroups counts the records before the first header line as loose; those and a partial
// record at the end are left out of the JSON and reported in the warning.
void DumpGroupFile(const uint8_t* bytes, size_t size, json* doc, std::string* warning) {
  std::vector<BATTLE_GROUP> groups;
  int32_t loose = 0;
  ReadBattleGroups(bytes, size, &groups, &loose);
  (*doc)["table"] = kGroupTable;
  json list = json::array();
  for (const BATTLE_GROUP& g : groups) {
    json group = GroupWordsJson(g.header, kHeaderKeys);
    json enemies = json::array();
    for (const BATTLE_GROUP_RECORD& e : g.enemies) enemies.push_back(GroupWordsJson(e, kEnemyKeys));
    // "enemies" is written for every group, even as an empty list; BuildGroupFile skips it when
    // reading the header keys.
    group["enemies"] = enemies;
    list.push_back(group);
  }
  (*doc)["groups"] = list;
  if (loose > 0) *warning = std::to_string(loose) + " records before the first header line not written";
  if (size % kBattleGroupRecordSize) {
    // Both warnings are joined with "; ", e.g. "2 records before the first header line not
    // written; 5 trailing bytes not written".
    if (!warning->empty()) *warning += "; ";
    *warning += std::to_string(size % kBattleGroupRecordSize) + " trailing bytes not written";
  }
}

// ---- output layout ----------------------------------------------------------------------

// Records one field a line; anything inside a field on one line.
void Print(const json& j, int depth, std::string* out) {
  std::string indent(2 * depth, ' ');
  std::string inner(2 * (depth + 1), ' ');
  // At depth 3, the field level, a list of objects such as a group field or a group's enemies puts
  // one entry on each line.
  bool listOfGroups = depth == 3 && j.is_array() && !j.empty() && j[0].is_object();
  // Depth 0 is the document, 1 its top-level values, 2 each record or group, 3 each field: objects
  // above depth 3 and lists above depth 2 spread over lines, and empty values stay on one line as
  // {} or [].
  bool multiline =
      !j.empty() && ((depth < 3 && (j.is_object() || (j.is_array() && depth < 2))) || listOfGroups);
  if (!multiline) {
    if (j.is_object()) {
      *out += "{";
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        *out += first ? "" : ", ";
        first = false;
        *out += json(it.key()).dump(-1, ' ', false) + ": ";
        // Depth 9 matches no multiline case, so everything inside a one-line value stays on that
        // line.
        Print(it.value(), 9, out);
      }
      *out += "}";
    } else if (j.is_array()) {
      *out += "[";
      for (size_t i = 0; i < j.size(); ++i) {
        *out += i ? ", " : "";
        Print(j[i], 9, out);
      }
      *out += "]";
    } else {
      *out += j.dump(-1, ' ', false);
    }
    return;
  }
  if (j.is_object()) {
    *out += "{\n";
    size_t i = 0;
    // Keys go through json for quoting and escapes, and ensure_ascii false leaves UTF-8 text as it
    // is.
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
      *out += inner + json(it.key()).dump(-1, ' ', false) + ": ";
      Print(it.value(), depth + 1, out);
      *out += i + 1 < j.size() ? ",\n" : "\n";
    }
    *out += indent + "}";
  } else {
    *out += "[\n";
    for (size_t i = 0; i < j.size(); ++i) {
      *out += inner;
      Print(j[i], depth + 1, out);
      *out += i + 1 < j.size() ? ",\n" : "\n";
    }
    *out += indent + "]";
  }
}

}  // namespace

bool BuildTableFile(const std::string& source, std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  // Parsing without exceptions yields a discarded value on bad JSON, which is checked next.
  json doc = json::parse(source, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    *error = "the source is not a JSON object";
    return false;
  }
  if (!doc.contains("table") || !doc["table"].is_string()) {
    *error = "the source names no \"table\"";
    return false;
  }
  std::string table = doc["table"].get<std::string>();
  if (table == kGroupTable) return BuildGroupFile(doc, bytes, error);
  if (table == kBalancerTable) {
    if (!doc.contains("values") || !doc["values"].is_array()) {
      *error = "a balance source holds \"values\", a list of numbers";
      return false;
    }
    for (size_t i = 0; i < doc["values"].size(); ++i) {
      float v;
      if (!ReadFloat(doc["values"][i], &v, error, "value " + std::to_string(i))) return false;
      // Each value adds four bytes in host order, so n values give a 4n-byte file.
      bytes->resize(bytes->size() + 4);
      std::memcpy(bytes->data() + 4 * i, &v, 4);
    }
    return true;
  }
  const TABLE_SCHEMA* s = FindSchema(table);
  if (!s) {
    *error = "unknown table \"" + table + "\"";
    return false;
  }
  if (!doc.contains("records") || !doc["records"].is_array()) {
    *error = "the source holds no \"records\" list";
    return false;
  }
  // Only "table" and "records" may appear at the top level of a schema table's source.
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "table" && it.key() != "records") {
      *error = "unknown key \"" + it.key() + "\"";
      return false;
    }
  const json& records = doc["records"];
  // The buffer starts all zero, so fields left out, short lists and unnamed unused runs come out
  // as zero bytes.
  bytes->assign(records.size() * s->recordSize, 0);
  // The first failing record stops the build, and its index begins the error, e.g. "record 3
  // \"hp\": out of range".
  for (size_t i = 0; i < records.size(); ++i)
    if (!WriteRecord(*s, records[i], bytes->data() + i * s->recordSize, error,
                     "record " + std::to_string(i)))
      return false;
  return true;
}

bool DumpTableFile(const std::string& table, const uint8_t* bytes, size_t size,
                   std::string* source, std::string* error, std::string* warning) {
  json doc = json::object();
  std::string name = table;
  // ".dat" is stripped, case-sensitively, only for the group and balancer name checks.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0)
    name.resize(name.size() - 4);
  if (IsGroupTable(name)) {
    DumpGroupFile(bytes, size, &doc, warning);
  } else if (strcasecmp(name.c_str(), kBalancerTable) == 0) {
    doc["table"] = kBalancerTable;
    json values = json::array();
    // Each whole 4-byte word is one value; a remainder of 1 to 3 bytes is reported instead.
    for (size_t i = 0; i + 4 <= size; i += 4) {
      float v;
      std::memcpy(&v, bytes + i, 4);
      values.push_back(FloatJson(v));
    }
    if (size % 4) *warning = std::to_string(size % 4) + " trailing bytes not written";
    doc["values"] = values;
  } else {
    // The schema lookup gets the name exactly as passed in.
    const TABLE_SCHEMA* s = FindSchema(table);
    if (!s) {
      *error = "unknown table \"" + table + "\"";
      return false;
    }
    // The schema's own spelling of the table name is written, not the one passed in.
    doc["table"] = s->table;
    json records = json::array();
    // Record i starts at byte i * recordSize; a partial record at the end is left out, and its
    // size is reported as a warning.
    for (size_t i = 0; i + s->recordSize <= size; i += s->recordSize)
      records.push_back(RecordJson(*s, bytes + i));
    if (size % s->recordSize)
      *warning = std::to_string(size % s->recordSize) + " trailing bytes not written";
    doc["records"] = records;
  }
  source->clear();
  // Print lays out the whole document, and the final newline ends the file.
  Print(doc, 0, source);
  *source += "\n";
  return true;
}
