// Script values and operators: every operator family against its result table, for integer,
// float, text, none and variable-reference operands.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "script/script_machine.h"
#include "script/script_value.h"

namespace {

using Op = CScriptOperand;

// Each helper wraps one Op factory so that a row of the tables below fits on a single line; V
// takes a variable index, not a value.
Op F(float f) { return Op::Float(f); }
Op I(int32_t v) { return Op::Int(v); }
Op T(const char* s) { return Op::Text(s); }
Op V(uint32_t index) { return Op::Variable(index); }
Op N() { return Op::None(); }
// Floats are compared by bit pattern, so +0.0 and -0.0, or two infinities, count as different only
// when their bits differ, and a row's expected float is checked exactly.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
// Rows that feed NaN in check its results through Bool results or std::isnan, never by NaN bits.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each test starts from a freshly shut-down machine and ends by shutting it down again, so
// variables set in one test never reach the next.
class ScriptValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting first and then sizing the table gives every test the same 16 zeroed variables,
    // enough for the indexes 1 to 9 the rows use.
    ShutdownScript();
    ScriptMachine().variables.assign(16, 0);
  }
  void TearDown() override { ShutdownScript(); }
};

// The tag and raw 32-bit payload a result must carry; for floats the payload is the value's bits.
struct Expect {
  uint32_t tag;
  uint32_t payload;
};
// Besides tag and payload, a copy of the result is classified again: its operandClass must equal
// the one the operation left in r, so an operator that sets a tag but not the class fails here.
void Check(const Op& r, Expect e, const char* what) {
  EXPECT_EQ(r.tag, e.tag) << what;
  EXPECT_EQ(r.payload, e.payload) << what;
  Op classified(r);
  classified.Classify();
  EXPECT_EQ(r.operandClass, classified.operandClass) << what << ": class follows the tag";
}

// The result the rows expect when an operation has no value for its operands.
const Expect kNone{SCRIPT_TAG_NONE, SCRIPT_PAYLOAD_EMPTY};
// Negative ints are stored as their two's complement bits, e.g. Int(-1) expects payload
// 0xFFFFFFFF.
Expect Int(int32_t v) { return {SCRIPT_TAG_INT, (uint32_t)v}; }
Expect Flt(float f) { return {SCRIPT_TAG_FLOAT, Bits(f)}; }
Expect Bool(uint32_t b) { return {SCRIPT_TAG_BOOL, b}; }

TEST_F(ScriptValueTest, BinaryArithmeticMatchesTheTable) {
  SetVar(3, 5);
  // 2^32 + 512 is exact in single precision; the shift row truncates it to an int whose low 32
  // bits are 512, shifts to 1024 and gives the result back as a float.
  const Op big = F(4294967808.0f);  // 2^32 + 512
  struct Row {
    const char* what;
    uint8_t op;
    Op x, y;
    Expect r;
  } rows[] = {
      {"7 / 2", SCRIPT_OP_DIV, I(7), I(2), Int(3)},
      {"-7 / 2", SCRIPT_OP_DIV, I(-7), I(2), Int(-3)},
      {"-7 % 2", SCRIPT_OP_REM, I(-7), I(2), Int(-1)},
      {"1 / 2.0", SCRIPT_OP_DIV, I(1), F(2.0f), Flt(0.5f)},
      {"5.5 % 2", SCRIPT_OP_REM, F(5.5f), I(2), Flt(1.0f)},
      {"1 << 33", SCRIPT_OP_SHL, I(1), I(33), Int(2)},
      {"-8 >> 1", SCRIPT_OP_SHR, I(-8), I(1), Int(-4)},
      {"add wraps", SCRIPT_OP_ADD, I(INT32_MAX), I(1), Int(INT32_MIN)},
      {"mul keeps low bits", SCRIPT_OP_MUL, I(0x10000), I(0x10001), Int(0x10000)},
      {"sub wraps", SCRIPT_OP_SUB, I(INT32_MIN), I(1), Int(INT32_MAX)},
      {"divide by zero", SCRIPT_OP_DIV, I(5), I(0), Int(0)},
      {"remainder by zero", SCRIPT_OP_REM, I(5), I(0), Int(0)},
      {"min / -1", SCRIPT_OP_DIV, I(INT32_MIN), I(-1), Int(INT32_MIN)},
      {"min % -1", SCRIPT_OP_REM, I(INT32_MIN), I(-1), Int(0)},
      {"and", SCRIPT_OP_AND, I(12), I(10), Int(8)},
      {"xor", SCRIPT_OP_XOR, I(12), I(10), Int(6)},
      {"or", SCRIPT_OP_OR, I(12), I(10), Int(14)},
      {"text computes as -1", SCRIPT_OP_ADD, T("abc"), I(1), Int(0)},
      {"variable reads its value", SCRIPT_OP_MUL, V(3), I(2), Int(10)},
      {"float times variable", SCRIPT_OP_MUL, F(0.5f), V(3), Flt(2.5f)},
      {"int + float rounds once", SCRIPT_OP_ADD, I(16777217), F(0.0f), Flt(16777216.0f)},
      {"float and: operands truncated", SCRIPT_OP_AND, F(3.7f), I(1), Flt(1.0f)},
      {"float shift of 2^32+512", SCRIPT_OP_SHL, big, I(1), Flt(1024.0f)},
      {"float or negative", SCRIPT_OP_OR, F(-1.5f), I(0), Flt(-1.0f)},
      {"none operand", SCRIPT_OP_ADD, N(), I(1), kNone},
      {"none right operand", SCRIPT_OP_MUL, F(1.0f), N(), kNone},
      {"not a binary operator", 25, I(1), I(1), kNone},
  };
  // Worked rows: 1 << 33 gives 2, so the count is taken modulo 32; INT32_MIN / -1 gives INT32_MIN
  // and % -1 gives 0; a zero divisor gives 0; the text "abc" computes as -1, so "abc" + 1 is 0.
  for (Row& r : rows) Check(Op::Binary(r.op, r.x, r.y), r.r, r.what);
}

// Integer-float arithmetic is rounded once, from the exact result to single precision. Each
// exact result below lies just off a tie between two floats (ulp 2 at 2^24, 256 at 2^31), so
// a result rounded first to a wider type lands on the tie and goes to the even neighbour.
TEST_F(ScriptValueTest, MixedArithmeticRoundsOnceToSinglePrecision) {
  // 2^-40 is far below half the gap between floats near 2^24, so it only decides which side of a
  // tie the exact sum lies on: 16777217 + 2^-40 is above the tie and gives 16777218, while a
  // double would hold just 16777217 and then round to even, 16777216.
  const float tiny = 0x1p-40f;
  // Variable 3 holds the same 16777217, so the second row checks that a variable on the right is
  // read as an integer before the single rounding.
  SetVar(3, 16777217);
  struct Row {
    const char* what;
    uint8_t op;
    Op x, y;
    float r;
  } rows[] = {
      // 2^24 + 1 + 2^-40: above the tie 2^24 + 1.
      {"16777217 + 2^-40", SCRIPT_OP_ADD, I(16777217), F(tiny), 16777218.0f},
      {"2^-40 + variable 16777217", SCRIPT_OP_ADD, F(tiny), V(3), 16777218.0f},
      // 2^24 + 3 - 2^-40: below the tie 2^24 + 3.
      {"16777219 - 2^-40", SCRIPT_OP_SUB, I(16777219), F(tiny), 16777218.0f},
      {"2^-40 - 16777219", SCRIPT_OP_SUB, F(tiny), I(16777219), -16777218.0f},
      // 1549096277 * (2 - 3 * 2^-23) = 3098192554 - 554 + 2^-23 = 3098192000 + 2^-23, above the
      // tie 3098192000 between 3098191872 and 3098192128.
      {"product above a tie", SCRIPT_OP_MUL, I(1549096277), F(0x1.fffffap+0f), 3098192128.0f},
      // 33554435 / 2 = 16777217.5, above the tie 16777217.
      {"33554435 / 2.0", SCRIPT_OP_DIV, I(33554435), F(2.0f), 16777218.0f},
      {"exact tie goes to even", SCRIPT_OP_ADD, I(16777217), F(0.0f), 16777216.0f},
      {"2^127 * 4 overflows", SCRIPT_OP_MUL, F(0x1p127f), I(4), std::numeric_limits<float>::infinity()},
      {"1 / 0.0", SCRIPT_OP_DIV, I(1), F(0.0f), std::numeric_limits<float>::infinity()},
      {"-1 / -0.0", SCRIPT_OP_DIV, I(-1), F(-0.0f), std::numeric_limits<float>::infinity()},
      {"3 - 3.0 is +0", SCRIPT_OP_SUB, I(3), F(3.0f), 0.0f},
  };
  // Flt compares bits, so "3 - 3.0" must give +0.0 and "-1 / -0.0" +infinity, not their negative
  // forms.
  for (Row& r : rows) Check(Op::Binary(r.op, r.x, r.y), Flt(r.r), r.what);
  // NaN bits are not fixed by the row table, so 0 / 0.0 and NaN + 1 are checked only with
  // std::isnan.
  const Op nan = Op::Binary(SCRIPT_OP_DIV, I(0), F(0.0f));
  EXPECT_TRUE(std::isnan(std::bit_cast<float>(nan.payload))) << "0 / 0.0";
  EXPECT_TRUE(std::isnan(std::bit_cast<float>(Op::Binary(SCRIPT_OP_ADD, F(kNaN), I(1)).payload)));
}

// A none on either side gives none before the other side is read: a variable reference
// beyond the table is not looked up, so the table does not grow.
TEST_F(ScriptValueTest, NoneOperandIsSeenBeforeTheOtherSideIsRead) {
  // Indexes 1000 to 4000 lie far past the 16 entries made in SetUp; an unchanged size afterwards
  // shows none of them was read.
  const size_t size = ScriptMachine().variables.size();
  Check(Op::Binary(SCRIPT_OP_ADD, V(1000), N()), kNone, "variable + none");
  Check(Op::Binary(SCRIPT_OP_LESS, N(), V(2000)), kNone, "none < variable");
  Check(Op::Binary(SCRIPT_OP_EQUAL, V(3000), N()), kNone, "variable == none");
  // A compound assignment takes the same early exit, leaving the target unread.
  Check(Op::CompoundAssign(SCRIPT_OP_ADD_ASSIGN, V(4000), N()), kNone, "variable += none");
  EXPECT_EQ(ScriptMachine().variables.size(), size);
}

TEST_F(ScriptValueTest, ComparisonsAreSignedAndFloatAware) {
  // Variable 2 holds 7 for the "variable == 7" row.
  SetVar(2, 7);
  struct Row {
    const char* what;
    uint8_t op;
    Op x, y;
    Expect r;
  } rows[] = {
      {"0x80000000 < 0", SCRIPT_OP_LESS, Op::U32(0x80000000u), I(0), Bool(1)},
      {"1 > 0.5", SCRIPT_OP_GREATER, I(1), F(0.5f), Bool(1)},
      {"2 <= 2.0", SCRIPT_OP_LESS_EQUAL, I(2), F(2.0f), Bool(1)},
      {"exact int vs float", SCRIPT_OP_EQUAL, I(16777217), F(16777216.0f), Bool(0)},
      {"3 >= 4", SCRIPT_OP_GREATER_EQUAL, I(3), I(4), Bool(0)},
      {"NaN == NaN", SCRIPT_OP_EQUAL, F(kNaN), F(kNaN), Bool(0)},
      {"NaN != NaN", SCRIPT_OP_NOT_EQUAL, F(kNaN), F(kNaN), Bool(1)},
      {"NaN < 1", SCRIPT_OP_LESS, F(kNaN), I(1), Bool(0)},
      {"two texts are equal", SCRIPT_OP_EQUAL, T("a"), T("b"), Bool(1)},
      {"variable == 7", SCRIPT_OP_EQUAL, V(2), I(7), Bool(1)},
      {"none compares to none", SCRIPT_OP_EQUAL, N(), I(1), kNone},
  };
  // Results carry the bool tag: 0x80000000 tagged unsigned is still below 0, 16777217 does not
  // equal 16777216.0f because the int is not rounded first, NaN is false for all but !=, two texts
  // compare equal, and none gives none.
  for (Row& r : rows) Check(Op::Binary(r.op, r.x, r.y), r.r, r.what);
}

TEST_F(ScriptValueTest, UnaryOperatorsMatchTheTable) {
  struct Row {
    const char* what;
    uint8_t op;
    Op y;
    Expect r;
    // The value variable 5 must hold after the row; it is set back to 5 before each row.
    uint32_t var5After;  // variable 5 starts at 5 for every row
  } rows[] = {
      {"post-increment", SCRIPT_OP_POST_INC, V(5), Int(5), 6},
      {"post-decrement", SCRIPT_OP_POST_DEC, V(5), Int(5), 4},
      {"pre-increment yields the reference", SCRIPT_OP_PRE_INC, V(5), {SCRIPT_TAG_VARIABLE, 5}, 6},
      {"pre-decrement yields the reference", SCRIPT_OP_PRE_DEC, V(5), {SCRIPT_TAG_VARIABLE, 5}, 4},
      {"increment of an int", SCRIPT_OP_POST_INC, I(5), kNone, 5},
      {"increment of a float", SCRIPT_OP_PRE_INC, F(1.0f), kNone, 5},
      {"plus of a text", SCRIPT_OP_PLUS, T("x"), Int(-1), 5},
      {"plus of a float", SCRIPT_OP_PLUS, F(2.5f), Flt(2.5f), 5},
      {"plus of a variable", SCRIPT_OP_PLUS, V(5), Int(5), 5},
      {"minus wraps", SCRIPT_OP_MINUS, I(INT32_MIN), Int(INT32_MIN), 5},
      {"minus of a float", SCRIPT_OP_MINUS, F(2.5f), Flt(-2.5f), 5},
      {"minus of a variable", SCRIPT_OP_MINUS, V(5), Int(-5), 5},
      {"not of 0", SCRIPT_OP_NOT, I(0), Bool(1), 5},
      {"not of -0.0", SCRIPT_OP_NOT, F(-0.0f), Bool(1), 5},
      {"not of NaN", SCRIPT_OP_NOT, F(kNaN), Bool(0), 5},
      {"not of a variable", SCRIPT_OP_NOT, V(5), Bool(0), 5},
      {"complement", SCRIPT_OP_COMPLEMENT, I(0), Int(-1), 5},
      {"complement of 2.5", SCRIPT_OP_COMPLEMENT, F(2.5f), Flt(-3.0f), 5},
      {"complement of a variable", SCRIPT_OP_COMPLEMENT, V(5), Int(~5), 5},
      {"none", SCRIPT_OP_MINUS, N(), kNone, 5},
  };
  for (Row& r : rows) {
    SetVar(5, 5);
    // Pre-increment and pre-decrement give back a reference to variable 5 rather than a value,
    // while the post forms give the old value 5; ints and floats cannot be incremented and give
    // none.
    Check(Op::Unary(r.op, r.y), r.r, r.what);
    EXPECT_EQ(GetVar(5), r.var5After) << r.what;
  }
  SetVar(5, 5);
  // Because the pre-increment result is a reference, reading it gives the updated 6, not the 5 it
  // held before.
  EXPECT_EQ(Op::Unary(SCRIPT_OP_PRE_INC, V(5)).GetInt(), 6) << "the reference reads the new value";
}

TEST_F(ScriptValueTest, CastConvertsByTheSourceType) {
  // 0xFFFFFF80 read as a signed int is -128: cast to u8 it keeps 0x80, to float it becomes -128.0.
  SetVar(4, 0xFFFFFF80u);  // -128
  struct Row {
    const char* what;
    Op x;
    uint32_t kind;
    Expect r;
  } rows[] = {
      {"u32 0x80000000 to float", Op::U32(0x80000000u), SCRIPT_TAG_FLOAT, Flt(2147483648.0f)},
      {"int 0x80000000 to float", I(INT32_MIN), SCRIPT_TAG_FLOAT, Flt(-2147483648.0f)},
      {"float 2^32+512 to int", F(4294967808.0f), SCRIPT_TAG_INT, Int(512)},
      {"float 2^31 to int", F(2147483648.0f), SCRIPT_TAG_INT, Int(INT32_MIN)},
      {"float -1.5 to int", F(-1.5f), SCRIPT_TAG_INT, Int(-1)},
      {"NaN to int", F(kNaN), SCRIPT_TAG_INT, Int(0)},
      {"2^63 to int", F(9223372036854775808.0f), SCRIPT_TAG_INT, Int(0)},
      {"NaN to bool", F(kNaN), SCRIPT_TAG_BOOL, Bool(1)},
      {"256 to bool", I(256), SCRIPT_TAG_BOOL, Bool(1)},
      {"bool keeps its byte", Op(SCRIPT_TAG_BOOL, 2), SCRIPT_TAG_BOOL, Bool(2)},
      {"0x1FF to u8", I(0x1FF), SCRIPT_TAG_U8, {SCRIPT_TAG_U8, 0xFF}},
      {"0x1FF to s8", I(0x1FF), SCRIPT_TAG_S8, {SCRIPT_TAG_S8, 0xFFFFFFFFu}},
      {"0x18000 to s16", I(0x18000), SCRIPT_TAG_S16, {SCRIPT_TAG_S16, 0xFFFF8000u}},
      {"s8 -1 to u32 sign-extends", Op(SCRIPT_TAG_S8, 0xFF), SCRIPT_TAG_U32, {SCRIPT_TAG_U32, 0xFFFFFFFFu}},
      {"u8 255 to s32 zero-extends", Op(SCRIPT_TAG_U8, 0xFF), SCRIPT_TAG_S32, {SCRIPT_TAG_S32, 255}},
      {"u16 to float", Op(SCRIPT_TAG_U16, 0xFFFF), SCRIPT_TAG_FLOAT, Flt(65535.0f)},
      {"float 300.7 to u8", F(300.7f), SCRIPT_TAG_U8, {SCRIPT_TAG_U8, 44}},
      {"float to float", F(kNaN), SCRIPT_TAG_FLOAT, Flt(kNaN)},
      {"variable to s32", V(4), SCRIPT_TAG_S32, {SCRIPT_TAG_S32, 0xFFFFFF80u}},
      {"variable to u8", V(4), SCRIPT_TAG_U8, {SCRIPT_TAG_U8, 0x80}},
      {"variable to float", V(4), SCRIPT_TAG_FLOAT, Flt(-128.0f)},
      {"variable to bool", V(4), SCRIPT_TAG_BOOL, Bool(1)},
      {"text", T("x"), SCRIPT_TAG_INT, kNone},
      {"none", N(), SCRIPT_TAG_INT, kNone},
      {"kind 10", I(1), 10, kNone},
  };
  // Float to int takes the value modulo 2^32 after truncating toward zero: 2^32 + 512 gives 512,
  // 2^31 gives INT32_MIN, -1.5 gives -1; NaN and 2^63 give 0; 300.7 truncates to 300, and 300 -
  // 256 = 44 as u8.
  for (Row& r : rows) Check(r.x.Cast(r.kind), r.r, r.what);

  // A variable cast to int stays a reference: it reads the variable when it is used.
  const Op ref = V(4).Cast(SCRIPT_TAG_INT);
  // The cast left the reference tag in place, so the later read sees 77 rather than the -128 held
  // at cast time.
  EXPECT_EQ(ref.tag, (uint32_t)SCRIPT_TAG_VARIABLE);
  SetVar(4, 77);
  EXPECT_EQ(ref.GetInt(), 77);
}

TEST_F(ScriptValueTest, AssignmentStoresByTheValuesTag) {
  struct Row {
    const char* what;
    Op v;
    // Variable 1 is preset to 0xDEAD before each row; finding it unchanged means the assignment
    // stored nothing.
    uint32_t stored;  // 0xDEAD: nothing stored
  } rows[] = {
      {"2.9", F(2.9f), 2},
      {"-2.9", F(-2.9f), (uint32_t)-2},
      {"2^32+512", F(4294967808.0f), 512},
      {"three characters", T("abc"), 3},
      {"bool true", Op::Bool(1), 1},
      {"bool byte only", Op(SCRIPT_TAG_BOOL, 0x101), 1},
      {"s8 sign-extends", Op(SCRIPT_TAG_S8, 0xFF), 0xFFFFFFFFu},
      {"u16 zero-extends", Op(SCRIPT_TAG_U16, 0xFFFF), 0xFFFF},
      {"s16", Op(SCRIPT_TAG_S16, 0xFFFF8000u), 0xFFFF8000u},
      {"u32", Op::U32(0xFFFFFFFEu), 0xFFFFFFFEu},
      {"variable", V(9), 42},
      {"none", N(), 0xDEAD},
  };
  for (Row& r : rows) {
    SetVar(1, 0xDEAD);
    SetVar(9, 42);
    // A float stores its truncated value modulo 2^32, a text its character count, a bool only its
    // low byte, and small signed kinds sign-extend.
    const Op result = Op::Assign(V(1), r.v);
    EXPECT_EQ(GetVar(1), r.stored) << r.what;
    if (r.stored == 0xDEAD) {
      EXPECT_EQ(result.tag, (uint32_t)SCRIPT_TAG_NONE) << r.what;
    } else {
      // A successful assignment gives back a reference to its target, variable 1, so its payload
      // is the index 1.
      EXPECT_EQ(result.tag, (uint32_t)SCRIPT_TAG_VARIABLE) << r.what;
      EXPECT_EQ(result.payload, 1u) << r.what << ": the result is the target reference";
    }
  }
  // Only a variable can be assigned to.
  Check(Op::Assign(I(1), I(5)), kNone, "int target");

  // Compound assignments: target op value, stored back with the assignment rule.
  struct Compound {
    const char* what;
    uint8_t op;
    int32_t start;
    Op v;
    uint32_t stored;
  } compound[] = {
      {"+=", SCRIPT_OP_ADD_ASSIGN, 10, I(5), 15},
      {"*= 2.5 truncates", SCRIPT_OP_MUL_ASSIGN, 10, F(2.55f), 25},
      {"/= 0", SCRIPT_OP_DIV_ASSIGN, 10, I(0), 0},
      {"%=", SCRIPT_OP_REM_ASSIGN, -7, I(2), (uint32_t)-1},
      {"-=", SCRIPT_OP_SUB_ASSIGN, 10, I(11), (uint32_t)-1},
      {"<<=", SCRIPT_OP_SHL_ASSIGN, 1, I(33), 2},
      {">>=", SCRIPT_OP_SHR_ASSIGN, -8, I(1), (uint32_t)-4},
      {"&=", SCRIPT_OP_AND_ASSIGN, 12, I(10), 8},
      {"37 is or", SCRIPT_OP_OR_ASSIGN, 12, I(10), 14},
      {"38 is exclusive or", SCRIPT_OP_XOR_ASSIGN, 12, I(10), 6},
      {"none stores nothing", SCRIPT_OP_ADD_ASSIGN, 10, N(), 10},
  };
  for (Compound& c : compound) {
    SetVar(1, (uint32_t)c.start);
    // The value is computed as target op operand and stored by the assignment rule: 10 * 2.55 =
    // 25.5 is truncated to 25, and 1 <<= 33 stores 2 as the plain shift does.
    Op::CompoundAssign(c.op, V(1), c.v);
    EXPECT_EQ(GetVar(1), c.stored) << c.what;
  }
}

TEST_F(ScriptValueTest, GettersReadPayloadsAndVariables) {
  SetVar(6, 1);
  // The int's payload is returned as raw float bits (payload 1 stays bit pattern 1), while a
  // variable's value is converted to 1.0f.
  EXPECT_EQ(Bits(I(1).GetFloat()), 1u) << "an int is not converted";
  EXPECT_EQ(V(6).GetFloat(), 1.0f) << "a variable is converted";
  // 256 has a zero low byte and reads as false, while none reads as true.
  EXPECT_FALSE(I(256).GetBool());
  EXPECT_TRUE(N().GetBool());
  EXPECT_TRUE(V(6).GetBool());
  // A variable reference gives a null text pointer, an int gives an empty string.
  EXPECT_EQ(V(6).GetText(), nullptr);
  EXPECT_STREQ(I(5).GetText(), "");
  EXPECT_STREQ(T("abc").GetText(), "abc");
  EXPECT_EQ(I(0x12345678).GetU8(), 0x78);
  EXPECT_EQ(I(0x1234F678).GetS16(), (int16_t)0xF678);
  // GetPayload returns the index 6 itself and GetU32 the variable's value 1; GetVarValue on the
  // plain int 6 uses its payload as an index and reads variable 6.
  EXPECT_EQ(V(6).GetPayload(), 6u);
  EXPECT_EQ(V(6).GetU32(), 1u);
  EXPECT_EQ(I(6).GetVarValue(), 1u);
}

}  // namespace
