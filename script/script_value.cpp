#include "script/script_value.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "script/script_machine.h"

uint32_t ScriptFloatToWord(float value) {
  if (std::isnan(value)) return 0;
  if (std::fabs(value) >= 9223372036854775808.0f) return 0;
  return (uint32_t)(uint64_t)(int64_t)value;
}

// ---------------------------------------------------------------------------------------------
// CScriptValue

CScriptValue::CScriptValue(uint32_t kind, uint32_t number) : tag(kind) {
  switch (kind) {
    case SCRIPT_TAG_BOOL: payload = number & 0xFF; break;
    case SCRIPT_TAG_S8: payload = (uint32_t)(int32_t)(int8_t)number; break;
    case SCRIPT_TAG_U8: payload = number & 0xFF; break;
    case SCRIPT_TAG_S16: payload = (uint32_t)(int32_t)(int16_t)number; break;
    case SCRIPT_TAG_U16: payload = number & 0xFFFF; break;
    case SCRIPT_TAG_NONE:
    case SCRIPT_TAG_TEXT: payload = SCRIPT_PAYLOAD_EMPTY; break;
    default: payload = number; break;
  }
}

CScriptValue CScriptValue::Float(float v) { return CScriptValue(SCRIPT_TAG_FLOAT, std::bit_cast<uint32_t>(v)); }

CScriptValue CScriptValue::Text(const char* s) {
  CScriptValue v;
  v.SetText(s);
  return v;
}

// Every getter but GetText and GetPayload reads a referenced variable first.
static inline uint32_t Word(const CScriptValue& v) {
  return v.tag == SCRIPT_TAG_VARIABLE ? GetVar(v.payload) : v.payload;
}

bool CScriptValue::GetBool() const {
  if (tag == SCRIPT_TAG_VARIABLE) return GetVar(payload) != 0;
  return (payload & 0xFF) != 0;
}
int8_t CScriptValue::GetS8() const { return (int8_t)Word(*this); }
uint8_t CScriptValue::GetU8() const { return (uint8_t)Word(*this); }
int16_t CScriptValue::GetS16() const { return (int16_t)Word(*this); }
uint16_t CScriptValue::GetU16() const { return (uint16_t)Word(*this); }
int32_t CScriptValue::GetS32() const { return (int32_t)Word(*this); }
int32_t CScriptValue::GetInt() const { return (int32_t)Word(*this); }
uint32_t CScriptValue::GetU32() const { return Word(*this); }
float CScriptValue::GetFloat() const {
  if (tag == SCRIPT_TAG_VARIABLE) return (float)(int32_t)GetVar(payload);
  return std::bit_cast<float>(payload);
}
const char* CScriptValue::GetText() const {
  if (tag == SCRIPT_TAG_VARIABLE) return nullptr;
  return text.c_str();
}
uint32_t CScriptValue::GetVarValue() const { return GetVar(payload); }

// ---------------------------------------------------------------------------------------------
// CScriptOperand

CScriptOperand::CScriptOperand(const uint8_t* encoded, uint32_t base) {
  if (!encoded) return;
  uint32_t index;
  std::memcpy(&index, encoded + 1, 4);
  if (encoded[0] == 11) {
    CScriptValue::Set(SCRIPT_TAG_VARIABLE, index);
  } else if (encoded[0] == 12) {
    CScriptValue::Set(SCRIPT_TAG_VARIABLE, index + base);
  }
  Classify();
}

void CScriptOperand::Classify() {
  switch (tag) {
    case SCRIPT_TAG_NONE: operandClass = SCRIPT_CLASS_NONE; break;
    case SCRIPT_TAG_FLOAT: operandClass = SCRIPT_CLASS_FLOAT; break;
    case SCRIPT_TAG_VARIABLE: operandClass = SCRIPT_CLASS_VARIABLE; break;
    default: operandClass = SCRIPT_CLASS_INTEGER; break;
  }
}

namespace {

// An operand read as a number: an integer (class 7 and 11) or a float (class 9).
struct Number {
  bool isFloat;
  int32_t i;
  float f;
};

inline bool ReadNumber(const CScriptOperand& o, Number* n) {
  switch (o.operandClass) {
    case SCRIPT_CLASS_INTEGER: *n = {false, (int32_t)o.payload, 0.0f}; return true;
    case SCRIPT_CLASS_FLOAT: *n = {true, 0, std::bit_cast<float>(o.payload)}; return true;
    case SCRIPT_CLASS_VARIABLE: *n = {false, (int32_t)GetVar(o.payload), 0.0f}; return true;
    default: return false;
  }
}

inline int32_t AsInteger(const Number& n) { return n.isFloat ? (int32_t)ScriptFloatToWord(n.f) : n.i; }
inline double AsReal(const Number& n) { return n.isFloat ? (double)n.f : (double)n.i; }

// The double next to r in the direction of `sign` (+1 up, -1 down).
inline double Step(double r, double sign) { return std::nextafter(r, sign > 0 ? HUGE_VAL : -HUGE_VAL); }

// r, the double nearest to an exact result that lies beyond r in the direction of `sign` (0:
// r is exact), turned into the round-to-odd double of that exact result: of r and its
// neighbour toward the exact result, the one whose last mantissa bit is 1. A double carries
// more than twice the bits of a float plus two, so rounding that value to float rounds the
// exact result once, as if it had been rounded straight to single precision.
inline float RoundOddToFloat(double r, double sign) {
  if (sign != 0 && (std::bit_cast<uint64_t>(r) & 1) == 0) r = Step(r, sign);
  return (float)r;
}

// p op q for the four arithmetic operators, both operands exact in double (a 32-bit integer or
// a float), rounded once to single precision. The error of the double operation is found
// exactly (the sum's error by the two-sum steps, the product's and the quotient's remainder
// by a fused multiply-add), which tells on which side of the double the exact result lies.
float RoundedOnce(uint8_t op, double p, double q) {
  double r, sign;
  switch (op) {
    case SCRIPT_OP_MUL: {
      r = p * q;
      if (!std::isfinite(r)) return (float)r;
      sign = std::fma(p, q, -r);
      break;
    }
    case SCRIPT_OP_DIV: {
      r = p / q;
      if (!std::isfinite(r) || r == 0) return (float)r;
      const double rem = std::fma(-r, q, p);  // p - r*q, exact
      sign = rem == 0 ? 0 : ((rem > 0) == (q > 0) ? 1 : -1);
      break;
    }
    default: {
      if (op == SCRIPT_OP_SUB) q = -q;
      r = p + q;
      if (!std::isfinite(r)) return (float)r;
      const double pp = r - q, qq = r - pp;
      sign = (p - pp) + (q - qq);  // the exact error of the sum
      break;
    }
  }
  return RoundOddToFloat(r, sign);
}

// The integer operations of step 2 (comparisons excluded).
bool IntegerOp(uint8_t op, int32_t x, int32_t y, int32_t* r) {
  if (op < SCRIPT_OP_MUL || op > SCRIPT_OP_OR || (op >= SCRIPT_OP_LESS && op <= SCRIPT_OP_NOT_EQUAL)) return false;
  *r = (int32_t)ScriptIntegerBinary(op, x, y);
  return true;
}

}  // namespace

CScriptOperand CScriptOperand::Binary(uint8_t op, const CScriptOperand& x, const CScriptOperand& y) {
  Number a, b;
  if (op < SCRIPT_OP_MUL || op > SCRIPT_OP_OR) return None();
  // A none on either side gives none before the other side is read: a variable reference
  // there is not looked up (no growth of the table, no log line).
  if (x.operandClass == SCRIPT_CLASS_NONE || y.operandClass == SCRIPT_CLASS_NONE) return None();
  if (!ReadNumber(x, &a) || !ReadNumber(y, &b)) return None();

  if (op >= SCRIPT_OP_LESS && op <= SCRIPT_OP_NOT_EQUAL) {
    bool r;
    if (!a.isFloat && !b.isFloat) {
      switch (op) {
        case SCRIPT_OP_LESS: r = a.i < b.i; break;
        case SCRIPT_OP_GREATER: r = a.i > b.i; break;
        case SCRIPT_OP_LESS_EQUAL: r = a.i <= b.i; break;
        case SCRIPT_OP_GREATER_EQUAL: r = a.i >= b.i; break;
        case SCRIPT_OP_EQUAL: r = a.i == b.i; break;
        default: r = a.i != b.i; break;
      }
    } else {
      // Both exactly representable in double; NaN compares false except for "not equal".
      const double p = a.isFloat ? (double)a.f : (double)a.i;
      const double q = b.isFloat ? (double)b.f : (double)b.i;
      switch (op) {
        case SCRIPT_OP_LESS: r = p < q; break;
        case SCRIPT_OP_GREATER: r = p > q; break;
        case SCRIPT_OP_LESS_EQUAL: r = p <= q; break;
        case SCRIPT_OP_GREATER_EQUAL: r = p >= q; break;
        case SCRIPT_OP_EQUAL: r = p == q; break;
        default: r = p != q; break;
      }
    }
    return Bool(r ? 1 : 0);
  }

  if (!a.isFloat && !b.isFloat) {
    int32_t r = 0;
    IntegerOp(op, a.i, b.i, &r);
    return Int(r);
  }
  switch (op) {
    case SCRIPT_OP_MUL:
    case SCRIPT_OP_DIV:
    case SCRIPT_OP_ADD:
    case SCRIPT_OP_SUB: {
      return Float(RoundedOnce(op, AsReal(a), AsReal(b)));
    }
    default: {
      int32_t r = 0;
      IntegerOp(op, AsInteger(a), AsInteger(b), &r);
      return Float((float)r);
    }
  }
}

CScriptOperand CScriptOperand::Unary(uint8_t op, const CScriptOperand& y) {
  const uint32_t cls = y.operandClass;
  if (cls != SCRIPT_CLASS_INTEGER && cls != SCRIPT_CLASS_FLOAT && cls != SCRIPT_CLASS_VARIABLE) return None();
  switch (op) {
    case SCRIPT_OP_POST_INC:
    case SCRIPT_OP_POST_DEC: {
      if (cls != SCRIPT_CLASS_VARIABLE) return None();
      const uint32_t old = GetVar(y.payload);
      SetVar(y.payload, op == SCRIPT_OP_POST_INC ? old + 1 : old - 1);
      return Int((int32_t)old);
    }
    case SCRIPT_OP_PRE_INC:
    case SCRIPT_OP_PRE_DEC: {
      if (cls != SCRIPT_CLASS_VARIABLE) return None();
      const uint32_t v = GetVar(y.payload);
      SetVar(y.payload, op == SCRIPT_OP_PRE_INC ? v + 1 : v - 1);
      return y;
    }
    case SCRIPT_OP_PLUS:
      if (cls == SCRIPT_CLASS_FLOAT) return CScriptOperand(SCRIPT_TAG_FLOAT, y.payload);
      if (cls == SCRIPT_CLASS_VARIABLE) return Int((int32_t)GetVar(y.payload));
      return Int((int32_t)y.payload);
    case SCRIPT_OP_MINUS:
      if (cls == SCRIPT_CLASS_FLOAT) return CScriptOperand(SCRIPT_TAG_FLOAT, y.payload ^ 0x80000000u);
      if (cls == SCRIPT_CLASS_VARIABLE) return Int((int32_t)(0u - GetVar(y.payload)));
      return Int((int32_t)(0u - y.payload));
    case SCRIPT_OP_NOT:
      if (cls == SCRIPT_CLASS_FLOAT) return Bool(std::bit_cast<float>(y.payload) == 0.0f ? 1 : 0);
      if (cls == SCRIPT_CLASS_VARIABLE) return Bool(GetVar(y.payload) == 0 ? 1 : 0);
      return Bool(y.payload == 0 ? 1 : 0);
    case SCRIPT_OP_COMPLEMENT:
      if (cls == SCRIPT_CLASS_FLOAT) {
        const int32_t w = (int32_t)ScriptFloatToWord(std::bit_cast<float>(y.payload));
        return Float((float)(int32_t)~(uint32_t)w);
      }
      if (cls == SCRIPT_CLASS_VARIABLE) return Int((int32_t)~GetVar(y.payload));
      return Int((int32_t)~y.payload);
    default:
      return None();
  }
}

CScriptOperand CScriptOperand::Cast(uint32_t kind) const {
  if (kind < SCRIPT_TAG_BOOL || kind > SCRIPT_TAG_FLOAT) return None();

  // The source read as its own type: an unsigned integer, a signed integer or a float.
  enum { UNSIGNED, SIGNED, REAL } form;
  uint32_t u = 0;
  int32_t s = 0;
  float f = 0.0f;
  switch (tag) {
    case SCRIPT_TAG_BOOL:
    case SCRIPT_TAG_U8: form = UNSIGNED; u = payload & 0xFF; break;
    case SCRIPT_TAG_S8: form = SIGNED; s = (int8_t)payload; break;
    case SCRIPT_TAG_S16: form = SIGNED; s = (int16_t)payload; break;
    case SCRIPT_TAG_U16: form = UNSIGNED; u = payload & 0xFFFF; break;
    case SCRIPT_TAG_S32:
    case SCRIPT_TAG_INT: form = SIGNED; s = (int32_t)payload; break;
    case SCRIPT_TAG_U32: form = UNSIGNED; u = payload; break;
    case SCRIPT_TAG_FLOAT: form = REAL; f = std::bit_cast<float>(payload); break;
    case SCRIPT_TAG_VARIABLE:
      // A reference cast to int stays a reference, read only when it is used.
      if (kind == SCRIPT_TAG_INT) return *this;
      form = SIGNED;
      s = (int32_t)GetVar(payload);
      break;
    default:
      return None();  // none, text and unknown tags
  }

  if (kind == SCRIPT_TAG_BOOL) {
    if (tag == SCRIPT_TAG_BOOL) return Bool((uint8_t)payload);
    bool nonZero = form == REAL ? f != 0.0f : form == SIGNED ? s != 0 : u != 0;
    return Bool(nonZero ? 1 : 0);
  }
  if (kind == SCRIPT_TAG_FLOAT) {
    if (form == REAL) return CScriptOperand(SCRIPT_TAG_FLOAT, payload);
    return Float(form == SIGNED ? (float)s : (float)u);
  }
  const uint32_t word = form == REAL ? ScriptFloatToWord(f) : form == SIGNED ? (uint32_t)s : u;
  return CScriptOperand(kind, word);  // the constructor narrows and extends by the kind
}

CScriptOperand CScriptOperand::Assign(const CScriptOperand& target, const CScriptOperand& value) {
  if (target.operandClass != SCRIPT_CLASS_VARIABLE) return None();
  uint32_t word;
  switch (value.tag) {
    case SCRIPT_TAG_BOOL:
    case SCRIPT_TAG_U8: word = value.payload & 0xFF; break;
    case SCRIPT_TAG_U16: word = value.payload & 0xFFFF; break;
    case SCRIPT_TAG_S8: word = (uint32_t)(int32_t)(int8_t)value.payload; break;
    case SCRIPT_TAG_S16: word = (uint32_t)(int32_t)(int16_t)value.payload; break;
    case SCRIPT_TAG_S32:
    case SCRIPT_TAG_INT:
    case SCRIPT_TAG_U32: word = value.payload; break;
    case SCRIPT_TAG_FLOAT: word = ScriptFloatToWord(std::bit_cast<float>(value.payload)); break;
    case SCRIPT_TAG_TEXT: word = (uint32_t)value.text.size(); break;
    case SCRIPT_TAG_VARIABLE: word = GetVar(value.payload); break;
    default: return None();  // none (and unknown tags) store nothing
  }
  SetVar(target.payload, word);
  return target;
}

CScriptOperand CScriptOperand::CompoundAssign(uint8_t op, const CScriptOperand& target, const CScriptOperand& value) {
  const uint8_t binary = ScriptCompoundToBinary(op);
  if (binary == 0xFF) return None();
  const CScriptOperand result = Binary(binary, target, value);
  return Assign(target, result);
}
