#include "script/script_state.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/file.h"
#include "platform/win32/memory.h"
#include "script/script_file.h"
#include "script/script_machine.h"

namespace {

void AppendU32(std::vector<uint8_t>* out, uint32_t v) {
  const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
  out->insert(out->end(), b, b + 4);
}

void AppendText(std::vector<uint8_t>* out, const std::string& s) {
  out->insert(out->end(), s.begin(), s.end());
  out->push_back(0);
}

struct SAVED_VALUE {
  uint8_t operandClass;
  uint8_t tag;
  uint32_t payload;
  const char* text;
};

struct SAVED_FRAME {
  const char* name;
  uint32_t position;
};

// A block taken apart, every field checked against the block's stored length.
struct SAVED_STATE {
  std::vector<uint32_t> words;
  uint32_t globalCount = 0;
  std::vector<SAVED_VALUE> values;
  std::vector<SAVED_FRAME> frames;
  uint8_t rerun = 0;
};

class BlockReader {
 public:
  BlockReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  size_t Offset() const { return m_at; }
  bool U32(uint32_t* v) {
    if (m_size - m_at < 4) return false;
    std::memcpy(v, m_data + m_at, 4);
    m_at += 4;
    return true;
  }
  bool U8(uint8_t* v) {
    if (m_size - m_at < 1) return false;
    *v = m_data[m_at++];
    return true;
  }
  // A NUL-terminated text inside the block.
  bool Text(const char** s) {
    const void* nul = m_at < m_size ? std::memchr(m_data + m_at, 0, m_size - m_at) : nullptr;
    if (!nul) return false;
    *s = reinterpret_cast<const char*>(m_data + m_at);
    m_at = static_cast<const uint8_t*>(nul) - m_data + 1;
    return true;
  }
  bool Words(uint32_t count, std::vector<uint32_t>* out) {
    if ((m_size - m_at) / 4 < count) return false;
    out->resize(count);
    if (count) std::memcpy(out->data(), m_data + m_at, (size_t)count * 4);
    m_at += (size_t)count * 4;
    return true;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// Checks the header: the stored length (at least the smallest block, at most the bytes given)
// and the magic. On success *length is the stored length. The size message names the stored
// length whenever there is one to read; only a block too short to hold it names the bytes
// given.
bool CheckHeader(const uint8_t* block, size_t size, uint32_t* length) {
  if (!block || size < 4) {
    Script_ErrorNoName("SetData: invalid-arg size(%d)", (int)(block ? size : 0));
    return false;
  }
  uint32_t stored, magic;
  std::memcpy(&stored, block, 4);
  if (stored < SCRIPT_STATE_MIN_SIZE || stored > size) {
    Script_ErrorNoName("SetData: invalid-arg size(%d)", (int)stored);
    return false;
  }
  std::memcpy(&magic, block + 4, 4);
  if (magic != SCRIPT_STATE_MAGIC) {
    Script_ErrorNoName("SetData: invalid-header(%08x)", magic);
    return false;
  }
  *length = stored;
  return true;
}

bool ParseState(const uint8_t* block, size_t size, SAVED_STATE* st) {
  uint32_t length = 0;
  if (!CheckHeader(block, size, &length)) return false;
  BlockReader r(block, length);
  uint32_t skip, count;
  r.U32(&skip);
  r.U32(&skip);
  auto truncated = [&r]() {
    Script_ErrorNoName("SetData: invalid-data(%08X)", (unsigned)r.Offset());
    return false;
  };
  if (!r.U32(&count) || !r.Words(count, &st->words)) return truncated();
  if (!r.U32(&st->globalCount)) return truncated();
  if (!r.U32(&count)) return truncated();
  for (uint32_t i = 0; i < count; ++i) {
    SAVED_VALUE v;
    if (!r.U8(&v.operandClass) || !r.U8(&v.tag) || !r.U32(&v.payload) || !r.Text(&v.text)) return truncated();
    st->values.push_back(v);
  }
  if (!r.U32(&count)) return truncated();
  for (uint32_t i = 0; i < count; ++i) {
    SAVED_FRAME f;
    if (!r.Text(&f.name) || !r.U32(&f.position)) return truncated();
    st->frames.push_back(f);
  }
  if (!r.U8(&st->rerun)) return truncated();

  const uint32_t g = st->globalCount;
  if (g > SCRIPT_VARIABLE_LIMIT || (!st->words.empty() && g != 0 && g > st->words.size())) {
    Script_ErrorNoName("SetData: invalid-global-data.  global(%d) load(%d)", (int)g, (int)st->words.size());
    return false;
  }
  return true;
}

// Starts a saved frame: the script of that name in the script folder first, else the stored
// path as it is.
bool LoadSavedFrame(const char* storedPath) {
  const std::string bare = Script_BareName(storedPath);
  const char* path = MakePath(PATH_SCRIPT, bare.c_str());
  if (path && path[0] && Load(path, nullptr)) return true;
  return Load(storedPath, nullptr);
}

// The size the variable table will have once a restore (mode 0) has loaded its frame, worked
// out without changing anything; false when that frame's script would not load. The steps
// follow SetData: the reset takes every running frame's locals off the end of the table, the
// saved globals widen it, the newest frame's file brings its globals (only when the block has
// none) and its locals, tried under the script folder first and then at its stored path.
bool RestoredTableSize(const SAVED_STATE& st, size_t* out) {
  const SCRIPT_MACHINE& m = ScriptMachine();
  size_t size = m.variables.size();
  for (auto it = m.frames.rbegin(); it != m.frames.rend(); ++it) {
    const size_t count = (*it)->file ? (*it)->file->GetLocalCount() : 0;
    const size_t above = size > m.globalCount ? size - m.globalCount : 0;
    if (count <= above) size -= count;
  }
  const uint32_t g = st.globalCount;
  if (!st.words.empty() && g != 0) size = std::max<size_t>(size, g);
  if (st.frames.empty()) {
    *out = size;
    return true;
  }
  const char* stored = st.frames.back().name;
  const std::string bare = Script_BareName(stored);
  const char* scriptPath = MakePath(PATH_SCRIPT, bare.c_str());
  const std::string first = scriptPath ? scriptPath : "";
  bool found = false;
  for (const std::string& name : {first, std::string(stored)}) {
    if (name.empty()) continue;
    uint32_t bytes = 0;
    void* buffer = LoadFile(name.c_str(), &bytes, 0);
    if (!buffer) continue;
    found = true;
    SCRIPT_FILE_IMAGE img;
    bool parsed = bytes >= SCRIPT_FILE_MIN_SIZE;
    if (parsed) parsed = ParseScriptFile(buffer, bytes, name.c_str(), &img);  // logs what is wrong
    else Script_Error(name.c_str(), "JumpFile: out-of-memory");
    LocalFree(buffer);
    if (!parsed) continue;
    const size_t table = size + (g == 0 ? img.globals.size() : 0);
    if (table > SCRIPT_VARIABLE_LIMIT || table + img.locals.size() > SCRIPT_VARIABLE_LIMIT) {
      Script_Error(name.c_str(), "LoadCode: out-of-memory");
      continue;
    }
    *out = table + img.locals.size();
    return true;
  }
  if (!found) Script_ErrorNoName("SetData: file not found \"%s\"", stored);
  return false;
}

}  // namespace

bool GetData(std::vector<uint8_t>* out) {
  SCRIPT_MACHINE& m = ScriptMachine();
  const size_t start = out->size();
  AppendU32(out, 0);
  AppendU32(out, SCRIPT_STATE_MAGIC);
  AppendU32(out, (uint32_t)m.variables.size());
  for (uint32_t w : m.variables) AppendU32(out, w);
  AppendU32(out, m.globalCount);
  AppendU32(out, m.stack.Size());
  for (uint32_t i = 0; i < m.stack.Size(); ++i) {
    const CScriptOperand& v = m.stack.At(i);
    out->push_back((uint8_t)v.operandClass);
    out->push_back((uint8_t)v.tag);
    AppendU32(out, v.payload);
    AppendText(out, v.text);  // an empty text is the single 0 byte
  }
  AppendU32(out, (uint32_t)m.frames.size());
  for (const CScriptFrame* f : m.frames) {
    AppendText(out, f->file ? f->file->GetName() : std::string());
    AppendU32(out, f->position);
  }
  out->push_back(m.rerun ? 1 : 0);
  // The length of this block (not of everything in out).
  const uint32_t length = (uint32_t)(out->size() - start);
  std::memcpy(out->data() + start, &length, 4);
  return true;
}

bool SetData(const uint8_t* block, size_t size, uint8_t mode) {
  SAVED_STATE st;
  if (!ParseState(block, size, &st)) return false;

  SCRIPT_MACHINE& m = ScriptMachine();
  ResetScript();
  const uint32_t g = st.globalCount;
  m.globalCount = g;
  if (m.initialGlobals.empty() && g != 0 && st.words.size() >= g)
    m.initialGlobals.assign(st.words.begin(), st.words.begin() + g);
  if (!st.words.empty() && g != 0) {
    // Without a loaded global script the table may be shorter than the saved globals; it grows
    // to hold them.
    if (m.variables.size() < g) m.variables.resize(g, 0);
    std::copy(st.words.begin(), st.words.begin() + g, m.variables.begin());
  }

  if (mode == 0) {
    if (!st.frames.empty()) {
      if (!LoadSavedFrame(st.frames.back().name)) {
        ResetScript();
        return false;
      }
      m.frames.back()->position = 0;
    }
  } else {
    for (const SAVED_VALUE& v : st.values) {
      CScriptOperand& slot = m.stack.PushSlot();
      slot.tag = v.tag;
      slot.payload = v.payload;
      slot.text.assign(v.text);
      slot.operandClass = v.operandClass;
    }
    for (const SAVED_FRAME& f : st.frames) {
      if (!LoadSavedFrame(f.name)) {
        ResetScript();
        return false;
      }
      m.frames.back()->position = f.position;
    }
  }

  const size_t tableSize = m.variables.size();
  if (tableSize > g) {
    const size_t locals = tableSize - g;
    if (g + locals > st.words.size()) {
      Script_ErrorNoName("SetData: invalid-local-data.  global+local(%d) load(%d)", (int)tableSize,
                         (int)st.words.size());
      ResetScript();
      return false;
    }
    std::copy(st.words.end() - locals, st.words.end(), m.variables.begin() + g);
  }
  m.rerun = st.rerun != 0;
  return true;
}

bool CheckData(const uint8_t* block, size_t size) {
  SAVED_STATE st;
  if (!ParseState(block, size, &st)) return false;
  size_t tableSize = 0;
  if (!RestoredTableSize(st, &tableSize)) return false;
  // The restore takes what lies above the saved globals from the end of the saved words.
  if (tableSize > st.globalCount && tableSize > st.words.size()) {
    Script_ErrorNoName("SetData: invalid-local-data.  global+local(%d) load(%d)", (int)tableSize,
                       (int)st.words.size());
    return false;
  }
  return true;
}

bool GetDataVariables(std::vector<uint32_t>* out, const uint8_t* block, size_t size) {
  out->clear();
  uint32_t length = 0;
  if (!CheckHeader(block, size, &length)) return false;
  BlockReader r(block, length);
  uint32_t skip, count;
  r.U32(&skip);
  r.U32(&skip);
  if (!r.U32(&count) || !r.Words(count, out)) {
    out->clear();
    Script_ErrorNoName("GetDataVariables: invalid-data(%08X)", (unsigned)r.Offset());
    return false;
  }
  return !out->empty();
}
