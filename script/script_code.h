// The decoded form of a script file's code, built once per file as the code runs: each
// instruction's operands read in advance, jump targets turned into indexes of the decoded list,
// and the sequences that compiled scripts are made of (a comparison of two variables or
// constants followed by a conditional jump; an operator on two pushed operands; a variable
// assigned, updated or stepped and the result dropped) fused into one step each.
//
// Every step remembers the byte offsets of the instructions it stands for, so that positions
// stay the file's own: the interpreter writes them back to the frame whenever it yields, calls
// out or logs. Rare and failing instructions are not decoded at all: a "bytes" step hands the
// instruction at its offset to the byte interpreter, which keeps every error line and resume
// position exactly as it is.
#pragma once
#include <cstdint>
#include <vector>

// Kinds of steps. The kinds that carry a binary operator come in runs of one kind per operator,
// so that the interpreter reaches each operator's code directly.
enum SCRIPT_STEP_KIND : uint8_t {
  SCRIPT_STEP_BYTES,        // the instructions [at, next) run one by one on the bytes
  SCRIPT_STEP_END_OF_CODE,  // the frame's code has run out at `at`
  SCRIPT_STEP_LINK,         // continue at step `target` (where a decoded run meets another)
  SCRIPT_STEP_PUSH_INT,     // push the s32 `a`
  SCRIPT_STEP_PUSH_FLOAT,   // push the float with bits `a`
  SCRIPT_STEP_PUSH_TEXT,    // push the text at code offset `a`, `b` bytes long
  SCRIPT_STEP_PUSH_GLOBAL,  // push a reference to variable `a`
  SCRIPT_STEP_PUSH_LOCAL,   // push a reference to the frame's local `a`
  SCRIPT_STEP_POP,
  SCRIPT_STEP_UNARY,     // operator `op` 0 to 7 on the top
  SCRIPT_STEP_CAST,      // cast of the top to kind `op`
  SCRIPT_STEP_ASSIGN,    // operator 28 on the two top operands
  SCRIPT_STEP_COMPOUND,  // operator `op` 29 to 38 on the two top operands
  SCRIPT_STEP_JUMP,      // jump to the byte offset `targetAt`
  SCRIPT_STEP_JUMP_FALSE,
  SCRIPT_STEP_JUMP_TRUE,
  // Fused sequences; operands (srcA, a) and (srcB, b) are integer constants or variables.
  SCRIPT_STEP_ASSIGN_POP,     // push variable B, operator 28, pop
  SCRIPT_STEP_INCREMENT_POP,  // push variable B, operator `op` 0 to 3, pop; `a` is +1 or -1
  // Runs of one kind per operator.
  SCRIPT_STEP_BINARY,                                   // + op - 9: operator on the two top operands
  SCRIPT_STEP_PUSH2_BINARY = SCRIPT_STEP_BINARY + 16,   // + op - 9: push A, push B, operator
  SCRIPT_STEP_PUSH_BINARY = SCRIPT_STEP_PUSH2_BINARY + 16,  // + op - 9: push B, operator (top op B)
  // + (op - 16) * 2 + (1 for jump if true): push A, push B, comparison, conditional jump
  SCRIPT_STEP_COMPARE_JUMP = SCRIPT_STEP_PUSH_BINARY + 16,
  SCRIPT_STEP_COMPOUND_POP = SCRIPT_STEP_COMPARE_JUMP + 12,  // + op - 29: push variable B, operator, pop
  // Chains: push A, then `op` links (push an operand, binary operator) taken from the code's
  // link list at `b`, computed on integers without the stack; then what happens to the result:
  SCRIPT_STEP_CHAIN_PUSH = SCRIPT_STEP_COMPOUND_POP + 10,  // it is pushed
  SCRIPT_STEP_CHAIN_JUMP_FALSE,                            // a conditional jump tests it
  SCRIPT_STEP_CHAIN_JUMP_TRUE,
  SCRIPT_STEP_CHAIN_ASSIGN_POP,                            // push variable (srcB, targetAt), operator 28, pop
  SCRIPT_STEP_CHAIN_COMPOUND_POP,                          // + op - 29: the same with a compound assignment
  SCRIPT_STEP_KIND_COUNT = SCRIPT_STEP_CHAIN_COMPOUND_POP + 10,
};

// Where a step's operand comes from.
enum SCRIPT_SOURCE : uint8_t {
  SCRIPT_SOURCE_INT,     // an s32 constant
  SCRIPT_SOURCE_GLOBAL,  // the variable at an absolute index
  SCRIPT_SOURCE_LOCAL,   // the variable at the frame's first local index plus an offset
};

struct SCRIPT_STEP {
  uint8_t kind = SCRIPT_STEP_BYTES;
  uint8_t op = 0;
  uint8_t srcA = 0;
  uint8_t srcB = 0;
  uint32_t at = 0;    // byte offset of the first instruction the step stands for
  uint32_t next = 0;  // byte offset behind the last one
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t targetAt = 0;  // jumps: the target's byte offset
  int32_t target = -1;    // jumps and links: the target's step, -1 until first taken
};

// One link of a chain: the value so far, binary operator `op`, then the operand.
struct SCRIPT_CHAIN_LINK {
  uint8_t op = 0;
  uint8_t source = 0;  // SCRIPT_SOURCE
  uint32_t value = 0;
};

class CScriptCode {
 public:
  // Forgets every decoded step (the code it was decoded from is about to change or go).
  void Clear();
  // The step that starts at byte offset `at` (below `size`), decoding from there when it is
  // not decoded yet. -1 when the decoded list has reached its bound; the caller then runs the
  // bytes. Decoding may move the steps: pointers from Steps() are stale afterwards.
  int32_t StepAt(const uint8_t* code, uint32_t size, const std::vector<uint32_t>& positions, uint32_t at);
  SCRIPT_STEP* Steps() { return m_steps.data(); }
  // The links of the chain steps; like the steps, they may move when code is decoded.
  const SCRIPT_CHAIN_LINK* Links() const { return m_links.data(); }

 private:
  // Decodes the instruction (or fused sequence) at `at` into `out`; false for an instruction
  // that the byte interpreter runs.
  bool Decode(const uint8_t* code, uint32_t size, const std::vector<uint32_t>& positions, uint32_t at,
              SCRIPT_STEP* out);
  // A chain from `at` when the code there holds one worth fusing (into `out`, its links
  // appended to the list); false otherwise.
  bool DecodeChain(const uint8_t* code, uint32_t size, const std::vector<uint32_t>& positions, uint32_t at,
                   SCRIPT_STEP* out);

  std::vector<int32_t> m_entry;  // per byte offset: the step starting there, or -1
  std::vector<SCRIPT_STEP> m_steps;
  std::vector<SCRIPT_CHAIN_LINK> m_links;
};
