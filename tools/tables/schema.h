// The text form of the game-data tables: for every record type, its fields by name with the
// offsets, types and sizes of the game's own record structs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum FIELD_TYPE {
  FIELD_I32,
  FIELD_U32,    // written as a number
  FIELD_HEX,    // a u32 of flags or masks, written as "0x..." text
  FIELD_F32,
  FIELD_TEXT,   // fixed Shift-JIS text field, written as UTF-8
  FIELD_GROUP,  // an array of small records (sub-fields at offsets inside each element)
};

struct FIELD {
  std::string name;
  uint32_t offset;
  FIELD_TYPE type;
  uint32_t count = 1;   // elements (FIELD_TEXT: bytes of the field); 1 = a scalar
  uint32_t rows = 1;    // a two-level array: rows x count elements
  uint32_t stride = 4;  // bytes per element (FIELD_GROUP: the element size)
  std::vector<FIELD> sub;
};

struct TABLE_SCHEMA {
  std::string table;    // "BtPlayer"
  std::string file;     // "BtPlayer.dat"
  uint32_t recordSize;
  std::vector<FIELD> fields;
  int setRanges = 0;    // set records: ranges of type 1 (0: the table has no sets)
  int setIds = 0;       // ids of types 2 and 3
  bool textsOnly = false;  // "BtText": records are bare texts
};

// The schema of a table by its name ("BtPlayer") or file name ("BtPlayer.dat"), any case.
const TABLE_SCHEMA* FindSchema(const std::string& name);
const std::vector<TABLE_SCHEMA>& AllSchemas();
