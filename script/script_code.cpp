#include "script/script_code.h"

#include <cstring>

#include "script/script_value.h"

namespace {

// Room for a run's steps beyond one per code byte: every decoded instruction has a start
// offset of its own, so only the links and ends of runs add to the count. A list that would
// grow past this (code that is jumped into at many odd offsets) is left to the byte
// interpreter.
constexpr size_t kSpareSteps = 4096;
// The most links one chain takes; a longer expression goes on in a chain of its own.
constexpr size_t kMaxLinks = 32;

uint32_t U32At(const uint8_t* code, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, code + at, 4);
  return v;
}

// One instruction at `at`, decoded alone; false when the byte interpreter is to run it.
bool DecodeOne(const uint8_t* code, uint32_t size, const std::vector<uint32_t>& positions, uint32_t at,
               SCRIPT_STEP* s) {
  const uint32_t left = size - at - 1;  // bytes after the opcode
  *s = SCRIPT_STEP();
  s->at = at;
  switch (code[at]) {
    case 0: {  // push
      if (left < 1) return false;
      const uint8_t kind = code[at + 1];
      if (kind == 10) {
        const void* nul = std::memchr(code + at + 2, 0, left - 1);
        if (!nul) return false;
        s->kind = SCRIPT_STEP_PUSH_TEXT;
        s->a = at + 2;
        s->b = (uint32_t)(static_cast<const uint8_t*>(nul) - (code + at + 2));
        s->next = at + 2 + s->b + 1;
        return true;
      }
      if (left < 5) return false;
      switch (kind) {
        case 6: s->kind = SCRIPT_STEP_PUSH_INT; s->srcA = SCRIPT_SOURCE_INT; break;
        case 9: s->kind = SCRIPT_STEP_PUSH_FLOAT; break;
        case 11: s->kind = SCRIPT_STEP_PUSH_GLOBAL; s->srcA = SCRIPT_SOURCE_GLOBAL; break;
        case 12: s->kind = SCRIPT_STEP_PUSH_LOCAL; s->srcA = SCRIPT_SOURCE_LOCAL; break;
        default: return false;
      }
      s->a = U32At(code, at + 2);
      s->next = at + 6;
      return true;
    }
    case 1:  // pop
      s->kind = SCRIPT_STEP_POP;
      s->next = at + 1;
      return true;
    case 2: {  // operator
      if (left < 1) return false;
      const uint8_t op = code[at + 1];
      s->op = op;
      s->next = at + 2;
      if (op < SCRIPT_OP_CAST) {
        s->kind = SCRIPT_STEP_UNARY;
      } else if (op == SCRIPT_OP_CAST) {
        if (left < 2 || code[at + 2] < SCRIPT_TAG_BOOL || code[at + 2] > SCRIPT_TAG_FLOAT) return false;
        s->kind = SCRIPT_STEP_CAST;
        s->op = code[at + 2];
        s->next = at + 3;
      } else if (op <= SCRIPT_OP_OR) {
        s->kind = (uint8_t)(SCRIPT_STEP_BINARY + op - SCRIPT_OP_MUL);
      } else if (op == SCRIPT_OP_ASSIGN) {
        s->kind = SCRIPT_STEP_ASSIGN;
      } else if (op > SCRIPT_OP_ASSIGN && op <= SCRIPT_OP_XOR_ASSIGN) {
        s->kind = SCRIPT_STEP_COMPOUND;
      } else {
        return false;
      }
      return true;
    }
    case 4:    // jump
    case 5:    // jump if false
    case 6: {  // jump if true
      if (left < 4) return false;
      const uint32_t index = U32At(code, at + 1);
      if (index >= positions.size()) return false;
      s->kind = code[at] == 4 ? SCRIPT_STEP_JUMP : code[at] == 5 ? SCRIPT_STEP_JUMP_FALSE : SCRIPT_STEP_JUMP_TRUE;
      s->targetAt = positions[index];
      s->next = at + 5;
      return true;
    }
    default:
      return false;
  }
}

bool IsVariablePush(const SCRIPT_STEP& s) {
  return s.kind == SCRIPT_STEP_PUSH_GLOBAL || s.kind == SCRIPT_STEP_PUSH_LOCAL;
}
bool IsNumberPush(const SCRIPT_STEP& s) { return s.kind == SCRIPT_STEP_PUSH_INT || IsVariablePush(s); }
bool IsBinary(const SCRIPT_STEP& s) { return s.kind >= SCRIPT_STEP_BINARY && s.kind < SCRIPT_STEP_BINARY + 16; }

}  // namespace

void CScriptCode::Clear() {
  std::vector<int32_t>().swap(m_entry);
  std::vector<SCRIPT_STEP>().swap(m_steps);
  std::vector<SCRIPT_CHAIN_LINK>().swap(m_links);
}

bool CScriptCode::DecodeChain(const uint8_t* code, uint32_t size, const std::vector<uint32_t>& positions,
                              uint32_t at, SCRIPT_STEP* out) {
  SCRIPT_STEP f;
  if (!DecodeOne(code, size, positions, at, &f) || !IsNumberPush(f)) return false;
  // The links: an operand push and a binary operator each.
  const size_t mark = m_links.size();
  uint32_t p = f.next;
  while (m_links.size() - mark < kMaxLinks) {
    SCRIPT_STEP operand, op;
    if (p >= size || !DecodeOne(code, size, positions, p, &operand) || !IsNumberPush(operand)) break;
    if (operand.next >= size || !DecodeOne(code, size, positions, operand.next, &op) || !IsBinary(op)) break;
    SCRIPT_CHAIN_LINK link;
    link.op = op.op;
    link.source = operand.srcA;
    link.value = operand.a;
    m_links.push_back(link);
    p = op.next;
  }
  const size_t count = m_links.size() - mark;
  f.op = (uint8_t)count;
  f.b = (uint32_t)mark;
  f.next = p;
  f.kind = SCRIPT_STEP_CHAIN_PUSH;
  // What follows: a conditional jump, or a variable assigned or updated with the result dropped.
  SCRIPT_STEP t[3];
  if (count > 0 && p < size && DecodeOne(code, size, positions, p, &t[0])) {
    if (t[0].kind == SCRIPT_STEP_JUMP_FALSE || t[0].kind == SCRIPT_STEP_JUMP_TRUE) {
      f.kind = t[0].kind == SCRIPT_STEP_JUMP_FALSE ? SCRIPT_STEP_CHAIN_JUMP_FALSE : SCRIPT_STEP_CHAIN_JUMP_TRUE;
      f.targetAt = t[0].targetAt;
      f.next = t[0].next;
    } else if (IsVariablePush(t[0]) && t[0].next < size && DecodeOne(code, size, positions, t[0].next, &t[1]) &&
               t[1].next < size && DecodeOne(code, size, positions, t[1].next, &t[2]) &&
               t[2].kind == SCRIPT_STEP_POP) {
      if (t[1].kind == SCRIPT_STEP_ASSIGN) {
        f.kind = SCRIPT_STEP_CHAIN_ASSIGN_POP;
      } else if (t[1].kind == SCRIPT_STEP_COMPOUND) {
        f.kind = (uint8_t)(SCRIPT_STEP_CHAIN_COMPOUND_POP + t[1].op - SCRIPT_OP_MUL_ASSIGN);
      }
      if (f.kind != SCRIPT_STEP_CHAIN_PUSH) {
        f.srcB = t[0].srcA;
        f.targetAt = t[0].a;
        f.next = t[2].next;
      }
    }
  }
  // One link alone is a chain only where the two-operand forms do not fuse as much: pushed, or
  // a comparison that a conditional jump tests, it is left to them.
  const bool worth = count >= 2 || (count == 1 && f.kind != SCRIPT_STEP_CHAIN_PUSH &&
                                    !((f.kind == SCRIPT_STEP_CHAIN_JUMP_FALSE || f.kind == SCRIPT_STEP_CHAIN_JUMP_TRUE) &&
                                      m_links[mark].op >= SCRIPT_OP_LESS && m_links[mark].op <= SCRIPT_OP_NOT_EQUAL));
  if (!worth) {
    m_links.resize(mark);
    return false;
  }
  *out = f;
  return true;
}

bool CScriptCode::Decode(const uint8_t* code, uint32_t size, const std::vector<uint32_t>& positions, uint32_t at,
                         SCRIPT_STEP* out) {
  if (DecodeChain(code, size, positions, at, out)) return true;
  SCRIPT_STEP d[4];
  if (!DecodeOne(code, size, positions, at, &d[0])) return false;
  *out = d[0];
  // Up to three more instructions for the fused forms.
  int n = 1;
  while (n < 4 && d[n - 1].next < size && DecodeOne(code, size, positions, d[n - 1].next, &d[n])) ++n;

  SCRIPT_STEP f = d[0];
  if (n >= 3 && IsNumberPush(d[0]) && IsNumberPush(d[1]) && IsBinary(d[2])) {
    f.srcB = d[1].srcA;
    f.b = d[1].a;
    f.op = d[2].op;
    if (n >= 4 && d[2].op >= SCRIPT_OP_LESS && d[2].op <= SCRIPT_OP_NOT_EQUAL &&
        (d[3].kind == SCRIPT_STEP_JUMP_FALSE || d[3].kind == SCRIPT_STEP_JUMP_TRUE)) {
      f.kind = (uint8_t)(SCRIPT_STEP_COMPARE_JUMP + (d[2].op - SCRIPT_OP_LESS) * 2 +
                         (d[3].kind == SCRIPT_STEP_JUMP_TRUE ? 1 : 0));
      f.targetAt = d[3].targetAt;
      f.next = d[3].next;
    } else {
      f.kind = (uint8_t)(SCRIPT_STEP_PUSH2_BINARY + d[2].op - SCRIPT_OP_MUL);
      f.next = d[2].next;
    }
    *out = f;
    return true;
  }
  if (n >= 3 && IsVariablePush(d[0]) && d[2].kind == SCRIPT_STEP_POP) {
    const SCRIPT_STEP& o = d[1];
    uint8_t kind = 0;
    if (o.kind == SCRIPT_STEP_ASSIGN) kind = SCRIPT_STEP_ASSIGN_POP;
    else if (o.kind == SCRIPT_STEP_COMPOUND) kind = (uint8_t)(SCRIPT_STEP_COMPOUND_POP + o.op - SCRIPT_OP_MUL_ASSIGN);
    else if (o.kind == SCRIPT_STEP_UNARY && o.op <= SCRIPT_OP_PRE_DEC) kind = SCRIPT_STEP_INCREMENT_POP;
    if (kind) {
      f.kind = kind;
      f.srcB = d[0].srcA;
      f.b = d[0].a;
      f.srcA = 0;
      // The step of an increment or decrement, added to the variable's word.
      f.a = o.op == SCRIPT_OP_POST_INC || o.op == SCRIPT_OP_PRE_INC ? 1u : 0xFFFFFFFFu;
      f.op = o.op;
      f.next = d[2].next;
      *out = f;
      return true;
    }
  }
  if (n >= 2 && IsNumberPush(d[0]) && IsBinary(d[1])) {
    f.kind = (uint8_t)(SCRIPT_STEP_PUSH_BINARY + d[1].op - SCRIPT_OP_MUL);
    f.srcB = d[0].srcA;
    f.b = d[0].a;
    f.srcA = 0;
    f.a = 0;
    f.op = d[1].op;
    f.next = d[1].next;
    *out = f;
    return true;
  }
  return true;
}

int32_t CScriptCode::StepAt(const uint8_t* code, uint32_t size, const std::vector<uint32_t>& positions,
                            uint32_t at) {
  if (at >= size) return -1;
  if (m_entry.size() != size) m_entry.assign(size, -1);
  if (m_entry[at] >= 0) return m_entry[at];
  const size_t limit = (size_t)size + kSpareSteps;
  if (m_steps.size() + 2 > limit) return -1;

  // A run from `at`: decoded instructions one after another until the code ends, a decoded
  // instruction is met (linked to), or an instruction is left to the byte interpreter.
  const int32_t first = (int32_t)m_steps.size();
  uint32_t p = at;
  for (;;) {
    SCRIPT_STEP s;
    if (p >= size) {
      s.kind = SCRIPT_STEP_END_OF_CODE;
      s.at = s.next = p;
      m_steps.push_back(s);
      break;
    }
    if (m_entry[p] >= 0) {
      s.kind = SCRIPT_STEP_LINK;
      s.at = s.next = p;
      s.target = m_entry[p];
      m_steps.push_back(s);
      break;
    }
    const bool decoded = m_steps.size() + 2 <= limit && Decode(code, size, positions, p, &s);
    if (!decoded) {
      s = SCRIPT_STEP();
      s.kind = SCRIPT_STEP_BYTES;
      s.at = p;
      s.next = p + 1;  // one instruction; the interpreter finds where it goes on
    }
    m_entry[p] = (int32_t)m_steps.size();
    m_steps.push_back(s);
    if (!decoded) break;
    p = s.next;
  }
  return first;
}
