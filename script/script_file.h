// Compiled script files ("SCR " files): the reader and writer of the file layout, and
// CScriptFile, one loaded file shared by every running frame that executes it.
//
// Layout, little-endian, no padding: u32 magic "SCR ", u32 (not interpreted), then five
// sections each preceded by its byte count: global initial values (words), local initial
// values (words), code, the position table (u32 code offsets that jumps name by index) and
// the label records (NUL-terminated name followed by a u32 code offset, back to back).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "script/script_code.h"

constexpr uint32_t SCRIPT_FILE_MAGIC = 0x20524353;  // "SCR "
// The header words and the five section counts.
constexpr uint32_t SCRIPT_FILE_MIN_SIZE = 28;
// "No position": a label that is missing, a frame that is not bound.
constexpr uint32_t SCRIPT_NO_POSITION = 0xFFFFFFFFu;

struct SCRIPT_LABEL_RECORD {
  std::string name;
  uint32_t offset = 0;
};

// A script file's sections as they stand in the file.
struct SCRIPT_FILE_IMAGE {
  uint32_t reserved = 0;     // the second header word
  uint32_t globalBytes = 0;  // the global section's byte count as stored (may not be a multiple of 4)
  std::vector<uint32_t> globals;
  std::vector<uint32_t> locals;
  std::vector<uint8_t> code;
  std::vector<uint32_t> positions;
  std::vector<SCRIPT_LABEL_RECORD> labels;  // in file order
  uint32_t codeBase = 0;  // file offset of the first code byte
};

// Reads a script file image of `size` bytes. Every count is checked against the size: a file
// shorter than the header, with a wrong magic, with a section running past the end or with a
// label record that does not fit its section is refused with one log line naming `name`.
bool ParseScriptFile(const void* data, size_t size, const char* name, SCRIPT_FILE_IMAGE* out);
// Appends the file bytes of an image (section counts from the vectors; globalBytes unused).
void BuildScriptFile(const SCRIPT_FILE_IMAGE& image, std::vector<uint8_t>* out);

class CScriptFrame;

class CScriptFile {
 public:
  CScriptFile() = default;
  ~CScriptFile() = default;
  CScriptFile(const CScriptFile&) = delete;
  CScriptFile& operator=(const CScriptFile&) = delete;

  // Loads the file at path `name` and answers the position of `label`; SCRIPT_NO_POSITION when
  // the file cannot be read or is malformed, or the label is missing.
  uint32_t JumpFile(const char* name, const char* label);
  // The code offset of a label (case-insensitive, Shift-JIS aware); 0 for a null or empty
  // label; SCRIPT_NO_POSITION when none matches. A match is reported to the story mode.
  uint32_t FindLabel(const char* label);
  // The label with the greatest offset not above `position`; null when there is none.
  const char* GetLabelAt(uint32_t position) const;

  // Code readers; offsets past the code read as 0 (null for CodeAt).
  uint8_t ReadU8(uint32_t offset) const;
  uint32_t ReadU32(uint32_t offset) const;
  float ReadFloat(uint32_t offset) const;
  const uint8_t* CodeAt(uint32_t offset) const;
  uint32_t GetCodeSize() const { return (uint32_t)m_code.size(); }
  uint32_t GetCodeBase() const { return m_codeBase; }
  uint32_t GetLocalCount() const { return (uint32_t)m_locals.size(); }
  uint32_t GetPositionCount() const { return (uint32_t)m_positions.size(); }
  const std::string& GetName() const { return m_name; }

  // Appends this file's local initial values to the variable table.
  void AddLocal();
  // Takes this file's local count out of the variable table: the last entries, or the block at
  // `firstLocal` when one is given (the frame that jumped to another file). False (logged) when
  // the table cannot give them.
  bool SubLocal(uint32_t firstLocal = SCRIPT_NO_POSITION);
  void AddRef() { ++m_refCount; }
  // SubLocal, then one reference less; destroys the file at 0.
  void Release(uint32_t firstLocal = SCRIPT_NO_POSITION);

  // The interpreter: runs `frame` until an instruction answers. True asks the machine to go
  // on with the (possibly new) top frame.
  bool Execute(CScriptFrame* frame, float dt);

 private:
  // What one instruction of the byte interpreter answers.
  enum StepResult { STEP_CONTINUE, STEP_TRUE, STEP_FALSE };
  // Runs the one instruction at the frame's position (inside the code) on the bytes.
  StepResult Step(CScriptFrame* frame, float dt);
  // Runs the frame on the bytes until an instruction answers.
  bool ExecuteBytes(CScriptFrame* frame, float dt);
  // The frame's position has run out of the code: it ends.
  bool FinishCode(CScriptFrame* frame);

  int32_t m_refCount = 1;
  uint32_t m_codeBase = 0;
  std::string m_name;
  std::vector<uint32_t> m_locals;
  std::vector<uint8_t> m_code;
  std::vector<uint32_t> m_positions;
  std::map<std::string, uint32_t> m_labels;  // byte-wise order; a repeated name keeps its first record
  CScriptCode m_decoded;  // the code's decoded steps, built as it runs
};
