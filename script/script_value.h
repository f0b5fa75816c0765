// Tagged script values, the value-stack operands built on them, and every operator the
// script machine applies to them.
//
// A value is {tag, payload, text}. Integers of every width live sign- or zero-extended in the
// 32-bit payload, a float lives there as its bit pattern, a text keeps its characters in the
// text field (payload 0xFFFFFFFF) and a variable reference keeps the variable's index. An
// operand adds the class that the operators switch on: 0 none, 7 integer (also bool and text,
// which computes as -1), 9 float, 11 variable reference.
#pragma once
#include <climits>
#include <cstdint>
#include <string>

enum SCRIPT_VALUE_TAG : uint32_t {
  SCRIPT_TAG_NONE = 0,
  SCRIPT_TAG_BOOL = 1,
  SCRIPT_TAG_S8 = 2,
  SCRIPT_TAG_U8 = 3,
  SCRIPT_TAG_S16 = 4,
  SCRIPT_TAG_U16 = 5,
  SCRIPT_TAG_S32 = 6,
  SCRIPT_TAG_INT = 7,
  SCRIPT_TAG_U32 = 8,
  SCRIPT_TAG_FLOAT = 9,
  SCRIPT_TAG_TEXT = 10,
  SCRIPT_TAG_VARIABLE = 11,
};

enum SCRIPT_OPERAND_CLASS : uint32_t {
  SCRIPT_CLASS_NONE = 0,
  SCRIPT_CLASS_INTEGER = 7,
  SCRIPT_CLASS_FLOAT = 9,
  SCRIPT_CLASS_VARIABLE = 11,
};

// Operator bytes of the operator instruction.
enum SCRIPT_OPERATOR : uint8_t {
  SCRIPT_OP_POST_INC = 0,
  SCRIPT_OP_POST_DEC = 1,
  SCRIPT_OP_PRE_INC = 2,
  SCRIPT_OP_PRE_DEC = 3,
  SCRIPT_OP_PLUS = 4,
  SCRIPT_OP_MINUS = 5,
  SCRIPT_OP_NOT = 6,
  SCRIPT_OP_COMPLEMENT = 7,
  SCRIPT_OP_CAST = 8,
  SCRIPT_OP_MUL = 9,
  SCRIPT_OP_DIV = 10,
  SCRIPT_OP_REM = 11,
  SCRIPT_OP_ADD = 12,
  SCRIPT_OP_SUB = 13,
  SCRIPT_OP_SHL = 14,
  SCRIPT_OP_SHR = 15,
  SCRIPT_OP_LESS = 16,
  SCRIPT_OP_GREATER = 17,
  SCRIPT_OP_LESS_EQUAL = 18,
  SCRIPT_OP_GREATER_EQUAL = 19,
  SCRIPT_OP_EQUAL = 20,
  SCRIPT_OP_NOT_EQUAL = 21,
  SCRIPT_OP_AND = 22,
  SCRIPT_OP_XOR = 23,
  SCRIPT_OP_OR = 24,
  SCRIPT_OP_ASSIGN = 28,
  SCRIPT_OP_MUL_ASSIGN = 29,
  SCRIPT_OP_DIV_ASSIGN = 30,
  SCRIPT_OP_REM_ASSIGN = 31,
  SCRIPT_OP_ADD_ASSIGN = 32,
  SCRIPT_OP_SUB_ASSIGN = 33,
  SCRIPT_OP_SHL_ASSIGN = 34,
  SCRIPT_OP_SHR_ASSIGN = 35,
  SCRIPT_OP_AND_ASSIGN = 36,
  SCRIPT_OP_OR_ASSIGN = 37,
  SCRIPT_OP_XOR_ASSIGN = 38,
};

// The payload of none and text values.
constexpr uint32_t SCRIPT_PAYLOAD_EMPTY = 0xFFFFFFFFu;

// Binary operator 9 to 24 on two signed 32-bit integers: the comparisons give 0 or 1, the
// rest the result's word. Multiplication, addition and subtraction wrap; the shifts use the low
// five bits of y (the right shift copies the sign); division and remainder by zero give 0, and
// -2^31 / -1 wraps to -2^31 (remainder 0), so that no operand can stop the program.
inline uint32_t ScriptIntegerBinary(uint8_t op, int32_t x, int32_t y) {
  const uint32_t ux = (uint32_t)x, uy = (uint32_t)y;
  switch (op) {
    case SCRIPT_OP_MUL: return ux * uy;
    case SCRIPT_OP_DIV: return y == 0 ? 0u : (x == INT32_MIN && y == -1) ? ux : (uint32_t)(x / y);
    case SCRIPT_OP_REM: return (y == 0 || (x == INT32_MIN && y == -1)) ? 0u : (uint32_t)(x % y);
    case SCRIPT_OP_ADD: return ux + uy;
    case SCRIPT_OP_SUB: return ux - uy;
    case SCRIPT_OP_SHL: return ux << (uy & 31);
    case SCRIPT_OP_SHR: return (uint32_t)(x >> (uy & 31));
    case SCRIPT_OP_LESS: return x < y;
    case SCRIPT_OP_GREATER: return x > y;
    case SCRIPT_OP_LESS_EQUAL: return x <= y;
    case SCRIPT_OP_GREATER_EQUAL: return x >= y;
    case SCRIPT_OP_EQUAL: return x == y;
    case SCRIPT_OP_NOT_EQUAL: return x != y;
    case SCRIPT_OP_AND: return ux & uy;
    case SCRIPT_OP_XOR: return ux ^ uy;
    case SCRIPT_OP_OR: return ux | uy;
    default: return 0;
  }
}

// The binary operator of a compound assignment 29 to 38 (note 37 or, 38 exclusive or); 0xFF
// for any other number.
inline uint8_t ScriptCompoundToBinary(uint8_t op) {
  switch (op) {
    case SCRIPT_OP_MUL_ASSIGN: return SCRIPT_OP_MUL;
    case SCRIPT_OP_DIV_ASSIGN: return SCRIPT_OP_DIV;
    case SCRIPT_OP_REM_ASSIGN: return SCRIPT_OP_REM;
    case SCRIPT_OP_ADD_ASSIGN: return SCRIPT_OP_ADD;
    case SCRIPT_OP_SUB_ASSIGN: return SCRIPT_OP_SUB;
    case SCRIPT_OP_SHL_ASSIGN: return SCRIPT_OP_SHL;
    case SCRIPT_OP_SHR_ASSIGN: return SCRIPT_OP_SHR;
    case SCRIPT_OP_AND_ASSIGN: return SCRIPT_OP_AND;
    case SCRIPT_OP_OR_ASSIGN: return SCRIPT_OP_OR;
    case SCRIPT_OP_XOR_ASSIGN: return SCRIPT_OP_XOR;
    default: return 0xFF;
  }
}

// A float turned into an integer word: truncated toward zero to 64 bits, the low 32 bits kept;
// NaN and magnitudes of 2^63 or more give 0.
uint32_t ScriptFloatToWord(float value);

class CScriptValue {
 public:
  uint32_t tag = SCRIPT_TAG_NONE;
  uint32_t payload = SCRIPT_PAYLOAD_EMPTY;
  std::string text;

  CScriptValue() = default;
  // A value of tag 1 to 9 from a number already held in 32 bits: the payload is extended by
  // the tag (sign for s8/s16, zero for bool/u8/u16); the bool keeps the byte it is given.
  CScriptValue(uint32_t kind, uint32_t number);

  static CScriptValue Bool(uint8_t b) { return CScriptValue(SCRIPT_TAG_BOOL, b); }
  static CScriptValue S8(int8_t v) { return CScriptValue(SCRIPT_TAG_S8, (uint32_t)(int32_t)v); }
  static CScriptValue U8(uint8_t v) { return CScriptValue(SCRIPT_TAG_U8, v); }
  static CScriptValue S16(int16_t v) { return CScriptValue(SCRIPT_TAG_S16, (uint32_t)(int32_t)v); }
  static CScriptValue U16(uint16_t v) { return CScriptValue(SCRIPT_TAG_U16, v); }
  static CScriptValue S32(int32_t v) { return CScriptValue(SCRIPT_TAG_S32, (uint32_t)v); }
  static CScriptValue Int(int32_t v) { return CScriptValue(SCRIPT_TAG_INT, (uint32_t)v); }
  static CScriptValue U32(uint32_t v) { return CScriptValue(SCRIPT_TAG_U32, v); }
  static CScriptValue Float(float v);
  static CScriptValue Text(const char* s);
  static CScriptValue Variable(uint32_t index) { return CScriptValue(SCRIPT_TAG_VARIABLE, index); }

  // In-place setters; they keep the text field's storage so that a reused stack slot does not
  // allocate again.
  void Set(uint32_t newTag, uint32_t newPayload) {
    tag = newTag;
    payload = newPayload;
    text.clear();
  }
  void SetText(const char* s) {
    tag = SCRIPT_TAG_TEXT;
    payload = SCRIPT_PAYLOAD_EMPTY;
    text.assign(s ? s : "");
  }

  // Readers used by the native commands. A variable reference reads its variable first
  // (except GetText and GetPayload).
  bool GetBool() const;
  int8_t GetS8() const;
  uint8_t GetU8() const;
  int16_t GetS16() const;
  uint16_t GetU16() const;
  int32_t GetS32() const;
  int32_t GetInt() const;
  uint32_t GetU32() const;
  float GetFloat() const;
  // The characters of a text (empty for other kinds); null for a variable reference.
  const char* GetText() const;
  uint32_t GetVarValue() const;
  uint32_t GetPayload() const { return payload; }
};

class CScriptOperand : public CScriptValue {
 public:
  uint32_t operandClass = SCRIPT_CLASS_NONE;

  CScriptOperand() = default;
  // A value with the class derived from its tag.
  explicit CScriptOperand(const CScriptValue& v) : CScriptValue(v) { Classify(); }
  CScriptOperand(uint32_t kind, uint32_t number) : CScriptValue(kind, number) { Classify(); }
  // An encoded variable operand of the code: kind byte 11 (global index) or 12 (index plus
  // base) followed by a little-endian u32. Any other kind byte gives none.
  CScriptOperand(const uint8_t* encoded, uint32_t base);

  static CScriptOperand None() { return CScriptOperand(); }
  static CScriptOperand Bool(uint8_t b) { return CScriptOperand(SCRIPT_TAG_BOOL, b); }
  static CScriptOperand Int(int32_t v) { return CScriptOperand(SCRIPT_TAG_INT, (uint32_t)v); }
  static CScriptOperand U32(uint32_t v) { return CScriptOperand(SCRIPT_TAG_U32, v); }
  static CScriptOperand Float(float v) { return CScriptOperand(CScriptValue::Float(v)); }
  static CScriptOperand Text(const char* s) { return CScriptOperand(CScriptValue::Text(s)); }
  static CScriptOperand Variable(uint32_t index) { return CScriptOperand(SCRIPT_TAG_VARIABLE, index); }

  // The class from the tag: 0 -> 0, 9 -> 9, 11 -> 11, anything else 7.
  void Classify();
  void Set(uint32_t newTag, uint32_t newPayload) {
    CScriptValue::Set(newTag, newPayload);
    Classify();
  }

  // Unary operators 0 to 7 applied to y (the increments and decrements write the variable).
  static CScriptOperand Unary(uint8_t op, const CScriptOperand& y);
  // Operator 8: the value converted to kind 1 to 9 (other kinds give none).
  CScriptOperand Cast(uint32_t kind) const;
  // Binary operators 9 to 24: x op y (x the deeper operand). Other numbers give none.
  static CScriptOperand Binary(uint8_t op, const CScriptOperand& x, const CScriptOperand& y);
  // Operator 28: stores the value into the target variable; the result is the target.
  static CScriptOperand Assign(const CScriptOperand& target, const CScriptOperand& value);
  // Operators 29 to 38: target op value, stored back by the rule of operator 28.
  static CScriptOperand CompoundAssign(uint8_t op, const CScriptOperand& target, const CScriptOperand& value);
};
