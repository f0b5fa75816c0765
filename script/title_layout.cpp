/*
 * Converts the title's layout and names files between their fixed-size byte records and
 * TitleLayoutRecord or string values. Parse and Append use the same field offsets, so an appended
 * record parses back to the same values, with names cut to 31 bytes.
 */
#include "script/title_layout.h"

#include <algorithm>
#include <cstring>

namespace {

// Little-endian, byte 0 lowest: bytes 01 00 00 80 read as 0x80000001, a negative int32.
int32_t ReadInt(const uint8_t* p) {
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// Stops at the first NUL or after 32 bytes, so a field filled to its end never reads into the next
// field.
std::string ReadName(const uint8_t* p) {
  const char* s = reinterpret_cast<const char*>(p);
  return std::string(s, strnlen(s, kTitleLayoutName));
}

void PutInt(uint8_t* p, int32_t v) {
  const uint32_t u = (uint32_t)v;
  p[0] = (uint8_t)u;
  p[1] = (uint8_t)(u >> 8);
  p[2] = (uint8_t)(u >> 16);
  p[3] = (uint8_t)(u >> 24);
}

// At most 31 bytes go into a field the caller zero-filled, so byte 31 stays a NUL.
void PutName(uint8_t* p, const std::string& s) { memcpy(p, s.data(), std::min(s.size(), kTitleLayoutName - 1)); }

}  // namespace

std::vector<TitleLayoutRecord> TitleLayout_Parse(const uint8_t* data, size_t size) {
  std::vector<TitleLayoutRecord> records;
  if (!data) return records;
  // A 500-byte file gives records at 0 and 240; its last 20 bytes fail the bound.
  for (size_t at = 0; at + kTitleLayoutRecord <= size; at += kTitleLayoutRecord) {
    const uint8_t* r = data + at;
    TitleLayoutRecord rec;
    for (int s = 0; s < kTitleStates; ++s) rec.picture[s] = ReadName(r + 32 * s);
    rec.countA = ReadInt(r + 96);
    rec.countB = ReadInt(r + 100);
    rec.maximum = ReadInt(r + 104);
    rec.order = ReadInt(r + 108);
    rec.cellWidth = ReadInt(r + 112);
    rec.cellHeight = ReadInt(r + 116);
    rec.stepX = ReadInt(r + 120);
    rec.stepY = ReadInt(r + 124);
    rec.originX = ReadInt(r + 128);
    rec.originY = ReadInt(r + 132);
    for (int s = 0; s < kTitleStates; ++s) {
      // State s has its x at 136 + 8s and its y four bytes later, ending at 160 where the script
      // name begins.
      rec.sourceX[s] = ReadInt(r + 136 + 8 * s);
      rec.sourceY[s] = ReadInt(r + 140 + 8 * s);
    }
    rec.script = ReadName(r + 160);
    rec.label = ReadName(r + 192);
    rec.clickId = ReadInt(r + 224);
    rec.rightId = ReadInt(r + 228);
    rec.wantedState = ReadInt(r + 232);
    rec.flagIndex = ReadInt(r + 236);
    records.push_back(std::move(rec));
  }
  return records;
}

void TitleLayout_Append(const TitleLayoutRecord& rec, std::vector<uint8_t>* out) {
  const size_t at = out->size();
  out->resize(at + kTitleLayoutRecord, 0);
  uint8_t* r = out->data() + at;
  for (int s = 0; s < kTitleStates; ++s) PutName(r + 32 * s, rec.picture[s]);
  PutInt(r + 96, rec.countA);
  PutInt(r + 100, rec.countB);
  PutInt(r + 104, rec.maximum);
  PutInt(r + 108, rec.order);
  PutInt(r + 112, rec.cellWidth);
  PutInt(r + 116, rec.cellHeight);
  PutInt(r + 120, rec.stepX);
  PutInt(r + 124, rec.stepY);
  PutInt(r + 128, rec.originX);
  PutInt(r + 132, rec.originY);
  for (int s = 0; s < kTitleStates; ++s) {
    PutInt(r + 136 + 8 * s, rec.sourceX[s]);
    PutInt(r + 140 + 8 * s, rec.sourceY[s]);
  }
  PutName(r + 160, rec.script);
  PutName(r + 192, rec.label);
  PutInt(r + 224, rec.clickId);
  PutInt(r + 228, rec.rightId);
  PutInt(r + 232, rec.wantedState);
  PutInt(r + 236, rec.flagIndex);
}

bool TitleNames_Parse(const uint8_t* data, size_t size, std::vector<std::string>* names) {
  // Checked before the clear, so a file shorter than one record leaves the caller's list
  // unchanged.
  if (!data || size < kTitleNameRecord) return false;
  names->clear();
  for (size_t at = 0; at + kTitleNameRecord <= size; at += kTitleNameRecord) {
    const char* name = reinterpret_cast<const char*>(data + at);
    // The 63-byte limit keeps a record without NUL within what TitleNames_Append writes.
    names->emplace_back(name, strnlen(name, kTitleNameRecord - 1));
  }
  return true;
}

void TitleNames_Append(const std::string& name, std::vector<uint8_t>* out) {
  const size_t at = out->size();
  out->resize(at + kTitleNameRecord, 0);
  memcpy(out->data() + at, name.data(), std::min(name.size(), kTitleNameRecord - 1));
}
