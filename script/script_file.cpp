/*
 * Reads and writes the compiled script file layout and holds one loaded file for the frames that
 * run it. ParseScriptFile checks the header, then checks each section's count against the bytes
 * left before copying the sections into an image. BuildScriptFile writes an image back in the same
 * order. JumpFile loads the file's bytes, parses them and hands the globals to the machine before
 * the file takes its locals, code, position table and labels. Release gives the file's locals back
 * and then drops one reference, deleting the file at zero.
 */
#include "script/script_file.h"

#include <bit>
#include <cstring>

#include "engine/file.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/memory.h"
#include "script/script_machine.h"

namespace {

// A bounds-checked little-endian reader over one block of bytes.
struct ByteReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool U32(uint32_t* v) {
    // Written as size - at so that nothing can overflow; at never passes size, so the subtraction
    // cannot wrap.
    if (size - at < 4) return false;
    std::memcpy(v, data + at, 4);
    at += 4;
    return true;
  }
  bool Skip(size_t n) {
    if (size - at < n) return false;
    at += n;
    return true;
  }
};

void AppendU32(std::vector<uint8_t>* out, uint32_t v) {
  const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
  out->insert(out->end(), b, b + 4);
}

void ReadWords(const uint8_t* p, uint32_t bytes, std::vector<uint32_t>* out) {
  // A byte count that is not a multiple of 4 drops its last 1 to 3 bytes: 10 bytes give 2 words.
  out->resize(bytes / 4);
  if (!out->empty()) std::memcpy(out->data(), p, out->size() * 4);
}

}  // namespace

bool ParseScriptFile(const void* data, size_t size, const char* name, SCRIPT_FILE_IMAGE* out) {
  if (!name) name = "";
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (!bytes || size < SCRIPT_FILE_MIN_SIZE) {
    Script_Error(name, "JumpFile: out-of-memory");
    return false;
  }
  ByteReader r{bytes, size};
  uint32_t magic = 0;
  // Both header reads cannot fail, because size is at least SCRIPT_FILE_MIN_SIZE (8 header bytes
  // plus 20 for the five counts).
  r.U32(&magic);
  if (magic != SCRIPT_FILE_MAGIC) {
    Script_Error(name, "JumpFile: invalid-header(%08x)", magic);
    return false;
  }
  SCRIPT_FILE_IMAGE img;
  r.U32(&img.reserved);

  // Each section: its count must be readable and the section must fit in what is left.
  uint32_t counts[5];
  size_t starts[5];
  // The sections stand back to back. For example, a count of 8 read at offset 8 gives starts[0] =
  // 12, and the next count is read at 20. A failure logs the offset of the count word itself.
  for (int i = 0; i < 5; ++i) {
    const size_t countAt = r.at;
    const bool haveCount = r.U32(&counts[i]);
    starts[i] = r.at;
    if (!haveCount || !r.Skip(counts[i])) {
      Script_Error(name, "JumpFile: invalid-size(%08X)", (unsigned)countAt);
      return false;
    }
  }
  img.globalBytes = counts[0];
  ReadWords(bytes + starts[0], counts[0], &img.globals);
  ReadWords(bytes + starts[1], counts[1], &img.locals);
  img.code.assign(bytes + starts[2], bytes + starts[2] + counts[2]);
  ReadWords(bytes + starts[3], counts[3], &img.positions);
  // Error lines add this base to code offsets, so that they report file offsets.
  img.codeBase = (uint32_t)starts[2];

  // Label records: a NUL-terminated name and a u32 offset, all inside the section.
  const uint8_t* p = bytes + starts[4];
  size_t left = counts[4];
  while (left > 0) {
    const void* nul = std::memchr(p, 0, left);
    if (!nul) {
      Script_Error(name, "JumpFile: invalid-label(%08X)", (unsigned)(p - bytes));
      return false;
    }
    const size_t len = static_cast<const uint8_t*>(nul) - p;
    // Each record is len + 1 + 4 bytes. memchr found the NUL inside left, so len + 1 <= left and
    // this cannot wrap. With left 7 and name "ab", 7 - 3 = 4 passes and left becomes 0.
    if (left - len - 1 < 4) {
      Script_Error(name, "JumpFile: invalid-label(%08X)", (unsigned)(p - bytes));
      return false;
    }
    SCRIPT_LABEL_RECORD rec;
    rec.name.assign(reinterpret_cast<const char*>(p), len);
    std::memcpy(&rec.offset, p + len + 1, 4);
    img.labels.push_back(std::move(rec));
    p += len + 5;
    left -= len + 5;
  }
  *out = std::move(img);
  return true;
}

void BuildScriptFile(const SCRIPT_FILE_IMAGE& image, std::vector<uint8_t>* out) {
  AppendU32(out, SCRIPT_FILE_MAGIC);
  AppendU32(out, image.reserved);
  AppendU32(out, (uint32_t)image.globals.size() * 4);
  for (uint32_t w : image.globals) AppendU32(out, w);
  AppendU32(out, (uint32_t)image.locals.size() * 4);
  for (uint32_t w : image.locals) AppendU32(out, w);
  AppendU32(out, (uint32_t)image.code.size());
  out->insert(out->end(), image.code.begin(), image.code.end());
  AppendU32(out, (uint32_t)image.positions.size() * 4);
  for (uint32_t w : image.positions) AppendU32(out, w);
  uint32_t labelBytes = 0;
  // Each record takes its name, a NUL and a 4-byte offset, matching what the parser steps over.
  for (const SCRIPT_LABEL_RECORD& l : image.labels) labelBytes += (uint32_t)l.name.size() + 5;
  AppendU32(out, labelBytes);
  for (const SCRIPT_LABEL_RECORD& l : image.labels) {
    out->insert(out->end(), l.name.begin(), l.name.end());
    out->push_back(0);
    AppendU32(out, l.offset);
  }
}

// ---------------------------------------------------------------------------------------------
// CScriptFile

uint32_t CScriptFile::JumpFile(const char* name, const char* label) {
  if (!name) name = "";
  m_codeBase = 0;
  uint32_t size = 0;
  // An empty name is not loaded and is reported like a failed load.
  void* buffer = name[0] ? LoadFile(name, &size, 0) : nullptr;
  if (!buffer || size < SCRIPT_FILE_MIN_SIZE) {
    if (buffer) LocalFree(buffer);
    Script_Error(name, "JumpFile: out-of-memory");
    return SCRIPT_NO_POSITION;
  }
  SCRIPT_FILE_IMAGE img;
  const bool parsed = ParseScriptFile(buffer, size, name, &img);
  LocalFree(buffer);
  if (!parsed) return SCRIPT_NO_POSITION;
  // This is checked before the file takes any section, so on failure only m_codeBase has been
  // reset.
  if (!Script_AdoptGlobals(img.globalBytes, img.globals, name)) return SCRIPT_NO_POSITION;

  m_codeBase = img.codeBase;
  m_locals = std::move(img.locals);
  m_code = std::move(img.code);
  m_positions = std::move(img.positions);
  m_labels.clear();
  // emplace leaves an existing name untouched, so a repeated label keeps its first offset.
  for (SCRIPT_LABEL_RECORD& l : img.labels) m_labels.emplace(std::move(l.name), l.offset);
  m_name = name;
  return FindLabel(label);
}

uint32_t CScriptFile::FindLabel(const char* label) {
  if (!label || !label[0]) return 0;
  // The search is linear: the comparison ignores case, so the map's byte-wise order cannot narrow
  // it.
  for (const auto& [name, offset] : m_labels) {
    if (_mbsicmp(reinterpret_cast<const unsigned char*>(name.c_str()),
                 reinterpret_cast<const unsigned char*>(label)) == 0) {
      Script_LabelReached(label, offset);
      return offset;
    }
  }
  return SCRIPT_NO_POSITION;
}

const char* CScriptFile::GetLabelAt(uint32_t position) const {
  const char* best = nullptr;
  uint32_t bestOffset = 0;
  for (const auto& [name, offset] : m_labels) {
    // Using >= lets a label at offset 0 be found while best is still null. Among labels with equal
    // offsets, the last one in map order wins. With A at 0, B at 40 and position 30, A is
    // returned.
    if (offset >= bestOffset && offset <= position) {
      best = name.c_str();
      bestOffset = offset;
    }
  }
  return best;
}

uint8_t CScriptFile::ReadU8(uint32_t offset) const { return offset < m_code.size() ? m_code[offset] : 0; }

uint32_t CScriptFile::ReadU32(uint32_t offset) const {
  uint32_t v = 0;
  // Testing offset first keeps size - offset from wrapping.
  if (offset < m_code.size() && m_code.size() - offset >= 4) std::memcpy(&v, m_code.data() + offset, 4);
  return v;
}

float CScriptFile::ReadFloat(uint32_t offset) const { return std::bit_cast<float>(ReadU32(offset)); }

const uint8_t* CScriptFile::CodeAt(uint32_t offset) const {
  return offset < m_code.size() ? m_code.data() + offset : nullptr;
}

void CScriptFile::AddLocal() { Script_AppendLocals(m_locals); }

bool CScriptFile::SubLocal(uint32_t firstLocal) {
  return Script_RemoveLocals(firstLocal, (uint32_t)m_locals.size(), m_name.c_str());
}

void CScriptFile::Release(uint32_t firstLocal) {
  SubLocal(firstLocal);
  // This may delete the file, so callers must not touch it afterwards.
  if (--m_refCount <= 0) delete this;
}
