// X-file reader: header, MSZIP decompression, one lexer for the text and binary forms, the
// template-driven parser and the data-object wrapper handed to user-data loaders.
#include "platform/d3dx9/xfile.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Builds a GUID from its three leading fields and its eight trailing bytes, taken in the same
// order as the textual 8-4-4-4-12 form.
constexpr GUID MakeGuid(uint32_t a, uint16_t b, uint16_t c, uint8_t d0, uint8_t d1, uint8_t d2, uint8_t d3,
                        uint8_t d4, uint8_t d5, uint8_t d6, uint8_t d7) {
  return GUID{a, b, c, {d0, d1, d2, d3, d4, d5, d6, d7}};
}

// Every parse failure goes through here: one line with the reason is written to stderr, and the
// caller returns false. No error code is kept anywhere.
void Reject(const char* what) { fprintf(stderr, "D3DX: X file: %s\n", what); }

// Shared nesting limit: ParseObject applies it to object depth and ReadMembers to
// template-in-template depth, so deeply nested input cannot drive either recursion past 128
// levels.
constexpr int kMaxDepth = 128;
// Cap on the total decompressed output, 512 << 20 bytes. Inflate refuses any block that would push
// the output past it, and checks this before growing the buffer.
constexpr size_t kMaxInflated = 512u << 20;
// The largest plain size of one MSZIP block. It is also the largest history handed to the next
// block as its dictionary.
constexpr uint32_t kMszipBlock = 32768;

}  // namespace

const GUID TID_D3DRMHeader = MakeGuid(0x3D82AB43, 0x62DA, 0x11CF, 0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33);
const GUID TID_D3DRMVector = MakeGuid(0x3D82AB5E, 0x62DA, 0x11CF, 0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33);
const GUID TID_D3DRMCoords2d = MakeGuid(0xF6F23F44, 0x7686, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMMatrix4x4 = MakeGuid(0xF6F23F45, 0x7686, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMColorRGBA = MakeGuid(0x35FF44E0, 0x6C7C, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMColorRGB = MakeGuid(0xD3E16E81, 0x7835, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMIndexedColor =
    MakeGuid(0x1630B820, 0x7842, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMTextureFilename =
    MakeGuid(0xA42790E1, 0x7810, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMMaterial = MakeGuid(0x3D82AB4D, 0x62DA, 0x11CF, 0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33);
const GUID TID_D3DRMMeshFace = MakeGuid(0x3D82AB5F, 0x62DA, 0x11CF, 0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33);
const GUID TID_D3DRMMeshTextureCoords =
    MakeGuid(0xF6F23F40, 0x7686, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMMeshNormals = MakeGuid(0xF6F23F43, 0x7686, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMMeshVertexColors =
    MakeGuid(0x1630B821, 0x7842, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMMeshMaterialList =
    MakeGuid(0xF6F23F42, 0x7686, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMMesh = MakeGuid(0x3D82AB44, 0x62DA, 0x11CF, 0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33);
const GUID TID_D3DRMFrameTransformMatrix =
    MakeGuid(0xF6F23F41, 0x7686, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMFrame = MakeGuid(0x3D82AB46, 0x62DA, 0x11CF, 0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33);
const GUID TID_D3DRMFloatKeys = MakeGuid(0x10DD46A9, 0x775B, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMTimedFloatKeys =
    MakeGuid(0xF406B180, 0x7B3B, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMAnimationKey =
    MakeGuid(0x10DD46A8, 0x775B, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMAnimationOptions =
    MakeGuid(0xE2BF56C0, 0x840F, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3);
const GUID TID_D3DRMAnimation = MakeGuid(0x3D82AB4F, 0x62DA, 0x11CF, 0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33);
const GUID TID_D3DRMAnimationSet =
    MakeGuid(0x3D82AB50, 0x62DA, 0x11CF, 0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33);
const GUID DXFILEOBJ_XSkinMeshHeader =
    MakeGuid(0x3CF169CE, 0xFF7C, 0x44AB, 0x93, 0xC0, 0xF7, 0x8F, 0x62, 0xD1, 0x72, 0xE2);
const GUID DXFILEOBJ_VertexDuplicationIndices =
    MakeGuid(0xB8D65549, 0xD7C9, 0x4995, 0x89, 0xCF, 0x53, 0xA9, 0xA8, 0xB0, 0x31, 0xE3);
const GUID DXFILEOBJ_SkinWeights =
    MakeGuid(0x6F0D123B, 0xBAD2, 0x4167, 0xA0, 0xD0, 0x80, 0x22, 0x4F, 0x25, 0xFA, 0xBB);
const GUID DXFILEOBJ_AnimTicksPerSecond =
    MakeGuid(0x9E415A43, 0x7BA6, 0x4A73, 0x87, 0x43, 0xB7, 0x3D, 0x47, 0xE8, 0x84, 0x76);

// Field-wise equality, comparing all 8 bytes of Data4 with memcmp. ResolveIn uses it to match
// references by id.
bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && memcmp(a.Data4, b.Data4, 8) == 0;
}

namespace xfile {

// Byte size of one value as stored in DataObject::data. A string is stored as a char pointer, so
// kString gives the pointer size. kNone gives 0.
uint32_t PrimSize(Prim p) {
  switch (p) {
    case Prim::kWord: case Prim::kSword: return 2;
    case Prim::kDword: case Prim::kSdword: case Prim::kFloat: return 4;
    case Prim::kDouble: return 8;
    case Prim::kChar: case Prim::kUchar: return 1;
    case Prim::kString: return (uint32_t)sizeof(const char*);
    default: return 0;
  }
}

// The lexer and decompression, shared by the parser below (a named namespace: the parser
// class has external linkage and holds a lexer).
namespace detail {

// ASCII case-insensitive compare of a length-bounded view against a NUL-terminated name. Only a-z
// are folded, so bytes at 0x80 and above must match exactly. Example: "dword" against "DWORD"
// folds each lowercase letter by subtracting 32, so the two compare equal.
bool EqualNoCase(std::string_view a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = (char)(x - 32);
    if (y >= 'a' && y <= 'z') y = (char)(y - 32);
    if (x != y) return false;
  }
  return true;
}

struct PrimName {
  const char* name;
  Prim prim;
};
// Keyword table for primitives. Several spellings share one Prim: BYTE maps to kUchar, and LPSTR,
// CSTRING and UNICODE map to kString. The rest of the parser therefore sees a single string kind.
const PrimName kPrimNames[] = {
    {"WORD", Prim::kWord},     {"DWORD", Prim::kDword},   {"FLOAT", Prim::kFloat},   {"DOUBLE", Prim::kDouble},
    {"CHAR", Prim::kChar},     {"UCHAR", Prim::kUchar},   {"BYTE", Prim::kUchar},    {"SWORD", Prim::kSword},
    {"SDWORD", Prim::kSdword}, {"STRING", Prim::kString}, {"LPSTR", Prim::kString},  {"CSTRING", Prim::kString},
    {"UNICODE", Prim::kString},
};

// Linear case-insensitive search. kNone means the word is not a primitive; callers then treat it
// as a template name.
Prim PrimByName(std::string_view s) {
  for (const PrimName& p : kPrimNames)
    if (EqualNoCase(s, p.name)) return p.prim;
  return Prim::kNone;
}

// ---- binary token values ------------------------------------------------------------------
enum : uint16_t {
  // Token codes of the binary form. ReadBinary reads each one as a little-endian 16-bit value.
  kTokName = 1, kTokString = 2, kTokInteger = 3, kTokGuid = 5, kTokIntegerList = 6, kTokFloatList = 7,
  kTokOBrace = 10, kTokCBrace = 11, kTokOParen = 12, kTokCParen = 13, kTokOBracket = 14, kTokCBracket = 15,
  kTokOAngle = 16, kTokCAngle = 17, kTokDot = 18, kTokComma = 19, kTokSemicolon = 20, kTokTemplate = 31,
  kTokWord = 40, kTokDword = 41, kTokFloat = 42, kTokDouble = 43, kTokChar = 44, kTokUchar = 45, kTokSword = 46,
  kTokSdword = 47, kTokVoid = 48, kTokLpstr = 49, kTokUnicode = 50, kTokCstring = 51, kTokArray = 52,
};

// ---- tokens ---------------------------------------------------------------------------------
enum class Tok { kEof, kError, kName, kString, kInt, kFloat, kGuid, kOBrace, kCBrace, kOBracket, kCBracket,
                 kDot, kComma, kSemicolon, kOther, kTemplate, kArray, kPrim };

// Which fields are meaningful depends on kind: text for kName and kString, i for kInt, f for
// kFloat, guid for kGuid and prim for kPrim. text is a view into the lexer's input buffer and is
// valid only while that buffer lives.
struct Token {
  Tok kind = Tok::kEof;
  std::string_view text;  // names and strings (into the input)
  int64_t i = 0;
  double f = 0;
  GUID guid{};
  Prim prim = Prim::kNone;
};

// Accepts exactly 36 characters with dashes at fixed positions. The fourth group fills Data4[0..1]
// high byte first, and the last group fills Data4[2..7] most significant byte first.
bool ParseGuidText(const char* s, size_t n, GUID* g) {
  // 8-4-4-4-12 hexadecimal digits.
  if (n != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  // Returns false at the first non-hex character. A uint64_t holds the widest group here, which is
  // 12 digits.
  auto hex = [&](size_t from, size_t count, uint64_t* out) {
    uint64_t v = 0;
    for (size_t k = from; k < from + count; ++k) {
      char c = s[k];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      v = v * 16 + (uint64_t)d;
    }
    *out = v;
    return true;
  };
  uint64_t a, b, c, d, e;
  if (!hex(0, 8, &a) || !hex(9, 4, &b) || !hex(14, 4, &c) || !hex(19, 4, &d) || !hex(24, 12, &e)) return false;
  g->Data1 = (DWORD)a;
  g->Data2 = (WORD)b;
  g->Data3 = (WORD)c;
  g->Data4[0] = (BYTE)(d >> 8);
  g->Data4[1] = (BYTE)d;
  // Takes bytes from the 48-bit value top down. Example: e = 0x0123456789AB gives Data4[2] = e >>
  // 40 = 0x01, and k = 5 shifts by 0, giving Data4[7] = 0xAB.
  for (int k = 0; k < 6; ++k) g->Data4[2 + k] = (BYTE)(e >> (40 - 8 * k));
  return true;
}

// Produces tokens from either form with one token of lookahead. In the binary form a list token is
// handed out as one kInt or kFloat token per element, through listLeft_. The parser therefore
// reads values the same way in both forms. After the first error every read yields kError.
class Lexer {
 public:
  Lexer(const uint8_t* data, size_t size, bool binary, bool doubles)
      : p_(data), end_(data + size), binary_(binary), doubles_(doubles) {}

  // Reads at most one token ahead; repeated Peek calls return the same token until Next consumes
  // it. The reference points at peek_, so the next read overwrites it. A caller must not keep it
  // across a Next.
  const Token& Peek() {
    if (!peeked_) {
      Read(&peek_);
      peeked_ = true;
    }
    return peek_;
  }
  // Moves the peeked token out and clears the flag, so the next Peek reads a fresh token.
  Token Next() {
    Peek();
    peeked_ = false;
    return std::move(peek_);
  }
  // A bound on the number of values still to come (every value takes at least one input
  // byte, except those already announced by a binary list).
  uint64_t ValueBound() const { return (uint64_t)(end_ - p_) + listLeft_ + 1; }
  // Holds the first failure reason only, because Fail keeps the earlier message. Null when nothing
  // failed.
  const char* Error() const { return error_; }

 private:
  // Besides recording the reason, jumps to the end of input and drops pending list elements, so no
  // later read can yield a value.
  void Fail(Token* t, const char* what) {
    if (!error_) error_ = what;
    t->kind = Tok::kError;
    p_ = end_;
    listLeft_ = 0;
  }

  // Resets the token first, so fields left over from an earlier token never carry into this one.
  void Read(Token* t) {
    *t = Token();
    if (error_) {
      t->kind = Tok::kError;
      return;
    }
    if (binary_) ReadBinary(t);
    else ReadText(t);
  }

  // Bounds check made before every multi-byte read. U16 and U32 do not check on their own.
  bool Take(size_t n) const { return (size_t)(end_ - p_) >= n; }
  uint16_t U16() {
    uint16_t v = (uint16_t)(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t v = (uint32_t)p_[0] | ((uint32_t)p_[1] << 8) | ((uint32_t)p_[2] << 16) | ((uint32_t)p_[3] << 24);
    p_ += 4;
    return v;
  }

  // Pending list elements are served before any new token code is read. An integer element is
  // sign-extended from 32 bits and then masked back, so it ends up as the unsigned value
  // 0..0xFFFFFFFF, the same range as kTokInteger.
  void ReadBinary(Token* t) {
    if (listLeft_ > 0) {
      --listLeft_;
      if (listFloat_) {
        // Float list elements are 8 bytes when the header says "0064" and 4 bytes otherwise. The
        // bits are copied into a double or a float, and the float is then widened to double.
        if (doubles_) {
          uint64_t bits = (uint64_t)U32();
          bits |= (uint64_t)U32() << 32;
          double d;
          memcpy(&d, &bits, 8);
          t->f = d;
        } else {
          uint32_t bits = U32();
          float f;
          memcpy(&f, &bits, 4);
          t->f = f;
        }
        t->kind = Tok::kFloat;
      } else {
        t->i = (int64_t)(int32_t)U32();
        t->i &= 0xFFFFFFFFll;
        t->kind = Tok::kInt;
      }
      return;
    }
    // A clean end comes only when the position is exactly at the end. A single trailing byte is
    // reported as "truncated token".
    if (p_ == end_) {
      t->kind = Tok::kEof;
      return;
    }
    if (!Take(2)) return Fail(t, "truncated token");
    uint16_t tok = U16();
    switch (tok) {
      case kTokName:
      case kTokString: {
        if (!Take(4)) return Fail(t, "truncated name");
        uint32_t n = U32();
        // Compares the 32-bit length against the remaining bytes, so a length past the end fails
        // before the view is made.
        if (!Take(n)) return Fail(t, "name longer than the file");
        t->text = std::string_view(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        // Some writers end a name with its NUL; the text ends at the first NUL.
        size_t nul = t->text.find('\0');
        if (nul != std::string_view::npos) t->text = t->text.substr(0, nul);
        if (tok == kTokName) {
          t->kind = Tok::kName;
        } else {
          t->kind = Tok::kString;
          // The string's terminator: a comma or semicolon token (some writers give it 32 bits).
          if (Take(2) && (p_[0] == kTokSemicolon || p_[0] == kTokComma) && p_[1] == 0) {
            p_ += 2;
            // The second pair of zero bytes is the upper half of a 32-bit terminator. It is
            // skipped only when both bytes are zero; anything else is left for the next token.
            if (Take(2) && p_[0] == 0 && p_[1] == 0) p_ += 2;
          }
        }
        return;
      }
      case kTokInteger:
        if (!Take(4)) return Fail(t, "truncated integer");
        // A standalone binary integer is unsigned 32-bit, range 0..0xFFFFFFFF.
        t->i = (int64_t)U32();
        t->kind = Tok::kInt;
        return;
      case kTokGuid: {
        if (!Take(16)) return Fail(t, "truncated GUID");
        // Binary GUID layout: Data1 and the two 16-bit fields little-endian, then Data4's 8 bytes
        // in stored order.
        t->guid.Data1 = U32();
        t->guid.Data2 = U16();
        t->guid.Data3 = U16();
        memcpy(t->guid.Data4, p_, 8);
        p_ += 8;
        t->kind = Tok::kGuid;
        return;
      }
      case kTokIntegerList:
      case kTokFloatList: {
        if (!Take(4)) return Fail(t, "truncated list");
        uint32_t n = U32();
        // The whole list must fit in the remaining input before its count is accepted, so the
        // element path above reads without further checks. Example: 3 floats in a "0064" file need
        // 24 bytes, so with 20 bytes left the list fails. The product is taken in 64 bits.
        uint64_t bytes = (uint64_t)n * (tok == kTokFloatList ? (doubles_ ? 8u : 4u) : 4u);
        if (bytes > (uint64_t)(end_ - p_)) return Fail(t, "list longer than the file");
        listLeft_ = n;
        listFloat_ = tok == kTokFloatList;
        return ReadBinary(t);  // an empty list yields the token after it
      }
      case kTokOBrace: t->kind = Tok::kOBrace; return;
      case kTokCBrace: t->kind = Tok::kCBrace; return;
      case kTokOBracket: t->kind = Tok::kOBracket; return;
      case kTokCBracket: t->kind = Tok::kCBracket; return;
      case kTokDot: t->kind = Tok::kDot; return;
      case kTokComma: t->kind = Tok::kComma; return;
      case kTokSemicolon: t->kind = Tok::kSemicolon; return;
      // The parser accepts kOther nowhere except inside the skipped body of an unknown object.
      // Anywhere else these tokens fail the parse.
      case kTokOParen: case kTokCParen: case kTokOAngle: case kTokCAngle: t->kind = Tok::kOther; return;
      case kTokTemplate: t->kind = Tok::kTemplate; return;
      case kTokArray: t->kind = Tok::kArray; return;
      case kTokWord: t->kind = Tok::kPrim; t->prim = Prim::kWord; return;
      case kTokDword: t->kind = Tok::kPrim; t->prim = Prim::kDword; return;
      case kTokFloat: t->kind = Tok::kPrim; t->prim = Prim::kFloat; return;
      case kTokDouble: t->kind = Tok::kPrim; t->prim = Prim::kDouble; return;
      case kTokChar: t->kind = Tok::kPrim; t->prim = Prim::kChar; return;
      case kTokUchar: t->kind = Tok::kPrim; t->prim = Prim::kUchar; return;
      case kTokSword: t->kind = Tok::kPrim; t->prim = Prim::kSword; return;
      case kTokSdword: t->kind = Tok::kPrim; t->prim = Prim::kSdword; return;
      case kTokLpstr: case kTokUnicode: case kTokCstring: t->kind = Tok::kPrim; t->prim = Prim::kString; return;
      // VOID is rejected as a member type instead of being mapped to a primitive.
      case kTokVoid: return Fail(t, "VOID member");
      default: return Fail(t, "unknown binary token");
    }
  }

  // Name characters include '-' and '.', so "a.b-c" lexes as one name. Bytes at 0x80 and above
  // count as name characters, so multibyte names pass through unchanged.
  static bool NameChar(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c >= 0x80;
  }
  // A name cannot start with a digit, '-' or '.'. Those characters go to ReadNumber or become the
  // dot token first.
  static bool NameStart(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
  static bool Digit(uint8_t c) { return c >= '0' && c <= '9'; }

  // Whitespace, NUL bytes and line comments starting with '#' or '//' are skipped in a loop,
  // because a comment can be followed by more blanks or more comments.
  void ReadText(Token* t) {
    for (;;) {
      while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n' || *p_ == '\f' || *p_ == '\v' ||
                           *p_ == 0))
        ++p_;
      if (p_ < end_ && (*p_ == '#' || (*p_ == '/' && p_ + 1 < end_ && p_[1] == '/'))) {
        while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
        continue;
      }
      break;
    }
    if (p_ == end_) {
      t->kind = Tok::kEof;
      return;
    }
    uint8_t c = *p_;
    switch (c) {
      case '{': ++p_; t->kind = Tok::kOBrace; return;
      case '}': ++p_; t->kind = Tok::kCBrace; return;
      case '[': ++p_; t->kind = Tok::kOBracket; return;
      case ']': ++p_; t->kind = Tok::kCBracket; return;
      case ',': ++p_; t->kind = Tok::kComma; return;
      case ';': ++p_; t->kind = Tok::kSemicolon; return;
      case '(': case ')': ++p_; t->kind = Tok::kOther; return;
      // No escape sequences: the first closing quote ends the string, and the string may span
      // lines. The view excludes both quotes.
      case '"': {
        const uint8_t* q = p_ + 1;
        while (q < end_ && *q != '"') ++q;
        if (q == end_) return Fail(t, "unterminated string");
        t->text = std::string_view(reinterpret_cast<const char*>(p_ + 1), (size_t)(q - p_ - 1));
        p_ = q + 1;
        t->kind = Tok::kString;
        return;
      }
      // The search for '>' stops after 63 characters, which is room for 36 digits plus blanks, so
      // a stray '<' does not scan the rest of the file. Spaces and tabs next to the brackets are
      // trimmed before parsing.
      case '<': {
        const uint8_t* q = p_ + 1;
        while (q < end_ && *q != '>' && q - p_ < 64) ++q;
        if (q == end_ || *q != '>') return Fail(t, "bad GUID");
        const uint8_t* a = p_ + 1;
        const uint8_t* b = q;
        while (a < b && (*a == ' ' || *a == '\t')) ++a;
        while (b > a && (b[-1] == ' ' || b[-1] == '\t')) --b;
        if (!ParseGuidText(reinterpret_cast<const char*>(a), (size_t)(b - a), &t->guid)) return Fail(t, "bad GUID");
        p_ = q + 1;
        t->kind = Tok::kGuid;
        return;
      }
      default: break;
    }
    // A sign or dot starts a number only if a digit follows; a sign may also be followed by
    // ".digit". Example: ".5" and "-.5" are numbers. "-x" fails as an unexpected character, and a
    // lone "." becomes the dot token used in restrictions.
    bool numberStart = Digit(c) || ((c == '-' || c == '+' || c == '.') && p_ + 1 < end_ &&
                                    (Digit(p_[1]) || (p_[1] == '.' && p_ + 2 < end_ && Digit(p_[2]))));
    if (numberStart) return ReadNumber(t);
    if (c == '.') {
      ++p_;
      t->kind = Tok::kDot;
      return;
    }
    if (NameStart(c)) {
      const uint8_t* q = p_;
      while (q < end_ && NameChar(*q)) ++q;
      t->text = std::string_view(reinterpret_cast<const char*>(p_), (size_t)(q - p_));
      p_ = q;
      Classify(t);
      return;
    }
    Fail(t, "unexpected character");
  }

  // Keywords match case-insensitively, so "Template", "ARRAY" and "dword" are all classified. Any
  // other word stays a kName.
  void Classify(Token* t) {
    t->kind = Tok::kName;
    if (EqualNoCase(t->text, "template")) {
      t->kind = Tok::kTemplate;
    } else if (EqualNoCase(t->text, "array")) {
      t->kind = Tok::kArray;
    } else {
      Prim p = PrimByName(t->text);
      if (p != Prim::kNone) {
        t->kind = Tok::kPrim;
        t->prim = p;
      }
    }
  }

  // Scans an optional sign, digits, an optional fraction and an exponent. An 'e' without a
  // following digit is not taken into the number. Example: "2e" leaves q at 'e', and the name
  // check below then makes "2e" a name.
  void ReadNumber(Token* t) {
    const uint8_t* q = p_;
    if (*q == '-' || *q == '+') ++q;
    bool isFloat = false;
    while (q < end_ && Digit(*q)) ++q;
    if (q < end_ && *q == '.') {
      isFloat = true;
      ++q;
      while (q < end_ && Digit(*q)) ++q;
    }
    if (q < end_ && (*q == 'e' || *q == 'E')) {
      const uint8_t* e = q + 1;
      if (e < end_ && (*e == '-' || *e == '+')) ++e;
      if (e < end_ && Digit(*e)) {
        isFloat = true;
        q = e;
        while (q < end_ && Digit(*q)) ++q;
      }
    }
    // "1.#IND00", "-1.#QNAN0", "1.#INF00": what the C runtime prints for NaN and infinity.
    bool special = false;
    // Example: "-1.#INF00" reads the word "INF00" and gives negative infinity because of the
    // leading '-'. "1.#IND00" gives a quiet NaN, as does any word not starting with INF. The word
    // scan stops at '.' or '-'.
    if (isFloat && q < end_ && *q == '#') {
      const uint8_t* s = q + 1;
      while (s < end_ && NameChar(*s) && *s != '.' && *s != '-') ++s;
      std::string_view word(reinterpret_cast<const char*>(q + 1), (size_t)(s - q - 1));
      special = true;
      bool negative = *p_ == '-';
      if (word.substr(0, 3) == "INF") t->f = negative ? -INFINITY : INFINITY;
      else t->f = std::numeric_limits<double>::quiet_NaN();
      q = s;
    }
    // A number running into name characters is a name ("1stBone").
    if (q < end_ && NameStart(*q) && *p_ != '-' && *p_ != '+') {
      const uint8_t* e = q;
      while (e < end_ && NameChar(*e)) ++e;
      t->text = std::string_view(reinterpret_cast<const char*>(p_), (size_t)(e - p_));
      p_ = e;
      Classify(t);
      return;
    }
    if (special) {
      t->kind = Tok::kFloat;
      p_ = q;
      return;
    }
    const char* b = reinterpret_cast<const char*>(p_);
    const char* e = reinterpret_cast<const char*>(q);
    if (*b == '+') ++b;
    // from_chars does not accept a leading '+', which is why it was stepped over above. When
    // from_chars reports the value out of range, the result is ±HUGE_VAL following the leading
    // sign. Trailing characters that were scanned but not parsed fail as a bad number.
    if (isFloat) {
      double d = 0;
      auto r = std::from_chars(b, e, d);
      if (r.ec == std::errc::result_out_of_range) {
        d = (*b == '-') ? -HUGE_VAL : HUGE_VAL;
      } else if (r.ec != std::errc() || r.ptr != e) {
        return Fail(t, "bad number");
      }
      t->f = d;
      t->kind = Tok::kFloat;
    } else {
      int64_t v = 0;
      auto r = std::from_chars(b, e, v);
      // Accepts -0x80000000..0xFFFFFFFF, so both the signed and the unsigned 32-bit spellings
      // pass. Example: "4294967295" and "-2147483648" are accepted, while "4294967296" fails.
      if (r.ec != std::errc() || r.ptr != e || v > 0xFFFFFFFFll || v < -0x80000000ll) return Fail(t, "bad integer");
      t->i = v;
      t->kind = Tok::kInt;
    }
    p_ = q;
  }

  // Current read position; every successful read advances it, and Fail moves it to end_.
  const uint8_t* p_;
  const uint8_t* end_;
  bool binary_;
  bool doubles_;
  // Binary list elements still to hand out, and whether they are floats. While listLeft_ is
  // nonzero, ReadBinary reads no token codes.
  uint32_t listLeft_ = 0;
  bool listFloat_ = false;
  const char* error_ = nullptr;
  // One-token lookahead buffer; peeked_ says whether it holds an unconsumed token.
  Token peek_;
  bool peeked_ = false;
};

// ---- decompression --------------------------------------------------------------------------
bool Inflate(const uint8_t* p, size_t size, std::vector<uint8_t>* out) {
  if (size < 4) {
    Reject("truncated compressed header");
    return false;
  }
  p += 4;  // the decompressed size plus 16: not needed
  size -= 4;
  // Each block is laid out as 2-byte plain size, 2-byte packed size, "CK", then raw deflate data.
  // Every block gets a fresh stream whose dictionary is the last 32768 bytes or fewer already
  // produced, so back-references can reach into earlier blocks.
  z_stream z;
  memset(&z, 0, sizeof(z));
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    Reject("inflate failed to start");
    return false;
  }
  bool ok = true;
  out->clear();
  while (size > 0) {
    if (size < 6) {
      Reject("truncated compressed block");
      ok = false;
      break;
    }
    uint32_t plain = (uint32_t)(p[0] | (p[1] << 8));
    uint32_t packed = (uint32_t)(p[2] | (p[3] << 8));
    // packed counts from 'C' onward, so a block takes 4 + packed bytes and packed < 2 leaves no
    // room for "CK". Example: packed = 1000 means 998 deflate bytes at p + 6, and the next block
    // starts at p + 1004.
    if (plain > kMszipBlock || packed < 2 || p[4] != 'C' || p[5] != 'K' || (size_t)packed + 4 > size) {
      Reject("bad compressed block");
      ok = false;
      break;
    }
    // Checked before resize, so the buffer never grows past kMaxInflated.
    if (out->size() + plain > kMaxInflated) {
      Reject("decompressed file too large");
      ok = false;
      break;
    }
    size_t at = out->size();
    out->resize(at + plain);
    // Raw deflate (negative window bits) lets the dictionary be set right after a reset, before
    // any input. The history is min(at, 32768) bytes ending at the current output position.
    inflateReset(&z);
    if (at > 0) {
      size_t history = at < kMszipBlock ? at : kMszipBlock;
      inflateSetDictionary(&z, out->data() + at - history, (uInt)history);
    }
    z.next_in = const_cast<Bytef*>(p + 6);
    z.avail_in = packed - 2;
    z.next_out = out->data() + at;
    z.avail_out = plain;
    // The output space is exactly plain bytes. Success needs Z_STREAM_END with avail_out at 0, so
    // a block that decodes short, or whose stream does not end within that space, fails.
    int r = inflate(&z, Z_FINISH);
    if (r != Z_STREAM_END || z.avail_out != 0) {
      Reject("compressed block does not inflate to its size");
      ok = false;
      break;
    }
    p += 4 + packed;
    size -= 4 + packed;
  }
  inflateEnd(&z);
  return ok;
}

}  // namespace detail
using namespace detail;

// ---- the parser ---------------------------------------------------------------------------
class Parser {
 public:
  // Walks the token stream once. Templates are appended to the document's own list, objects are
  // built into trees under top_, and Resolve links references only after the whole input is read.
  // The document and lexer are borrowed and must outlive the parser.
  Parser(Document* doc, Lexer* lex) : doc_(doc), lex_(lex) {}

  // Stray ';' and ',' between top-level items are skipped; any token other than a template, a name
  // or EOF fails. Resolution runs after the loop, so a reference may name an object that appears
  // later.
  bool Run() {
    for (;;) {
      const Token& t = lex_->Peek();
      if (t.kind == Tok::kEof) break;
      if (t.kind == Tok::kError) return Fail(lex_->Error());
      if (t.kind == Tok::kSemicolon || t.kind == Tok::kComma) {
        lex_->Next();
        continue;
      }
      if (t.kind == Tok::kTemplate) {
        if (!ParseTemplate()) return false;
        continue;
      }
      if (t.kind == Tok::kName) {
        std::unique_ptr<DataObject> o;
        if (!ParseObject(0, &o)) return false;
        if (o) doc_->top_.push_back(std::move(o));
        continue;
      }
      return Fail("unexpected token at top level");
    }
    Resolve();
    return true;
  }

 private:
  // A lexer error without a reason is reported as "malformed".
  bool Fail(const char* what) {
    Reject(what ? what : "malformed");
    return false;
  }
  // Consumes the token even on a mismatch. A lexer error is reported with the lexer's own reason
  // rather than what.
  bool Expect(Tok kind, const char* what) {
    Token t = lex_->Next();
    if (t.kind == Tok::kError) return Fail(lex_->Error());
    if (t.kind != kind) return Fail(what);
    return true;
  }
  void SkipSeparators() {
    while (lex_->Peek().kind == Tok::kSemicolon || lex_->Peek().kind == Tok::kComma) lex_->Next();
  }

  // A member type that names a template is looked up at once by MemberType, so it must be a
  // built-in or a template defined earlier. The definition is appended only when its closing brace
  // is read; an error midway appends nothing.
  bool ParseTemplate() {
    lex_->Next();  // template
    Token name = lex_->Next();
    if (name.kind != Tok::kName) return Fail("template without a name");
    if (!Expect(Tok::kOBrace, "template without '{'")) return false;
    TemplateDef def;
    def.name = name.text;
    if (lex_->Peek().kind == Tok::kGuid) {
      def.guid = lex_->Next().guid;
      def.hasGuid = true;
    }
    for (;;) {
      Token t = lex_->Next();
      switch (t.kind) {
        case Tok::kCBrace:
          doc_->own_.push_back(std::move(def));
          return true;
        case Tok::kSemicolon:
        case Tok::kComma:
          break;
        case Tok::kOBracket:
          if (!ParseRestriction(&def)) return false;
          break;
        case Tok::kArray: {
          MemberDef m;
          Token type = lex_->Next();
          if (!MemberType(type, &m)) return false;
          Token mname = lex_->Next();
          if (mname.kind != Tok::kName) return Fail("array member without a name");
          m.name = mname.text;
          if (lex_->Peek().kind != Tok::kOBracket) return Fail("array member without a size");
          while (lex_->Peek().kind == Tok::kOBracket) {
            lex_->Next();
            Token d = lex_->Next();
            Dim dim;
            // A fixed size is any non-negative integer. A named size must be an earlier scalar
            // integer member of this template. Example: after "DWORD n;", "array DWORD idx[n];"
            // stores n's index in dim.member.
            if (d.kind == Tok::kInt && d.i >= 0) {
              dim.fixed = (uint32_t)d.i;
            } else if (d.kind == Tok::kName) {
              // The loop keeps overwriting, so when member names repeat, the last earlier match is
              // used.
              for (size_t k = 0; k < def.members.size(); ++k)
                if (def.members[k].name == d.text) dim.member = (int)k;
              if (dim.member < 0) return Fail("array size names no earlier member");
              const MemberDef& sm = def.members[(size_t)dim.member];
              // Arrays and float, double or string members cannot give a size, because ReadMembers
              // records values only for scalar integers.
              if (!sm.dims.empty() || !(sm.prim == Prim::kWord || sm.prim == Prim::kDword ||
                                        sm.prim == Prim::kSword || sm.prim == Prim::kSdword ||
                                        sm.prim == Prim::kChar || sm.prim == Prim::kUchar))
                return Fail("array size member is not an integer");
            } else {
              return Fail("bad array size");
            }
            m.dims.push_back(dim);
            if (!Expect(Tok::kCBracket, "array size without ']'")) return false;
          }
          def.members.push_back(std::move(m));
          break;
        }
        case Tok::kPrim:
        case Tok::kName: {
          MemberDef m;
          if (!MemberType(t, &m)) return false;
          // The name of a plain member is optional; an unnamed member cannot later be named as an
          // array size.
          if (lex_->Peek().kind == Tok::kName) m.name = lex_->Next().text;
          def.members.push_back(std::move(m));
          break;
        }
        case Tok::kError:
          return Fail(lex_->Error());
        default:
          return Fail("unexpected token in template");
      }
    }
  }

  bool MemberType(const Token& t, MemberDef* m) {
    if (t.kind == Tok::kPrim) {
      m->prim = t.prim;
      return true;
    }
    if (t.kind == Tok::kName) {
      int k = doc_->FindTemplate(t.text);
      if (k < 0) return Fail("member of an unknown type");
      m->templ = k;
      return true;
    }
    return Fail("bad member type");
  }

  // Any dot makes the template open, and listed names make it restricted. GUIDs and separators in
  // the list are ignored. Empty brackets "[]" leave the restriction as it was.
  bool ParseRestriction(TemplateDef* def) {
    int dots = 0;
    for (;;) {
      Token t = lex_->Next();
      switch (t.kind) {
        case Tok::kCBracket:
          if (dots > 0) def->restriction = TemplateDef::kOpen;
          else if (!def->allowed.empty()) def->restriction = TemplateDef::kRestricted;
          return true;
        case Tok::kDot: ++dots; break;
        case Tok::kName: def->allowed.emplace_back(t.text); break;
        case Tok::kGuid: case Tok::kComma: case Tok::kSemicolon: break;
        case Tok::kError: return Fail(lex_->Error());
        default: return Fail("bad template restriction");
      }
    }
  }

  // Consumes tokens up to the brace that closes the already-opened body, counting nested braces.
  // The content is not checked.
  bool SkipObjectBody() {
    int depth = 1;
    while (depth > 0) {
      Token t = lex_->Next();
      if (t.kind == Tok::kError) return Fail(lex_->Error());
      if (t.kind == Tok::kEof) return Fail("unterminated object");
      if (t.kind == Tok::kOBrace) ++depth;
      if (t.kind == Tok::kCBrace) --depth;
    }
    return true;
  }

  // Reads one object (the template name is next). An object of an unknown template is
  // skipped and *out left null.
  bool ParseObject(int depth, std::unique_ptr<DataObject>* out) {
    // Depth counts object nesting: a top-level object is 0 and each child adds 1.
    if (depth > kMaxDepth) return Fail("objects nested too deeply");
    // The type token is taken without checking its kind; Run and the child loop call ParseObject
    // only when a kName is next.
    Token type = lex_->Next();
    auto o = std::make_unique<DataObject>();
    // Syntax: type, optional name, '{', optional GUID id, then the members.
    if (lex_->Peek().kind == Tok::kName) o->name = lex_->Next().text;
    if (!Expect(Tok::kOBrace, "object without '{'")) return false;
    if (lex_->Peek().kind == Tok::kGuid) {
      o->id = lex_->Next().guid;
      o->hasId = true;
    }
    int k = doc_->FindTemplate(type.text);
    // An unknown type is skipped and returns true without setting *out, so the caller's pointer
    // stays null and nothing is added.
    if (k < 0) return SkipObjectBody();
    o->templ = k;
    o->data.reserve(64);  // most objects are small: one allocation
    // Template members are read first. After them comes any mix of child objects and references,
    // up to the closing brace.
    if (!ReadMembers(k, o.get(), true, depth)) return false;
    for (;;) {
      SkipSeparators();
      const Token& t = lex_->Peek();
      if (t.kind == Tok::kCBrace) {
        lex_->Next();
        break;
      }
      if (t.kind == Tok::kError) return Fail(lex_->Error());
      // A reference is written "{ name }", "{ <guid> }" or both. It stays unresolved until Resolve
      // runs.
      if (t.kind == Tok::kOBrace) {
        lex_->Next();
        Child c;
        if (lex_->Peek().kind == Tok::kName) c.refName = lex_->Next().text;
        if (lex_->Peek().kind == Tok::kGuid) {
          c.refId = lex_->Next().guid;
          c.refHasId = true;
        }
        SkipSeparators();
        if (!Expect(Tok::kCBrace, "reference without '}'")) return false;
        if (c.refName.empty() && !c.refHasId) return Fail("empty reference");
        o->children.push_back(std::move(c));
        continue;
      }
      if (t.kind == Tok::kName) {
        std::unique_ptr<DataObject> child;
        if (!ParseObject(depth + 1, &child)) return false;
        if (child) {
          Child c;
          c.object = std::move(child);
          o->children.push_back(std::move(c));
        }
        continue;
      }
      return Fail(t.kind == Tok::kEof ? "unterminated object" : "unexpected data in object");
    }
    *out = std::move(o);
    return true;
  }

  // Reads a template's members in order into o->data, recursing for members whose type is a
  // template. Only the top call records spans, so nested values are flattened into their parent
  // member's span. Example: MeshFace "3;0,1,2;" gives spans {0,4} and {4,12}.
  bool ReadMembers(int templ, DataObject* o, bool top, int depth) {
    if (depth > kMaxDepth) return Fail("template nested too deeply");
    // Copy what is needed: nested reads may not touch the template list, but keep it simple.
    const TemplateDef& def = doc_->Template(templ);
    if (top) o->members.reserve(def.members.size());
    // The values of scalar integer members (array sizes); most templates are small.
    int64_t small[16];
    std::vector<int64_t> big;
    int64_t* values = small;
    if (def.members.size() > 16) {
      big.assign(def.members.size(), -1);
      values = big.data();
    } else {
      // -1 marks a scalar not yet read; an array sized by it fails rather than using a guess.
      for (int64_t& v : small) v = -1;
    }
    for (size_t mi = 0; mi < def.members.size(); ++mi) {
      const MemberDef& m = def.members[mi];
      uint32_t start = (uint32_t)o->data.size();
      uint64_t count = 1;
      // Dimensions multiply, so [2][3] needs 6 values. The product is checked against ValueBound
      // after each factor, before any value is read.
      for (const Dim& d : m.dims) {
        if (d.member >= 0 && values[d.member] < 0) return Fail("array size member without value");
        uint64_t n = d.member < 0 ? d.fixed : (uint64_t)values[d.member];
        count *= n;
        if (count > lex_->ValueBound()) return Fail("array larger than the file");
      }
      for (uint64_t i = 0; i < count; ++i) {
        if (m.prim != Prim::kNone) {
          int64_t v = 0;
          if (!ReadPrim(m.prim, o, &v)) return false;
          // Only scalar members record their value; array elements never do.
          if (m.dims.empty()) values[mi] = v;
        } else {
          if (!ReadMembers(m.templ, o, false, depth + 1)) return false;
        }
      }
      // Spans hold 32-bit offsets and sizes, so an object's data may not exceed 0xFFFFFFFF bytes.
      if (o->data.size() > 0xFFFFFFFFu) return Fail("object too large");
      if (top) o->members.push_back(DataObject::Span{start, (uint32_t)o->data.size() - start});
    }
    return true;
  }

  // Separators before each value are skipped, so "1;2;3" and "1,2,3" read alike. An integer is
  // accepted for a float or double member.
  bool ReadPrim(Prim p, DataObject* o, int64_t* intValue) {
    SkipSeparators();
    Token t = lex_->Next();
    if (t.kind == Tok::kError) return Fail(lex_->Error());
    uint8_t buf[8];
    size_t n = 0;
    switch (p) {
      case Prim::kFloat:
      case Prim::kDouble: {
        double d;
        if (t.kind == Tok::kFloat) d = t.f;
        else if (t.kind == Tok::kInt) d = (double)t.i;
        else return Fail("float value expected");
        if (p == Prim::kFloat) {
          float f = (float)d;
          memcpy(buf, &f, 4);
          n = 4;
        } else {
          memcpy(buf, &d, 8);
          n = 8;
        }
        break;
      }
      case Prim::kString: {
        if (t.kind != Tok::kString) return Fail("string value expected");
        // Each string gets its own heap copy owned by o->strings, and data stores only the
        // pointer. The pointer stays valid as long as the object lives.
        o->strings.emplace_back(new char[t.text.size() + 1]);
        char* s = o->strings.back().get();
        memcpy(s, t.text.data(), t.text.size());
        s[t.text.size()] = 0;
        memcpy(buf, &s, sizeof(s));
        n = sizeof(s);
        break;
      }
      default: {
        if (t.kind != Tok::kInt) return Fail("integer value expected");
        // Stores the low bytes of the value. Example: a WORD member given 70000 (0x11170) stores
        // 0x1170 and records 4464 as its size value.
        uint32_t v = (uint32_t)t.i;
        n = PrimSize(p);
        // A negative signed value records 0 as its size value. Example: SWORD -5 stores the low 2
        // bytes of 0xFFFFFFFB but records 0.
        if (p == Prim::kSword || p == Prim::kSdword) *intValue = (int64_t)t.i < 0 ? 0 : t.i;
        else if (n == 1) *intValue = v & 0xFF;
        else if (n == 2) *intValue = v & 0xFFFF;
        else *intValue = v;
        memcpy(buf, &v, n);  // little-endian: the low bytes
        break;
      }
    }
    size_t at = o->data.size();
    o->data.resize(at + n);
    memcpy(o->data.data() + at, buf, n);
    return true;
  }

  // References resolve to the first object of the name (or id) in file order.
  void Collect(const DataObject* o, std::vector<const DataObject*>* all) {
    // Pre-order, parent before children and top-level objects in order, so the list is in file
    // order.
    all->push_back(o);
    for (const Child& c : o->children)
      if (c.object) Collect(c.object.get(), all);
  }
  void ResolveIn(DataObject* o, const std::vector<const DataObject*>& all) {
    // Matches by name when the reference has one, and then the id is ignored; otherwise it matches
    // by id. The search stops at the first match. If that match is the referencing object itself,
    // or nothing matches, target stays unset.
    for (Child& c : o->children) {
      if (c.object) {
        ResolveIn(c.object.get(), all);
        continue;
      }
      for (const DataObject* x : all) {
        if ((!c.refName.empty() && x->name == c.refName) || (c.refName.empty() && c.refHasId && x->hasId &&
                                                             x->id == c.refId)) {
          if (x != o) c.target = x;
          break;
        }
      }
    }
  }
  // Everything is collected before any reference is resolved, so forward references work.
  void Resolve() {
    std::vector<const DataObject*> all;
    for (auto& o : doc_->top_) Collect(o.get(), &all);
    for (auto& o : doc_->top_) ResolveIn(o.get(), all);
  }

  Document* doc_;
  Lexer* lex_;
};

// ---- the built-in templates ----------------------------------------------------------------
namespace {

struct BuiltinMember {
  const char* type;  // primitive name or template name
  const char* name;
  // A dim starting with a digit is a fixed count parsed by atoi; any other dim names an earlier
  // member of the same template.
  const char* dim;   // null, a number or a member name
};
struct Builtin {
  const char* name;
  const GUID* guid;
  TemplateDef::Restriction restriction;
  std::vector<BuiltinMember> members;
};

// Ordered so that each template's member types come before it, such as ColorRGBA before
// IndexedColor. BuiltinTemplates resolves member types only against entries already converted.
const std::vector<Builtin>& Builtins() {
  static const std::vector<Builtin> list = {
      {"Header", &TID_D3DRMHeader, TemplateDef::kClosed,
       {{"WORD", "major", nullptr}, {"WORD", "minor", nullptr}, {"DWORD", "flags", nullptr}}},
      {"Vector", &TID_D3DRMVector, TemplateDef::kClosed,
       {{"FLOAT", "x", nullptr}, {"FLOAT", "y", nullptr}, {"FLOAT", "z", nullptr}}},
      {"Coords2d", &TID_D3DRMCoords2d, TemplateDef::kClosed, {{"FLOAT", "u", nullptr}, {"FLOAT", "v", nullptr}}},
      {"Matrix4x4", &TID_D3DRMMatrix4x4, TemplateDef::kClosed, {{"FLOAT", "matrix", "16"}}},
      {"ColorRGBA", &TID_D3DRMColorRGBA, TemplateDef::kClosed,
       {{"FLOAT", "red", nullptr}, {"FLOAT", "green", nullptr}, {"FLOAT", "blue", nullptr}, {"FLOAT", "alpha", nullptr}}},
      {"ColorRGB", &TID_D3DRMColorRGB, TemplateDef::kClosed,
       {{"FLOAT", "red", nullptr}, {"FLOAT", "green", nullptr}, {"FLOAT", "blue", nullptr}}},
      {"IndexedColor", &TID_D3DRMIndexedColor, TemplateDef::kClosed,
       {{"DWORD", "index", nullptr}, {"ColorRGBA", "indexColor", nullptr}}},
      {"TextureFilename", &TID_D3DRMTextureFilename, TemplateDef::kClosed, {{"STRING", "filename", nullptr}}},
      {"Material", &TID_D3DRMMaterial, TemplateDef::kOpen,
       {{"ColorRGBA", "faceColor", nullptr}, {"FLOAT", "power", nullptr}, {"ColorRGB", "specularColor", nullptr},
        {"ColorRGB", "emissiveColor", nullptr}}},
      {"MeshFace", &TID_D3DRMMeshFace, TemplateDef::kClosed,
       {{"DWORD", "nFaceVertexIndices", nullptr}, {"DWORD", "faceVertexIndices", "nFaceVertexIndices"}}},
      {"MeshTextureCoords", &TID_D3DRMMeshTextureCoords, TemplateDef::kClosed,
       {{"DWORD", "nTextureCoords", nullptr}, {"Coords2d", "textureCoords", "nTextureCoords"}}},
      {"MeshNormals", &TID_D3DRMMeshNormals, TemplateDef::kClosed,
       {{"DWORD", "nNormals", nullptr}, {"Vector", "normals", "nNormals"}, {"DWORD", "nFaceNormals", nullptr},
        {"MeshFace", "faceNormals", "nFaceNormals"}}},
      {"MeshVertexColors", &TID_D3DRMMeshVertexColors, TemplateDef::kClosed,
       {{"DWORD", "nVertexColors", nullptr}, {"IndexedColor", "vertexColors", "nVertexColors"}}},
      {"MeshMaterialList", &TID_D3DRMMeshMaterialList, TemplateDef::kOpen,
       {{"DWORD", "nMaterials", nullptr}, {"DWORD", "nFaceIndexes", nullptr}, {"DWORD", "faceIndexes", "nFaceIndexes"}}},
      {"Mesh", &TID_D3DRMMesh, TemplateDef::kOpen,
       {{"DWORD", "nVertices", nullptr}, {"Vector", "vertices", "nVertices"}, {"DWORD", "nFaces", nullptr},
        {"MeshFace", "faces", "nFaces"}}},
      {"FrameTransformMatrix", &TID_D3DRMFrameTransformMatrix, TemplateDef::kClosed,
       {{"Matrix4x4", "frameMatrix", nullptr}}},
      {"Frame", &TID_D3DRMFrame, TemplateDef::kOpen, {}},
      {"FloatKeys", &TID_D3DRMFloatKeys, TemplateDef::kClosed,
       {{"DWORD", "nValues", nullptr}, {"FLOAT", "values", "nValues"}}},
      {"TimedFloatKeys", &TID_D3DRMTimedFloatKeys, TemplateDef::kClosed,
       {{"DWORD", "time", nullptr}, {"FloatKeys", "tfkeys", nullptr}}},
      {"AnimationKey", &TID_D3DRMAnimationKey, TemplateDef::kClosed,
       {{"DWORD", "keyType", nullptr}, {"DWORD", "nKeys", nullptr}, {"TimedFloatKeys", "keys", "nKeys"}}},
      {"AnimationOptions", &TID_D3DRMAnimationOptions, TemplateDef::kClosed,
       {{"DWORD", "openclosed", nullptr}, {"DWORD", "positionquality", nullptr}}},
      {"Animation", &TID_D3DRMAnimation, TemplateDef::kOpen, {}},
      {"AnimationSet", &TID_D3DRMAnimationSet, TemplateDef::kOpen, {}},
      {"XSkinMeshHeader", &DXFILEOBJ_XSkinMeshHeader, TemplateDef::kClosed,
       {{"WORD", "nMaxSkinWeightsPerVertex", nullptr}, {"WORD", "nMaxSkinWeightsPerFace", nullptr},
        {"WORD", "nBones", nullptr}}},
      {"VertexDuplicationIndices", &DXFILEOBJ_VertexDuplicationIndices, TemplateDef::kClosed,
       {{"DWORD", "nIndices", nullptr}, {"DWORD", "nOriginalVertices", nullptr}, {"DWORD", "indices", "nIndices"}}},
      {"SkinWeights", &DXFILEOBJ_SkinWeights, TemplateDef::kClosed,
       {{"STRING", "transformNodeName", nullptr}, {"DWORD", "nWeights", nullptr},
        {"DWORD", "vertexIndices", "nWeights"}, {"FLOAT", "weights", "nWeights"},
        {"Matrix4x4", "matrixOffset", nullptr}}},
      {"AnimTicksPerSecond", &DXFILEOBJ_AnimTicksPerSecond, TemplateDef::kClosed,
       {{"DWORD", "AnimTicksPerSecond", nullptr}}},
  };
  return list;
}

}  // namespace

// The built-in templates, made once and copied into every document.
static const std::vector<TemplateDef>& BuiltinTemplates() {
  // Built on first use as a function-local static, converting the string table into TemplateDef
  // entries once.
  static const std::vector<TemplateDef> list = [] {
    std::vector<TemplateDef> out;
    auto find = [&](const char* name) {
      for (size_t k = 0; k < out.size(); ++k)
        if (out[k].name == name) return (int)k;
      return -1;
    };
    for (const Builtin& b : Builtins()) {
      TemplateDef def;
      def.name = b.name;
      def.guid = *b.guid;
      def.hasGuid = true;
      def.restriction = b.restriction;
      for (const BuiltinMember& bm : b.members) {
        MemberDef m;
        m.name = bm.name;
        m.prim = PrimByName(bm.type);
        // find searches only templates already converted, so an entry placed before its member's
        // type gets templ = -1.
        if (m.prim == Prim::kNone) m.templ = find(bm.type);
        if (bm.dim) {
          Dim d;
          // A digit-led dim becomes a fixed count, such as "16" for Matrix4x4. Otherwise the
          // exact-case member name is looked up among this template's earlier members.
          if (bm.dim[0] >= '0' && bm.dim[0] <= '9') {
            d.fixed = (uint32_t)atoi(bm.dim);
          } else {
            for (size_t k = 0; k < def.members.size(); ++k)
              if (def.members[k].name == bm.dim) d.member = (int)k;
          }
          m.dims.push_back(d);
        }
        def.members.push_back(std::move(m));
      }
      out.push_back(std::move(def));
    }
    return out;
  }();
  return list;
}

// Stores a pointer to the shared built-in list built by BuiltinTemplates.
Document::Document() : builtins_(&BuiltinTemplates()) {}

Document::~Document() = default;

// Searches from the last index down, so of two templates whose names match case-insensitively, the
// higher index wins. Returns -1 when none matches.
int Document::FindTemplate(std::string_view name) const {
  for (size_t k = TemplateCount(); k-- > 0;)
    if (EqualNoCase(name, Template((int)k).name.c_str())) return (int)k;
  return -1;
}

// Exact-case lookup, limited to the shorter of the template's member list and the object's
// recorded spans. Returns a pointer into o.data and the span's byte size; an unknown name gives
// null and size 0.
const uint8_t* Document::Member(const DataObject& o, const char* name, uint32_t* size) const {
  const TemplateDef& def = Template(o.templ);
  for (size_t k = 0; k < def.members.size() && k < o.members.size(); ++k) {
    if (def.members[k].name == name) {
      if (size) *size = o.members[k].size;
      return o.data.data() + o.members[k].offset;
    }
  }
  if (size) *size = 0;
  return nullptr;
}

// The 16-byte header is "xof ", four version digits, a 4-character form and a 4-character float
// size; example "xof 0302bin 0064" is binary with 8-byte floats. Earlier contents are dropped
// first, and on failure both lists are cleared again.
bool Document::Parse(const void* data, size_t size) {
  top_.clear();
  // Back to the built-in templates only.
  own_.clear();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p || size < 16 || memcmp(p, "xof ", 4) != 0) {
    Reject("not an X file");
    return false;
  }
  for (int k = 4; k < 8; ++k) {
    if (p[k] < '0' || p[k] > '9') {
      Reject("bad version");
      return false;
    }
  }
  bool doubles;
  // Selects the element width of binary float lists. The text path never reads it.
  if (memcmp(p + 12, "0032", 4) == 0) {
    doubles = false;
  } else if (memcmp(p + 12, "0064", 4) == 0) {
    doubles = true;
  } else {
    Reject("bad float size");
    return false;
  }
  bool zip;
  if (memcmp(p + 8, "txt ", 4) == 0) {
    binary_ = false;
    zip = false;
  } else if (memcmp(p + 8, "bin ", 4) == 0) {
    binary_ = true;
    zip = false;
  } else if (memcmp(p + 8, "tzip", 4) == 0) {
    binary_ = false;
    zip = true;
  } else if (memcmp(p + 8, "bzip", 4) == 0) {
    binary_ = true;
    zip = true;
  } else {
    Reject("unknown form");
    return false;
  }
  // Holds the inflated body. It stays in scope until Run returns, because the lexer reads directly
  // from it.
  std::vector<uint8_t> plain;
  const uint8_t* body = p + 16;
  size_t bodySize = size - 16;
  if (zip) {
    if (!Inflate(body, bodySize, &plain)) return false;
    body = plain.data();
    bodySize = plain.size();
  }
  Lexer lex(body, bodySize, binary_, doubles);
  Parser parser(this, &lex);
  if (!parser.Run()) {
    top_.clear();
    own_.clear();
    return false;
  }
  return true;
}

}  // namespace xfile

// ---- the data-object wrapper ----------------------------------------------------------------
namespace {

// Wraps one DataObject for user-data loaders and borrows the document and object, which must
// outlive every wrapper. The count starts at 1 and Release deletes at zero. GetNextObject walks
// the object's children in order, handing out a new wrapper for each non-null entry.
class FileData : public IDirectXFileData {
 public:
  FileData(const xfile::Document* doc, const xfile::DataObject* o) : doc_(doc), o_(o) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  // Two-call size protocol: a null buffer returns the needed size including the NUL, and a buffer
  // too small gives E_INVALIDARG.
  HRESULT GetName(char* name, DWORD* size) override {
    if (!size) return E_POINTER;
    DWORD need = (DWORD)o_->name.size() + 1;
    if (!name) {
      *size = need;
      return S_OK;
    }
    if (*size < need) return E_INVALIDARG;
    memcpy(name, o_->name.c_str(), need);
    *size = need;
    return S_OK;
  }
  HRESULT GetId(GUID* id) override {
    if (!id) return E_POINTER;
    *id = o_->hasId ? o_->id : GUID{};
    return S_OK;
  }
  // A null member name returns the whole data block; otherwise only the named member's span. The
  // pointers point into the object's data, not copies, and const_cast only meets the interface's
  // void* type.
  HRESULT GetData(const char* member, DWORD* size, void** data) override {
    if (!size || !data) return E_POINTER;
    if (!member) {
      *size = (DWORD)o_->data.size();
      *data = const_cast<uint8_t*>(o_->data.data());
      return S_OK;
    }
    uint32_t n = 0;
    const uint8_t* p = doc_->Member(*o_, member, &n);
    if (!p) return E_INVALIDARG;
    *size = n;
    *data = const_cast<uint8_t*>(p);
    return S_OK;
  }
  HRESULT GetType(const GUID** type) override {
    if (!type) return E_POINTER;
    *type = &doc_->TypeOf(*o_);
    return S_OK;
  }
  // next_ is a cursor per wrapper, so each wrapper enumerates its children once and returns
  // S_FALSE after the last. Each child wrapper starts with one reference, which the caller
  // releases.
  HRESULT GetNextObject(IDirectXFileData** child) override {
    if (!child) return E_POINTER;
    *child = nullptr;
    while (next_ < o_->children.size()) {
      const xfile::DataObject* c = o_->children[next_++].Get();
      if (c) {
        *child = new FileData(doc_, c);
        return S_OK;
      }
    }
    return S_FALSE;
  }

 private:
  // Private, so only Release can delete the wrapper.
  ~FileData() override = default;
  const xfile::Document* doc_;
  const xfile::DataObject* o_;
  ULONG refs_ = 1;
  size_t next_ = 0;
};

}  // namespace

// Null input gives null. The returned wrapper holds one reference owned by the caller.
IDirectXFileData* XFile_WrapObject(const xfile::Document* doc, const xfile::DataObject* object) {
  if (!doc || !object) return nullptr;
  return new FileData(doc, object);
}
