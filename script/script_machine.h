// The script machine: one table of 32-bit script variables (the globals, then the locals of
// every running frame), one value stack shared by all frames, and a stack of frames, each
// running one script file. The story mode calls RunScript once per frame; native commands,
// message texts and the start, end and label events leave the machine through hooks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/script_value.h"

class CScriptFile;

// The variable table never grows beyond this many entries (4 MiB of words, far above any
// script); an access beyond it is logged and refused.
constexpr uint32_t SCRIPT_VARIABLE_LIMIT = 0x100000;

// One running script: where it is in its file and where its locals start in the table.
class CScriptFrame {
 public:
  uint32_t position = 0xFFFFFFFFu;
  CScriptFile* file = nullptr;
  uint32_t firstLocal = 0xFFFFFFFFu;

  bool Run(float dt);
};

// The value stack. Popped slots are kept and refilled in place, so that pushing and popping,
// texts included, does not allocate once the stack has reached its working depth.
class CScriptValueStack {
 public:
  CScriptValueStack() = default;
  CScriptValueStack(const CScriptValueStack&) = delete;
  CScriptValueStack& operator=(const CScriptValueStack&) = delete;
  uint32_t Size() const { return m_count; }
  bool Empty() const { return m_count == 0; }
  // Entry i counted from the bottom.
  CScriptOperand& At(uint32_t i) { return m_data[i]; }
  const CScriptOperand& At(uint32_t i) const { return m_data[i]; }
  CScriptOperand& Top() { return m_data[m_count - 1]; }
  // A new top slot to be filled by the caller (it still holds an old value).
  CScriptOperand& PushSlot() {
    if (m_count == m_capacity) Grow();
    return m_data[m_count++];
  }
  void Push(const CScriptOperand& v) { PushSlot() = v; }
  void Pop(uint32_t n = 1) { m_count = n > m_count ? 0 : m_count - n; }
  void Clear() { m_count = 0; }
  void Release() {
    m_count = 0;
    std::vector<CScriptOperand>().swap(m_slots);
    m_data = nullptr;
    m_capacity = 0;
  }

 private:
  // More slots (kept out of line: the push itself stays small).
  void Grow();

  std::vector<CScriptOperand> m_slots;
  CScriptOperand* m_data = nullptr;  // m_slots' storage
  uint32_t m_capacity = 0;           // m_slots' size
  uint32_t m_count = 0;
};

// The arguments of a native command: pointers to the top `count` stack entries, [0] the
// deepest. They stay on the stack during the command; the command reads, never removes them.
struct SCRIPT_ARGS {
  CScriptOperand* const* items = nullptr;
  uint32_t count = 0;
  CScriptOperand& operator[](uint32_t i) const { return *items[i]; }
};

// The machine's way out. Unset entries behave as: commands and messages continue, a frame's
// end answers whether it ran the end instruction, start and label events do nothing.
struct SCRIPT_HOOKS {
  bool (*ExecFunction)(uint32_t group, const SCRIPT_ARGS& args, float dt) = nullptr;
  bool (*ShowMessageText)(const char* text) = nullptr;
  void (*ScriptStart)(const char* name, const char* label) = nullptr;
  bool (*ScriptEnd)(const char* name, bool finished) = nullptr;
  void (*ScriptLabelReached)(const char* label, uint32_t offset) = nullptr;
};
// Installs the hooks (copied); null restores the defaults.
void SetScriptHooks(const SCRIPT_HOOKS* hooks);

// The machine's state, for the state block and for tests.
struct SCRIPT_MACHINE {
  uint32_t globalCount = 0;
  std::vector<uint32_t> variables;
  std::vector<uint32_t> initialGlobals;
  std::vector<CScriptFrame*> frames;  // oldest first; back() runs
  CScriptValueStack stack;
  bool rerun = false;
  // Counts the times the whole machine was reset, so that an instruction whose native command
  // reset it (restart, game load) finishes without touching the released frame and stack.
  uint32_t generation = 0;
  // Frames run on their files' decoded steps; false runs every instruction on the bytes (the
  // tests compare the two).
  bool decode = true;
};
SCRIPT_MACHINE& ScriptMachine();

// Variables. An index at or beyond the table's size grows the table to index + 1 (logged);
// an index at or beyond SCRIPT_VARIABLE_LIMIT is logged and refused (reads give 0).
uint32_t GetVar(uint32_t index);
void SetVar(uint32_t index, uint32_t value);

// Starts the file at path `name` at `label` (null or empty: the start) in a new top frame.
bool Load(const char* name, const char* label);
// Loads the global script once at start-up: fixes the global count and keeps the initial
// global values; its code never runs.
bool LoadGlobal(const char* name);
// Moves the top frame to a label of its own file; SCRIPT_NO_POSITION when no frame runs or
// the label is missing (the frame then stays where it was).
uint32_t Branch(const char* label);
// Runs the top frame until an instruction yields; always false.
bool RunScript(float dt);
// Globals back to their initial values, every frame released, empty stack, re-run cleared.
void ResetScript();
void ResetGlobals();
bool IsScriptIdle();
uint32_t GetScriptDepth();
const char* GetScriptFileName();
// The file-name part of a script path: no folder, no extension, read character by character
// (the second byte of a Shift-JIS character may be a backslash).
std::string Script_BareName(const char* path);
// Asks that the native command now running be executed again, with the same arguments, at the
// next RunScript.
void RequestRerun();
// Binds `frame` to the file `name` (shared with a running frame of the same file) at `label`
// and pushes it as the new top.
bool LoadCode(CScriptFrame* frame, const char* name, const char* label);
// Releases everything, the global count and the initial globals included (program end).
void ShutdownScript();

// ---- Services of the machine to the script files and the state block ----

// One log line "scrMain:error: <text> "<name>"".
void Script_Error(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One log line "scrMain:error: <text>" without a file name.
void Script_ErrorNoName(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Takes over the globals of a loaded file (the first file with globals fixes the count).
bool Script_AdoptGlobals(uint32_t globalBytes, const std::vector<uint32_t>& globals, const char* name);
void Script_AppendLocals(const std::vector<uint32_t>& locals);
bool Script_RemoveLocals(uint32_t firstLocal, uint32_t count, const char* name);
void Script_LabelReached(const char* label, uint32_t offset);
// Releases one frame: its file loses a reference and its file's local count leaves the end of
// the table.
void Script_ReleaseFrame(CScriptFrame* frame);
