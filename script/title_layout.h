// The title's data files.
//
// The title screen's layout files ("data\%s"): a sequence of 240-byte records, each of which
// generates a grid of picture buttons. Integers are signed 32-bit little-endian; names are
// NUL-terminated inside their 32-byte fields and "*" stands for none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kTitleLayoutRecord = 240;
constexpr size_t kTitleLayoutName = 32;
constexpr int kTitleStates = 3;  // 0 normal, 1 hover, 2 selected

struct TitleLayoutRecord {
  std::string picture[kTitleStates];  // "*" = none
  int32_t countA = 0, countB = 0;
  int32_t maximum = 0;
  int32_t order = 0;  // 1: rows of A cells (inner count along x); else columns of B cells
  int32_t cellWidth = 0, cellHeight = 0;
  int32_t stepX = 0, stepY = 0;
  int32_t originX = 0, originY = 0;
  int32_t sourceX[kTitleStates] = {0, 0, 0}, sourceY[kTitleStates] = {0, 0, 0};
  std::string script;  // "*" = "title"
  std::string label;   // "*" = none
  int32_t clickId = -1, rightId = -1;
  int32_t wantedState = -1, flagIndex = -1;  // -1: no gate
};

// The whole records of the bytes, in file order (trailing bytes beyond a record are ignored).
// Names are read within their fields, whether or not they end in a NUL.
std::vector<TitleLayoutRecord> TitleLayout_Parse(const uint8_t* data, size_t size);
// Appends one record (names cut to 31 bytes).
void TitleLayout_Append(const TitleLayoutRecord& record, std::vector<uint8_t>* out);

// The names file "data\tiName.dat": consecutive 64-byte records, each a NUL-terminated entry
// name of at most 63 bytes; a trailing partial record is ignored.
constexpr size_t kTitleNameRecord = 64;
// The names of every whole record (read within the record); false for a file shorter than one.
bool TitleNames_Parse(const uint8_t* data, size_t size, std::vector<std::string>* names);
// Appends one record (the name cut to 63 bytes, NUL-padded).
void TitleNames_Append(const std::string& name, std::vector<uint8_t>* out);
