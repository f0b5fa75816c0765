#include "script/script_machine.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/log.h"
#include "platform/win32/mbcs.h"
#include "script/script_file.h"

namespace {

SCRIPT_MACHINE g_machine;
SCRIPT_HOOKS g_hooks;
// Native-command argument pointers, reused from call to call.
std::vector<CScriptOperand*> g_args;
// The ended file's name, kept across the release of its file for the end hook.
std::string g_endedName;

const char* const kModule = "scrMain";
const char* const kKind = "error";

bool CallScriptEnd(const char* name, bool finished) {
  return g_hooks.ScriptEnd ? g_hooks.ScriptEnd(name, finished) : finished;
}

// The path that instructions 9 and 10 load: "*" or empty is the running file itself; any other
// name takes the running file's drive and folder before it and its extension after it. The
// separators are found character by character, so that a trail byte 0x5C of a double-byte
// character is not taken for a backslash.
std::string CompleteFileName(const std::string& running, const char* name) {
  if (!name[0] || std::strcmp(name, "*") == 0) return running;
  size_t lastSep = std::string::npos, lastDot = std::string::npos;
  for (size_t i = 0; i < running.size();) {
    const unsigned char c = (unsigned char)running[i];
    if (IsDBCSLeadByte(c) && i + 1 < running.size()) {
      i += 2;
      continue;
    }
    if (c == '\\' || c == '/') {
      lastSep = i;
      lastDot = std::string::npos;
    } else if (c == '.') {
      lastDot = i;
    }
    ++i;
  }
  std::string path = lastSep == std::string::npos ? std::string() : running.substr(0, lastSep + 1);
  path += name;
  if (lastDot != std::string::npos) path += running.substr(lastDot);
  return path;
}

}  // namespace

SCRIPT_MACHINE& ScriptMachine() { return g_machine; }

void CScriptValueStack::Grow() {
  m_slots.resize(m_slots.size() * 2 + 16);
  m_data = m_slots.data();
  m_capacity = (uint32_t)m_slots.size();
}

void SetScriptHooks(const SCRIPT_HOOKS* hooks) { g_hooks = hooks ? *hooks : SCRIPT_HOOKS(); }

void Script_Error(const char* name, const char* format, ...) {
  char text[768];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  WriteLog("%s:%s: %s \"%s\"", kModule, kKind, text, name ? name : "");
}

void Script_ErrorNoName(const char* format, ...) {
  char text[768];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  WriteLog("%s:%s: %s", kModule, kKind, text);
}

void Script_LabelReached(const char* label, uint32_t offset) {
  if (g_hooks.ScriptLabelReached) g_hooks.ScriptLabelReached(label, offset);
}

// ---------------------------------------------------------------------------------------------
// Variables

uint32_t GetVar(uint32_t index) {
  std::vector<uint32_t>& vars = g_machine.variables;
  if (index < vars.size()) return vars[index];
  if (index >= SCRIPT_VARIABLE_LIMIT) {
    Script_ErrorNoName("GetVar: index(%d) limit(%d)", (int)index, (int)SCRIPT_VARIABLE_LIMIT);
    return 0;
  }
  Script_ErrorNoName("GetVar: index(%d)", (int)index);
  vars.resize((size_t)index + 1, 0);
  return 0;
}

void SetVar(uint32_t index, uint32_t value) {
  std::vector<uint32_t>& vars = g_machine.variables;
  if (index >= vars.size()) {
    if (index >= SCRIPT_VARIABLE_LIMIT) {
      Script_ErrorNoName("SetVar: index(%d) limit(%d)", (int)index, (int)SCRIPT_VARIABLE_LIMIT);
      return;
    }
    Script_ErrorNoName("SetVar: index(%d)", (int)index);
    vars.resize((size_t)index + 1, 0);
  }
  vars[index] = value;
}

bool Script_AdoptGlobals(uint32_t globalBytes, const std::vector<uint32_t>& globals, const char* name) {
  SCRIPT_MACHINE& m = g_machine;
  if (m.globalCount != 0) {
    if (globalBytes != 0) Script_Error(name, "conflicting-global-data");
    return true;
  }
  const uint32_t count = (uint32_t)globals.size();
  if (count == 0) return true;
  if ((size_t)count + m.variables.size() > SCRIPT_VARIABLE_LIMIT) {
    Script_Error(name, "JumpFile: out-of-memory");
    return false;
  }
  m.globalCount = count;
  if (m.variables.empty()) {
    m.variables = globals;
    return true;
  }
  // Variables that exist already (locals of running frames, entries grown by GetVar) move up
  // behind the new globals.
  for (CScriptFrame* f : m.frames) f->firstLocal += count;
  m.variables.insert(m.variables.begin(), globals.begin(), globals.end());
  return true;
}

void Script_AppendLocals(const std::vector<uint32_t>& locals) {
  g_machine.variables.insert(g_machine.variables.end(), locals.begin(), locals.end());
}

// A frame's locals leave the table: the last `count` entries, whichever frame is released.
// The globals are never taken: at most the entries above the global count can go (a file with
// more locals than there are globals still gives all of them back). Only the frame that jumps
// to another file passes its own first local index: the new frame's block already stands
// behind it, so the jumping frame's block is cut out where it stands and the new frame's
// locals keep their values and move down to its first local index.
bool Script_RemoveLocals(uint32_t firstLocal, uint32_t count, const char* name) {
  if (count == 0) return true;
  SCRIPT_MACHINE& m = g_machine;
  const uint32_t size = (uint32_t)m.variables.size();
  const uint32_t above = size > m.globalCount ? size - m.globalCount : 0;
  const uint32_t n = std::min(count, above);
  if (n != count) {
    Script_Error(name, "SubLocal(%d != %d)", (int)n, (int)count);
    return false;
  }
  if (firstLocal != 0xFFFFFFFFu && firstLocal >= m.globalCount && firstLocal <= size - count &&
      firstLocal + count != size) {
    m.variables.erase(m.variables.begin() + firstLocal, m.variables.begin() + firstLocal + count);
    for (CScriptFrame* f : m.frames)
      if (f->firstLocal != 0xFFFFFFFFu && f->firstLocal > firstLocal) f->firstLocal -= count;
    return true;
  }
  m.variables.resize(size - count);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Frames

namespace {

void ReleaseFrame(CScriptFrame* frame, bool cutOwnLocals) {
  if (!frame) return;
  std::vector<CScriptFrame*>& frames = g_machine.frames;
  auto it = std::find(frames.begin(), frames.end(), frame);
  if (it != frames.end()) {
    frames.erase(it);
    if (frame->file) frame->file->Release(cutOwnLocals ? frame->firstLocal : SCRIPT_NO_POSITION);
    frame->file = nullptr;
  }
  delete frame;
}

}  // namespace

void Script_ReleaseFrame(CScriptFrame* frame) { ReleaseFrame(frame, false); }

bool CScriptFrame::Run(float dt) {
  if (!file) {
    Script_ReleaseFrame(this);
    return false;
  }
  return file->Execute(this, dt);
}

bool LoadCode(CScriptFrame* frame, const char* name, const char* label) {
  SCRIPT_MACHINE& m = g_machine;
  if (!frame) return false;
  if (!name) name = "";
  CScriptFile* file = nullptr;
  uint32_t position = SCRIPT_NO_POSITION;
  bool shared = false;
  for (CScriptFrame* f : m.frames) {
    if (f->file && _mbsicmp(reinterpret_cast<const unsigned char*>(f->file->GetName().c_str()),
                            reinterpret_cast<const unsigned char*>(name)) == 0) {
      position = f->file->FindLabel(label);
      if (position == SCRIPT_NO_POSITION) return false;
      file = f->file;
      shared = true;
      break;
    }
  }
  if (!file) {
    file = new (std::nothrow) CScriptFile;
    if (!file) {
      Script_Error(name, "LoadCode: out-of-memory");
      return false;
    }
    position = file->JumpFile(name, label);
    if (position == SCRIPT_NO_POSITION) {
      delete file;
      return false;
    }
  }
  if ((size_t)m.variables.size() + file->GetLocalCount() > SCRIPT_VARIABLE_LIMIT) {
    Script_Error(name, "LoadCode: out-of-memory");
    if (!shared) delete file;
    return false;
  }
  if (shared) file->AddRef();
  frame->file = file;
  frame->position = position;
  frame->firstLocal = (uint32_t)m.variables.size();
  file->AddLocal();
  m.frames.push_back(frame);
  return true;
}

bool Load(const char* name, const char* label) {
  if (!name) name = "";
  CScriptFrame* frame = new (std::nothrow) CScriptFrame;
  if (!frame) {
    Script_Error(name, "Load: out-of-memory");
    return false;
  }
  if (!LoadCode(frame, name, label)) {
    Script_ReleaseFrame(frame);
    return false;
  }
  if (g_hooks.ScriptStart) g_hooks.ScriptStart(name, label);
  return true;
}

bool LoadGlobal(const char* name) {
  if (!name) name = "";
  CScriptFrame* frame = new (std::nothrow) CScriptFrame;
  if (!frame) {
    Script_Error(name, "LoadGlobal: out-of-memory");
    return false;
  }
  const bool ok = LoadCode(frame, name, nullptr);
  Script_ReleaseFrame(frame);
  if (ok) g_machine.initialGlobals = g_machine.variables;
  return ok;
}

uint32_t Branch(const char* label) {
  SCRIPT_MACHINE& m = g_machine;
  if (m.frames.empty() || !m.frames.back()->file) return SCRIPT_NO_POSITION;
  CScriptFrame* top = m.frames.back();
  const uint32_t p = top->file->FindLabel(label);
  if (p != SCRIPT_NO_POSITION) top->position = p;
  return p;
}

bool RunScript(float dt) {
  SCRIPT_MACHINE& m = g_machine;
  while (!m.frames.empty()) {
    if (!m.frames.back()->Run(dt)) break;
  }
  return false;
}

void ResetGlobals() {
  SCRIPT_MACHINE& m = g_machine;
  const size_t n = std::min({m.variables.size(), m.initialGlobals.size(), (size_t)m.globalCount});
  std::copy(m.initialGlobals.begin(), m.initialGlobals.begin() + n, m.variables.begin());
}

void ResetScript() {
  SCRIPT_MACHINE& m = g_machine;
  ResetGlobals();
  while (!m.frames.empty()) Script_ReleaseFrame(m.frames.back());
  m.stack.Clear();
  m.rerun = false;
  ++m.generation;
}

void ShutdownScript() {
  SCRIPT_MACHINE& m = g_machine;
  ResetScript();
  m.stack.Release();
  m.globalCount = 0;
  std::vector<uint32_t>().swap(m.variables);
  std::vector<uint32_t>().swap(m.initialGlobals);
  std::vector<CScriptOperand*>().swap(g_args);
  std::string().swap(g_endedName);
}

bool IsScriptIdle() { return g_machine.frames.empty(); }
uint32_t GetScriptDepth() { return (uint32_t)g_machine.frames.size(); }
const char* GetScriptFileName() {
  if (g_machine.frames.empty() || !g_machine.frames.back()->file) return nullptr;
  return g_machine.frames.back()->file->GetName().c_str();
}
std::string Script_BareName(const char* path) {
  const char* start = path;
  const char* dot = nullptr;
  for (const char* p = path; *p; p = CharNextA(p)) {
    if (*p == '\\' || *p == '/') {
      start = p + 1;
      dot = nullptr;
    } else if (*p == '.') {
      dot = p;
    }
  }
  return dot ? std::string(start, dot) : std::string(start);
}
void RequestRerun() { g_machine.rerun = true; }

// ---------------------------------------------------------------------------------------------
// The byte interpreter
//
// Every failing instruction logs its line and leaves the frame positioned after the whole
// instruction (its operands included), so that the next run never decodes operand bytes as
// opcodes. An instruction whose operands run past the end of the code is logged as
// "truncated" and moves the frame to the end of its code.

CScriptFile::StepResult CScriptFile::Step(CScriptFrame* frame, float dt) {
  SCRIPT_MACHINE& m = g_machine;
  CScriptValueStack& stack = m.stack;
  const char* name = m_name.c_str();
  const uint8_t* const code = m_code.data();
  const uint32_t size = (uint32_t)m_code.size();
  auto u32At = [code](uint32_t at) {
    uint32_t v;
    std::memcpy(&v, code + at, 4);
    return v;
  };
  // Length of the NUL-terminated text at `at` including its NUL; 0 when it is not terminated
  // inside the code.
  auto textLength = [code, size](uint32_t at) -> uint32_t {
    if (at >= size) return 0;
    const void* nul = std::memchr(code + at, 0, size - at);
    return nul ? (uint32_t)(static_cast<const uint8_t*>(nul) - (code + at)) + 1 : 0;
  };

  const uint32_t at = frame->position;
  const uint32_t P = m_codeBase + at;
  const uint8_t opcode = code[at];
  const uint32_t left = size - at - 1;  // bytes after the opcode

  // The operand length of fixed-size instructions, checked before anything runs.
  uint32_t need = 0;
  switch (opcode) {
    case 0: need = 1; break;
    case 2: need = (left >= 1 && code[at + 1] == SCRIPT_OP_CAST) ? 2 : 1; break;
    case 4: case 5: case 6: case 7: need = 4; break;
    case 12: need = 5; break;
    default: break;
  }
  if (left < need) {
    Script_Error(name, "truncated(%d) [%08X]", opcode, P);
    frame->position = size;
    return STEP_FALSE;
  }

  switch (opcode) {
    case 0: {  // push
      const uint8_t kind = code[at + 1];
      uint32_t next = at + 2;
      if (kind == 6 || kind == 9 || kind == 11 || kind == 12) {
        if (size - next < 4) {
          Script_Error(name, "truncated(%d) [%08X]", opcode, P);
          frame->position = size;
          return STEP_FALSE;
        }
        const uint32_t v = u32At(next);
        next += 4;
        CScriptOperand& slot = stack.PushSlot();
        if (kind == 6) slot.Set(SCRIPT_TAG_S32, v);
        else if (kind == 9) slot.Set(SCRIPT_TAG_FLOAT, v);
        else if (kind == 11) slot.Set(SCRIPT_TAG_VARIABLE, v);
        else slot.Set(SCRIPT_TAG_VARIABLE, v + frame->firstLocal);
      } else if (kind == 10) {
        const uint32_t len = textLength(next);
        if (!len) {
          Script_Error(name, "truncated(%d) [%08X]", opcode, P);
          frame->position = size;
          return STEP_FALSE;
        }
        CScriptOperand& slot = stack.PushSlot();
        slot.SetText(reinterpret_cast<const char*>(code + next));
        slot.operandClass = SCRIPT_CLASS_INTEGER;
        next += len;
      } else {
        // No operand layout is defined for other kinds: the instruction ends at its kind byte.
        Script_Error(name, "push(%d) [%08X]", kind, P + 1);
        frame->position = next;
        return STEP_FALSE;
      }
      frame->position = next;
      break;
    }

    case 1:  // pop
      frame->position = at + 1;
      if (stack.Empty()) {
        Script_Error(name, "pop [%08X]", P + 1);
        return STEP_FALSE;
      }
      stack.Pop();
      break;

    case 2: {  // operator
      const uint8_t op = code[at + 1];
      frame->position = at + 1 + need;
      if (stack.Empty()) {
        Script_Error(name, "ope(1:%d) [%08X]", op, P);
        return STEP_FALSE;
      }
      CScriptOperand& y = stack.Top();
      if (op < SCRIPT_OP_CAST) {
        y = CScriptOperand::Unary(op, y);
        break;
      }
      if (op == SCRIPT_OP_CAST) {
        const uint8_t kind = code[at + 2];
        if (kind < SCRIPT_TAG_BOOL || kind > SCRIPT_TAG_FLOAT) {
          Script_Error(name, "ope(cast:%d) [%08X]", kind, P + 2);
          stack.Pop();
          return STEP_FALSE;
        }
        y = y.Cast(kind);
        break;
      }
      if (stack.Size() < 2) {
        Script_Error(name, "ope(2:%d) [%08X]", op, P + 1);
        stack.Pop();
        return STEP_FALSE;
      }
      CScriptOperand& x = stack.At(stack.Size() - 2);
      if (op <= SCRIPT_OP_OR) {
        x = CScriptOperand::Binary(op, x, y);
      } else if (op == SCRIPT_OP_ASSIGN) {
        x = CScriptOperand::Assign(y, x);
      } else if (op > SCRIPT_OP_ASSIGN && op <= SCRIPT_OP_XOR_ASSIGN) {
        x = CScriptOperand::CompoundAssign(op, y, x);
      } else {
        Script_Error(name, "ope(Y ?(%d) X) [%08X]", op, P + 1);
        stack.Pop(2);
        return STEP_FALSE;
      }
      stack.Pop();
      break;
    }

    case 3: {  // end
      g_endedName.assign(m_name);
      Script_ReleaseFrame(frame);  // may destroy this file
      return CallScriptEnd(g_endedName.c_str(), true) ? STEP_TRUE : STEP_FALSE;
    }

    case 4: {  // jump
      const uint32_t index = u32At(at + 1);
      frame->position = at + 5;
      if (index >= m_positions.size()) {
        Script_Error(name, "jump(%d) [%08X]", (int)index, P + 1);
        return STEP_FALSE;
      }
      frame->position = m_positions[index];
      break;
    }

    case 5:    // jump if false
    case 6: {  // jump if true
      const bool ifTrue = opcode == 6;
      const uint32_t index = u32At(at + 1);
      frame->position = at + 5;
      if (stack.Empty()) {
        Script_Error(name, ifTrue ? "tjump [%08X]" : "fjump [%08X]", P);
        return STEP_FALSE;
      }
      CScriptOperand& top = stack.Top();
      const bool nonZero = top.GetInt() != 0;
      if (nonZero == ifTrue) {
        if (index >= m_positions.size()) {
          Script_Error(name, ifTrue ? "tjump(%d) [%08X]" : "fjump(%d) [%08X]", (int)index, P + 1);
          return STEP_FALSE;
        }
        frame->position = m_positions[index];
        top.Set(SCRIPT_TAG_BOOL, ifTrue ? 1 : 0);
      } else {
        stack.Pop();
      }
      break;
    }

    case 7: {  // case jump
      const uint32_t index = u32At(at + 1);
      frame->position = at + 5;
      if (stack.Size() < 2) {
        Script_Error(name, "ejump [%08X]", P);
        return STEP_FALSE;
      }
      const CScriptOperand& y = stack.Top();
      const CScriptOperand& x = stack.At(stack.Size() - 2);
      if (CScriptOperand::Binary(SCRIPT_OP_EQUAL, x, y).GetBool()) {
        stack.Pop(2);
        if (index >= m_positions.size()) {
          Script_Error(name, "ejump(%d) [%08X]", (int)index, P + 1);
          return STEP_FALSE;
        }
        frame->position = m_positions[index];
      } else {
        stack.Pop();  // the switch value stays for the next case
      }
      break;
    }

    case 8: {  // go to label
      const uint32_t len = textLength(at + 1);
      if (!len) {
        Script_Error(name, "truncated(%d) [%08X]", opcode, P);
        frame->position = size;
        return STEP_FALSE;
      }
      const uint32_t generation = m.generation;
      frame->position = FindLabel(reinterpret_cast<const char*>(code + at + 1));
      if (m.generation != generation) return STEP_FALSE;
      break;
    }

    case 9:     // jump to file
    case 10: {  // call file
      const uint32_t nameLen = textLength(at + 1);
      const uint32_t labelLen = nameLen ? textLength(at + 1 + nameLen) : 0;
      if (!labelLen) {
        Script_Error(name, "truncated(%d) [%08X]", opcode, P);
        frame->position = size;
        return STEP_FALSE;
      }
      frame->position = at + 1 + nameLen + labelLen;
      const std::string path = CompleteFileName(m_name, reinterpret_cast<const char*>(code + at + 1));
      const std::string label(reinterpret_cast<const char*>(code + at + 1 + nameLen));
      const uint32_t generation = m.generation;
      const bool loaded = Load(path.c_str(), label.c_str());
      if (opcode == 9 && loaded && m.generation == generation) ReleaseFrame(frame, true);
      return STEP_TRUE;
    }

    case 11: {  // message
      const uint32_t len = textLength(at + 1);
      if (!len) {
        Script_Error(name, "truncated(%d) [%08X]", opcode, P);
        frame->position = size;
        return STEP_FALSE;
      }
      frame->position = at + 1 + len;
      const char* text = reinterpret_cast<const char*>(code + at + 1);
      return !g_hooks.ShowMessageText || g_hooks.ShowMessageText(text) ? STEP_TRUE : STEP_FALSE;
    }

    case 12: {  // native command
      const uint32_t group = u32At(at + 1);
      const uint32_t n = code[at + 5];
      frame->position = at + 6;
      const uint32_t depth = stack.Size();
      if (depth < n) {
        Script_Error(name, "arg(%d) stack(-%d) [%08X]", (int)n, (int)(n - depth - 1), P + 6);
        return STEP_FALSE;
      }
      if (g_args.size() < n) g_args.resize(256);
      for (uint32_t i = 0; i < n; ++i) g_args[i] = &stack.At(depth - n + i);
      SCRIPT_ARGS args;
      args.items = g_args.data();
      args.count = n;
      m.rerun = false;
      const uint32_t generation = m.generation;
      const bool result = g_hooks.ExecFunction ? g_hooks.ExecFunction(group, args, dt) : true;
      // A command that reset the machine (restart, game load) took this frame and the stack
      // with it: the instruction is over.
      if (m.generation != generation) return result ? STEP_TRUE : STEP_FALSE;
      if (m.rerun) {
        frame->position = at;
      } else {
        stack.Pop(n);
        stack.PushSlot().Set(SCRIPT_TAG_NONE, SCRIPT_PAYLOAD_EMPTY);
      }
      return result ? STEP_TRUE : STEP_FALSE;
    }

    default:
      frame->position = at + 1;
      Script_Error(name, "code(%d) [%08X]", opcode, P);
      return STEP_FALSE;
  }
  return STEP_CONTINUE;
}

bool CScriptFile::FinishCode(CScriptFrame* frame) {
  CScriptValueStack& stack = g_machine.stack;
  // The code has run out (also after a go-to label that was not found).
  if (stack.Empty()) {
    g_endedName.assign(m_name);
    Script_ReleaseFrame(frame);
    return CallScriptEnd(g_endedName.c_str(), false);
  }
  Script_Error(m_name.c_str(), "finish: stack(%d) [%08X]", (int)stack.Size(), m_codeBase + frame->position);
  Script_ReleaseFrame(frame);
  return false;
}

bool CScriptFile::ExecuteBytes(CScriptFrame* frame, float dt) {
  while (frame->position < m_code.size()) {
    const StepResult r = Step(frame, dt);
    if (r != STEP_CONTINUE) return r == STEP_TRUE;
  }
  return FinishCode(frame);
}

// ---------------------------------------------------------------------------------------------
// The interpreter of decoded steps
//
// It keeps the frame's position only in the index of the current step and writes the byte
// offset back before anything can see it: before an instruction runs on the bytes (native
// commands, messages, labels, files and every failure run there) and before the frame ends.
// A fused step whose operands are not what its quick form expects (a none, a float, a text,
// too few values on the stack) runs its instructions on the bytes one by one instead, so
// every result and every line is the one the bytes give.

namespace {

inline void SetSlot(CScriptOperand& slot, uint32_t tag, uint32_t payload, uint32_t operandClass) {
  slot.tag = tag;
  slot.payload = payload;
  slot.operandClass = operandClass;
  slot.text.clear();
}

// An integer binary operator's result as a stack value: a bool for the comparisons, an int
// otherwise.
inline void SetIntegerResult(CScriptOperand& slot, uint8_t op, uint32_t r) {
  SetSlot(slot, op >= SCRIPT_OP_LESS && op <= SCRIPT_OP_NOT_EQUAL ? SCRIPT_TAG_BOOL : SCRIPT_TAG_INT, r,
          SCRIPT_CLASS_INTEGER);
}

// The operand that a push of an integer constant or a variable makes.
inline void SetSourceOperand(CScriptOperand& slot, uint8_t source, uint32_t value, const CScriptFrame* frame) {
  if (source == SCRIPT_SOURCE_INT)
    SetSlot(slot, SCRIPT_TAG_S32, value, SCRIPT_CLASS_INTEGER);
  else
    SetSlot(slot, SCRIPT_TAG_VARIABLE, source == SCRIPT_SOURCE_LOCAL ? value + frame->firstLocal : value,
            SCRIPT_CLASS_VARIABLE);
}

}  // namespace

// The binary operators in the order of their numbers 9 to 24, the comparisons 16 to 21, and the
// compound assignments 29 to 38 by the binary operator each applies.
#define SCRIPT_BINARY_OPS(X) \
  X(MUL) X(DIV) X(REM) X(ADD) X(SUB) X(SHL) X(SHR) X(LESS) X(GREATER) X(LESS_EQUAL) X(GREATER_EQUAL) X(EQUAL) \
  X(NOT_EQUAL) X(AND) X(XOR) X(OR)
#define SCRIPT_COMPARE_OPS(X) X(LESS) X(GREATER) X(LESS_EQUAL) X(GREATER_EQUAL) X(EQUAL) X(NOT_EQUAL)
#define SCRIPT_COMPOUND_OPS(X) X(MUL) X(DIV) X(REM) X(ADD) X(SUB) X(SHL) X(SHR) X(AND) X(OR) X(XOR)

bool CScriptFile::Execute(CScriptFrame* frame, float dt) {
  if (frame->position == SCRIPT_NO_POSITION) {
    Script_Error(m_name.c_str(), "invalid-position");
    Script_ReleaseFrame(frame);
    return false;
  }
  const uint8_t* const code = m_code.data();
  const uint32_t size = (uint32_t)m_code.size();
  if (frame->position >= size) return FinishCode(frame);
  if (!g_machine.decode) return ExecuteBytes(frame, dt);
  const int32_t first = m_decoded.StepAt(code, size, m_positions, frame->position);
  if (first < 0) return ExecuteBytes(frame, dt);
  SCRIPT_STEP* steps = m_decoded.Steps();
  const SCRIPT_CHAIN_LINK* links = m_decoded.Links();
  const SCRIPT_STEP* s = steps + first;
  CScriptValueStack& stack = g_machine.stack;

  // The variable table's words and size, read again after anything that may have grown it.
  // The helpers are forced inline: the interpreter is one large function, which the compiler
  // would otherwise leave them outside of.
#define SCRIPT_INLINE __attribute__((always_inline))
  uint32_t* vars;
  uint32_t varCount;
  auto reloadVars = [&]() SCRIPT_INLINE {
    vars = g_machine.variables.data();
    varCount = (uint32_t)g_machine.variables.size();
  };
  reloadVars();
  auto readVar = [&](uint32_t index) SCRIPT_INLINE -> uint32_t {
    if (index < varCount) return vars[index];
    const uint32_t v = GetVar(index);
    reloadVars();
    return v;
  };
  auto writeVar = [&](uint32_t index, uint32_t value) SCRIPT_INLINE {
    if (index < varCount) {
      vars[index] = value;
      return;
    }
    SetVar(index, value);
    reloadVars();
  };
  auto variableIndex = [frame](uint8_t source, uint32_t value) SCRIPT_INLINE {
    return source == SCRIPT_SOURCE_LOCAL ? value + frame->firstLocal : value;
  };
  // An integer constant or a variable read as a signed integer.
  auto readNumber = [&](uint8_t source, uint32_t value) SCRIPT_INLINE -> int32_t {
    return source == SCRIPT_SOURCE_INT ? (int32_t)value : (int32_t)readVar(variableIndex(source, value));
  };
  // An operand that may be a variable reference read as a signed integer.
  auto readInteger = [&](const CScriptOperand& o) SCRIPT_INLINE -> int32_t {
    return o.operandClass == SCRIPT_CLASS_VARIABLE ? (int32_t)readVar(o.payload) : (int32_t)o.payload;
  };
  // A chain's value: its first operand, then each link's operator with the link's operand, in
  // the order the bytes read them.
  auto chainValue = [&](const SCRIPT_STEP* c) SCRIPT_INLINE -> uint32_t {
    uint32_t v = (uint32_t)readNumber(c->srcA, c->a);
    for (const SCRIPT_CHAIN_LINK *l = links + c->b, *e = l + c->op; l != e; ++l)
      v = ScriptIntegerBinary(l->op, (int32_t)v, readNumber(l->source, l->value));
    return v;
  };
  // The operator that gives a chain's value (a comparison makes a bool).
  auto chainLastOp = [&](const SCRIPT_STEP* c) SCRIPT_INLINE -> uint8_t { return links[c->b + c->op - 1].op; };

#define SCRIPT_LABEL_ADDRESS(NAME) &&binary_##NAME,
#define SCRIPT_PUSH2_ADDRESS(NAME) &&push2_##NAME,
#define SCRIPT_PUSH1_ADDRESS(NAME) &&push1_##NAME,
#define SCRIPT_COMPARE_ADDRESS(NAME) &&compare_false_##NAME, &&compare_true_##NAME,
#define SCRIPT_COMPOUND_ADDRESS(NAME) &&compound_##NAME,
#define SCRIPT_CHAIN_COMPOUND_ADDRESS(NAME) &&chain_compound_##NAME,
  static const void* const kHandlers[] = {
      &&bytes, &&end_of_code, &&link, &&push_int, &&push_float, &&push_text, &&push_global, &&push_local, &&pop,
      &&unary, &&cast, &&assign, &&compound, &&jump, &&jump_false, &&jump_true, &&assign_pop, &&increment_pop,
      SCRIPT_BINARY_OPS(SCRIPT_LABEL_ADDRESS) SCRIPT_BINARY_OPS(SCRIPT_PUSH2_ADDRESS)
      SCRIPT_BINARY_OPS(SCRIPT_PUSH1_ADDRESS) SCRIPT_COMPARE_OPS(SCRIPT_COMPARE_ADDRESS)
      SCRIPT_COMPOUND_OPS(SCRIPT_COMPOUND_ADDRESS) &&chain_push, &&chain_jump_false, &&chain_jump_true,
      &&chain_assign_pop, SCRIPT_COMPOUND_OPS(SCRIPT_CHAIN_COMPOUND_ADDRESS)};
  static_assert(sizeof kHandlers / sizeof kHandlers[0] == SCRIPT_STEP_KIND_COUNT);

#define DISPATCH() goto* kHandlers[s->kind]
#define NEXT() \
  do {         \
    ++s;       \
    DISPATCH(); \
  } while (0)

  DISPATCH();

push_int:
  SetSlot(stack.PushSlot(), SCRIPT_TAG_S32, s->a, SCRIPT_CLASS_INTEGER);
  NEXT();
push_float:
  SetSlot(stack.PushSlot(), SCRIPT_TAG_FLOAT, s->a, SCRIPT_CLASS_FLOAT);
  NEXT();
push_text: {
  CScriptOperand& slot = stack.PushSlot();
  slot.tag = SCRIPT_TAG_TEXT;
  slot.payload = SCRIPT_PAYLOAD_EMPTY;
  slot.operandClass = SCRIPT_CLASS_INTEGER;
  slot.text.assign(reinterpret_cast<const char*>(code + s->a), s->b);
  NEXT();
}
push_global:
  SetSlot(stack.PushSlot(), SCRIPT_TAG_VARIABLE, s->a, SCRIPT_CLASS_VARIABLE);
  NEXT();
push_local:
  SetSlot(stack.PushSlot(), SCRIPT_TAG_VARIABLE, s->a + frame->firstLocal, SCRIPT_CLASS_VARIABLE);
  NEXT();
pop:
  if (stack.Empty()) goto bytes;
  stack.Pop();
  NEXT();

unary:
  if (stack.Empty()) goto bytes;
  stack.Top() = CScriptOperand::Unary(s->op, stack.Top());
  reloadVars();
  NEXT();
cast:
  if (stack.Empty()) goto bytes;
  stack.Top() = stack.Top().Cast(s->op);
  reloadVars();
  NEXT();
assign:
  if (stack.Size() < 2) goto bytes;
  stack.At(stack.Size() - 2) = CScriptOperand::Assign(stack.Top(), stack.At(stack.Size() - 2));
  stack.Pop();
  reloadVars();
  NEXT();
compound:
  if (stack.Size() < 2) goto bytes;
  stack.At(stack.Size() - 2) = CScriptOperand::CompoundAssign(s->op, stack.Top(), stack.At(stack.Size() - 2));
  stack.Pop();
  reloadVars();
  NEXT();

  // Operator on the two top operands; two integers (no references) take the quick way.
#define SCRIPT_BINARY_HANDLER(NAME)                                                                \
  binary_##NAME : {                                                                                \
    if (stack.Size() < 2) goto bytes;                                                              \
    CScriptOperand& y = stack.Top();                                                               \
    CScriptOperand& x = stack.At(stack.Size() - 2);                                                \
    if (x.operandClass == SCRIPT_CLASS_INTEGER && y.operandClass == SCRIPT_CLASS_INTEGER) {        \
      SetIntegerResult(x, SCRIPT_OP_##NAME,                                                        \
                       ScriptIntegerBinary(SCRIPT_OP_##NAME, (int32_t)x.payload, (int32_t)y.payload)); \
    } else {                                                                                       \
      x = CScriptOperand::Binary(SCRIPT_OP_##NAME, x, y);                                          \
      reloadVars();                                                                                \
    }                                                                                              \
    stack.Pop();                                                                                   \
    NEXT();                                                                                        \
  }
  SCRIPT_BINARY_OPS(SCRIPT_BINARY_HANDLER)

  // push A, push B, operator: both are integers, so the integer rule always applies.
#define SCRIPT_PUSH2_HANDLER(NAME)                                            \
  push2_##NAME : {                                                            \
    const int32_t x = readNumber(s->srcA, s->a);                              \
    const int32_t y = readNumber(s->srcB, s->b);                              \
    SetIntegerResult(stack.PushSlot(), SCRIPT_OP_##NAME, ScriptIntegerBinary(SCRIPT_OP_##NAME, x, y)); \
    NEXT();                                                                   \
  }
  SCRIPT_BINARY_OPS(SCRIPT_PUSH2_HANDLER)

  // push B, operator: the top is the left operand; an integer or a reference takes the quick
  // way, anything else (none, float) the operator's own rules.
#define SCRIPT_PUSH1_HANDLER(NAME)                                                        \
  push1_##NAME : {                                                                        \
    if (stack.Empty()) goto bytes;                                                        \
    CScriptOperand& x = stack.Top();                                                      \
    if (x.operandClass == SCRIPT_CLASS_INTEGER || x.operandClass == SCRIPT_CLASS_VARIABLE) { \
      const int32_t xv = readInteger(x);                                                  \
      const int32_t yv = readNumber(s->srcB, s->b);                                       \
      SetIntegerResult(x, SCRIPT_OP_##NAME, ScriptIntegerBinary(SCRIPT_OP_##NAME, xv, yv)); \
    } else {                                                                              \
      CScriptOperand y;                                                                   \
      SetSourceOperand(y, s->srcB, s->b, frame);                                          \
      x = CScriptOperand::Binary(SCRIPT_OP_##NAME, x, y);                                 \
      reloadVars();                                                                       \
    }                                                                                     \
    NEXT();                                                                               \
  }
  SCRIPT_BINARY_OPS(SCRIPT_PUSH1_HANDLER)

  // push A, push B, comparison, jump if false / if true: a jump leaves the bool it tested.
#define SCRIPT_COMPARE_HANDLER(NAME)                                                       \
  compare_false_##NAME : {                                                                 \
    const int32_t x = readNumber(s->srcA, s->a);                                           \
    const int32_t y = readNumber(s->srcB, s->b);                                           \
    if (ScriptIntegerBinary(SCRIPT_OP_##NAME, x, y)) NEXT();                               \
    SetSlot(stack.PushSlot(), SCRIPT_TAG_BOOL, 0, SCRIPT_CLASS_INTEGER);                   \
    goto take_jump;                                                                        \
  }                                                                                        \
  compare_true_##NAME : {                                                                  \
    const int32_t x = readNumber(s->srcA, s->a);                                           \
    const int32_t y = readNumber(s->srcB, s->b);                                           \
    if (!ScriptIntegerBinary(SCRIPT_OP_##NAME, x, y)) NEXT();                              \
    SetSlot(stack.PushSlot(), SCRIPT_TAG_BOOL, 1, SCRIPT_CLASS_INTEGER);                   \
    goto take_jump;                                                                        \
  }
  SCRIPT_COMPARE_OPS(SCRIPT_COMPARE_HANDLER)

  // push variable B, compound assignment, pop: an integer or a reference value takes the
  // quick way; a float, text (by its tag) or none the assignment's own rules.
#define SCRIPT_COMPOUND_HANDLER(NAME)                                                           \
  compound_##NAME : {                                                                           \
    if (stack.Empty()) goto bytes;                                                              \
    const CScriptOperand& v = stack.Top();                                                      \
    const uint32_t t = variableIndex(s->srcB, s->b);                                            \
    if (v.operandClass == SCRIPT_CLASS_INTEGER || v.operandClass == SCRIPT_CLASS_VARIABLE) {    \
      const int32_t xv = (int32_t)readVar(t);                                                   \
      const int32_t yv = readInteger(v);                                                        \
      writeVar(t, ScriptIntegerBinary(SCRIPT_OP_##NAME, xv, yv));                               \
    } else {                                                                                    \
      CScriptOperand::CompoundAssign(SCRIPT_OP_##NAME##_ASSIGN, CScriptOperand::Variable(t), v); \
      reloadVars();                                                                             \
    }                                                                                           \
    stack.Pop();                                                                                \
    NEXT();                                                                                     \
  }
  SCRIPT_COMPOUND_OPS(SCRIPT_COMPOUND_HANDLER)

  // Chains: every operand is an integer constant or a variable, so the integer rules always
  // apply and nothing can fail.
chain_push: {
  const uint32_t v = chainValue(s);
  SetIntegerResult(stack.PushSlot(), chainLastOp(s), v);
  NEXT();
}
chain_jump_false:
  // Not taken, the tested value is dropped; taken, it stays as a bool.
  if (chainValue(s) != 0) NEXT();
  SetSlot(stack.PushSlot(), SCRIPT_TAG_BOOL, 0, SCRIPT_CLASS_INTEGER);
  goto take_jump;
chain_jump_true:
  if (chainValue(s) == 0) NEXT();
  SetSlot(stack.PushSlot(), SCRIPT_TAG_BOOL, 1, SCRIPT_CLASS_INTEGER);
  goto take_jump;
chain_assign_pop: {
  const uint32_t v = chainValue(s);
  const uint32_t t = variableIndex(s->srcB, s->targetAt);
  const uint8_t op = chainLastOp(s);
  if (op < SCRIPT_OP_LESS || op > SCRIPT_OP_NOT_EQUAL) {
    writeVar(t, v);
  } else {
    CScriptOperand value;
    SetIntegerResult(value, op, v);
    CScriptOperand::Assign(CScriptOperand::Variable(t), value);
    reloadVars();
  }
  NEXT();
}
#define SCRIPT_CHAIN_COMPOUND_HANDLER(NAME)                                  \
  chain_compound_##NAME : {                                                  \
    const int32_t yv = (int32_t)chainValue(s);                               \
    const uint32_t t = variableIndex(s->srcB, s->targetAt);                  \
    const int32_t xv = (int32_t)readVar(t);                                  \
    writeVar(t, ScriptIntegerBinary(SCRIPT_OP_##NAME, xv, yv));              \
    NEXT();                                                                  \
  }
  SCRIPT_COMPOUND_OPS(SCRIPT_CHAIN_COMPOUND_HANDLER)

assign_pop: {
  if (stack.Empty()) goto bytes;
  const CScriptOperand& v = stack.Top();
  const uint32_t t = variableIndex(s->srcB, s->b);
  if (v.tag == SCRIPT_TAG_S32 || v.tag == SCRIPT_TAG_INT || v.tag == SCRIPT_TAG_U32) {
    writeVar(t, v.payload);
  } else {
    CScriptOperand::Assign(CScriptOperand::Variable(t), v);
    reloadVars();
  }
  stack.Pop();
  NEXT();
}

increment_pop: {
  const uint32_t t = variableIndex(s->srcB, s->b);
  const uint32_t v = readVar(t);
  writeVar(t, v + s->a);
  NEXT();
}

jump_false:
jump_true: {
  if (stack.Empty()) goto bytes;
  const bool ifTrue = s->kind == SCRIPT_STEP_JUMP_TRUE;
  CScriptOperand& top = stack.Top();
  const uint32_t word = top.tag == SCRIPT_TAG_VARIABLE ? readVar(top.payload) : top.payload;
  if ((word != 0) != ifTrue) {
    stack.Pop();
    NEXT();
  }
  SetSlot(top, SCRIPT_TAG_BOOL, ifTrue ? 1 : 0, SCRIPT_CLASS_INTEGER);
  goto take_jump;
}

jump:
take_jump:
  if (s->target < 0) {
    // First time this jump is taken: find (or decode) its target's step.
    const uint32_t t = s->targetAt;
    if (t >= size) {
      frame->position = t;
      return FinishCode(frame);
    }
    const ptrdiff_t at = s - steps;
    const int32_t target = m_decoded.StepAt(code, size, m_positions, t);
    steps = m_decoded.Steps();
    links = m_decoded.Links();
    if (target < 0) {
      frame->position = t;
      return ExecuteBytes(frame, dt);
    }
    steps[at].target = target;
    s = steps + at;
  }
  s = steps + s->target;
  DISPATCH();

link:
  s = steps + s->target;
  DISPATCH();

end_of_code:
  frame->position = s->at;
  return FinishCode(frame);

bytes: {
  // The step's instructions run on the bytes, one by one, until one answers or the position
  // leaves them; then the decoded steps take over again where the bytes went on.
  const uint32_t from = s->at, to = s->next;
  frame->position = from;
  do {
    const StepResult r = Step(frame, dt);
    if (r != STEP_CONTINUE) return r == STEP_TRUE;
  } while (frame->position > from && frame->position < to);
  if (frame->position >= size) return FinishCode(frame);
  const int32_t k = m_decoded.StepAt(code, size, m_positions, frame->position);
  if (k < 0) return ExecuteBytes(frame, dt);
  steps = m_decoded.Steps();
  links = m_decoded.Links();
  s = steps + k;
  reloadVars();
  DISPATCH();
}

#undef NEXT
#undef DISPATCH
#undef SCRIPT_INLINE
}
